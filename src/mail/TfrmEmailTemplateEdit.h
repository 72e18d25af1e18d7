#pragma once

#include "forms/TfrmEditTemplate.h"
#include "mail/MailTemplateParts.h"

#include <QColor>
#include <QHash>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLineEdit;
class QMenu;
class QPixmap;
class QPlainTextEdit;
class QTabBar;
class QToolBar;

namespace vcrm {

class WindowPartFolder;

class TfmEmailContent;

// A message template: name, description, subject, the private flag, the
// HTML body with its format bar and macro menu, the HTML source, and the
// attached files. The body and the files are stored through the mail data
// module's hooks when the row is posted.
class TfrmEmailTemplateEdit : public TfrmEditTemplate
{
    Q_OBJECT
public:
    explicit TfrmEmailTemplateEdit(QWidget* parent = nullptr);
    ~TfrmEmailTemplateEdit() override;

    // Puts a stored template's body and files into the editor (0: the empty
    // message). A copy keeps the pictures of the body, not the files.
    void LoadTemplate(qint64 templateId, bool asCopy = false);

    TfmEmailContent* ContentFrame() const { return m_content; }
    QLineEdit* edtName() const { return m_edtName; }
    QLineEdit* edtSubject() const { return m_edtSubject; }
    QCheckBox* cbIsPrivate() const { return m_cbIsPrivate; }
    QTabBar* pcDisplay() const { return m_pcDisplay; }
    QMenu* pmnuMacroses() const { return m_pmnuMacroses; }
    QAction* command(const QString& objectName) const;

    // The body as it is stored (local pictures named by the temp-path macro).
    QString StoredContent() const;
    // The parts the body and the list hold now.
    QList<TemplatePartSource> PartSources() const;
    // Inserts a macro's text at the cursor of the shown page.
    void InsertMacro(const QString& text);
    void miAttachClick();
    void UpdateToolbar();
    // The colour the font-colour button shows in the bar under its glyph, and
    // the one its colour dialog starts at.
    QColor FontColor() const { return m_fontColor; }
    // The button's picture: a letter over a bar of `color`.
    static QPixmap FontColorGlyph(const QColor& color);

    // How files are picked for Attach (the open dialog by default).
    static void setAttachChooser(std::function<QStringList(QWidget*)> chooser);

protected:
    void FormShow() override;
    void FormClose() override;
    bool FormCloseQuery(int Result) override;

private:
    QAction* addCommand(const char* name, const char* text, bool checkable = false);
    void pageChanged(int index);
    void fontColorClick();
    void showFontColor(const QColor& color);

    TfmEmailContent* m_content = nullptr;
    QLineEdit* m_edtName = nullptr;
    QPlainTextEdit* m_edtDescription = nullptr;
    QLineEdit* m_edtSubject = nullptr;
    QCheckBox* m_cbIsPrivate = nullptr;
    QToolBar* m_pnlEditor = nullptr;
    QToolBar* m_pnlInsert = nullptr;
    QFontComboBox* m_edtFont = nullptr;
    QComboBox* m_edtFontSize = nullptr;
    QTabBar* m_pcDisplay = nullptr;
    QMenu* m_pmnuMacroses = nullptr;
    // inline pictures of the loaded template by file name, with their part ids
    QHash<QString, qint64> m_storedPictures;
    // where this editor writes the template's parts: its own folder
    std::unique_ptr<WindowPartFolder> m_partFolder;
    // files the Attach dialog picked
    QStringList m_pickedFiles;
    QColor m_fontColor = Qt::black;
    bool m_editing = false;
    bool m_updating = false;
};

} // namespace vcrm
