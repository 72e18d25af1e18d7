/*
 * Builds the marketing lists as named data chains, each a query with its data set and data source,
 * and wires the edited ones to a record writer that stores their rows. The constructor builds the
 * chains, and they are looked up by name afterwards. Lists that belong to one campaign are opened
 * through openFor, which needs the campaign's id. Saving or deleting a campaign marks the campaign
 * list as changed, and RefreshLookups relies on that mark. Coverage, response figures and
 * generated stages bypass the lists and go to the database directly through SqlQuery.
 */
#include "marketing/TdmMarketing.h"

#include "controls/ControlTypes.h"
#include "core/MessageDlg.h"
#include "core/ServiceRoutines.h"
#include "core/SystemSettings.h"
#include "core/TdmModify.h"
#include "core/TDatasetsChangeTimes.h"
#include "core/TdmAdmin.h"
#include "core/TdmConnection.h"
#include "core/TdmMain.h"
#include "marketing/TfrmDateInput.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/FieldType.h"
#include "platform/data/Params.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"

#include <cmath>
#include <vector>

namespace vcrm {

// The constructor does not set this pointer, so code that may run without the module, such as
// PutEventsInGroup, tests it for null first.
TdmMarketing* dmMarketing = nullptr;

namespace {

QString latin(const char* text)
{
    return QString::fromLatin1(text);
}

constexpr int kMarketingDataType = 7;
const QString kEventRights = QStringLiteral("cm_admMarketingEventRight");

// The campaign list: the campaign with the names of its responsible, state
// and type, and the paid amounts of its invoices (0 without any).
const char* const kEventSelect =
    "SELECT cm_MarketingEvent.id, cm_MarketingEvent.Name, cm_MarketingEvent.Code, cm_MarketingEvent.DateBegin,\r\n"
    "  cm_MarketingEvent.DateEnd, cm_MarketingEvent.StartPrepare, cm_MarketingEvent.Responsible_id,\r\n"
    "  cm_MarketingEvent.EventState_id, cm_MarketingEvent.EventType_id, cm_MarketingEvent.PlanningAmount,\r\n"
    "  cm_MarketingEvent.RealAmount, cm_MarketingEvent.ExpSaleAmount, cm_MarketingEvent.Target,\r\n"
    "  cm_MarketingEvent.TargetSegment, cm_MarketingEvent.PlanningCoverage, cm_MarketingEvent.CalcCoverage,\r\n"
    "  cm_MarketingEvent.ExpRespCount, cm_MarketingEvent.RealRespCount, cm_MarketingEvent.ExpRespPercent,\r\n"
    "  cm_MarketingEvent.RealRespPercent, cm_MarketingEvent.CalcResp, cm_MarketingEvent.RecordCreator_id,\r\n"
    "  cm_MarketingEvent.CreateDate, cm_MarketingEvent.RecordModifier_id, cm_MarketingEvent.EditDate,\r\n"
    "  cm_Contact.Name AS ResponsibleName, cm_EventState.Name AS EventStateName,\r\n"
    "  cm_EventType.Name AS EventTypeName,\r\n"
    "  0.0 + COALESCE((SELECT SUM(cm_DocumentInfo.FloatValue)\r\n"
    "     FROM cm_DocumentInfo\r\n"
    "       INNER JOIN cm_AddInfoType ON cm_AddInfoType.id = cm_DocumentInfo.InfoType_id\r\n"
    "       INNER JOIN cm_Document ON cm_Document.id = cm_DocumentInfo.Subj_id\r\n"
    "       INNER JOIN cm_DocumentType ON cm_DocumentType.id = cm_Document.DocumentType_id\r\n"
    "     WHERE (cm_AddInfoType.Code = 'PaymentAmount') AND (cm_DocumentType.Code = 'Invoice')\r\n"
    "       AND cm_Document.MarketingEvent_id = cm_MarketingEvent.id), 0) AS RealSaleAmount\r\n"
    "FROM ";
// The table name stands apart from the select and the joins because EventListFrom hands out the
// three parts separately. They fit together only in this order: the select ends with FROM, and it
// names columns of the tables that the joins bring in.
const char* const kEventMainTable = "cm_MarketingEvent";
const char* const kEventJoins =
    "\r\n"
    "  LEFT OUTER JOIN cm_Contact ON cm_Contact.id = cm_MarketingEvent.Responsible_id\r\n"
    "  LEFT OUTER JOIN cm_EventType ON cm_EventType.id = cm_MarketingEvent.EventType_id\r\n"
    "  LEFT OUTER JOIN cm_EventState ON cm_EventState.id = cm_MarketingEvent.EventState_id";

// The outer joins keep a campaign that has no responsible, type or state; the matching name column
// is then null.
const char* const kEventLookup =
    "SELECT cm_MarketingEvent.Name, cm_MarketingEvent.DateBegin, cm_MarketingEvent.DateEnd,\r\n"
    "  cm_EventState.Name AS EventStateName, cm_EventType.Name AS EventTypeName, cm_MarketingEvent.Code,\r\n"
    "  cm_MarketingEvent.id, cm_Contact.Name AS ResponsibleName\r\n"
    "FROM cm_MarketingEvent\r\n"
    "  LEFT OUTER JOIN cm_Contact ON cm_Contact.id = cm_MarketingEvent.Responsible_id\r\n"
    "  LEFT OUTER JOIN cm_EventType ON cm_EventType.id = cm_MarketingEvent.EventType_id\r\n"
    "  LEFT OUTER JOIN cm_EventState ON cm_EventState.id = cm_MarketingEvent.EventState_id\r\n"
    "ORDER BY cm_MarketingEvent.Name";

// the groups the user sees: the public ones and his own private ones
const char* const kEventGroup =
    "SELECT cm_MarketingEventGroup.id, cm_MarketingEventGroup.Name, cm_MarketingEventGroup.Parent_id,\r\n"
    "  cm_MarketingEventGroup.Target, cm_MarketingEventGroup.TargetSegment, cm_MarketingEventGroup.IsRoot,\r\n"
    "  cm_MarketingEventGroup.Owner_id, cm_MarketingEventGroup.IsPrivate, cm_MarketingEventGroup.IsFiltered,\r\n"
    "  cm_MarketingEventGroup.Filter,\r\n"
    "  (SELECT count(*) FROM cm_EventInGroup\r\n"
    "     WHERE cm_EventInGroup.MarketingGroup_id = cm_MarketingEventGroup.id) AS MemCount\r\n"
    "FROM cm_MarketingEventGroup\r\n"
    "WHERE (cm_MarketingEventGroup.IsPrivate = 0) OR (cm_MarketingEventGroup.IsRoot = 1)\r\n"
    "  OR (cm_MarketingEventGroup.Owner_id = :Contact_id)\r\n"
    "ORDER BY cm_MarketingEventGroup.Name";

// A membership appears only when its group is public or owned by the user, so a place in another
// user's private group stays out of the list. Contact_id is filled by setContactParam and Event_id
// by openFor.
const char* const kEventInGroup =
    "SELECT cm_EventInGroup.id, cm_EventInGroup.MarketingEvent_id, cm_EventInGroup.MarketingGroup_id,\r\n"
    "  cm_MarketingEventGroup.Name, cm_MarketingEventGroup.IsPrivate\r\n"
    "FROM cm_EventInGroup\r\n"
    "  INNER JOIN cm_MarketingEventGroup ON cm_MarketingEventGroup.id = cm_EventInGroup.MarketingGroup_id\r\n"
    "WHERE ((cm_MarketingEventGroup.IsPrivate = 0) OR (cm_MarketingEventGroup.Owner_id = :Contact_id))\r\n"
    "  AND cm_EventInGroup.MarketingEvent_id = :Event_id\r\n"
    "ORDER BY cm_MarketingEventGroup.Name";

// EventType_id here is the campaign's type, not the type the stage was defined for. Rows follow
// the stage's OrderNumber, and the row id decides between equal numbers, so a second set of the
// same stages still has a fixed order.
const char* const kStageInEvent =
    "SELECT cm_EventStageInEvent.id, cm_EventStageInEvent.EventStage_id, cm_EventStageInEvent.MarketingEvent_id,\r\n"
    "  cm_EventStageInEvent.DateBegin, cm_EventStageInEvent.DateEnd, cm_EventStageInEvent.ActualDateBegin,\r\n"
    "  cm_EventStageInEvent.ActualDateEnd, cm_EventStage.Name AS EventStageName, cm_MarketingEvent.EventType_id\r\n"
    "FROM cm_EventStageInEvent\r\n"
    "  LEFT OUTER JOIN cm_EventStage ON cm_EventStage.id = cm_EventStageInEvent.EventStage_id\r\n"
    "  LEFT OUTER JOIN cm_MarketingEvent ON cm_MarketingEvent.id = cm_EventStageInEvent.MarketingEvent_id\r\n"
    "WHERE cm_EventStageInEvent.MarketingEvent_id = :Event_id\r\n"
    "ORDER BY cm_EventStage.OrderNumber, cm_EventStageInEvent.id";

// The contact is joined inwards, so a team row without an existing contact drops out, while
// company and role may be missing.
const char* const kEventTeam =
    "SELECT cm_EventTeam.id, cm_EventTeam.MarketingEvent_id, cm_EventTeam.Contact_id, cm_EventTeam.EventRole_id,\r\n"
    "  cm_EventTeam.Description, cm_EventRole.Name AS RoleName, cm_Contact.Name AS ContactName,\r\n"
    "  cm_Company.Name AS CompanyName, cm_Contact.AccountManager_id, cm_Contact.Company_id\r\n"
    "FROM cm_EventTeam\r\n"
    "  INNER JOIN cm_Contact ON cm_Contact.id = cm_EventTeam.Contact_id\r\n"
    "  LEFT OUTER JOIN cm_Company ON cm_Company.id = cm_Contact.Company_id\r\n"
    "  LEFT OUTER JOIN cm_EventRole ON cm_EventRole.id = cm_EventTeam.EventRole_id\r\n"
    "WHERE cm_EventTeam.MarketingEvent_id = :Event_id\r\n"
    "ORDER BY cm_Contact.Name";

// A row whose product is not found stays in the list with a null ProductName.
const char* const kProductInEvent =
    "SELECT cm_ProductInEvent.id, cm_ProductInEvent.Product_id, cm_ProductInEvent.Description,\r\n"
    "  cm_ProductInEvent.MarketingEvent_id, cm_Product.Name AS ProductName\r\n"
    "FROM cm_ProductInEvent\r\n"
    "  LEFT OUTER JOIN cm_Product ON cm_Product.id = cm_ProductInEvent.Product_id\r\n"
    "WHERE cm_ProductInEvent.MarketingEvent_id = :Event_id\r\n"
    "ORDER BY cm_ProductInEvent.id";

// A member is linked to a contact or to a company. CompanyName prefers the company linked to the
// member and falls back to the contact's company, whereas email2 comes from the member's own
// company link only.
const char* const kEventMember =
    "SELECT cm_EventMember.id, cm_EventMember.Contact_id, cm_EventMember.Company_id,\r\n"
    "  cm_EventMember.MarketingEvent_id, cm_EventMember.HasResponse,\r\n"
    "  COALESCE(cm_Company.Name, ContactCompany.Name) AS CompanyName, cm_Contact.Dear,\r\n"
    "  cm_Contact.Name AS ContactName, cm_Contact.IsWorker, cm_Contact.EmailAddress1 AS email1,\r\n"
    "  cm_Company.EmailAddress AS email2\r\n"
    "FROM cm_EventMember\r\n"
    "  LEFT OUTER JOIN cm_Contact ON cm_Contact.id = cm_EventMember.Contact_id\r\n"
    "  LEFT OUTER JOIN cm_Company ON cm_Company.id = cm_EventMember.Company_id\r\n"
    "  LEFT OUTER JOIN cm_Company ContactCompany ON ContactCompany.id = cm_Contact.Company_id\r\n"
    "WHERE cm_EventMember.MarketingEvent_id = :Event_id\r\n"
    "ORDER BY cm_EventMember.id";

QDateTime today()
{
    // With a valid date and an invalid time Qt takes midnight, so the default dates carry no time
    // of day.
    return QDateTime(QDate::currentDate(), QTime());
}

QDateTime nowToTheSecond()
{
    const QDateTime t = QDateTime::currentDateTime();
    // Cuts off the milliseconds: 10:15:30.250 becomes 10:15:30.000.
    return t.addMSecs(-t.time().msec());
}

void setContactParam(SqlQuery& provider)
{
    // Queries without this parameter are left alone. The user id is read when the provider is
    // prepared for opening, not when the chains are built, so a list reopened after a change of
    // user gets the new id.
    if (provider.params().find(QStringLiteral("Contact_id")))
        provider.paramByName(QStringLiteral("Contact_id")).setAsInteger(CurrentUserID);
}

// Fields are declared by name, so each name has to match a column name or alias of the list's
// select.
void declare(ClientDataSet& data, std::initializer_list<const char*> names, FieldType type)
{
    for (const char* name : names)
        data.addField({latin(name), type});
}

// A calculated field has no column behind it; its value comes from the data set's OnCalcFields
// handler. Only the text field passes a size, and the numeric ones leave it at 0.
void calculated(ClientDataSet& data, const char* name, FieldType type, int size = 0)
{
    FieldDef def{latin(name), type};
    def.kind = FieldKind::Calculated;
    def.size = size;
    data.addField(def);
}

double numberOf(const Field& f)
{
    // A null amount counts as 0, so the returns can be worked out for campaigns whose figures were
    // not entered.
    return f.isNull() ? 0.0 : f.asFloat();
}

// The return on investment in percent: 0 while the cost, to the nearest whole
// number (halves to the even neighbour), is 0.
double roi(double Sales, double Cost)
{
    // Rounding serves the test only; the division uses the cost as it stands. A cost of 0.5 rounds
    // to the even 0 and gives 0, while 0.6 rounds to 1 and is divided by. Sales of 1500 against a
    // cost of 1000 give 150.
    if (std::nearbyint(Cost) == 0.0)
        return 0.0;
    return Sales / Cost * 100.0;
}

} // namespace

TdmMarketing::TdmMarketing(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("dmMarketing"));
    // The lists have to exist before the registration below, which needs the campaign list and its
    // dictionary. Registering the pair is what lets a change to the first cause a fresh read of
    // the second.
    buildEvents();
    buildGroups();
    buildDictionaries();
    buildEventLists();
    if (DatasetsChangeTimes)
        DatasetsChangeTimes->RegisterLookup(&cdMarketingEvent(), &cdEventLookup());
}

