/*
 * Builds the named lists that the program's forms share, each a query paired with a client
 * dataset, and wires how their rows are saved, deleted and given defaults. The constructor runs
 * the build steps once; they put chains into m_chains through add(), and later callers fetch them
 * by name. The contact and company lookups settle their SQL at the first opening, from the user's
 * rights and the size of the table, and may be filled in the background, in which case Chain()
 * collects the rows before handing the list out. Writes that touch contacts or companies go
 * through markChanged(), so that lookups registered as followers can be refreshed. The last two
 * methods tell whether a group is still referred to.
 */
#include "core/TdmMain.h"

#include "core/MessageDlg.h"
#include "core/ServiceRoutines.h"
#include "core/TDatasetsChangeTimes.h"
#include "core/TdmAdmin.h"
#include "core/TdmConnection.h"
#include "core/TdmMainSql.h"
#include "core/sql/TSQLRightsCondition.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/grid/DateColumns.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/DateTimeUtil.h"
#include "platform/util/Error.h"

#include <QRegularExpression>

namespace vcrm {

TdmMain* dmMain = nullptr;
int LargeLookupRows = 100000;

namespace {

QString latin(const char* text)
{
    return QString::fromLatin1(text);
}

// A simple dictionary: "select * from <table>" ordered by name.
QString byName(const char* table, const char* order = "order by name")
{
    return QStringLiteral("select * from ") + latin(table) + QStringLiteral("\r\n") + latin(order);
}

// One row of the table in buildDictionaries(), which becomes a chain and its record writer. The
// sql may read more than is saved: City joins in CountryName for display, while its written list
// names just columns of cm_City.
struct DictionaryDef
{
    const char* name;
    const char* table;
    QString sql;
    QStringList written;
    const char* deleteKey;
};

// The size goes into the entry for Name, so 40 gives "Name!40" beside a plain "Description". City
// appends its Country_id entry to this result.
QStringList nameAndDescription(int size)
{
    return {QStringLiteral("Name!") + QString::number(size), QStringLiteral("Description")};
}

// The lists that show the user's own private groups besides the public ones.
void setContactParam(SqlQuery& query)
{
    // Installed as a step before opening, so it takes the user who is logged in at that opening,
    // not the one at the time the chain was built.
    query.paramByName(QStringLiteral("Contact_id")).setAsInteger(CurrentUserID);
}

QString now()
{
    return dateTimeToStored(QDateTime::currentDateTime());
}

// A long lookup's pages: what a picker or a combo box shows at once, a few
// of them kept.
constexpr int kLookupPageRows = 500;
// With pages of 500 rows, eight cached pages come to 4000 rows of a lookup.
constexpr int kLookupCachedPages = 8;

// The rows of a table (its name comes from code).
qint64 tableRows(Connection& connection, const QString& table)
{
    SqlQuery count(&connection);
    count.setSql(QStringLiteral("SELECT COUNT(*) AS cnt FROM ") + table);
    count.open();
    // A count returns one row even for an empty table; should no row come back, 0 makes the caller
    // read the lookup whole.
    return count.isEmpty() ? 0 : count.field(0).asInteger();
}

// A lookup over a table too long to keep is read a page at a time in name
// order (its key breaking ties), and a row is found by its key without
// reading the pages; a shorter one is read whole.
void pageWhenLarge(SqlQuery& query, const QString& table, const QString& keyColumn)
{
    // The limit itself still counts as small: with 100000, a table of 100000 rows is read whole
    // and one of 100001 is paged. A limit of 0 ends the test before the count is run. The count
    // covers the whole table, not just the rows the user may read.
    if (LargeLookupRows > 0 && tableRows(*query.connection(), table) > LargeLookupRows)
        query.setPartialLoad(kLookupPageRows, keyColumn, kLookupCachedPages, {{QStringLiteral("Name"), false}});
}

} // namespace

TdmMain::TdmMain(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("dmMain"));
    // the schema's dates and moments, which the embedded database keeps as
    // text: every list shows them as the language writes them
    RegisterDateFields({QStringLiteral("ActualCloseDate"), QStringLiteral("ActualDateBegin"),
                        QStringLiteral("ActualDateEnd"), QStringLiteral("AlarmAuthorDateTime"),
                        QStringLiteral("AlarmDateTime"), QStringLiteral("CalculatedAt"),
                        QStringLiteral("CloseByDate"), QStringLiteral("CompletedDateTime"),
                        QStringLiteral("ContactDate"), QStringLiteral("CreateDate"), QStringLiteral("DateBegin"),
                        QStringLiteral("DateCreate"), QStringLiteral("DateDone"), QStringLiteral("DateEnd"),
                        QStringLiteral("DateModify"), QStringLiteral("DateValue"), QStringLiteral("DocumentDate"),
                        QStringLiteral("EditDate"), QStringLiteral("EndDateTime"), QStringLiteral("InvoiceDate"),
                        QStringLiteral("LoadedDate"), QStringLiteral("MessageDate"), QStringLiteral("StartCounter"),
                        QStringLiteral("StartDate"), QStringLiteral("StartDateTime"), QStringLiteral("StartPrepare"),
                        QStringLiteral("StatusChangedAt")});
    // The order of these calls sets the order of ChainNames(). Hooks that reach another list, as
    // Bank does with Company, look it up when they run, so that list need not exist yet when they
    // are wired.
    buildDictionaries();
    buildCompanies();
    buildContacts();
    buildGroups();
    buildLookups();
}

