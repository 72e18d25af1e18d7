/*
 * Checks what the program reads at start-up: system settings, obligatory field marks, the sorted
 * table of system dictionaries, and the login. The settings tests change rows of cm_SysInfo with
 * SQL and then load them into one settings object. The login tests store password hashes in
 * cm_Contact, load the user list and pass tryLogin an index into it, so loadUsers has to come
 * first. A fake keyring and, where waiting matters, a clock moved by hand are passed to the login
 * controller. The remembered user lives in a registry key that is cleared before and after every
 * login test.
 */
#include "RightsFixture.h"

#include "core/LoginController.h"
#include "core/SystemDictionaries.h"
#include "core/SystemSettings.h"
#include "core/TStorage.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/MemTable.h"
#include "platform/data/SqlQuery.h"
#include "platform/store/Registry.h"
#include "platform/util/PasswordHash.h"
#include "support/FakeKeyring.h"

#include <gmock/gmock.h>

namespace vcrm::test {
namespace {

// ---- system settings

class SystemSettingsTest : public RightsFixture
{
protected:
    // Reads at the time of the call, so a test runs its SQL first and loads afterwards.
    TSystemSettings load() { return ReadSystemSettings(dmAddInfo->OpenSysInfo(QStringLiteral("%"))); }
};

TEST_F(SystemSettingsTest, MissingCodesTakeTheirDefaults)
{
    // With all rows gone, each value checked below can come only from a default.
    exec("delete from cm_SysInfo");
    const TSystemSettings s = load();
    // A default-constructed object carries the same defaults, so the task list is compared with it
    // instead of being spelled out.
    const TSystemSettings defaults;
    EXPECT_TRUE(s.ChangeLogEnabled);
    EXPECT_FALSE(s.SetWriteAccessAfterInsert);
    EXPECT_EQ(s.SetRightsToResponsible, 2);
    EXPECT_EQ(s.ObligatoryContactFields, QStringLiteral("#NAME#"));
    EXPECT_EQ(s.ObligatoryTaskFields, defaults.ObligatoryTaskFields);
    EXPECT_TRUE(s.ObligatoryTaskFields.contains(QLatin1String("#StartDateTime#")));
    EXPECT_TRUE(s.PhoneMask.isEmpty());
}

TEST_F(SystemSettingsTest, StoredValuesAreReadAndAFlagIsOnOnlyAtOne)
{
    exec("update cm_SysInfo set IntValue = 2 where Code = 'UserCanExportGrid'");
    exec("update cm_SysInfo set IntValue = 1 where Code = 'PastTaskReadOnly'");
    exec("update cm_SysInfo set IntValue = 0 where Code = 'UserCanDeleteRecords'");
    // This code is a number, not a flag, so 3 has to come back as 3. It also differs from the
    // default of 2, so a value that was not read would show.
    exec("update cm_SysInfo set IntValue = 3 where Code = 'SetRightsToResponsible'");
    exec("update cm_SysInfo set StringValue = '+7 (999) 999-99-99' where Code = 'PhoneMask'");
    exec("update cm_SysInfo set StringValue = '#Name#Phone1#' where Code = 'ObligatoryContactFields'");
    const TSystemSettings s = load();
    EXPECT_FALSE(s.UserCanExportGrid); // 2 is not 1
    EXPECT_TRUE(s.PastTaskReadOnly);
    EXPECT_FALSE(s.UserCanDeleteRecords);
    EXPECT_EQ(s.SetRightsToResponsible, 3);
    EXPECT_EQ(s.PhoneMask, QStringLiteral("+7 (999) 999-99-99"));
    EXPECT_EQ(s.ObligatoryContactFields, QStringLiteral("#Name#Phone1#"));
}

TEST_F(SystemSettingsTest, TheOldMisspeltTaskStartFieldIsReadAsTheRealField)
{
    // Only the misspelt name is replaced; the name beside it and the separators stay as stored.
    exec("update cm_SysInfo set StringValue = '#Name#SatrtDateTime#' where Code = 'ObligatoryTaskFields'");
    EXPECT_EQ(load().ObligatoryTaskFields, QStringLiteral("#Name#StartDateTime#"));
}

TEST(ObligatoryFields, MarksListedFieldsIgnoringCaseAndNeverClears)
{
    MemTable table;
    for (const char* name : {"Name", "Phone1", "Phone", "Email"})
        table.addField(FieldDef{QString::fromLatin1(name), FieldType::String, 40});
    table.open();
    // Email is required beforehand and absent from the list, so it shows that applying a list adds
    // marks and takes none away.
    table.fieldByName(QStringLiteral("Email")).setRequired(true);
    // A field matches when its name, enclosed in number signs, occurs in the list in any case:
    // Phone1 is found as #phone1#. Phone is only the beginning of that entry, and the closing sign
    // keeps it from matching.
    ApplyObligatoryFields(table, QStringLiteral("#name#phone1#"));
    EXPECT_TRUE(table.fieldByName(QStringLiteral("Name")).isRequired());
    EXPECT_TRUE(table.fieldByName(QStringLiteral("Phone1")).isRequired());
    EXPECT_FALSE(table.fieldByName(QStringLiteral("Phone")).isRequired()); // "#PHONE#" is not in the list
    EXPECT_TRUE(table.fieldByName(QStringLiteral("Email")).isRequired());
}

TEST_F(SystemSettingsTest, ObligatoryMarksReachFieldsMadeAtALaterOpen)
{
    // start-up applies the lists before the contact list was ever opened
    ClientDataSet& contacts = dmMain->cdContact();
    // The dataset must still be closed here: its fields are made by open, so the list has to be
    // remembered until then instead of being applied at once.
    ASSERT_FALSE(contacts.isActive());
    KeepObligatoryFields(contacts, QStringLiteral("#NAME#ADDRESS#"));
    contacts.open();
    EXPECT_TRUE(contacts.fieldByName(QStringLiteral("Address")).isRequired());
    EXPECT_FALSE(contacts.fieldByName(QStringLiteral("PostCode")).isRequired());
    contacts.close();
    // A list given after a close is taken up by the next open. PostCode shows it, as it was not
    // required under the first list.
    KeepObligatoryFields(contacts, QStringLiteral("#Name#PostCode#"));
    contacts.open();
    EXPECT_TRUE(contacts.fieldByName(QStringLiteral("PostCode")).isRequired());
    // the module's own after-open step still runs: the written fields keep their sizes
    EXPECT_EQ(contacts.fieldByName(QStringLiteral("Code")).size(), 50);
}

// ---- system dictionaries

TEST_F(SystemSettingsTest, SystemDictionariesAreSortedAndFoundByNumber)
{
    // The lookups below need the table filled and sorted first. Entries are counted from 1 up to
    // and including kSystemDictionaryCount.
    FillSystemDictionaries();
    // the three empty entries sort first
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(SystemDictionaries[size_t(i)].Number, 0);
        EXPECT_TRUE(SystemDictionaries[size_t(i)].Caption.isEmpty());
    }
    // Three entries share the number 0, and the search returns the first of them.
    EXPECT_EQ(FindSystemDictionary(0), 1);
    // Starting at 5 makes entries 4 and 5 the first pair compared, just past the three empty ones.
    // Equal captions may stand side by side, hence "at most 0".
    for (int i = 5; i <= kSystemDictionaryCount; ++i)
        EXPECT_LE(QString::localeAwareCompare(SystemDictionaries[size_t(i - 1)].Caption,
                                              SystemDictionaries[size_t(i)].Caption),
                  0);
    const int banks = FindSystemDictionary(31);
    // A number that is not found gives -1, which the cast to size_t would turn into a huge index,
    // so the test stops here in that case.
    ASSERT_GT(banks, 0);
    EXPECT_EQ(SystemDictionaries[size_t(banks)].Caption, QStringLiteral("Banks"));
    EXPECT_EQ(SystemDictionaries[size_t(banks)].DataSet, dmMain->Chain(QStringLiteral("Bank")).cd);
    const int users = FindSystemDictionary(26);
    EXPECT_EQ(SystemDictionaries[size_t(users)].DataSet, &dmAdmin->qrAdmUserAndGroup());
    const int loyalty = FindSystemDictionary(41);
    EXPECT_EQ(SystemDictionaries[size_t(loyalty)].DataSet, dmAddInfo->LoyaltyType().cd);
    // a dictionary whose module is not part of the program keeps its entry without a dataset
    const int taxes = FindSystemDictionary(37);
    ASSERT_GT(taxes, 0);
    EXPECT_EQ(SystemDictionaries[size_t(taxes)].DataSet, nullptr);
    EXPECT_EQ(FindSystemDictionary(11), -1); // index 11 holds number 55
    EXPECT_EQ(FindSystemDictionary(999), -1);
}

// ---- login

class LoginTest : public RightsFixture
{
protected:
    // The base set-up runs first because the updates need its database. Only Admin (5) and User
    // (15) get a password here; the tests log Other and Third in with an empty one.
    void SetUp() override
    {
        RightsFixture::SetUp();
        // A user remembered from an earlier run would change which entry is preselected.
        SharedRegistry().deleteKey(LoginRegistryKey());
        setPassword(5, QStringLiteral("Secret-1"));
        setPassword(15, QStringLiteral("user pw"));
        // Only User gets a company, so the login test can tell a real company, 100, from none, 0,
        // as Admin has.
        exec("update cm_Contact set Company_id = 100 where id = 15");
    }
    void TearDown() override
    {
        SharedRegistry().deleteKey(LoginRegistryKey());
        RightsFixture::TearDown();
    }
    // Stores the hash and not the text, so a login succeeds only if the typed password is checked
    // against a hash.
    void setPassword(int id, const QString& password)
    {
        exec(QStringLiteral("update cm_Contact set Passwd = '%1' where id = %2").arg(hashPassword(password, 1000)).arg(id));
    }
    // tryLogin takes a position in the loaded list, not a contact id, so names are turned into
    // positions here. An unknown name gives -1, which tryLogin answers with NoUser.
    int indexOf(const QString& name, const TLoginController& c)
    {
        for (int i = 0; i < c.users().size(); ++i)
            if (c.users().at(i).Name == name)
                return i;
        return -1;
    }
    // Returns the value names without their contents, enough to prove that no Password value is
    // there. The registry object is shared, so the key is closed before returning and not left
    // open for its next user.
    QStringList loginKeyValues()
    {
        Registry& r = SharedRegistry();
        r.openKey(LoginRegistryKey(), true);
        const QStringList names = r.getValueNames();
        r.closeKey();
        return names;
    }
    int storedUserId()
    {
        Registry& r = SharedRegistry();
        r.openKey(LoginRegistryKey(), true);
        const int id = r.readInteger(QStringLiteral("UserID"));
        r.closeKey();
        return id;
    }

