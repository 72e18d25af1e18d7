// A statement the database refuses reaches the user through the command
// guard in words: what happened, never the statement. The statement and the
// engine's own text go to the log.
#include "CoreDataFixture.h"
#include "MessageBoxRecorder.h"

#include "core/CommandGuard.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Transaction.h"
#include "platform/i18n/TranslateText.h"

#include <QSqlQuery>
#include <QTest>

#include <gmock/gmock.h>

namespace vcrm::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class RefusedStatements : public CoreDataFixture
{
protected:
    // Runs the command through the command guard and returns the texts of
    // the boxes it showed.
    QStringList guarded(const std::function<void()>& command)
    {
        boxes.clear();
        runCommand(nullptr, command);
        return boxes.texts();
    }
    static void expectNoStatement(const QString& text)
    {
        for (const char* word : {"INSERT", "SELECT", "UPDATE", "DELETE", "BEGIN", "pg_current_xact_id", "VALUES"})
            EXPECT_THAT(text.toStdString(), Not(HasSubstr(word)));
    }

    MessageBoxRecorder boxes;
};

TEST_F(RefusedStatements, AreToldInWordsAndTheStatementIsKeptForTheLog)
{
    ASSERT_TRUE(QSqlQuery(db().database()).exec(QStringLiteral("INSERT INTO cm_Country (id, Name) VALUES (9001, 'Ruritania')")));
    ASSERT_TRUE(QSqlQuery(db().database()).exec(QStringLiteral("INSERT INTO cm_City (Name, Country_id) VALUES ('Strelsau', 9001)")));
    struct Case
    {
        const char* name;
        const char* sql;
        DatabaseError::Kind kind;
        bool wordsOnly; // false: the engine's text completes the words
        const char* column = ""; // the column a missing value names
    };
    const Case cases[] = {
        {"a value that must not repeat", "INSERT INTO cm_Country (id, Name) VALUES (9001, 'Again')",
         DatabaseError::Kind::Duplicate, true},
        {"a record in use", "DELETE FROM cm_Country WHERE id = 9001", DatabaseError::Kind::Reference, true},
        {"a value that must be given", "INSERT INTO cm_Country (id, Name) VALUES (9002, NULL)",
         DatabaseError::Kind::MissingValue, true, "name"},
        {"a table that is not there", "SELECT * FROM cm_NoSuchTable", DatabaseError::Kind::Other, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<DatabaseError> raised;
        const QStringList shown = guarded([&] {
            SqlQuery query(&db());
            query.setSql(QString::fromLatin1(c.sql));
            try {
                query.execSql();
            } catch (const DatabaseError& e) {
                raised = e;
                throw;
            }
        });
        ASSERT_TRUE(raised);
        EXPECT_EQ(raised->kind(), c.kind);
        EXPECT_EQ(raised->column().toLower(), QString::fromLatin1(c.column));
        EXPECT_EQ(raised->statement(), QString::fromLatin1(c.sql));
        EXPECT_THAT(raised->detail().toStdString(), HasSubstr(c.sql));
        ASSERT_EQ(shown.size(), 1);
        if (c.wordsOnly)
            EXPECT_EQ(shown.first(), DatabaseErrorWords(c.kind, QString()));
        else
            EXPECT_THAT(shown.first().toLower().toStdString(), HasSubstr("cm_nosuchtable"));
        expectNoStatement(shown.first());
    }
    // in the user's language
    Dictionary::instance().setLanguage(Dictionary::Russian);
    const QStringList russian = guarded([&] {
        db().execute(QStringLiteral("INSERT INTO cm_Country (id, Name) VALUES (9001, 'Again')"));
    });
    Dictionary::instance().setLanguage(Dictionary::English);
    ASSERT_EQ(russian.size(), 1);
    EXPECT_THAT(russian.first().toStdString(), HasSubstr("Запись не сохранена"));
    expectNoStatement(russian.first());
}

TEST_F(RefusedStatements, ASessionTheServerEndedIsToldAsALostConnection)
{
    if (!onServer())
        GTEST_SKIP() << "the server's sessions only";
    // the administrator of the server ends the session from a second
    // connection while a transaction of ours is open on it
    const qint64 pid = scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
    Connection second;
    second.open(m_db.connectionString());
    const auto terminate = [&] {
        QSqlQuery query(second.database());
        ASSERT_TRUE(query.exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid)));
        // gone once the server's list of sessions no longer has it
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return query.exec(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = %1").arg(pid))
                   && query.next() && query.value(0).toInt() == 0;
        }, 10000));
    };
    const QStringList shown = guarded([&] {
        Transaction transaction(db());
        terminate();
        SqlQuery query(&db());
        query.setSql(QStringLiteral("UPDATE cm_Country SET Name = Name WHERE id = 0"));
        query.execSql();
        transaction.commit();
    });
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first(), DatabaseErrorWords(DatabaseError::Kind::ConnectionLost, QString()));
    expectNoStatement(shown.first());
    // the next command runs on a new session
    EXPECT_TRUE(guarded([&] { db().execute(QStringLiteral("UPDATE cm_Country SET Name = Name WHERE id = 0")); })
                    .isEmpty());
}

// The server library's texts run over several lines, each after the first
// indented: a box shows them as plain lines, every word kept.
TEST(ServerTextInABox, ComesAsPlainLinesWithEveryWord)
{
    const std::pair<const char*, const char*> cases[] = {
        {"server closed the connection unexpectedly\n\tThis probably means the server terminated abnormally\n"
         "\tbefore or while processing the request.\n",
         "server closed the connection unexpectedly\nThis probably means the server terminated abnormally\n"
         "before or while processing the request."},
        {"connection to server at \"127.0.0.1\", port 5432 failed: Connection refused\r\n"
         "    Is the server running on that host and accepting TCP/IP connections?",
         "connection to server at \"127.0.0.1\", port 5432 failed: Connection refused\n"
         "Is the server running on that host and accepting TCP/IP connections?"},
        {"  one line  ", "one line"},
        {" \n\n\t\n", ""},
    };
    for (const auto& [raw, plain] : cases) {
        SCOPED_TRACE(raw);
        EXPECT_EQ(PlainServerText(QString::fromUtf8(raw)), QString::fromUtf8(plain));
    }
    // the words of an error that carries such a text
    const DatabaseError unreachable(DatabaseError::Kind::Unreachable,
                                    QStringLiteral("\"db@host:5432\": connection refused\n\tIs the server running?"));
    EXPECT_EQ(unreachable.serverText(), QStringLiteral("\"db@host:5432\": connection refused\nIs the server running?"));
    EXPECT_THAT(unreachable.message().toStdString(), HasSubstr("connection refused\nIs the server running?)"));
}

} // namespace
} // namespace vcrm::test
