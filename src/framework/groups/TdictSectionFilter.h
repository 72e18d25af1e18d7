#pragma once

#include "framework/dictionaries/TdictTemplate.h"

namespace vcrm {

class ClientDataSet;
class SqlQuery;

// The administrators' list of filter definitions (cm_SectionFilter), grouped
// by section: add, edit, copy and delete through the definition's edit
// dialog, and save a definition to or create one from a .vfl file. A
// dictionary window (number 57 of the dispatcher); "Configure filters" of a
// section's filter panel opens it narrowed to that section.
class TdictSectionFilter : public TdictTemplate
{
    Q_OBJECT
public:
    explicit TdictSectionFilter(QWidget* parent = nullptr);
    ~TdictSectionFilter() override;

    ClientDataSet& GetDataSet() const { return *m_cdSectionFilter; }
    // Narrows the list to one section's definitions (above 0), or shows them
    // all; new definitions then belong to that section.
    void SetSectionId(int SectionId);
    int SectionId() const { return m_sectionId; }

    bool CanAdd() const;
    bool CanChange() const;
    void UpdateButtons() override;
    void Refresh() override;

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

    // The record operations of the template are the definition's: the
    // buttons, keys, double click and scripts all reach the edit dialog.
    void AddRecord() override;
    void EditRecord() override;
    void CopyRecord() override;
    void DeleteRecord() override;
    bool grdDataKeyDown(int key, Qt::KeyboardModifiers modifiers) override;
    // The template's steps, then the list's own captions (the dispatcher
    // sets the same ones on every request).
    void FormCreate() override;

    TWebStyleButton* btnSaveToFile() const { return m_btnSaveToFile; }
    TWebStyleButton* btnLoadFromFile() const { return m_btnLoadFromFile; }

private:
    void buildColumns();
    void promptSave();
    void promptLoad();

    int m_sectionId = -1;
    SqlQuery* m_qrSectionFilter;              // child
    ClientDataSet* m_cdSectionFilter;         // child
    TWebStyleButton* m_btnSaveToFile = nullptr; // child of pnlButtons
    TWebStyleButton* m_btnLoadFromFile = nullptr;
};

// Registers the list as dictionary number 57 (the dispatcher's table).
void RegisterSectionFilterDictionary();

// "Configure filters": the list of one section's definitions through the
// dispatcher, for editing; the narrowing goes again afterwards, also when
// the request fails.
void ShowSectionFilterDictionary(int SectionId);

} // namespace vcrm
