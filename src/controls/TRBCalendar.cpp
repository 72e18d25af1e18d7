/*
 * Shows a block of consecutive months and keeps their dates, their pixel layout and the selection.
 * Changes to which months are shown go through RebuildMonths, which fits the first month into
 * range, reports the dates and refills m_months. UpdateLayout derives day and month sizes and
 * resizes the widget to fit them, and the rectangle helpers compute positions from those sizes.
 * The selection is either one range (m_selStart to m_selEnd) or a sorted list of single days, as
 * m_multiSelect says.
 */
#include "controls/TRBCalendar.h"

#include "controls/TRBCPopupListBox.h"
#include "platform/i18n/Dictionary.h"

#include <QEvent>
#include <QTimer>

#include <algorithm>

namespace vcrm {

TRBCalendar::TRBCalendar(QWidget* parent)
    : QWidget(parent)
    , m_arrowTimer(new QTimer(this))
    , m_popup(std::make_unique<TRBCPopupListBox>(this))
{
    const QDate today = QDate::currentDate();
    m_year = today.year();
    m_month = today.month();
    setMouseTracking(true);
    // Qt does not clear the background of an opaque widget, so painting has to cover every pixel.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(m_arrowTimer, &QTimer::timeout, this, &TRBCalendar::arrowTick);
    // Month and weekday names follow the interface language.
    connect(&Dictionary::instance(), &Dictionary::languageChanged, this, [this] { update(); });
    m_popup->setListDays(m_popupListDays);
    // The months and the layout both need values before the first paint; no dates event is raised
    // during construction.
    RebuildMonths(false);
    UpdateLayout();
}

TRBCalendar::~TRBCalendar() = default;

// ---- Month-defining properties ------------------------------------------------

void TRBCalendar::setMonthsInWidth(int value)
{
    setMonthsCount(m_monthsInWidth, value);
}

void TRBCalendar::setMonthsInHeight(int value)
{
    setMonthsCount(m_monthsInHeight, value);
}

void TRBCalendar::setMonthsCount(int& member, int value)
{
    // The lower limit of 1 also protects the layout, which divides by both counts.
    value = std::clamp(value, 1, MaxMonthsInRow);
    if (value == member)
        return;
    member = value;
    RebuildMonths(true);
    UpdateLayout();
}

void TRBCalendar::setYear(int value)
{
    setFirstMonth(value, m_month);
}

void TRBCalendar::setMonth(int value)
{
    setFirstMonth(m_year, value);
}

void TRBCalendar::setFirstMonth(int year, int month)
{
    // Values are clamped, not carried over: month 13 becomes December of the same year.
    // RebuildMonths may still move the result back when several months are shown.
    year = std::clamp(year, 1, 9999);
    month = std::clamp(month, 1, 12);
    if (year == m_year && month == m_month)
        return;
    m_year = year;
    m_month = month;
    RebuildMonths(true);
}

void TRBCalendar::setFirstWeekDay(TRBCFirstWeekDay value)
{
    if (value == m_firstWeekDay)
        return;
    m_firstWeekDay = value;
    RebuildMonths(true);
}

void TRBCalendar::setShowPrevMonth(bool value)
{
    setNeighbourDays(m_showPrevMonth, value);
}

void TRBCalendar::setShowNextMonth(bool value)
{
    setNeighbourDays(m_showNextMonth, value);
}

void TRBCalendar::setNeighbourDays(bool& member, bool value)
{
    if (value == member)
        return;
    member = value;
    // Days of neighbouring months do not change the first or last date of the calendar, so no
    // dates event is raised.
    RebuildMonths(false);
}

void TRBCalendar::setOnMark(TRBCMarkEvent handler)
{
    m_onMark = std::move(handler);
    // Marks are asked for while the month data is built, so a new handler needs a rebuild; a
    // repaint would not call it.
    RebuildMonths(false);
}

void TRBCalendar::RebuildMonths(bool withEvent)
{
    const int count = m_monthsInWidth * m_monthsInHeight;
    // Every displayed month lies within the calendar's range, the last one
    // included: the first moves back when more months are shown.
    m_firstDate = monthWithinCalendarRange(QDate(m_year, m_month, 1), 0, count - 1);
    // Read back because the first month may have been moved; year and month must match what is
    // shown.
    m_year = m_firstDate.year();
    m_month = m_firstDate.month();
    const QDate lastMonth = m_firstDate.addMonths(count - 1);
    m_lastDate = QDate(lastMonth.year(), lastMonth.month(), lastMonth.daysInMonth());
    // Raised before the month data is built, so a handler can load what the mark handler will be
    // asked about a moment later. At this point m_months still holds the previous months.
    if (withEvent && m_onDatesChanged)
        m_onDatesChanged(this, m_firstDate, m_lastDate);

    TRBMonthBuildOptions options;
    options.firstWeekDay = int(m_firstWeekDay);
    options.today = QDate::currentDate();
    if (m_onMark) {
        // Turns the handler's by-reference answer into a return value; a day the handler leaves
        // alone stays unmarked.
        options.mark = [this](const QDate& day) {
            bool mark = false;
            m_onMark(this, day, mark);
            return mark;
        };
    }
    m_months.resize(std::size_t(count));
    for (int k = 0; k < count; ++k) {
        const QDate month = m_firstDate.addMonths(k);
        // Only the first month may show days before it and only the last one days after it; in
        // between, those days already appear in the month next door.
        options.showPrevDays = m_showPrevMonth && k == 0;
        options.showNextDays = m_showNextMonth && k == count - 1;
        m_months[std::size_t(k)] = buildMonthData(month.year(), month.month(), options);
    }
    update();
}

// ---- Size and layout ------------------------------------------------------------

void TRBCalendar::setFixedDaySize(bool value)
{
    setAndLayout(m_fixedSize, value);
}

void TRBCalendar::setDayWidth(int value)
{
    // Day sizes stay at 1 or more, while borders, captions and titles may shrink to 0.
    setAndLayout(m_dayWidth, std::max(1, value));
}

void TRBCalendar::setDayHeight(int value)
{
    setAndLayout(m_dayHeight, std::max(1, value));
}

void TRBCalendar::setBorderWidth(int value)
{
    setAndLayout(m_borderWidth, std::max(0, value));
}

void TRBCalendar::setCaptionHeight(int value)
{
    setAndLayout(m_captionHeight, std::max(0, value));
}

void TRBCalendar::setTitlesHeight(int value)
{
    setAndLayout(m_titlesHeight, std::max(0, value));
}

int TRBCalendar::frameWidth() const
{
    // The flat border takes precedence over the border style and the 3D setting.
    if (m_flatBorder)
        return 1;
    if (m_borderStyle == RBCalendarTypes::bsNone)
        return 0;
    return m_ctl3D ? 2 : 1;
}

QPoint TRBCalendar::clientOrigin() const
{
    return QPoint(frameWidth(), frameWidth());
}

QSize TRBCalendar::clientSize() const
{
    const int frame = frameWidth();
    // Never negative, even when the widget is narrower than its own frame.
    return QSize(std::max(0, width() - 2 * frame), std::max(0, height() - 2 * frame));
}

void TRBCalendar::UpdateLayout()
{
    if (!m_fixedSize) {
        // The day size follows the control; a control too small for its
        // months still keeps one-pixel days rather than none.
        const QSize client = clientSize();
        // Whole pixels only: one month in a 300x200 client area, with border 5, caption 20 and
        // titles 16, gets days of (300 - 10) / 7 = 41 by (200 - 39) / 6 = 26.
        m_dayWidth = std::max(1, (client.width() - 2 * m_borderWidth * m_monthsInWidth) / (7 * m_monthsInWidth));
        m_dayHeight = std::max(1, (client.height() - (m_captionHeight + m_titlesHeight + 3) * m_monthsInHeight)
                                      / (6 * m_monthsInHeight));
    }
    m_monthWidth = 7 * m_dayWidth + 2 * m_borderWidth;
    // The same 3 extra pixels per month are taken off in the day height above, and cellRect uses
    // one of them under the titles. These sums must change together.
    m_monthHeight = 6 * m_dayHeight + m_captionHeight + m_titlesHeight + 3;
    // Tells a parent layout that the size hint may have changed.
    updateGeometry();
    const QSize needed = sizeHint();
    // Drops the pixels lost to rounding: the 300x200 client area above becomes 297x195. The resize
    // event runs this method again, but 297x195 gives the same 41x26 days, so the size then
    // matches and the recursion ends.
    if (size() != needed)
        resize(needed);
}

QSize TRBCalendar::sizeHint() const
{
    const int frame = 2 * frameWidth();
    return QSize(m_monthWidth * m_monthsInWidth + frame, m_monthHeight * m_monthsInHeight + frame);
}

QSize TRBCalendar::minimumSizeHint() const
{
    // An invalid size means no minimum, which leaves a calendar without fixed days free to shrink
    // and recompute its day size.
    return m_fixedSize ? sizeHint() : QSize();
}

void TRBCalendar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    UpdateLayout();
}

