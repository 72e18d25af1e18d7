#pragma once

#include "core/IEventsListener.h"
#include "forms/EditFormRoutines.h"
#include "forms/IScriptCaller.h"
#include "framework/templates/DetailPageRegistry.h"
#include "framework/templates/TfmBaseTemplate.h"

#include <QModelIndex>
#include <QPointer>

#include <memory>
#include <optional>

class QMenu;
class QToolButton;

namespace vcrm {

struct GridCellStyle;
class DataGrid;
class DataSet;
class TDetailsPanel;
class TWebPanel;
class TMessageStrip;
class TUnreadListNotice;
class TSectionAction;
class TSectionScriptCaller;
class TWebStyleButton;
class TfmGroupsTemplate;
class TfmSectionActionsTemplate;

// The older sections' record list: a data grid on dsMain with the button row
// (add, copy, edit, delete, script, print, columns, grid options, refresh,
// simple/advanced mode), keyboard and mouse shortcuts, the section's actions
// panel and the section script.
//
// The set-up has two steps. The constructor builds the frame; the section
// then makes its grid columns, assigns dsMain's dataset, names its
// RightsTable, sets EditForm and the captions and calls CreateActionsFrame.
// Initialize (once, when the columns exist) restores the grid layout and its
// simple/advanced mode under the key the section names, reads the frame's
// script and runs its "OnCreate". From then on every change of the current
// row recomputes RecordEditable, updates the buttons and calls
// RecordChanged: sections override RecordChanged and never follow the
// dataset's cursor themselves. The destructor runs "OnDestroy" and stores
// the layout.
class TfmInnerTemplate : public TfmBaseTemplate, public IEventsListener, public IScriptCaller
{
    Q_OBJECT
public:
    TfmInnerTemplate(QWidget* Owner, const QString& Name);
    ~TfmInnerTemplate() override;

    TfmSectionActionsTemplate* ActionsFrame() const { return m_actionsFrame.get(); }
    // The current record may be changed (edited writable, deleted). Kept by
    // the current-row hook from RightsTable; without a rights table it stays
    // as the section sets it.
    bool RecordEditable = false;
    // The section's rights table (cm_admCompanyRight ...): a user who is not
    // an administrator may change a record when his rights on it are above
    // read.
    QString RightsTable;

    // The second step of the set-up (see above). LayoutKey is a key below
    // the program's settings root; empty: the frame's name + "\grdData".
    virtual void Initialize(const QString& LayoutKey = QString());
    bool Initialized() const { return m_initialized; }
    const QString& LayoutKey() const { return m_layoutKey; }
    // The grid's layout with its mode, under LayoutKey.
    virtual void SaveLayout() const;
    virtual void LoadLayout();

    DataGrid* grdData() const { return m_grdData; }
    QWidget* pnlButtonArea() const { return m_pnlButtonArea; }
    TWebStyleButton* btnNew() const { return m_btnNew; }
    TWebStyleButton* btnCopy() const { return m_btnCopy; }
    TWebStyleButton* btnEdit() const { return m_btnEdit; }
    TWebStyleButton* btnDelete() const { return m_btnDelete; }
    TWebStyleButton* btnScript() const { return m_btnScript; }
    QToolButton* iMode() const { return m_iMode; }
    QToolButton* btnPrint() const { return m_btnPrint; }
    QToolButton* btnChooseSalesColumn() const { return m_btnChooseSalesColumn; }
    QToolButton* btnCustomizeSalesGrid() const { return m_btnCustomizeSalesGrid; }
    QToolButton* btnRefresh() const { return m_btnRefresh; }
    QMenu* pmGrid() const { return m_pmGrid; }

    // --- selection
    virtual int GetSelectedCount() const;
    virtual QModelIndex GetSelectedNode(int Index) const;
    virtual QModelIndex GetFirstSelectedNode() const;
    virtual void SelectSingleNode(const QModelIndex& Node);
    virtual QVariant GetFieldValue(const QString& Name) const;
    virtual qint64 GetCurrentId() const; // -1 when the row has none
    virtual qint64 GetSelectedId(int Index) const;
    virtual QString GetSelectedIdsText() const;
    virtual QString GetSelectedNamesText() const;
    virtual bool HasSelection() const;

    void HandleEvent(int Code, const QVariant& Value, QObject* Sender) override;
    virtual void ExecuteAction(TSectionAction* Action);
    // An empty hook: sections react to a new current record here.
    virtual void RecordChanged();
    virtual void UpdateButtons();
    virtual void RefreshKeepPosition();
    // The section's group tree, whose counts follow the records that leave
    // the list; null for a section without one.
    virtual TfmGroupsTemplate* Groups() const { return nullptr; }
    virtual void EditScript();
    virtual void CreateActionsFrame(int SectionId);
    virtual void FreeActionsFrame();
    // The script routine for a changed details page (sections call it).
    void DetailsPageChanged();