TdmMain::~TdmMain() = default;

// Registers a chain under its name and returns a reference into m_chains. Finish with that
// reference before the next add(), because inserting into a QHash can move its entries; hooks
// should hold the dataset or look the chain up again. A name must be added once: a second time
// would replace the chain and list the name twice in m_order.
DataChain& TdmMain::add(const QString& name, const QString& sql)
{
    m_order.append(name);
    return m_chains[name] = MakeDataChain(this, name, sql);
}

const DataChain& TdmMain::Chain(const QString& Name) const
{
    const auto it = m_chains.constFind(Name);
    if (it == m_chains.cend())
        throw Error(QStringLiteral("dmMain has no list %1").arg(Name));
    // The first use of a list that is being read in the background collects its rows here; a
    // pending read of some other list is left alone. Nothing is added to m_chains on the way, so
    // the iterator stays valid.
    if (!m_readGenerations.isEmpty())
        finishBackgroundRead(Name);
    return *it;
}

ClientDataSet* TdmMain::ListDataSet(const QString& Name) const
{
    const auto it = m_chains.constFind(Name);
    if (it == m_chains.cend())
        throw Error(QStringLiteral("dmMain has no list %1").arg(Name));
    return it->cd;
}

QStringList TdmMain::ChainNames() const
{
    return m_order;
}

// Records the change on the source list, not on its lookups. RegisterLookups() ties the lookups to
// these sources and RefreshLookups() acts on it later. Without DatasetsChangeTimes nothing is
// recorded, and RefreshLookups() then reopens its lookups unconditionally.
void TdmMain::markChanged(const QString& name)
{
    if (DatasetsChangeTimes)
        DatasetsChangeTimes->DatasetChanged(Chain(name).cd);
}

