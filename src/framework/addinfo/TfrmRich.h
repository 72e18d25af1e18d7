#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QAction;
class QActionGroup;
class QFontComboBox;
class QMenu;
class QSpinBox;
class QTextCharFormat;
class QToolBar;

namespace vcrm {

class ClientDataSet;
class RichTextEdit;
class RichRuler;
class SqlQuery;

// The formatted description of the visible section's record: one shared
// editor moved between the sections' description tabs. The description is
// stored as RTF in the table's Description column.
class TfrmRich : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmRich(QWidget* parent = nullptr);
    ~TfrmRich() override;

    // Binds the editor to record `id` of `table` and loads its description.
    // A description whose save failed is not left behind: when it still
    // cannot be saved, the frame stays on its record and returns false.
    bool ShowRecord(const QString& table, qint64 id, bool readOnly);
    // Saves a changed description. On failure the text stays bound and
    // changed; the error is reported once and false returned.
    bool Post();
    // Drops unsaved changes and reloads the record.
    void Discard();
    void SetReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }
    bool isChanged() const;

    RichTextEdit* editor() const { return m_editor; }
    QString table() const { return m_table; }
    qint64 recordId() const { return m_id; }

    // Opens a link the user clicked (http, https, mailto only get here).
    static void setLinkHandler(std::function<void(const QUrl&)> handler);

private:
    void buildToolbar();
    void selectionChanged();
    void applyCharFormat(const QTextCharFormat& format);
    QMenu* colorMenu(bool background);
    void openFile();
    void saveFile();
    void pastePicture();
    void print();
    void load();
    // Shows the description the record's row holds now.
    void showRow();

    QString m_table;
    qint64 m_id = 0;
    // The record's row as the editor read it: a save writes over that text
    // only, so a newer description of another user is never lost unasked.
    SqlQuery* m_query = nullptr;       // child
    ClientDataSet* m_record = nullptr; // child
    bool m_bound = false;
    bool m_readOnly = false;
    bool m_updating = false;
    bool m_posting = false; // a message box of a failed save takes the focus: no second save
    RichTextEdit* m_editor = nullptr;
    RichRuler* m_ruler = nullptr;
    QToolBar* m_toolbar = nullptr;
    QToolBar* m_formatBar = nullptr;
    QFontComboBox* m_fontName = nullptr;
    QSpinBox* m_fontSize = nullptr;
    QAction* m_bold = nullptr;
    QAction* m_italic = nullptr;
    QAction* m_underline = nullptr;
    QAction* m_bullets = nullptr;
    QAction* m_undo = nullptr;
    QAction* m_redo = nullptr;
    QAction* m_cut = nullptr;
    QAction* m_copy = nullptr;
    QAction* m_paste = nullptr;
    QActionGroup* m_align = nullptr;
    QList<QAction*> m_editActions; // disabled while read-only
};

// The one shared frame (created by the first ShowRichText).
extern TfrmRich* SharedRichFrame;
// Moves the shared frame onto `sheet` and shows the record's description.
bool ShowRichText(QWidget* sheet, const QString& tableName, qint64 id, bool readOnly);
// Saves the shared frame's pending description; false when that failed.
bool PostRichText();

} // namespace vcrm
