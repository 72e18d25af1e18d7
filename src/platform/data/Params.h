#pragma once

#include "platform/data/Param.h"

#include <QList>
#include <QString>

namespace vcrm {

// The parameters of a statement, named in its text as a colon and a name;
// names compare without regard to case. Every occurrence in the text is a
// parameter of its own, in statement order, so values can be given by
// position; a value given by name goes to the first occurrence, and an
// occurrence with no value of its own takes the first occurrence's value (a
// name used twice is then filled once).
class Params
{
public:
    // One `:name` in an SQL text: where it starts (at the colon) and its length.
    struct Occurrence
    {
        QString name;
        int start = 0;
        int length = 0;
    };

    // Rebuilds the list from an SQL text (every occurrence, in order); values
    // of earlier parameters are dropped.
    void parseSql(const QString& sql);
    // The parameters of an SQL text, skipping quoted texts, quoted
    // identifiers and comments: every occurrence, and the distinct names in
    // order of first use.
    static QList<Occurrence> occurrencesInSql(const QString& sql);
    static QStringList namesInSql(const QString& sql);

    int count() const { return int(m_params.size()); }
    // By position; throws Error for a position out of range.
    Param& at(int index);
    const Param& at(int index) const;
    // The first occurrence of a name.
    Param* find(const QString& name);
    const Param* find(const QString& name) const;
    // The `occurrence`-th (from 0) parameter of a name, null when there is none.
    Param* find(const QString& name, int occurrence);
    int occurrenceCount(const QString& name) const;
    Param& add(const QString& name); // one more occurrence of a name, at the end
    void clear() { m_params.clear(); }

    // The value bound at a position: its own, else its name's first occurrence's.
    const Param& effective(int index) const;
    // Whether some occurrence carries a value other than its name's first.
    bool occurrencesDiffer() const;
    // The text and parameters to run when occurrences differ: each occurrence
    // renamed apart (the engine gives one name a single slot), each carrying
    // its effective value. `sql` must be the text this list was parsed from.
    void separateOccurrences(const QString& sql, QString& separatedSql, Params& separated) const;

private:
    int firstOf(int index) const;

    QList<Param> m_params;
    QList<int> m_first; // per position, the position of its name's first occurrence
};

} // namespace vcrm
