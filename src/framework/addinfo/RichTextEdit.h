#pragma once

#include <QTextEdit>
#include <QWidget>

namespace vcrm {

// The description editor: a link under a left click opens (web and mail
// links only), pasting keeps to what a description may hold.
class RichTextEdit : public QTextEdit
{
    Q_OBJECT

public:
    explicit RichTextEdit(QWidget* parent = nullptr);

    // The link a click at `pos` would open; an invalid QUrl when the text
    // there is no link or the link is not http, https or mailto.
    QUrl linkAt(const QPoint& pos) const;

Q_SIGNALS:
    void linkActivated(const QUrl& url);
    void focusLost();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

// The ruler above the editor: first-line, left and right indent markers of
// the current paragraph, dragged with the mouse (points × 4/3 pixels).
class RichRuler : public QWidget
{
    Q_OBJECT

public:
    explicit RichRuler(QWidget* parent = nullptr);

    // In points, as the paragraph has them.
    void setIndents(qreal first, qreal left, qreal right);
    qreal firstIndent() const { return m_first; }
    qreal leftIndent() const { return m_left; }
    qreal rightIndent() const { return m_right; }
    QSize sizeHint() const override { return {200, 22}; }

    // The indents a marker dropped at x (pixels of the ruler) gives.
    enum class Marker { None, First, Left, Right };
    void drop(Marker marker, int x);

Q_SIGNALS:
    void indentsChanged(qreal first, qreal left, qreal right);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int markerX(Marker marker) const;

    qreal m_first = 0, m_left = 0, m_right = 0;
    Marker m_dragging = Marker::None;
    int m_dragX = 0;
};

} // namespace vcrm
