#include "platform/data/bindings/FieldBinding.h"

#include "platform/data/DataErrorReporter.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"

#include "platform/data/bindings/TypingWatch.h"

#include <QMetaProperty>
#include <QWidget>

#include <utility>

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
    m_typing = new TypingWatch(editor);
    connect(m_typing, &TypingWatch::ended, this, &FieldBinding::onTypingEnded);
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
    if (!m_writing && !isTyping() && f && (index < 0 || f->index() == index))
        refresh();
}

void FieldBinding::onDataSetChanged()
{
    if (!isTyping())
        refresh();
}

bool FieldBinding::isTyping() const
{
    return m_typing->isTyping();
}

void FieldBinding::typingStarted()
{
    if (m_showing)
        return;
    m_userChange = true;
    m_typing->userChanged();
}

void FieldBinding::typingEnded()
{
    m_typing->end();
}

QVariant FieldBinding::shown() const
{
    const QMetaProperty property = m_editor->metaObject()->userProperty();
    return property.isValid() ? property.read(m_editor) : QVariant();
}

void FieldBinding::onTypingEnded()
{
    const std::optional<QVariant> typed = std::exchange(m_typed, std::nullopt);
    const QVariant wasShown = shown();
    refresh(); // what the field holds now, in the field's own form
    if (typed && shown() != wasShown)
        keepTyped(*typed);
}

void FieldBinding::keepTyped(const QVariant& typed)
{
    // the field was written over in answer to the user's change (a script,
    // a recalculation): what he saw in the box to the last is what he
    // typed, and that is what the record keeps
    try {
        Field* f = field();
        if (!f || !f->dataSet().isEditing() || f->value() == typed)
            return;
        m_writing = true;
        f->setValue(typed);
    } catch (...) {
        reportCurrentDataError();
    }
    m_writing = false;
    refresh();
}

void FieldBinding::writeValue(const QVariant& value)
{
    if (m_showing || m_writing)
        return;
    const bool byUser = std::exchange(m_userChange, false);
    m_writing = true;
    bool written = false;
    QVariant stored;
    try {
        Field* f = field();
        if (f) {
            DataSet& ds = f->dataSet();
            if (!ds.isEditing())
                ds.edit();
            Field& target = ds.fieldByName(m_fieldName); // edit() may have rebuilt nothing, but stay safe
            target.setValue(value);
            stored = target.value();
            if (isTyping())
                m_typed = stored;
            written = true;
        }
    } catch (...) {
        reportCurrentDataError();
    }
    m_writing = false;
    if (!written) {
        refresh(); // show what the field really holds
        return;
    }
    Q_EMIT valueWritten();
    // a value handed over as the user leaves the box (a typed date) is his
    // last word as much as a keystroke is
    if (byUser && !isTyping())
        keepTyped(stored);
}

} // namespace vcrm

#include "moc_FieldBinding.cpp"
