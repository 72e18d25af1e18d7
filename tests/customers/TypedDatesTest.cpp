// Dates typed with real keys into the date boxes of a company's plan and
// interest dialogs, in both languages, against what the database holds.
#include "framework/EditDialogFixture.h"

#include "core/MessageBoxRecorder.h"

#include "controls/TWebStyleButton.h"
#include "customers/TfmInterest.h"
#include "customers/TfmPlan.h"
#include "customers/TfrmInterestFrameEdit.h"
#include "customers/TfrmPlanEdit.h"
#include "platform/i18n/Dictionary.h"
#include "platform/i18n/InterfaceLocale.h"
#include "platform/data/DataErrorReporter.h"
#include "platform/util/DateTimeUtil.h"
#include "sales/TdmSales.h"
#include "shell/ProgramBody.h"
#include "support/TypedDates.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTest>

#include <functional>

namespace vcrm::test {
namespace {

class TypedDates : public RightsFixture
{
protected:
    void SetUp() override
    {
        RightsFixture::SetUp();
        login(5, true);
        InstallProgramHandlers(); // a refused text is said in the program's message box
    }
    void TearDown() override
    {
        setDataErrorHandler(nullptr);
        applyInterfaceLocale(Dictionary::English);
        RightsFixture::TearDown();
    }
    // The dates of the one row of Table, as stored.
    std::pair<QDate, QDate> storedRange(const char* table)
    {
        QSqlQuery q(db().database());
        EXPECT_TRUE(q.exec(QStringLiteral("select DateBegin, DateEnd from %1").arg(QString::fromLatin1(table))));
        if (!q.next())
            return {};
        const auto date = [](const QVariant& v) { return v.isNull() ? QDate() : storedToDateTime(v.toString()).date(); };
        return {date(q.value(0)), date(q.value(1))};
    }
    // Opens the plan dialog of company 100 by the page's New or Edit and does
    // `act` in it; false when the dialog was left open.
    bool onPlanDialog(bool edit, const std::function<void(TfrmPlanEdit&)>& act)
    {
        TfmPlan page;
        page.SetLinkTable(QStringLiteral("cm_CompanyPlan"));
        page.ShowRecord(true, 100);
        bool leftOpen = false;
        QTimer::singleShot(0, &page, [&] {
            TfrmPlanEdit& dialog = *page.EditForm();
            actOnModal(dialog, [&] { act(dialog); }, [&] {
                leftOpen = true;
                dialog.hide();
            });
        });
        if (edit)
            page.btnEditClick();
        else
            page.btnNewClick();
        return !leftOpen;
    }
    MessageBoxRecorder boxes;
    // Types the case into Start entered the given way, moves on to Close
    // with Tab and types the end date there.
    static void typeRange(QDateTimeEdit* start, QDateTimeEdit* close, const TypedDateCase& c, BoxEntry entry)
    {
        ASSERT_TRUE(enterBox(start, entry));
        QTest::keyClicks(start, QString::fromLatin1(c.typed));
        QTest::keyClick(start, Qt::Key_Tab);
        ASSERT_TRUE(close->hasFocus()) << "Tab goes on to the end date";
        EXPECT_EQ(start->text(), c.shown) << "shown when left";
        QTest::keyClicks(close, c.language == Dictionary::Russian ? QStringLiteral("25.01.2029")
                                                                  : QStringLiteral("25/01/2029"));
    }
};

// The plan dialog of a company (Plans -> Add): both boxes start empty.
TEST_F(TypedDates, ThePlanDialogStoresTheDatesAsTyped)
{
    for (const TypedDateCase& c : kTypedDateCases)
    for (const BoxEntryCase& e : kBoxEntries) {
        SCOPED_TRACE(std::string(c.name) + ", " + e.name);
        exec("delete from cm_CompanyPlan");
        applyInterfaceLocale(c.language);
        EXPECT_TRUE(onPlanDialog(false, [&](TfrmPlanEdit& dialog) {
            typeRange(dialog.edtStartDate(), dialog.edtCloseDate(), c, e.entry);
            QTest::mouseClick(dialog.edtDescription()->viewport(), Qt::LeftButton);
            QTest::keyClicks(dialog.edtDescription()->viewport(), QStringLiteral("Trucks"));
            QTest::mouseClick(dialog.btnOK(), Qt::LeftButton);
        }));
        EXPECT_EQ(storedRange("cm_CompanyPlan"), std::make_pair(c.stored, QDate(2029, 1, 25)));
        EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'|').toStdString();
    }
}

// A plan whose dates are stored: the end date, entered any way, takes a date
// typed over it whole (03.04.2028 over 25.02.2027 once gave 25.04.2028); a text
// that is no date is refused in words and the stored date stays, shown.
TEST_F(TypedDates, AFilledEndDateTakesTheDateTypedOverItWhole)
{
    for (const TypedDateCase& c : kTypedDateCases)
    for (const BoxEntryCase& e : kBoxEntries) {
        SCOPED_TRACE(std::string(c.name) + ", " + e.name);
        exec("delete from cm_CompanyPlan");
        exec("insert into cm_CompanyPlan (Subj_id, DateBegin, DateEnd, Description) "
             "values (100, '2026-01-10 00:00:00', '2027-02-25 00:00:00', 'Trucks')");
        applyInterfaceLocale(c.language);
        EXPECT_TRUE(onPlanDialog(true, [&](TfrmPlanEdit& dialog) {
            QDateTimeEdit* close = dialog.edtCloseDate();
            ASSERT_EQ(close->date(), QDate(2027, 2, 25));
            ASSERT_TRUE(enterBox(close, e.entry));
            QTest::keyClicks(close, QString::fromLatin1(c.typed));
            QTest::mouseClick(dialog.btnOK(), Qt::LeftButton);
        }));
        EXPECT_EQ(storedRange("cm_CompanyPlan"), std::make_pair(QDate(2026, 1, 10), c.stored));
        EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'|').toStdString();
        boxes.clear();
    }
    // unreadable: refused when the box is left, nothing half-taken
    exec("update cm_CompanyPlan set DateEnd = '2027-02-25 00:00:00'");
    applyInterfaceLocale(Dictionary::Russian);
    QString shownAfter;
    onPlanDialog(true, [&](TfrmPlanEdit& dialog) {
        QDateTimeEdit* close = dialog.edtCloseDate();
        ASSERT_TRUE(enterBox(close, BoxEntry::OnLast));
        QTest::keyClicks(close, QStringLiteral("31.02.2028"));
        QTest::keyClick(close, Qt::Key_Tab);
        shownAfter = close->text();
        QTest::mouseClick(dialog.btnOK(), Qt::LeftButton);
    });
    ASSERT_EQ(boxes.texts().size(), 1) << boxes.texts().join(u'|').toStdString();
    EXPECT_TRUE(boxes.texts().first().contains(QStringLiteral("31.02.2028"))) << boxes.texts().first().toStdString();
    EXPECT_EQ(shownAfter, QStringLiteral("25.02.2027")) << "the old date shows again";
    EXPECT_EQ(storedRange("cm_CompanyPlan").second, QDate(2027, 2, 25));
    boxes.clear();
}

