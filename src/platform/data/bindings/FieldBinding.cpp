#include "platform/data/bindings/FieldBinding.h"

#include "platform/data/DataErrorReporter.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"

#include <QWidget>

namespace vcrm {

FieldBinding::FieldBinding(QWidget* editor, DataSource* source, const QString& fieldName)
    : QObject(editor)
    , m_editor(editor)
    , m_source(source)
    , m_fieldName(fieldName)
{
    editor->setProperty("dataField", fieldName);
    if (source) {
        connect(source, &DataSource::dataSetChanged, this, &FieldBinding::refresh);
        connect(source, &DataSource::fieldChanged, this, &FieldBinding::onFieldChanged);
    }
}

FieldBinding::~FieldBinding() = default;

DataSource* FieldBinding::dataSource() const
{
    return m_source;
}

FieldBinding* FieldBinding::of(const QWidget* editor)
{
    return editor ? editor->findChild<FieldBinding*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

Field* FieldBinding::field() const
{
    if (!m_source || !m_source->isLinked())
        return nullptr;
    return m_source->dataSet()->findField(m_fieldName);
}

void FieldBinding::refresh()
{
    if (m_showing)
        return;
    m_showing = true;
    try { // called from slots: nothing may escape
        showValue(field());
    } catch (...) {
        reportCurrentDataError();
    }
    m_showing = false;
}

void FieldBinding::onFieldChanged(int index)
{
    const Field* f = field();
    if (!m_writing && f && (index < 0 || f->index() == index))
        refresh();
}

void FieldBinding::writeValue(const QVariant& value)
{
    if (m_showing || m_writing)
        return;
    m_writing = true;
    bool written = false;
    try {
        Field* f = field();
        if (f) {
            DataSet& ds = f->dataSet();
            if (!ds.isEditing())
                ds.edit();
            ds.fieldByName(m_fieldName).setValue(value); // edit() may have rebuilt nothing, but stay safe
            written = true;
        }
    } catch (...) {
        reportCurrentDataError();
    }
    m_writing = false;
    if (written)
        Q_EMIT valueWritten();
    else
        refresh(); // show what the field really holds
}

} // namespace vcrm

#include "moc_FieldBinding.cpp"
