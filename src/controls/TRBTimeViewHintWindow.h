#pragma once

#include <QWidget>

namespace vcrm {

// The small topmost window that follows the cursor during a drag and shows
// what the drag would do. Texts are plain text, never markup.
class TRBTimeViewHintWindow : public QWidget
{
    Q_OBJECT
public:
    TRBTimeViewHintWindow();

    // The size the text needs when wrapped at `maxWidth`, with its margins.
    QRect CalcHintRect(int maxWidth, const QString& text) const;
    // Shows the window at `rect` (screen coordinates) without activating it.
    void ActivateHint(const QRect& rect, const QString& text);
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

} // namespace vcrm
