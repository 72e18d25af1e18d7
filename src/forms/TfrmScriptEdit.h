#pragma once

#include "forms/TfrmEditTemplate.h"

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QStatusBar;
class QToolBar;

namespace vcrm {

class ScriptHighlighter;
class TScriptObjectBrowser;

// The editor of a form's or a section's stored script (cm_EditFormScript):
// a highlighting memo, the object browser to drag names from, a syntax
// check, .vls files, the caller's default script, and OK storing the text.
//
// The caller is reached only through IScriptCaller while the editor is
// shown. Its running script is never touched: the check compiles in a
// scratch engine with the caller's names, and the caller reads the stored
// text again after the editor closed. Only an administrator may store.
class TfrmScriptEdit : public TfrmEditTemplate
{
    Q_OBJECT

public:
    explicit TfrmScriptEdit(QWidget* parent = nullptr);
    ~TfrmScriptEdit() override;

    // What the editor works on while shown (none owned): set by the opener
    // before showing, the caller cleared after.
    IScriptCaller* ScriptCaller = nullptr;
    ScriptEngine* Scripter = nullptr;
    vcrm::DataSet* DataSet = nullptr; // whose fields the browser lists; none for section data

    // Shows the editor on a caller's script modally; the opener of every
    // Script... button (TfrmEditTemplate::ShowScriptEditor). Returns the
    // modal result.
    static int Execute(IScriptCaller& Caller, ScriptEngine& Scripter, vcrm::DataSet* Data, QWidget* Parent);

    QPlainTextEdit* ScriptMemo() const { return m_memo; }
    TScriptObjectBrowser* tvObj() const { return m_tvObj; }
    QWidget* pnlObj() const { return m_pnlObj; }
    QStatusBar* StatusBar() const { return m_statusBar; }
    QString CaretPanelText() const;
    QString ResultPanelText() const;
    TWebStyleButton* btnFillByDefault() const { return m_btnFillByDefault; }
    QAction* OpenButton() const { return m_actOpen; }
    QAction* SVButton() const { return m_actSave; }
    QAction* CheckButton() const { return m_actCheck; }
    QAction* btnObjBrowser() const { return m_actObjBrowser; }
    QMenu* PopupMenu() const { return m_popup; }

    // Compiles the memo's text with the caller's names: "Syntax checked", or
    // the warning "[Error] (line:column): message" with the caret put there.
    // True when it compiles.
    bool CheckSyntax();
    // "Fill by default...": asks first when the memo is not empty.
    void FillByDefault();
    void FillObjectTree();
    // A script file: UTF-8 text of at most kMaxFileSize bytes. Anything else
    // (bigger, not a regular file, binary, not UTF-8) throws Error and
    // leaves the memo as it was.
    void LoadFromFile(const QString& FileName);
    void SaveToFile(const QString& FileName) const;
    static constexpr qint64 kMaxFileSize = 1024 * 1024;

protected:
    void FormShow() override;
    void btnOKClick() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildEditor();
    void buildActions();
    void OpenButtonClick();
    void SVButtonClick();
    void btnObjBrowserClick(bool down);
    void RefreshCaretPanel();
    void SetResult(const QString& text);
    // Replaces the whole text as one step the user can undo.
    void ReplaceText(const QString& text);
    bool ScriptMemoDragOver(const QPoint& pos);
    void ScriptMemoDragDrop(const QPoint& pos);
    bool MemoKeyPress(QKeyEvent* event);

    QToolBar* m_toolBar;                // child
    QSplitter* m_splitter;              // child
    QWidget* m_pnlObj;                  // child
    TScriptObjectBrowser* m_tvObj;      // child
    QPlainTextEdit* m_memo;             // child
    ScriptHighlighter* m_highlighter;   // child of the memo's document
    QStatusBar* m_statusBar;            // child
    QLabel* m_caretPanel;               // child
    QLabel* m_resultPanel;              // child
    TWebStyleButton* m_btnFillByDefault; // child
    QMenu* m_popup;                     // child
    QAction* m_actOpen = nullptr;       // child
    QAction* m_actSave = nullptr;       // child
    QAction* m_actCheck = nullptr;      // child
    QAction* m_actObjBrowser = nullptr; // child
};

} // namespace vcrm
