// The calendar's painting: frame, captions, weekday titles, days, week
// numbers, dividers and the paging arrows.
#include "controls/TRBCalendar.h"

#include "controls/PaintUtils.h"
#include "platform/i18n/InterfaceLocale.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <QStyle>
#include <QStyleOption>
#include <qdrawutil.h>

namespace vcrm {

namespace {

QString capitalised(QString text)
{
    // The test comes first because an empty name has no character 0 to read or replace.
    if (!text.isEmpty())
        text[0] = text.at(0).toUpper();
    return text;
}

// A one-pixel line from (x1, y1) up to, but not including, (x2, y2), as the
// platform's MoveTo/LineTo draws it; only horizontal and vertical lines.
void drawLineTo(QPainter& painter, int x1, int y1, int x2, int y2, const QColor& color)
{
    // Without this an empty line would fall into the horizontal branch, where x2 + 1 would make it
    // two pixels long.
    if (x1 == x2 && y1 == y2)
        return;
    painter.setPen(color);
    // QPainter::drawLine() paints both end points, so the end is pulled back one pixel towards the
    // start: 10 to 15 paints 10..14, and 15 to 10 paints 15..11.
    if (y1 == y2)
        painter.drawLine(x1, y1, x2 > x1 ? x2 - 1 : x2 + 1, y1);
    else
        painter.drawLine(x1, y1, x1, y2 > y1 ? y2 - 1 : y2 + 1);
}

// The weekday (1 = Sunday ... 7 = Saturday) as Qt numbers it (1 = Monday).
int qtDayOfWeek(int weekDay)
{
    // Sunday 1 gives 6 % 7 + 1 = 7, Monday 2 gives 7 % 7 + 1 = 1 and Saturday 7 gives 12 % 7 + 1 =
    // 6.
    return (weekDay + 5) % 7 + 1;
}

} // namespace

// Paints from back to front: the frame around the window, the client background, each month's
// parts, and the arrows last because they lie over the captions.
void TRBCalendar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintFrame(painter);
    const QRect client(clientOrigin(), clientSize());
    // The clip is set only after the frame, which lies outside the client area. From here on a
    // month or button that sticks out is cut off and cannot spoil the frame.
    painter.setClipRect(client);
    painter.fillRect(client, colorFromWin(m_color));
    for (int k = 0; k < monthCount(); ++k) {
        paintCaption(painter, k);
        paintTitles(painter, k);
        paintDays(painter, k);
        paintWeekNumbers(painter, k);
        if (m_showDividers) {
            const QPoint origin = clientOrigin() + monthOrigin(k);
            // The divider takes the month's last pixel column and starts below the caption, so the
            // caption bar stays unbroken.
            const int x = origin.x() + m_monthWidth - 1;
            drawLineTo(painter, x, origin.y() + m_captionHeight, x, origin.y() + m_monthHeight,
                       colorFromWin(m_dividersColor));
        }
    }
    paintArrows(painter);
}

// Weekday titles and day numbers both use these flags, which keeps each letter aligned with its
// column. Left alignment needs no flag, as it is what remains when neither of the others is set.
unsigned TRBCalendar::dayTextFormat() const
{
    unsigned format = TextFormat::VCenter | TextFormat::SingleLine | TextFormat::NoPrefix;
    if (m_dayAlignment == ControlTypes::taCenter)
        format |= TextFormat::Center;
    else if (m_dayAlignment == ControlTypes::taRightJustify)
        format |= TextFormat::Right;
    return format;
}

void TRBCalendar::paintFrame(QPainter& painter)
{
    // right() and bottom() of a QRect are its last pixels inside, while drawLineTo() leaves out
    // its end point; hence the + 1 and - 1 in the calls below.
    const QRect r = rect();
    if (m_flatBorder) {
        // A thin sunken edge around the whole window.
        drawLineTo(painter, r.left(), r.bottom(), r.left(), r.top() - 1, colorFromWin(WinColors::BtnShadow));
        drawLineTo(painter, r.left(), r.top(), r.right() + 1, r.top(), colorFromWin(WinColors::BtnShadow));
        // The highlight edges come after the shadow ones and so take the top right and bottom left
        // corners. A different order changes those two pixels.
        drawLineTo(painter, r.right(), r.top(), r.right(), r.bottom() + 1, colorFromWin(WinColors::BtnHighlight));
        drawLineTo(painter, r.left(), r.bottom(), r.right() + 1, r.bottom(), colorFromWin(WinColors::BtnHighlight));
    } else if (m_borderStyle == RBCalendarTypes::bsSingle) {
        if (m_ctl3D)
            qDrawWinPanel(&painter, r, palette(), true);
        else
            qDrawPlainRect(&painter, r, Qt::black, 1);
    }
}

