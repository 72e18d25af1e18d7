// Two users on one database: the lookup lists (companies, contacts, workers,
// countries, task types, currencies ...) are read at start-up and kept. A
// second connection, as another instance of the program, then adds a row to
// each table a record's lookups list and points the record at it. Every edit
// dialog, opened with the mouse on the record, shows the new rows' names in
// its lookup boxes, and OK with nothing typed stores nothing. A record made
// by an action on a company the other user added names it in its card too.
#include "ProgramWalk.h"
#include "StarterProgram.h"

#include "controls/TWebStyleButton.h"
#include "customers/TfrmContactEdit.h"
#include "tasks/TfrmTaskEdit.h"
#include "forms/TfrmEditTemplate.h"
#include "framework/dictionaries/TdictTemplate.h"
#include "framework/templates/TfmInnerTemplate.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/bindings/LookupComboBoxBinding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QPointer>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QToolButton>

#include <iostream>
#include <optional>

namespace vcrm::test {
namespace {

// The name the other user gives the row he adds to a table.
QString addedName(const QString& table)
{
    return QStringLiteral("Added elsewhere ") + table.toLower().mid(3);
}

class LookupsAddedElsewhere : public WalkedProgram
{
protected:
    // The tables of the records the walk edits, and of the rows of their
    // detail pages: a detail row keeps the record it belongs to.
    const QStringList m_records = {QStringLiteral("cm_Company"), QStringLiteral("cm_Contact"),
                                   QStringLiteral("cm_Task"),    QStringLiteral("cm_Sale"),
                                   QStringLiteral("cm_MarketingEvent"), QStringLiteral("cm_Product"),
                                   QStringLiteral("cm_Document"), QStringLiteral("cm_Process")};
    const QStringList m_details = {QStringLiteral("cm_CompanyPhone"),  QStringLiteral("cm_ContactDate"),
                                   QStringLiteral("cm_ContactInSale"), QStringLiteral("cm_SaleStageInSale"),
                                   QStringLiteral("cm_ContactInTask"), QStringLiteral("cm_ProductPrice"),
                                   QStringLiteral("cm_ProductInSale")};
    QMap<QString, qint64> m_added; // the other user's row of each table (lower case)
    QStringList m_unadded;         // tables he could not add a row to as a copy

    // The other user's new row of `table`, as a copy of its first row under
    // a name of its own (not the list's base or default one), referring to
    // his new rows of the tables it refers to (a city to his country); a
    // table without rows gets one of its name and those references. 0 when
    // the table has no name.
    qint64 addElsewhere(const QString& table, QStringList& adding)
    {
        const QString key = table.toLower();
        if (m_added.contains(key))
            return m_added.value(key);
        QSqlDatabase db = m_db.connection().database();
        const QSqlRecord columns = db.record(key);
        if (columns.indexOf(QStringLiteral("name")) < 0 || adding.contains(key))
            return 0;
        adding << key;
        QMap<QString, qint64> referred;
        for (const auto& [column, to] : referencesFrom(key))
            if (to != key && !column.startsWith(QLatin1String("record")))
                if (const qint64 id = addElsewhere(to, adding))
                    referred.insert(column, id);
        adding.removeAll(key);
        const qint64 first = count(QStringLiteral("select coalesce(min(id), 0) from ") + key);
        // the copy, then one with only what may not be empty: a login or a
        // code may be the first row's alone
        static const QStringList flags = {QStringLiteral("isbase"), QStringLiteral("isroot"),
                                          QStringLiteral("isdefault")};
        for (const bool whole : {true, false}) {
            if (first == 0 && whole)
                continue;
            QStringList names, values;
            for (int i = 0; i < columns.count(); ++i) {
                const QSqlField column = columns.field(i);
                const QString name = column.name().toLower();
                if (name == QLatin1String("id") || (!whole && column.requiredStatus() != QSqlField::Required
                                                    && name != QLatin1String("name") && !referred.contains(name)))
                    continue;
                names << name;
                if (name == QLatin1String("name"))
                    values << u'\'' + addedName(table) + u'\'';
                else if (referred.contains(name))
                    values << QString::number(referred.value(name));
                else if (name.contains(QLatin1String("login")) || name.contains(QLatin1String("password")))
                    values << QStringLiteral("null");
                else if (flags.contains(name))
                    values << QStringLiteral("0");
                else
                    values << name;
            }
            QSqlQuery insert(db);
            const QString from = first == 0 ? QString() : QStringLiteral(" from %1 where id = %2").arg(key).arg(first);
            if (insert.exec(QStringLiteral("insert into %1 (%2) select %3").arg(key, names.join(u','), values.join(u','))
                            + from)) {
                const qint64 id = count(QStringLiteral("select max(id) from ") + key);
                m_added.insert(key, id);
                return id;
            }
        }
        m_unadded << key;
        return 0;
    }

