#include "platform/data/bindings/FieldBinding.h"

#include "platform/data/DataErrorReporter.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"

#include <QFocusEvent>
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
        connect(source, &DataSource::dataSetChanged, this, &FieldBinding::onDataSetChanged);
        connect(source, &DataSource::fieldChanged, this, &FieldBinding::onFieldChanged);
    }
    editor->installEventFilter(this);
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
    if (!m_writing && !m_typing && f && (index < 0 || f->index() == index))
        refresh();
}

void FieldBinding::onDataSetChanged()
{
    if (!m_typing)
        refresh();
}

void FieldBinding::typingStarted()
{
    if (!m_showing && m_editor->hasFocus())
        m_typing = true;
}

void FieldBinding::typingEnded()
{
    if (!m_typing)
        return;
    m_typing = false;
    refresh(); // what the field holds now, in the field's own form
}

bool FieldBinding::eventFilter(QObject* watched, QEvent* event)
{
    // a message or a popup over the dialog does not end the typing: the
    // user comes back to the text as it was
    if (watched == m_editor && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            typingEnded();
    } else if (watched == m_editor && event->type() == QEvent::Hide) {
        typingEnded(); // a dialog closed while typed into, kept for the next record
    }
    return QObject::eventFilter(watched, event);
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
