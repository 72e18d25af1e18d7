#pragma once

#include "platform/print/ReportPicture.h"
#include "platform/util/Colors.h"

#include <QRect>

#include <memory>
#include <vector>

class QPainter;

namespace vcrm {

// One cell of a built report: a box (relative to its parent cell) with a
// background, borders on chosen sides, an optional picture and child cells.
// A report is a tree of cells under one root; the link that builds it owns it.
class ReportCell
{
public:
    enum Side { NoSides = 0, Left = 0x1, Top = 0x2, Right = 0x4, Bottom = 0x8, AllSides = 0xF };

    QRect bounds;
    WinColor color = WinColors::White;
    bool transparent = true; // no background fill
    int borders = NoSides;   // Side bits
    std::optional<ReportPicture> picture;

    ReportCell* addChild();
    const std::vector<std::unique_ptr<ReportCell>>& children() const { return m_children; }

    // Paints the cell and its children, the cell's box at `origin` + bounds.
    void paint(QPainter& painter, const QPoint& origin, WinColor borderColor) const;

private:
    std::vector<std::unique_ptr<ReportCell>> m_children; // owned
};

} // namespace vcrm
