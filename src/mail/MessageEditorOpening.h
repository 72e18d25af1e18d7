#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace vcrm {

class TfmEmailContent;
class TfrmEmailMessageEdit;

// Opens the composer (Mode: 0 a new or stored message, 1 reply, 2 reply to
// all, 3 forward), filled for its mode; modal waits until it is closed.
// What ShowMessageEditor reaches once the mail module is registered.
void OpenMessageEditor(qint64 MessageId, qint64 TemplateId, bool BrowseOnly, bool Modal, int Mode);

// Places a message view into Panel when Frame is none (browse-only or
// editable; its composer is the panel's window when that is one), then shows
// the message there.
void ShowMessageContent(TfmEmailContent*& Frame, QWidget* Grid, QWidget* Panel, bool WriteFiles, bool BrowseOnly,
                        qint64 MessageId);

// Puts the stored recipients of a message into the composer's boxes by kind,
// ";"-separated.
void FillRecipientBoxes(TfrmEmailMessageEdit& Editor, qint64 MessageId);

// What the answered or forwarded message said of itself.
struct QuotedMessage
{
    QString SenderName;
    QString SenderAddress;
    QString Date; // as shown
    QString To;   // the To and Copy recipients
    QString Subject;
};
// The block put above a quoted body; every value is escaped and the mailto
// link is made only from a plain address.
QString QuoteHeaderHtml(const QuotedMessage& Message);
// Puts the quote block at the start of the composer's body.
void InsertQuoteHeader(TfrmEmailMessageEdit& Editor, const QuotedMessage& Message);

// The addresses of the user himself: his accounts' and his own contact's.
QStringList OwnAddresses();

// Installs OpenMessageEditor as the composer ShowMessageEditor opens.
void InstallMessageEditor();

} // namespace vcrm