// The interest dialog: the product group is the tree's focused row.
TEST_F(TypedDates, TheInterestDialogStoresTheDatesAsTyped)
{
    TdmSales sales;
    dmSales = &sales;
    struct Restore
    {
        ~Restore() { dmSales = nullptr; }
    } restore;
    exec("insert into cm_ProductGroup (id, Name, IsRoot) values (900, 'Machines', 1)");
    for (const TypedDateCase& c : kTypedDateCases)
    for (const BoxEntryCase& e : kBoxEntries) {
        SCOPED_TRACE(std::string(c.name) + ", " + e.name);
        exec("delete from cm_CompanyProductInterest");
        applyInterfaceLocale(c.language);
        TfmInterest page;
        page.SetLinkTable(QStringLiteral("cm_CompanyProductInterest"));
        page.ShowRecord(true, 100);
        bool leftOpen = false;
        QTimer::singleShot(0, &page, [&] {
            TfrmInterestFrameEdit& dialog = *page.EditForm();
            actOnModal(dialog, [&] {
                typeRange(dialog.edtStartDate(), dialog.edtCloseDate(), c, e.entry);
                QTest::mouseClick(dialog.btnOK(), Qt::LeftButton);
            }, [&] {
                leftOpen = true;
                dialog.hide();
            });
        });
        page.btnNewClick();
        EXPECT_FALSE(leftOpen);
        EXPECT_EQ(storedRange("cm_CompanyProductInterest"), std::make_pair(c.stored, QDate(2029, 1, 25)));
        EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'|').toStdString();
    }
}

} // namespace
} // namespace vcrm::test
