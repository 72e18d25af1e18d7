#pragma once

#include "platform/data/FieldType.h"

#include <QVariant>

#include <optional>

namespace vcrm::fieldvalue {

// Values live in rows in their storage form: qlonglong, double, bool, QString
// (also the ISO text of dates and times) or QByteArray; Null is an invalid
// QVariant. These conversions are the only way between the forms.

// An outside value in the storage form of `type`; nullopt when it does not
// convert (the caller names the field in its error). Null and an empty text
// for a non-text type give Null.
std::optional<QVariant> toStorage(FieldType type, const QVariant& value);

// The typed value of a stored one: QDate, QTime or QDateTime for the date
// types, the storage form otherwise. Null stays Null.
QVariant typed(FieldType type, const QVariant& stored);

// The text form (AsString): C-locale numbers, "True"/"False", dates in the
// user's short format, blobs as UTF-8. Null gives an empty text.
QString toText(FieldType type, const QVariant& stored);

// What a grid cell shows: like toText, numbers in the user's locale.
QString displayText(FieldType type, const QVariant& stored);

// Typed readers; nullopt when the stored value does not convert.
std::optional<qint64> toInteger(const QVariant& stored);
std::optional<double> toFloat(const QVariant& stored);
std::optional<bool> toBoolean(const QVariant& stored);
QDateTime toDateTime(const QVariant& stored);

// Equality of two stored values of one type (Null equals only Null).
bool equal(FieldType type, const QVariant& a, const QVariant& b);

// Three-way comparison of two non-Null stored values of one type, used by
// filters; texts compare case-sensitively unless told otherwise.
int compare(FieldType type, const QVariant& a, const QVariant& b,
            Qt::CaseSensitivity cs = Qt::CaseSensitive);

} // namespace vcrm::fieldvalue
