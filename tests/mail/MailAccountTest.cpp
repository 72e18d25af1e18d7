#include "mail/MailFixture.h"

#include "platform/util/Error.h"

namespace vcrm {
namespace {

using test::MessageBoxRecorder;

class MailAccounts : public test::MailFixture
{
protected:
    ClientDataSet& accounts() { return email().cdAccount; }

    // Adds an account through the dataset, as the account editor does.
    qint64 post(const QString& address, int isDefault, int contact = 0)
    {
        if (!accounts().isActive())
            accounts().open();
        accounts().append();
        const auto set = [this](const char* name, const QVariant& v) { accounts().fieldByName(QLatin1String(name)).setValue(v); };
        set("address", address);
        set("sendername", QStringLiteral("Sender"));
        set("pop3server", QStringLiteral("pop.example.org"));
        set("pop3username", QStringLiteral("user"));
        set("pop3port", 110);
        set("smtpserver", QStringLiteral("smtp.example.org"));
        set("smtpport", 25);
        set("isdefault", isDefault);
        if (contact)
            set("Contact_id", contact);
        accounts().post();
        return accounts().fieldByName(QStringLiteral("id")).asInteger();
    }
    // The ids of the user's default accounts in the database.
    QStringList defaults(int contact = 15)
    {
        return column(QStringLiteral("select id from cm_MailAccount where Contact_id = %1 and isdefault = 1").arg(contact));
    }
};

// At most one default account per user, and a user with accounts always has
// one: the first becomes it, a new default takes it over, an edit of a row
// read before the change does not take it back, and deleting the default
// hands it to the last remaining account.
TEST_F(MailAccounts, EveryUserWithAccountsHasExactlyOneDefault)
{
    const qint64 others = addAccount(16, QStringLiteral("other@example.org"), 1);
    bool applied = false;
    email().applyOptions = [&applied] { applied = true; };

    const qint64 first = post(QStringLiteral("first@example.org"), 0, 16); // assigned to the current user anyway
    EXPECT_TRUE(applied);
    EXPECT_EQ(scalar(QStringLiteral("select Contact_id from cm_MailAccount where id = %1").arg(first)).toInt(), 15);
    EXPECT_EQ(defaults(), QStringList{QString::number(first)});
    EXPECT_EQ(accounts().fieldByName(QStringLiteral("isdefault")).asInteger(), 1);

    const qint64 second = post(QStringLiteral("second@example.org"), 0);
    EXPECT_EQ(defaults(), QStringList{QString::number(first)});
    const qint64 third = post(QStringLiteral("third@example.org"), 1);
    EXPECT_EQ(defaults(), QStringList{QString::number(third)});

    // the first row still says 1 in memory; renaming it keeps the default where it is
    ASSERT_TRUE(accounts().locate(QStringLiteral("id"), first));
    accounts().edit();
    accounts().fieldByName(QStringLiteral("sendername")).setValue(QStringLiteral("Renamed"));
    accounts().post();
    EXPECT_EQ(defaults(), QStringList{QString::number(third)});

    ASSERT_TRUE(accounts().locate(QStringLiteral("id"), third));
    accounts().deleteRecord();
    EXPECT_EQ(defaults(), QStringList{QString::number(second)});
    EXPECT_EQ(defaults(16), QStringList{QString::number(others)});
}

TEST_F(MailAccounts, PasswordsLiveInTheKeyringNeverInTheDatabase)
{
    const qint64 id = post(QStringLiteral("user@example.org"), 1);
    email().SetAccountPassword(id, MailPasswordKind::Pop3, QStringLiteral("pop-secret"));
    email().SetAccountPassword(id, MailPasswordKind::Smtp, QStringLiteral("smtp-secret"));
    EXPECT_EQ(column(QStringLiteral("select pop3passwordsaved || '/' || smtppasswordsaved from cm_MailAccount where id = %1")
                         .arg(id)),
              QStringList{QStringLiteral("1/1")});
    EXPECT_EQ(email().AccountPassword(id, MailPasswordKind::Pop3), QStringLiteral("pop-secret"));
    EXPECT_EQ(keyring.read(TdmEmail::PasswordKey(id, MailPasswordKind::Smtp)), QStringLiteral("smtp-secret"));

    // no column of any mail table holds the secret
    QSqlQuery q(db().database());
    ASSERT_TRUE(q.exec(QStringLiteral("select * from cm_MailAccount")));
    while (q.next())
        for (int c = 0; c < q.record().count(); ++c)
            EXPECT_FALSE(q.value(c).toString().contains(QStringLiteral("secret"))) << c;
    for (const QString& logged : column(QStringLiteral("select Description from cm_ChangeLog")))
        EXPECT_FALSE(logged.contains(QStringLiteral("secret")));

    // another user's account is refused
    const qint64 others = addAccount(16, QStringLiteral("other@example.org"), 1);
    EXPECT_THROW(email().SetAccountPassword(others, MailPasswordKind::Pop3, QStringLiteral("x")), Error);

    // deleting the account removes its secrets
    ASSERT_TRUE(accounts().locate(QStringLiteral("id"), id));
    accounts().deleteRecord();
    EXPECT_EQ(keyring.count(), 0);
    EXPECT_FALSE(email().AccountPassword(id, MailPasswordKind::Pop3).has_value());
}

TEST_F(MailAccounts, WithoutAKeyringThePasswordLastsTheRunOnly)
{
    keyring.available = false;
    const qint64 id = post(QStringLiteral("user@example.org"), 1);
    email().SetAccountPassword(id, MailPasswordKind::Smtp, QStringLiteral("typed"));
    EXPECT_EQ(scalar(QStringLiteral("select smtppasswordsaved from cm_MailAccount where id = %1").arg(id)).toInt(), 0);
    EXPECT_EQ(email().AccountPassword(id, MailPasswordKind::Smtp), QStringLiteral("typed"));
    EXPECT_EQ(keyring.count(), 0);

    // a new run knows nothing of it: the user is asked again
    TdmEmail nextRun(db(), &keyring);
    EXPECT_FALSE(nextRun.AccountPassword(id, MailPasswordKind::Smtp).has_value());
    nextRun.RememberSessionPassword(id, MailPasswordKind::Smtp, QStringLiteral("asked"));
    EXPECT_EQ(nextRun.AccountPassword(id, MailPasswordKind::Smtp), QStringLiteral("asked"));
}

TEST_F(MailAccounts, SendReceiveStartsOnlyWithAccountsAndMailFolders)
{
    struct Run { bool receive, send, show; };
    QList<Run> runs;
    bool exists = false;
    SetSendReceiveWindowHooks({[&exists] { return exists; },
                               [&runs, &exists](bool r, bool s, bool show) { runs.append({r, s, show}); exists = true; },
                               {}, {}, {}});
    MessageBoxRecorder boxes;
    StartSendReceive(true, true, true); // silent: nothing to say
    EXPECT_TRUE(boxes.texts().isEmpty());
    StartSendReceive(false, true, true);
    EXPECT_EQ(boxes.texts(), QStringList{TranslateText(QStringLiteral("msgNoAccountsForUser"))});
    EXPECT_TRUE(runs.isEmpty());

    email().cdAccount.close();
    addAccount(15, QStringLiteral("user@example.org"), 1);
    StartSendReceive(true, false, true);
    ASSERT_EQ(runs.size(), 1);
    EXPECT_FALSE(runs[0].receive);
    EXPECT_TRUE(runs[0].send);
    EXPECT_FALSE(runs[0].show);
    StartSendReceive(false, true, true); // a running window keeps its own run
    EXPECT_EQ(runs.size(), 1);

    exists = false;
    exec(QStringLiteral("update cm_MailGroup set SysCode = null where SysCode = 35"));
    StartSendReceive(false, true, true);
    EXPECT_EQ(runs.size(), 1);
}

TEST_F(MailAccounts, TemplatesAndRulesBelongToTheirWriter)
{
    email().cdMailTemplateGroup.open();
    email().cdMailTemplate.open();
    email().cdMailTemplate.append();
    email().cdMailTemplate.fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("Greeting"));
    email().cdMailTemplate.post(); // no editor open: the row is still written
    const qint64 tpl = email().cdMailTemplate.fieldByName(QStringLiteral("id")).asInteger();
    // user 15 is no administrator: what he saves is his own private template
    EXPECT_EQ(column(QStringLiteral("select IsPrivate || ':' || Owner_id || ':' || Group_id from cm_MailMessageTemplate "
                                    "where id = %1").arg(tpl)),
              QStringList{QStringLiteral("1:15:") + scalar(QStringLiteral("select min(id) from cm_MailMessageTemplateGroup")).toString()});