void TdmMain::buildDictionaries()
{
    const DictionaryDef defs[] = {
        {"ContactType", "cm_ContactType",
         QStringLiteral("SELECT ID, Name, Description\r\nFROM cm_ContactType\r\nORDER BY cm_ContactType.Name"),
         nameAndDescription(40), "msgDeleteContactType"},
        {"PhoneType", "cm_PhoneType", byName("cm_PhoneType"), {QStringLiteral("Name!40")}, "msgDeletePhoneType"},
        {"Department", "cm_Department", byName("cm_department"), nameAndDescription(80), "msgDeleteDepartment"},
        {"Country", "cm_Country", byName("cm_country"), nameAndDescription(40), "msgDeleteCountry"},
        {"City", "cm_City",
         QStringLiteral("SELECT cm_Country.Name AS CountryName, cm_City.ID, cm_City.Name, cm_City.Description, "
                        "cm_City.Country_id\r\nFROM cm_City LEFT OUTER JOIN\r\n"
                        "  cm_Country ON cm_City.Country_id = cm_Country.ID\r\nORDER BY cm_City.Name"),
         nameAndDescription(40) << QStringLiteral("Country_id!"), "msgDeleteCity"},
        {"Position", "cm_Position", byName("cm_position"), nameAndDescription(80), "msgDeletePosition"},
        {"Region", "cm_Region", byName("cm_region"), nameAndDescription(40), "msgDeleteRegion"},
        {"Industry", "cm_Industry", byName("cm_industry"), nameAndDescription(40), "msgDeleteIndustry"},
        {"Source", "cm_Source", byName("cm_source"), nameAndDescription(40), "msgDeleteSource"},
        {"ContactDateType", "cm_ContactDateType", byName("cm_ContactDateType", "order by Name"),
         nameAndDescription(40), "msgDeleteContactDateType"},
        {"CompanyType", "cm_CompanyType", byName("cm_companytype"), nameAndDescription(50), "msgDeleteCompanyType"},
        {"ActivityType", "cm_ActivityType", QStringLiteral("Select *\r\nfrom cm_ActivityType"),
         nameAndDescription(50), "msgDeleteActivityType"},
        {"AssRole", "cm_AssRoleType",
         QStringLiteral("SELECT ID, Name, Description\r\nFROM cm_AssRoleType\r\nORDER BY cm_AssRoleType.Name"),
         nameAndDescription(40), "msgDeleteAssociationRole"},
        {"Bank", "cm_Bank", latin(mainsql::kBank),
         {QStringLiteral("Name!80"), QStringLiteral("Code!30"), QStringLiteral("Country_id"), QStringLiteral("City_id"),
          QStringLiteral("PostCode:50"), QStringLiteral("Address:100")},
         "msgDeleteBank"},
        {"CompanyActivity", "cm_CompanyActivity", latin(mainsql::kCompanyActivity),
         {QStringLiteral("ActivityType_id"), QStringLiteral("Description"), QStringLiteral("Company_id!"),
          QStringLiteral("Industry_id!")},
         "msgDeleteCompanyActivity"},
        {"CompanyInGroup", "cm_CompanyInGroup", latin(mainsql::kCompanyInGroup),
         {QStringLiteral("Company_id"), QStringLiteral("CompanyGroup_id")}, "msgDeleteCompanyInGroup"},
        {"ContactDateByPerson", "cm_ContactDate", latin(mainsql::kContactDateByPerson),
         {QStringLiteral("Description"), QStringLiteral("Contact_id!"), QStringLiteral("ContactDateType_id!"),
          QStringLiteral("ContactDate!")},
         "msgDeleteContactDate"},
    };
    for (const DictionaryDef& def : defs) {
        DataChain& chain = add(latin(def.name), def.sql);
        WriterHooks hooks;
        // A company refers to its bank through Bank_id, so deleting a bank marks the company list
        // as changed. The other dictionaries are wired with empty hooks.
        if (QLatin1String(def.name) == QLatin1String("Bank"))
            hooks.AfterDelete = [this](DataSet&) { markChanged(QStringLiteral("Company")); };
        WireRecordWriter(*chain.cd, latin(def.table), def.written, latin(def.deleteKey), hooks);
    }
    // the company's groups: only the public ones and the user's own
    SetChainBeforeOpen(m_chains[QStringLiteral("CompanyInGroup")], setContactParam);
    // a new date belongs to the current contact and falls on today
    m_chains[QStringLiteral("ContactDateByPerson")].cd->setOnNewRecord([this](DataSet& d) {
        ClientDataSet& contacts = cdContact();
        // The contact list is not opened for this: while it is closed or has no rows, Contact_id
        // is left unset.
        if (contacts.isActive() && !contacts.isEmpty())
            d.fieldByName(QStringLiteral("Contact_id")).setValue(contacts.fieldByName(QStringLiteral("id")).value());
        // A date combined with an invalid QTime gives midnight, so the value is the start of today
        // and not the current moment.
        d.fieldByName(QStringLiteral("ContactDate")).setAsDateTime(QDateTime(QDate::currentDate(), QTime()));
    });
}

