/*
 * Pairs a line edit with a drop-down calendar. The line edit's text is the only date state: date()
 * parses it on each call and setDate() writes a formatted date back into it. Typing, setText() and
 * a calendar pick therefore all reach the owner through the same textChanged signal, passed on as
 * changed(). When editing finishes, normalize() rewrites a readable date in the short format.
 */
#include "reports/TNullableDateEdit.h"

#include "platform/util/DateTimeUtil.h"
#include "platform/widgets/DateTimeTyping.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QWidgetAction>

namespace vcrm {

TNullableDateEdit::TNullableDateEdit(QWidget* parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_button(new QToolButton(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_edit->setObjectName(QStringLiteral("edtDate"));
    m_edit->setClearButtonEnabled(true);
    typeDateTextWhole(m_edit);
    m_button->setObjectName(QStringLiteral("btnCalendar"));
    m_button->setArrowType(Qt::DownArrow);
    m_button->setFixedWidth(16);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_button);
    setFocusProxy(m_edit);
    connect(m_edit, &QLineEdit::textChanged, this, &TNullableDateEdit::changed);
    connect(m_edit, &QLineEdit::editingFinished, this, [this] { normalize(); });
    connect(m_button, &QToolButton::clicked, this, [this] { pick(); });
}

QString TNullableDateEdit::text() const
{
    return m_edit->text();
}

void TNullableDateEdit::setText(const QString& text)
{
    m_edit->setText(text);
}

bool TNullableDateEdit::isEmpty() const
{
    return m_edit->text().trimmed().isEmpty();
}

QDate TNullableDateEdit::date() const
{
    if (isEmpty())
        return {};
    return parseTypedDateTime(m_edit->text().trimmed()).date();
}

void TNullableDateEdit::setDate(const QDate& date)
{
    m_edit->setText(date.isValid() ? formatShortDate(date) : QString());
}

// A typed date-time keeps its date part only; anything else stays as typed.
void TNullableDateEdit::normalize()
{
    // The comparison takes the untrimmed text, so a readable date with blanks around it is
    // rewritten too.
    const QDate d = date();
    if (d.isValid() && m_edit->text() != formatShortDate(d))
        setDate(d);
}

void TNullableDateEdit::pick()
{
    QMenu menu(this);
    auto* calendar = new QCalendarWidget(&menu);
    const QDate d = date();
    // Without a readable date the calendar opens on today; the edit keeps its text until a day is
    // chosen.
    calendar->setSelectedDate(d.isValid() ? d : QDate::currentDate());
    auto* action = new QWidgetAction(&menu);
    action->setDefaultWidget(calendar);
    menu.addAction(action);
    // exec() below blocks until the menu closes, so both handlers may hold the local menu by
    // reference.
    connect(calendar, &QCalendarWidget::activated, &menu, [this, &menu](const QDate& chosen) {
        setDate(chosen);
        menu.close();
    });
    connect(calendar, &QCalendarWidget::clicked, &menu, [this, &menu](const QDate& chosen) {
        setDate(chosen);
        menu.close();
    });
    menu.exec(mapToGlobal(QPoint(0, height())));
}

} // namespace vcrm

#include "moc_TNullableDateEdit.cpp"
