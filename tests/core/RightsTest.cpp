/*
 * Exercises dmAdmin's access rights on records: how rows for contacts and groups add up to a
 * level, how rows are inserted, found and updated, and what saving a record adds to them. Most
 * tests seed tables with plain SQL, call dmAdmin or post a dataset of dmMain, then compare the
 * rows left behind. The logged-in user is state that the results depend on, so tests that vary it
 * log in before the call. The last test covers the user and group lists and when they are reread.
 */
#include "MessageBoxRecorder.h"
#include "RightsFixture.h"

#include "controls/TWebStyleButton.h"
#include "core/TMessageFormEx.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"

#include <QApplication>
#include <QTimer>

namespace vcrm::test {
namespace {

using Rights = RightsFixture;

// Same spelling as CheckedRightsTable returns, since the test of table names compares its result
// with this constant.
const QString kCompanyRights = QStringLiteral("cm_admCompanyRight");

TEST_F(Rights, LevelIsTheLargestReadPlusTwiceTheLargestWriteOverOwnAndGroupRows)
{
    struct Case
    {
        const char* name;
        // Pasted after "values", so each tuple follows the insert's order: record, contact, group,
        // read, write. (100, null, 7, 1, 0) lets group 7 read company 100.
        const char* rows; // rights rows on company 100, or ""
        int asker;        // the logged-in user
        bool askerIsAdmin;
        qint64 contact;   // whose level is asked
        int level;
    };
    const Case cases[] = {
        {"no rows", "", 15, false, 15, kRightNone},
        {"own read row", "(100, 15, null, 1, 0)", 15, false, 15, kRightRead},
        {"own write-only row", "(100, 15, null, 0, 1)", 15, false, 15, kRightWrite},
        {"group read and own write-only make both", "(100, null, 7, 1, 0), (100, 15, null, 0, 1)", 15, false, 15,
         kRightReadWrite},
        {"a group he is not in grants nothing", "(100, null, 8, 1, 1)", 15, false, 15, kRightNone},
        {"a row with nothing granted", "(100, 15, null, 0, 0)", 15, false, 15, kRightNone},
        {"another record's rows do not count", "(101, 15, null, 1, 1)", 15, false, 15, kRightNone},
        {"an administrator about himself, no rows", "", 5, true, 5, kRightReadWrite},
        {"an administrator about another user", "(100, null, 7, 1, 0)", 5, true, 15, kRightRead},
        {"a user about an administrator without rows", "", 15, false, 5, kRightNone},
        {"a contact that does not exist", "(100, null, 7, 1, 1)", 15, false, 999, kRightNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the whole table, not just company 100, because one case puts its row on 101. Rows
        // left from an earlier case would add to the next level.
        exec("delete from cm_admCompanyRight");
        // A case without rows skips the insert, as "values" needs at least one tuple.
        if (*c.rows)
            exec(QStringLiteral("insert into cm_admCompanyRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) values ")
                 + QString::fromLatin1(c.rows));
        // The shortcut for administrators depends on who asks and about whom: 5 asking about
        // himself gets both rights without a row, while 5 asking about 15 gets only the read that
        // group 7 gives 15.
        login(c.asker, c.askerIsAdmin);
        EXPECT_EQ(dmAdmin->GetRights(kCompanyRights, 100, c.contact), c.level);
    }
}

TEST_F(Rights, DirectRightsIgnoreGroupsAndTheAdministratorShortcut)
{
    // Group 7 has both rights here and contact 15 only read, so counting the group would give
    // kRightReadWrite instead of kRightRead.
    exec("insert into cm_admCompanyRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) values "
         "(100, null, 7, 1, 1), (100, 15, null, 1, 0)");
    EXPECT_EQ(dmAdmin->GetDirectRights(kCompanyRights, 100, 15), kRightRead);
    login(5, true);
    // GetRights answers kRightReadWrite for this administrator without rows; the direct level
    // stays at what his own rows say.
    EXPECT_EQ(dmAdmin->GetDirectRights(kCompanyRights, 100, 5), kRightNone);
}

TEST_F(Rights, TableNamesComeOnlyFromTheSectionTable)
{
    // The lookup ignores case but returns the section table's spelling, not the caller's.
    EXPECT_EQ(CheckedRightsTable(QStringLiteral("CM_ADMCOMPANYRIGHT")), kCompanyRights);
    EXPECT_EQ(CheckedRightsTable(QStringLiteral("cm_AdmDefaultRight")), QStringLiteral("cm_admDefaultRight"));
    // An ordinary table, a name with a second statement behind it and a name with a trailing blank
    // are each refused: the name must match as a whole and is not trimmed first.
    for (const char* bad : {"cm_Company", "cm_admCompanyRight; delete from cm_Contact", "", "cm_admCompanyRight "}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(dmAdmin->GetRights(QString::fromLatin1(bad), 100, 15), Error);
        EXPECT_THROW(dmAdmin->InsertRight(QString::fromLatin1(bad), 100, QVariant(), 15, true, true), Error);
    }
    // All five contacts are still there, so the delete appended to a table name did not run.
    EXPECT_EQ(count(QStringLiteral("cm_Contact")), 5);
}

TEST_F(Rights, InsertFindAndUpdateRights)
{
    // nothing for nobody, nor for contact 0
    dmAdmin->InsertRight(kCompanyRights, 100, QVariant(), QVariant(), true, true);
    // A contact of 0 stops the insert even with group 7 given, whereas a null contact lets the
    // group's row through.
    dmAdmin->InsertRight(kCompanyRights, 100, 7, 0, true, true);
    EXPECT_TRUE(rightsRows(kCompanyRights, 100).isEmpty());

    dmAdmin->InsertRight(kCompanyRights, 100, 7, QVariant(), true, false);
    dmAdmin->InsertRight(kCompanyRights, 100, QVariant(), 16, true, true);
    // "g7:1/0" reads as group 7, CanRead 1, CanWrite 0, and "c" marks a contact. The lists are
    // compared in order, so the sequence of rows counts too.
    EXPECT_EQ(rightsRows(kCompanyRights, 100), (QStringList{QStringLiteral("g7:1/0"), QStringLiteral("c16:1/1")}));

    EXPECT_TRUE(dmAdmin->FindRight(kCompanyRights, 100, 7, QVariant(), true, false));
    // The flags take part in the match: group 7 holds 1/0, so asking for 1/1 finds nothing.
    EXPECT_FALSE(dmAdmin->FindRight(kCompanyRights, 100, 7, QVariant(), true, true));
    EXPECT_TRUE(dmAdmin->FindRight(kCompanyRights, 100, QVariant(), 16, true, true));
    EXPECT_FALSE(dmAdmin->FindRight(kCompanyRights, 101, QVariant(), 16, true, true));

    // by the group when there is one, else by the contact
    EXPECT_EQ(dmAdmin->UpdateRight(kCompanyRights, 100, 7, 16, true, true), 1);
    // Contact 16 already had 1/1, so only the returned 1 shows that the call before changed group
    // 7's row alone. Here the flags drop to 0/0 and the row stays instead of being deleted.
    EXPECT_EQ(dmAdmin->UpdateRight(kCompanyRights, 100, QVariant(), 16, false, false), 1);
    EXPECT_EQ(rightsRows(kCompanyRights, 100), (QStringList{QStringLiteral("g7:1/1"), QStringLiteral("c16:0/0")}));
}

TEST_F(Rights, DefaultRightsAreCopiedForTheSectionAndType)
{
    // In this table the first id is the creator whose defaults they are, not a record; the last
    // two arguments are the section and the type.
    const QString defaults = QString::fromLatin1(kDefaultRightsTable);
    dmAdmin->InsertRight(defaults, 15, 7, QVariant(), true, false, 1, 0);       // companies
    dmAdmin->InsertRight(defaults, 15, QVariant(), 16, true, true, 1, 0);       // companies
    dmAdmin->InsertRight(defaults, 15, QVariant(), 17, true, true, 2, 0);       // contacts
    dmAdmin->InsertRight(defaults, 16, QVariant(), 17, true, true, 1, 0);       // another creator's
    // A type of 0 is stored as null. The three rows are two of creator 15 and one of creator 16;
    // the contacts row has DataType 2.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from cm_admDefaultRight where DataType = 1 and Subj_Type is null")).toInt(), 3);

    // Of the four rows only the two of creator 15 in section 1 reach company 102.
    dmAdmin->CopyDefaultRights(kCompanyRights, 102, 1, 0);
    EXPECT_EQ(rightsRows(kCompanyRights, 102), (QStringList{QStringLiteral("g7:1/0"), QStringLiteral("c16:1/1")}));

    // the default rows of one section keep theirs when another section's row of the same grantee changes
    dmAdmin->InsertRight(defaults, 15, 7, QVariant(), true, false, 2, 0);
    // Group 7 now has a default row in sections 1 and 2. Without the section in the condition,
    // both would change and the result would be 2.
    EXPECT_EQ(dmAdmin->UpdateRight(defaults, 15, 7, QVariant(), true, true, 2, 0), 1);
    EXPECT_EQ(scalar(QStringLiteral("select CanWrite from cm_admDefaultRight where Group_id = 7 and DataType = 1")).toInt(), 0);
}

TEST_F(Rights, NewRecordGetsCreatorResponsibleAndDefaultRights)
{
    // Group comes before contact in this column list, the reverse of the inserts into
    // cm_admCompanyRight.
    exec("insert into cm_admDefaultRight (Subj_id, Group_id, Contact_id, CanRead, CanWrite, DataType) values "
         "(15, 7, null, 1, 0, 1), (15, null, 17, 1, 1, 2)");
    // User 15 creates, 16 is responsible, and the default of section 1 adds group 7 with read.
    // Contact 17's default belongs to section 2 and is left out.
    dmAdmin->SetRightsAfterPost(true, kCompanyRights, 101, 16, 1, 0);
    EXPECT_EQ(rightsRows(kCompanyRights, 101),
              (QStringList{QStringLiteral("c15:1/1"), QStringLiteral("c16:1/1"), QStringLiteral("g7:1/0")}));
    // the creator as responsible gets one row; id 0 gives nothing
    dmAdmin->SetRightsAfterPost(true, kCompanyRights, 102, 15, 1, 0);
    EXPECT_EQ(rightsRows(kCompanyRights, 102), (QStringList{QStringLiteral("c15:1/1"), QStringLiteral("g7:1/0")}));
    dmAdmin->SetRightsAfterPost(true, kCompanyRights, 0, 16, 1, 0);
    EXPECT_EQ(count(QStringLiteral("cm_admCompanyRight"), QStringLiteral("Subj_id = 0")), 0);
}

// A new record's rows, written by one statement: the creator's own (none
// for no user), the responsible's when another user, then the creator's
// default rights of the section and type, in this order on both engines.
TEST_F(Rights, NewRecordRightsRowsByCreatorResponsibleSectionAndType)
{
    exec("insert into cm_admDefaultRight (Subj_id, Group_id, Contact_id, CanRead, CanWrite, DataType, Subj_Type) values "
         "(15, 7, null, 1, 0, 1, null), (15, null, 17, 1, 1, 2, null), (15, null, 5, 0, 1, 1, 3), "
         "(16, null, 20, 1, 1, 1, null)");
    struct Case
    {
        const char* name;
        // Decides whose own row and whose defaults are written. With 0 neither is, and only the
        // responsible's row remains.
        int user;
        qint64 responsible;
        // 0 takes the defaults of every section, which is how c17 from section 2 gets in.
        int dataType;
        // 0 takes defaults of every type, so c5 with type 3 is included; 3 takes only that type,
        // so g7 with a null type drops out.
        int subjType;
        QStringList rows;
    };
    const Case cases[] = {
        {"another responsible", 15, 16, 1, 0, {"c15:1/1", "c16:1/1", "g7:1/0", "c5:0/1"}},
        {"the creator responsible", 15, 15, 1, 0, {"c15:1/1", "g7:1/0", "c5:0/1"}},
        {"no responsible, by type", 15, 0, 1, 3, {"c15:1/1", "c5:0/1"}},
        {"every section", 15, 16, 0, 0, {"c15:1/1", "c16:1/1", "g7:1/0", "c17:1/1", "c5:0/1"}},
        {"another creator", 16, 15, 1, 0, {"c16:1/1", "c15:1/1", "c20:1/1"}},
        {"no user", 0, 16, 1, 0, {"c16:1/1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the record's rows are cleared; the defaults seeded above serve each case.
        exec("delete from cm_admCompanyRight where Subj_id = 101");
        login(c.user, false);
        dmAdmin->SetRightsAfterPost(true, kCompanyRights, 101, c.responsible, c.dataType, c.subjType);
        EXPECT_EQ(rightsRows(kCompanyRights, 101), c.rows);
    }
}

TEST_F(Rights, ChangedResponsibleGetsRightsByTheSystemSetting)
{
    struct Case
    {
        const char* name;
        int mode;
        const char* before; // rows on company 100
        QStringList after;
        // Number of message boxes expected during the call.
        int questions;
    };
    const Case cases[] = {
        {"mode 0 adds nothing", 0, "", {}, 0},
        {"mode 1 adds a read row", 1, "", {QStringLiteral("c16:1/0")}, 0},
        {"mode 1 leaves existing rights", 1, "(100, 16, null, 1, 0)", {QStringLiteral("c16:1/0")}, 0},
        {"mode 2 adds read and write", 2, "", {QStringLiteral("c16:1/1")}, 0},
        {"mode 2 raises his read row", 2, "(100, 16, null, 1, 0)", {QStringLiteral("c16:1/1")}, 0},
        {"mode 2 with group read only adds his own row", 2, "(100, null, 9, 1, 0)",
         {QStringLiteral("g9:1/0"), QStringLiteral("c16:1/1")}, 0},
        {"mode 3 asks; Yes adds read and write", 3, "", {QStringLiteral("c16:1/1")}, 1},
        {"mode 3 does not ask with full rights", 3, "(100, 16, null, 1, 1)", {QStringLiteral("c16:1/1")}, 0},
    };
    // Gives contact 16 read through group 9 in the group case. There he gets a row of his own and
    // g9 stays at 1/0, as raising it would give write to the whole group.
    exec("insert into cm_ContactInGroup (Contact_id, Group_id) values (16, 9)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("delete from cm_admCompanyRight");
        if (*c.before)
            exec(QStringLiteral("insert into cm_admCompanyRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) values ")
                 + QString::fromLatin1(c.before));
        exec(QStringLiteral("update cm_SysInfo set IntValue = %1 where Code = 'SetRightsToResponsible'").arg(c.mode));
        // Set up before the call so that it is in place when mode 3 asks, and anew for each case
        // so that the count starts at zero.
        MessageBoxRecorder boxes;
        // False marks an existing record: no creator's row and no defaults are added, so c15 is
        // absent from the expected rows.
        dmAdmin->SetRightsAfterPost(false, kCompanyRights, 100, 16, 1, 0);
        EXPECT_EQ(rightsRows(kCompanyRights, 100), c.after);
        EXPECT_EQ(boxes.boxes().size(), c.questions);
    }
    // a missing setting counts as 2
    exec("delete from cm_SysInfo where Code = 'SetRightsToResponsible'");
    EXPECT_EQ(dmAdmin->SetRightsToResponsibleMode(), 2);
}

// A failure between a record's row and its rights leaves neither: the
// owner (no administrator) could neither see nor repair a record without
// rights, and saving again would make a second one.
TEST_F(Rights, ARecordAndItsRightsAreSavedWholeOrNotAtAll)
{
    struct Case
    {
        const char* name;
        // A pointer to the accessor lets both lists go through the same steps.
        ClientDataSet& (TdmMain::*list)() const;
        const char* table;
        const char* rights;
    };
    const Case cases[] = {
        {"company", &TdmMain::cdCompany, "cm_Company", "cm_admCompanyRight"},
        {"contact", &TdmMain::cdContact, "cm_Contact", "cm_admContactRight"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString rights = QString::fromLatin1(c.rights);
        const QString saved = QStringLiteral("Name = 'Whole'");
        ClientDataSet& list = (dmMain->*c.list)();
        if (!list.isActive())
            list.open();
        // Makes the rights insert fail, so post() breaks off with the record not yet complete.
        refuseInserts(rights, true);
        list.append();
        list.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("Whole"));
        EXPECT_THROW(list.post(), Error);
        EXPECT_EQ(count(QString::fromLatin1(c.table), saved), 0) << "no record without its rights";
        EXPECT_EQ(list.state(), DataSet::State::Insert) << "the input stays for another try";
        refuseInserts(rights, false);
        // Posts the same pending row again without a new append(); a leftover from the failed try
        // would make the count 2.
        list.post();
        ASSERT_EQ(count(QString::fromLatin1(c.table), saved), 1) << "saved once";
        const qint64 id = scalar(QStringLiteral("select id from %1 where %2").arg(QLatin1String(c.table), saved)).toLongLong();
        // The list must hold the id of the row that was really saved, since the rights are looked
        // up by it.
        EXPECT_EQ(list.fieldByName(QStringLiteral("id")).asInteger(), id);
        // No responsible was entered and no defaults exist, which leaves the creator's row alone.
        EXPECT_EQ(rightsRows(rights, id), QStringList{QStringLiteral("c15:1/1")});
    }
}

// The question about a new responsible's rights is asked before the record's
// transaction begins: nothing is locked while the user decides.
TEST_F(Rights, TheResponsiblesQuestionIsAskedWithNoTransactionOpen)
{
    exec("update cm_SysInfo set IntValue = 3 where Code = 'SetRightsToResponsible'");
    // Gives user 15 his rights on company 100 before the list is opened and searched for it.
    exec("insert into cm_admCompanyRight (Subj_id, Contact_id, CanRead, CanWrite) values (100, 15, 1, 1)");
    ClientDataSet& list = dmMain->cdCompany();
    list.open();
    ASSERT_TRUE(list.locate(QStringLiteral("id"), 100));
    int questions = 0;
    bool lockedWhileAsked = false;
    // post() does not return until the box is answered, so the answer has to come from a timer
    // that fires inside the box's own event loop.
    QTimer answer;
    answer.setInterval(1);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<TMessageFormEx*>(QApplication::activeModalWidget());
        // Ticks before the box is up do nothing; the next one looks again.
        if (!box || !box->isVisible())
            return;
        ++questions;
        // Read before the click, because the answer lets post() go on to its transaction.
        lockedWhileAsked = db().inTransaction();
        box->button(mbYes)->click();
    });
    answer.start();
    list.edit();
    // Naming contact 16 as the new responsible is what brings up the question.
    list.fieldByName(QStringLiteral("AccountManager_id")).setAsInteger(16);
    list.post();
    // Without this check the next one would also pass if no box ever appeared, as the flag starts
    // out false.
    EXPECT_EQ(questions, 1);
    EXPECT_FALSE(lockedWhileAsked);
    EXPECT_EQ(rightsRows(kCompanyRights, 100), (QStringList{QStringLiteral("c15:1/1"), QStringLiteral("c16:1/1")}));
}

TEST_F(Rights, UserAndGroupListsShowPublicAndOwnGroupsAndWorkersWithoutPasswords)
{
    // Every contact gets a password, so a query that fetched the column would have something to
    // show.
    exec("update cm_Contact set Passwd = 'pbkdf2-sha256$1$c2FsdA==$aGFzaA=='");
    dmAdmin->RefreshUserLists();
    SqlQuery& list = dmAdmin->qrAdmUserAndGroup();
    QStringList rows;
    // Each row becomes Name:isUser:ImageIndex. Groups come before users, with image 0 for Sales, 1
    // for Mine and 2 for users.
    for (list.first(); !list.eof(); list.next())
        rows << list.fieldByName(QStringLiteral("Name")).asString() + u':' + list.fieldByName(QStringLiteral("isUser")).asString()
                    + u':' + list.fieldByName(QStringLiteral("ImageIndex")).asString();
    EXPECT_EQ(rows, (QStringList{QStringLiteral("Sales:0:0"), QStringLiteral("Mine:0:1"), QStringLiteral("Admin:1:2"),
                                 QStringLiteral("Other:1:2"), QStringLiteral("Third:1:2"), QStringLiteral("User:1:2")}));

    SqlQuery& users = dmAdmin->qrAdmUser();
    EXPECT_EQ(users.recordCount(), 4);
    // The field itself must be missing from the result, not merely blank.
    EXPECT_EQ(users.findField(QStringLiteral("Passwd")), nullptr);

    // reopened only after the contacts changed
    exec("insert into cm_Contact (id, Name, isWorker) values (30, 'New worker', 1)");
    // The plain insert announces nothing, so the refresh keeps the six rows it had.
    dmAdmin->RefreshUserLists();
    EXPECT_EQ(list.recordCount(), 6);
    // Code that writes contacts by plain SQL has to report the change like this, or the lists stay
    // old.
    DatasetsChangeTimes->DatasetChanged(&dmMain->cdContact());
    dmAdmin->RefreshUserLists();
    EXPECT_EQ(list.recordCount(), 7);
}

} // namespace
} // namespace vcrm::test
