#pragma once

#include "mail/EmailContentOwner.h"
#include "platform/store/StoredValues.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>

class QAction;
class QActionGroup;
class QComboBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QTabBar;
class QToolBar;

namespace vcrm {

class TfmEmailContent;

// The window in which a message is written, a stored one edited or read, or
// a received one answered or forwarded. The body and its files live in the
// embedded message view; the composer holds the header boxes and the
// toolbars, and decides where the message is stored. It is filled and shown
// by ShowMessageEditor; several may be open at once; a closed one frees
// itself.
class TfrmEmailMessageEdit : public QMainWindow, public EmailContentOwner
{
    Q_OBJECT
public:
    // Opening modes.
    enum Mode { Open = 0, Reply = 1, ReplyToAll = 2, Forward = 3 };

    explicit TfrmEmailMessageEdit(bool browseOnly, QWidget* parent = nullptr);
    ~TfrmEmailMessageEdit() override;

    // --- the state ShowMessageEditor fills
    int EditMode = Open;
    qint64 SourceMessageId = 0;   // the stored message opened, answered or forwarded
    qint64 SourceGroupId = 0;     // its folder
    int SourceMessageType = 450;  // its kind; 450 for a new message
    qint64 EditedMessageId = 0;   // the row a store updates; 0 inserts one
    bool EditingStored = false;   // a stored message was opened as it is
    qint64 RequestedAccountId = 0; // the account to preselect (answers)
    int NewMark = 0;              // the read mark to store
    // --- set on the way to closing
    bool SendRequested = false;
    bool SaveRequested = false;
    // --- the account that sends
    qint64 AccountId = 0;
    QString SenderName;
    QString SenderAddress;

    bool browseOnly() const { return m_browse; }
    TfmEmailContent* ContentFrame() const { return m_content; }
    void setContentFrame(TfmEmailContent* frame) { m_content = frame; }
    QWidget* pnlMessage() const { return m_pnlMessage; }

    QString GetSubject() const;
    void SetSubject(const QString& subject);

    // --- EmailContentOwner
    void UpdateToolbar() override;
    QString AccountText() const override;
    QString AccountAddress() const override { return m_accountAddress; }
    QString ToText() const override;
    QString CopyText() const override;
    QString SubjectText() const override { return GetSubject(); }

    // --- controls
    QComboBox* edRecipients() const { return m_to; }
    QComboBox* edCopyRecipients() const { return m_copy; }
    QComboBox* edBlindCopyRecipients() const { return m_blindCopy; }
    QLineEdit* edSubject() const { return m_subject; }
    QComboBox* edAccount() const { return m_account; }
    QTabBar* pcDisplay() const { return m_display; }
    QWidget* pnlInfo() const { return m_pnlInfo; }
    QLabel* lblMessage() const { return m_lblMessage; }
    QToolBar* bar(const QString& objectName) const;
    // A toolbar command by its name ("btnSend", "btnBold" ...).
    QAction* command(const QString& objectName) const;

    // --- commands
    void btnSendClick();
    void btnAttachClick();
    void btnReplyClick() { openAnswer(Reply); }
    void btnReplyToAllClick() { openAnswer(ReplyToAll); }
    void btnForwardClick() { openAnswer(Forward); }
    void UpdatePriorityInfo();
    void UpdateCaption();
    // Appends the addresses of the contacts picked in the contacts
    // dictionary to a recipient box.
    void PickRecipients(QComboBox* box);
    // Appends addresses to a box as the pick does: each one that the box
    // does not hold yet, after a ";".
    static void AppendAddresses(QComboBox* box, const QStringList& addresses);
    // Stores the message (Drafts or Outbox), marks the answered message and
    // starts the silent send when the default account sends at once. False
    // when nothing was stored: the window then stays open.
    bool SaveMessage();

    // The addresses the recipient boxes offer: those of the contacts and
    // companies the user may read.
    static QStringList AddressList();

    // How attachments are chosen (the open dialog by default; tests give
    // their files).
    static void setAttachChooser(std::function<QStringList(QWidget*)> chooser);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls();
    QComboBox* recipientBox(const char* name);
    QAction* addCommand(QToolBar* bar, const char* name, const char* text, const QString& hint = QString());
    void runEditorCommand(int commandId, bool updateAfter);
    void setCommandValue(const QString& name, const QVariant& value);
    void ApplyBrowseMode();
    // KeepChosen: the account the box shows stays chosen while it is stored.
    void LoadAccounts(bool KeepChosen = false);
    void LoadAddressLists();
    // The box offers `addresses`, what is typed in it kept.
    static void FillAddresses(QComboBox* box, const QStringList& addresses);
    void edAccountChange();
    void pcDisplayChange(int index);
    void openAnswer(int mode);
    // What closing does; false keeps the window open.
    bool FormClose();
    bool TextsFit();
    bool storeAndRefresh();
    void restoreLayout();
    void saveLayout();

    bool m_browse;
    bool m_shownOnce = false;
    bool m_closing = false;
    // the bar layout as restored: stored again only when the user changed it here
    StoredValues m_barLayout;
    QString m_accountAddress;
    QList<qint64> m_accountIds;
    TfmEmailContent* m_content = nullptr;
    QWidget* m_pnlMessage = nullptr;
    QComboBox* m_to = nullptr;
    QComboBox* m_copy = nullptr;
    QComboBox* m_blindCopy = nullptr;
    QLineEdit* m_subject = nullptr;
    QComboBox* m_account = nullptr;
    QFontComboBox* m_font = nullptr;
    QComboBox* m_fontSize = nullptr;
    QComboBox* m_fontColor = nullptr;
    QTabBar* m_display = nullptr;
    QWidget* m_pnlInfo = nullptr;
    QLabel* m_lblMessage = nullptr;
    bool m_updatingToolbar = false;
};

// The composer created last (several may be open).
extern QPointer<TfrmEmailMessageEdit> frmEmailMessageEdit;

} // namespace vcrm
