#pragma once

#include "mail/HtmlEditor.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPlainTextEdit;
class QLabel;
class QSplitter;
class QStackedWidget;
class QTextDocument;
class QTextBrowser;
class QUrl;

namespace vcrm {

class EmailContentOwner;
class MessageDocument;
class WindowPartFolder;

// Shows one message: its HTML body (browse mode or editable), the body as
// HTML source, and its attached files with commands to open and save them.
// Parts are written into a private folder of the message (see PartFolder);
// the body shows pictures only from there, and remote pictures only when the
// user asks for them.
class TfmEmailContent : public QWidget
{
    Q_OBJECT
public:
    explicit TfmEmailContent(bool browseMode, QWidget* parent = nullptr);
    ~TfmEmailContent() override;

    // Shows a stored message (0: an empty new message). `grid` gets the
    // focus back; `writeFiles` also writes the file parts into the folder.
    void LoadMessage(qint64 messageId, QWidget* grid = nullptr, bool writeFiles = false);
    // Puts a template's body and files into the frame (new messages).
    void LoadTemplate(qint64 templateId);

    // Lists a file; a stored one (partId not 0) shows the size of its part,
    // a part of a template when `templatePart`.
    void AddAttachment(const QString& path, qint64 partId, bool templatePart = false);
    // The listed files: their paths and stored part ids (0: a local file).
    struct AttachmentItem
    {
        QString path;
        qint64 partId = 0;
    };
    QList<AttachmentItem> Attachments() const;
    void ClearAttachments();
    // Every listed file becomes a local one (stored anew with the message).
    void MakeAttachmentsLocal();
    void ShowAttachments();
    void HideAttachments();
    // True when every file added from disk (part id 0) exists; else warns.
    bool CheckAttachments();
    // Action: 0 open, 1 save, 2 ask. True when done.
    bool ProcessAttachment(int index, int action);
    void PrintContent();
    void UpdateMenus();
    // Re-codes the body's Cyrillic letters (19: windows-1251 to KOI8-R,
    // 12: back).
    void RecodeBody(int direction);
    // Shows the remote pictures of this message.
    void ShowRemotePictures();

    // The print document: the header block and the body.
    QString PrintDocumentHtml() const;

    // What the shown message's row says of it, read with its body.
    struct Header
    {
        bool found = false;
        QString senderName;
        QString senderAddress;
        QString fullStyle; // name, two blanks, address; trimmed
        QString recipients;
        QDateTime date;
        QString subject;
        int messageType = 0;
        int mark = 0;
    };
    const Header& MessageHeader() const { return m_header; }

    qint64 MessageId() const { return m_messageId; }
    bool browseMode() const { return m_browse; }
    EmailContentOwner* OwnerComposer = nullptr;

    QString DocumentHTML() const;
    void SetDocumentHTML(const QString& html);
    // The folder the shown message's parts are written to.
    QString PartFolderPath() const;

    HtmlEditor& editor() { return m_editor; }
    QTextBrowser* HTML() const { return m_htmlView; }
    MessageDocument* document() const { return m_document; }
    QListWidget* lwAttachment() const { return m_list; }
    QWidget* pnlAttach() const { return m_pnlAttach; }
    QWidget* pnlRemote() const { return m_pnlRemote; }
    QMenu* pmnuEdit() const { return m_pmnuEdit; }
    QMenu* pmnuAttach() const { return m_pmnuAttach; }
    QAction* action(const QString& objectName) const;
    // Shows the HTML source (true) or the body.
    void ShowSource(bool source);

    // The body shown when a message has none.
    static QString EmptyMessageHtml();

    // How files and links are handed to the desktop (xdg-open); tests record.
    static void setOpener(std::function<bool(const QUrl&)> opener);
    // What to do with a file (Action 2): 0 open, 1 save, -1 cancel; the
    // attachment question by default.
    static void setAttachQuestion(std::function<int(const QString& fileName)> question);
    // Where to save a file: the save dialog by default; empty cancels.
    static void setSaveFileChooser(std::function<QString(const QString& proposed)> chooser);
    // The printer dialog and printing; tests record the document.
    static void setPrinter(std::function<bool(QTextDocument&)> printer);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void linkClicked(const QUrl& url);
    void runCommand(int commandId);
    void attachMenuCommand(bool all, int action, const QString& question);
    void listKeyPressed(int key);
    bool openFile(const QString& path);
    QListWidgetItem* itemAt(int index) const;

    bool m_browse;
    qint64 m_messageId = 0;
    Header m_header;
    HtmlEditor m_editor;
    QStackedWidget* m_pages = nullptr;
    QTextBrowser* m_htmlView = nullptr;
    MessageDocument* m_document = nullptr;
    QPlainTextEdit* m_source = nullptr;
    QSplitter* m_splitter = nullptr;
    QWidget* m_pnlAttach = nullptr;
    QListWidget* m_list = nullptr;
    QWidget* m_pnlRemote = nullptr;
    QMenu* m_pmnuEdit = nullptr;
    QMenu* m_pmnuAttach = nullptr;
    // the parts of the template this frame shows, its own (made on first use)
    std::unique_ptr<WindowPartFolder> m_templateFolder;
};

} // namespace vcrm