TdmMarketing::~TdmMarketing() = default;

// Stores the chain under its name, replacing one of the same name. The returned reference points
// into m_chains, and each build method is done with it before it adds the next list; keep to that
// when adding lists.
DataChain& TdmMarketing::add(const QString& name, const QString& sql)
{
    DataChain& chain = m_chains[name];
    chain = MakeDataChain(this, name, sql);
    return chain;
}

// An unknown name throws here, so a misspelt list shows itself at the first access instead of as a
// null pointer later.
const DataChain& TdmMarketing::Chain(const QString& name) const
{
    const auto it = m_chains.constFind(name);
    if (it == m_chains.constEnd())
        throw Error(QStringLiteral("dmMarketing has no list %1").arg(name));
    return *it;
}

ClientDataSet& TdmMarketing::cd(const char* name) const
{
    return *Chain(latin(name)).cd;
}

DataSource& TdmMarketing::ds(const char* name) const
{
    return *Chain(latin(name)).ds;
}

QString TdmMarketing::BaseEventSQL()
{
    return EventListFrom().Whole();
}

TSectionListFrom TdmMarketing::EventListFrom()
{
    // BaseEventSQL joins these same parts, so a list composed from them has the columns that the
    // campaign data set declares.
    return {latin(kEventSelect), latin(kEventMainTable), latin(kEventJoins)};
}