// Wires the company list around one save: BeforeSave stamps the record and puts the rights
// question, the writer stores the row, and AfterSave applies the rights and marks the list as
// changed.
void TdmMain::buildCompanies()
{
    DataChain& chain = add(QStringLiteral("Company"), latin(mainsql::kCompanySelect)
                                                        + latin(mainsql::kCompanyMainTable)
                                                        + latin(mainsql::kCompanyJoins));
    WriterHooks hooks;
    hooks.BeforeSave = [](DataSet& d) {
        // The creator and the creation date are set on insert alone, so later edits keep them,
        // while the modifier and EditDate below are set on each save. All four are in the written
        // list further down, which they need to be to reach the table.
        if (d.state() == DataSet::State::Insert) {
            d.fieldByName(QStringLiteral("RecordCreator_id")).setAsInteger(CurrentUserID);
            d.fieldByName(QStringLiteral("CreateDate")).setValue(now());
        }
        d.fieldByName(QStringLiteral("RecordModifier_id")).setAsInteger(CurrentUserID);
        d.fieldByName(QStringLiteral("EditDate")).setValue(now());
        // Without dmAdmin the company is saved with no rights step, here and in AfterSave. On an
        // edit, the account manager passed is the one now in the row, which may differ from the
        // stored one.
        if (dmAdmin)
            dmAdmin->AskRightsBeforeSave(d.state() == DataSet::State::Insert, QStringLiteral("cm_admCompanyRight"),
                                         d.fieldByName(QStringLiteral("id")).asInteger(),
                                         d.fieldByName(QStringLiteral("AccountManager_id")).asInteger());
    };
    hooks.AfterSave = [this](DataSet& d, bool inserting) {
        if (dmAdmin)
            dmAdmin->SetRightsAfterPost(inserting, QStringLiteral("cm_admCompanyRight"),
                                        d.fieldByName(QStringLiteral("id")).asInteger(),
                                        d.fieldByName(QStringLiteral("AccountManager_id")).asInteger(), 1, 0);
        // Comes after the rights are applied, so a company lookup refreshed because of this mark
        // is read with the new rights in place.
        markChanged(QStringLiteral("Company"));
    };
    hooks.AfterDelete = [this](DataSet&) { markChanged(QStringLiteral("Company")); };
    WireRecordWriter(*chain.cd, QStringLiteral("cm_Company"),
                     {QStringLiteral("Name!80"), QStringLiteral("Phone1:30"), QStringLiteral("Phone2:30"),
                      QStringLiteral("Phone3:30"), QStringLiteral("Address:100"), QStringLiteral("PostCode:10"),
                      QStringLiteral("EMailAddress:100"), QStringLiteral("WEBAddress:100"), QStringLiteral("City_id"),
                      QStringLiteral("Country_id"), QStringLiteral("Region_id"), QStringLiteral("PhoneType1_id"),
                      QStringLiteral("PhoneType3_id"), QStringLiteral("PhoneType2_id"), QStringLiteral("CompanyType_id"),
                      QStringLiteral("AccountNumber:30"), QStringLiteral("Bank_id"), QStringLiteral("FullName:200"),
                      QStringLiteral("Code:50"), QStringLiteral("AccountManager_id"), QStringLiteral("CreateDate"),
                      QStringLiteral("EditDate"), QStringLiteral("RecordCreator_id"),
                      QStringLiteral("RecordModifier_id")},
                     QStringLiteral("msgDeleteCompany"), hooks);
    // ManagerName is not in the written list. It is filled in next to AccountManager_id so that
    // the new row carries the manager's name without being read again.
    chain.cd->setOnNewRecord([](DataSet& d) {
        d.fieldByName(QStringLiteral("AccountManager_id")).setAsInteger(CurrentUserID);
        d.fieldByName(QStringLiteral("ManagerName")).setAsString(CurrentUserName);
        for (const char* name : {"Phone1", "Phone2", "Phone3", "EMailAddress"})
            d.fieldByName(latin(name)).setAsString(QString());
    });
}

