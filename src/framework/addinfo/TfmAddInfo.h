#pragma once

#include "core/sql/TSQLBoundText.h"
#include "forms/TfrmEditTemplate.h"
#include "framework/addinfo/AddInfoFieldStore.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QMenu;
class QSpinBox;
class QToolButton;

namespace vcrm {

class ClientDataSet;
class DataGrid;
class SqlQuery;
class TEventsDispatcher;
class TWebStyleButton;
class TfrmAddInfoEdit;

// The additional-information page of a record: every value of the record
// whose type the user may read, with its field name, its value as text and
// whether the record's edit form shows it; values are added, copied, edited
// and deleted one by one in TfrmAddInfoEdit. After every change the frame
// sends event 500 (seAddInfoChanged) through its Dispatcher.
//
// The list writes through AddInfoFieldStore, the path the record's edit form
// writes through too: a value of a type the user may not write is refused
// there, whoever asks.
class TfmAddInfo : public QWidget
{
    Q_OBJECT
public:
    explicit TfmAddInfo(QWidget* parent = nullptr);
    ~TfmAddInfo() override;

    // The section's value table and code; editable again.
    void SetInfoTable(const QString& TableName, int SectionCode);
    // Reads the values of record Id.
    void SetSubjectId(qint64 Id);
    void UpdateButtons();

    QString InfoTable() const { return m_infoTable; }
    int SectionCode() const { return m_sectionCode; }
    qint64 SubjId() const { return m_subjId; }
    bool Editable = true;
    // The user's right on a type; by default the logged-in user's.
    AddInfoFieldStore::RightsOf Rights;

    TEventsDispatcher& Dispatcher() const { return *m_dispatcher; }
    TfrmAddInfoEdit* EditForm() const { return m_editForm; }
    // Creates the dialog on first use and opens the types list.
    TfrmAddInfoEdit* CreateEditForm();
    AddInfoFieldStore& Store();

    DataGrid* grdInfo() const { return m_grid; }
    ClientDataSet* cdAddInfo() const { return m_cdAddInfo; }
    QWidget* pnlButtons() const { return m_pnlButtons; }
    TWebStyleButton* btnNew() const { return m_btnNew; }
    TWebStyleButton* btnCopy() const { return m_btnCopy; }
    TWebStyleButton* btnEdit() const { return m_btnEdit; }
    TWebStyleButton* btnDelete() const { return m_btnDelete; }
    QMenu* pmnuInfo() const { return m_pmnuInfo; }

    // The commands of the buttons and the menu.
    void AddRecord();
    void CopyRecord();
    void EditRecord();
    void DeleteRecord();
    void Refresh();

    // The registry key of the grid's layout (a key of its own).
    static QString LayoutKey();
    // The text of a value as the list shows it.
    static QString ValueText(int FieldDataType, int SystemDictionary, const QVariant& StringValue,
                             const QVariant& IntValue, const QVariant& FloatValue, const QVariant& DateValue,
                             const QVariant& DictionaryValue);

private:
    void buildControls();
    void writeRow(DataSet& row);
    void changed(const QVariant& code);

    QString m_infoTable;
    int m_sectionCode = 0;
    TSQLBoundText m_readFilter; // the types the user may read, bound on every open
    qint64 m_subjId = 0;
    std::unique_ptr<TEventsDispatcher> m_dispatcher;
    std::unique_ptr<AddInfoFieldStore> m_store;
    QPointer<TfrmAddInfoEdit> m_editForm; // child
    SqlQuery* m_qrAddInfo = nullptr;      // child
    ClientDataSet* m_cdAddInfo = nullptr; // child
    DataGrid* m_grid = nullptr;
    QWidget* m_pnlButtons = nullptr;
    TWebStyleButton* m_btnNew = nullptr;
    TWebStyleButton* m_btnCopy = nullptr;
    TWebStyleButton* m_btnEdit = nullptr;
    TWebStyleButton* m_btnDelete = nullptr;
    QMenu* m_pmnuInfo = nullptr;
    QAction* m_actNew = nullptr;
    QAction* m_actCopy = nullptr;
    QAction* m_actEdit = nullptr;
    QAction* m_actDelete = nullptr;
};

// One value of the record: its type, chosen among the types of the section
// the user may write, a value editor of the type's data type and whether the
// record's edit form shows it. OK asks the write right again.
class TfrmAddInfoEdit : public TfrmEditTemplate
{
    Q_OBJECT
public:
    explicit TfrmAddInfoEdit(TfmAddInfo* AddInfoFrame);

    TfmAddInfo* AddInfoFrame() const { return m_frame; }
    int SystemDictionaryIndex() const { return m_systemDictionaryIndex; }

    // Shows the editor of the row's data type (a lookup's list filled).
    void ShowValueEditor();
    // The type lookup's "..." (the types, number 32) and the value's "..."
    // (the user dictionary's values, 48, or the system dictionary).
    void PickType();
    void PickValue();

    QComboBox* edtInfoType() const { return m_type; }
    QLineEdit* edtString() const { return m_string; }
    QSpinBox* edtInt() const { return m_int; }
    QDoubleSpinBox* edtFloat() const { return m_float; }
    QDateEdit* edtDate() const { return m_date; }
    QComboBox* edtDictionaryEdit() const { return m_lookup; }
    QCheckBox* chkShowInEdit() const { return m_showInEdit; }

    void btnOKClick() override;

protected:
    void FormShow() override;

private:
    void fillTypes();
    void typeChosen(int typeId);
    void fillLookup(int FieldDataType, int CustomDictionary, int SystemDictionary);
    // The visible editor's value, Null when empty.
    QVariant editorValue() const;
    void loadEditor();

    TfmAddInfo* m_frame; // the parent
    int m_systemDictionaryIndex = -1;
    bool m_loading = false;
    QComboBox* m_type = nullptr;
    QToolButton* m_btnType = nullptr;
    QLineEdit* m_string = nullptr;
    QSpinBox* m_int = nullptr;
    QDoubleSpinBox* m_float = nullptr;
    QDateEdit* m_date = nullptr;
    QComboBox* m_lookup = nullptr;
    QToolButton* m_btnDictionary = nullptr;
    QCheckBox* m_showInEdit = nullptr;
};

} // namespace vcrm