void TdmMarketing::MarkEventChanged()
{
    // Without DatasetsChangeTimes nothing is noted, and RefreshLookups makes up for it by reading
    // the dictionary on every call.
    if (DatasetsChangeTimes)
        DatasetsChangeTimes->DatasetChanged(&cdMarketingEvent());
}

void TdmMarketing::buildEvents()
{
    DataChain& chain = add(QStringLiteral("MarketingEvent"), BaseEventSQL());
    ClientDataSet& event = *chain.cd;
    declare(event, {"DateBegin", "DateEnd", "StartPrepare", "CreateDate", "EditDate"}, FieldType::DateTime);
    declare(event, {"PlanningAmount", "RealAmount", "ExpSaleAmount", "ExpRespPercent", "RealRespPercent",
                    "RealSaleAmount"},
            FieldType::Float);
    declare(event, {"PlanningCoverage", "CalcCoverage", "ExpRespCount", "RealRespCount", "CalcResp"},
            FieldType::Integer);
    calculated(event, "ExpROI", FieldType::Float);
    calculated(event, "RealROI", FieldType::Float);
    // The expected return sets expected sales against the planned cost, the real one sets paid
    // invoice amounts against the real cost. Expected sales of 3000 with 2000 planned give an
    // ExpROI of 150.
    event.setOnCalcFields([](DataSet& d) {
        d.fieldByName(QStringLiteral("ExpROI"))
            .setAsFloat(roi(numberOf(d.fieldByName(QStringLiteral("ExpSaleAmount"))),
                            numberOf(d.fieldByName(QStringLiteral("PlanningAmount")))));
        d.fieldByName(QStringLiteral("RealROI"))
            .setAsFloat(roi(numberOf(d.fieldByName(QStringLiteral("RealSaleAmount"))),
                            numberOf(d.fieldByName(QStringLiteral("RealAmount")))));
    });

    WriterHooks hooks;
    hooks.BeforeSave = [](DataSet& d) {
        Field& creator = d.fieldByName(QStringLiteral("RecordCreator_id"));
        // Creator and creation date are set on a new row, and also on an old row without a
        // creator, which then gets the user who saves it. On other saves they stay as they are,
        // while modifier and edit date change each time.
        if (d.state() == DataSet::State::Insert || creator.isNull()) {
            creator.setAsInteger(CurrentUserID);
            d.fieldByName(QStringLiteral("CreateDate")).setAsDateTime(nowToTheSecond());
        }
        d.fieldByName(QStringLiteral("RecordModifier_id")).setAsInteger(CurrentUserID);
        d.fieldByName(QStringLiteral("EditDate")).setAsDateTime(nowToTheSecond());
        // The rights question comes before the row is written, and a campaign without a
        // responsible passes 0. When there is no dmAdmin, the rights steps here and after the save
        // are skipped and the row is still stored.
        if (dmAdmin) {
            const Field& responsible = d.fieldByName(QStringLiteral("Responsible_id"));
            dmAdmin->AskRightsBeforeSave(d.state() == DataSet::State::Insert, kEventRights,
                                         d.fieldByName(QStringLiteral("id")).asInteger(),
                                         responsible.isNull() ? 0 : responsible.asInteger());
        }
    };
    // Here the inserting argument tells a new row from a changed one, where BeforeSave reads it
    // from the data set's state. The change is marked last, whether or not there is a dmAdmin.
    hooks.AfterSave = [this](DataSet& d, bool inserting) {
        if (dmAdmin) {
            const Field& responsible = d.fieldByName(QStringLiteral("Responsible_id"));
            dmAdmin->SetRightsAfterPost(inserting, kEventRights, d.fieldByName(QStringLiteral("id")).asInteger(),
                                        responsible.isNull() ? 0 : responsible.asInteger(), kMarketingDataType, 0);
        }
        MarkEventChanged();
    };
    hooks.AfterDelete = [this](DataSet&) { MarkEventChanged(); };
    // Only columns of cm_MarketingEvent itself are listed. The joined names, RealSaleAmount and
    // both returns are left out, as they come from other tables or are calculated. A new column of
    // the campaign has to be added here as well as to the select.
    WireRecordWriter(event, QStringLiteral("cm_MarketingEvent"),
                     {QStringLiteral("Name!100"), QStringLiteral("Code"), QStringLiteral("DateBegin"),
                      QStringLiteral("DateEnd"), QStringLiteral("StartPrepare"), QStringLiteral("Responsible_id"),
                      QStringLiteral("EventState_id"), QStringLiteral("EventType_id"),
                      QStringLiteral("PlanningAmount"), QStringLiteral("RealAmount"), QStringLiteral("ExpSaleAmount"),
                      QStringLiteral("Target"), QStringLiteral("TargetSegment"), QStringLiteral("PlanningCoverage"),
                      QStringLiteral("CalcCoverage"), QStringLiteral("ExpRespCount"), QStringLiteral("RealRespCount"),
                      QStringLiteral("ExpRespPercent"), QStringLiteral("RealRespPercent"), QStringLiteral("CalcResp"),
                      QStringLiteral("RecordCreator_id"), QStringLiteral("CreateDate"),
                      QStringLiteral("RecordModifier_id"), QStringLiteral("EditDate")},
                     QStringLiteral("msgMarketingCantDeleteMarketingEvent"), hooks);
    // The responsible's name is set beside the id, because the join supplies it only when the row
    // is read. CalcCoverage and CalcResp start at 1, which allows UpdateCoverage and
    // UpdateResponse to overwrite the stored figures.
    event.setOnNewRecord([](DataSet& d) {
        d.fieldByName(QStringLiteral("Responsible_id")).setAsInteger(CurrentUserID);
        d.fieldByName(QStringLiteral("ResponsibleName")).setAsString(CurrentUserName);
        d.fieldByName(QStringLiteral("DateBegin")).setAsDateTime(today());
        d.fieldByName(QStringLiteral("StartPrepare")).setAsDateTime(today());
        d.fieldByName(QStringLiteral("CalcCoverage")).setAsInteger(1);
        d.fieldByName(QStringLiteral("CalcResp")).setAsInteger(1);
        for (const char* name : {"PlanningAmount", "RealAmount", "ExpSaleAmount", "ExpRespPercent", "RealRespPercent"})
            d.fieldByName(latin(name)).setAsFloat(0);
    });

    // every campaign, for the campaign dictionary and the task editor
    DataChain& lookup = add(QStringLiteral("EventLookup"), latin(kEventLookup));
    declare(*lookup.cd, {"DateBegin", "DateEnd"}, FieldType::DateTime);

    add(QStringLiteral("ProductLookup"), QStringLiteral("SELECT cm_Product.id, cm_Product.Name FROM cm_Product "
                                                        "ORDER BY cm_Product.Name"));
}