// The text must end with the joins, because tmpContactByGroup() appends one more join to it. A
// WHERE or ORDER BY added here would break that statement.
QString TdmMain::tmpContactAll()
{
    return latin(mainsql::kContactSelect) + latin(mainsql::kContactFromOpen) + latin(mainsql::kContactMainTable)
           + latin(mainsql::kContactJoins);
}

QString TdmMain::tmpContactByGroup()
{
    return tmpContactAll() + latin(mainsql::kContactByGroupJoin);
}

// Contact groups and company groups share one set of rules. The contacts flag marks the
// differences: contact groups take a parent from NewGroupParentId and mark the contact list as
// changed, company groups do neither.
void TdmMain::buildGroups()
{
    struct GroupDef { const char* name; const char* table; const char* sql; bool contacts; };
    const GroupDef defs[] = {{"Group", "cm_Group", mainsql::kGroup, true},
                               {"CompanyGroup", "cm_CompanyGroup", mainsql::kCompanyGroup, false}};
    for (const GroupDef& def : defs) {
        DataChain& chain = add(latin(def.name), latin(def.sql));
        SetChainBeforeOpen(chain, setContactParam);
        // The hooks outlive the local defs table, so they capture a copy of this flag and not a
        // reference to def.
        const bool contacts = def.contacts;
        WriterHooks hooks;
        hooks.BeforeSave = [](DataSet& d) {
            // whatever command writes it: a group is changed by an administrator
            // or, while it is private, by its owner; a user's groups stay private
            if (!CurrentUserIsAdmin) {
                const bool inserting = d.state() == DataSet::State::Insert;
                // Ownership is judged by the values from before the edit, so filling in IsPrivate
                // and Owner_id during the edit does not turn a group into the user's own. A public
                // group with IsPrivate changed from 0 to 1 still has the old value 0 and is
                // refused. A new group has no old values and counts as own.
                const bool wasOwn = inserting
                                    || (d.fieldByName(QStringLiteral("IsPrivate")).oldValue().toInt() == 1
                                        && d.fieldByName(QStringLiteral("Owner_id")).oldValue().toLongLong()
                                               == CurrentUserID);
                // The second test looks at the new value: a user's own private group passes
                // wasOwn, but changing its IsPrivate from 1 to 0 stops the save here, since that
                // would make it public.
                if (!wasOwn || d.fieldByName(QStringLiteral("IsPrivate")).asInteger() != 1) {
                    ShowMessageDlg(TranslateText(QStringLiteral("msgCantChangePublicGroup")), mtWarning,
                                   MsgButtons::OK, 0);
                    abortOperation();
                }
            }
            // Owner_id follows from IsPrivate whatever the row held before: a private group gets
            // the user who saves it, a public one gets Null. This must come after the check above
            // has passed.
            Field& owner = d.fieldByName(QStringLiteral("Owner_id"));
            if (d.fieldByName(QStringLiteral("IsPrivate")).asInteger() == 1)
                owner.setAsInteger(CurrentUserID);
            else
                owner.clear();
        };
        hooks.AfterSave = [this, contacts](DataSet&, bool) {
            if (contacts)
                markChanged(QStringLiteral("Contact"));
        };
        hooks.BeforeDelete = [](DataSet& d) {
            // This test comes first and makes no exception for administrators: a root group is
            // refused to everyone. The next one refuses public groups to users who are not
            // administrators.
            if (d.fieldByName(QStringLiteral("IsRoot")).asInteger() == 1) {
                ShowMessageDlg(TranslateText(QStringLiteral("msgCantDeleteGroup")), mtWarning, MsgButtons::OK, 0);
                abortOperation();
            }
            if (d.fieldByName(QStringLiteral("IsPrivate")).asInteger() != 1 && !CurrentUserIsAdmin) {
                ShowMessageDlg(TranslateText(QStringLiteral("msgCantDeletePublicGroup")), mtWarning,
                               MsgButtons::OK, 0);
                abortOperation();
            }
        };
        hooks.AfterDelete = [this, contacts](DataSet&) {
            if (contacts)
                markChanged(QStringLiteral("Contact"));
        };
        WireRecordWriter(*chain.cd, latin(def.table),
                         {QStringLiteral("Name!40"), QStringLiteral("parent_id"), QStringLiteral("Description"),
                          QStringLiteral("IsRoot"), QStringLiteral("IsPrivate"), QStringLiteral("Owner_id"),
                          QStringLiteral("Filter"), QStringLiteral("IsFiltered")},
                         QStringLiteral("msgDeleteGroup"), hooks);
        // NewGroupParentId is text, and toLongLong() gives 0 for anything that is not a number. So
        // "7" makes the new contact group a child of group 7, while "0" or a word leaves the
        // parent Null.
        chain.cd->setOnNewRecord([this, contacts](DataSet& d) {
            // no parent is Null, never 0: the column refers to a group
            if (contacts && d.findField(QStringLiteral("parent_id")))
                d.fieldByName(QStringLiteral("parent_id"))
                    .setValue(NewGroupParentId.toLongLong() > 0 ? QVariant(NewGroupParentId.toLongLong()) : QVariant());
            d.fieldByName(QStringLiteral("IsRoot")).setAsInteger(0);
            // A new group starts private, the one kind that BeforeSave lets a user without
            // administrator rights store.
            d.fieldByName(QStringLiteral("IsPrivate")).setAsInteger(1);
            d.fieldByName(QStringLiteral("IsFiltered")).setAsInteger(0);
        });
    }
}