    qint64 detailsFor = 0;
    email().editors.storeRuleDetails = [&detailsFor](qint64 id) { detailsFor = id; };
    email().cdMailRules.open();
    email().cdMailRules.append();
    email().cdMailRules.fieldByName(QStringLiteral("name")).setValue(QStringLiteral("To archive"));
    email().cdMailRules.fieldByName(QStringLiteral("owner_id")).setValue(16);
    email().cdMailRules.post();
    EXPECT_EQ(detailsFor, 0); // not asked: the details stay as they are
    email().RuleDetailsPending = true;
    email().cdMailRules.edit();
    email().cdMailRules.fieldByName(QStringLiteral("execorder")).setValue(2);
    email().cdMailRules.post();
    const qint64 rule = email().cdMailRules.fieldByName(QStringLiteral("id")).asInteger();
    EXPECT_EQ(detailsFor, rule);
    EXPECT_EQ(scalar(QStringLiteral("select owner_id from cm_MailRule where id = %1").arg(rule)).toInt(), 15);
}

} // namespace
} // namespace vcrm

namespace vcrm {
namespace {

// The desktop keyring, whichever this machine has: a secret written there
// reads back and goes on removal; with no keyring at all the store says so
// at once instead of keeping the secret anywhere else.
TEST(KeychainPasswordStore, RoundTripOrReportsNoKeyring)
{
    KeychainPasswordStore store(QStringLiteral("Vantorell CRM test %1").arg(QCoreApplication::applicationPid()), 5000);
    const QString key = QStringLiteral("mail-account/1/pop3");
    bool stored = true;
    try {
        store.write(key, QStringLiteral("s3cret"));
    } catch (const PasswordStoreUnavailable&) {
        stored = false;
    }
    if (stored) {
        EXPECT_EQ(store.read(key), QStringLiteral("s3cret"));
        store.remove(key);
    }
    EXPECT_FALSE(store.read(key).has_value());
}

} // namespace
} // namespace vcrm
