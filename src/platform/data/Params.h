#pragma once

#include "platform/data/Param.h"

#include <QList>
#include <QString>

namespace vcrm {

// The parameters of a statement, named in its text as a colon and a name.
// A name used twice in the text is one parameter; names compare without
// regard to case.
class Params
{
public:
    // Rebuilds the list from an SQL text (in order of first use); values of
    // earlier parameters are dropped.
    void parseSql(const QString& sql);
    // The parameter names of an SQL text, skipping quoted texts, quoted
    // identifiers and comments.
    static QStringList namesInSql(const QString& sql);

    int count() const { return int(m_params.size()); }
    Param& at(int index) { return m_params[index]; }
    const Param& at(int index) const { return m_params[index]; }
    Param* find(const QString& name);
    const Param* find(const QString& name) const;
    Param& add(const QString& name); // or the existing one of that name
    void clear() { m_params.clear(); }

private:
    QList<Param> m_params;
};

} // namespace vcrm