// Call this before LoadLookupsInBackground(). The accessors go through Chain() and would wait for
// a pending read, and finishBackgroundRead() can set the refresh time just for a lookup that is
// already registered here. The contact list has two followers, the contact and the worker lookup.
void TdmMain::RegisterLookups()
{
    if (!DatasetsChangeTimes)
        return;
    DatasetsChangeTimes->RegisterLookup(&cdContact(), &cdContactLookup());
    DatasetsChangeTimes->RegisterLookup(&cdContact(), &cdWorkerLookup());
    DatasetsChangeTimes->RegisterLookup(&cdCompany(), &cdCompanyLookup());
}

// Runs each lookup's deciding step without opening the list, then starts the read and notes it in
// m_readGenerations, where Chain() finds it. The worker lookup is not read ahead.
void TdmMain::LoadLookupsInBackground()
{
    for (const QString& name : {QStringLiteral("ContactLookup"), QStringLiteral("CompanyLookup")}) {
        finishBackgroundRead(name); // a read begun before ends first
        const DataChain& chain = m_chains[name]; // not Chain(), which would wait
        // the statement and its values are decided here, as an open would
        PrepareChainProvider(*chain.qr, m_lookupSteps.value(name));
        // Can be asked only after the step above has run, since it is the step that switches a
        // large table to paging.
        if (chain.qr->isPartialLoad())
            continue; // a long list: read a page at a time as it is used
        // Taken before the read starts, so that a change made during the read counts as newer. If
        // the read begins at generation 41 and a contact is saved at 42, the list is later stamped
        // 41 and the next refresh reads it again.
        const quint64 generation = DatasetsChangeTimes ? DatasetsChangeTimes->Now() : 0;
        // what a given-up read tells names the list as its section does
        chain.cd->setCaption(TranslateText(name == QLatin1String("ContactLookup") ? QStringLiteral("fcContact")
                                                                                  : QStringLiteral("fcCompany")));
        chain.cd->readInBackground(chain.qr->connection()->connectionString());
        // Noted after the read has started: if starting it throws, no entry is left for Chain() to
        // wait on.
        m_readGenerations.insert(name, generation);
    }
}

