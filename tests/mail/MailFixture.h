/*
 * Gives mail tests a fresh mail data module on the test database, plus helpers that write groups,
 * messages, rights and accounts as plain rows. SetUp points the global dmEmail at the module,
 * which uses an in-memory keyring, and TearDown clears that pointer again. The row helpers share
 * insert(), which bypasses the module's datasets and returns the new id for use in the next call,
 * as in grant(addMessage(group, 15, 0), 15, QVariant()).
 */
#pragma once

#include "core/MessageBoxRecorder.h"
#include "core/RightsFixture.h"
#include "mail/MailPasswordStore.h"
#include "mail/MailRoutines.h"
#include "mail/TdmEmail.h"
#include "mail/TfrmMailReceiver.h"
#include "platform/data/Field.h"
#include "platform/i18n/TranslateText.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QThread>
#include <QSqlQuery>
#include <QSqlRecord>

namespace vcrm::test {

// A keyring that keeps what it is given, as the desktop's would.
class FakeKeyring : public MemoryPasswordStore
{
public:
    bool isPersistent() const override { return available; }
    void write(const QString& key, const QString& secret) override
    {
        // Checked before the base class is called, so a refused write leaves the stored secrets
        // unchanged.
        if (!available)
            throw PasswordStoreUnavailable();
        MemoryPasswordStore::write(key, secret);
    }
    bool available = true;
};

// The mail data module over the rights fixture's users and groups (15 User,
// member of the public contact group 7; 16 Other; 5 Admin), logged in as 15.
class MailFixture : public RightsFixture
{
protected:
    void SetUp() override
    {
        RightsFixture::SetUp();
        m_email = std::make_unique<TdmEmail>(db(), &keyring);
        dmEmail = m_email.get();
    }
    void TearDown() override
    {
        // The hooks and the global pointer are cleared first, so neither outlives the module; the
        // module goes before the base fixture, on whose database it was built.
        SetSendReceiveWindowHooks({});
        dmEmail = nullptr;
        m_email.reset();
        RightsFixture::TearDown();
    }

    TdmEmail& email() { return *m_email; }

    // Runs the event loop until the send-and-receive window is gone or its
    // run finished; false when it is still running after `ms`.
    static bool waitForSendReceive(int ms = 20000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            // processEvents() called outside a running event loop does not carry out
            // deleteLater(), so a closed window would stay alive without this explicit delivery.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // Asked for anew in each round, since the events just delivered may have destroyed the
            // window.
            TfrmMailReceiver* w = MailReceiverWindow();
            if (!w || w->finished())
                return true;
            QThread::msleep(5);
        }
        return false;
    }

    // Runs a statement with bound values and returns the generated id.
    qint64 insert(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q(db().database());
        EXPECT_TRUE(q.prepare(sql)) << sql.toStdString() << q.lastError().text().toStdString();
        for (const QVariant& v : values)
            q.addBindValue(v);
        EXPECT_TRUE(q.exec()) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        // The table is taken as the third word, so the statement must begin with "insert into" and
        // the table name, parted by single spaces; the highest id is the new row's as long as ids
        // grow.
        const QString table = sql.section(u' ', 2, 2);
        return scalar(QStringLiteral("select max(id) from ") + table).toLongLong();
    }
    qint64 systemGroup(int sysCode)
    {
        return scalar(QStringLiteral("select id from cm_MailGroup where SysCode = %1").arg(sysCode)).toLongLong();
    }
    qint64 addGroup(const QString& name, const QVariant& sysCode, int isPrivate, const QVariant& owner,
                    const QVariant& parent = QVariant())
    {
        // Without a parent the group goes under the root; an invalid sysCode is bound as null.
        return insert(QStringLiteral("insert into cm_MailGroup (Parent_id, Name, IsPrivate, Owner_id, SysCode, IsRoot, "
                                     "IsFiltered) values (?, ?, ?, ?, ?, 0, 0)"),
                      {parent.isValid() ? parent : QVariant(systemGroup(MailGroupRoot)), name, isPrivate, owner, sysCode});
    }
    qint64 addMessage(qint64 group, int owner, int mark, int type = MessageReceived, const QVariant& account = QVariant())
    {
        // Writes no right, so the message counts as unreadable until grant() is called for it.
        return insert(QStringLiteral("insert into cm_MailMessage (group_id, owner_id, mark, messagetype, account_id, "
                                     "messagesubject) values (?, ?, ?, ?, ?, 'subject')"),
                      {group, owner, mark, type, account});
    }
    void grant(qint64 message, const QVariant& contact, const QVariant& group, int canRead = 1)
    {
        insert(QStringLiteral("insert into cm_admMessageRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) "
                              "values (?, ?, ?, ?, 0)"),
               {message, contact, group, canRead});
    }
    qint64 addAccount(int owner, const QString& address, int isDefault)
    {
        return insert(QStringLiteral("insert into cm_MailAccount (Contact_id, address, sendername, pop3server, "
                                     "pop3username, pop3port, smtpserver, smtpport, isdefault) "
                                     "values (?, ?, 'Sender', 'pop.example.org', 'user', 110, 'smtp.example.org', 25, ?)"),
                      {owner, address, isDefault});
    }

    FakeKeyring keyring;
    std::unique_ptr<TdmEmail> m_email;
};

} // namespace vcrm::test