void TdmMarketing::RefreshProductLookup()
{
    ClientDataSet& products = cdProductLookup();
    // Closing first makes the following open run the query again, so products added since the last
    // read appear.
    products.close();
    products.open();
}

void TdmMarketing::buildGroups()
{
    DataChain& chain = add(QStringLiteral("MarketingEventGroup"), latin(kEventGroup));
    // The group query compares the owner with the user, so Contact_id must be set before each
    // opening.
    SetChainBeforeOpen(chain, setContactParam);
    WriterHooks hooks;
    // Keeps Owner_id in step with IsPrivate on every save: a private group belongs to the user who
    // saves it, a public one to nobody. The group query depends on this, since it shows a private
    // group to its owner only, apart from the root.
    hooks.BeforeSave = [](DataSet& d) {
        Field& owner = d.fieldByName(QStringLiteral("Owner_id"));
        if (d.fieldByName(QStringLiteral("IsPrivate")).asInteger() == 1)
            owner.setAsInteger(CurrentUserID);
        else
            owner.clear();
    };
    WireRecordWriter(*chain.cd, QStringLiteral("cm_MarketingEventGroup"),
                     {QStringLiteral("Name!50"), QStringLiteral("Parent_id"), QStringLiteral("Target"),
                      QStringLiteral("TargetSegment"), QStringLiteral("IsRoot"), QStringLiteral("Owner_id"),
                      QStringLiteral("IsPrivate"), QStringLiteral("IsFiltered"), QStringLiteral("Filter")},
                     QStringLiteral("msgMarketingCantDeleteEventGroup"), hooks);
    // A new group starts as a private, plain group, in line with NewGroupIsPrivate of the tree's
    // rules. Its owner is not set here but follows in BeforeSave.
    chain.cd->setOnNewRecord([](DataSet& d) {
        d.fieldByName(QStringLiteral("IsRoot")).setAsInteger(0);
        d.fieldByName(QStringLiteral("IsPrivate")).setAsInteger(1);
        d.fieldByName(QStringLiteral("IsFiltered")).setAsInteger(0);
    });
}

