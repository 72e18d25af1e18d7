#pragma once

#include "core/sql/TSQLBoundText.h"
#include "forms/IAddInfoFrame.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QToolButton;

namespace vcrm {

class ClientDataSet;
class DataGrid;
class DataSet;
class IScriptCaller;
class ISectionFilterPanel;
class ISectionGroupTree;
class SqlGridAdapter;
class SqlQuery;
class TEventsDispatcher;
class TSQLConditionItem;
class TSQLEngine;
class TSQLFieldItem;
class TSQLFromItem;
class TfrmSectionEditItemTemplate;
class TWebStyleButton;
struct TSQLBoundText;
using TSectionFilterCondition = TSQLBoundText;
struct TSectionInfo;

// The record list of a section: a data grid over a client dataset whose
// SELECT the SQL builder writes at run time from the section's table, its
// standard and additional-information columns and the rights, group, filter
// and id conditions. Sections derive from it, add their own tables, columns
// and conditions in BuildEngine, and name their edit dialog in EditFormClass.
//
// The placeholders a statement may hold (#CONTACTID#, #ID#, #GROUPID#,
// #CUSTOMFILTER#) become bound parameters or SQL our code wrote; no value
// is ever spliced into the text.
class TfmSectionData : public QWidget
{
    Q_OBJECT
public:
    // Makes the section's edit dialog (a TfrmSectionEditItemTemplate
    // descendant) over Owner; the caller frees it.
    using TEditFormClass = std::function<std::unique_ptr<TfrmSectionEditItemTemplate>(QWidget* Owner)>;
    using TPrepareEditFormEvent = std::function<void(TfrmSectionEditItemTemplate& Form)>;
    // Opens a record of another section (the go-to menu); the main window sets it.
    using TGoToSectionHandler = std::function<void(int SectionCode, const QVariant& Id)>;
    // The three statements BuildSQL writes.
    enum TSQLKind { skGrid = 0, skGridRecord = 1, skEditRecord = 2 };

    TfmSectionData(QWidget* Owner, const QString& RegistryKey, int SectionId);
    ~TfmSectionData() override;

    // --- the section's parts, set by the section frame (not owned)
    ISectionGroupTree* GroupsFrame = nullptr;
    ISectionFilterPanel* FilterFrame = nullptr;
    IScriptCaller* ScriptCaller = nullptr;
    TEditFormClass EditFormClass;
    TPrepareEditFormEvent OnPrepareEditForm;
    TGoToSectionHandler OnGoToSection;

    int SectionId() const { return m_sectionId; }
    QString RegistryKey() const { return m_registryKey; }
    bool Initialized() const { return m_initialized; }
    TEventsDispatcher& Dispatcher() const { return *m_dispatcher; }
    TSQLEngine* Engine() const { return m_engine.get(); }
    TSQLFromItem* MainFromItem() const { return m_mainFromItem; }
    TSQLConditionItem* IdCondition() const { return m_idCondition; }
    TSQLConditionItem* GroupCondition() const { return m_groupCondition; }
    TSQLConditionItem* CustomFilterCondition() const { return m_customFilterCondition; }
    TSQLConditionItem* RightsCondition() const { return m_rightsCondition; } // null for administrators
    bool DeleteAllowed() const { return m_deleteAllowed; }
    bool ReadOnly() const { return m_readOnly; }
    int UpdateLock() const { return m_updateLock; }
    bool RefreshPending() const { return m_refreshPending; }
    const QList<QPair<QString, QVariant>>& CopyValues() const { return m_copyValues; }
    const TAddInfoValues& AddInfoValues() const { return m_addInfoValues; }
    const QList<QAction*>& GoToItems() const { return m_goToItems; }

    // --- components
    SqlQuery& GetQuery() const { return *m_qrData; }
    ClientDataSet& GetDataSet() const { return *m_cdData; }
    DataGrid& GetGrid() const { return *m_grdData; }
    TWebStyleButton& btnAddItem() const { return *m_btnAddItem; }
    TWebStyleButton& btnCopyItem() const { return *m_btnCopyItem; }
    TWebStyleButton& btnEditItem() const { return *m_btnEditItem; }
    TWebStyleButton& btnDeleteItem() const { return *m_btnDeleteItem; }
    TWebStyleButton& btnScript() const { return *m_btnScript; }
    QToolButton& btnRefresh() const { return *m_btnRefresh; }
    QMenu& pmnuData() const { return *m_pmnuData; }
    QAction& pmiAddItem() const { return *m_pmiAddItem; }
    QAction& pmiCopyItem() const { return *m_pmiCopyItem; }
    QAction& pmiEditItem() const { return *m_pmiEditItem; }
    QAction& pmiDeleteItem() const { return *m_pmiDeleteItem; }

