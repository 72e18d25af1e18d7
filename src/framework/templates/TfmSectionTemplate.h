#pragma once

#include "controls/TWebTabSheet.h"
#include "core/IEventsListener.h"
#include "forms/IScriptCaller.h"
#include "framework/groups/TfmItemGroups.h"
#include "framework/templates/DetailPageRegistry.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QSplitter;
class QPushButton;
class QVBoxLayout;

namespace vcrm {

class ISectionFilterPart;
class ISectionGroupTree;
class ISectionGroupsPart;
class TEventsDispatcher;
class TDetailsPanel;
class TMessageStrip;
class TUnreadListNotice;
class TSectionScriptCaller;
class TWebPageControl;
class TWebPanel;

class TfmSectionActionsTemplate;
class TfmSectionData;
class TfmSectionReportsTemplate;
class TSectionAction;
struct TSectionInfo;

// The frame of the newer sections, assembled from parts: a left column with
// the caption and four collapsible panels (actions, groups, filter,
// reports), a right column with a message strip, the record list and a
// details panel with its pages, and an OK/Cancel strip for the selection
// dialogs. It creates and wires the parts, listens to their events, runs the
// section script and keeps the layout in the settings store.
//
// A section derives from it, names itself (setObjectName: the key of its
// script), sets DataFrameClass to make its own record list and adds its
// detail pages; then Initialize, Activate and ShowIn.
class TfmSectionTemplate : public QWidget, public IEventsListener, public IScriptCaller
{
    Q_OBJECT
    Q_PROPERTY(QObject* Data READ dataObject)
public:
    using TDataFrameClass =
        std::function<std::unique_ptr<TfmSectionData>(QWidget* Owner, const QString& Key, int SectionId)>;
    using TGroupsFrameClass = std::function<std::unique_ptr<ISectionGroupsPart>(QWidget* Parent, int SectionId)>;
    using TFilterFrameClass = std::function<std::unique_ptr<ISectionFilterPart>(
        QWidget* Parent, ISectionGroupTree* Groups, int SectionId)>;
    // Other group tree and filter panel classes for every section (tests);
    // by default the program's own.
    static void SetDefaultPartClasses(TGroupsFrameClass Groups, TFilterFrameClass Filter);
    // The detail pages other subsystems and plugins add come from the
    // DetailPageRegistry (see CreateDetailsPanel).

    TfmSectionTemplate(QWidget* Owner, const QString& KeyName, int SectionId);
    ~TfmSectionTemplate() override;

    // --- set by sections before Initialize
    TDataFrameClass DataFrameClass;
    TGroupsFrameClass GroupsFrameClass;
    TFilterFrameClass FilterFrameClass;

    bool Initialized() const { return m_initialized; }
    int SectionId() const { return m_sectionId; }
    int Mode() const { return m_mode; }
    const QString& KeyPrefix() const { return m_keyPrefix; }
    int MessageType() const;
    bool ReadOnly() const { return m_readOnly; }

    // --- the parts
    TfmSectionData* Data() const { return m_data.get(); }
    ISectionGroupsPart* GroupsFrame() const { return m_groups.get(); }
    TfmSectionActionsTemplate* Actions() const { return m_actions.get(); }
    ISectionFilterPart* Filter() const { return m_filter.get(); }
    TfmSectionReportsTemplate* Reports() const { return m_reports.get(); }
    TWebTabSheet* GroupsPage() const { return m_groupsPage; }
    TfmItemGroups* ItemGroupsFrame() const { return m_itemGroupsFrame; }
    // The pages of pcDetails that are made on first show: the section's own
    // (OwnPages) and those registered for its code, told the current record
    // while active. Made once: a section with pages of its own calls it
    // before Initialize, which makes it for every other section.
    TDetailsPanel& CreateDetailsPanel(std::vector<TDetailPageFactory> OwnPages = {});
    TDetailsPanel* DetailsPanel() const { return m_detailsPanel.get(); }

    // --- components
    QWidget* pnlLeft() const { return m_pnlLeft; }
    QSplitter* spLeft() const { return m_spLeft; }
    QSplitter* spColumn() const { return m_spColumn; }
    TWebPanel* pnlActions() const { return m_pnlActions; }
    TWebPanel* pnlGroups() const { return m_pnlGroups; }
    TWebPanel* pnlFilter() const { return m_pnlFilter; }
    TWebPanel* pnlReports() const { return m_pnlReports; }
    TMessageStrip* pnlMessageMain() const { return m_pnlMessageMain; }
    QLabel* lblInformationMessage() const { return m_lblInformationMessage; }
    QLabel* lblFrameCaption() const { return m_lblFrameCaption; }
    TWebPageControl* pcMain() const { return m_pcMain; }
    TWebTabSheet* tsData() const { return m_tsData; }
    QWidget* pnlGridAndButtons() const { return m_pnlGridAndButtons; }
    QSplitter* spDetails() const { return m_spDetails; }
    TWebPanel* pnlDetails() const { return m_pnlDetails; }
    TWebPageControl* pcDetails() const { return m_pcDetails; }
    QWidget* pnlMainButtons() const { return m_pnlMainButtons; }
    QPushButton* btnOk() const { return m_btnOk; }
    QPushButton* btnCancel() const { return m_btnCancel; }

