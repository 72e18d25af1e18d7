// The small lists of a company or contact (phones, loyalty, sources, plans,
// associations), the date rules of their dialogs and the statements of the
// company's History pages, over a real database on both engines.
#include "core/RightsFixture.h"

#include "callcentre/TdmCallCenter.h"
#include "controls/TWebStyleButton.h"
#include "core/TdmModify.h"
#include "customers/AssociationSides.h"
#include "customers/CompanyHistoryPages.h"
#include "customers/LinkDateRules.h"
#include "customers/TfmAssociation.h"
#include "customers/TfmLoyalty.h"
#include "customers/TfmPhones.h"
#include "customers/TfmPlan.h"
#include "customers/TfmSource.h"
#include "core/sql/TSQLBoundText.h"
#include "core/TdmAddInfo.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "sales/ContactSalesPage.h"
#include "tasks/RecordTasksPages.h"
#include "support/TempDatabase.h"

#include <QDate>
#include <QSqlQuery>

#include <gmock/gmock.h>

namespace vcrm::test {
namespace {

// Both helpers are called without a page or a database: the subject comes from the kind and the
// employee flag alone, and the number from one row.
TEST(PhoneDial, TheSubjectFollowsTheKindAndTheNumberPrefersItsDigits)
{
    const struct
    {
        const char* name;
        int kind;
        bool employee;
        TDialSubjectType subject;
    } cases[] = {{"company", TdmCallCenter::Company, false, TDialSubjectType::dsCompany},
                 {"company whatever the flag", TdmCallCenter::Company, true, TDialSubjectType::dsCompany},
                 {"employee", TdmCallCenter::Contact, true, TDialSubjectType::dsEmployee},
                 {"contact", TdmCallCenter::Contact, false, TDialSubjectType::dsContact}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TfmPhones::DialSubject(c.kind, c.employee), c.subject);
    }