    TSectionInfo GetSectionInfo() const;
    void SetLookupDataSet(DataSet* Lookup);
    // The caption of the frame showing the list (the section frame passes
    // its own): the title of the printed list and the name of the exported
    // one. Without one, the section's name.
    QString FrameCaption() const;
    // Also the name the user is told the list by (a read of it given up).
    void SetFrameCaption(const QString& Caption);

    // --- selection and the current row
    int GetSelectedCount() const;
    QVariant GetFieldValue(const QString& Name) const;
    qint64 GetCurrentId() const; // -1 when the current row has no id
    qint64 GetSelectedId(int Index) const; // -1 when none
    QString GetSelectedIdsText() const;
    QString GetSelectedNamesText() const;
    bool HasSelection() const;
    // The ids of the selected rows in the order they were selected.
    QList<qint64> GetSelectedIds() const;
    bool GetMultiSelect() const;
    void SetMultiSelect(bool Value);
    bool Locate(const QString& FieldName, const QVariant& Value);
    bool LocateId(qint64 Id);

    virtual void SetReadOnly(bool Value);
    bool GetScriptButtonVisible() const;
    void SetScriptButtonVisible(bool Value);
    bool GetGridButtonsVisible() const;
    void SetGridButtonsVisible(bool Value);
    virtual bool CanAdd() const;
    virtual bool CanEdit() const;
    virtual bool CanDelete() const;
    // The Script... button: the script editor on the section's script; the
    // script is read again when the editor closes with OK.
    virtual bool EditScript();

    // --- the statement
    virtual QString BuildSQL(int Kind);
    virtual QString ExpandMacros(const QString& SQL, const QString& FilterText) const;
    // The records the list shows now (its group, rights and filter) as a
    // condition on the section's table with its values bound: the list's
    // tables and conditions as a sub-select, so that conditions on joined
    // tables keep their meaning. Empty when the list has no condition.
    TSQLBoundText ListCondition();
    // Binds the values of the placeholders and of the filter to a query
    // running a statement of BuildSQL, then SetQueryParameters.
    void BindStatementParameters(SqlQuery& Query);

    // --- lifecycle and reading
    virtual void Initialize();
    virtual void Activate();
    virtual void SaveLayout() const;
    virtual void LoadLayout();
    virtual void Refresh();
    // A reading the list depends on (its groups) failed: the rows shown are
    // of a reading that no longer holds, so the list is closed and says so,
    // as when its own reading fails.
    void CloseUnread();
    virtual void RefreshCurrentRecord();
    virtual void RefreshData();
    virtual void UpdateButtons();
    virtual void PrintGrid();
    virtual void CustomizeColumns();
    void BeginUpdate();
    void EndUpdate();

    // --- record commands
    virtual void AddRecord(bool Copy);
    virtual void EditRecord();
    virtual void DeleteSelected();
    virtual void DeleteRecord(qint64 Id);
    virtual void PutSelectedInGroup(qint64 GroupId);
    virtual void GoToRecord(qint64 Id);
    virtual void BuildGoToMenu();
    virtual void ClearGoToMenu();
    virtual void UpdateGoToMenu();
    virtual void UpdateGoToMenuItem(QAction* Item);
    virtual void GoToMenuItemClick(QAction* Item);

    // Runs a routine of the section's script; its result is not used.
    void RunScriptMethod(const QString& Name, const QVariantList& Params = {});

Q_SIGNALS:
    // A refresh failed and left the list closed: no rows are shown because
    // none could be read.
    void listNotRead();

protected:
    virtual void CreateEngine();
    virtual void BuildEngine(int TypeId);
    virtual void BuildBaseQuery();
    virtual void AddStandardColumns(int TypeId);
    virtual void FreeEngine();
    virtual void EnableConditions(bool SingleRecord);
    // Sections bind the values of their own parameters here.
    virtual void SetQueryParameters(SqlQuery& Query);
    virtual void OpenData();
    virtual void CloseData();
    virtual void DataChanged();
    virtual void UpdateDeleteRight();