void TdmMarketing::buildDictionaries()
{
    // These three dictionaries share the same shape, an editable Name and Description, so one loop
    // builds them. The name size from the table goes into the field entry, so 100 gives
    // "Name!100".
    const struct
    {
        const char* name;
        const char* table;
        const char* deleteKey;
        int nameSize;
    } lists[] = {{"EventState", "cm_EventState", "msgMarketingCantDeleteEventState", 100},
                 {"EventType", "cm_EventType", "msgMarketingCantDeleteEventType", 100},
                 {"EventRole", "cm_EventRole", "msgMarketingCantDeleteEventRole", 100}};
    for (const auto& l : lists) {
        DataChain& chain = add(latin(l.name), QStringLiteral("SELECT * FROM %1 ORDER BY Name").arg(latin(l.table)));
        WireRecordWriter(*chain.cd, latin(l.table),
                         {QStringLiteral("Name!%1").arg(l.nameSize), QStringLiteral("Description")},
                         latin(l.deleteKey));
    }
    // Stages need their own query for the name of the type they belong to. EventTypeName is for
    // display and therefore missing from the written fields below. The order by OrderNumber and id
    // is the one WriteEventStages uses too.
    DataChain& stages = add(QStringLiteral("EventStage"),
                            QStringLiteral("SELECT cm_EventStage.id, cm_EventStage.Name, cm_EventStage.Description,\r\n"
                                           "  cm_EventStage.OrderNumber, cm_EventStage.EventType_id,\r\n"
                                           "  cm_EventStage.AverageDuration, cm_EventType.Name AS EventTypeName\r\n"
                                           "FROM cm_EventStage\r\n"
                                           "  LEFT OUTER JOIN cm_EventType ON cm_EventType.id = cm_EventStage.EventType_id\r\n"
                                           "ORDER BY cm_EventStage.OrderNumber, cm_EventStage.id"));
    WireRecordWriter(*stages.cd, QStringLiteral("cm_EventStage"),
                     {QStringLiteral("Name!50"), QStringLiteral("Description"), QStringLiteral("OrderNumber!"),
                      QStringLiteral("EventType_id"), QStringLiteral("AverageDuration")},
                     QStringLiteral("msgMarketingCantDeleteEventStage"));
}

