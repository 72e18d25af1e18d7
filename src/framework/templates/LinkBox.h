#pragma once

#include <QScrollArea>

class QVBoxLayout;

namespace vcrm {

// The borderless scroll box in the window colour that the actions and reports
// panels fill with link labels, each new control below those already there.
class TLinkBox : public QScrollArea
{
    Q_OBJECT
public:
    explicit TLinkBox(QWidget* parent = nullptr);

    // Places Control below the controls already in the box.
    void Append(QWidget* Control);
    QWidget* Content() const { return m_content; }
    // The controls in the box, top to bottom.
    QList<QWidget*> Controls() const;

    // Suspends repainting and relayout while the box is rebuilt; Resume is
    // called on every path by the guard below.
    void Suspend();
    void Resume();

private:
    QWidget* m_content;
    QVBoxLayout* m_layout;
    int m_suspended = 0;
};

class TLinkBoxUpdate
{
public:
    explicit TLinkBoxUpdate(TLinkBox& Box) : m_box(Box) { m_box.Suspend(); }
    ~TLinkBoxUpdate() { m_box.Resume(); }
    TLinkBoxUpdate(const TLinkBoxUpdate&) = delete;
    TLinkBoxUpdate& operator=(const TLinkBoxUpdate&) = delete;

private:
    TLinkBox& m_box;
};

} // namespace vcrm
