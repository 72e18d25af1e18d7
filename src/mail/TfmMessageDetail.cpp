/*
 * Shows one message under its header lines, with a note above when a composed message was left
 * unsent. Telling the page a message clears the old header, reads the recipients with a query of
 * its own, and loads the body into a message view that is made on first use. The sender, subject
 * and state come from the header that the view read along with the body, so that load has to come
 * before they are filled in.
 */
#include "mail/TfmMessageDetail.h"

#include "controls/TWebTabSheet.h"
#include "core/TdmConnection.h"
#include "mail/MessageEditorOpening.h"
#include "mail/TdmEmail.h"
#include "mail/TfmEmailContent.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/i18n/TranslateText.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>
#include <QVBoxLayout>

namespace vcrm {

TfmMessageDetail::TfmMessageDetail(TWebTabSheet& Sheet)
    : QWidget(&Sheet)
    , m_pnlMessageEx(new QWidget(this))
    , m_pnlMess(new QWidget(this))
{
    setObjectName(QStringLiteral("tsMessageContent"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    m_pnlMessageEx->setObjectName(QStringLiteral("pnlMessageEx"));
    // Without auto-fill a plain child widget does not paint its Window colour, and the tint set
    // below would not show.
    m_pnlMessageEx->setAutoFillBackground(true);
    QPalette warning = m_pnlMessageEx->palette();
    warning.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xE1));
    m_pnlMessageEx->setPalette(warning);
    auto* note = new QHBoxLayout(m_pnlMessageEx);
    note->setContentsMargins(6, 3, 6, 3);
    auto* text = new QLabel(TranslateText(QStringLiteral("This message has not been sent!")), m_pnlMessageEx);
    text->setObjectName(QStringLiteral("lblMessageEx"));
    QFont bold = text->font();
    bold.setBold(true);
    text->setFont(bold);
    note->addWidget(text);
    note->addStretch();
    m_pnlMessageEx->hide();
    layout->addWidget(m_pnlMessageEx);

    auto* header = new QGridLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setHorizontalSpacing(6);
    header->setVerticalSpacing(2);
    // two lines of two boxes, so that the message itself keeps room in a low panel
    m_edtFrom = addLine(*header, 0, 0, "edtFrom", "From:");
    m_edtSubject = addLine(*header, 0, 2, "edtSubject", "Subject:");
    m_edtTo = addLine(*header, 1, 0, "edtTo", "To:");
    m_edtCopy = addLine(*header, 1, 2, "edtCopy", "Copy:");
    // Captions sit in columns 0 and 2 and the boxes in 1 and 3, so the boxes take up the extra
    // width.
    header->setColumnStretch(1, 1);
    header->setColumnStretch(3, 1);
    layout->addLayout(header);

    m_pnlMess->setObjectName(QStringLiteral("pnlMess"));
    m_pnlMess->setMinimumHeight(60);
    auto* view = new QVBoxLayout(m_pnlMess);
    view->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pnlMess, 1);

    // Without a connection the query stays null, and ShowRecipients then leaves both boxes empty.
    if (dmConnection) {
        Connection* connection = &dmConnection->ADOConnection();
        m_qrRecipients = new SqlQuery(connection, this);
        m_qrRecipients->setObjectName(QStringLiteral("qrRecipients"));
        m_qrRecipients->setSql(QStringLiteral(
            "select recipttype, emailaddress from cm_MailMessageRecipient "
            "where mailmessage_id = :id and recipttype in (1, 2) order by id"));
    }
}

TfmMessageDetail::~TfmMessageDetail() = default;

QLineEdit* TfmMessageDetail::addLine(QGridLayout& Grid, int Row, int Column, const char* Name, const char* Caption)
{
    auto* label = new QLabel(TranslateText(QString::fromLatin1(Caption)), this);
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(Name));
    edit->setReadOnly(true);
    // the header lines keep their height; the message view below gives way
    edit->setMinimumHeight(edit->sizeHint().height());
    label->setBuddy(edit);
    Grid.addWidget(label, Row, Column);
    Grid.addWidget(edit, Row, Column + 1);
    return edit;
}

// Both tests must hold: a composed message with mark 4 counts as not sent, one with mark 5 does
// not, nor does a message of another type with mark 4.
bool TfmMessageDetail::IsNotSent(int MessageType, int Mark)
{
    return MessageType == MessageComposed && (Mark == 2 || Mark == 4 || Mark == 6);
}

void TfmMessageDetail::ShowCurrentMessage(qint64 MessageId)
{
    m_messageId = MessageId > 0 ? MessageId : 0;
    // Cleared before anything is read, so a message that is not found, or a failed read, does not
    // leave the previous sender, subject or note on show.
    m_edtFrom->clear();
    m_edtSubject->clear();
    m_pnlMessageEx->hide();
    ShowRecipients(m_messageId);
    // the header lines come from the message's row as the view reads it with
    // the body: the row is read once
    ShowMessageContent(m_content, nullptr, m_pnlMess, false, true, m_messageId);
    // The call above makes the view on first use, so m_content must not be dereferenced before it.
    const TfmEmailContent::Header& header = m_content->MessageHeader();
    if (m_messageId > 0 && header.found) {
        // the sender as the message list shows him: name, two blanks, address
        m_edtFrom->setText(header.senderName + QStringLiteral("  ") + header.senderAddress);
        m_edtSubject->setText(header.subject);
        m_pnlMessageEx->setVisible(IsNotSent(header.messageType, header.mark));
    }
    // setText leaves the cursor at the end; moving it to the start makes a long line show its
    // beginning.
    m_edtFrom->setCursorPosition(0);
    m_edtSubject->setCursorPosition(0);
}

void TfmMessageDetail::ShowRecipients(qint64 MessageId)
{
    QString to;
    QString copy;
    if (MessageId > 0 && m_qrRecipients) {
        m_qrRecipients->close();
        m_qrRecipients->paramByName(QStringLiteral("id")).setAsInteger(MessageId);
        for (m_qrRecipients->open(); !m_qrRecipients->eof(); m_qrRecipients->next()) {
            const QString address =
                m_qrRecipients->fieldByName(QStringLiteral("emailaddress")).asString() + u';';
            // The query returns types 1 and 2 alone, so whatever is not 1 is a copy. Recipients of
            // types 1, 2, 1 put the first and third in "To:" and the second in "Copy:".
            if (m_qrRecipients->fieldByName(QStringLiteral("recipttype")).asInteger() == 1)
                to += address;
            else
                copy += address;
        }
        m_qrRecipients->close();
    }
    m_edtTo->setText(to);
    m_edtCopy->setText(copy);
    m_edtTo->setCursorPosition(0);
    m_edtCopy->setCursorPosition(0);
}

} // namespace vcrm

#include "moc_TfmMessageDetail.cpp"
