#pragma once

#include "framework/addinfo/TFileOpenThread.h"

#include <QHash>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace vcrm {

class ClientDataSet;
class DataGrid;
class FileStore;
class TWebPanel;
class SqlQuery;

// The page of files attached to a record: lists them, adds files (content
// stored) and links (path only), opens a file through a private temporary
// copy and watches that copy, saves a copy to disk, deletes files and edits
// their description.
class TfmFile : public QWidget
{
    Q_OBJECT

public:
    explicit TfmFile(QWidget* parent = nullptr);
    ~TfmFile() override;

    void SetLinkTable(const QString& TableName);
    void SetSubjectId(qint64 Id);
    bool Editable = true;
    const QString& LinkTable() const { return m_linkTable; }
    qint64 SubjId() const { return m_subjId; }

    qint64 StoreFile(const QString& FileName, bool IsLink, bool ArchiveOld, const QString& LinkTable,
                     qint64 SubjId, bool IsCurrent);
    void SaveChangedFile(const QString& TempFileName, qint64 FileId, const QString& LinkTable, qint64 SubjId);
    // Saves the description typed for the shown file; false when it stays
    // unsaved (the user went back to editing, or the save failed and said so).
    bool PostChanges();
    bool HasFiles() const;
    void UpdateButtons();

    // Opens the current file: a link with the desktop, a stored file through
    // its temporary copy; `fromButton` as the Edit button does (a watcher is
    // started for editable, current files), else as a double click does.
    void OpenCurrent(bool fromButton);
    void DeleteSelected();
    void AddFiles(const QStringList& files, bool asLinks);

    // Who takes a changed copy: the main window's changed-files panel. Until
    // one is installed the frame only emits fileChanged.
    static void setChangedFileHandler(std::function<void(const TFileOpenThread::Target&)> handler);
    // How files are handed to the desktop (tests record instead).
    static void setOpener(std::function<bool(const QUrl&)> opener);

    DataGrid* grid() const { return m_grid; }
    qint64 currentId() const;
    TWebPanel* pnlDescription() const { return m_pnlDescription; }
    QMenu* pmGrid() const { return m_pmGrid; }
    // Re-reads the list, staying on the current file (F5).
    void Refresh();
    // The contacts section shows who added or last wrote the current file.
    void GoToCreator();
    void GoToModifier();
    // The registry key of the grid's layout.
    static QString LayoutKey();

Q_SIGNALS:
    void fileChanged(const vcrm::TFileOpenThread::Target& target);
    // Asked to show a contact (the creator or modifier of a file).
    void goToContactRequested(qint64 contactId);

private:
    void buildControls();
    void refreshKeepPosition(qint64 focusId = 0);
    void refreshAfterSave(); // at once, or after the click that moved the user on
    void addFileClicked(bool asLinks);
    void saveToFileClicked();
    // Whether the file the list stands on is still stored; one another user
    // deleted since is said gone and the list read again without it.
    bool currentStillStored();
    void changed(const TFileOpenThread::Target& target);
    void goToContact(const char* field);
    FileStore& store();
    // Reads the shown file's description into the panel (a text held for
    // the file is shown, still to be saved).
    void readDescription();
    // The query and row the description is read into and saved from.
    void makeDescriptionData();

    QString m_linkTable;
    qint64 m_subjId = 0;
    SqlQuery* m_qrFile = nullptr; // owned (child)
    DataGrid* m_grid = nullptr;
    QPlainTextEdit* m_description = nullptr;
    TWebPanel* m_pnlDescription = nullptr;
    QMenu* m_pmGrid = nullptr;
    QAction* m_actGoToCreator = nullptr;
    QAction* m_actGoToModifier = nullptr;
    qint64 m_descriptionId = 0;
    SqlQuery* m_qrDescription = nullptr;      // owned (child)
    ClientDataSet* m_cdDescription = nullptr; // owned (child)
    bool m_posting = false;                   // going back to a file whose text stays unsaved
    bool m_leavingSubject = false;            // the list is about to be read for another record
    bool m_movingRow = false;                 // the user is moving to another file of the list
    // A description typed and left unsaved when the record moved on (he
    // went back to editing, or the save failed): by file, with the row as
    // he read it, shown again when he comes back to the file.
    struct HeldDescription
    {
        SqlQuery* query;      // owned (child)
        ClientDataSet* data;  // owned (child)
        QString text;
    };
    QHash<qint64, HeldDescription> m_held;
    QPushButton* m_btnAddFile = nullptr;
    QPushButton* m_btnAddLink = nullptr;
    QPushButton* m_btnEdit = nullptr;
    QPushButton* m_btnDeleteFile = nullptr;
    QPushButton* m_btnOpenFile = nullptr;
    std::unique_ptr<FileStore> m_store;
    std::vector<std::unique_ptr<TFileOpenThread>> m_watchers;
};

} // namespace vcrm
