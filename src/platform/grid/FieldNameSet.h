#pragma once

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>

namespace vcrm {

// A set of field names registered by the subsystems and read by the grids,
// compared without letter case. A grid asks for its columns' names several
// times for every cell it paints, so each name's answer is kept as it was
// spelled: a repeated question costs no lower-cased copy.
class FieldNameSet
{
public:
    void add(const QStringList& names)
    {
        QMutexLocker locker(&m_lock);
        for (const QString& name : names)
            m_names.insert(name.toLower());
        m_answers.clear(); // a name asked before may be one of these
    }
    bool contains(const QString& name)
    {
        QMutexLocker locker(&m_lock);
        const auto known = m_answers.constFind(name);
        if (known != m_answers.cend())
            return *known;
        const bool in = m_names.contains(name.toLower());
        m_answers.insert(name, in);
        return in;
    }

private:
    QMutex m_lock;
    QSet<QString> m_names;
    QHash<QString, bool> m_answers; // by the name as asked
};

} // namespace vcrm
