/*
 * A rich text editor that reports clicked links and the loss of focus, and a ruler whose three
 * markers set paragraph indents. The ruler takes indents in points through setIndents, turns them
 * into pixels to paint, and turns a dropped marker back into points. While a marker is dragged
 * only its painted place changes; the indents are recalculated and announced once, on release.
 */
#include "framework/addinfo/RichTextEdit.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace vcrm {

namespace {

// 36 points are 48 pixels, the distance between two ticks.
constexpr qreal kRulerAdj = 4.0 / 3.0; // ruler pixels per indent point
constexpr int kGutter = 6;
// Half the width of a marker; markerX returns the middle, not the left edge.
constexpr int kMarkerHalf = 5;

} // namespace

RichTextEdit::RichTextEdit(QWidget* parent)
    : QTextEdit(parent)
{
    setObjectName(QStringLiteral("Editor"));
    setFrameShape(QFrame::NoFrame);
    setTabChangesFocus(false);
    setAcceptRichText(true);
    // the text keeps 6 pixels from either side
    setViewportMargins(6, 0, 6, 0);
}

QUrl RichTextEdit::linkAt(const QPoint& pos) const
{
    const QString href = anchorAt(pos);
    if (href.isEmpty())
        return {};
    const QUrl url(href, QUrl::StrictMode);
    // Only these schemes lead anywhere: a "file:" link or a web address without a host gives an
    // empty URL, and the click is then ignored.
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto") && !url.path().isEmpty())
        return url;
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty())
        return url;
    return {};
}

void RichTextEdit::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class goes first so that the selection is final: a drag that selects text and ends
    // on a link does not open it.
    QTextEdit::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || textCursor().hasSelection())
        return;
    const QUrl url = linkAt(event->position().toPoint());
    if (url.isValid())
        Q_EMIT linkActivated(url);
}

void RichTextEdit::focusOutEvent(QFocusEvent* event)
{
    QTextEdit::focusOutEvent(event);
    Q_EMIT focusLost();
}

RichRuler::RichRuler(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Ruler"));
    setMinimumHeight(22);
    setMaximumHeight(22);
}

// Repaints without emitting indentsChanged, so a handler of that signal may call it without
// starting a loop.
void RichRuler::setIndents(qreal first, qreal left, qreal right)
{
    m_first = first;
    m_left = left;
    m_right = right;
    update();
}

// The left indent counts from the first-line one. With first and left both 36, the markers stand
// at 48 + 7 = 55 and 96 + 7 = 103.
int RichRuler::markerX(Marker marker) const
{
    switch (marker) {
    case Marker::First: return int(std::trunc(m_first * kRulerAdj)) + 2 + kMarkerHalf;
    case Marker::Left: return int(std::trunc((m_left + m_first) * kRulerAdj)) + 2 + kMarkerHalf;
    case Marker::Right: return width() - int(std::trunc((m_right + kGutter) * kRulerAdj)) - kGutter + kMarkerHalf;
    default: return 0;
    }
}

void RichRuler::drop(Marker marker, int x)
{
    const int left = x - kMarkerHalf; // the marker's left edge
    switch (marker) {
    case Marker::First:
        // The inverse of markerX: dropped at 55, the left edge is 50 and 49 / (4/3) truncates to
        // 36. The fall-through then places the left marker from the new first indent, so both
        // markers move together and the left indent keeps its whole points.
        m_first = std::max(0, int(std::trunc((left + kMarkerHalf - kGutter) / kRulerAdj)));
        [[fallthrough]];
    case Marker::Left: {
        const int leftX = marker == Marker::Left ? left : markerX(Marker::Left) - kMarkerHalf;
        // left of the first-line marker gives no indent, never a negative one
        m_left = std::max(0, int(std::trunc((leftX + kMarkerHalf - kGutter) / kRulerAdj)) - int(m_first));
        break;
    }
    case Marker::Right:
        // At width 600 an indent of 36 is drawn at 543; dropped there, 65 / (4/3) truncates to 48,
        // less 12 is 36 again.
        m_right = std::max(0, int(std::trunc((width() + kMarkerHalf - left - 2) / kRulerAdj)) - 12);
        break;
    default:
        return;
    }
    update();
    Q_EMIT indentsChanged(m_first, m_left, m_right);
}

void RichRuler::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(kGutter, height() / 2, width() - kGutter, height() / 2);
    for (int x = kGutter; x < width() - kGutter; x += 48) // every half inch
        p.drawLine(x, height() / 2 - 3, x, height() / 2 + 3);
    p.setPen(palette().color(QPalette::Text));
    p.setBrush(palette().color(QPalette::Button));
    const auto down = [&](int x) {
        p.drawPolygon(QPolygon({QPoint(x - kMarkerHalf, 0), QPoint(x + kMarkerHalf, 0), QPoint(x, 7)}));
    };
    const auto up = [&](int x) {
        p.drawPolygon(QPolygon({QPoint(x - kMarkerHalf, height() - 1), QPoint(x + kMarkerHalf, height() - 1),
                                QPoint(x, height() - 8)}));
    };
    down(m_dragging == Marker::First ? m_dragX : markerX(Marker::First));
    up(m_dragging == Marker::Left ? m_dragX : markerX(Marker::Left));
    up(m_dragging == Marker::Right ? m_dragX : markerX(Marker::Right));
}

void RichRuler::mousePressEvent(QMouseEvent* event)
{
    if (!isEnabled())
        return;
    const int x = event->position().toPoint().x();
    const bool top = event->position().y() < height() / 2;
    // The order decides where markers overlap: the first-line or left one wins over the right one,
    // which can be grabbed from either half.
    const Marker candidates[] = {top ? Marker::First : Marker::Left, Marker::Right};
    for (Marker m : candidates)
        if (std::abs(markerX(m) - x) <= kMarkerHalf + 2) {
            m_dragging = m;
            m_dragX = x;
            update();
            return;
        }
}

void RichRuler::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging == Marker::None)
        return;
    m_dragX = std::clamp(int(event->position().x()), 0, width());
    update();
}

void RichRuler::mouseReleaseEvent(QMouseEvent*)
{
    if (m_dragging == Marker::None)
        return;
    const Marker marker = m_dragging;
    // Cleared before drop, so the repaint and the signal's handlers already find the marker at its
    // indent and not at the pointer.
    m_dragging = Marker::None;
    drop(marker, m_dragX);
}

} // namespace vcrm