// Completes a background read at the first use of its list and stamps the list with the generation
// from the start of the read. A name with no pending read returns at once. It is const because
// Chain() is, which is why m_readGenerations is mutable.
void TdmMain::finishBackgroundRead(const QString& name) const
{
    const auto found = m_readGenerations.find(name);
    if (found == m_readGenerations.end())
        return;
    const quint64 generation = *found;
    // The entry goes before the list is opened, so code that asks for the same list during the
    // opening does not enter here again, and a failed opening leaves no pending entry. The
    // generation is copied first because erasing invalidates the iterator.
    m_readGenerations.erase(found);
    ClientDataSet& list = *m_chains.value(name).cd;
    // waits for the rows (or, when the read failed, runs the provider)
    if (!list.isActive())
        list.open();
    // what changed after the read began still refreshes the list next time
    if (DatasetsChangeTimes) {
        // Set after the opening, so that the generation from the start of the read is the one that
        // remains.
        if (TDatasetChangeTime* item = DatasetsChangeTimes->FindByTarget(&list))
            item->RefreshTime = generation;
    }
}

void TdmMain::RefreshLookups()
{
    // The accessors finish any pending background read before the check. Without change times
    // there is no telling whether a source changed, so both lookups are closed and read again. The
    // worker lookup is not refreshed here.
    for (ClientDataSet* lookup : {&cdContactLookup(), &cdCompanyLookup()}) {
        if (DatasetsChangeTimes)
            DatasetsChangeTimes->RefreshIfChanged(lookup);
        else {
            lookup->close();
            lookup->open();
        }
    }
}

namespace {

// The values of a read-rights condition for the current user, also where the
// condition is in the text though he is no administrator now.
TSQLParamList userRights(const QString& SubjectColumn, const QString& RightsTable)
{
    return RightsCondition(SubjectColumn, RightsTable, CurrentUserID, false).Params;
}

} // namespace

// Each deciding step is kept in m_lookupSteps as well as set as the chain's step before opening,
// so that LoadLookupsInBackground() can run the very same step without opening the list. The text
// and the paging are settled once; the parameters are bound at each opening.
void TdmMain::buildLookups()
{
    DataChain& contacts = add(QStringLiteral("ContactLookup"),
                              latin(mainsql::kContactLookupColumns) + QStringLiteral("ORDER BY Name"));
    m_lookupSteps[QStringLiteral("ContactLookup")] = [this](SqlQuery& query) {
        // decided at the first opening, for the run
        if (!m_contactLookupDecided) {
            // An administrator keeps the plain statement given to add(). For others the list is a
            // union: contacts that meet the rights condition come from the first half, the rest
            // from the no-access half, where the condition is negated. If contact 12 is readable
            // and 13 is not, 12 comes from the first half and 13 from the second. The parentheses
            // make NOT cover the whole condition, and the closing ORDER BY sorts both halves
            // together.
            if (!CurrentUserIsAdmin) {
                const TSQLBoundText readable = CurrentUserReadRights(QStringLiteral("cm_Contact.id"),
                                                                     QStringLiteral("cm_admContactRight"));
                query.setSql(latin(mainsql::kContactLookupColumns) + QStringLiteral("WHERE ") + readable.Text
                             + QStringLiteral("\r\nUNION\r\n") + latin(mainsql::kContactLookupNoAccess)
                             + QStringLiteral("WHERE NOT (") + readable.Text + QStringLiteral(")\r\nORDER BY Name"));
            }
            pageWhenLarge(query, QStringLiteral("cm_Contact"), QStringLiteral("ID"));
            // Set last, so that a failure while counting rows leaves the decision to the next
            // opening. Repeating it does no harm, as the text is replaced whole and not extended.
            m_contactLookupDecided = true;
        }
        // the text is decided once; the user it names is the one of this open
        BindSQLParams(query, userRights(QStringLiteral("cm_Contact.id"), QStringLiteral("cm_admContactRight")));
        // The parameter is looked up and tested because the administrator's statement has no
        // no-access half to use it. Translating at each opening follows the language in use at
        // that time.
        if (Param* p = query.params().find(QStringLiteral("NoAccess")))
            p->setAsString(TranslateText(QStringLiteral("no access")));
    };
    SetChainBeforeOpen(contacts, m_lookupSteps.value(QStringLiteral("ContactLookup")));
    // Has no step before opening, so its statement is used as it stands, with no rights condition
    // or paging added here.
    add(QStringLiteral("WorkerLookup"), latin(mainsql::kWorkerLookup));

    DataChain& companies = add(QStringLiteral("CompanyLookup"), latin(mainsql::kCompanyLookup));
    m_lookupSteps[QStringLiteral("CompanyLookup")] = [this](SqlQuery& query) {
        if (!m_companyLookupDecided) {
            // The condition and the ordering are appended to the query's own text, so a second
            // pass would add them twice; the flag is there to keep this to one pass.
            QString sql = query.sql();
            const TSQLBoundText readable = CurrentUserReadRights(QStringLiteral("cm_Company.id"),
                                                                 QStringLiteral("cm_admCompanyRight"));
            // An empty condition means no restriction, and the WHERE is left out. Unlike the
            // contact lookup, this one drops the companies the user may not read instead of
            // listing them as not accessible.
            if (!readable.IsEmpty())
                sql += QStringLiteral("\r\n WHERE ") + readable.Text;
            query.setSql(sql + QStringLiteral("\r\nORDER BY cm_Company.Name"));
            pageWhenLarge(query, QStringLiteral("cm_Company"), QStringLiteral("id"));
            m_companyLookupDecided = true;
        }
        BindSQLParams(query, userRights(QStringLiteral("cm_Company.id"), QStringLiteral("cm_admCompanyRight")));
    };
    SetChainBeforeOpen(companies, m_lookupSteps.value(QStringLiteral("CompanyLookup")));
}

