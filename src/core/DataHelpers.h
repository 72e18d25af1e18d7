#pragma once

#include "platform/data/FieldType.h"

#include <QString>
#include <QVariant>

class QObject;

namespace vcrm {

class DataSet;
class Param;
class SqlQuery;

// Null and "unassigned" are both an invalid QVariant here; a QVariant holding
// nullptr counts as Null too.

// False for an unassigned or Null value.
bool HasValue(const QVariant& V);
// The value, with Null made unassigned.
QVariant NullToUnassigned(const QVariant& Src);
// The current row's value of the field (Null made unassigned) when the
// dataset is given, open, and has rows or a row being edited or inserted;
// unassigned otherwise. Throws Error when the field does not exist.
QVariant GetDataSetFieldValue(const DataSet* DataSet, const QString& FieldName);

// The parameter takes DataType and the value, or Null when the value has no
// value or an empty text; blob types go through SetBlobParamValue.
void SetParamValue(Param& Param, const QVariant& Value, FieldType DataType);
// The parameter takes DataType and the value when its text is not empty, else Null.
void SetBlobParamValue(Param& Param, const QVariant& Value, FieldType DataType);
// SetParamValue on the parameter whose name is exactly Name (letter case
// included); a parameter whose name differs only in case is left alone.
void SetQueryParam(SqlQuery& Query, const QString& Name, const QVariant& Value, FieldType DataType);
// The same for a command (a query run with execSql).
inline void SetCommandParam(SqlQuery& Command, const QString& Name, const QVariant& Value, FieldType DataType)
{
    SetQueryParam(Command, Name, Value, DataType);
}

// The field a data-aware control is bound to: its DataField property, else
// its FieldName property, else empty.
QString GetDataFieldName(const QObject* Control);
// Clears the read-only mark of every field of DataSet and, for a client
// dataset, of the datasets behind it (its provider, and the provider's own
// provider, and so on). Owner is the form or module holding them; the
// provider is reached through the client dataset itself.
void ClearFieldsReadOnly(const QObject* Owner, DataSet& DataSet);

} // namespace vcrm
