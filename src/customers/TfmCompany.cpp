#include "customers/TfmCompany.h"

#include "controls/TWebPageControl.h"
#include "controls/TWebPanel.h"
#include "controls/TWebTabSheet.h"
#include "core/SectionEventCode.h"
#include "core/ServiceRoutines.h"
#include "core/TEventsDispatcher.h"
#include "core/TdmMain.h"
#include "core/TdmMainSql.h"
#include "customers/TSectionListRule.h"
#include "framework/addinfo/TfmGraphTemplate.h"
#include "framework/groups/TGroupTreeRules.h"
#include "framework/groups/TfmGroupsTemplate.h"
#include "framework/groups/TfmSectionFilterTemplate.h"
#include "framework/templates/TMessageStrip.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"

#include <QVBoxLayout>

namespace vcrm {

namespace {

constexpr int kCompaniesSection = 1;
const QString kStartGroupKey = QStringLiteral("Company");
const QString kStartGroupValue = QStringLiteral("StartGroupID");
const QString kGroupParam = QStringLiteral("CompanyGroup_id");

} // namespace

TfmCompany::TfmCompany(QWidget* Owner)
    : TfmInnerTemplate(Owner, QStringLiteral("fmCompany"))
{
    SetCaption(TranslateText(QStringLiteral("fcCompany")));
    buildColumns();
    dsMain()->setDataSet(&dmMain->cdCompany());
    RightsTable = QStringLiteral("cm_admCompanyRight");
    grdData()->setKeyField(QStringLiteral("id"));

    TWebPanel* groupPanel = AddLeftPanel(QStringLiteral("Groups"), QStringLiteral("Company\\Groups"));
    m_groups = new TfmGroupsTemplate(groupPanel);
    m_groups->SetDropSource(grdData());

    TWebPanel* filterPanel = AddLeftPanel(QStringLiteral("Filter"), QStringLiteral("Company\\Filter"));
    m_filter = new TfmSectionFilterTemplate(filterPanel, m_groups);
    m_filter->SetSectionId(kCompaniesSection);
    m_filter->SetupFilterBox();
    m_filter->GetDispatcher().AddListener(this);

    m_tsStatistics = new TWebTabSheet(pcMain(), TranslateText(QStringLiteral("Statistics")));
    m_tsStatistics->setObjectName(QStringLiteral("tsStatistics"));
    new QVBoxLayout(m_tsStatistics);
    tsMain()->setCaption(TranslateText(QStringLiteral("Data")));
    connect(pcMain(), &TWebPageControl::changed, this, [this] {
        RefreshCompanyList();
        UpdateButtons();
    });

    m_startGroupId = ReadRegistryInteger(kStartGroupKey, kStartGroupValue, 0);
}

TfmCompany::~TfmCompany()
{
    if (m_groups)
        m_groups->GetDispatcher().RemoveListener(this);
    if (m_filter)
        m_filter->GetDispatcher().RemoveListener(this);
    WriteRegistryInteger(kStartGroupKey, kStartGroupValue, int(m_currentGroupId));
}

void TfmCompany::buildColumns()
{
    // the grid's columns in their designed order, each with its caption key;
    // the key stays hidden
    const struct
    {
        const char* field;
        const char* caption;
    } columns[] = {{"id", "id"},
                   {"Name", "Name"},
                   {"Phone1", "Phone 1"},
                   {"Phone2", "Phone 2"},
                   {"Phone3", "Phone 3"},
                   {"Address", "Address"},
                   {"PostCode", "Post code"},
                   {"EMailAddress", "E-mail"},
                   {"WEBAddress", "Web site"},
                   {"CityName", "City"},
                   {"CountryName", "Country"},
                   {"RegionName", "Region"},
                   {"Phone1Name", "Phone type 1"},
                   {"Phone2Name", "Phone type 2"},
                   {"Phone3Name", "Phone type 3"},
                   {"CompanyTypeName", "Company type"},
                   {"BankName", "Bank"},
                   {"AccountNumber", "Account number"},
                   {"FullName", "Full name"},
                   {"Code", "Code"},
                   {"ManagerName", "Account manager"}};
    for (const auto& c : columns) {
        GridColumn column;
        column.fieldName = QString::fromLatin1(c.field);
        column.caption = TranslateText(QString::fromLatin1(c.caption));
        column.visible = column.fieldName != QLatin1String("id");
        grdData()->addColumn(column);
    }
}

void TfmCompany::Start()
{
    ClientDataSet& groups = dmMain->cdCompanyGroup();
    auto rules = TSharedGroupListRules::ForCompanyGroups();
    rules->CurrentRecordEditable = [this] { return RecordEditable; };
    m_groups->SetGroupList(groups, std::move(rules), kCompaniesSection);
    if (m_startGroupId > 0)
        m_groups->LocateId(m_startGroupId);
    else
        m_groups->LocateRoot();
    if (ExpandGroupsTreeOption())
        m_groups->FullExpand();
    m_currentGroupId = m_groups->GetGroupId();
    m_groups->GetDispatcher().AddListener(this);
    Loading = false;
    RefreshCompanyList();
    CurrentRowChanged(true);
}

void TfmCompany::groupChanged()
{
    m_currentGroupId = m_groups->GetGroupId();
    RefreshCompanyList();
}

void TfmCompany::HandleEvent(int Code, const QVariant& Value, QObject* Sender)
{
    TfmInnerTemplate::HandleEvent(Code, Value, Sender);
    if (Code == seFilterApplied)
        RefreshCompanyList();
    else if (Code == seGroupChanged)
        groupChanged();
}

void TfmCompany::RefreshCompanyList(bool Force)
{
    if (Loading)
        return;
    const TSectionFilterCondition filter = m_filter ? m_filter->GetFilterCondition() : TSectionFilterCondition{};
    ClientDataSet& list = dmMain->cdCompany();
    if (ShowDataOnlyWithFilterOption() && filter.IsEmpty()) {
        // the list is closed rather than left showing rows of another filter
        MessageStrip().ShowMessage(TranslateText(QStringLiteral("msgNeedForceRecordsFiltration")));
        list.close();
        m_listRule.Forget();
        return;
    }
    MessageStrip().ShowMessage(QString());

    const qint64 groupId = m_groups->GetGroupId();
    const bool staticGroup = m_groups->GetDataSet() && m_groups->GetDataSet()->isActive() && groupId > 0
        && !m_groups->GetIsRoot() && !m_groups->GetIsFiltered();
    TSQLBoundText group;
    if (staticGroup)
        group = {QStringLiteral(" cm_Company.id in (Select Company_id FROM cm_CompanyInGroup "
                                "WHERE CompanyGroup_id = :%1)").arg(kGroupParam),
                 {{kGroupParam, groupId}}};
    m_condition = SectionListCondition(QStringLiteral("cm_Company.id"), QStringLiteral("cm_admCompanyRight"),
                                       filter, group);
    const TSQLParamList& params = m_condition.Params;
    const QString sql = QString::fromLatin1(mainsql::kCompany)
        + (m_condition.IsEmpty() ? QString() : QStringLiteral(" WHERE ") + m_condition.Text);

    if (!m_listRule.NeedsReading(Force, pcMain()->activePageIndex(), sql, params, groupId))
        return;

    SqlQuery* provider = list.provider();
    provider->setSql(sql);
    BindSQLParams(*provider, params);

    if (pcMain()->activePage() == m_tsStatistics) {
        if (!m_graph) {
            m_graph = new TfmCompanyGraph(m_tsStatistics);
            m_tsStatistics->layout()->addWidget(m_graph);
        }
        m_graph->SetWhere(m_condition);
        m_graph->RefreshChart();
        return;
    }
    if (list.isActive())
        RefreshKeepPosition();
    else
        list.open();
}

} // namespace vcrm

#include "moc_TfmCompany.cpp"
