/*
 * Carries a picked item or typed text to the field, and finds the item for a field's value. Picks
 * come through activated, which only the user causes; editTextChanged also follows changes made in
 * code, so isShowing() filters it.
 */
#include "platform/data/bindings/ComboBoxBinding.h"

#include "platform/data/Field.h"
#include "platform/data/FieldValue.h"

#include <QComboBox>

namespace vcrm {

ComboBoxBinding::ComboBoxBinding(QComboBox* editor, DataSource* source, const QString& fieldName)
    : FieldBinding(editor, source, fieldName)
    , m_edit(editor)
{
    connect(editor, &QComboBox::activated, this, [this](int index) {
        typingStarted();
        const QVariant data = m_edit->itemData(index);
        writeValue(data.isValid() ? data : QVariant(m_edit->itemText(index)));
    });
    connect(editor, &QComboBox::editTextChanged, this, [this](const QString& text) {
        // Picking an item changes the text too; text found in the list is skipped here, so a label
        // doesn't replace its item's data.
        if (!isShowing() && m_edit->isEditable() && m_edit->findText(text) < 0) {
            typingStarted();
            writeValue(text.isEmpty() ? QVariant() : QVariant(text));
        }
    });
    refresh();
}

void ComboBoxBinding::showValue(const Field* field)
{
    if (!field || field->isNull()) {
        m_edit->setCurrentIndex(-1);
        if (m_edit->isEditable())
            m_edit->setEditText(QString());
        return;
    }
    for (int i = 0; i < m_edit->count(); ++i) {
        const QVariant data = m_edit->itemData(i);
        if (data.isValid() ? fieldvalue::equal(field->dataType(), field->storedValue(),
                                               fieldvalue::toStorage(field->dataType(), data).value_or(QVariant()))
                           : m_edit->itemText(i) == field->asString()) {
            m_edit->setCurrentIndex(i);
            return;
        }
    }
    // The index goes first, since moving it to -1 clears the edit text.
    m_edit->setCurrentIndex(-1);
    if (m_edit->isEditable())
        m_edit->setEditText(field->asString());
}

} // namespace vcrm

#include "moc_ComboBoxBinding.cpp"