void TRBCalendar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        update();
}

QPoint TRBCalendar::monthOrigin(int monthIndex) const
{
    // Months fill the block row by row: with 3 across, index 4 is column 1 of row 1.
    const int column = monthIndex % m_monthsInWidth;
    const int row = monthIndex / m_monthsInWidth;
    return QPoint(column * m_monthWidth, row * m_monthHeight);
}

QRect TRBCalendar::captionRect(int monthIndex) const
{
    return QRect(clientOrigin() + monthOrigin(monthIndex), QSize(m_monthWidth, m_captionHeight));
}

QRect TRBCalendar::titleRect(int monthIndex, int column) const
{
    const QPoint origin = clientOrigin() + monthOrigin(monthIndex);
    return QRect(origin.x() + m_borderWidth + column * m_dayWidth, origin.y() + m_captionHeight, m_dayWidth,
                 m_titlesHeight);
}

QRect TRBCalendar::cellRect(int monthIndex, int row, int column) const
{
    // With border 5, caption 20, titles 16 and 41x26 days, row 2, column 3 of the first month
    // starts at x = 5 + 123 = 128 and y = 37 + 52 = 89, plus the frame.
    const QPoint origin = clientOrigin() + monthOrigin(monthIndex);
    return QRect(origin.x() + m_borderWidth + column * m_dayWidth,
                 origin.y() + m_captionHeight + m_titlesHeight + 1 + row * m_dayHeight, m_dayWidth, m_dayHeight);
}

