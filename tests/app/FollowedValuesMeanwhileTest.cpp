// Two users on one database. A card fills a value in from another one while
// the user has not typed it himself: the contact's salutation from the name,
// the company's full name from its name. The card is opened with the mouse
// from its section; while it is open another user stores the record
// (another salutation, another full name, or only an unrelated column); the
// user types a new name and clicks OK, keeping his version when asked. What
// he never typed replaces only what the other left as it was read.
#include "ProgramWalk.h"
#include "StarterProgram.h"
#include "support/ComboByMouse.h"

#include "forms/TfrmEditTemplate.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/i18n/TranslateText.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QSqlQuery>

namespace vcrm::test {
namespace {

// A card, the column it fills in from the name, and the box of the name.
struct FollowingCard
{
    const char* section; // the button that shows the section
    const char* table;
    const char* followed; // the column filled in from the name
    const char* rights;   // the table of the records' rights
};

const FollowingCard kCards[] = {
    {"bContact", "cm_Contact", "Dear", "cm_admContactRight"},
    {"bCompany", "cm_Company", "FullName", "cm_admCompanyRight"},
};

// What the other user stores while the card is open.
enum class Other {
    Followed,          // another salutation (full name)
    FollowedAndStamps, // the same, saved as the program saves: who and when
    Unrelated,         // only the code
};

struct Case
{
    Other other;
    const char* name;
    bool asked; // the question about the other's change comes
    bool keepsOthers;
};

const Case kCases[] = {
    {Other::Followed, "Ann Case", false, true},
    {Other::FollowedAndStamps, "Bob Case", true, true},
    {Other::Unrelated, "Cid Case", false, false},
};

class FollowedValuesMeanwhile : public WalkedProgram
{
protected:
    QString stored(const QString& table, const QString& column, const QString& name)
    {
        QSqlQuery q(m_db.connection().database());
        q.exec(QStringLiteral("select %1 from %2 where Code = '%3'").arg(column, table, name));
        const QString value = q.next() ? q.value(0).toString() : QStringLiteral("(gone)");
        q.finish();
        return value;
    }
};

TEST_P(FollowedValuesMeanwhile, AValueTheCardFilledInFromTheNameNeverReplacesOneAnotherUserStored)
{
    addWalkedRecords();
    // one record of each card per case: its followed value as the name,
    // its code to find it by
    for (const FollowingCard& card : kCards) {
        for (const Case& c : kCases) {
            exec(QStringLiteral("insert into %1 (Name, %2, Code) values ('%3', '%3', '%3')")
                     .arg(QLatin1String(card.table), QLatin1String(card.followed), QLatin1String(c.name)));
            exec(QStringLiteral("insert into %1 (Subj_id, Contact_id, CanRead, CanWrite) select id, %2, 1, 1 from %3 "
                                "where Code = '%4'")
                     .arg(QLatin1String(card.rights))
                     .arg(m_adminId)
                     .arg(QLatin1String(card.table), QLatin1String(c.name)));
        }
    }
    QSqlQuery otherUser(m_db.connection().database());
    otherUser.exec(QStringLiteral("select id from cm_Contact where Name = 'Ivan Petrov'"));
    ASSERT_TRUE(otherUser.next());
    const qint64 otherId = otherUser.value(0).toLongLong();
    otherUser.finish(); // a read left open would hold the file

    const QString question =
        TranslateText(QStringLiteral("msgRecordChangedMeanwhile")).section(QStringLiteral("%1"), 0, 0);
    ModalDriver driver(logIn);
    driver.answerShownAgain = true; // the section's card is kept for the next record
    // he keeps his version when asked
    driver.onMessage = [&](TMessageFormEx& box) {
        if (!box.message().contains(question))
            return false;
        box.button(mbYes)->click();
        return true;
    };
    const FollowingCard* card = nullptr;
    const Case* current = nullptr;
    QStringList met;
    QStringList shown; // the followed value the row shows after the save
    driver.onOther = [&](QWidget* window) {
        auto* dialog = qobject_cast<TfrmEditTemplate*>(window);
        DataSet* data = dialog ? dialog->MainDataSet() : nullptr;
        auto* name = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("edtName")) : nullptr;
        if (!card || !name || !data || data->state() != DataSet::State::Edit) {
            dismissWindow(window);
            return;
        }
        met << QString::fromLatin1(card->table);
        // the other user saves the record meanwhile
        const QString table = QString::fromLatin1(card->table);
        const QString code = QString::fromLatin1(current->name);
        switch (current->other) {
        case Other::Followed:
            exec(QStringLiteral("update %1 set %2 = 'Elsewhere' where Code = '%3'")
                     .arg(table, QLatin1String(card->followed), code));
            break;
        case Other::FollowedAndStamps:
            exec(QStringLiteral("update %1 set %2 = 'Elsewhere', RecordModifier_id = %4, EditDate = '2001-02-03' "
                                "where Code = '%3'")
                     .arg(table, QLatin1String(card->followed), code)
                     .arg(otherId));
            break;
        case Other::Unrelated:
            exec(QStringLiteral("update %1 set Address = 'Elsewhere' where Code = '%2'").arg(table, code));
            break;
        }
        // a new name typed over the old one: the card fills the followed value in
        QTest::mouseClick(name, Qt::LeftButton);
        QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(name, code + QStringLiteral(" Jr"));
        EXPECT_EQ(data->fieldByName(QString::fromLatin1(card->followed)).asString(), code + QStringLiteral(" Jr"));
        QPointer<TfrmEditTemplate> alive(dialog);
        QTest::mouseClick(dialog->btnOK(), Qt::LeftButton);
        EXPECT_TRUE(!alive || !alive->isVisible()) << "the card stays open";
        shown << data->fieldByName(QString::fromLatin1(card->followed)).asString();
        if (alive && alive->isVisible())
            dismissWindow(alive);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();

    for (const FollowingCard& c : kCards) {
        for (const Case& k : kCases) {
            SCOPED_TRACE(std::string(c.table) + " " + k.name);
            frmMain->sectionButton(QString::fromLatin1(c.section))->trigger();
            QWidget* section = frmMain->CurrentSection();
            ASSERT_TRUE(section && clickListRow(section, QString::fromLatin1(k.name)));
            QWidget* edit = sectionEditButton(section);
            ASSERT_TRUE(edit && edit->isEnabled());
            card = &c;
            current = &k;
            met.clear();
            shown.clear();
            const qsizetype said = driver.messages.size();
            QTest::mouseClick(edit, Qt::LeftButton);
            card = nullptr;
            ASSERT_EQ(met.size(), 1) << driver.messages.join(u'\n').toStdString();
            const QString code = QString::fromLatin1(k.name);
            const QStringList words = driver.messages.mid(said);
            EXPECT_EQ(!words.filter(question).isEmpty(), k.asked) << words.join(u'|').toStdString();
            // his name is stored; the followed value is the other's where he
            // stored one, else it follows the new name
            EXPECT_EQ(stored(QString::fromLatin1(c.table), QStringLiteral("Name"), code), code + QStringLiteral(" Jr"));
            const QString expected = k.keepsOthers ? QStringLiteral("Elsewhere") : code + QStringLiteral(" Jr");
            EXPECT_EQ(stored(QString::fromLatin1(c.table), QString::fromLatin1(c.followed), code), expected);
            ASSERT_EQ(shown.size(), 1);
            EXPECT_EQ(shown.first(), expected) << "as the row shows it";
            if (k.other == Other::Unrelated) {
                EXPECT_EQ(stored(QString::fromLatin1(c.table), QStringLiteral("Address"), code), QStringLiteral("Elsewhere"));
            }
        }
    }
}

TEST_P(FollowedValuesMeanwhile, ATaskCompanyTheProjectFilledInNeverReplacesOneAnotherUserStored)
{
    addEditedRecords();
    // the project is Volga's; the other user gives the task Kama
    exec(QStringLiteral("insert into cm_Company (Name) values ('Kama Ltd')"));
    exec(QStringLiteral("insert into cm_admCompanyRight (Subj_id, Contact_id, CanRead, CanWrite) select id, %1, 1, 1 "
                        "from cm_Company where Name = 'Kama Ltd'")
             .arg(m_adminId));
    exec(QStringLiteral("update cm_Sale set Company_id = (select id from cm_Company where Name = 'Volga Ltd')"));
    exec(QStringLiteral("update cm_Task set Company_id = null, Sale_id = null"));
    const auto companyOfTask = [this] {
        QSqlQuery q(m_db.connection().database());
        q.exec(QStringLiteral("select c.Name from cm_Task t left join cm_Company c on c.id = t.Company_id"));
        const QString value = q.next() ? q.value(0).toString() : QStringLiteral("(gone)");
        q.finish();
        return value;
    };

    ModalDriver driver(logIn);
    driver.answerShownAgain = true;
    const QString question =
        TranslateText(QStringLiteral("msgRecordChangedMeanwhile")).section(QStringLiteral("%1"), 0, 0);
    driver.onMessage = [&](TMessageFormEx& box) {
        if (!box.message().contains(question))
            return false;
        box.button(mbYes)->click(); // he keeps his version
        return true;
    };
    bool met = false;
    QString shown;
    bool armed = false;
    driver.onOther = [&](QWidget* window) {
        auto* dialog = qobject_cast<TfrmEditTemplate*>(window);
        DataSet* data = dialog ? dialog->MainDataSet() : nullptr;
        auto* project = dialog ? dialog->findChild<QComboBox*>(QStringLiteral("edtSale")) : nullptr;
        if (!armed || !project || !data || data->state() != DataSet::State::Edit) {
            dismissWindow(window);
            return;
        }
        met = true;
        exec(QStringLiteral("update cm_Task set Company_id = (select id from cm_Company where Name = 'Kama Ltd')"));
        // the project chosen: the card fills its company in
        EXPECT_TRUE(chooseByMouse(project, QStringLiteral("Deal")));
        EXPECT_EQ(data->fieldByName(QStringLiteral("CompanyName")).asString(), QStringLiteral("Volga Ltd"));
        QPointer<TfrmEditTemplate> alive(dialog);
        QTest::mouseClick(dialog->btnOK(), Qt::LeftButton);
        EXPECT_TRUE(!alive || !alive->isVisible()) << "the editor stays open";
        shown = data->fieldByName(QStringLiteral("Company_id")).asString();
        if (alive && alive->isVisible())
            dismissWindow(alive);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();

    frmMain->sectionButton(QStringLiteral("bTask"))->trigger();
    QWidget* section = frmMain->CurrentSection();
    ASSERT_TRUE(section);
    clickListRow(section, QStringLiteral("Call from Volga"));
    QWidget* edit = sectionEditButton(section);
    ASSERT_TRUE(edit && edit->isEnabled());
    armed = true;
    QTest::mouseClick(edit, Qt::LeftButton);
    armed = false;
    ASSERT_TRUE(met) << driver.messages.join(u'\n').toStdString();
    QSqlQuery q(m_db.connection().database());
    q.exec(QStringLiteral("select s.Name, t.Company_id from cm_Task t left join cm_Sale s on s.id = t.Sale_id"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("Deal")) << "his project is stored";
    EXPECT_EQ(companyOfTask(), QStringLiteral("Kama Ltd"));
    EXPECT_EQ(shown, q.value(1).toString()) << "as the row shows it";
}

INSTANTIATE_TEST_SUITE_P(OnANewDatabase, FollowedValuesMeanwhile, ::testing::Values(int(Dictionary::English)),
                         [](const ::testing::TestParamInfo<int>&) { return std::string("English"); });

} // namespace
} // namespace vcrm::test
