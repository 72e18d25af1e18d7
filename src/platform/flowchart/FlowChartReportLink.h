#pragma once

#include "platform/print/ReportLink.h"

#include <QRect>

namespace vcrm {

class FlowChart;

// Prints a flow chart as one picture cell: the box its items cover plus a
// 10-pixel margin, painted by the chart itself (background included), either
// recorded as drawing commands (UseMetafile) or as a bitmap.
class FlowChartReportLink : public ReportLink
{
    Q_OBJECT
    Q_PROPERTY(int BorderColor READ borderColor WRITE setBorderColor)
    Q_PROPERTY(bool DrawBorder READ drawBorder WRITE setDrawBorder)
    Q_PROPERTY(int TransparentColor READ transparentColor WRITE setTransparentColor)
    Q_PROPERTY(bool UseMetafile READ useMetafile WRITE setUseMetafile)
public:
    explicit FlowChartReportLink(QObject* parent = nullptr);

    WinColor borderColor() const { return m_borderColor; }
    void setBorderColor(WinColor color);
    bool drawBorder() const { return m_drawBorder; } // frame the picture on all four sides
    void setDrawBorder(bool draw);
    WinColor transparentColor() const { return m_transparentColor; } // a bitmap's background and transparent colour
    void setTransparentColor(WinColor color);
    bool useMetafile() const { return m_useMetafile; }
    void setUseMetafile(bool use) { m_useMetafile = use; }

    void assign(const ReportLink& source) override;
    void restoreDefaults() override;
    void restoreFromOriginal() override;

    // The union of the visible objects' boxes and the connections' point boxes,
    // empty boxes left out, in chart coordinates less `scroll`; the empty
    // rectangle at the origin when there is none.
    static QRect itemsBounds(const FlowChart& chart, const QPoint& scroll);

protected:
    void constructReport(ReportCell& root) override;
    // a process chart is read as a whole: it is shrunk onto one page
    bool fitsOnePage() const override { return true; }
    // The part of the chart the picture holds (before the margin), in viewport
    // coordinates; the base takes the items' bounds.
    virtual QRect pictureArea(const FlowChart& chart, const QPoint& scroll) const;
    virtual int bitmapBitsPerPixel() const { return 32; }

private:
    WinColor m_borderColor = WinColors::Black;
    bool m_drawBorder = false;
    WinColor m_transparentColor = WinColors::Window;
    bool m_useMetafile = true;
};

} // namespace vcrm