QRect TRBCalendar::prevButtonRect() const
{
    // A square as high as the caption, so it grows and shrinks with the caption height.
    return QRect(clientOrigin(), QSize(m_captionHeight, m_captionHeight));
}

QRect TRBCalendar::nextButtonRect() const
{
    const QPoint origin = clientOrigin();
    // Measured from the right edge of the whole client area, so it lies in the caption of the last
    // month of the top row, not in that of the first.
    return QRect(origin.x() + clientSize().width() - m_captionHeight, origin.y(), m_captionHeight, m_captionHeight);
}

// ---- Look -----------------------------------------------------------------------

void TRBCalendar::setPopupListDays(int value)
{
    value = std::max(0, value);
    if (value == m_popupListDays)
        return;
    m_popupListDays = value;
    m_popup->setListDays(value);
}

void TRBCalendar::setPrevMonthColor(WinColor value) { setAndRepaint(m_prevMonthColor, value); }
void TRBCalendar::setNextMonthColor(WinColor value) { setAndRepaint(m_nextMonthColor, value); }
void TRBCalendar::setPrevMonthButton(bool value) { setAndRepaint(m_prevMonthButton, value); }
void TRBCalendar::setNextMonthButton(bool value) { setAndRepaint(m_nextMonthButton, value); }
void TRBCalendar::setShowToday(bool value) { setAndRepaint(m_showToday, value); }
void TRBCalendar::setTodayColor(WinColor value) { setAndRepaint(m_todayColor, value); }
void TRBCalendar::setSelectionColor(WinColor value) { setAndRepaint(m_selectionColor, value); }
void TRBCalendar::setSelectionTextColor(WinColor value) { setAndRepaint(m_selectionTextColor, value); }
void TRBCalendar::setCaptionsColor(WinColor value) { setAndRepaint(m_captionsColor, value); }
void TRBCalendar::setTitlesColor(WinColor value) { setAndRepaint(m_titlesColor, value); }
void TRBCalendar::setShowLines(bool value) { setAndRepaint(m_showLines, value); }
void TRBCalendar::setLinesColor(WinColor value) { setAndRepaint(m_linesColor, value); }
void TRBCalendar::setShowDividers(bool value) { setAndRepaint(m_showDividers, value); }
void TRBCalendar::setDividersColor(WinColor value) { setAndRepaint(m_dividersColor, value); }
void TRBCalendar::setShowWeekNumbers(bool value) { setAndRepaint(m_showWeekNumbers, value); }
void TRBCalendar::setWeekNumbersFont(const QFont& value) { setAndRepaint(m_weekNumbersFont, value); }
void TRBCalendar::setFlatLook(bool value) { setAndRepaint(m_flatLook, value); }
void TRBCalendar::setCustomCellsDraw(bool value) { setAndRepaint(m_customCellsDraw, value); }
void TRBCalendar::setCustomCaptionsDraw(bool value) { setAndRepaint(m_customCaptionsDraw, value); }
void TRBCalendar::setCustomTitlesDraw(bool value) { setAndRepaint(m_customTitlesDraw, value); }
void TRBCalendar::setColor(WinColor value) { setAndRepaint(m_color, value); }

