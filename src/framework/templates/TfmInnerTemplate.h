#pragma once

#include "core/IEventsListener.h"
#include "forms/IScriptCaller.h"
#include "framework/templates/DetailPageRegistry.h"
#include "framework/templates/TfmBaseTemplate.h"

#include <QModelIndex>

#include <memory>

class QMenu;
class QToolButton;

namespace vcrm {

class DataGrid;
class TDetailsPanel;
class TMessageStrip;
class TSectionAction;
class TSectionScriptCaller;
class TWebStyleButton;
class TfmSectionActionsTemplate;

// The older sections' record list: a data grid on dsMain with the button row
// (add, copy, edit, delete, script, print, columns, grid options, refresh,
// simple/advanced mode), keyboard and mouse shortcuts, the section's actions
// panel and the section script. Descendants set EditForm, the captions and
// CanModify, assign dsMain's dataset and call CreateActionsFrame.
class TfmInnerTemplate : public TfmBaseTemplate, public IEventsListener, public IScriptCaller
{
    Q_OBJECT
public:
    TfmInnerTemplate(QWidget* Owner, const QString& Name);
    ~TfmInnerTemplate() override;

    TfmSectionActionsTemplate* ActionsFrame() const { return m_actionsFrame.get(); }
    bool CanModify = false;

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
    TDetailsPanel& CreateDetailsPanel(int SectionId, std::vector<TDetailPageFactory> OwnPages = {});
    TDetailsPanel* DetailsPanel() const { return m_detailsPanel.get(); }
    TWebPageControl* pcDetail() const { return m_pcDetail; }
    // The pale yellow message strip above the grid, made on first use.
    TMessageStrip& MessageStrip();
    void PrintGrid();
    void SetSimpleMode(bool Simple);

    void AddRecord() override;
    void EditRecord() override;
    void CopyRecord() override;
    void DeleteRecord() override;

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

private:
    class ScriptVariables;
    void buildButtons();
    void runScript(const char* Name);
    void clickIfEnabled(TWebStyleButton* Button);

    std::unique_ptr<TSectionScriptCaller> m_script;
    std::unique_ptr<ScriptVariables> m_variables;
    std::unique_ptr<TfmSectionActionsTemplate> m_actionsFrame;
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
    TMessageStrip* m_messageStrip = nullptr; // child, on first use
};

} // namespace vcrm
