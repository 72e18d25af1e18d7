#pragma once

#include "core/sql/TSQLBoundText.h"
#include "sales/TfmABC.h"
#include "framework/addinfo/TfmGraphTemplate.h"
#include "customers/TSectionListRule.h"
#include "framework/templates/TfmInnerTemplate.h"

#include <QPointer>

class QAction;

namespace vcrm {

class TWebPanel;
class TfmSectionReportsTemplate;
class TWebTabSheet;
class TfrmCompanyEdit;
class TfmGroupsTemplate;
class TfmSectionFilterTemplate;

// The Companies section: the companies the user may read (dmMain's company
// list), narrowed by the company group chosen in the tree on the left and by
// the filter box below it, with the company statistics on a second page.
//
// The list statement is built anew on every RefreshCompanyList but opened
// again only when the main page, the statement or the group changed since
// the last opening (or when forced); otherwise nothing is read.
class TfmCompany : public TfmInnerTemplate
{
    Q_OBJECT
public:
    explicit TfmCompany(QWidget* Owner);
    ~TfmCompany() override;

    // Set from construction until the owner has opened the groups (Start);
    // RefreshCompanyList does nothing meanwhile.
    bool Loading = true;
    // The owner's last step of the set-up: the group last chosen (or the
    // root) is made current, Loading cleared and the list built.
    void Start();

    // Rebuilds the list statement and reopens the list when the page, the
    // statement or the group changed since the last opening, when Force, or
    // when the list is closed on the data page (a failed reading).
    void RefreshCompanyList(bool Force = false);
    // Refresh: a closed list is read through RefreshCompanyList.
    void RefreshKeepPosition() override;

    // The condition of the list last built (without WHERE), with its values:
    // what the statistics page counts over.
    const TSQLBoundText& CompanyCondition() const { return m_condition; }
    // The statement last opened and its values.
    const QString& LastSQL() const { return m_listRule.LastSql(); }
    const TSQLParamList& LastParams() const { return m_listRule.LastParams(); }
    qint64 CurrentGroupId() const { return m_currentGroupId; }

    TfmGroupsTemplate* Groups() const override { return m_groups; }
    TfmSectionFilterTemplate* FilterBox() const { return m_filter; }
    TWebTabSheet* tsStatistics() const { return m_tsStatistics; }
    TfmCompanyGraph* StatisticsFrame() const { return m_graph; }
    TWebTabSheet* tsABC() const { return m_tsABC; }
    TfmABC* ABCFrame() const { return m_abc; }

    void HandleEvent(int Code, const QVariant& Value, QObject* Sender) override;

    // --- the reports panel, the History pages, the go-to items, the routines
    // The one Companies section of the program while it exists (the script
    // routines and the companies picker reach it here).
    static TfmCompany* Instance();
    TWebPanel* pnlReports() const { return m_pnlReports; }
    TfmSectionReportsTemplate* ReportsFrame() const { return m_reports; }
    // The reports panel's callback: the chosen companies as report parameters.
    void SetReportParams();
    void UpdateButtons() override;
    // The History panel's caption names the current company.
    void RecordChanged() override;
    // "Go to responsible..." and "Go to site..." of the grid's menu.
    QAction* actGotoResp() const { return m_actGotoResp; }
    QAction* actGotoSite() const { return m_actGotoSite; }
    void GotoResponsible();
    void GotoSite();
    // The section's script routines: a task, a contact or a project for the
    // current company, through the subsystem that serves it.
    void CreateCompanyTask();
    void CreateCompanyContact();
    void CreateCompanySale();
    // The companies picker's Add: the card on a new company; its id, or 0.
    qint64 NewCompany();
    // Posts a pending edit of the History pages (description, files).
    void SaveDescription();
    // --- the record commands through the company card (made on first use)
    TfrmCompanyEdit* CompanyCard();
    // Add keeps a row a caller inserted and preset already.
    void AddRecord() override;
    void EditRecord() override;
    void CopyRecord() override;
    // Refused (with a message) when the user may not change the company.
    void DeleteRecord() override;
    // Mirrors the card's phones that this edit changed into the company's
    // phone list; the numbers they had when read find the rows to update. The
    // card runs it in the company's own transaction (whole or not at all).
    void SaveCompanyPhones();
    // After a new company: offers to put it into the current static group.
    void OfferGroupMembership();

private:
    // What follows a confirmed card: additional values, phones, the script's
    // after-routine, the group offer for a new company, buttons.
    void afterCard(const char* Script, bool NewRecord);
    void buildColumns();
    void groupChanged();

    TfmGroupsTemplate* m_groups = nullptr;        // child of its panel
    TfmSectionFilterTemplate* m_filter = nullptr; // child of its panel
    TWebTabSheet* m_tsStatistics = nullptr;
    TWebTabSheet* m_tsABC = nullptr;
    QPointer<TfmABC> m_abc; // made on the first show of its page
    QPointer<TfmCompanyGraph> m_graph;            // made on the first show of its page
    TSQLBoundText m_condition;
    TSectionListRule m_listRule;
    qint64 m_currentGroupId = 0;
    qint64 m_startGroupId = 0;

    void buildSectionParts();
    bool createFor(const char* Kind, const char* RoutineName);
    TWebPanel* m_pnlReports = nullptr;
    TfmSectionReportsTemplate* m_reports = nullptr; // child of its panel
    QAction* m_actGotoResp = nullptr;               // child of pmGrid
    QAction* m_actGotoSite = nullptr;               // child of pmGrid
    QPointer<TfrmCompanyEdit> m_card;
};

} // namespace vcrm