    // One keyring serves all controllers of a test, so a later controller can find what an earlier
    // one saved.
    FakeKeyring keyring;
    // Time moves only when a test assigns to this member, which lets waits be checked to the
    // millisecond without sleeping.
    QDateTime clock = QDateTime(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);
};

TEST_F(LoginTest, ListsWorkersOnlyAndChecksTheSaltedHash)
{
    TLoginController login(keyring, [this] { return clock; });
    login.loadUsers();
    QStringList names;
    for (const TLoginUser& u : login.users())
        names << u.Name;
    EXPECT_EQ(names, (QStringList{"Admin", "Other", "Third", "User"}));
    // Nobody is remembered yet, so the first entry is preselected.
    EXPECT_EQ(login.preselectedIndex(), 0);

    const int user = indexOf(QStringLiteral("User"), login);
    // Wrong case and a trailing space are both refused, so the text is neither folded nor trimmed.
    // These two failures stay below the three that start a wait, which is why the clock can stand
    // still.
    EXPECT_EQ(login.tryLogin(user, QStringLiteral("USER PW"), false), TLoginController::Result::WrongPassword);
    EXPECT_EQ(login.tryLogin(user, QStringLiteral("user pw "), false), TLoginController::Result::WrongPassword);
    EXPECT_EQ(CurrentUserID, 15); // the fixture's session is left alone on failure
    EXPECT_EQ(login.tryLogin(user, QStringLiteral("user pw"), false), TLoginController::Result::LoggedIn);
    // The id was 15 before the login too and proves little alone, so the name, mail address and
    // company are checked as well.
    EXPECT_EQ(CurrentUserID, 15);
    EXPECT_FALSE(CurrentUserIsAdmin);
    EXPECT_EQ(CurrentUserName, QStringLiteral("User"));
    EXPECT_EQ(CurrentUserEMail, QStringLiteral("user@example.org"));
    EXPECT_EQ(CurrentUserCompanyID.toInt(), 100);

    const int admin = indexOf(QStringLiteral("Admin"), login);
    // A second login on the same controller replaces the session of User, including the admin flag
    // and the company.
    EXPECT_EQ(login.tryLogin(admin, QStringLiteral("Secret-1"), false), TLoginController::Result::LoggedIn);
    EXPECT_EQ(CurrentUserID, 5);
    EXPECT_TRUE(CurrentUserIsAdmin);
    EXPECT_EQ(CurrentUserCompanyID.toInt(), 0); // no company: 0

    // a worker without a password is let in with an empty one only
    const int third = indexOf(QStringLiteral("Third"), login);
    EXPECT_EQ(login.tryLogin(third, QStringLiteral("x"), false), TLoginController::Result::WrongPassword);
    EXPECT_EQ(login.tryLogin(third, QString(), false), TLoginController::Result::LoggedIn);
    EXPECT_EQ(login.tryLogin(-1, QString(), false), TLoginController::Result::NoUser);
}

TEST_F(LoginTest, AWorkerWhoLostTheWorkerFlagMeanwhileIsRefused)
{
    TLoginController login(keyring);
    login.loadUsers();
    const int user = indexOf(QStringLiteral("User"), login);
    // The flag is cleared after loadUsers, so the index still points at User. The refusal shows
    // that tryLogin looks at the database again and does not rely on the list. The answer is the
    // one for a wrong password, although the password is right.
    exec("update cm_Contact set isWorker = 0 where id = 15");
    EXPECT_EQ(login.tryLogin(user, QStringLiteral("user pw"), false), TLoginController::Result::WrongPassword);
}

TEST_F(LoginTest, WrongPasswordsWaitLongerAndLongerAfterTheThird)
{
    // Two failures cost nothing; from the third on the wait doubles: 1, 2, 4, 8, 16 seconds. The
    // eighth would give 32 and is held at 30. The count of 1000 makes sure that the doubling does
    // not overflow.
    for (const auto& [failures, seconds] : {std::pair{0, 0}, {2, 0}, {3, 1}, {4, 2}, {5, 4}, {6, 8}, {7, 16},
                                           {8, 30}, {20, 30}, {1000, 30}}) {
        SCOPED_TRACE(failures);
        EXPECT_EQ(TLoginBackOff::waitSecondsAfter(failures), seconds);
    }
    TLoginController login(keyring, [this] { return clock; });
    login.loadUsers();
    const int admin = indexOf(QStringLiteral("Admin"), login);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(login.tryLogin(admin, QStringLiteral("guess"), false), TLoginController::Result::WrongPassword);
    // the fourth try waits a second, even with the right password
    EXPECT_EQ(login.tryLogin(admin, QStringLiteral("Secret-1"), false), TLoginController::Result::MustWait);
    // One millisecond short of the second is still too early, and the next one ends the wait
    // exactly.
    clock = clock.addMSecs(999);
    EXPECT_EQ(login.tryLogin(admin, QStringLiteral("Secret-1"), false), TLoginController::Result::MustWait);
    clock = clock.addMSecs(1);
    EXPECT_EQ(login.tryLogin(admin, QStringLiteral("guess"), false), TLoginController::Result::WrongPassword);
    // This is the wait after four failures. The two tries answered with MustWait were not counted;
    // six failures would have given 8000.
    EXPECT_EQ(login.backOff().remainingWaitMs(), 2000);
    clock = clock.addSecs(2);
    EXPECT_EQ(login.tryLogin(admin, QStringLiteral("Secret-1"), false), TLoginController::Result::LoggedIn);
    // A success clears the count, so the next wrong password starts again without a wait.
    EXPECT_EQ(login.backOff().failures(), 0);
}

TEST_F(LoginTest, RemembersTheUserAndKeepsThePasswordOnlyInTheKeyring)
{
    {
        // Each controller lives in its own block, so the next has only the registry and the
        // keyring to start from, as after a restart.
        TLoginController login(keyring);
        login.loadUsers();
        EXPECT_FALSE(login.savePasswordChecked());
        ASSERT_EQ(login.tryLogin(indexOf(QStringLiteral("User"), login), QStringLiteral("user pw"), true),
                  TLoginController::Result::LoggedIn);
    }
    EXPECT_EQ(keyring.entries.value(TLoginController::keyringKey(15)), QStringLiteral("user pw"));
    EXPECT_EQ(storedUserId(), 15);
    EXPECT_THAT(loginKeyValues(), ::testing::Not(::testing::Contains(QStringLiteral("Password"))));
    {
        // the next start preselects him and fills his password in
        TLoginController login(keyring);
        login.loadUsers();
        EXPECT_EQ(login.users().at(login.preselectedIndex()).Name, QStringLiteral("User"));
        EXPECT_TRUE(login.savePasswordChecked());
        EXPECT_EQ(login.savedPassword(15), QStringLiteral("user pw"));
        // unticked: the saved password goes
        ASSERT_EQ(login.tryLogin(login.preselectedIndex(), QStringLiteral("user pw"), false),
                  TLoginController::Result::LoggedIn);
    }
    EXPECT_FALSE(keyring.entries.contains(TLoginController::keyringKey(15)));
    // A third controller shows that the cleared tick was stored too, and not just the keyring
    // entry removed.
    TLoginController login(keyring);
    EXPECT_FALSE(login.savePasswordChecked());
    EXPECT_TRUE(login.savedPassword(15).isEmpty());
}

TEST_F(LoginTest, APasswordAnOlderVersionLeftInTheRegistryIsRemoved)
{
    Registry& r = SharedRegistry();
    r.openKey(LoginRegistryKey(), true);
    r.writeString(QStringLiteral("Password"), QStringLiteral("user pw"));
    r.closeKey();
    TLoginController login(keyring);
    login.loadUsers();
    ASSERT_EQ(login.tryLogin(indexOf(QStringLiteral("User"), login), QStringLiteral("user pw"), false),
              TLoginController::Result::LoggedIn);
    // The comparison ignores case, so a leftover value spelled differently would be noticed as
    // well.
    EXPECT_FALSE(loginKeyValues().contains(QStringLiteral("Password"), Qt::CaseInsensitive));
}

TEST_F(LoginTest, ARememberedUserWhoIsNoLongerAWorkerLeavesTheFirstPreselected)
{
    TLoginController login(keyring);
    login.loadUsers();
    // This login makes Other the remembered user.
    ASSERT_EQ(login.tryLogin(indexOf(QStringLiteral("Other"), login), QString(), false),
              TLoginController::Result::LoggedIn);
    // The stored id no longer occurs in the next list, and the choice must fall back to index 0,
    // not to -1.
    exec("update cm_Contact set isWorker = 0 where id = 16");
    TLoginController next(keyring);
    next.loadUsers();
    EXPECT_EQ(next.preselectedIndex(), 0);
    EXPECT_EQ(next.users().at(0).Name, QStringLiteral("Admin"));
}

TEST_F(LoginTest, WithoutAKeyringNothingIsSavedAndARefusingOneIsReported)
{
    keyring.unavailable = QStringLiteral("no keyring service");
    {
        TLoginController login(keyring);
        login.loadUsers();
        EXPECT_EQ(login.keyringUnavailableReason(), QStringLiteral("no keyring service"));
        ASSERT_EQ(login.tryLogin(indexOf(QStringLiteral("User"), login), QStringLiteral("user pw"), true),
                  TLoginController::Result::LoggedIn);
        // A keyring that is absent from the start is no error of this login: it succeeds, reports
        // no problem and leaves the tick off.
        EXPECT_TRUE(login.lastKeyringProblem().isEmpty());
        EXPECT_FALSE(login.savePasswordChecked());
    }
    EXPECT_TRUE(keyring.entries.isEmpty());

    keyring.unavailable.clear();
    // Now the keyring is present but declines to store. The login succeeds all the same, and the
    // reason is kept in lastKeyringProblem.
    keyring.refuses = true;
    TLoginController login(keyring);
    login.loadUsers();
    ASSERT_EQ(login.tryLogin(indexOf(QStringLiteral("User"), login), QStringLiteral("user pw"), true),
              TLoginController::Result::LoggedIn);
    EXPECT_THAT(login.lastKeyringProblem().toStdString(), ::testing::HasSubstr("locked"));
    EXPECT_TRUE(keyring.entries.isEmpty());
    // The keyring accepts again before the flag is read, so the flag cannot be off merely because
    // of a current refusal.
    keyring.refuses = false;
    EXPECT_FALSE(login.savePasswordChecked()); // stored as off
}

TEST_F(LoginTest, PasswordsBeyondTheOneLimitAreRefusedWithoutChecking)
{
    // The limit is inclusive: a password of exactly kMaxPasswordLength characters works, and one
    // character more is answered like any wrong password.
    const QString longest(kMaxPasswordLength, u'x');
    setPassword(15, longest);
    TLoginController login(keyring);
    login.loadUsers();
    const int user = indexOf(QStringLiteral("User"), login);
    EXPECT_EQ(login.tryLogin(user, longest + u'x', false), TLoginController::Result::WrongPassword);
    EXPECT_EQ(login.tryLogin(user, longest, false), TLoginController::Result::LoggedIn);
}

} // namespace
} // namespace vcrm::test
