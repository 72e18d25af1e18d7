#pragma once

#include <QString>

namespace vcrm {

// The caption a column of a field shows when nothing gave it one: the
// dictionary's text for the field's name, or else the name put into words
// ("OrderNumber" -> "Order number", "EventTypeName" -> "Event type",
// "IsDefault" -> "Default", "Country_id" -> "Country") and translated. A
// grid never shows a stored field's raw name as its header.
QString FieldCaption(const QString& fieldName);

// Whether a text is written as a field's name: one word of letters, digits
// and underscores in which a capital follows a small letter or an underscore
// joins the parts ("EventTypeName", "Country_id"; not "Name" or "E-mail").
bool IsRawFieldName(const QString& text);

// The words a field's name stands for, untranslated (the rule above).
QString FieldNameWords(const QString& fieldName);

} // namespace vcrm
