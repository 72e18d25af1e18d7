#pragma once

#include "core/sql/TSQLBoundText.h"
#include "customers/TSectionListRule.h"
#include "customers/TfmContactGraph.h"
#include "framework/TMassEmail.h"
#include "framework/templates/TfmInnerTemplate.h"

#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;

namespace vcrm {

namespace pg {
class EarlyStatement;
}

class TWebTabSheet;
class TfrmEditTemplate;
class TfmGroupsTemplate;
class TfmSectionFilterTemplate;
class TfmSectionReportsTemplate;

// The Contacts section: the people of the database the user may read
// (customers' staff and the program's users alike), narrowed by the contact
// group chosen in the tree and by the filter box, with the actions and
// reports panels on the left, the contact's detail pages below the list and
// the contact statistics on a second page.
//
// The list statement is built anew on every RefreshContactList but read
// again only when forced, or when the main page, the statement, its values
// or the group changed since the last reading.
class TfmContact : public TfmInnerTemplate
{
    Q_OBJECT
public:
    explicit TfmContact(QWidget* Owner);
    ~TfmContact() override;

    // Set from construction until Start; RefreshContactList does nothing
    // meanwhile.
    bool Loading = true;
    // The owner's last step of the set-up: the group last chosen (or the
    // root) is made current, Loading cleared and the list built.
    void Start();

    // `WhileReading` is work done while the server reads the list's first
    // rows, when the list is read.
    void RefreshContactList(bool Force = false, const std::function<void()>& WhileReading = {});

    // The condition of the list last built (without WHERE), with its values:
    // what the statistics page counts over.
    const TSQLBoundText& ContactCondition() const { return m_condition; }
    const QString& LastSQL() const { return m_listRule.LastSql(); }
    const TSQLParamList& LastParams() const { return m_listRule.LastParams(); }
    qint64 CurrentGroupId() const { return m_currentGroupId; }

    TfmGroupsTemplate* Groups() const override { return m_groups; }
    TfmSectionFilterTemplate* FilterBox() const { return m_filter; }
    TfmSectionReportsTemplate* ReportsFrame() const { return m_reports; }
    TWebTabSheet* tsStatistics() const { return m_tsStatistics; }
    TfmContactGraph* StatisticsFrame() const { return m_graph; }

    // Shows the detail page at Index of the page control, when it exists
    // and its tab is shown.
    bool ShowDetailPage(int Index);

    void HandleEvent(int Code, const QVariant& Value, QObject* Sender) override;
    void RecordChanged() override;
    void UpdateButtons() override;

    // The contact card the record commands edit in (EditForm), made on its
    // first use; nullptr while no card is installed.
    TfrmEditTemplate* ContactCard();
    // The record commands, with the section script's events around them.
    void AddRecord() override;
    void EditRecord() override;
    void CopyRecord() override;
    void DeleteRecord() override;
    // After a contact was added while a static group is current: asks
    // whether to put him into it.
    void OfferGroupMembership(qint64 ContactId);

    // The e-mail panel: one message to each chosen contact (or the current
    // one), through the mail module, optionally from a template and shown in
    // the composer; refused while the list is grouped by a column.
    void lblSendEmailClick();
    // The same to every contact of the list.
    void lblSendToAllGroupClick();
    QCheckBox* dxShowEditWindow() const { return m_showEditWindow; }
    QCheckBox* dxUseTemplate() const { return m_useTemplate; }
    // The run in progress (nullptr between runs) and the last one's outcome.
    TMassEmail* MailRun() const { return m_mailRun; }
    const TMassEmail::Result& LastMailResult() const { return m_lastMail; }

    // The reports panel's parameters: the chosen contacts by their ids.
    void SetReportParams();
    QAction* actGotoCompany() const { return m_actGotoCompany; }
    QAction* actGotoResponsible() const { return m_actGotoResp; }
    void GotoCompany();
    void GotoResponsible();
    // Commands scripts call by name: a desktop note with the contact's name,
    // a task with the contact as participant once the editor is confirmed.
    void CreateContactNote();
    void CreateContactTask();

protected:
    // Workers' rows in navy, over the template's row colours.
    void StyleDataCell(GridCellStyle& Cell) override;

private:
    void buildColumns();
    void buildDetailPages();
    // The panels of the first screen that the list's statement does not
    // depend on (detail pages, e-mail, reports), built once.
    void buildPanelsBesideList();
    void groupChanged();
    // Writes the card's changed phones (and the company's, when the card
    // copied its data) in the contact's transaction.
    void saveCardPhones(bool CompanyPhones);
    void buildMailPanel();
    void buildGridMenu();
    bool hasContacts() const;
    // The contacts to mail, by id with the name the list shows: the chosen
    // ones, or the current one.
    QList<std::pair<qint64, QString>> contactsToMail() const;
    // The chosen contacts as stored now; those deleted meanwhile go by their
    // names to Gone.
    QList<TMassEmail::Member> membersToMail(const QList<std::pair<qint64, QString>>& Chosen, QStringList& Gone) const;

    TfmGroupsTemplate* m_groups = nullptr;           // child of its panel
    TfmSectionFilterTemplate* m_filter = nullptr;    // child of its panel
    TfmSectionReportsTemplate* m_reports = nullptr;  // child of its panel
    TWebTabSheet* m_tsStatistics = nullptr;
    QPointer<TfmContactGraph> m_graph;               // made on the first show of its page
    TSQLBoundText m_condition;
    TSectionListRule m_listRule;
    qint64 m_currentGroupId = 0;
    qint64 m_startGroupId = 0;
    qint64 m_lastContactId = -1; // current when the list was last read again
    QCheckBox* m_showEditWindow = nullptr; // child of the e-mail panel
    QCheckBox* m_useTemplate = nullptr;    // child of the e-mail panel
    QAction* m_actGotoCompany = nullptr;   // child of pmGrid
    QAction* m_actGotoResp = nullptr;      // child of pmGrid
    QPointer<TMassEmail> m_mailRun;
    TMassEmail::Result m_lastMail;
    // the group list and the contact list's size, sent to the server before
    // the window is built; Start's reads take the answers
    std::unique_ptr<pg::EarlyStatement> m_groupsAhead;
    std::unique_ptr<pg::EarlyStatement> m_listSizeAhead;
};

} // namespace vcrm
