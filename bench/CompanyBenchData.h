#pragma once

// The Companies benchmarks' database: 100,000 companies read by a user who is
// not an administrator (through his own rights rows on some companies and his
// group's on others), a row in every looked-up table and a static group of
// 5,000 members.
#include "platform/db/Connection.h"
#include "platform/db/SchemaInstaller.h"

#include <QString>

namespace vcrm::bench {

constexpr int kCompanies = 100000;
constexpr int kFirstCompanyId = 100;
constexpr qint64 kCompanyUser = 15;
constexpr qint64 kCompanyStaticGroup = 8;

// Installs the schema on the open, empty database and fills it.
inline void fillCompanyDatabase(Connection& c)
{
    SchemaInstaller::install(c);
    const bool pg = c.dialect().isServer();
    const int last = kFirstCompanyId + kCompanies - 1;
    // user 15 in contact group 7, user 16 elsewhere; a few rows in every
    // looked-up table so that each join of the list finds its row
    c.execute(QStringLiteral("insert into cm_Contact (id, Name, IsAdmin, isWorker) values "
                             "(15, 'User', 0, 1), (16, 'Other', 0, 1)"));
    c.execute(QStringLiteral("insert into cm_Group (id, Name, IsRoot, IsPrivate, IsFiltered) values "
                             "(7, 'Sales', 0, 0, 0), (9, 'Others', 0, 0, 0)"));
    c.execute(QStringLiteral("insert into cm_ContactInGroup (Contact_id, Group_id) values (15, 7), (16, 9)"));
    c.execute(QStringLiteral("insert into cm_Country (id, Name) values (1, 'Country 1'), (2, 'Country 2')"));
    c.execute(QStringLiteral("insert into cm_City (id, Name, Country_id) values (1, 'City 1', 1), (2, 'City 2', 2), "
                             "(3, 'City 3', 1)"));
    c.execute(QStringLiteral("insert into cm_Region (id, Name) values (1, 'Region 1'), (2, 'Region 2')"));
    c.execute(QStringLiteral("insert into cm_PhoneType (id, Name) values (1, 'Work'), (2, 'Fax'), (3, 'Mobile')"));
    c.execute(QStringLiteral("insert into cm_CompanyType (id, Name) values (1, 'Customer'), (2, 'Supplier')"));
    c.execute(QStringLiteral("insert into cm_Bank (id, Name, Code) values (1, 'Bank 1', 'B1'), (2, 'Bank 2', 'B2')"));
    c.execute(QStringLiteral("insert into cm_CompanyGroup (id, Name, IsRoot, IsPrivate, IsFiltered) values "
                             "(%1, 'Key accounts', 0, 0, 0)")
                  .arg(kCompanyStaticGroup));

    const QString from = pg ? QStringLiteral("generate_series(%1, %2) as s(n)").arg(kFirstCompanyId).arg(last)
                            : QStringLiteral("s");
    const QString with = pg ? QString()
                            : QStringLiteral("with recursive s(n) as (select %1 union all select n + 1 from s "
                                             "where n < %2) ")
                                  .arg(kFirstCompanyId)
                                  .arg(last);
    if (!pg)
        c.execute(QStringLiteral("begin"));
    c.execute(with + QStringLiteral(
        "insert into cm_Company (id, Name, FullName, Code, Phone1, Phone2, Phone3, PhoneType1_id, PhoneType2_id, "
        "PhoneType3_id, Address, PostCode, EMailAddress, WEBAddress, AccountNumber, City_id, Country_id, Region_id, "
        "CompanyType_id, Bank_id, AccountManager_id, CreateDate, EditDate, RecordCreator_id, RecordModifier_id) "
        "select n, 'Company ' || n, 'Company ' || n || ' Limited', 'C' || n, '+1 555 ' || n, '+1 556 ' || n, "
        "null, 1, 2, 3, 'Street ' || n, '1' || (n % 1000), 'info' || n || '@example.org', "
        "'www.company' || n || '.example', '40702' || n, n % 3 + 1, n % 2 + 1, n % 2 + 1, n % 2 + 1, n % 2 + 1, "
        "case when n % 2 = 0 then 15 else 16 end, '2026-01-01 10:00:00', '2026-02-01 10:00:00', 15, 16 "
        "from %1").arg(from));
    // the user reads every second company through his group and every
    // tenth (odd) one through his own row; the other user's rows on
    // every third company are there to be passed over
    c.execute(with + QStringLiteral("insert into cm_admCompanyRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) "
                                    "select n, null, 7, 1, 0 from %1 where n % 2 = 0").arg(from));
    c.execute(with + QStringLiteral("insert into cm_admCompanyRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) "
                                    "select n, 15, null, 1, 1 from %1 where n % 10 = 5").arg(from));
    c.execute(with + QStringLiteral("insert into cm_admCompanyRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) "
                                    "select n, 16, null, 1, 1 from %1 where n % 3 = 0").arg(from));
    // the static group: every twentieth company, 5,000 members
    c.execute(with + QStringLiteral("insert into cm_CompanyInGroup (Company_id, CompanyGroup_id) select n, %2 from %1 "
                                    "where n % 20 = 0").arg(from).arg(kCompanyStaticGroup));
    if (!pg)
        c.execute(QStringLiteral("commit"));
    c.execute(QStringLiteral("analyze"));
    SchemaInstaller::moveIdentitiesPastRows(c);
}

} // namespace vcrm::bench
