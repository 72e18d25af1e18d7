#pragma once

#include "controls/ControlTypes.h"

#include <QWidget>

namespace vcrm {

// The web panel's caption bar: a flat panel painting a vertical gradient from
// white down to its Color, with a faint band along its top edge. It draws no
// text of its own; the title is a child label.
class TWebFlatPanel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int Color READ color WRITE setColor)
    Q_PROPERTY(vcrm::ControlTypes::TAlignment Alignment READ alignment WRITE setAlignment)

public:
    explicit TWebFlatPanel(QWidget* parent = nullptr);

    WinColor color() const { return m_color; }
    void setColor(WinColor color);
    TAlignment alignment() const { return m_alignment; }
    void setAlignment(TAlignment alignment);

Q_SIGNALS:
    void clicked();
    void alignmentChanged(vcrm::ControlTypes::TAlignment alignment);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    WinColor m_color = WinColors::BtnFace;
    TAlignment m_alignment = ControlTypes::taLeftJustify;
    bool m_pressed = false;
};

} // namespace vcrm
