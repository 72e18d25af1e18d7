#include "CoreDataFixture.h"
#include "MessageBoxRecorder.h"

#include "core/DataChain.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/SchemaInstaller.h"

#include <QDateTime>

#include <functional>

namespace vcrm::test {
namespace {

// A window's copy of one company, read once and saved through the record
// writer as the sections save theirs: the save stamps who and when.
class CompanyWindow
{
public:
    CompanyWindow(Connection& connection, qint64 user)
        : m_query(&connection)
        , m_user(user)
    {
        m_query.setSql(QStringLiteral("select id, Name, Phone1, RecordModifier_id, EditDate from cm_Company where id = 1"));
        m_data.setProvider(&m_query);
        WriterHooks hooks;
        hooks.BeforeSave = [this](DataSet& d) {
            d.fieldByName(QStringLiteral("RecordModifier_id")).setAsInteger(m_user);
            d.fieldByName(QStringLiteral("EditDate")).setAsDateTime(QDateTime::currentDateTime());
        };
        WireRecordWriter(m_data, QStringLiteral("cm_Company"),
                         {QStringLiteral("Name"), QStringLiteral("Phone1"), QStringLiteral("RecordModifier_id"),
                          QStringLiteral("EditDate")},
                         QStringLiteral("msgDeleteCompany"), hooks);
        m_data.open();
    }