    // The other user adds a row to each table a column of the walked
    // records refers to, and points the records at them; a detail row keeps
    // the record it belongs to, and the task its responsible (the user's
    // list of tasks shows his own). His task state is one that finishes a
    // task: the task has his result. The companies' additional field that
    // names a company names his (whichever company the list stands on).
    void pointRecordsElsewhere()
    {
        QStringList walked;
        for (const QString& table : m_records + m_details)
            walked << table.toLower();
        for (const QString& table : m_records + m_details) {
            const bool detail = m_details.contains(table);
            QStringList set;
            for (const auto& [column, to] : referencesFrom(table)) {
                if (to == table.toLower() || column.startsWith(QLatin1String("record")) || (detail && walked.contains(to))
                    || (table == QLatin1String("cm_Task") && column == QLatin1String("manager_id")))
                    continue;
                QStringList adding;
                if (const qint64 id = addElsewhere(to, adding))
                    set << column + QStringLiteral(" = ") + QString::number(id);
            }
            if (!set.isEmpty())
                exec(QStringLiteral("update %1 set %2").arg(table, set.join(u',')));
        }
        exec(QStringLiteral("update cm_TaskState set isFinish = 1, isStart = 0 where id = %1")
                 .arg(m_added.value(QStringLiteral("cm_taskstate"))));
        exec(QStringLiteral("insert into cm_CompanyInfo (Subj_id, InfoType_id, IntValue) select c.id, t.id, %1 "
                            "from cm_Company c, cm_AddInfoType t where t.Code = 'PRT'")
                 .arg(m_added.value(QStringLiteral("cm_company"))));
    }

    // A kind of additional field of the companies that names a company.
    void addCompanyField()
    {
        exec(QStringLiteral("insert into cm_AddInfoType (Code, Name, FieldDataType, SystemDictionary, DataType, IsDefault) "
                            "values ('PRT', 'Partner', 6, 1, 1, 1)"));
    }