    // The detail pages below the grid, on pcDetail: the section's own pages
    // (OwnPages) and those registered for SectionId, in the order and
    // visibility the user keeps under the frame's name + "\Pages"; each made
    // on first show and told the record by DetailsPanel()->RecordChanged.
    // A change of the page runs DetailsPageChanged. Made once.
    // FirstPage: the key of the page the section opens on (empty: the first).
    TDetailsPanel& CreateDetailsPanel(int SectionId, std::vector<TDetailPageFactory> OwnPages = {},
                                      const QString& FirstPage = QString());
    TDetailsPanel* DetailsPanel() const { return m_detailsPanel.get(); }
    TWebPageControl* pcDetail() const { return m_pcDetail; }
    // The provider pages (DetailPageRegistry) are told the current record
    // and the selected ids when it changes and when one becomes active.
    void RefreshProviderPages();
    // The captioned panel holding pcDetail (" History" until a section
    // names its record there); null before CreateDetailsPanel.
    TWebPanel* wpDetail() const { return m_wpDetail; }
    void SetDetailsCaption(const QString& Caption);
    // " History: " and the Name of the list's current row; " History" for a
    // list closed or without rows.
    static QString HistoryCaption(const DataSet& List);
    // The details caption of the list's current row (HistoryCaption); a row
    // being edited keeps the caption it had.
    void ShowHistoryCaption(const DataSet& List);
    // The pale yellow message strip above the grid, made on first use.
    TMessageStrip& MessageStrip();
    void PrintGrid();
    void SetSimpleMode(bool Simple);
    // The background of the group rows of level Level (0: the outermost).
    static QColor grdDataGetLevelColor(int Level);

    void AddRecord() override;
    void EditRecord() override;
    void CopyRecord() override;
    void DeleteRecord() override;
    // The table the section's records are stored in (the one its details
    // panel was made for); empty when none.
    virtual QString RecordTable() const { return m_recordTable; }

    // --- IScriptCaller
    QString GetScriptObjectName() const override;
    QString GetDefaultScript() const override;
    IAddInfoFrame* GetTypeFrame() const override { return nullptr; }
    ScriptEngine& GetScripter() override;
    QString GetScriptText() const override;
    void SetScriptText(const QString& Text) override;
    QVariant RunScriptMethod(const QString& Name, const QVariantList& Params) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Called for every painted cell of grdData after the template's own
    // styling (the common row colours, the group levels): a section adds its
    // own colours and texts here rather than replacing the grid's hook.
    virtual void StyleDataCell(GridCellStyle& Cell);
    // RecordEditable for the current record: True for an administrator,
    // otherwise the user's rights on it in RightsTable above read (False
    // without a record); untouched without a rights table.
    virtual void UpdateRecordEditable();
    // Whether the list's current record is still stored. The list shows its
    // rows as it read them: a dialog opened on one another user deleted
    // since would take the user's typing for nothing. When it is gone the
    // user is told, and the list and its group tree are read again.
    bool CurrentRecordStillStored();
    // The current record as CurrentRecordStillStored has just found it, for
    // an Edit that runs the section's OnBeforeUpdate script before its
    // dialog: while the result lives the dialog asks no second time.
    RowFoundStored CurrentRecordFoundStored();
    // The last step of the current-row hook, after RecordChanged: the current
    // record's editable flag and id (0 without a record), for what shows the
    // record's details; the template hands them to its details panel, so an
    // override calls this one too.
    virtual void CurrentRecordChanged(bool Editable, qint64 Id);
    // The current-row hook; Force runs it also when the row is the same.
    void CurrentRowChanged(bool Force = false);

private:
    // A reading of the list failed: a list left closed says so, and the
    // details panel names no row of it.
    void listNotRead();
    void buildButtons();
    void followDataSet();
    void runScript(const char* Name);
    void clickIfEnabled(TWebStyleButton* Button);
    void refreshProviderPagesLater();
    void gridClickEnded();

    std::unique_ptr<TSectionScriptCaller> m_script;
    std::unique_ptr<TfmSectionActionsTemplate> m_actionsFrame;
    bool m_initialized = false;
    QString m_layoutKey;
    QPointer<DataSet> m_followed;             // the dataset whose cursor the hook follows
    QList<QMetaObject::Connection> m_rowSignals;
    std::optional<qint64> m_lastRowId;        // the row the hook last saw (-1: none)
    int m_rowHookPaused = 0;
    DataGrid* m_grdData;
    QWidget* m_pnlButtonArea;
    TWebStyleButton* m_btnNew;
    TWebStyleButton* m_btnCopy;
    TWebStyleButton* m_btnEdit;
    TWebStyleButton* m_btnDelete;
    TWebStyleButton* m_btnScript;
    QToolButton* m_iMode;
    QToolButton* m_btnPrint;
    QToolButton* m_btnChooseSalesColumn;
    QToolButton* m_btnCustomizeSalesGrid;
    QToolButton* m_btnRefresh;
    QMenu* m_pmGrid;
    std::unique_ptr<TDetailsPanel> m_detailsPanel;
    TWebPageControl* m_pcDetail = nullptr; // child, with the panel
    TWebPanel* m_wpDetail = nullptr;       // child, holds m_pcDetail
    int m_sectionBit = -1;                 // the section's bit for the provider pages
    QString m_recordTable;                 // the section's table, with its details panel
    bool m_providerRefreshQueued = false;     // a call to the provider pages is posted
    bool m_gridPressed = false;               // the left button is down on the rows
    bool m_providerRefreshAfterClick = false; // the pages are told on its release
    TMessageStrip* m_messageStrip = nullptr; // child, on first use
    TUnreadListNotice* m_unreadNotice = nullptr; // child
};

} // namespace vcrm
