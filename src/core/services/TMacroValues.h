#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace vcrm {

// Values of mail template macros ("#TONAME#" -> "Mr Smith"), in the order
// they were first given. A name that was never given reads as unassigned
// (an invalid QVariant). Names compare without regard to case.
class TMacroValues
{
public:
    using Item = QPair<QString, QVariant>;

    // Sets a value, keeping the place of a name given before.
    void set(const QString& name, const QVariant& value)
    {
        for (Item& item : m_items)
            if (item.first.compare(name, Qt::CaseInsensitive) == 0) {
                item.second = value;
                return;
            }
        m_items.append({name, value});
    }
    QVariant value(const QString& name) const
    {
        for (const Item& item : m_items)
            if (item.first.compare(name, Qt::CaseInsensitive) == 0)
                return item.second;
        return QVariant();
    }
    bool isAssigned(const QString& name) const { return value(name).isValid(); }
    const QList<Item>& items() const { return m_items; }
    bool isEmpty() const { return m_items.isEmpty(); }

private:
    QList<Item> m_items;
};

} // namespace vcrm
