#pragma once

#include "platform/data/FieldType.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace vcrm {

class DataSet;

// One column of a dataset, read and written on the dataset's current record
// (the edit buffer while editing). A Field is owned by its dataset and is not
// a QObject; it stays valid until the dataset's field list is rebuilt.
//
// Null is an invalid QVariant and differs from an empty text. Writing needs
// the dataset in edit or insert state; every failure throws Error naming the
// dataset and the field.
class Field
{
public:
    Field(DataSet* dataSet, int index, const FieldDef& def);

    DataSet& dataSet() const { return *m_dataSet; }
    int index() const { return m_index; }
    const QString& fieldName() const { return m_def.name; }
    FieldType dataType() const { return m_def.type; }
    FieldKind kind() const { return m_def.kind; }
    bool isCalculated() const { return m_def.kind == FieldKind::Calculated; }
    bool isBlob() const { return isBlobType(m_def.type); }
    FieldDef def() const { return m_def; }

    int size() const { return m_def.size; }
    void setSize(int size) { m_def.size = size; }
    // Bit value 2 marks a column the record writer saves, bit value 1 one that
    // is not carried into a copy of the record.
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    QString displayLabel() const { return m_label.isEmpty() ? m_def.name : m_label; }
    void setDisplayLabel(const QString& label) { m_label = label; }
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isRequired() const { return m_def.required; }
    void setRequired(bool required) { m_def.required = required; }
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }

    // The typed value (QDate/QTime/QDateTime for the date types).
    QVariant value() const;
    // Converts to the field's type; throws Error when it does not convert.
    void setValue(const QVariant& value);
    // The value before this edit (Null for a record being inserted).
    QVariant oldValue() const;
    // The value as stored in the row: qlonglong, double, bool, QString (also
    // dates as ISO text) or QByteArray.
    const QVariant& storedValue() const;
    bool isNull() const;
    void clear();
    // Assigned during the current edit or insert.
    bool isModified() const;

    QString asString() const;
    void setAsString(const QString& value);
    qint64 asInteger() const;
    void setAsInteger(qint64 value);
    double asFloat() const;
    void setAsFloat(double value);
    bool asBoolean() const;
    void setAsBoolean(bool value);
    QDateTime asDateTime() const;
    void setAsDateTime(const QDateTime& value);
    QByteArray asBytes() const;
    void setAsBytes(const QByteArray& value);
    // The text a grid cell shows.
    QString displayText() const;

private:
    friend class DataSet; // retypes a field made from a computed column
    [[noreturn]] void throwConversion(const QString& value, const char* target) const;

    DataSet* m_dataSet; // not owned: the owner
    int m_index;
    FieldDef m_def;
    QString m_label;
    int m_tag = 0;
    bool m_readOnly = false;
    bool m_visible = true;
};

} // namespace vcrm
