/*
 * Sets up the process-wide state that the report routines work on and takes it down again in
 * reverse, so that one test leaves nothing behind for the next. SetUp makes a main window, the
 * report module and a current user, then replaces the runner's preview hook with one that records
 * the report's name and content in shownName and shown instead of showing them. The helpers store
 * reports, run SQL and write a column over a second connection, as another running program would.
 * Derived fixtures call this SetUp before their own and this TearDown after it.
 */
#pragma once

#include "core/CoreDataFixture.h"
#include "core/MessageBoxRecorder.h"
#include "core/ServiceRoutines.h"
#include "reports/ServiceReportRoutines.h"
#include "reports/TdmReport.h"
#include "reports/TfmReportPreview.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/db/SchemaInstaller.h"
#include "support/BuildPaths.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QWidget>

namespace vcrm::test {

// The writer's globals, the report data module with its preview frame on a
// stand-in main window, and a user who is not an administrator.
class ReportsFixture : public CoreDataFixture
{
protected:
    void SetUp() override
    {
        CoreDataFixture::SetUp();
        m_main = std::make_unique<QWidget>();
        m_report = std::make_unique<TdmReport>(db(), m_main.get());
        dmReport = m_report.get();
        CurrentUserID = 7;
        CurrentUserName = QStringLiteral("Ann");
        CurrentUserIsAdmin = false;
        // the cases count their own reports: the bill a new database ships with is left out
        exec(QStringLiteral("delete from cm_Report"));
        exec(QStringLiteral("insert into cm_Contact (id, Name) values (7, 'Ann'), (8, 'Bob')"));
        exec(QStringLiteral("insert into cm_Group (id, Name) values (901, 'Report readers')"));
        exec(QStringLiteral("insert into cm_ReportGroup (id, Name, IsRoot) values (902, 'Sales', 0)"));
        SchemaInstaller::moveIdentitiesPastRows(db()); // rows written with their ids
        SetReportRunnerHooks({});
        // The hook holds this fixture by pointer, which is why TearDown clears the hooks before
        // anything else.
        reportRunnerHooks().showPreview = [this](const QString& name, std::shared_ptr<const PreparedReport> r) {
            shownName = name;
            shown = std::move(r);
        };
    }
    void TearDown() override
    {
        SetReportRunnerHooks({});
        dmReport = nullptr;
        // The module was built on the window, so it goes first.
        m_report.reset();
        m_main.reset();
        CurrentUserID = 0;
        CurrentUserName.clear();
        CurrentUserIsAdmin = false;
        CoreDataFixture::TearDown();
    }

    void exec(const QString& sql)
    {
        QSqlQuery q(db().database());
        // A failed ASSERT leaves this helper but not the test that called it; the failure is
        // recorded and the test goes on.
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }
    // Stores a report and returns its id.
    qint64 addReport(const QString& code, const QByteArray& body, const QByteArray& filterSet = {})
    {
        QSqlQuery q(db().database());
        q.prepare(QStringLiteral("insert into cm_Report (Name, Code, Body, FilterSet, ReportGroup_id) "
                                 "values (:name, :code, :body, :filters, 902)"));
        q.bindValue(QStringLiteral(":name"), QString(QStringLiteral("Report ") + code));
        q.bindValue(QStringLiteral(":code"), code);
        q.bindValue(QStringLiteral(":body"), body);
        // An empty filter set is stored as NULL, not as a blob of no bytes.
        q.bindValue(QStringLiteral(":filters"), filterSet.isEmpty() ? QVariant() : QVariant(filterSet));
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        return q.lastInsertId().toLongLong();
    }
    // What another instance stores into a column of a report, on a connection of its own.
    void storeAsAnotherInstance(qint64 id, const char* column, const QByteArray& value)
    {
        Connection other;
        other.open(m_db.connectionString());
        SqlQuery q(&other);
        // A column name cannot be a bound parameter, so it is put into the text; the value and the
        // id are bound.
        q.setSql(QStringLiteral("update cm_Report set %1 = :value where id = :id").arg(QLatin1String(column)));
        q.paramByName(QStringLiteral("value")).setAsBlob(value);
        q.paramByName(QStringLiteral("id")).setAsInteger(id);
        // Exactly one row must change: an id that does not exist would give 0 and fail here, not
        // later in the test.
        ASSERT_EQ(q.execSql(), 1);
    }
    static QByteArray readSample(const char* name)
    {
        QFile f(SourcePath(QStringLiteral("tests/reports/reports/") + QLatin1String(name)));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        return f.readAll();
    }

    QString shownName;
    std::shared_ptr<const PreparedReport> shown;
    std::unique_ptr<QWidget> m_main;
    std::unique_ptr<TdmReport> m_report;
};

} // namespace vcrm::test