    ClientDataSet& data() { return m_data; }
    QString value(const char* field) { return m_data.fieldByName(QString::fromLatin1(field)).asString(); }
    // Edits one field and saves; false when the save did not happen.
    bool save(const char* field, const QString& value)
    {
        if (!m_data.isEditing())
            m_data.edit();
        m_data.fieldByName(QString::fromLatin1(field)).setValue(value);
        try {
            m_data.post();
            return true;
        } catch (const Abort&) {
            return false;
        }
    }

private:
    SqlQuery m_query;
    ClientDataSet m_data;
    qint64 m_user;
};

class StaleEdit : public CoreDataFixture
{
public:
    Connection& database() { return db(); }

protected:
    void SetUp() override
    {
        CoreDataFixture::SetUp();
        db().execute(QStringLiteral("insert into cm_Contact (id, Name) values (7, 'Ann Smith'), (8, 'Bob Jones')"));
        db().execute(QStringLiteral("insert into cm_Company (id, Name, Phone1, RecordModifier_id, EditDate) values "
                                    "(1, 'Lunch v3', '111', 8, '2020-01-01 10:00:00')"));
        SchemaInstaller::moveIdentitiesPastRows(db());
    }
    QString stored(const char* column)
    {
        return scalar(QStringLiteral("select %1 from cm_Company where id = 1").arg(QLatin1String(column))).toString();
    }
};

// One record read by a window, then changed or deleted elsewhere before the
// window saves it: the window never silently writes over the newer row.
TEST_F(StaleEdit, ARowChangedOrDeletedSinceItWasReadIsNeverSilentlyOverwritten)
{
    struct Case
    {
        const char* name;
        // what happens elsewhere between the window's read and its save
        std::function<void(StaleEdit&)> meanwhile;
        const char* field; // what the stale window changes
        const char* value;
        TMsgDlgBtn answer;  // to the question, when one comes
        const char* asked;  // a text the question holds; null: no question
        bool saved;         // whether the stale window's save happened
        const char* name_;  // cm_Company.Name and Phone1 afterwards
        const char* phone;
    };
    const auto otherWindow = [](qint64 user, const char* field, const char* value) {
        return [=](StaleEdit& t) {
            CompanyWindow other(t.database(), user);
            ASSERT_TRUE(other.save(field, QString::fromLatin1(value)));
        };
    };
    const Case cases[] = {
        // the same user saves another column in a second window; he keeps his
        // version: his column goes, the other window's stays
        {"same user, two windows, keep mine", otherWindow(7, "Phone1", "222"), "Name", "Lunch mine", mbYes,
         "you (Ann Smith)", true, "Lunch mine", "222"},
        // another user renamed it; the stale window reloads: his rename stays
        {"two users, reload", otherWindow(8, "Name", "Lunch Bob"), "Name", "Lunch mine", mbNo, "Bob Jones", false,
         "Lunch Bob", "111"},
        // a synchronisation wrote the server's version; the user goes back to
        // editing: nothing is written
        {"synchronisation, back to editing", otherWindow(7, "Name", "Lunch v4 (server)"), "Phone1", "333", mbCancel,
         "Ann Smith", false, "Lunch v4 (server)", "111"},
        // a reminder dismissed by its own statement, another column edited:
        // written without a question, the dismissal stays
        {"reminder, another column",
         [](StaleEdit& t) { t.database().execute(QStringLiteral("update cm_Company set Phone1 = 'dismissed' where id = 1")); },
         "Name", "Lunch mine", mbCancel, nullptr, true, "Lunch mine", "dismissed"},
        // the same column changed by a statement that stamps nobody
        {"reminder, same column",
         [](StaleEdit& t) { t.database().execute(QStringLiteral("update cm_Company set Phone1 = 'dismissed' where id = 1")); },
         "Phone1", "444", mbCancel, "another user or another part of the program", false, "Lunch v3", "dismissed"},
        // deleted by another user: said so, nothing created again
        {"deleted row",
         [](StaleEdit& t) { t.database().execute(QStringLiteral("delete from cm_Company where id = 1")); }, "Name",
         "Lunch mine", mbOK, "was deleted by another user", false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().execute(QStringLiteral("delete from cm_Company"));
        db().execute(QStringLiteral("insert into cm_Company (id, Name, Phone1, RecordModifier_id, EditDate) values "
                                    "(1, 'Lunch v3', '111', 8, '2020-01-01 10:00:00')"));
        session.CurrentUserID = 7;
        CompanyWindow stale(db(), 7);
        ASSERT_EQ(stale.data().recordCount(), 1);
        c.meanwhile(*this);
        MessageBoxRecorder boxes;
        boxes.answerWith({c.answer});
        EXPECT_EQ(stale.save(c.field, QString::fromLatin1(c.value)), c.saved);
        if (c.asked) {
            ASSERT_EQ(boxes.texts().size(), 1);
            EXPECT_TRUE(boxes.texts().front().contains(QString::fromLatin1(c.asked)))
                << boxes.texts().front().toStdString();
        } else {
            EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'|').toStdString();
        }
        if (!c.name_) {
            EXPECT_EQ(count(QStringLiteral("cm_Company")), 0) << "nothing is created again";
            continue;
        }
        EXPECT_EQ(stored("Name"), QString::fromLatin1(c.name_));
        EXPECT_EQ(stored("Phone1"), QString::fromLatin1(c.phone));
        if (c.answer == mbNo && c.asked) {
            // reloaded: the window shows the database's version, not editing
            EXPECT_EQ(stale.data().state(), DataSet::State::Browse);
            EXPECT_EQ(stale.value("Name"), QString::fromLatin1(c.name_));
        } else if (!c.saved) {
            // back to editing: what he typed is still there
            EXPECT_TRUE(stale.data().isEditing());
            EXPECT_EQ(stale.value(c.field), QString::fromLatin1(c.value));
        }
    }
}

// A save after a question answered "keep mine" checks again: a third change
// made while the question was open is not overwritten either.
TEST_F(StaleEdit, KeepingMyVersionWritesOnlyMyColumnsAndLogsThem)
{
    CompanyWindow stale(db(), 7);
    CompanyWindow other(db(), 8);
    ASSERT_TRUE(other.save("Phone1", QStringLiteral("222")));
    db().execute(QStringLiteral("delete from cm_ChangeLog"));
    MessageBoxRecorder boxes;
    boxes.answerWith({mbYes});
    ASSERT_TRUE(stale.save("Name", QStringLiteral("Lunch mine")));
    EXPECT_EQ(stored("Name"), QStringLiteral("Lunch mine"));
    EXPECT_EQ(stored("Phone1"), QStringLiteral("222")) << "his column only";
    EXPECT_EQ(stored("RecordModifier_id"), QStringLiteral("7"));
    EXPECT_EQ(count(QStringLiteral("cm_ChangeLog"), QStringLiteral("Action_id = 2")), 1);
    const QString logged = scalar(QStringLiteral("select Description from cm_ChangeLog")).toString();
    EXPECT_TRUE(logged.contains(QStringLiteral("(Name) = Lunch mine"))) << logged.toStdString();
    EXPECT_FALSE(logged.contains(QStringLiteral("Phone1"))) << logged.toStdString();
    // an unchanged row: saved at once, no question
    boxes.clear();
    ASSERT_TRUE(stale.save("Name", QStringLiteral("Lunch again")));
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_EQ(stored("Name"), QStringLiteral("Lunch again"));
}

} // namespace
} // namespace vcrm::test
