/*
 * Carries a memo's text both ways: an edit writes the whole text into the field through
 * writeValue, and showValue puts the field's text into the box.
 */
#include "platform/data/bindings/PlainTextEditBinding.h"

#include "platform/data/Field.h"

#include <QPlainTextEdit>

namespace vcrm {

PlainTextEditBinding::PlainTextEditBinding(QPlainTextEdit* editor, DataSource* source, const QString& fieldName)
    : FieldBinding(editor, source, fieldName)
    , m_edit(editor)
{
    connect(editor, &QPlainTextEdit::textChanged, this, [this] {
        if (isShowing())
            return;
        const QString text = m_edit->toPlainText();
        typingStarted();
        writeValue(text.isEmpty() ? QVariant() : QVariant(text));
    });
    refresh();
}

void PlainTextEditBinding::showValue(const Field* field)
{
    const QString text = field ? field->asString() : QString();
    // Setting an equal text again would still move the cursor to the start and drop the undo
    // history.
    if (m_edit->toPlainText() != text)
        m_edit->setPlainText(text);
}

} // namespace vcrm

#include "moc_PlainTextEditBinding.cpp"
