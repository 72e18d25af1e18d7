/*
 * Links a date or time editor to a field, using the editor's minimum as its Null. User changes
 * arrive through dateTimeChanged and are written in the form the displayed sections call for;
 * isShowing() keeps showValue's own changes from being written. An event filter on the editor and
 * its calendar popup handles the blank state.
 */
#include "platform/data/bindings/DateTimeEditBinding.h"

#include "platform/data/Field.h"

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QKeyEvent>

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
    // Qt shows this text in place of the minimum; were it empty, Null would appear as a real date.
    if (m_edit->specialValueText().isEmpty())
        m_edit->setSpecialValueText(QStringLiteral(" ")); // how Null looks
    connect(editor, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& value) {
        if (isShowing())
            return;
        typingStarted();
        // Tested before the sections, so the minimum is Null for date, time and combined editors
        // alike.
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
    connect(editor, &QDateTimeEdit::editingFinished, this, [this] { typingEnded(); });
    m_edit->installEventFilter(this);
    if (m_edit->calendarPopup() && showsDate(m_edit)) {
        if (QCalendarWidget* calendar = m_edit->calendarWidget()) {
            m_calendarPopup = calendar->window();
            m_calendarPopup->installEventFilter(this);
        }
    }
    refresh();
}

bool DateTimeEditBinding::showsNull() const
{
    return m_edit->dateTime() == m_edit->minimumDateTime();
}

void DateTimeEditBinding::startAtToday()
{
    const QDate today = QDate::currentDate();
    if (showsTime(m_edit))
        m_edit->setDateTime(QDateTime(today, QTime(0, 0)));
    else
        m_edit->setDate(today);
}

bool DateTimeEditBinding::eventFilter(QObject* watched, QEvent* event)
{
    // Setting a date in code works even on a read-only editor, so that case is turned away here.
    if (!showsDate(m_edit) || m_edit->isReadOnly() || !m_edit->isEnabled())
        return FieldBinding::eventFilter(watched, event);
    if (watched == m_calendarPopup && event->type() == QEvent::Show && showsNull()) {
        const QDate today = QDate::currentDate();
        // Only the page turns; no date is selected, so opening the calendar writes nothing.
        if (QCalendarWidget* calendar = m_edit->calendarWidget())
            calendar->setCurrentPage(today.year(), today.month());
    } else if (watched == m_edit && event->type() == QEvent::KeyPress && showsNull()) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            // The key is used up: on a blank box the first Down gives today, written through
            // dateTimeChanged, and the second steps from it.
            startAtToday();
            return true;
        default:
            break;
        }
    }
    return FieldBinding::eventFilter(watched, event);
}

void DateTimeEditBinding::showValue(const Field* field)
{
    if (!field || field->isNull()) {
        m_edit->setDateTime(m_edit->minimumDateTime());
        return;
    }
    const QDateTime value = field->asDateTime();
    // A time editor keeps its hidden date, because the Null test compares the date with the
    // minimum's as well.
    if (!showsDate(m_edit))
        m_edit->setTime(value.time());
    else
        m_edit->setDateTime(value);
}

} // namespace vcrm

#include "moc_DateTimeEditBinding.cpp"
