#pragma once

#include "platform/data/FieldType.h"

#include <QByteArray>
#include <QVariant>

namespace vcrm::cellvalue {

// A value read from the database in the storage form of the field's type,
// whichever engine gave it: a value stored with another type than the column
// declares (SQLite allows it) is converted when it can be and kept as it is
// otherwise.
QVariant fromInteger(qlonglong value, FieldType type);
QVariant fromFloat(double value, FieldType type);
QVariant fromText(QString text, FieldType type);
QVariant fromBlob(QByteArray bytes, FieldType type);

} // namespace vcrm::cellvalue
