#pragma once

#include "platform/report/PreparedReport.h"

#include <QScrollArea>

#include <memory>

namespace vcrm {

// Shows a prepared report's pages: zoom in percent or fitted (one page, two
// pages side by side, page width), and page navigation.
class ReportPreview : public QScrollArea
{
    Q_OBJECT
public:
    enum class ViewMode { Zoom, OnePage, TwoPages, PageWidth };

    explicit ReportPreview(QWidget* parent = nullptr);
    ~ReportPreview() override;

    void setReport(std::shared_ptr<const PreparedReport> report);
    std::shared_ptr<const PreparedReport> report() const { return m_report; }

    ViewMode viewMode() const { return m_mode; }
    void setViewMode(ViewMode mode);
    // The zoom in percent as shown now (a fitted mode computes it).
    int zoom() const;
    // Switches to a fixed zoom; values below 1 are taken as 1.
    void setZoom(int percent);

    int pageIndex() const { return m_page; }
    int pageCount() const { return m_report ? m_report->pageCount() : 0; }
    void setPageIndex(int index);
    void firstPage() { setPageIndex(0); }
    void priorPage() { setPageIndex(m_page - (m_mode == ViewMode::TwoPages ? 2 : 1)); }
    void nextPage() { setPageIndex(m_page + (m_mode == ViewMode::TwoPages ? 2 : 1)); }
    void lastPage() { setPageIndex(pageCount() - 1); }

Q_SIGNALS:
    void pageChanged(int index);
    void zoomChanged(int percent);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Scrolls a page taller than the view; at its end, and in the fitted
    // views, turns to the next or the previous page.
    void wheelEvent(QWheelEvent* event) override;

private:
    class Canvas;
    double scale() const; // screen pixels per report unit
    void relayout();

    std::shared_ptr<const PreparedReport> m_report;
    Canvas* m_canvas; // owned by the scroll area
    ViewMode m_mode = ViewMode::OnePage;
    int m_zoom = 100;
    int m_page = 0;
    int m_wheelTurn = 0; // wheel steps gathered towards turning a page (touch pads send small ones)
};

} // namespace vcrm
