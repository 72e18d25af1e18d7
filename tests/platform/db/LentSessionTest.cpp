// The Qt handle the program lends to code that is not its data layer
// (plugins): values written and read through it are the ones given, on
// either engine; on a server its statements run on the program's own
// session, carrying the transaction control held for them and opening a
// session the server dropped again, and their failures are the query's
// error.
#include "DbTestUtil.h"

#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "support/ServerProxy.h"
#include "support/TempDatabase.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlRecord>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace vcrm;
using ::testing::HasSubstr;

namespace {

TEST(LentSession, ValuesBoundAndReadThroughTheLentHandleAreTheOnesGiven)
{
    test::TempDatabase db;
    Connection& c = db.connection();
    const QSqlDatabase lent = c.lentDatabase();
    ASSERT_TRUE(lent.isOpen());
    EXPECT_TRUE(lent.password().isEmpty());
    QSqlQuery query(lent);
    ASSERT_TRUE(query.exec(QStringLiteral("CREATE TEMP TABLE lent_values (t TEXT, i INTEGER, b BIGINT, d DOUBLE PRECISION, "
                                          "bytes %1, n TEXT)")
                               .arg(c.dialect().isServer() ? QStringLiteral("BYTEA") : QStringLiteral("BLOB"))))
        << query.lastError().text().toStdString();

    struct Row
    {
        QString text;
        int integer;
        qint64 big;
        double real;
        QByteArray bytes;
    };
    const Row rows[] = {
        {QStringLiteral("O'Brien \\ Sons; DROP TABLE lent_values; --"), 1, 1, 0.5, QByteArray("\0\1\xff'\\", 5)},
        {QStringLiteral("Ünïcødé \"quoted\" :name ?"), -7, Q_INT64_C(9007199254740993), -1e-300, QByteArray()},
        {QString(), 0, 0, 0, QByteArray("x")},
    };
    for (const Row& row : rows) {
        query.prepare(QStringLiteral("INSERT INTO lent_values (t, i, b, d, bytes, n) VALUES (:t, :i, :b, :d, :bytes, :n)"));
        query.bindValue(QStringLiteral(":t"), row.text.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(row.text));
        query.bindValue(QStringLiteral(":i"), row.integer);
        query.bindValue(QStringLiteral(":b"), row.big);
        query.bindValue(QStringLiteral(":d"), row.real);
        query.bindValue(QStringLiteral(":bytes"), row.bytes);
        query.bindValue(QStringLiteral(":n"), QVariant(QMetaType(QMetaType::QString)));
        ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
        EXPECT_EQ(query.numRowsAffected(), 1);
    }
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT t, i, b, d, bytes, n FROM lent_values ORDER BY i DESC")));
    const QSqlRecord fields = query.record();
    ASSERT_EQ(fields.count(), 6);
    EXPECT_EQ(fields.fieldName(0), QStringLiteral("t"));
    EXPECT_EQ(fields.fieldName(4), QStringLiteral("bytes"));
    for (const Row& row : {rows[0], rows[2], rows[1]}) {
        SCOPED_TRACE(row.text.toStdString());
        ASSERT_TRUE(query.next());
        EXPECT_EQ(query.isNull(0), row.text.isNull());
        EXPECT_EQ(query.value(0).toString(), row.text);
        EXPECT_EQ(query.value(1).toInt(), row.integer);
        EXPECT_EQ(query.value(2).toLongLong(), row.big);
        EXPECT_DOUBLE_EQ(query.value(3).toDouble(), row.real);
        EXPECT_EQ(query.value(4).toByteArray(), row.bytes);
        EXPECT_TRUE(query.isNull(5));
    }
    EXPECT_FALSE(query.next());

    // a failure is the query's error, the statement named by the server
    EXPECT_FALSE(query.exec(QStringLiteral("SELECT no_such_column FROM lent_values")));
    EXPECT_THAT(query.lastError().text().toStdString(), HasSubstr("no_such_column"));
    // and the session goes on
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT count(*) FROM lent_values")) && query.next());
    EXPECT_EQ(query.value(0).toInt(), 3);
}

// The server's own types read as Qt's driver for the server reads them.
TEST(LentSession, TheServersTypesReadAsQtsDriverReadsThem)
{
    if (!test::onServer())
        GTEST_SKIP() << "needs the database server; runs in the pg. run";
    test::TempDatabase db;
    QSqlQuery query(db.connection().lentDatabase());
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT DATE '2024-02-29', TIMESTAMP '2024-02-29 13:45:10.25', TIME '23:59:58', "
                                          "TRUE, 12.5::numeric, 'text'::varchar(20)")))
        << query.lastError().text().toStdString();
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0), QVariant(QDate(2024, 2, 29)));
    EXPECT_EQ(query.value(1), QVariant(QDateTime(QDate(2024, 2, 29), QTime(13, 45, 10, 250))));
    EXPECT_EQ(query.value(2), QVariant(QTime(23, 59, 58)));
    EXPECT_EQ(query.value(3), QVariant(true));
    EXPECT_EQ(query.value(4), QVariant(12.5));
    EXPECT_EQ(query.value(5), QVariant(QStringLiteral("text")));
    EXPECT_EQ(query.size(), 1);
    EXPECT_EQ(query.record().field(5).length(), 20);

    // what the handle tells of the tables, their names as the server folds them
    const QSqlDatabase lent = db.connection().lentDatabase();
    EXPECT_TRUE(lent.tables().contains(QStringLiteral("cm_company")));
    EXPECT_FALSE(lent.tables(QSql::Views).contains(QStringLiteral("cm_company")));
    const QSqlRecord company = lent.record(QStringLiteral("cm_Company"));
    EXPECT_TRUE(company.contains(QStringLiteral("name")));
    EXPECT_EQ(company.field(QStringLiteral("name")).metaType(), QMetaType(QMetaType::QString));
    // which columns must have a value, as code that empties the others reads it
    EXPECT_EQ(company.field(QStringLiteral("name")).requiredStatus(), QSqlField::Required);
    EXPECT_EQ(company.field(QStringLiteral("phone1")).requiredStatus(), QSqlField::Optional);
    const QSqlIndex key = lent.primaryIndex(QStringLiteral("cm_Company"));
    ASSERT_EQ(key.count(), 1);
    EXPECT_EQ(key.fieldName(0), QStringLiteral("id"));
    EXPECT_TRUE(lent.record(QStringLiteral("no_such_table")).isEmpty());
    EXPECT_TRUE(lent.primaryIndex(QStringLiteral("x'); DROP TABLE cm_Company; --")).isEmpty());
    EXPECT_TRUE(lent.tables().contains(QStringLiteral("cm_company")));

    // a bound time stamp goes in as given
    query.prepare(QStringLiteral("SELECT CAST(:when AS timestamp) = TIMESTAMP '2024-02-29 13:45:10.25'"));
    query.bindValue(QStringLiteral(":when"), QDateTime(QDate(2024, 2, 29), QTime(13, 45, 10, 250)));
    ASSERT_TRUE(query.exec() && query.next()) << query.lastError().text().toStdString();
    EXPECT_TRUE(query.value(0).toBool());
}