void TdmMarketing::buildEventLists()
{
    // The id is preset only while the campaign list is open, has a row and is in Browse state.
    // While a campaign is being added or edited, or none is there, the field stays as it is and
    // whoever adds the row must fill it.
    const auto presetEvent = [this](DataSet& d) {
        // a new row belongs to the current campaign
        const ClientDataSet& events = cdMarketingEvent();
        if (events.isActive() && !events.isEmpty() && events.state() == DataSet::State::Browse)
            d.fieldByName(QStringLiteral("MarketingEvent_id"))
                .setValue(events.fieldByName(QStringLiteral("id")).value());
    };

    // This list gets no preset campaign: PutEventsInGroup sets both ids itself, for campaigns that
    // need not be the current one.
    DataChain& groups = add(QStringLiteral("EventInGroup"), latin(kEventInGroup));
    SetChainBeforeOpen(groups, setContactParam);
    WireRecordWriter(*groups.cd, QStringLiteral("cm_EventInGroup"),
                     {QStringLiteral("MarketingEvent_id"), QStringLiteral("MarketingGroup_id")},
                     QStringLiteral("msgMarketingCantDeleteEventInGroup"));

    // Campaign, stage and planned dates carry the mark "!" in the field list and the actual dates
    // do not. The rows made by WriteEventStages fill just those four.
    DataChain& stages = add(QStringLiteral("EventStageInEvent"), latin(kStageInEvent));
    declare(*stages.cd, {"DateBegin", "DateEnd", "ActualDateBegin", "ActualDateEnd"}, FieldType::DateTime);
    WireRecordWriter(*stages.cd, QStringLiteral("cm_EventStageInEvent"),
                     {QStringLiteral("EventStage_id!"), QStringLiteral("MarketingEvent_id!"),
                      QStringLiteral("DateBegin!"), QStringLiteral("DateEnd!"), QStringLiteral("ActualDateBegin"),
                      QStringLiteral("ActualDateEnd")},
                     QStringLiteral("msgMarketingCantDeleteEventStageInEvent"));
    stages.cd->setOnNewRecord(presetEvent);

    DataChain& team = add(QStringLiteral("EventTeam"), latin(kEventTeam));
    WireRecordWriter(*team.cd, QStringLiteral("cm_EventTeam"),
                     {QStringLiteral("MarketingEvent_id!"), QStringLiteral("Contact_id!"),
                      QStringLiteral("EventRole_id"), QStringLiteral("Description")},
                     QStringLiteral("cmdMarketingCantDeleteEventTeam"));
    team.cd->setOnNewRecord(presetEvent);

    DataChain& products = add(QStringLiteral("ProductInEvent"), latin(kProductInEvent));
    WireRecordWriter(*products.cd, QStringLiteral("cm_ProductInEvent"),
                     {QStringLiteral("Product_id!"), QStringLiteral("Description"),
                      QStringLiteral("MarketingEvent_id")},
                     QStringLiteral("cmdMarketingCantDeleteProductInEvent"));
    products.cd->setOnNewRecord(presetEvent);

    DataChain& members = add(QStringLiteral("EventMember"), latin(kEventMember));
    calculated(*members.cd, "ImageIndexField", FieldType::Integer);
    calculated(*members.cd, "Subject", FieldType::String, 200);
    // A null Company_id makes the row a contact, with image index 1 and the contact's name as
    // Subject; otherwise it is a company, with index 2 and the company's name. The test is on the
    // member's own link, as CompanyName may also be filled for a contact.
    members.cd->setOnCalcFields([](DataSet& d) {
        const bool contact = d.fieldByName(QStringLiteral("Company_id")).isNull();
        d.fieldByName(QStringLiteral("ImageIndexField")).setAsInteger(contact ? 1 : 2);
        d.fieldByName(QStringLiteral("Subject"))
            .setAsString(d.fieldByName(contact ? QStringLiteral("ContactName") : QStringLiteral("CompanyName"))
                             .asString());
    });
    // HasResponse is the flag UpdateResponse counts, but saving a member does not refresh the
    // campaign's figures; that takes separate calls to UpdateCoverage and UpdateResponse. New rows
    // get no preset campaign here.
    WireRecordWriter(*members.cd, QStringLiteral("cm_EventMember"),
                     {QStringLiteral("Contact_id"), QStringLiteral("Company_id"), QStringLiteral("MarketingEvent_id"),
                      QStringLiteral("HasResponse")},
                     QStringLiteral("cmdMarketingCantDeleteEventMember"));
}

// Shared by the methods that open a list for one campaign. The list is closed before anything
// else, so an id below 1 leaves it closed and no rows of the previous campaign remain. The
// parameter has to be set between close and open to take effect.
void TdmMarketing::openFor(const char* name, qint64 EventId)
{
    ClientDataSet& list = cd(name);
    list.close();
    if (EventId < 1)
        return;
    list.provider()->paramByName(QStringLiteral("Event_id")).setAsInteger(EventId);
    list.open();
}

// The list is shared, so opening it for one campaign takes the rows of another away from
// everything bound to it. PutEventsInGroup moves it this way from campaign to campaign.
void TdmMarketing::OpenEventGroups(qint64 EventId)
{
    openFor("EventInGroup", EventId);
}

void TdmMarketing::OpenEventStages(qint64 EventId)
{
    openFor("EventStageInEvent", EventId);
}

void TdmMarketing::OpenEventTeam(qint64 EventId)
{
    openFor("EventTeam", EventId);
}

void TdmMarketing::OpenEventProducts(qint64 EventId)
{
    openFor("ProductInEvent", EventId);
}

void TdmMarketing::OpenEventMembers(qint64 EventId)
{
    openFor("EventMember", EventId);
}

// Returns the counted members even when the campaign keeps a figure of its own and nothing is
// stored. Call it before UpdateResponse after members were added or removed, because the
// percentage is based on the stored PlanningCoverage.
int TdmMarketing::UpdateCoverage(Connection& Db, qint64 EventId)
{
    SqlQuery count(&Db);
    count.setSql(QStringLiteral("SELECT count(cm_EventMember.Id) AS Coverage FROM cm_EventMember "
                                "WHERE cm_EventMember.MarketingEvent_id = :Event_id"));
    count.paramByName(QStringLiteral("Event_id")).setAsInteger(EventId);
    count.open();
    const int coverage = int(count.field(0).asInteger());
    count.close();
    SqlQuery update(&Db);
    // The test on CalcCoverage leaves a planned coverage alone unless the campaign has it
    // calculated. It is part of the statement, so the flag counts as it is in the database at that
    // moment, not as a form shows it.
    update.setSql(QStringLiteral("UPDATE cm_MarketingEvent SET PlanningCoverage = :Coverage "
                                 "WHERE cm_MarketingEvent.id = :Event_id AND cm_MarketingEvent.CalcCoverage = 1"));
    update.paramByName(QStringLiteral("Coverage")).setAsInteger(coverage);
    update.paramByName(QStringLiteral("Event_id")).setAsInteger(EventId);
    update.execSql();
    return coverage;
}

