#pragma once

#include <QDialog>

class QPushButton;

namespace vcrm {

class ClientDataSet;
class DataGrid;
class SqlQuery;

// The administrators' list of filter definitions (cm_SectionFilter), grouped
// by section: add, edit, copy and delete through the definition's edit
// dialog, and save a definition to or create one from a .vfl file. Its own
// window until the dictionary template takes it over.
class TdictSectionFilter : public QDialog
{
    Q_OBJECT
public:
    // SectionId > 0 shows only that section's definitions.
    explicit TdictSectionFilter(int SectionId = -1, QWidget* parent = nullptr);
    ~TdictSectionFilter() override;

    ClientDataSet& GetDataSet() const { return *m_cdSectionFilter; }
    DataGrid& Grid() const { return *m_grid; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool Value);

    bool CanAdd() const;
    bool CanChange() const;
    void UpdateButtons();
    void Refresh();

    // Mode 0 new, 1 edit, 2 copy; true when the dialog ended with OK and the
    // row was written.
    bool EditFilter(const QString& Caption, int Mode);
    bool AddFilter();
    bool EditCurrentFilter();
    bool CopyFilter();
    bool DeleteFilter();
    // The current definition into a file, and a new definition from one
    // (confirmed in the edit dialog first). A file that cannot be read says
    // why and creates nothing.
    void SaveFilterToFile(const QString& FileName);
    bool LoadFilterFromFile(const QString& FileName);
    // The proposed file name of the current row (section and caption).
    QString ProposedFileName() const;

    QPushButton& btnAdd() const { return *m_btnAdd; }
    QPushButton& btnEdit() const { return *m_btnEdit; }
    QPushButton& btnCopy() const { return *m_btnCopy; }
    QPushButton& btnDelete() const { return *m_btnDelete; }
    QPushButton& btnSave() const { return *m_btnSave; }
    QPushButton& btnLoad() const { return *m_btnLoad; }

private:
    void buildControls();
    void promptSave();
    void promptLoad();

    int m_sectionId;
    bool m_readOnly = false;
    SqlQuery* m_qrSectionFilter;          // child
    ClientDataSet* m_cdSectionFilter;     // child
    DataGrid* m_grid;                     // child
    QPushButton* m_btnAdd;
    QPushButton* m_btnEdit;
    QPushButton* m_btnCopy;
    QPushButton* m_btnDelete;
    QPushButton* m_btnRefresh;
    QPushButton* m_btnSave;
    QPushButton* m_btnLoad;
};

// "Configure filters": the list of one section's definitions, modal.
void ShowSectionFilterDictionary(int SectionId, QWidget* Parent);

} // namespace vcrm
