/*
 * Shows the pages of a prepared report in a scroll area and turns them by wheel and keyboard. The
 * view holds the report, page index and mode; the canvas inside it keeps no state and reads them
 * whenever it paints. Changes of report, mode or zoom go through relayout, which sizes the canvas
 * from the computed scale, while page turns go through setPageIndex, which clamps the index and
 * only repaints.
 */
#include "platform/report/ReportPreview.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

namespace vcrm {

namespace {
constexpr int kGap = 12; // screen pixels around and between pages
}

class ReportPreview::Canvas : public QWidget
{
public:
    explicit Canvas(ReportPreview* owner) : QWidget(owner), m_owner(owner) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x80, 0x80, 0x80));
        const auto& report = m_owner->m_report;
        if (!report || report->pageCount() == 0)
            return;
        const double s = m_owner->scale();
        const QSizeF paper = report->paperSize() * s;
        const int shown = m_owner->m_mode == ViewMode::TwoPages ? 2 : 1;
        for (int k = 0; k < shown; ++k) {
            const int index = m_owner->m_page + k;
            if (index >= report->pageCount())
                break;
            // With paper 400 pixels wide the first sheet starts at 12 and the second at 12 + 412 =
            // 424.
            const QRectF sheet(kGap + k * (paper.width() + kGap), kGap, paper.width(), paper.height());
            p.fillRect(sheet.translated(3, 3), QColor(0x40, 0x40, 0x40));
            p.fillRect(sheet, Qt::white);
            // The clip and transform of one sheet must be undone before the next is placed in
            // canvas coordinates.
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::TextAntialiasing);
            p.setClipRect(sheet);
            p.translate(sheet.topLeft());
            p.scale(s * 96.0 / logicalDpiX(), s * 96.0 / logicalDpiY());
            report->paintPage(p, index);
            p.restore();
        }
    }

private:
    ReportPreview* m_owner;
};

ReportPreview::ReportPreview(QWidget* parent) : QScrollArea(parent), m_canvas(new Canvas(this))
{
    setWidget(m_canvas);
    // relayout sets the canvas size itself; a resizable widget would be stretched to the viewport
    // instead.
    setWidgetResizable(false);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setBackgroundRole(QPalette::Dark);
    setFocusPolicy(Qt::StrongFocus);
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::setReport(std::shared_ptr<const PreparedReport> report)
{
    m_report = std::move(report);
    m_page = 0;
    relayout();
    // Unlike setPageIndex, this signals even when the index was 0 before, as the page count may
    // differ.
    Q_EMIT pageChanged(m_page);
}

void ReportPreview::setViewMode(ViewMode mode)
{
    m_mode = mode;
    relayout();
    Q_EMIT zoomChanged(zoom());
}

int ReportPreview::zoom() const
{
    // Reverses the screen factor in scale: at 120 dpi a scale of 1.25 is shown as 100 percent.
    return int(std::lround(scale() * 100.0 * 96.0 / std::max(1, logicalDpiX())));
}

void ReportPreview::setZoom(int percent)
{
    m_zoom = std::max(1, percent);
    m_mode = ViewMode::Zoom;
    relayout();
    Q_EMIT zoomChanged(zoom());
}

void ReportPreview::setPageIndex(int index)
{
    const int count = pageCount();
    // Clamping lets the callers step past either end, and lastPage pass -1 for an empty report. If
    // the index stays the same, nothing is scrolled or signalled.
    index = count == 0 ? 0 : std::clamp(index, 0, count - 1);
    if (index == m_page)
        return;
    m_page = index;
    verticalScrollBar()->setValue(0);
    m_canvas->update();
    Q_EMIT pageChanged(m_page);
}

double ReportPreview::scale() const
{
    const double screen = logicalDpiX() / 96.0;
    if (!m_report || m_mode == ViewMode::Zoom)
        return m_zoom / 100.0 * screen;
    const QSizeF paper = m_report->paperSize();
    // The 4 pixels cover the 3 of the sheet's shadow in relayout and one spare, so a fully fitted
    // page needs no scroll bars. A viewport of 828 by 1028 leaves 800 by 1000; paper of 800 by
    // 1250 is then shown at 0.8. The floor of 0.01 keeps the scale positive in a tiny window.
    const QSize room = viewport()->size() - QSize(2 * kGap + 4, 2 * kGap + 4);
    switch (m_mode) {
    case ViewMode::OnePage:
        return std::max(0.01, std::min(room.width() / paper.width(), room.height() / paper.height()));
    case ViewMode::TwoPages:
        return std::max(0.01, std::min((room.width() - kGap) / (2 * paper.width()), room.height() / paper.height()));
    case ViewMode::PageWidth:
        // leave room for the vertical scroll bar the page will need
        return std::max(0.01, (room.width() - verticalScrollBar()->sizeHint().width()) / paper.width());
    case ViewMode::Zoom:
        break;
    }
    return 1;
}

void ReportPreview::relayout()
{
    if (!m_report) {
        m_canvas->resize(viewport()->size());
        m_canvas->update();
        return;
    }
    const double s = scale();
    const QSizeF paper = m_report->paperSize() * s;
    const int shown = m_mode == ViewMode::TwoPages ? 2 : 1;
    const double w = shown * paper.width() + (shown + 1) * kGap + 3;
    const double h = paper.height() + 2 * kGap + 3;
    // The cap stays just under Qt's largest widget size of 16777215.
    m_canvas->resize(int(std::min(w, 16000000.0)), int(std::min(h, 16000000.0)));
    m_canvas->update();
}

void ReportPreview::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    if (m_mode != ViewMode::Zoom)
        relayout();
}