// Draws one month's caption bar and then its text. A caption handler replaces all of it,
// background included; the arrows are still painted over the result by paintArrows().
void TRBCalendar::paintCaption(QPainter& painter, int monthIndex)
{
    const TRBMonthData& data = m_months[std::size_t(monthIndex)];
    const QRect r = captionRect(monthIndex);
    if (m_customCaptionsDraw && m_onCaptionDraw) {
        // The handler may change pen, font or clip; save and restore keep that from reaching the
        // parts painted afterwards.
        painter.save();
        m_onCaptionDraw(this, data.month, data.year, painter, r);
        painter.restore();
        return;
    }
    if (m_flatLook) {
        painter.fillRect(r, colorFromWin(WinColors::BtnFace));
        const QColor light = colorFromWin(WinColors::BtnHighlight);
        const QColor shadow = colorFromWin(WinColors::BtnShadow);
        drawLineTo(painter, r.left(), r.bottom(), r.left(), r.top() - 1, light);
        drawLineTo(painter, r.left(), r.top(), r.right() + 1, r.top(), light);
        drawLineTo(painter, r.right(), r.top(), r.right(), r.bottom() + 1, shadow);
        drawLineTo(painter, r.left(), r.bottom(), r.right() + 1, r.bottom(), shadow);
        // This line lies one pixel above the caption rectangle, not on its top row, which already
        // holds the light edge.
        drawLineTo(painter, r.left(), r.top() - 1, r.right() + 1, r.top() - 1, shadow);
    } else {
        drawLineTo(painter, r.left(), r.top() - 1, r.right() + 1, r.top() - 1, palette().color(QPalette::Shadow));
        // The button is one pixel wider than the caption, so it reaches into the next month's
        // column. The last column has no neighbour and gives that pixel back.
        QRect button = r.adjusted(0, 0, 1, 0);
        const int column = monthIndex % m_monthsInWidth;
        if (column == m_monthsInWidth - 1)
            button.setRight(button.right() - 1);
        // Room is left for the paging buttons that paintArrows() draws: at the left of month 0 and
        // at the right of the last month in the top row. With three months across, those are
        // months 0 and 2.
        if (monthIndex == 0 && m_prevMonthButton)
            button.setLeft(button.left() + m_captionHeight);
        if (monthIndex == m_monthsInWidth - 1 && m_nextMonthButton)
            button.setRight(button.right() - m_captionHeight);
        // In a narrow month the room taken by the arrows can use up the whole caption, and then
        // there is no button to draw.
        if (button.isValid())
            qDrawWinButton(&painter, button, palette(), false);
    }
    // The standalone form is the month's name as used without a day, which differs in languages
    // that inflect it. Some locales write it in lower case, hence the capital.
    const QString caption = capitalised(interfaceLocale().standaloneMonthName(data.month, QLocale::LongFormat))
        + QLatin1Char(' ') + QString::number(data.year);
    painter.setFont(font());
    painter.setPen(colorFromWin(m_captionsColor));
    drawText(painter, r, caption,
             TextFormat::Center | TextFormat::VCenter | TextFormat::SingleLine | TextFormat::NoPrefix
                 | TextFormat::EndEllipsis);
}