// Counts the matching rows and turns the result into 1 or -1. Both are non-zero, so callers must
// compare with 0 and not use the result as a truth value.
int TdmMain::HasRows(const QString& TableName, const QString& FieldName, qint64 Value) const
{
    if (!dmConnection)
        throw Error(QStringLiteral("No database connection for qrCheckGroup"));
    // the names come from code; a plain identifier is all they may be, and
    // unquoted they name the table on every engine
    static const QRegularExpression kIdentifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // Names cannot be bound like values, so they are checked before being joined into the text:
    // "cm_Contact" passes, while a name with a space, a dot or a quote throws.
    if (!kIdentifier.match(TableName).hasMatch() || !kIdentifier.match(FieldName).hasMatch())
        throw Error(QStringLiteral("Not a table or column name: %1.%2").arg(TableName, FieldName));
    SqlQuery query(&dmConnection->ADOConnection());
    query.setSql(QStringLiteral("SELECT COUNT(*) AS cnt FROM ") + TableName + QStringLiteral(" WHERE ") + FieldName
                 + QStringLiteral(" = :Value"));
    query.paramByName(QStringLiteral("Value")).setAsInteger(Value);
    query.open();
    return !query.isEmpty() && query.fieldByName(QStringLiteral("cnt")).asInteger() > 0 ? 1 : -1;
}

// Asks the rights tables in turn and stops at the first that names the group, so one code is
// returned even when several tables do.
int TdmMain::FindGroupUsage(qint64 GroupId) const
{
    // The position in this array is the result code: cm_admContactRight gives 2,
    // cm_admCompanyRight 3, and the ninth, cm_admTaskRight, 10. A new table belongs at the end, as
    // inserting one earlier would shift the codes after it.
    const char* const kRightsTables[] = {"cm_admContactRight", "cm_admCompanyRight", "cm_admDefaultRight",
                                         "cm_AdmDocumentRight", "cm_admMarketingEventRight", "cm_admMessageRight",
                                         "cm_admProductRight", "cm_admSaleRight", "cm_admTaskRight"};
    // Starts at 2 because 1 is kept for a group that has members, the answer of the final
    // HasRows() call, which also supplies the -1 for a group not in use.
    int code = 2;
    for (const char* table : kRightsTables) {
        if (HasRows(latin(table), QStringLiteral("Group_id"), GroupId) > 0)
            return code;
        ++code;
    }
    return HasRows(QStringLiteral("cm_ContactInGroup"), QStringLiteral("Group_id"), GroupId);
}

} // namespace vcrm

#include "moc_TdmMain.cpp"