    virtual std::unique_ptr<TfrmSectionEditItemTemplate> CreateEditForm();
    virtual void PrepareEditForm(TfrmSectionEditItemTemplate& Form, int Mode, qint64 Id, bool ReadOnly);
    virtual void EditFormPrepared(TfrmSectionEditItemTemplate& Form);
    virtual bool ShowEditForm(int Mode, bool ReadOnly, qint64& Id);
    virtual void LoadCopyValues();
    virtual void LoadAddInfoValues();
    virtual void AddAddInfoValue(const DataSet& Values);
    virtual void ApplyCopyValues(TfrmSectionEditItemTemplate& Form);
    virtual void ApplyAddInfoValues(TfrmSectionEditItemTemplate& Form);
    virtual void DoPrepareEditForm(TfrmSectionEditItemTemplate& Form);

    // A list whose table was written elsewhere while it was hidden (a
    // document added on a company's tab) is read again when shown.
    void showEvent(QShowEvent* event) override;

    void setMainFromItem(TSQLFromItem* Item) { m_mainFromItem = Item; }
    // The statement built anew for the additional fields of TypeId and the
    // grid's columns made from it (a list whose record type changes).
    void RebuildColumns(int TypeId);

private:
    void buildButtons();
    void buildMenu();
    void buildLayout();
    void connectCommands();
    // Whether the current user may change this record (rights table level >= 2).
    bool canWriteRecord(qint64 Id) const;
    void askToPutInGroup(qint64 Id);
    void columnsChanged();

    int m_sectionId;
    QString m_registryKey;
    QString m_frameCaption;
    bool m_initialized = false;
    bool m_readOnly = false;
    bool m_deleteAllowed = false;
    bool m_scriptButtonWanted = false;
    int m_updateLock = 0;
    bool m_refreshPending = false;
    bool m_writtenWhileHidden = false;
    std::unique_ptr<TEventsDispatcher> m_dispatcher;
    std::unique_ptr<TSQLEngine> m_engine;
    std::unique_ptr<SqlGridAdapter> m_gridAdapter;
    TSQLFromItem* m_mainFromItem = nullptr;             // owned by the engine
    TSQLConditionItem* m_idCondition = nullptr;         // owned by the engine
    TSQLConditionItem* m_groupCondition = nullptr;      // owned by the engine
    TSQLConditionItem* m_customFilterCondition = nullptr; // owned by the engine
    TSQLConditionItem* m_rightsCondition = nullptr;     // owned by the engine
    // The filter of the statement BuildSQL wrote last (its parameters).
    std::unique_ptr<TSectionFilterCondition> m_filter;
    // The grid statement as the builder wrote it last, before its placeholders
    // were filled: a column change that alters it reads the list again.
    QString m_gridStatement;
    QList<QPair<QString, QVariant>> m_copyValues;
    TAddInfoValues m_addInfoValues;
    QList<QAction*> m_goToItems; // children of the menu
    DataSet* m_lookupDataSet = nullptr; // not owned

    SqlQuery* m_qrData;          // child
    ClientDataSet* m_cdData;     // child
    DataGrid* m_grdData;         // child
    QWidget* m_pnlDataButtons;   // child
    TWebStyleButton* m_btnAddItem;
    TWebStyleButton* m_btnCopyItem;
    TWebStyleButton* m_btnEditItem;
    TWebStyleButton* m_btnDeleteItem;
    TWebStyleButton* m_btnScript;
    QToolButton* m_iMode;
    QToolButton* m_btnPrint;
    QToolButton* m_btnChooseColumns;
    QToolButton* m_btnCustomizeGrid;
    QToolButton* m_btnRefresh;
    QMenu* m_pmnuData;           // child
    QAction* m_pmiAddItem;
    QAction* m_pmiCopyItem;
    QAction* m_pmiEditItem;
    QAction* m_pmiDeleteItem;
    QAction* m_pmiReferenceSeparator;
    QAction* m_pmiRefreshData;
    QAction* m_pmiSelectAll;
    QAction* m_pmiPrintData;
};

} // namespace vcrm