void TRBCalendar::paintTitles(QPainter& painter, int monthIndex)
{
    const TRBMonthData& data = m_months[std::size_t(monthIndex)];
    const QLocale locale = interfaceLocale();
    painter.setFont(font());
    for (int j = 0; j < TRBMonthData::Columns; ++j) {
        // Turns a column into a weekday from 1 to 7. With m_firstWeekDay 1, column 0 gives 2
        // (Monday) and column 6 gives 7 % 7 + 1 = 1 (Sunday).
        const int weekDay = (int(m_firstWeekDay) + j) % 7 + 1;
        const QRect r = titleRect(monthIndex, j);
        if (m_customTitlesDraw && m_onTitleDraw) {
            painter.save();
            m_onTitleDraw(this, data.month, data.year, weekDay, painter, r);
            painter.restore();
            continue;
        }
        // The locale counts weekdays from Monday, so the number is converted before the lookup.
        // Only the first letter is kept to suit the narrow column.
        const QString letter = locale.standaloneDayName(qtDayOfWeek(weekDay), QLocale::ShortFormat).left(1).toUpper();
        painter.setPen(colorFromWin(m_titlesColor));
        drawText(painter, r, letter, dayTextFormat());
    }
    if (m_showLines) {
        const QPoint origin = clientOrigin() + monthOrigin(monthIndex);
        // The line has the pixel row right below the titles to itself; paintWeekNumbers() starts
        // its rows one pixel lower for that reason.
        const int y = origin.y() + m_captionHeight + m_titlesHeight;
        drawLineTo(painter, origin.x() + m_borderWidth - 1, y, origin.x() + m_monthWidth - m_borderWidth, y,
                   colorFromWin(m_linesColor));
    }
}

void TRBCalendar::paintDays(QPainter& painter, int monthIndex)
{
    const TRBMonthData& data = m_months[std::size_t(monthIndex)];
    const QColor fontColor = palette().color(QPalette::WindowText);
    // Two-digit days must not be cut or run into each other: where the widest
    // number (bold, as marked days are) does not fit a cell less its margins
    // with a pixel to spare on each side, the numbers are drawn smaller.
    QFont smallest = font();
    // A font set in pixels reports a point size of -1, so the lower limit must be given in the
    // unit the font uses. The limit is 5 points or 7 pixels, or the font's own size if that is
    // smaller.
    if (smallest.pointSizeF() > 0)
        smallest.setPointSizeF(std::min(smallest.pointSizeF(), 5.0));
    else
        smallest.setPixelSize(std::min(smallest.pixelSize(), 7));
    QFont boldFont = font();
    boldFont.setBold(true);
    // The 6 pixels are the text inset of 2 on either side, used when the number is drawn below,
    // plus the one spare pixel on each side.
    boldFont = fontFittingWidth(boldFont, QStringLiteral("88"), m_dayWidth - 6, smallest);
    QFont plainFont = font();
    // The plain font is measured on its own and keeps its size if it fits, even where the bold one
    // had to shrink. Otherwise it takes the reduced bold size, so both kinds of day match.
    if (QFontMetrics(plainFont).horizontalAdvance(QStringLiteral("88")) > m_dayWidth - 6) {
        plainFont = boldFont;
        plainFont.setBold(false);
    }
    for (int i = 0; i < TRBMonthData::Rows; ++i) {
        for (int j = 0; j < TRBMonthData::Columns; ++j) {
            const TRBDayCell& cell = data.days[i][j];
            if (!cell.shown())
                continue;
            const QRect r = cellRect(monthIndex, i, j);
            const bool marked = cell.flags & TRBDayCell::Marked;
            const bool selected = IsSelected(cell.date);
            painter.setFont(marked ? boldFont : plainFont);
            const QColor brush = colorFromWin(selected ? m_selectionColor : m_color);
            QColor text = selected ? colorFromWin(m_selectionTextColor) : fontColor;
            // The neighbour month's colour is chosen after the selection colour and replaces it: a
            // selected day of the previous month has the selection background but its own text
            // colour.
            if (cell.flags & TRBDayCell::PrevMonth)
                text = colorFromWin(m_prevMonthColor);
            else if (cell.flags & TRBDayCell::NextMonth)
                text = colorFromWin(m_nextMonthColor);
            // The handler finds brush and pen preset to the cell's colours, but must do all the
            // drawing: the selection background, the number and the frame of today are skipped for
            // it.
            if (m_customCellsDraw && m_onCellDraw) {
                painter.save();
                painter.setBrush(brush);
                painter.setPen(text);
                const bool inMonth = !(cell.flags & (TRBDayCell::PrevMonth | TRBDayCell::NextMonth));
                m_onCellDraw(this, cell.date, selected, marked, inMonth, painter, r);
                painter.restore();
                continue;
            }
            if (selected)
                painter.fillRect(r, brush);
            painter.setPen(text);
            drawText(painter, r.adjusted(2, 2, -2, -2), cell.text, dayTextFormat());
            // The frame goes on last, along the full cell, so that a selection background cannot
            // cover it.
            if (m_showToday && (cell.flags & TRBDayCell::Today))
                drawRectangle(painter, r, colorFromWin(m_todayColor));
        }
    }
}