    virtual TSectionInfo GetSectionInfo() const;
    virtual void SetMode(int Mode);
    virtual bool GetCaptionVisible() const;
    virtual void SetCaptionVisible(bool Value);
    virtual QString GetCaption() const;
    virtual void SetCaption(const QString& Value);
    virtual QPixmap GetCaptionBitmap() const;
    virtual void SetCaptionBitmap(const QPixmap& Value);
    virtual QString GetDetailsCaption() const;
    virtual void SetDetailsCaption(const QString& Value);
    virtual void SetMessageType(int Value);
    virtual QString GetMessageText() const;
    virtual void SetMessageText(const QString& Value);
    virtual bool GetLeftPanelVisible() const;
    virtual void SetLeftPanelVisible(bool Value);
    virtual bool GetActionsVisible() const;
    virtual void SetActionsVisible(bool Value);
    virtual bool GetGroupsVisible() const;
    virtual void SetGroupsVisible(bool Value);
    virtual bool GetFilterVisible() const;
    virtual void SetFilterVisible(bool Value);
    virtual bool GetReportsVisible() const;
    virtual void SetReportsVisible(bool Value);
    virtual bool GetDetailsVisible() const;
    virtual void SetDetailsVisible(bool Value);
    virtual bool GetShowTabs() const;
    virtual void SetShowTabs(bool Value);
    virtual TWebTabSheet* GetActiveDetailsPage() const;
    virtual void SetActiveDetailsPage(TWebTabSheet* Page);
    virtual int GetDetailsPageIndex() const;
    virtual void SetDetailsPageIndex(int Index);
    virtual QString GetActiveDetailsPageCaption() const;
    virtual void SetReadOnly(bool Value);
    // Gives the panels of the left column and the details panel their share
    // of the height after a panel was opened, closed, shown or hidden.
    virtual void RealignSplitters(QWidget* Changed);

    virtual void RecordChanged();
    virtual void PrepareReportParams();
    void HandleEvent(int Code, const QVariant& Value, QObject* Sender) override;

    virtual void Initialize();
    virtual void Activate();
    virtual void SaveLayout() const;
    virtual void LoadLayout();
    virtual void UpdateControls();
    virtual void ShowIn(QWidget* Parent);
    virtual void ExecuteAction(TSectionAction* Action);
    // The script routine for the details page now shown.
    void DetailsPageChanged();

    // --- IScriptCaller
    QString GetScriptObjectName() const override;
    QString GetDefaultScript() const override;
    IAddInfoFrame* GetTypeFrame() const override { return nullptr; }
    ScriptEngine& GetScripter() override;
    QString GetScriptText() const override;
    void SetScriptText(const QString& Text) override;
    QVariant RunScriptMethod(const QString& Name, const QVariantList& Params) override;

protected:
    virtual void CreateDataFrame();
    virtual void FreeDataFrame();
    virtual void CreateActionsFrame();
    virtual void FreeActionsFrame();
    virtual void CreateGroupsFrame();
    virtual void FreeGroupsFrame();
    virtual void CreateFilterFrame();
    virtual void FreeFilterFrame();
    virtual void CreateReportsFrame();
    virtual void FreeReportsFrame();
    virtual void Subscribe();
    virtual void Unsubscribe();
    virtual void CreateGroupsPage();
    virtual void FreeGroupsPage();
    // The list of the record's groups on the groups page, made on first use.
    virtual TfmItemGroups* CreateItemGroupsFrame(TWebTabSheet* Page);
    virtual void RefreshItemGroups();
    // The standard script objects and, for the Documents section, the list
    // as "SectionData"; run whenever the script text is set.
    virtual void RegisterScriptObjects();
    void DoRecordChange();

    void btnOkClick();

private:
    void buildLayout();
    QObject* dataObject() const;
    void runScript(const char* Name, const QVariantList& Params = {});
    QList<TEventsDispatcher*> dispatchers() const;

    bool m_initialized = false;
    bool m_destroying = false;
    int m_sectionId;
    int m_mode = 0;
    QString m_keyPrefix;
    bool m_readOnly = false;
    bool m_captionSet = false; // the caption labels show "--" until the section names itself
    std::unique_ptr<TSectionScriptCaller> m_script;
    std::unique_ptr<TfmSectionActionsTemplate> m_actions;
    std::unique_ptr<ISectionGroupsPart> m_groups;
    std::unique_ptr<ISectionFilterPart> m_filter;
    std::unique_ptr<TfmSectionReportsTemplate> m_reports;
    std::unique_ptr<TfmSectionData> m_data;
    QPointer<TWebTabSheet> m_groupsPage;
    QPointer<TfmItemGroups> m_itemGroupsFrame;
    std::unique_ptr<TDetailsPanel> m_detailsPanel;

    QWidget* m_pnlLeft;
    QSplitter* m_spLeft;
    QSplitter* m_spColumn;
    QWidget* m_pnlCaption;
    QLabel* m_imgCaption;
    QLabel* m_lblFrameCaption;
    QLabel* m_lblFrameCaptionShadow;
    TWebPanel* m_pnlActions;
    TWebPanel* m_pnlGroups;
    TWebPanel* m_pnlFilter;
    TWebPanel* m_pnlReports;
    QWidget* m_pnlRight;
    TMessageStrip* m_pnlMessageMain;
    TUnreadListNotice* m_unreadNotice = nullptr; // child, with the data frame
    QLabel* m_lblInformationMessage;
    TWebPageControl* m_pcMain;
    TWebTabSheet* m_tsData;
    QSplitter* m_spDetails;
    QWidget* m_pnlGridAndButtons;
    TWebPanel* m_pnlDetails;
    TWebPageControl* m_pcDetails;
    QWidget* m_pnlMainButtons;
    QPushButton* m_btnOk;
    QPushButton* m_btnCancel;
};

} // namespace vcrm
