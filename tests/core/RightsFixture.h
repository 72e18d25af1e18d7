#pragma once

#include "CoreDataFixture.h"

#include "core/Sections.h"
#include "core/ServiceRoutines.h"
#include "core/TDatasetsChangeTimes.h"
#include "core/TdmAdmin.h"
#include "core/TdmMain.h"
#include "core/TdmAddInfo.h"
#include "platform/db/SchemaInstaller.h"
#include "platform/db/SqlDialect.h"

namespace vcrm::test {

// The rights module, the shared lookup module and the additional-information
// module over a database with a few users, groups and companies:
//   5 Admin (administrator), 15 User, 16 Other, 17 Third: workers; 20 Customer: not.
//   Group 7 "Sales" public (User is a member), 8 private of User, 9 private of
//   Other, 11 public but dynamic; group 1 is the root.
class RightsFixture : public CoreDataFixture
{
protected:
    void SetUp() override
    {
        CoreDataFixture::SetUp();
        InitSections();
        m_times = std::make_unique<TDatasetsChangeTimes>();
        DatasetsChangeTimes = m_times.get();
        m_addInfo = std::make_unique<TdmAddInfo>();
        dmAddInfo = m_addInfo.get();
        m_main = std::make_unique<TdmMain>();
        dmMain = m_main.get();
        m_admin = std::make_unique<TdmAdmin>();
        dmAdmin = m_admin.get();
        m_main->RegisterLookups();
        m_admin->RegisterLookups();
        for (const char* sql : {
                 "insert into cm_Contact (id, Name, IsAdmin, isWorker, EMailAddress1) values "
                 "(5, 'Admin', 1, 1, 'admin@example.org'), (15, 'User', 0, 1, 'user@example.org'), "
                 "(16, 'Other', 0, 1, 'other@example.org'), (17, 'Third', 0, 1, null), "
                 "(20, 'Customer', 0, 0, 'customer@example.org')",
                 "insert into cm_Group (id, Name, IsRoot, IsPrivate, Owner_id, IsFiltered) values "
                 "(7, 'Sales', 0, 0, null, 0), (8, 'Mine', 0, 1, 15, 0), (9, 'Theirs', 0, 1, 16, 0), "
                 "(11, 'Dynamic', 0, 0, null, 1)",
                 "insert into cm_ContactInGroup (Contact_id, Group_id) values (15, 7)",
                 "insert into cm_Company (id, Name) values (100, 'Alpha'), (101, 'Beta'), (102, 'Gamma')",
             })
            exec(sql);
        SchemaInstaller::moveIdentitiesPastRows(db()); // rows written with their ids
        login(15, false);
    }

    void TearDown() override
    {
        dmAdmin = nullptr;
        dmMain = nullptr;
        dmAddInfo = nullptr;
        DatasetsChangeTimes = nullptr;
        m_admin.reset();
        m_main.reset();
        m_addInfo.reset();
        m_times.reset();
        CurrentUserID = 0;
        CurrentUserIsAdmin = false;
        CurrentUserName.clear();
        CurrentUserEMail.clear();
        CurrentUserCompanyID = QVariant();
        CoreDataFixture::TearDown();
    }

    void login(int id, bool admin)
    {
        CurrentUserID = id;
        CurrentUserIsAdmin = admin;
        session.CurrentUserID = id;
        session.CurrentUserIsAdmin = admin;
    }

    void exec(const char* sql) { db().execute(QString::fromUtf8(sql)); }
    void exec(const QString& sql) { db().execute(sql); }

    // Makes every insert into `table` fail as a full disk or a lost
    // connection would, at that very statement; false puts it right again.
    void refuseInserts(const QString& table, bool refuse)
    {
        const bool server = db().dialect().isServer();
        const QString name = QStringLiteral("refuse_") + table.toLower();
        if (refuse && server) {
            exec(QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $body$ "
                                "BEGIN RAISE EXCEPTION 'disk full'; END $body$").arg(name));
            exec(QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT ON %2 FOR EACH ROW EXECUTE FUNCTION %1()").arg(name, table));
        } else if (refuse) {
            exec(QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT ON %2 BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                     .arg(name, table));
        } else if (server) {
            exec(QStringLiteral("DROP TRIGGER %1 ON %2").arg(name, table));
            exec(QStringLiteral("DROP FUNCTION %1()").arg(name));
        } else {
            exec(QStringLiteral("DROP TRIGGER %1").arg(name));
        }
    }
    // The rights rows of a record as "who:read/write" texts, in id order.
    QStringList rightsRows(const QString& table, qint64 subj)
    {
        QSqlQuery q(db().database());
        q.exec(QStringLiteral("select Contact_id, Group_id, CanRead, CanWrite from %1 where Subj_id = %2 order by id")
                   .arg(table)
                   .arg(subj));
        QStringList rows;
        while (q.next()) {
            const QString who = q.value(0).isNull() ? QStringLiteral("g") + q.value(1).toString()
                                                    : QStringLiteral("c") + q.value(0).toString();
            rows << who + u':' + q.value(2).toString() + u'/' + q.value(3).toString();
        }
        return rows;
    }

    std::unique_ptr<TDatasetsChangeTimes> m_times;
    std::unique_ptr<TdmAddInfo> m_addInfo;
    std::unique_ptr<TdmMain> m_main;
    std::unique_ptr<TdmAdmin> m_admin;
};

} // namespace vcrm::test
