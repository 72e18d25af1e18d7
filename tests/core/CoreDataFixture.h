#pragma once

#include "core/IVLCRMConnectorEvents.h"
#include "core/TdmConnection.h"
#include "core/TdmModify.h"
#include "core/TfrmChangeLogOptions.h"
#include "core/WriterSession.h"
#include "platform/db/Connection.h"
#include "platform/i18n/Dictionary.h"
#include "platform/util/Error.h"
#include "support/TempDatabase.h"
#include "support/TempDir.h"
#include "support/BuildPaths.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>

namespace vcrm::test {

// The program's dictionary as the build puts it together, so messages read
// as the user reads them.
inline void loadProgramDictionary()
{
    static const bool loaded = [] {
        Dictionary::instance().load(BuiltDictionary());
        Dictionary::instance().setLanguage(Dictionary::English);
        return true;
    }();
    (void)loaded;
}

// An automation client's event sink that records every event and can refuse.
class RecordingSink : public IVLCRMConnectorEvents
{
public:
    struct Event
    {
        QString table;
        int action;
        qint64 id;
        bool operator==(const Event&) const = default;
    };
    void OnUpdateRecord(const QString& TableName, int Action, qint64 RecordId) override
    {
        if (refuse)
            throw Error(QStringLiteral("the automation client refused"));
        events.append({TableName, Action, RecordId});
    }
    QList<Event> events;
    bool refuse = false;
};

// The globals the writer runs on (dmConnection, dmModify,
// frmChangeLogOptions) over a fresh database with the program's schema, in a
// temporary folder beside the "executable"; change log on for user 7.
class CoreDataFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loadProgramDictionary();
        m_connection = std::make_unique<TdmConnection>();
        m_connection->ADOConnection().open(m_db.connectionString());
        dmConnection = m_connection.get();
        m_modify = std::make_unique<TdmModify>();
        dmModify = m_modify.get();
        m_options = std::make_unique<TfrmChangeLogOptions>();
        frmChangeLogOptions = m_options.get();
        session.CurrentUserID = 7;
        session.ChangeLogEnabled = true;
        session.ChangeLogOtherTables = true;
        SetWriterSessionSource([this] { return session; });
        m_options->OpenLists();
    }

    void TearDown() override
    {
        SetConnectorEventSink(nullptr);
        SetWriterSessionSource({});
        frmChangeLogOptions = nullptr;
        dmModify = nullptr;
        dmConnection = nullptr;
    }

    Connection& db() { return dmConnection->ADOConnection(); }

    // The first column of the first row of a query on the writer's connection.
    QVariant scalar(const QString& sql)
    {
        QSqlQuery q(db().database());
        if (!q.exec(sql) || !q.next()) {
            ADD_FAILURE() << "query failed: " << sql.toStdString() << ": " << q.lastError().text().toStdString();
            return {};
        }
        return q.value(0);
    }
    // The first column of every row, as text.
    QStringList column(const QString& sql)
    {
        QSqlQuery q(db().database());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        QStringList values;
        while (q.next())
            values << (q.value(0).isNull() ? QStringLiteral("null") : q.value(0).toString());
        return values;
    }
    int count(const QString& table, const QString& where = QStringLiteral("1 = 1"))
    {
        return scalar(QStringLiteral("select count(*) from ") + table + QStringLiteral(" where ") + where).toInt();
    }

    TWriterSession session;
    TempAppDir m_appDir;
    TempDatabase m_db;

private:
    std::unique_ptr<TdmConnection> m_connection;
    std::unique_ptr<TdmModify> m_modify;
    std::unique_ptr<TfrmChangeLogOptions> m_options;
};

} // namespace vcrm::test