    ClientDataSet row;
    // Only the two columns that matter to DialNumber are made; the row is appended but not posted,
    // so the values are read from a record still being edited.
    row.createDataSet({{QStringLiteral("Phone"), FieldType::String, 30},
                       {QStringLiteral("OptimizedPhone"), FieldType::String, 30}});
    row.open();
    row.append();
    row.fieldByName(QStringLiteral("Phone")).setAsString(QStringLiteral("+7 (495) 123-45-67"));
    row.fieldByName(QStringLiteral("OptimizedPhone")).setAsString(QStringLiteral("74951234567"));
    // With both columns filled the digits win: 74951234567 and not +7 (495) 123-45-67.
    EXPECT_EQ(TfmPhones::DialNumber(row), QStringLiteral("74951234567"));
    // rows of older versions have no digits stored: the number as typed
    row.fieldByName(QStringLiteral("OptimizedPhone")).clear();
    EXPECT_EQ(TfmPhones::DialNumber(row), QStringLiteral("+7 (495) 123-45-67"));
}

// Both rules refuse a start after the end and accept equal dates. They differ in one case, a start
// without an end: a plan may stay open, a price type may not.
TEST(LinkDates, PlansAcceptOneSidedRangesAndPriceTypesNeedAnEndAfterAStart)
{
    // An invalid QVariant stands for a date not entered; the dates themselves are passed as text.
    const QVariant none;
    const QVariant may1 = QStringLiteral("2024-05-01 00:00:00");
    const QVariant may9 = QStringLiteral("2024-05-09 00:00:00");
    const struct
    {
        const char* name;
        QVariant begin, end;
        bool plan, priceType;
    } cases[] = {{"no dates", none, none, true, true},
                 {"equal", may1, may1, true, true},
                 {"in order", may1, may9, true, true},
                 {"reversed", may9, may1, false, false},
                 {"start only", may1, none, true, false},
                 {"end only", none, may9, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // For example, the start alone (may1, none) gives true here and false on the next line,
        // while the end alone gives true in both.
        EXPECT_EQ(LinkDatesAccepted(c.begin, c.end), c.plan);
        EXPECT_EQ(PriceTypeDatesAccepted(c.begin, c.end), c.priceType);
    }
}

// Types 2 and 3 join a contact and a company, so the kind of page tells which side is the card's.
// Types 1 and 4 join two of a kind, so the To id has to be compared with the card's id: for type 1
// with ContactTo 7 the card is the To side and the other party is ContactFrom_id, with ContactTo 9
// it is ContactTo_id.
TEST(AssociationSides, TheOtherPartyAndTheCardsOwnSideByKindAndSide)
{
    // S = 7 is the card's record; To columns as the row holds them
    const struct
    {
        const char* name;
        int type;
        bool contactPage;
        qint64 contactTo, companyTo;
        const char* other; // id column of the other party
        const char* own;   // name column of the card's side
        // 0 when the other party is a contact, 1 when it is a company, whatever the type.
        int icon;
    } cases[] = {{"1 from the From contact", 1, true, 9, 0, "ContactTo_id", "ContactFromName", 0},
                 {"1 from the To contact", 1, true, 7, 0, "ContactFrom_id", "ContactToName", 0},
                 {"2 on the contact", 2, true, 0, 9, "CompanyTo_id", "ContactFromName", 1},
                 {"2 on the company", 2, false, 0, 7, "ContactFrom_id", "CompanyToName", 0},
                 {"3 on the contact", 3, true, 7, 0, "CompanyFrom_id", "ContactToName", 1},
                 {"3 on the company", 3, false, 9, 0, "ContactTo_id", "CompanyFromName", 0},
                 {"4 from the From company", 4, false, 0, 9, "CompanyTo_id", "CompanyFromName", 1},
                 {"4 from the To company", 4, false, 0, 7, "CompanyFrom_id", "CompanyToName", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto other = AssociationOtherParty(c.type, c.contactPage, 7, c.contactTo, c.companyTo);
        // An ASSERT, because the optional is dereferenced in the lines below.
        ASSERT_TRUE(other.has_value());
        EXPECT_EQ(other->IdColumn(), QString::fromLatin1(c.other));
        EXPECT_EQ(other->IconIndex(), c.icon);
        // The role is taken from the same side as the id: an other party on the From side brings
        // FromRole_id.
        EXPECT_EQ(other->RoleIdColumn(), other->From ? QStringLiteral("FromRole_id") : QStringLiteral("ToRole_id"));
        // The card's own side is the opposite end of the association. For type 3 on the company
        // the other party is ContactTo_id, so the own name is CompanyFromName.
        EXPECT_EQ(AssociationOwnSide(*other, c.contactPage).NameColumn(), QString::fromLatin1(c.own));
    }
    // The types run from 1 to 4; the values just outside, 0 and 5, give no party at all instead of
    // a wrong column.
    EXPECT_FALSE(AssociationOtherParty(0, true, 7, 0, 0).has_value());
    EXPECT_FALSE(AssociationOtherParty(5, false, 7, 0, 0).has_value());
}

// The lists over the database of RightsFixture, with the phone module.
class RecordLists : public RightsFixture
{
protected:
    void SetUp() override
    {
        RightsFixture::SetUp();
        m_phones = std::make_unique<TdmCallCenter>();
        // The global only points to the object m_phones owns, so TearDown clears it before the
        // object is released.
        dmCallCenter = m_phones.get();
        login(5, true);
    }
    void TearDown() override
    {
        dmCallCenter = nullptr;
        m_phones.reset();
        RightsFixture::TearDown();
    }
    // A query that fails or returns no row gives -1, which cannot be mistaken for a count of zero.
    int count(const QString& sql)
    {
        QSqlQuery q(db().database());
        EXPECT_TRUE(q.exec(sql));
        return q.next() ? q.value(0).toInt() : -1;
    }
    // The values of Field in the list's rows, in order.
    static QStringList column(const DataSet& list, const char* field)
    {
        QStringList values;
        // Reading the values moves the dataset's cursor, hence the cast; afterwards the list
        // stands at its end and not on the record it was on before.
        DataSet& d = const_cast<DataSet&>(list);
        for (d.first(); !d.eof(); d.next())
            values << d.fieldByName(QString::fromLatin1(field)).asString();
        return values;
    }
    std::unique_ptr<TdmCallCenter> m_phones;
};

TEST_F(RecordLists, PhonesOfTheRecordWithoutAConnectionHaveNoDialAndNoOwnerNoAdd)
{
    // Company 101 gets a phone too, so a list that was not limited to the shown company would have
    // a second row.
    exec("insert into cm_CompanyPhone (Company_id, Phone, OptimizedPhone) values "
         "(100, '+7 (495) 123-45-67', '74951234567'), (101, '555', '555')");
    exec("insert into cm_ContactPhone (Contact_id, Phone, OptimizedPhone) values (15, '204', '204')");
    TfmPhones company(nullptr, TdmCallCenter::Company);
    // The first argument says whether the record may be edited, the second is its id.
    company.ShowRecord(true, 100);
    EXPECT_EQ(column(*company.List(), "Phone"), QStringList{QStringLiteral("+7 (495) 123-45-67")});
    EXPECT_EQ(company.GetPhoneTable(), QStringLiteral("cm_CompanyPhone"));
    EXPECT_TRUE(company.Button(QStringLiteral("btnNew"))->isEnabled());
    EXPECT_TRUE(company.Button(QStringLiteral("btnDelete"))->isEnabled());
    // rows, but no call centre connected: no Dial
    EXPECT_FALSE(company.Button(QStringLiteral("btnCall"))->isVisibleTo(&company));

    // The same company without the right to edit: its phone is still there, but the buttons that
    // change the list are disabled.
    company.ShowRecord(false, 100);
    EXPECT_FALSE(company.Button(QStringLiteral("btnNew"))->isEnabled());
    EXPECT_FALSE(company.Button(QStringLiteral("btnEdit"))->isEnabled());
    // Id 0 means no record: the list is emptied and nothing can be added, although editing is
    // allowed.
    company.ShowRecord(true, 0);
    EXPECT_TRUE(company.List()->isEmpty());
    EXPECT_FALSE(company.Button(QStringLiteral("btnNew"))->isEnabled());

    // a contact page asks whether the contact is an employee
    TfmPhones contact(nullptr, TdmCallCenter::Contact, [](qint64 id) { return id == 15; });
    // The function given to the constructor answers true for contact 15 only, so the flag has to
    // follow the record shown.
    contact.ShowRecord(true, 15);
    EXPECT_TRUE(contact.IsEmployee());
    EXPECT_EQ(contact.Kind(), int(TdmCallCenter::Contact));
    EXPECT_EQ(column(*contact.List(), "OptimizedPhone"), QStringList{QStringLiteral("204")});
    // The same page moves on to another contact, and the answer for 15 must not remain.
    contact.ShowRecord(true, 20);
    EXPECT_FALSE(contact.IsEmployee());
}

// The row is posted through the page's list with only the company and the typed phone set;
// OptimizedPhone is left to be filled on the way to the database.
TEST_F(RecordLists, PhonesWrittenFromThePageKeepTheirDigits)
{
    TfmPhones page(nullptr, TdmCallCenter::Company);
    page.ShowRecord(true, 102);
    ClientDataSet& list = *page.List();
    list.insert();
    list.fieldByName(QStringLiteral("Company_id")).setAsInteger(102);
    list.fieldByName(QStringLiteral("Phone")).setAsString(QStringLiteral("+7 (495) 123-45-67"));
    list.post();
    // Asked of the database and not of the list, so it also shows that post() stored the row. The
    // typed +7 (495) 123-45-67 has to arrive as 74951234567.
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_CompanyPhone where Company_id = 102 "
                                   "and OptimizedPhone = '74951234567'")),
              1);
}

