/*
 * Forwards the script's properties and Clear to a Field of the dataset, with field() as the one
 * way to reach it. Nothing about the field is cached here besides its name, so a change made
 * elsewhere shows at the next read. Errors from the lookup pass through the accessors unhandled.
 * asDateTime alone adjusts what the field returns, and dataSetObject answers without a lookup.
 */
#include "platform/script/ScriptField.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/script/ScriptDataSet.h"
#include "platform/util/DateTimeUtil.h"

namespace vcrm {

// The name is not looked up yet, so a wrapper for a missing field is built without complaint and
// raises at its first access. Being the QObject parent, the owner deletes the wrapper.
ScriptField::ScriptField(ScriptDataSet* owner, const QString& name)
    : QObject(owner)
    , m_owner(owner)
    , m_name(name)
{
}

// Use the reference at once and do not keep it: the Field behind it is replaced when the dataset
// opens again.
Field& ScriptField::field() const
{
    return m_owner->requireDataSet().fieldByName(m_name);
}

void ScriptField::Clear()
{
    field().clear();
}

QVariant ScriptField::value() const
{
    return field().value();
}

void ScriptField::setValue(const QVariant& value)
{
    field().setValue(value); // Null and Unassigned clear
}

QString ScriptField::asString() const
{
    return field().asString();
}

void ScriptField::setAsString(const QString& value)
{
    field().setAsString(value);
}

qlonglong ScriptField::asInteger() const
{
    return field().asInteger();
}

void ScriptField::setAsInteger(qlonglong value)
{
    field().setAsInteger(value);
}

double ScriptField::asFloat() const
{
    return field().asFloat();
}

void ScriptField::setAsFloat(double value)
{
    field().setAsFloat(value);
}

QDateTime ScriptField::asDateTime() const
{
    // a Null date reads as day 0, as AsInteger reads 0, so that scripts can
    // compare and format it without testing IsNull first
    const QDateTime value = field().asDateTime();
    // An invalid QDateTime is how the missing date shows here; scripts that must tell it from a
    // real day 0 have to read IsNull or Value.
    return value.isValid() ? value : daysToDateTime(0);
}

void ScriptField::setAsDateTime(const QDateTime& value)
{
    field().setAsDateTime(value);
}

bool ScriptField::asBoolean() const
{
    return field().asBoolean();
}

void ScriptField::setAsBoolean(bool value)
{
    field().setAsBoolean(value);
}

bool ScriptField::isNull() const
{
    return field().isNull();
}

QVariant ScriptField::oldValue() const
{
    return field().oldValue();
}

QString ScriptField::displayText() const
{
    return field().displayText();
}

// Asks the field rather than returning m_name, so it raises like the other accessors when the
// field is gone.
QString ScriptField::fieldName() const
{
    return field().fieldName();
}

QString ScriptField::displayLabel() const
{
    return field().displayLabel();
}

void ScriptField::setDisplayLabel(const QString& label)
{
    field().setDisplayLabel(label);
}

bool ScriptField::readOnly() const
{
    return field().isReadOnly();
}

void ScriptField::setReadOnly(bool readOnly)
{
    field().setReadOnly(readOnly);
}

bool ScriptField::required() const
{
    return field().isRequired();
}

void ScriptField::setRequired(bool required)
{
    field().setRequired(required);
}

bool ScriptField::visible() const
{
    return field().isVisible();
}

void ScriptField::setVisible(bool visible)
{
    field().setVisible(visible);
}

int ScriptField::index() const
{
    return field().index();
}

int ScriptField::size() const
{
    return field().size();
}

int ScriptField::tag() const
{
    return field().tag();
}

void ScriptField::setTag(int tag)
{
    field().setTag(tag);
}

// Scripts get the wrapper they know, not the DataSet behind it, and get it even when the dataset
// or field can no longer be reached.
QObject* ScriptField::dataSetObject() const
{
    return m_owner;
}

} // namespace vcrm

#include "moc_ScriptField.cpp"
