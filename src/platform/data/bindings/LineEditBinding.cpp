#include "platform/data/bindings/LineEditBinding.h"

#include "platform/data/Field.h"

#include <QDoubleValidator>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpressionValidator>

#include <algorithm>

namespace vcrm {

void SetWholeText(QLineEdit* box, const QString& text, int size)
{
    constexpr int kUnlimited = 32767; // the box's own default
    box->setMaxLength(size > 0 ? std::max<int>(size, int(text.size())) : kUnlimited);
    if (box->text() != text)
        box->setText(text);
}

LineEditBinding::LineEditBinding(QLineEdit* editor, DataSource* source, const QString& fieldName)
    : FieldBinding(editor, source, fieldName)
    , m_edit(editor)
{
    connect(editor, &QLineEdit::textEdited, this, [this](const QString& text) {
        const Field* f = field();
        if (!f || isDateTimeType(f->dataType()))
            return; // dates are written when editing ends
        if (text.isEmpty()) {
            typingStarted();
            writeValue(QVariant());
            return;
        }
        if (const QValidator* v = m_edit->validator()) {
            QString t = text;
            int pos = 0;
            if (v->validate(t, pos) != QValidator::Acceptable)
                return; // "-" on the way to "-5"
        }
        typingStarted();
        writeValue(text);
    });
    connect(editor, &QLineEdit::editingFinished, this, [this] {
        const Field* f = field();
        if (f && isDateTimeType(f->dataType()) && m_edit->text() != f->asString()) {
            typingStarted();
            writeValue(m_edit->text().trimmed().isEmpty() ? QVariant() : QVariant(m_edit->text()));
        }
        typingEnded();
    });
    refresh();
}

void LineEditBinding::setDecimals(int decimals)
{
    m_decimals = decimals;
    refresh();
}

void LineEditBinding::showValue(const Field* field)
{
    // a number with the interface language's decimal sign, as the validator
    // and the field read it back ("333,33" in Russian)
    QString text;
    if (field && field->dataType() == FieldType::Float && m_decimals >= 0 && !field->isNull())
        text = QLocale().toString(field->asFloat(), 'f', m_decimals);
    else if (field)
        text = field->dataType() == FieldType::Float ? field->displayText() : field->asString();
    if (field) {
        const QValidator* current = m_edit->validator();
        if (field->dataType() == FieldType::Integer && !qobject_cast<const QRegularExpressionValidator*>(current))
            m_edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d+")), m_edit));
        else if (field->dataType() == FieldType::Float && !qobject_cast<const QDoubleValidator*>(current))
            m_edit->setValidator(new QDoubleValidator(m_edit));
    }
    SetWholeText(m_edit, text, field ? field->size() : 0);
}

} // namespace vcrm

#include "moc_LineEditBinding.cpp"