void TRBCalendar::setDayAlignment(TAlignment value)
{
    setAndRepaint(m_dayAlignment, value);
}

void TRBCalendar::setBaseCursor(const QCursor& cursor)
{
    m_baseCursor = cursor;
    setCursor(cursor);
}

void TRBCalendar::setFlatBorder(bool value)
{
    if (value == m_flatBorder)
        return;
    m_flatBorder = value;
    // Turning the flat border on overwrites both settings, and turning it off does not bring them
    // back: the frame stays one pixel wide until one of them is set again.
    if (value) {
        m_ctl3D = false;
        m_borderStyle = RBCalendarTypes::bsSingle;
    }
    UpdateLayout();
    update();
}

void TRBCalendar::setBorderStyle(TBorderStyle value)
{
    setAndLayout(m_borderStyle, value);
}

void TRBCalendar::setCtl3D(bool value)
{
    setAndLayout(m_ctl3D, value);
}

// ---- Selection ------------------------------------------------------------------

bool TRBCalendar::GetSelectedDate(QDate& date) const
{
    if (m_multiSelect) {
        if (m_selections.isEmpty())
            return false;
        // The list is sorted, so this is the earliest selected day, not the one picked first. When
        // nothing is selected, the caller's date is left as it was.
        date = m_selections.first();
        return true;
    }
    if (m_selStart.isNull() || m_selEnd.isNull())
        return false;
    date = m_selStart;
    return true;
}

void TRBCalendar::GoToToday()
{
    const QDate today = QDate::currentDate();
    // The view moves only when today is not on show, so a visible today keeps its place.
    if (today < m_firstDate || today > m_lastDate)
        setFirstMonth(today.year(), today.month());
    SelectDates(today, today);
}

void TRBCalendar::SelectDates(const QDate& a, const QDate& b)
{
    // The event follows only a real change; SetSelRange by itself changes the range silently.
    if (SetSelRange(a, b) && m_onSelectionChange)
        m_onSelectionChange(this);
}

bool TRBCalendar::SetSelRange(const QDate& a, const QDate& b)
{
    QDate from = std::min(a, b);
    QDate to = std::max(a, b);
    // A single null end clears the whole range, so start and end are either both set or both null.
    if (from.isNull() || to.isNull()) {
        from = QDate();
        to = QDate();
    }
    if (from == m_selStart && to == m_selEnd)
        return false;
    // Both ends count: 3 to 7 May is 4 days apart but 5 days long. A range over the limit is
    // refused whole and the old one stays; a limit of 0 means no limit.
    if (m_maxSelections > 0 && !from.isNull() && from.daysTo(to) + 1 > m_maxSelections)
        return false;
    m_selStart = from;
    m_selEnd = to;
    update();
    return true;
}