int TdmMarketing::UpdateCoverage(qint64 EventId)
{
    // A missing connection throws, since a returned 0 would look like a campaign without members.
    if (!dmConnection)
        throw Error(QStringLiteral("No database connection for the campaign coverage"));
    return UpdateCoverage(dmConnection->ADOConnection(), EventId);
}

// Counts the members with a response and sets them against the stored planned coverage. One
// response out of 3 gives 33.3333, and a null or zero coverage gives 0 percent without dividing.
// The caller gets both figures even when CalcResp is not 1 and the campaign row stays unchanged.
void TdmMarketing::UpdateResponse(Connection& Db, qint64 EventId, int& Count, double& Percent)
{
    Count = 0;
    Percent = 0;
    SqlQuery q(&Db);
    q.setSql(QStringLiteral("SELECT cm_MarketingEvent.PlanningCoverage,\r\n"
                            "  (SELECT count(cm_EventMember.id) FROM cm_EventMember\r\n"
                            "     WHERE cm_EventMember.MarketingEvent_id = cm_MarketingEvent.id\r\n"
                            "       AND cm_EventMember.HasResponse = 1) AS C\r\n"
                            "FROM cm_MarketingEvent WHERE cm_MarketingEvent.id = :Event_id"));
    q.paramByName(QStringLiteral("Event_id")).setAsInteger(EventId);
    q.open();
    // No row means the campaign does not exist; both results keep the 0 set above and nothing is
    // written.
    if (q.isEmpty())
        return;
    const qint64 coverage = q.field(0).isNull() ? 0 : q.field(0).asInteger();
    Count = int(q.field(1).asInteger());
    q.close();
    // read as four decimals, as the figure is kept
    if (coverage != 0)
        Percent = std::round(Count * 100.0 / double(coverage) * 10000.0) / 10000.0;
    SqlQuery update(&Db);
    update.setSql(QStringLiteral("UPDATE cm_MarketingEvent SET RealRespCount = :Count, RealRespPercent = :Percent "
                                 "WHERE cm_MarketingEvent.id = :Event_id AND cm_MarketingEvent.CalcResp = 1"));
    update.paramByName(QStringLiteral("Count")).setAsInteger(Count);
    update.paramByName(QStringLiteral("Percent")).setAsFloat(Percent);
    update.paramByName(QStringLiteral("Event_id")).setAsInteger(EventId);
    update.execSql();
}

void TdmMarketing::UpdateResponse(qint64 EventId, int& Count, double& Percent)
{
    if (!dmConnection)
        throw Error(QStringLiteral("No database connection for the campaign responses"));
    UpdateResponse(dmConnection->ADOConnection(), EventId, Count, Percent);
}

// Counts the Saturdays and Sundays passed while collecting Count working days from Start, with
// Start included. Five days from a Thursday pass one weekend and give 2; five from a Monday end on
// Friday and give 0, as the weekend after the last working day is not reached. A Count of 0 or
// less gives 0.
int TdmMarketing::CountWeekendDays(int Count, const QDate& Start)
{
    QDate day = Start;
    int working = 0;
    int weekend = 0;
    while (working < Count) {
        // Qt numbers the days from Monday as 1, so 6 and 7 are Saturday and Sunday. Public
        // holidays count as working days.
        if (day.dayOfWeek() >= 6)
            ++weekend;
        else
            ++working;
        day = day.addDays(1);
    }
    return weekend;
}

// Lays the stages one after another, in the order given, and stretches each by the weekend days it
// meets. For 3 days from a Friday the plain end is Sunday and the next start Monday; two weekend
// days move them to Tuesday and Wednesday.
QList<TEventStageSpan> TdmMarketing::LayOutStages(const QList<TEventStageDuration>& Stages, const QDate& Start)
{
    QList<TEventStageSpan> spans;
    QDate current = Start;
    for (const TEventStageDuration& s : Stages) {
        const QDate begin = current;
        QDate end = begin;
        // A stage without a duration begins and ends on one day and does not advance the next
        // start, so from a weekday the following stage begins on the same day.
        if (s.AverageDuration > 0) {
            end = begin.addDays(s.AverageDuration - 1);
            current = current.addDays(s.AverageDuration);
        }
        // The span counts both ends, hence the added 1; a stage without a duration is measured as
        // one day. End and next start move by the same number, which keeps the next stage right
        // behind this one.
        const int weekend = CountWeekendDays(int(begin.daysTo(end)) + 1, begin);
        current = current.addDays(weekend);
        end = end.addDays(weekend);
        spans.append({s.StageId, begin, end});
    }
    return spans;
}

bool TdmMarketing::EventHasStages(Connection& Db, qint64 EventId)
{
    SqlQuery q(&Db);
    q.setSql(QStringLiteral("SELECT count(*) FROM cm_EventStageInEvent WHERE MarketingEvent_id = :Event_id"));
    q.paramByName(QStringLiteral("Event_id")).setAsInteger(EventId);
    q.open();
    return q.field(0).asInteger() > 0;
}