// Loyalty types and sources share one page base, so the same steps run over both; only the link
// table, the dictionary and the name column differ.
TEST_F(RecordLists, LoyaltyAndSourcesAddOnlyWhatIsNotListed)
{
    exec("insert into cm_LoyaltyType (id, Name, Description) values (1, 'Price', 'cheap'), (2, 'Service', null)");
    exec("insert into cm_Source (id, Name) values (3, 'Fair'), (4, 'Web')");
    exec("insert into cm_CompanyLoyalty (Loyalty_id, Subj_id) values (1, 100)");
    exec("insert into cm_CompanySource (Source_id, Subj_id) values (3, 100)");
    const struct
    {
        const char* name;
        // The unique_ptr makes the cases impossible to copy, so the loop takes them by reference;
        // the page itself can still be changed through the const case.
        std::unique_ptr<TfmDictionaryLinkPage> page;
        const char* table;
        ClientDataSet* dictionary;
        const char* shown;
    } cases[] = {
        {"loyalty", std::make_unique<TfmLoyalty>(), "cm_CompanyLoyalty", dmAddInfo->LoyaltyType().cd, "LoyaltyTypeName"},
        {"sources", std::make_unique<TfmSource>(), "cm_CompanySource", dmMain->Chain(QStringLiteral("Source")).cd,
         "SourceName"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.page->SetLinkTable(QString::fromLatin1(c.table));
        c.page->ShowRecord(true, 100);
        // The dictionaries belong to the shared data modules and may be open already; opened here,
        // they read the rows inserted above.
        if (!c.dictionary->isActive())
            c.dictionary->open();
        // The id linked before the test: 1 of the loyalty types 1 and 2, or 3 of the sources 3 and
        // 4. The next id, 2 or 4, is the one not linked yet.
        const qint64 listed = QString::fromLatin1(c.name) == QLatin1String("loyalty") ? 1 : 3;
        const qint64 fresh = listed + 1;
        // the listed one, a new one twice, an id the dictionary lacks, no id
        EXPECT_EQ(c.page->AddRows({listed, fresh, fresh, 99, 0}, *c.dictionary), 1);
        // One link existed and one was added. Of the five ids the first is already listed, the
        // second is stored, the third repeats it, and 99 and 0 are passed over.
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where Subj_id = 100").arg(QLatin1String(c.table))), 2);
        // The list already holds the new row, without having been read again.
        EXPECT_EQ(c.page->List()->recordCount(), 2);
        // the new row shows its name at once and after reading again
        c.page->ShowRecord(true, 100);
        EXPECT_EQ(column(*c.page->List(), c.shown).size(), 2);
        // An empty name would mean that a link was listed without its dictionary entry.
        EXPECT_FALSE(column(*c.page->List(), c.shown).contains(QString()));
        // nothing changes without a record, and the buttons go
        c.page->ShowRecord(true, 0);
        EXPECT_TRUE(c.page->List()->isEmpty());
        // Asked relative to the page, because the page itself is not shown here and isVisible()
        // would be false in any case.
        EXPECT_FALSE(c.page->pnlButtons()->isVisibleTo(c.page.get()));
    }
}

// Rows picked together in the dictionary are stored together: when the
// database refuses one, none is stored and the page lists what is stored.
TEST_F(RecordLists, PickedRowsOfWhichOneIsRefusedAreNoneOfThemStored)
{
    // Id 1 is linked from the start; 2 and 5 are the two picked later, and 5 is the one the
    // database will refuse.
    exec("insert into cm_LoyaltyType (id, Name) values (1, 'Price'), (2, 'Service'), (5, 'Speed')");
    exec("insert into cm_Source (id, Name) values (1, 'Fair'), (2, 'Web'), (5, 'Call')");
    exec("insert into cm_CompanyLoyalty (Loyalty_id, Subj_id) values (1, 100)");
    exec("insert into cm_CompanySource (Source_id, Subj_id) values (1, 100)");
    const struct
    {
        const char* name;
        std::unique_ptr<TfmDictionaryLinkPage> page;
        const char* table;
        // The column that holds the dictionary id has a different name in each link table, and the
        // refusal condition is written on it.
        const char* idColumn;
        ClientDataSet* dictionary;
    } cases[] = {
        {"loyalty", std::make_unique<TfmLoyalty>(), "cm_CompanyLoyalty", "Loyalty_id", dmAddInfo->LoyaltyType().cd},
        {"sources", std::make_unique<TfmSource>(), "cm_CompanySource", "Source_id",
         dmMain->Chain(QStringLiteral("Source")).cd}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString table = QString::fromLatin1(c.table);
        const QString stored = QStringLiteral("select count(*) from %1 where Subj_id = 100").arg(table);
        c.page->SetLinkTable(table);
        c.page->ShowRecord(true, 100);
        if (!c.dictionary->isActive())
            c.dictionary->open();
        // Only an insert with id 5 is refused, so row 2 alone would be accepted. It is picked
        // before 5: storing the rows one by one without undoing would leave it behind.
        refuseRowsWhere(db(), table, QStringLiteral("no_rows"), QStringLiteral("INSERT"),
                        QStringLiteral("NEW.%1 = 5").arg(QLatin1String(c.idColumn)), QStringLiteral("rows refused"));
        try {
            c.page->AddRows({2, 5}, *c.dictionary);
            // Reached only when AddRows returns normally; a refusal has to come out as an
            // exception and not as a smaller count.
            ADD_FAILURE() << "the refusal was not passed on";
        } catch (const std::exception& e) {
            EXPECT_THAT(std::string(e.what()), ::testing::HasSubstr("rows refused"));
        }
        // Only the link from before the pick is left: row 2 was undone together with 5.
        EXPECT_EQ(count(stored), 1);
        // The list has to agree with the table, so the accepted row 2 must not stay on the page
        // either.
        EXPECT_EQ(c.page->List()->recordCount(), 1);
        // The failed pick must not leave a half-entered row open in the list; the second attempt
        // below uses the same list.
        EXPECT_FALSE(c.page->List()->isEditing());
        acceptNewRows(db(), table, QStringLiteral("no_rows"));
        // The same pick on the same page succeeds once the refusal is lifted, which gives 1 + 2 =
        // 3 links in the table.
        EXPECT_EQ(c.page->AddRows({2, 5}, *c.dictionary), 2);
        EXPECT_EQ(count(stored), 3);
    }
}

// Rows picked together in the dictionary, one of which another user deleted
// after the dictionary was read: none is stored, and the refusal names the
// deleted one as the dictionary listed it.
TEST_F(RecordLists, PickedRowsOfWhichOneWasDeletedMeanwhileNameIt)
{
    // Nothing is linked beforehand, so a correct refusal leaves zero rows in the table and in the
    // list.
    exec("insert into cm_LoyaltyType (id, Name) values (2, 'Service'), (5, 'Speed')");
    exec("insert into cm_Source (id, Name) values (2, 'Web'), (5, 'Call')");
    const struct
    {
        const char* name;
        std::unique_ptr<TfmDictionaryLinkPage> page;
        const char* table;
        const char* dictionaryTable;
        // The name that id 5 has in this dictionary, expected in the message.
        const char* gone;
        ClientDataSet* dictionary;
    } cases[] = {
        {"loyalty", std::make_unique<TfmLoyalty>(), "cm_CompanyLoyalty", "cm_LoyaltyType", "Speed",
         dmAddInfo->LoyaltyType().cd},
        {"sources", std::make_unique<TfmSource>(), "cm_CompanySource", "cm_Source", "Call",
         dmMain->Chain(QStringLiteral("Source")).cd}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString table = QString::fromLatin1(c.table);
        c.page->SetLinkTable(table);
        c.page->ShowRecord(true, 100);
        if (!c.dictionary->isActive())
            c.dictionary->open();
        // Makes sure that the open dictionary holds row 5 before it is deleted. An id the
        // dictionary does not list would be passed over without an exception, and the case would
        // not be tried.
        ASSERT_TRUE(c.dictionary->locate(QStringLiteral("id"), 5));
        // Deleted directly in the table, so the open dictionary still lists the row, as it would
        // after another user's deletion.
        exec(QStringLiteral("delete from %1 where id = 5").arg(QLatin1String(c.dictionaryTable)).toUtf8().constData());
        try {
            c.page->AddRows({2, 5}, *c.dictionary);
            ADD_FAILURE() << "a row referring to a deleted one was stored";
        } catch (const ReferenceDeletedMeanwhile& gone) {
            // The exception carries the id as well as the text; the name can no longer come from
            // the table, where the row is gone.
            EXPECT_EQ(gone.Id, 5);
            EXPECT_THAT(gone.message().toStdString(), ::testing::HasSubstr(c.gone));
        }
        // Row 2 still exists in the dictionary table, yet it is not stored either: the pick stands
        // or falls as a whole.
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where Subj_id = 100").arg(table)), 0);
        EXPECT_EQ(c.page->List()->recordCount(), 0);
    }
}

TEST_F(RecordLists, PlansWithoutSupplierAreListedAndTheMenuGoesToTheSupplier)
{
    // Vans has no supplier, so a statement that required one would lose it; Other belongs to
    // company 101 and must not appear.
    exec("insert into cm_CompanyPlan (Subj_id, Description, Supplier_id, DateBegin) values "
         "(100, 'Trucks', 101, '2024-05-01 00:00:00'), (100, 'Vans', null, null), (101, 'Other', null, null)");
    TfmPlan page;
    page.SetLinkTable(QStringLiteral("cm_CompanyPlan"));
    page.ShowRecord(false, 100);
    // The order of the rows is not part of the rule, so the values are compared as a set.
    EXPECT_THAT(column(*page.List(), "Description"), ::testing::UnorderedElementsAre("Trucks", "Vans"));
    // Supplier 101 is shown by its name, Beta; the plan without a supplier has an empty name and
    // still takes its row.
    EXPECT_THAT(column(*page.List(), "CompanyName"), ::testing::UnorderedElementsAre("Beta", ""));
    EXPECT_FALSE(page.pnlButtons()->isVisibleTo(&page)) << "not editable: no buttons";
    // Going to the supplier changes nothing in the plan, so the menu item stays enabled although
    // the page is read-only.
    EXPECT_TRUE(page.miGoToCompany()->isEnabled());
    // The same record shown again with editing allowed has to bring the buttons back.
    page.ShowRecord(true, 100);
    EXPECT_TRUE(page.pnlButtons()->isVisibleTo(&page));
    EXPECT_TRUE(page.Button(QStringLiteral("btnEdit"))->isEnabled());
}

// A single stored row is read from both ends: each card must work out which columns describe the
// other party and which describe itself.
TEST_F(RecordLists, OneAssociationIsShownOnBothCardsWithTheOtherParty)
{
    exec("insert into cm_AssRoleType (ID, Name) values (1, 'Supplier'), (2, 'Customer')");
    // Alpha (company 100) is the supplier of the customer contact 20
    exec("insert into cm_Association (AssType, CompanyFrom_id, ContactTo_id, FromRole_id, ToRole_id, Description) "
         "values (3, 100, 20, 1, 2, 'since 2020')");
    TfmAssociation company;
    // False makes this a company's card, true a contact's; it is set before ShowRecord, because
    // the side to show depends on it.
    company.SetSubjectKind(false);
    company.NameSource = [] { return QStringLiteral("Alpha"); };
    company.ShowRecord(true, 100);
    ASSERT_EQ(company.List()->recordCount(), 1);
    // The word is the same here and on the next line for different reasons: this is the name of
    // contact 20, the next is the name of role 2 from ToRole_id.
    EXPECT_EQ(company.List()->fieldByName(QStringLiteral("AssWith")).asString(), QStringLiteral("Customer"));
    EXPECT_EQ(company.List()->fieldByName(QStringLiteral("AssRole")).asString(), QStringLiteral("Customer"));
    // 0 because the other party is a contact; Ass_id below holds that contact's id, not the id of
    // the association.
    EXPECT_EQ(company.List()->fieldByName(QStringLiteral("IconIndex")).asInteger(), 0);
    EXPECT_EQ(company.List()->fieldByName(QStringLiteral("Ass_id")).asInteger(), 20);
    company.UpdateMenu();
    // The menu follows the kind of the other party: a contact here, so only the contact can be
    // gone to.
    EXPECT_TRUE(company.miGoToContact()->isEnabled());
    EXPECT_FALSE(company.miGoToCompany()->isEnabled());
    EXPECT_EQ(company.SubjectName, QStringLiteral("Alpha"));

    TfmAssociation contact;
    contact.SetSubjectKind(true);
    contact.ShowRecord(true, 20);
    ASSERT_EQ(contact.List()->recordCount(), 1);
    // From the contact's end everything is turned round: the other party is the From company, its
    // role is FromRole_id 1, Supplier, and the icon is 1 for a company.
    EXPECT_EQ(contact.List()->fieldByName(QStringLiteral("AssWith")).asString(), QStringLiteral("Alpha"));
    EXPECT_EQ(contact.List()->fieldByName(QStringLiteral("AssRole")).asString(), QStringLiteral("Supplier"));
    EXPECT_EQ(contact.List()->fieldByName(QStringLiteral("IconIndex")).asInteger(), 1);
    contact.UpdateMenu();
    EXPECT_TRUE(contact.miGoToCompany()->isEnabled());

    // a contact with no association sees none
    contact.ShowRecord(true, 15);
    // The same page showed one association a moment ago; that row must not stay when the record
    // changes.
    EXPECT_TRUE(contact.List()->isEmpty());
}

// Contacts, tasks and projects of company 100 for User (15, not an
// administrator): he reads contact 16 and task 2 and project 1 only.
TEST_F(RecordLists, TheHistoryStatementsListOnlyWhatTheUserMayReadEachOnce)
{
    // All three contacts are put into company 100, so what separates the results below is the
    // rights and not the company.
    exec("update cm_Contact set Company_id = 100 where id in (16, 17, 20)");
    // One right names contact 15 himself and the other names group 7; both count, which is why two
    // names are expected for him below.
    exec("insert into cm_admContactRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) values (16, 15, null, 1, 0), "
         "(20, null, 7, 1, 0)");
    exec("insert into cm_TaskType (id, Name) values (1, 'Call')");
    // Each string fills the id, name and company of one task. The state is the smallest id found
    // in cm_TaskState, so no particular id is assumed. Task 2 has no company of its own and
    // belongs to the company only through its participants.
    for (const char* task : {"1, 'Hidden', 100", "2, 'Call', null"})
        exec(QStringLiteral("insert into cm_Task (id, Name, Company_id, Manager_ID, Type_id, TaskState_ID, StartDateTime, "
                            "EndDateTime) select %1, 5, 1, min(id), '2024-05-01 10:00:00', '2024-05-01 11:00:00' "
                            "from cm_TaskState")
                 .arg(QLatin1String(task)));
    // two participants of the company in task 2: still one row
    exec("insert into cm_ContactInTask (Task_id, Contact_id) values (2, 16), (2, 17)");
    exec("insert into cm_admTaskRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) values (2, 15, null, 1, 0)");
    exec("insert into cm_SaleType (id, Name) values (1, 'Deal')");
    // Open gets two rights rows below, one for the user and one for group 7, while Secret gets
    // none.
    exec("insert into cm_Sale (id, Name, SaleType_id, Company_id, StartDate, CurrencyRate, Amount) values "
         "(1, 'Open', 1, 100, '2024-01-01 00:00:00', 1, 10), (2, 'Secret', 1, 100, '2024-01-01 00:00:00', 1, 20)");
    exec("insert into cm_admSaleRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) values (1, 15, null, 1, 0), "
         "(1, null, 7, 1, 0)");

    // Runs a statement with its bound parameters and returns one column. The values are sorted, so
    // the comparisons do not depend on the order of the rows.
    const auto rows = [this](const TSQLBoundText& s, const char* field) {
        SqlQuery q(&db());
        q.setSql(s.Text);
        BindSQLParams(q, s.Params);
        q.open();
        QStringList values;
        for (q.first(); !q.eof(); q.next())
            values << q.fieldByName(QString::fromLatin1(field)).asString();
        values.sort();
        return values;
    };
    const TSQLBoundText contacts = CompanyContactsStatement(100, 15, false);
    // The statement reads contacts, so its text is checked for the password column, which must not
    // be fetched in any spelling.
    EXPECT_FALSE(contacts.Text.contains(QStringLiteral("Passwd"), Qt::CaseInsensitive));
    EXPECT_EQ(rows(contacts, "Name"), (QStringList{"Customer", "Other"}));
    // With true as the last argument the rights rows are not needed: contact 17, which has none,
    // is listed as well.
    EXPECT_EQ(rows(CompanyContactsStatement(100, 5, true), "Name"), (QStringList{"Customer", "Other", "Third"}));

    // Task 2 comes through two participants and still appears once; task 1 belongs to the company
    // directly but gives this user no right.
    EXPECT_EQ(rows(CompanyTasksStatement(100, 15, false), "Name"), QStringList{"Call"});
    EXPECT_EQ(rows(CompanyTasksStatement(100, 5, true), "Name"), (QStringList{"Call", "Hidden"}));

    // two rights rows on project 1 must not list it twice
    EXPECT_EQ(rows(CompanySalesStatement(100, 15, false, false), "Name"), QStringList{"Open"});
    // With the last argument true, sales the user may not read are listed as well.
    EXPECT_EQ(rows(CompanySalesStatement(100, 15, false, true), "Name"), (QStringList{"Open", "Secret"}));
    // The added row is marked: 0 for Secret, 1 for Open.
    EXPECT_EQ(rows(CompanySalesStatement(100, 15, false, true), "CanRead"), (QStringList{"0", "1"}));
    // A sale that may not be read shows its name but not its amount: the 20 of Secret comes back
    // empty, and only the 10 of Open is given.
    EXPECT_EQ(rows(CompanySalesStatement(100, 15, false, true), "Amount"), (QStringList{"", "10"}));
}

} // namespace
} // namespace vcrm::test
