#pragma once

#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>

namespace vcrm {

// A set of field names registered by the subsystems and read by the grids,
// compared without letter case.
class FieldNameSet
{
public:
    void add(const QStringList& names)
    {
        QMutexLocker locker(&m_lock);
        for (const QString& name : names)
            m_names.insert(name.toLower());
    }
    bool contains(const QString& name)
    {
        QMutexLocker locker(&m_lock);
        return m_names.contains(name.toLower());
    }

private:
    QMutex m_lock;
    QSet<QString> m_names;
};

} // namespace vcrm