// Reads the stages of the type in their order, lays them out from Start and inserts one row for
// each. Returns the number of rows, which is 0 for missing ids, an invalid date or a type without
// stages. It does not look for stages the campaign already has; FillEventStages asks about those
// first.
int TdmMarketing::WriteEventStages(Connection& Db, qint64 EventId, qint64 EventTypeId, const QDate& Start)
{
    if (EventId < 1 || EventTypeId < 1 || !Start.isValid())
        return 0;
    QList<TEventStageDuration> stages;
    {
        SqlQuery q(&Db);
        q.setSql(QStringLiteral("SELECT id, AverageDuration FROM cm_EventStage WHERE EventType_id = :Type_id "
                                "ORDER BY OrderNumber, id"));
        q.paramByName(QStringLiteral("Type_id")).setAsInteger(EventTypeId);
        q.open();
        // A null duration is read as 0, which LayOutStages turns into a one-day stage. The block
        // ends the reading query before the transaction begins.
        for (q.first(); !q.eof(); q.next())
            stages.append({q.field(0).asInteger(), q.field(1).isNull() ? 0 : int(q.field(1).asInteger())});
    }
    const QList<TEventStageSpan> spans = LayOutStages(stages, Start);
    // the campaign another user deleted meanwhile is said by name
    WriteReferring(QStringLiteral("cm_EventStageInEvent"), {{QStringLiteral("MarketingEvent_id"), EventId}}, [&] {
        Transaction transaction(Db);
        for (const TEventStageSpan& s : spans) {
            SqlQuery q(&Db);
            q.setSql(QStringLiteral("INSERT INTO cm_EventStageInEvent (MarketingEvent_id, EventStage_id, DateBegin, "
                                    "DateEnd) VALUES (:Event_id, :Stage_id, :DateBegin, :DateEnd)"));
            q.paramByName(QStringLiteral("Event_id")).setAsInteger(EventId);
            q.paramByName(QStringLiteral("Stage_id")).setAsInteger(s.StageId);
            q.paramByName(QStringLiteral("DateBegin")).setAsDateTime(QDateTime(s.Begin, QTime(0, 0)));
            q.paramByName(QStringLiteral("DateEnd")).setAsDateTime(QDateTime(s.End, QTime(0, 0)));
            q.execSql();
        }
        // One commit after the last insert stores the stages as a single set. The rows bypass the
        // EventStageInEvent list, so an open list has to be read again to show them.
        transaction.commit();
    });
    return int(spans.size());
}

// Asks for what it needs, then writes: a type must be set, a second set has to be confirmed and a
// start date chosen. Returns true only when rows were written, so a cancelled dialog, a refused
// question and a type without stages all give false.
bool TdmMarketing::FillEventStages(qint64 EventId, qint64 EventTypeId, const QDate& StartDate)
{
    if (EventTypeId == 0) {
        ShowMessageDlg(TranslateText(QStringLiteral("msgMarketingTypeMustBeSet")), mtWarning, MsgButtons::OK, 0);
        return false;
    }
    if (!dmConnection)
        return false;
    Connection& db = dmConnection->ADOConnection();
    // a second set of the same stages is rarely meant
    const auto secondSetMeant = [] {
        // No is the default button, so confirming in haste does not add a second set.
        return ShowMessageDlg(TranslateText(QStringLiteral("msgMarketingEventHasStages")), mtConfirmation,
                              MsgButtons::YesNo, 0, mbNo)
               == ModalResult::mrYes;
    };
    // Kept for the check after the date dialog, so that a user who has already agreed to a second
    // set is not asked twice.
    const bool hadStages = EventHasStages(db, EventId);
    if (hadStages && !secondSetMeant())
        return false;
    // The dialog is made on first use and kept for later calls, so its date is set anew each time;
    // an invalid start date is replaced by today.
    if (!m_dateInput)
        m_dateInput = new TfrmDateInput(nullptr);
    m_dateInput->SetDate(StartDate.isValid() ? StartDate : QDate::currentDate());
    if (m_dateInput->ShowModal() != ModalResult::mrOk)
        return false;
    // the campaign as another user left it while the date was chosen: the
    // stages of its type as stored now, and a set he filled in meanwhile
    // asked about as one found before (a campaign he deleted is said gone
    // by the write)
    qint64 typeId = EventTypeId;
    {
        SqlQuery stored(&db);
        stored.setSql(QStringLiteral("SELECT EventType_id FROM cm_MarketingEvent WHERE id = :Event_id"));
        stored.paramByName(QStringLiteral("Event_id")).setAsInteger(EventId);
        stored.open();
        // A campaign that is gone leaves typeId at the value passed in, so the code goes on to the
        // write. A stored type that is null becomes 0 and leads to the same warning as at the
        // start.
        if (!stored.isEmpty())
            typeId = stored.field(0).isNull() ? 0 : stored.field(0).asInteger();
    }
    if (typeId == 0) {
        ShowMessageDlg(TranslateText(QStringLiteral("msgMarketingTypeMustBeSet")), mtWarning, MsgButtons::OK, 0);
        return false;
    }
    if (!hadStages && EventHasStages(db, EventId) && !secondSetMeant())
        return false;
    return WriteEventStages(db, EventId, typeId, m_dateInput->Date()) > 0;
}

void TdmMarketing::RefreshLookups()
{
    // With change times at hand the campaign dictionary is read again only after a noted change;
    // without them it is closed and opened on every call.
    if (DatasetsChangeTimes)
        DatasetsChangeTimes->RefreshIfChanged(&cdEventLookup());
    else {
        cdEventLookup().close();
        cdEventLookup().open();
    }
}

void TdmMarketing::ApplyObligatoryFields(const QString& List)
{
    // Obligatory fields apply to the campaign list alone; the other lists of this module are not
    // touched.
    KeepObligatoryFields(cdMarketingEvent(), List);
}

} // namespace vcrm

#include "moc_TdmMarketing.cpp"
