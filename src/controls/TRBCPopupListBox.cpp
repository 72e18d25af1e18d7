/*
 * Keeps month names around a centre month and turns pointer positions into a highlighted item, a
 * scrolling speed and finally a chosen month. open() sizes, fills and shows the window; track()
 * then follows the pointer and runs the timer, whose ticks shift the centre month and refill the
 * list; finish() stops it all and gives the result. Item i stands for the centre month plus i -
 * m_listDays months, and the fill and finish() must agree on that.
 */
#include "controls/TRBCPopupListBox.h"

#include "controls/TRBMonthData.h"

#include "platform/i18n/InterfaceLocale.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

namespace vcrm {

namespace {

// What a font's height is in the form's terms: its character height in pixels.
int fontPixelHeight(const QFont& font)
{
    // QFontInfo gives pixels even for a font set in points, where QFont's own pixelSize() is -1.
    return std::max(1, QFontInfo(font).pixelSize());
}

} // namespace

TRBCPopupListBox::TRBCPopupListBox(QWidget* calendar)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
    , m_calendar(calendar)
    , m_scrollTimer(new QTimer(this))
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    m_centreMonth = QDate::currentDate();
    // Kept on day 1 so that month arithmetic never has to shorten a date, as 31 January plus one
    // month would.
    m_centreMonth.setDate(m_centreMonth.year(), m_centreMonth.month(), 1);
    connect(m_scrollTimer, &QTimer::timeout, this, &TRBCPopupListBox::scrollStep);
    updateSize();
}

TRBCPopupListBox::~TRBCPopupListBox() = default;

void TRBCPopupListBox::setListDays(int days)
{
    m_listDays = std::max(0, days);
    updateSize();
}

void TRBCPopupListBox::updateSize()
{
    // A 13-pixel font gives items 17 high and 130 wide; with m_listDays at 3 there are 7 items, so
    // the window is 132 by 121.
    const int height = fontPixelHeight(font());
    m_itemHeight = height + 4;
    m_itemWidth = 10 * height;
    // A one-pixel border around the items.
    setFixedSize(m_itemWidth + 2, m_itemHeight * (2 * m_listDays + 1) + 2);
}

void TRBCPopupListBox::fillMonths()
{
    const QLocale locale = interfaceLocale();
    m_items.clear();
    // The adjusted centre is written back, so scrolling stops at the calendar's limits instead of
    // running on unseen.
    m_centreMonth = monthWithinCalendarRange(m_centreMonth, m_listDays, m_listDays);
    for (int m = -m_listDays; m <= m_listDays; ++m) {
        const QDate month = m_centreMonth.addMonths(m);
        // The standalone form is the name used without a day number, which differs in some
        // languages. Some locales write it in lower case, hence the capital below.
        QString name = locale.standaloneMonthName(month.month(), QLocale::LongFormat);
        if (!name.isEmpty())
            name[0] = name.at(0).toUpper();
        m_items << name + QLatin1Char(' ') + QString::number(month.year());
    }
    update();
}

void TRBCPopupListBox::open(const QDate& centreMonth, const QFont& font, const QPoint& globalPos)
{
    m_centreMonth = QDate(centreMonth.year(), centreMonth.month(), 1);
    setFont(font);
    // The size depends on the font just set, and the placing below uses the resulting height().
    updateSize();
    m_current = -1;
    fillMonths();
    const QScreen* screen = m_calendar ? m_calendar->screen() : QGuiApplication::primaryScreen();
    const int screenHeight = screen ? screen->geometry().bottom() + 1 : globalPos.y() + height();
    int top = globalPos.y();
    if (top + height() > screenHeight)
        top = screenHeight - height();
    top -= height() / 2;
    move(globalPos.x() - width() / 2, top);
    show();
    // Highlights the item under the pointer at once; it has to follow show(), because track()
    // ignores a hidden list.
    track(globalPos);
}

void TRBCPopupListBox::track(const QPoint& globalPos)
{
    if (!isVisible())
        return;
    const QPoint p = mapFromGlobal(globalPos);
    const int itemsTop = 1;
    const int itemsBottom = 1 + m_itemHeight * int(m_items.size());
    int distance = 0;
    if (p.y() < itemsTop) {
        m_scrollDirection = -1;
        distance = (itemsTop - p.y()) / m_itemHeight;
        m_current = 0;
    } else if (p.y() >= itemsBottom) {
        m_scrollDirection = 1;
        distance = (p.y() - itemsBottom) / m_itemHeight;
        m_current = int(m_items.size()) - 1;
    } else {
        m_scrollDirection = 0;
        m_scrollTimer->stop();
        m_current = (p.y() - itemsTop) / m_itemHeight;
        update();
        return;
    }
    // The distance is in whole items beyond the edge: 0 gives a step every 600 ms, 1 gives 400, 2
    // gives 200, and 3 or more gives 50.
    const int interval = std::max(50, 600 - 200 * distance);
    // Restarting on each mouse move would reset the countdown, and a pointer that keeps moving
    // could hold off the scrolling; only a new speed restarts it.
    if (!m_scrollTimer->isActive() || m_scrollTimer->interval() != interval)
        m_scrollTimer->start(interval);
    update();
}

void TRBCPopupListBox::scrollStep()
{
    if (m_scrollDirection == 0) {
        m_scrollTimer->stop();
        return;
    }
    m_centreMonth = m_centreMonth.addMonths(m_scrollDirection);
    fillMonths();
}

std::optional<QDate> TRBCPopupListBox::finish(const QPoint& globalPos)
{
    m_scrollTimer->stop();
    m_scrollDirection = 0;
    // Read before hide(), after which isVisible() would be false.
    const bool wasVisible = isVisible();
    const bool inside = rect().contains(mapFromGlobal(globalPos));
    hide();
    if (!wasVisible || !inside)
        return std::nullopt;
    const QPoint p = mapFromGlobal(globalPos);
    // The clamp takes care of the border: in a list 121 high with 17-pixel items, y = 120 gives 7,
    // which becomes the last index, 6.
    const int index = std::clamp((p.y() - 1) / m_itemHeight, 0, int(m_items.size()) - 1);
    return m_centreMonth.addMonths(index - m_listDays);
}

void TRBCPopupListBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(Qt::black);
    // A one-pixel outline is drawn one pixel beyond the rectangle's width and height, so it is
    // shrunk to stay inside the window.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    for (int i = 0; i < int(m_items.size()); ++i) {
        const QRect r(1, 1 + i * m_itemHeight, m_itemWidth, m_itemHeight);
        const bool selected = i == m_current;
        painter.fillRect(r, selected ? Qt::black : Qt::white);
        painter.setPen(selected ? Qt::white : Qt::black);
        painter.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, m_items.at(i));
    }
}

} // namespace vcrm

#include "moc_TRBCPopupListBox.cpp"