// The relayout is queued because resizing the canvas can show or hide scroll bars and so resize
// the viewport again while this event is still being handled. Qt drops the queued call if the view
// is destroyed first.
bool ReportPreview::viewportEvent(QEvent* event)
{
    // the fitted views follow the viewport, which changes after the frame
    // when scroll bars come and go
    if (event->type() == QEvent::Resize && m_mode != ViewMode::Zoom && m_report)
        QMetaObject::invokeMethod(this, [this] { relayout(); }, Qt::QueuedConnection);
    return QScrollArea::viewportEvent(event);
}

void ReportPreview::wheelEvent(QWheelEvent* event)
{
    const int dy = event->angleDelta().y();
    QScrollBar* bar = verticalScrollBar();
    const bool atEnd = dy < 0 && bar->value() >= bar->maximum();
    const bool atStart = dy > 0 && bar->value() <= bar->minimum();
    if (!m_report || event->modifiers() != Qt::NoModifier || !(atEnd || atStart)) {
        m_wheelTurn = 0;
        QScrollArea::wheelEvent(event);
        return;
    }
    event->accept();
    // A full step is 120, so three touch pad moves of -40 turn one page. Moves in the opposite
    // direction cancel out, and ordinary scrolling in between starts the count again.
    m_wheelTurn += dy;
    if (std::abs(m_wheelTurn) < QWheelEvent::DefaultDeltasPerStep)
        return;
    m_wheelTurn = 0;
    const int before = m_page;
    if (atEnd) {
        nextPage();
    } else {
        priorPage();
        // On the first page priorPage changes nothing, and the view must then stay at the top.
        if (m_page != before) // the page before is entered at its end
            bar->setValue(bar->maximum());
    }
}

void ReportPreview::keyPressEvent(QKeyEvent* event)
{
    // In the two-page view a plain page key moves by two pages; with Ctrl it goes to the first or
    // last page.
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_PageUp:
        ctrl ? firstPage() : priorPage();
        return;
    case Qt::Key_PageDown:
        ctrl ? lastPage() : nextPage();
        return;
    default:
        QScrollArea::keyPressEvent(event);
    }
}

} // namespace vcrm

#include "moc_ReportPreview.cpp"