// On a server the lent handle's statements are the session's: a
// transaction of the program's that no statement has begun on the server
// yet takes them in, the handle's own transaction is the session's, and a
// session the server dropped is opened again for the next statement.
TEST(LentSession, OnAServerTheLentHandlesStatementsAreTheProgramSessions)
{
    if (!test::onServer())
        GTEST_SKIP() << "needs the database server; runs in the pg. run";
    test::TempDatabase database;
    test::ServerProxy relay(Connection::connectionValue(database.connectionString(), QStringLiteral("Host")),
                            Connection::connectionValue(database.connectionString(), QStringLiteral("Port")).toInt());
    Connection c;
    c.open(relay.route(database.connectionString()));
    QSqlDatabase lent = c.lentDatabase();
    QSqlQuery query(lent);
    {
        Transaction transaction(c); // rolled back: the plugin's write with it
        ASSERT_TRUE(query.exec(QStringLiteral("INSERT INTO cm_Region (Name) VALUES ('in the program''s transaction')")))
            << query.lastError().text().toStdString();
    }
    ASSERT_TRUE(lent.transaction());
    ASSERT_TRUE(query.exec(QStringLiteral("INSERT INTO cm_Region (Name) VALUES ('kept')")));
    EXPECT_TRUE(c.inTransaction());
    ASSERT_TRUE(lent.commit());
    EXPECT_FALSE(c.inTransaction());

    relay.dropConnections(); // the server restarts
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT Name FROM cm_Region")) && query.next())
        << query.lastError().text().toStdString();
    EXPECT_EQ(query.value(0).toString(), QStringLiteral("kept"));
    EXPECT_FALSE(query.next());

    // a COPY would hand the session over for data the handle cannot give
    // or take: refused, nothing sent, and the session goes on
    for (const char* copy : {"COPY (SELECT 1) TO STDOUT", "SELECT 1; /* first */ copy cm_Region (Name) FROM STDIN",
                             "-- a comment\nCopy cm_Region TO STDOUT"}) {
        SCOPED_TRACE(copy);
        EXPECT_FALSE(query.exec(QString::fromLatin1(copy)));
        EXPECT_THAT(query.lastError().text().toStdString(), HasSubstr("COPY cannot run"));
    }
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT 'COPY' AS copy")) && query.next());
    EXPECT_EQ(query.value(0).toString(), QStringLiteral("COPY"));

    // a handle held past the connection's close fails instead of reaching it
    c.close();
    EXPECT_FALSE(query.exec(QStringLiteral("SELECT 1")));
}

// Without windows (the administration tool), a statement of the lent handle
// on a server gone silent is given up after the command timeout and the
// network time-out, as the data layer's own are, and its error says so.
TEST(LentSession, AStatementOnASilentServerIsGivenUpAfterTheAnswerWait)
{
    if (!test::onServer())
        GTEST_SKIP() << "needs the database server; runs in the pg. run";
    test::TempDatabase database;
    test::ServerProxy relay(Connection::connectionValue(database.connectionString(), QStringLiteral("Host")),
                            Connection::connectionValue(database.connectionString(), QStringLiteral("Port")).toInt());
    Connection c;
    c.setNetworkTimeout(1);
    c.open(relay.route(database.connectionString()));
    c.setCommandTimeout(1);
    QSqlQuery query(c.lentDatabase());
    relay.setSilent(true);
    EXPECT_FALSE(query.exec(QStringLiteral("SELECT count(*) FROM cm_Region")));
    EXPECT_THAT(query.lastError().text().toStdString(), HasSubstr("did not answer for 2 s"));
    relay.setSilent(false);
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT count(*) FROM cm_Region")) && query.next())
        << query.lastError().text().toStdString();
    EXPECT_EQ(query.value(0).toInt(), 0);
}

} // namespace
