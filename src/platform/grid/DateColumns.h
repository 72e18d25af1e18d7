#pragma once

#include <QString>
#include <QStringList>

namespace vcrm {

// The names of the fields that hold a date or a moment. The embedded database
// keeps them as text ("2026-12-16 18:45:02") where the server types them, so
// on it a grid cannot tell a date from a name by the field's type; a text
// column of the automatic kind bound to such a field (directly or under the
// same alias in a query) shows its values as the language writes dates and
// times, as it does on the server. Names are case-insensitive.
void RegisterDateFields(const QStringList& fieldNames);
bool IsDateField(const QString& fieldName);

} // namespace vcrm
