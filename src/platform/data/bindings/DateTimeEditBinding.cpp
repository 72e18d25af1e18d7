#include "platform/data/bindings/DateTimeEditBinding.h"

#include "platform/data/Field.h"

#include <QDateTimeEdit>

namespace vcrm {

namespace {

bool showsDate(const QDateTimeEdit* edit)
{
    return edit->displayedSections() & QDateTimeEdit::DateSections_Mask;
}

bool showsTime(const QDateTimeEdit* edit)
{
    return edit->displayedSections() & QDateTimeEdit::TimeSections_Mask;
}

} // namespace

DateTimeEditBinding::DateTimeEditBinding(QDateTimeEdit* editor, DataSource* source, const QString& fieldName)
    : FieldBinding(editor, source, fieldName)
    , m_edit(editor)
{
    if (m_edit->specialValueText().isEmpty())
        m_edit->setSpecialValueText(QStringLiteral(" ")); // how Null looks
    connect(editor, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& value) {
        if (isShowing())
            return;
        if (value == m_edit->minimumDateTime()) {
            writeValue(QVariant());
        } else if (!showsTime(m_edit)) {
            writeValue(value.date());
        } else if (!showsDate(m_edit)) {
            writeValue(value.time());
        } else {
            writeValue(value);
        }
    });
    refresh();
}

void DateTimeEditBinding::showValue(const Field* field)
{
    if (!field || field->isNull()) {
        m_edit->setDateTime(m_edit->minimumDateTime());
        return;
    }
    const QDateTime value = field->asDateTime();
    if (!showsDate(m_edit))
        m_edit->setTime(value.time());
    else
        m_edit->setDateTime(value);
}

} // namespace vcrm

#include "moc_DateTimeEditBinding.cpp"
