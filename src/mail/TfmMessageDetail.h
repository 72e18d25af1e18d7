#pragma once

#include "framework/templates/IDetailPage.h"

#include <QWidget>

class QGridLayout;
class QLabel;
class QLineEdit;

namespace vcrm {

class SqlQuery;
class TfmEmailContent;
class TWebTabSheet;

// The message page of the E-mail section's details: "From:", "Subject:",
// "To:" and "Copy:" of the current message, the note that a composed
// message was not sent, and the read-only message view below them. It reads
// only when it is told a message, i.e. while it is the active page.
class TfmMessageDetail : public QWidget, public IDetailPage
{
    Q_OBJECT
public:
    explicit TfmMessageDetail(TWebTabSheet& Sheet);
    ~TfmMessageDetail() override;

    QWidget* Widget() override { return this; }
    void ShowRecord(bool Editable, qint64 Id) override { ShowCurrentMessage(Id); }

    // Fills the page for the message (0: none).
    void ShowCurrentMessage(qint64 MessageId);
    // The "To:" and "Copy:" boxes: each address of its kind followed by ";",
    // in the order the recipients are stored; blind copies are not shown.
    void ShowRecipients(qint64 MessageId);
    // A composed message (450) that was read (mark 2, 4 or 6) was written
    // and left without being sent.
    static bool IsNotSent(int MessageType, int Mark);

    qint64 MessageId() const { return m_messageId; }
    QWidget* pnlMessageEx() const { return m_pnlMessageEx; }
    QLineEdit* edtFrom() const { return m_edtFrom; }
    QLineEdit* edtSubject() const { return m_edtSubject; }
    QLineEdit* edtTo() const { return m_edtTo; }
    QLineEdit* edtCopy() const { return m_edtCopy; }
    QWidget* pnlMess() const { return m_pnlMess; }
    // The message view, made when the page first shows a message.
    TfmEmailContent* Content() const { return m_content; }

private:
    QLineEdit* addLine(QGridLayout& Grid, int Row, int Column, const char* Name, const char* Caption);

    qint64 m_messageId = 0;
    QWidget* m_pnlMessageEx;       // child
    QLineEdit* m_edtFrom;          // child
    QLineEdit* m_edtSubject;       // child
    QLineEdit* m_edtTo;            // child
    QLineEdit* m_edtCopy;          // child
    QWidget* m_pnlMess;            // child
    TfmEmailContent* m_content = nullptr; // child of m_pnlMess, on first use
    SqlQuery* m_qrRecipients = nullptr; // child; null without a connection
};

} // namespace vcrm