bool TRBCalendar::AddSelection(const QDate& a, const QDate& b)
{
    if (a.isNull() || b.isNull())
        return false;
    const QDate from = std::min(a, b);
    const QDate to = std::max(a, b);
    // Counts first, so that a range that does not fit adds nothing. With a limit of 5 and 3 days
    // selected, a range of 4 days with 1 of them already selected would make 3 + 3 = 6 and is
    // refused. Days the handler would turn down count here too.
    if (m_maxSelections > 0) {
        qint64 newDays = 0;
        for (QDate d = from; d <= to; d = d.addDays(1))
            newDays += IsSelected(d) ? 0 : 1;
        if (newDays + m_selections.size() > m_maxSelections)
            return false;
    }
    bool added = false;
    for (QDate d = from; d <= to; d = d.addDays(1)) {
        if (m_maxSelections > 0 && m_selections.size() >= m_maxSelections)
            break;
        // Inserting at this place keeps the list sorted and free of duplicates, which IsSelected's
        // binary search and GetSelectedDate depend on. An insertion invalidates the iterator, so
        // each day is looked up afresh.
        const auto at = std::lower_bound(m_selections.begin(), m_selections.end(), d);
        if (at != m_selections.end() && *at == d)
            continue;
        if (!DoCanSelect(d))
            continue;
        m_selections.insert(at, d);
        added = true;
    }
    if (added)
        update();
    return added;
}

bool TRBCalendar::RemoveSelection(const QDate& a, const QDate& b)
{
    const QDate from = std::min(a, b);
    const QDate to = std::max(a, b);
    // Removing days leaves the rest in order; days in the range that were not selected are simply
    // passed over.
    const qsizetype removed = m_selections.removeIf([&](const QDate& d) { return d >= from && d <= to; });
    if (removed > 0)
        update();
    return removed > 0;
}

void TRBCalendar::ReplaceSelection(const QDate& a, const QDate& b)
{
    // Checked before clearing: otherwise AddSelection would refuse the long range after the old
    // selection was already gone. A null end passes this test and leaves the selection empty.
    if (m_maxSelections > 0 && !a.isNull() && !b.isNull()
        && std::min(a, b).daysTo(std::max(a, b)) + 1 > m_maxSelections)
        return;
    ClearSelections();
    AddSelection(a, b);
}

void TRBCalendar::ClearSelections()
{
    m_selections.clear();
    update();
}

bool TRBCalendar::IsSelected(const QDate& date) const
{
    if (m_multiSelect)
        return std::binary_search(m_selections.begin(), m_selections.end(), date);
    // Testing the start is enough, since SetSelRange sets or clears both ends together.
    return !m_selStart.isNull() && date >= m_selStart && date <= m_selEnd;
}

bool TRBCalendar::DoCanSelect(const QDate& date)
{
    // Each day can be selected unless a handler says otherwise.
    bool canSelect = true;
    if (m_onCanSelect)
        m_onCanSelect(this, date, canSelect);
    return canSelect;
}

// ---- Paging ---------------------------------------------------------------------

void TRBCalendar::NextMonth()
{
    // Moves on by one month, however many are shown at once.
    ShowMonth(0, m_firstDate.addMonths(1));
}

void TRBCalendar::PrevMonth()
{
    ShowMonth(0, m_firstDate.addMonths(-1));
}

void TRBCalendar::ShowMonth(int index, const QDate& month)
{
    // Paging never runs past the first or the last month a year can have.
    const QDate first = month.addMonths(-index);
    // Placing March at index 2 makes January the first month. Stepping back from January of year 1
    // gives a negative year, because QDate has no year 0, and this test catches it.
    if (first.year() < 1)
        setFirstMonth(1, 1);
    else if (first.year() > 9999)
        setFirstMonth(9999, 12);
    else
        setFirstMonth(first.year(), first.month());
}

} // namespace vcrm

#include "moc_TRBCalendar.cpp"
