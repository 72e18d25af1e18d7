#pragma once

#include <QDateTime>
#include <QObject>
#include <QVariant>

namespace vcrm {

class Field;
class ScriptDataSet;

// One field of a dataset as scripts see it, read and written on the
// dataset's current record: Value, AsString, AsInteger, AsFloat, AsDateTime,
// AsBoolean, IsNull, Clear. Made by ScriptDataSet, one per field name.
//
// It holds the dataset and the field's name rather than the Field, which the
// dataset rebuilds when it opens again: every access finds the field anew, so
// a wrapper taken before a close and open still works, and one whose dataset
// was destroyed or whose field is gone raises a script error.
//
// Null stays apart from '' and 0: Value and IsNull show it; AsString gives
// '', AsInteger, AsFloat and AsDateTime 0 and AsBoolean False for it, as the
// dialect's scripts expect. Assigning Null (or Unassigned) to Value clears.
class ScriptField : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariant Value READ value WRITE setValue)
    Q_PROPERTY(QString AsString READ asString WRITE setAsString)
    Q_PROPERTY(qlonglong AsInteger READ asInteger WRITE setAsInteger)
    Q_PROPERTY(double AsFloat READ asFloat WRITE setAsFloat)
    Q_PROPERTY(QDateTime AsDateTime READ asDateTime WRITE setAsDateTime)
    Q_PROPERTY(bool AsBoolean READ asBoolean WRITE setAsBoolean)
    Q_PROPERTY(bool IsNull READ isNull)
    Q_PROPERTY(QVariant OldValue READ oldValue)
    Q_PROPERTY(QString Text READ asString WRITE setAsString)
    Q_PROPERTY(QString DisplayText READ displayText)
    Q_PROPERTY(QString FieldName READ fieldName)
    Q_PROPERTY(QString DisplayLabel READ displayLabel WRITE setDisplayLabel)
    Q_PROPERTY(bool ReadOnly READ readOnly WRITE setReadOnly)
    Q_PROPERTY(bool Required READ required WRITE setRequired)
    Q_PROPERTY(bool Visible READ visible WRITE setVisible)
    Q_PROPERTY(int Index READ index)
    Q_PROPERTY(int Size READ size)
    Q_PROPERTY(int Tag READ tag WRITE setTag)
    Q_PROPERTY(QObject* DataSet READ dataSetObject)

public:
    ScriptField(ScriptDataSet* owner, const QString& name); // owner: the parent

    // The field, or Error when the dataset was destroyed or lacks the field.
    Field& field() const;

    Q_INVOKABLE void Clear();

private:
    QVariant value() const;
    void setValue(const QVariant& value);
    QString asString() const;
    void setAsString(const QString& value);
    qlonglong asInteger() const;
    void setAsInteger(qlonglong value);
    double asFloat() const;
    void setAsFloat(double value);
    QDateTime asDateTime() const;
    void setAsDateTime(const QDateTime& value);
    bool asBoolean() const;
    void setAsBoolean(bool value);
    bool isNull() const;
    QVariant oldValue() const;
    QString displayText() const;
    QString fieldName() const;
    QString displayLabel() const;
    void setDisplayLabel(const QString& label);
    bool readOnly() const;
    void setReadOnly(bool readOnly);
    bool required() const;
    void setRequired(bool required);
    bool visible() const;
    void setVisible(bool visible);
    int index() const;
    int size() const;
    int tag() const;
    void setTag(int tag);
    QObject* dataSetObject() const;

    ScriptDataSet* m_owner; // not owned: the parent
    QString m_name;
};

} // namespace vcrm
