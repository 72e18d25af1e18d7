/*
 * Lets tests act inside modal dictionary windows and gives them a database with known lookup rows.
 * A modal window blocks the code that opens it, so a test hands its steps to onDictionary first
 * and opens the window afterwards. A timer then polls from the window's own event loop until a
 * dictionary is the active modal widget, runs the steps on it and closes it if they did not.
 * DictionaryFixture supplies the rows to show and a one-row table that takes the picked value.
 */
#pragma once

#include "framework/EditDialogFixture.h"

#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "framework/dictionaries/TdictTemplate.h"
#include "platform/data/MemTable.h"

#include <QApplication>
#include <QTimer>

#include <functional>
#include <memory>

namespace vcrm::test {

// State shared by the timer calls of one onDictionary request.
struct DictionarySteps
{
    std::function<void(TdictTemplate&)> steps;
    TdictTemplate* last = nullptr;
    // Polls made so far without a dictionary window.
    int waited = 0;
};

inline void actOnDictionaryWhenUp(const std::shared_ptr<DictionarySteps>& s)
{
    // Null while no modal window is up, and also while the active one is of another kind; both
    // count as waiting.
    auto* window = qobject_cast<TdictTemplate*>(QApplication::activeModalWidget());
    if (!window) {
        // Tries again every 2 ms and gives up at the 5000th miss, after roughly ten seconds. It
        // ends silently then, so a test that depends on its steps should note in them that they
        // ran.
        if (++s->waited < 5000)
            QTimer::singleShot(2, qApp, [s] { actOnDictionaryWhenUp(s); });
        return;
    }
    // The window is used again after the steps, so they may close it but must not delete it.
    s->steps(*window);
    // steps that left the window open cancel it, so no test hangs
    if (window->isVisible())
        window->btnCancel()->click();
}

// Runs the steps inside the next dictionary window that comes up modally,
// as a user acts in it; the window is cancelled when the steps left it open.
inline void onDictionary(std::function<void(TdictTemplate&)> steps)
{
    // The timers hold the state by shared pointer, because this function returns before the window
    // exists. Whatever the steps capture by reference must live until the window is closed.
    auto s = std::make_shared<DictionarySteps>();
    s->steps = std::move(steps);
    QTimer::singleShot(0, qApp, [s] { actOnDictionaryWhenUp(s); });
}

// The rights fixture's database with a row in every lookup table the
// dictionaries show, and a target row to pick into.
class DictionaryFixture : public EditDialogFixture
{
protected:
    void SetUp() override
    {
        EditDialogFixture::SetUp();
        // The order follows the references: countries before cities, and both before the bank.
        // Norway has two cities and Chile one, so a choice by country gives different lists.
        for (const char* sql : {
                 "insert into cm_Industry (id, Name, Description) values (501, 'Mining', 'rocks')",
                 "insert into cm_Country (id, Name, Description) values (501, 'Norway', null), (502, 'Chile', null)",
                 "insert into cm_Region (id, Name) values (501, 'North')",
                 "insert into cm_PhoneType (id, Name) values (501, 'Mobile')",
                 "insert into cm_City (id, Name, Country_id) values (501, 'Oslo', 501), (502, 'Bergen', 501), "
                 "(503, 'Santiago', 502)",
                 "insert into cm_Department (id, Name) values (501, 'Sales')",
                 "insert into cm_Position (id, Name) values (501, 'Manager')",
                 "insert into cm_ContactType (id, Name) values (501, 'Customer')",
                 "insert into cm_Source (id, Name) values (501, 'Fair')",
                 "insert into cm_ContactDateType (id, Name) values (501, 'Birthday')",
                 "insert into cm_CompanyType (id, Name) values (501, 'Partner')",
                 "insert into cm_Bank (id, Name, Code, Country_id, City_id) values (501, 'First Bank', 'FB', 501, 501)",
                 "insert into cm_LoyaltyType (id, Name) values (501, 'Price')",
                 "insert into cm_ActivityType (id, Name) values (501, 'Trade')",
                 "insert into cm_AssRoleType (id, Name) values (501, 'Parent')",
             })
            exec(sql);
        // The rows above bring their own ids, so the counters are moved past them; otherwise a row
        // added by a test could be given an id already in use.
        SchemaInstaller::moveIdentitiesPastRows(db());
        target.createDataSet({{QStringLiteral("Ref_id"), FieldType::Integer},
                              {QStringLiteral("RefName"), FieldType::String, 100}});
        // One posted empty row, so a dictionary has a current record to write the picked id and
        // name into.
        target.append();
        target.post();
    }

    void TearDown() override
    {
        // Lets go of the dictionary windows while the database they were opened on is still there.
        ReleaseDictionaryWindows();
        EditDialogFixture::TearDown();
    }

    // Changes an existing parameter; a code that is not in cm_SysInfo updates no row and goes
    // unnoticed.
    void setParameter(const char* code, int value)
    {
        exec(QStringLiteral("update cm_SysInfo set IntValue = %1 where Code = '%2'").arg(value).arg(QLatin1String(code)));
    }

    // The name is pasted into the statement as it stands, so it must be a plain table name from
    // the test itself.
    int count(const QString& table) { return scalar(QStringLiteral("select count(*) from ") + table).toInt(); }

    MemTable target;
};

} // namespace vcrm::test
