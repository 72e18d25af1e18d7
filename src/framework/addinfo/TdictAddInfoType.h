#pragma once

#include "framework/dictionaries/LookupDictionaries.h"

class QLabel;

namespace vcrm {

class ClientDataSet;
class DataGrid;
class SqlQuery;
class TWebPageControl;
class TWebPanel;
class TWebStyleButton;
class TWebTabSheet;
class TfmSubjectRights;

// The subject types of the sections whose additional fields can be bound to
// record types: the binding table, the subject-type table and the dictionary
// number that picks a subject type.
struct TAddInfoSubjectTypes
{
    int Section = 0;
    QString LinkTable;
    QString TypeTable;
    int Dictionary = 0;
};
// The entry of a section, nullptr for a section without subject types.
const TAddInfoSubjectTypes* FindAddInfoSubjectTypes(int Section);

// The additional-information types (dictionary 32): the list grouped by
// section, and below it the record types each type applies to (with Add and
// Delete of the bindings) and the users and groups who may read and write
// the type's values.
class TdictAddInfoType : public TdictLookup
{
    Q_OBJECT
public:
    explicit TdictAddInfoType(DataSet* Types, QWidget* parent = nullptr);
    ~TdictAddInfoType() override;

    // Reads the record types of the current type, unless they are loaded
    // already; on the access page shows its rights instead.
    void LoadSubjectTypes();
    void ShowTypeRights();
    void UpdateButtons() override;

    void AddRecord() override;
    void EditRecord() override;
    void CopyRecord() override;
    void DeleteRecord() override;

    // The bindings' Add... (picks a record type) and Delete...
    void btnNewTypeClick();
    void btnDeleteTypeClick();

    int LoadedTypeId() const { return m_loadedTypeId; }
    QString SubjTypeLinkTable() const { return m_linkTable; }
    QString SubjTypeTable() const { return m_typeTable; }

    TWebPanel* pnlAdditional() const { return m_pnlAdditional; }
    TWebPageControl* pcAdditional() const { return m_pages; }
    TWebTabSheet* tsSubjectTypes() const { return m_tsSubjectTypes; }
    TWebTabSheet* tsAccess() const { return m_tsAccess; }
    QLabel* pnlMessage() const { return m_pnlMessage; }
    DataGrid* grdSubjectTypes() const { return m_grdSubjectTypes; }
    ClientDataSet* cdAddInfoSubjType() const { return m_cdSubjType; }
    TWebStyleButton* btnNewType() const { return m_btnNewType; }
    TWebStyleButton* btnDeleteType() const { return m_btnDeleteType; }
    TfmSubjectRights* RightsFrame() const { return m_rights; }

    void FormCreate() override;

protected:
    void FormShow() override;
    void FormClose() override;

private:
    void buildLowerPanel();
    // Reloads whatever type is current (after a change of the types).
    void reloadSubjectTypes();
    int currentTypeId() const;

    int m_loadedTypeId = -1;
    QString m_linkTable;
    QString m_typeTable;
    TWebPanel* m_pnlAdditional = nullptr;
    TWebPageControl* m_pages = nullptr;
    TWebTabSheet* m_tsSubjectTypes = nullptr;
    TWebTabSheet* m_tsAccess = nullptr;
    QLabel* m_pnlMessage = nullptr;
    DataGrid* m_grdSubjectTypes = nullptr;
    SqlQuery* m_qrSubjType = nullptr;
    ClientDataSet* m_cdSubjType = nullptr;
    TWebStyleButton* m_btnNewType = nullptr;
    TWebStyleButton* m_btnDeleteType = nullptr;
    TfmSubjectRights* m_rights = nullptr; // created on first use
};

} // namespace vcrm
