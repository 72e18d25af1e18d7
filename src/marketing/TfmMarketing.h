#pragma once

#include "core/sql/TSQLBoundText.h"
#include "customers/TSectionListRule.h"
#include "framework/templates/TfmInnerTemplate.h"

class QAction;
class QCheckBox;

namespace vcrm {

class TWebPanel;
class TWebStyleButton;
class TfmEventAudience;
class TfmGroupsTemplate;
class TfmMarketingGantt;
class TfmSectionFilterTemplate;
class TfmSectionReportsTemplate;
class TfrmMarketingEdit;

// The Marketing section: the tree of campaign groups, the campaigns the user
// may read in the chosen group narrowed by the filter box, and the detail
// pages of the current campaign (profile, team, products, target audience,
// stages, Gantt chart, groups, files, description, access rights). The list
// is read again only when its statement, its values or the group changed.
class TfmMarketing : public TfmInnerTemplate
{
    Q_OBJECT
public:
    explicit TfmMarketing(QWidget* Owner);
    ~TfmMarketing() override;

    // Set from construction until Start; the list is not read meanwhile.
    bool Initializing = true;
    // True while the section writes figures into the campaign row itself.
    bool UpdatingEvent = false;
    // The owner's set-up: the dictionaries, the group tree at the group last
    // used, then the list.
    void Start();

    // Reads the list again when its statement or group changed, or Force.
    // True when it read.
    bool RefreshEvents(bool Force = false);
    int ReadCount() const { return m_readCount; }
    qint64 LastGroupId() const { return m_lastGroupId; }
    // Stores the group last used (Marketing\LastGroup).
    void SaveLastGroup() const;

    void HandleEvent(int Code, const QVariant& Value, QObject* Sender) override;
    void RecordChanged() override;
    void UpdateButtons() override;
    void AddRecord() override;
    void EditRecord() override;
    void CopyRecord() override;
    void DeleteRecord() override;
    // A new campaign; true when the user confirmed it.
    bool NewEvent();
    void PostDescription();
    // The script command: the stages of the current campaign's type laid out
    // from its preparation date.
    void FillMarketingEventStages();
    // Brings the current campaign's coverage (Coverage) and response figures
    // up to date in its row, as far as the campaign follows them.
    void UpdateEventFigures(bool Coverage);

    TfmGroupsTemplate* Groups() const override { return m_groups; }
    TfmSectionFilterTemplate* FilterBox() const { return m_filter; }
    TfrmMarketingEdit* Card() const;
    TfmEventAudience* AudiencePage() const;
    TfmMarketingGantt* GanttPage() const;
    QCheckBox* dxShowFact() const { return m_showFact; }
    QCheckBox* dxShowEditWindow() const { return m_showEditWindow; }
    QCheckBox* dxUseTemplate() const { return m_useTemplate; }
    TWebPanel* pnlGantt() const { return m_pnlGantt; }
    // One of the three options under fmMarketing\Gantt ("ShowFactOnGantt",
    // "dxShowEditWindow", "dxUseTemplate"): each tick stores only its own,
    // the others may have been changed by another instance meanwhile.
    void SaveGanttOption(const QString& Name, bool On) const;
    // Shows the audience page and mails its selected members (or all).
    void SendEmail(bool All);

    // The one Marketing section while it exists.
    static TfmMarketing* Instance();

private:
    void buildColumns();
    void buildLeftPanels();
    void buildDetailPages();
    void loadGanttOptions();
    void groupChanged();
    void afterCard(const char* Script, bool NewRecord);
    void OfferGroupMembership();
    void setReportParams();
    QList<QPair<qint64, QString>> eventsForGantt() const;

    TWebPanel* m_pnlGantt = nullptr;
    QAction* m_gotoResponsible = nullptr;
    QCheckBox* m_showFact = nullptr;
    QCheckBox* m_showEditWindow = nullptr;
    QCheckBox* m_useTemplate = nullptr;
    TfmGroupsTemplate* m_groups = nullptr;         // child of its panel
    TfmSectionFilterTemplate* m_filter = nullptr;  // child of its panel
    TfmSectionReportsTemplate* m_reports = nullptr; // child of its panel
    TSectionListRule m_listRule;
    qint64 m_lastGroupId = 0;
    int m_readCount = 0;
    bool m_loadingGanttOptions = false;
    bool m_ganttOptionsLoaded = false;
};

} // namespace vcrm
