#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

namespace vcrm {

class IniFile;
class Registry;

// The settings a holder last read from its store or wrote to it, value by
// value. Saving writes only a value that differs from them (the user, or the
// program, changed it in this instance) or that the store does not hold
// yet: a value another instance of the program stored meanwhile, under the
// same user, is left as that instance stored it.
//
// Values are kept by store, key (or section) and name, so that one object
// can serve a holder of several keys. The kinds written are those of the
// variant: Boolean, integer, float, text and date-time, and in the registry
// binary data too (a whole state kept as one value, such as a window's bar
// layout: written only when it is no longer the one read or written).
class StoredValues
{
public:
    // The value in force as read (or defaulted, when the store lacks it) from
    // the open key of the registry, or from a section of an INI file.
    void remember(const Registry& registry, const QString& name, const QVariant& value);
    void remember(const IniFile& ini, const QString& section, const QString& name, const QVariant& value);

    // Writes the value into the open key, or the section, when it differs
    // from the one remembered (or none is) or the store lacks it, and
    // remembers it; true when it was written.
    bool write(Registry& registry, const QString& name, const QVariant& value);
    bool write(IniFile& ini, const QString& section, const QString& name, const QVariant& value);

    // Whether the value is the one remembered (the holder left it as it was).
    bool holds(const Registry& registry, const QString& name, const QVariant& value) const;

    void clear() { m_values.clear(); }

    // Runs `writes`, which write through this holder into a store that
    // takes them only when it is flushed (a registry key closed): should the
    // flush fail or be refused, the values are known again as they were
    // before, so that the next write of the value refused writes it.
    template <class Writes>
    void writing(Writes&& writes)
    {
        const QHash<QString, QVariant> before = m_values;
        try {
            writes();
        } catch (...) {
            m_values = before;
            throw;
        }
    }

private:
    bool changed(const QString& id, const QVariant& value) const;

    QHash<QString, QVariant> m_values; // by case-folded store, key and name
};

} // namespace vcrm
