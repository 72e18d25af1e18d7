#include "platform/data/bindings/LineEditBinding.h"

#include "platform/data/Field.h"
#include "platform/util/TextLength.h"

#include <QDoubleValidator>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpressionValidator>

#include <algorithm>

namespace vcrm {

namespace {

constexpr int kUnlimited = 32767; // the box's own default, in UTF-16 units

// The box counts UTF-16 units and cuts an insert at its limit wherever that
// falls, between the halves of a pair of surrogates too. This validator sees
// every change (a key, a paste, a drop, an input method, setText) before the
// box announces it, and makes it whole: a lone half goes, and what the
// insert brought beyond the limit in characters is cut from its end, which
// is where the cursor stands.
class WholeCharacterLimit final : public QValidator
{
public:
    WholeCharacterLimit(int characters, QObject* parent)
        : QValidator(parent)
        , m_characters(characters)
    {
    }

    int characters() const { return m_characters; }
    void setCharacters(int characters) { m_characters = characters; }

    State validate(QString& input, int& pos) const override
    {
        for (qsizetype i = 0; i < input.size();) {
            const QChar c = input.at(i);
            if (c.isHighSurrogate() && i + 1 < input.size() && input.at(i + 1).isLowSurrogate()) {
                i += 2;
            } else if (c.isSurrogate()) {
                input.remove(i, 1);
                if (i < pos)
                    --pos;
            } else {
                ++i;
            }
        }
        // the text before the change was within the limit, so the excess
        // is the end of what was just inserted
        for (qsizetype excess = columnCharacters(input) - m_characters; excess > 0 && pos > 0; --excess) {
            const int n = pos >= 2 && input.at(pos - 1).isLowSurrogate() ? 2 : 1;
            input.remove(pos - n, n);
            pos -= n;
        }
        if (columnCharacters(input) > m_characters) {
            input = columnPrefix(input, m_characters);
            pos = std::min<int>(pos, int(input.size()));
        }
        return Acceptable;
    }

private:
    int m_characters;
};

WholeCharacterLimit* limitOf(const QLineEdit* box)
{
    return dynamic_cast<WholeCharacterLimit*>(const_cast<QValidator*>(box->validator()));
}

} // namespace

void SetBoxMaxLength(QLineEdit* box, int size, BoxLength count)
{
    WholeCharacterLimit* limit = limitOf(box);
    if (!limit && box->validator()) {
        box->setMaxLength(size);
        return;
    }
    // counting characters, room for a text of pairs only: the validator
    // holds the count
    box->setMaxLength(count == BoxLength::Characters ? std::min(2 * size, kUnlimited) : size);
    if (limit)
        limit->setCharacters(size);
    else
        box->setValidator(new WholeCharacterLimit(size, box));
}

int BoxMaxCharacters(const QLineEdit* box)
{
    const WholeCharacterLimit* limit = limitOf(box);
    return limit ? limit->characters() : box->maxLength();
}

bool TakesAnyText(const QLineEdit* box)
{
    return !box->validator() || limitOf(box);
}

void SetWholeText(QLineEdit* box, const QString& text, int size)
{
    if (size > 0 && box->validator() && !limitOf(box)) {
        box->setMaxLength(std::max<int>(size, int(text.size()))); // a number's box counts units
    } else if (size > 0) {
        SetBoxMaxLength(box, std::max<int>(size, int(columnCharacters(text))));
    } else {
        if (WholeCharacterLimit* limit = limitOf(box)) {
            box->setValidator(nullptr);
            delete limit;
        }
        box->setMaxLength(kUnlimited);
    }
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
