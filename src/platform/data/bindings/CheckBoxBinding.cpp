/*
 * Writes the field when the user clicks and ticks the box from the field. Qt does not emit clicked
 * for setChecked, so showing a value never writes it back.
 */
#include "platform/data/bindings/CheckBoxBinding.h"

#include "platform/data/Field.h"

#include <QCheckBox>

namespace vcrm {

CheckBoxBinding::CheckBoxBinding(QCheckBox* editor, DataSource* source, const QString& fieldName)
    : FieldBinding(editor, source, fieldName)
    , m_edit(editor)
{
    connect(editor, &QCheckBox::clicked, this, [this](bool checked) {
        typingStarted();
        writeValue(checked);
    });
    refresh();
}

void CheckBoxBinding::showValue(const Field* field)
{
    // With no field the box is unchecked, even when m_nullChecked is set.
    m_edit->setChecked(field && (field->isNull() ? m_nullChecked : field->asBoolean()));
}

void CheckBoxBinding::setNullShowsChecked(bool on)
{
    m_nullChecked = on;
    refresh();
}

} // namespace vcrm

#include "moc_CheckBoxBinding.cpp"