    // The lookup boxes of a dialog that hold a value but show no row of it,
    // and those that show a row of the other user.
    static void lookAtBoxes(TfrmEditTemplate& dialog, const QString& where, QStringList& blank, QStringList& shown)
    {
        DataSet* data = dialog.MainDataSet();
        for (auto* binding : dialog.findChildren<LookupComboBoxBinding*>()) {
            auto* box = qobject_cast<QComboBox*>(binding->editor());
            const Field* field = binding->field();
            if (!box || !field || field->isNull() || !data || &field->dataSet() != data)
                continue;
            const QString name = where + u'.' + box->objectName();
            if (box->currentIndex() < 0 || box->currentData() != field->value())
                blank << name + QStringLiteral(" holds ") + field->asString();
            else if (box->currentText().startsWith(QLatin1String("Added elsewhere")))
                shown << name;
        }
    }
};

// Every edit dialog on a record that names rows another user added after
// the lists were read shows their names, and stores nothing when confirmed.
TEST_P(LookupsAddedElsewhere, EveryLookupBoxShowsARowAnotherUserAddedAndOKStoresNothing)
{
    addCompanyField();
    addEditedRecords();
    ModalDriver driver(logIn);
    driver.answerShownAgain = true;
    QStringList blank, shown, faults, confirmed;
    QString section;
    const auto editUntouched = [&](QWidget* edit, const QString& where) {
        section = where;
        const QMap<QString, QStringList> before = everyRow();
        QTest::mouseClick(edit, Qt::LeftButton);
        // the rights the program gives a record's responsible (the other
        // user's new worker) at each save of it
        const QString givenHim = QStringLiteral("|Contact_id=%1|").arg(m_added.value(QStringLiteral("cm_contact")));
        for (const QString& change : differences(before, everyRow()))
            if (!(change.startsWith(QLatin1String("cm_adm")) && change.contains(givenHim, Qt::CaseInsensitive)))
                faults << where + QStringLiteral(": ") + change;
    };
    driver.onOther = [&](QWidget* window) {
        if (auto* dictionary = qobject_cast<TdictTemplate*>(window)) {
            auto* edit = dictionary->findChild<TWebStyleButton*>(QStringLiteral("btnEdit"));
            if (edit && edit->isVisible() && edit->isEnabled())
                editUntouched(edit, dictionary->windowTitle());
        }
        auto* dialog = qobject_cast<TfrmEditTemplate*>(window);
        DataSet* data = dialog ? dialog->MainDataSet() : nullptr;
        if (dialog && data && data->state() == DataSet::State::Edit && dialog->btnOK()->isVisible()
            && dialog->btnOK()->isEnabled()) {
            const QString name = section + QStringLiteral(": ") + QLatin1String(window->metaObject()->className());
            lookAtBoxes(*dialog, name, blank, shown);
            // the additional field, and the result of a task of a finishing state
            for (QComboBox* box : dialog->findChildren<QComboBox*>())
                if (box->property("typeId").isValid() && box->currentText().startsWith(QLatin1String("Added elsewhere")))
                    shown << name + QStringLiteral(".additional");
            if (auto* result = dialog->findChild<QComboBox*>(QStringLiteral("edtResult")); result && !result->isEnabled())
                blank << name + QStringLiteral(".edtResult disabled");
            QPointer<TfrmEditTemplate> alive(dialog);
            QTest::mouseClick(dialog->btnOK(), Qt::LeftButton);
            if (alive && dialog->isVisible()) {
                faults << name + QStringLiteral(": OK refused: ") + driver.messages.join(u'|');
                dismissWindow(dialog);
            } else {
                confirmed << name;
            }
            return;
        }
        if (window->isVisible())
            dismissWindow(window);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    // the lists are read; now the other user's rows
    pointRecordsElsewhere();

    clickEditButtons(editUntouched, QStringLiteral("Ivan Petrov"));

    std::cout << "added elsewhere: " << QStringList(m_added.keys()).join(u' ').toStdString()
              << "\nnot added: " << m_unadded.join(u' ').toStdString()
              << "\nconfirmed: " << confirmed.join(u' ').toStdString()
              << "\nshown: " << shown.join(u' ').toStdString() << std::endl;
    for (const char* box : {"TfrmCompanyEdit.edtCountry", "TfrmCompanyEdit.edtCity", "TfrmContactEdit.edtCompany",
                            "TfrmContactEdit.edtPosition", "TfrmTaskEdit.", "TfrmSaleEdit.edtCurrency",
                            "TfrmDocumentEdit.edCompany", "TfrmCompanyEdit.additional",
                            "TfrmTaskEdit.edtResult"})
        EXPECT_FALSE(shown.filter(QString::fromLatin1(box).section(u'.', 0, 0)).filter(
                         QString::fromLatin1(box).section(u'.', 1)).isEmpty())
            << box << " in " << shown.join(u' ').toStdString();
    EXPECT_TRUE(blank.isEmpty()) << blank.join(u'\n').toStdString();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

// A company another user added, shown in the section after F5: its action
// "New contact of the company" opens a contact card that names it, and OK
// stores the contact with it.
TEST_P(LookupsAddedElsewhere, ANewContactOfACompanyAnotherUserAddedNamesIt)
{
    addWalkedRecords(false);
    ModalDriver driver(logIn);
    std::optional<QString> companyShown; // once the card was met
    bool saved = false;
    driver.onOther = [&](QWidget* window) {
        auto* card = qobject_cast<TfrmContactEdit*>(window);
        if (!card) {
            dismissWindow(window);
            return;
        }
        auto* company = card->findChild<QComboBox*>(QStringLiteral("edtCompany"));
        companyShown = company ? company->currentText() : QStringLiteral("(no box)");
        auto* name = card->findChild<QLineEdit*>(QStringLiteral("edtName"));
        if (name) {
            QTest::mouseClick(name, Qt::LeftButton);
            QTest::keyClicks(name, QStringLiteral("Anna Berg"));
        }
        QTest::mouseClick(card->btnOK(), Qt::LeftButton);
        saved = !card->isVisible();
        if (card->isVisible())
            dismissWindow(card);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    frmMain->sectionButton(QStringLiteral("bCompany"))->trigger();
    auto* companies = qobject_cast<TfmInnerTemplate*>(frmMain->CurrentSection());
    ASSERT_NE(companies, nullptr);

    exec(QStringLiteral("insert into cm_Company (Name) values ('Northwind')"));
    exec(QStringLiteral("insert into cm_admCompanyRight (Subj_id, Contact_id, CanRead, CanWrite) select id, %1, 1, 1 "
                        "from cm_Company where Name = 'Northwind'")
             .arg(m_adminId));
    QTest::mouseClick(companies->btnRefresh(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clickListRow(companies, QStringLiteral("Northwind")); }));
    click(*companies, QStringLiteral("NEWCONTACT"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return companyShown.has_value(); })) << driver.messages.join(u'\n').toStdString();

    EXPECT_EQ(*companyShown, QStringLiteral("Northwind"));
    EXPECT_TRUE(saved) << driver.messages.join(u'\n').toStdString();
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_Contact c join cm_Company o on o.id = c.Company_id "
                                   "where c.Name = 'Anna Berg' and o.Name = 'Northwind'")),
              1);
}

