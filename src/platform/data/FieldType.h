#pragma once

#include <QString>

namespace vcrm {

// The data types a field or parameter can have. Dates and times are held as
// the stored ISO text ("YYYY-MM-DD HH:MM:SS"), so a row read from the
// database costs no parsing; the typed accessors convert on demand.
enum class FieldType {
    String,   // text with an optional size limit
    Memo,     // long text
    Integer,  // 64-bit integer
    Float,    // double (money is a Float rounded by the caller)
    Boolean,  // stored 0/1 in the database
    Date,
    Time,
    DateTime,
    Blob,     // binary object, QByteArray
};

// Data fields hold row values; calculated fields are filled by OnCalcFields.
enum class FieldKind { Data, Calculated };

// The description of one field: what an in-memory dataset is created from
// and what a dataset's fieldDefs() hands to another.
struct FieldDef
{
    QString name;
    FieldType type = FieldType::String;
    int size = 0; // characters of a String field, 0 = unlimited
    bool required = false;
    FieldKind kind = FieldKind::Data;
    // An Integer a memory table fills with one more than the largest so far
    // when a record is inserted without it.
    bool autoIncrement = false;
};

// Blob, memo and the other large-object types.
bool isBlobType(FieldType type);
bool isDateTimeType(FieldType type);
bool isNumericType(FieldType type);
QString fieldTypeName(FieldType type);

} // namespace vcrm
