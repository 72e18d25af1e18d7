/*
 * Finds the :name places in a statement and keeps one parameter for each, in order, so a name used
 * twice has two entries. m_params and m_first grow together: m_first holds, for each entry, the
 * index of the first entry of that name, compared without regard to case. An entry with no value
 * of its own takes the first one's. When the values of one name differ, separateOccurrences can
 * give each place a name of its own.
 */
#include "platform/data/Params.h"

#include "platform/data/DataText.h"
#include "platform/util/Error.h"

#include <algorithm>

namespace vcrm {

namespace {

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Index just after a quoted part starting at `i` (closing quote doubled to escape).
int skipQuoted(const QString& sql, int i, QChar close)
{
    for (++i; i < sql.size(); ++i) {
        if (sql[i] == close) {
            // A doubled quote stands for one quote inside the text, so 'A''s' is a single part. A
            // bracketed name ends at its first closing bracket.
            if (close != QLatin1Char(']') && i + 1 < sql.size() && sql[i + 1] == close) {
                ++i;
                continue;
            }
            return i + 1;
        }
    }
    // An unclosed quote runs to the end of the text, which ends the scan.
    return i;
}

} // namespace

QList<Params::Occurrence> Params::occurrencesInSql(const QString& sql)
{
    QList<Occurrence> found;
    int i = 0;
    const int n = sql.size();
    // Quoted parts and comments are jumped over whole, so a colon inside them is never taken for a
    // parameter.
    while (i < n) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            i = skipQuoted(sql, i, c);
        } else if (c == QLatin1Char('[')) {
            i = skipQuoted(sql, i, QLatin1Char(']'));
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            const int end = sql.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? n : end + 1;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const int end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == QLatin1Char(':') && i + 1 < n && isNameChar(sql[i + 1]) && !sql[i + 1].isDigit()
                   && (i == 0 || (!isNameChar(sql[i - 1]) && sql[i - 1] != QLatin1Char(':')))) {
            // Only a single colon before a letter or underscore gets here: the time 12:30, a
            // double colon and a colon right after a name are all passed over.
            int end = i + 1;
            while (end < n && isNameChar(sql[end]))
                ++end;
            // The name is without its colon, but start and length include it: "id=:x" gives x, 3
            // and 2, ready for the whole place to be replaced.
            found.append(Occurrence{sql.mid(i + 1, end - i - 1), i, end - i});
            i = end;
        } else {
            ++i;
        }
    }
    return found;
}

QStringList Params::namesInSql(const QString& sql)
{
    QStringList names;
    for (const Occurrence& o : occurrencesInSql(sql)) {
        if (!names.contains(o.name, Qt::CaseInsensitive))
            names.append(o.name);
    }
    return names;
}

void Params::parseSql(const QString& sql)
{
    // Values and types set earlier go too, even for names the new text still has.
    m_params.clear();
    m_first.clear();
    for (const Occurrence& o : occurrencesInSql(sql))
        add(o.name);
}

Param& Params::at(int index)
{
    if (index < 0 || index >= m_params.size())
        throw Error(dataText("Parameter index %1 is out of range (%2 parameters)").arg(index).arg(m_params.size()));
    return m_params[index];
}

const Param& Params::at(int index) const
{
    return const_cast<Params*>(this)->at(index);
}

int Params::firstOf(int index) const
{
    return m_first[index];
}

const Param& Params::effective(int index) const
{
    const Param& own = at(index);
    // An assigned Null is a value, so it is not replaced by the first entry's.
    return own.hasValue() ? own : m_params[firstOf(index)];
}

bool Params::occurrencesDiffer() const
{
    for (int i = 0; i < m_params.size(); ++i) {
        const Param& p = m_params[i];
        const Param& first = m_params[firstOf(i)];
        // An entry without a value follows the first and cannot differ. One with a value differs
        // also when the first has none.
        if (firstOf(i) != i && p.hasValue() && (!first.hasValue() || p.value() != first.value()))
            return true;
    }
    return false;
}

// Rewrites "a=:x or b=:x" as "a=:_1_x or b=:_2_x" and copies each place's effective type and
// value. The outputs must be other objects than this one and the given text, as they are cleared
// before the inputs are read to the end.
void Params::separateOccurrences(const QString& sql, QString& separatedSql, Params& separated) const
{
    const QList<Occurrence> found = occurrencesInSql(sql);
    separated.clear();
    separatedSql.clear();
    int from = 0;
    for (int i = 0; i < found.size(); ++i) {
        // the underscore and number keep the new names apart from any the
        // caller may use
        const QString name = QStringLiteral("_%1_%2").arg(i + 1).arg(found[i].name);
        separatedSql += QStringView(sql).mid(from, found[i].start - from);
        separatedSql += QLatin1Char(':') + name;
        from = found[i].start + found[i].length;
        // A place beyond the parameters kept here gets one without type or value.
        Param copy = i < m_params.size() ? effective(i) : Param();
        Param& p = separated.add(name);
        if (copy.hasDataType())
            p.setDataType(copy.dataType());
        if (copy.hasValue())
            p.setValue(copy.value());
    }
    separatedSql += QStringView(sql).mid(from);
}

Param* Params::find(const QString& name)
{
    return find(name, 0);
}

const Param* Params::find(const QString& name) const
{
    return const_cast<Params*>(this)->find(name);
}

Param* Params::find(const QString& name, int occurrence)
{
    for (Param& p : m_params) {
        // The count goes down only on entries whose name matches, so occurrence 0 is the first of
        // that name; too high a number gives null.
        if (p.name().compare(name, Qt::CaseInsensitive) == 0 && occurrence-- == 0)
            return &p;
    }
    return nullptr;
}

int Params::occurrenceCount(const QString& name) const
{
    return int(std::count_if(m_params.begin(), m_params.end(), [&name](const Param& p) {
        return p.name().compare(name, Qt::CaseInsensitive) == 0;
    }));
}

Param& Params::add(const QString& name)
{
    int first = -1;
    for (int i = 0; i < m_params.size() && first < 0; ++i) {
        if (m_params[i].name().compare(name, Qt::CaseInsensitive) == 0)
            first = i;
    }
    m_params.append(Param(name));
    // A new name points to itself: adding a, b and A gives 0, 1, 0.
    m_first.append(first < 0 ? int(m_params.size()) - 1 : first);
    // The reference holds until the next add, which may move the list's elements.
    return m_params.last();
}

} // namespace vcrm