// A task another user gave a worker he added after the user had confirmed
// it once (the lists it reads were read then): the user finds it among all
// users' tasks, opens it with the mouse and confirms it; it is saved as it
// is, with that responsible.
TEST_P(LookupsAddedElsewhere, ATaskOfAWorkerAnotherUserAddedIsConfirmedAsItIs)
{
    addEditedRecords();
    ModalDriver driver(logIn);
    driver.answerShownAgain = true;
    QStringList faults;
    int confirmed = 0;
    driver.onOther = [&](QWidget* window) {
        auto* card = qobject_cast<TfrmTaskEdit*>(window);
        if (!card) {
            dismissWindow(window);
            return;
        }
        QPointer<TfrmTaskEdit> alive(card);
        QTest::mouseClick(card->btnOK(), Qt::LeftButton);
        if (alive && card->isVisible()) {
            faults << QStringLiteral("OK refused: ") + driver.messages.join(u'|');
            dismissWindow(card);
        } else {
            ++confirmed;
        }
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    frmMain->sectionButton(QStringLiteral("bTask"))->trigger();
    auto* tasks = qobject_cast<TfmInnerTemplate*>(frmMain->CurrentSection());
    ASSERT_NE(tasks, nullptr);
    auto* allUsers = tasks->findChild<QCheckBox*>(QStringLiteral("dxAllContact"));
    ASSERT_NE(allUsers, nullptr);
    QStyleOptionButton option;
    option.initFrom(allUsers);
    QTest::mouseClick(allUsers, Qt::LeftButton, {},
                      allUsers->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, allUsers).center());
    const auto confirmTask = [&](int times) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return clickListRow(tasks, QStringLiteral("Call from Volga")); }));
        QTest::mouseClick(tasks->btnEdit(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return confirmed == times || !faults.isEmpty(); }));
    };
    confirmTask(1);
    exec(QStringLiteral("insert into cm_Contact (Name, IsWorker) values ('Added elsewhere worker', 1)"));
    const qint64 worker = count(QStringLiteral("select max(id) from cm_Contact"));
    exec(QStringLiteral("update cm_Task set Manager_ID = %1").arg(worker));
    const QMap<QString, QStringList> before = everyRow();
    QTest::mouseClick(tasks->btnRefresh(), Qt::LeftButton);
    confirmTask(2);

    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    // but the rights the program gives the responsible at each save
    const QString givenHim = QStringLiteral("|Contact_id=%1|").arg(worker);
    for (const QString& change : differences(before, everyRow()))
        EXPECT_TRUE(change.startsWith(QLatin1String("cm_adm")) && change.contains(givenHim, Qt::CaseInsensitive))
            << change.toStdString();
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_Task where Manager_ID = %1").arg(worker)), 1);
}

INSTANTIATE_TEST_SUITE_P(OnANewDatabase, LookupsAddedElsewhere, ::testing::Values(int(Dictionary::English)),
                         [](const ::testing::TestParamInfo<int>&) { return std::string("English"); });

} // namespace
} // namespace vcrm::test
