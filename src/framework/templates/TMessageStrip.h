#pragma once

#include <QFrame>

class QLabel;

namespace vcrm {

// The strip above a section's list that tells the user something about it:
// a picture and one line of text, 22 pixels high, hidden while there is
// nothing to say.
class TMessageStrip : public QFrame
{
    Q_OBJECT
public:
    explicit TMessageStrip(QWidget* Parent = nullptr);
    ~TMessageStrip() override;

    QLabel* imgMessage() const { return m_imgMessage; }
    QLabel* lblMessage() const { return m_lblMessage; }

    int MessageType() const { return m_messageType; }
    // 0 hides the strip and clears its picture; n shows it with picture n
    // (1 information, 2 warning, 3 error, 4 question; others none).
    void SetMessageType(int Type);
    QString MessageText() const;
    void SetMessageText(const QString& Text);
    // Shows Text, or hides the strip when Text is empty; the picture stays.
    void ShowMessage(const QString& Text);
    void SetColor(const QColor& Background);

private:
    int m_messageType = 0;
    QLabel* m_imgMessage; // child
    QLabel* m_lblMessage; // child
};

} // namespace vcrm