void TRBCalendar::paintWeekNumbers(QPainter& painter, int monthIndex)
{
    if (!m_showWeekNumbers)
        return;
    const TRBMonthData& data = m_months[std::size_t(monthIndex)];
    const QPoint origin = clientOrigin() + monthOrigin(monthIndex);
    // The + 1 steps over the row of the line below the titles.
    const int daysTop = origin.y() + m_captionHeight + m_titlesHeight + 1;
    painter.setFont(m_weekNumbersFont);
    painter.setPen(palette().color(QPalette::WindowText));
    for (int i = 0; i < TRBMonthData::Rows; ++i) {
        // The numbers sit in the month's left border. A border of 3 pixels or less, or a very low
        // row, makes this rectangle invalid, and the number is then left out.
        const QRect r(origin.x(), daysTop + i * m_dayHeight + 3, m_borderWidth - 3, m_dayHeight - 4);
        if (!data.weekNumbers[i].isEmpty() && r.isValid())
            drawText(painter, r, data.weekNumbers[i],
                     TextFormat::Right | TextFormat::VCenter | TextFormat::SingleLine | TextFormat::NoPrefix);
    }
    if (m_showLines) {
        // This column is just left of where the line below the titles begins, and it starts on
        // that line's row, so the two meet in a corner.
        const int x = origin.x() + m_borderWidth - 2;
        drawLineTo(painter, x, daysTop - 1, x, origin.y() + m_monthHeight, colorFromWin(m_linesColor));
    }
}

// Arrows belong to the whole calendar, not to a month: one at each end of the client area's top
// row, drawn as plain triangles in the flat look and as raised buttons otherwise.
void TRBCalendar::paintArrows(QPainter& painter)
{
    const QPoint origin = clientOrigin();
    const int clientWidth = clientSize().width();
    if (m_flatLook) {
        const auto triangle = [&](const QRect& r, bool pointsLeft) {
            // With a caption height of 22 the square is 16 wide at (2, 2), so w is 4 and h is 2.
            // The left arrow then has its tip at (6, 10) and its base at x = 11, from y = 4 to 15.
            const int w = r.width() / 4;
            const int h = r.height() / 8;
            const int midY = r.top() + r.height() / 2;
            const int tipX = pointsLeft ? r.left() + w : r.right() - w;
            const int baseX = pointsLeft ? r.right() - (2 + w) : r.left() + 2 + w;
            const QPolygon points({QPoint(tipX, midY), QPoint(baseX, r.top() + h), QPoint(baseX, r.bottom() - h)});
            painter.setPen(colorFromWin(WinColors::BtnText));
            painter.setBrush(colorFromWin(WinColors::BtnText));
            painter.drawPolygon(points);
        };
        // A caption of 6 pixels or less leaves no room, and the size test then drops the triangle.
        const int size = m_captionHeight - 6;
        if (m_prevMonthButton && size > 0)
            triangle(QRect(origin.x() + 2, origin.y() + 2, size, size), true);
        if (m_nextMonthButton && size > 0)
            triangle(QRect(origin.x() + clientWidth - m_captionHeight + 2, origin.y() + 2, size, size), false);
        return;
    }
    const auto button = [&](const QRect& r, QStyle::PrimitiveElement arrow) {
        qDrawWinButton(&painter, r, palette(), false);
        QStyleOption option;
        option.initFrom(this);
        option.rect = r.adjusted(2, 2, -2, -2);
        style()->drawPrimitive(arrow, &option, &painter, this);
    };
    // The button starts one pixel outside the client area, where the clip cuts its edge off. What
    // stays visible is m_captionHeight wide, the room paintCaption() left free.
    if (m_prevMonthButton)
        button(QRect(origin.x() - 1, origin.y() - 1, m_captionHeight + 1, m_captionHeight + 1),
               QStyle::PE_IndicatorArrowLeft);
    if (m_nextMonthButton)
        button(QRect(origin.x() + clientWidth - m_captionHeight, origin.y() - 1, m_captionHeight, m_captionHeight + 1),
               QStyle::PE_IndicatorArrowRight);
}

} // namespace vcrm
