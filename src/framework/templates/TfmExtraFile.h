#pragma once

#include "framework/templates/TfmExtraTemplate.h"

#include <functional>

class QListWidget;
class QPushButton;

namespace vcrm {

// The extra tab listing the attached files the user opened from the database
// and changed on disk, offered for storing back ("Save...") or dropping
// ("Don't save...").
class TfmExtraFile : public TfmExtraTemplate
{
    Q_OBJECT
public:
    // Stores a changed file back into the database (the attached-files
    // frame's SaveChangedFile); throws Error when it cannot.
    using TFileSaver = std::function<void(const QString& FilePath, qint64 FileId, const QString& LinkTable,
                                          qint64 RecordId)>;
    static void SetFileSaver(TFileSaver Saver);
    // Reloads the file lists of the open sections after files were stored.
    static void SetFilesSavedHandler(std::function<void()> Handler);

    explicit TfmExtraFile(TWebTabSheet* Sheet);
    ~TfmExtraFile() override;

    QListWidget* lbFileNames() const { return m_lbFileNames; }
    QListWidget* LbFiles() const { return m_lbFiles; }
    QListWidget* lbFileTable() const { return m_lbFileTable; }
    QPushButton* btnSave() const { return m_btnSave; }
    QPushButton* btnSaveAll() const { return m_btnSaveAll; }
    QPushButton* btnDontSave() const { return m_btnDontSave; }
    QPushButton* btnDontSaveAll() const { return m_btnDontSaveAll; }

    void UpdateControls() override;
    void UpdateTab() override;
    // Lists a changed file once, however often it changes.
    void AddFile(const QString& FilePath, const QString& Caption, qint64 RecordId, const QString& LinkTable,
                 qint64 FileId);
    int FileCount() const;

    void btnSaveClick();
    void btnSaveAllClick();
    void btnDontSaveClick();
    void btnDontSaveAllClick();

private:
    void removeEntry(int Row);
    void afterChange(bool SelectAllLeft);

    QListWidget* m_lbFileNames;
    QListWidget* m_lbFiles;
    QListWidget* m_lbFileTable;
    QPushButton* m_btnSave;
    QPushButton* m_btnSaveAll;
    QPushButton* m_btnDontSave;
    QPushButton* m_btnDontSaveAll;
};

} // namespace vcrm
