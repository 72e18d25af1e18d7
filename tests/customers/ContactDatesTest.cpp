// The memorable dates of a contact: the marks and captions of the days, the
// calendar as drawn, and the dates changed through the page.
#include "ContactCardFixture.h"

#include "controls/TRBCalendar.h"
#include "controls/TWebPageControl.h"
#include "controls/TWebStyleButton.h"
#include "controls/TWebStyleLabel.h"
#include "controls/TWebTabSheet.h"
#include "customers/TContactDayIndex.h"
#include "customers/TfmContactDates.h"
#include "customers/TfrmContactDateEdit.h"
#include "framework/templates/DetailPageRegistry.h"
#include "platform/grid/GridModelBase.h"
#include "platform/i18n/Dictionary.h"
#include "platform/i18n/InterfaceLocale.h"
#include "platform/util/DateTimeUtil.h"
#include "support/TypedDates.h"

#include <QDateTimeEdit>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTreeView>
#include <QTest>
#include <QSqlQuery>

namespace vcrm::test {
namespace {

// Expected texts get their dates through formatShortDate, so no test spells out a date format of
// its own.
QString day(int y, int m, int d)
{
    return formatShortDate(QDate(y, m, d));
}

// The index answers by month and day and ignores the year asked for: 12 May 2026 gives the entries
// of 1970 and 1999. Within a caption each stored date stands once, followed by its events, with ";
// " between events and dates alike.
TEST(ContactDayIndex, MarksAndCaptionsOfTheDaysOfAnyYear)
{
    TContactDayIndex index;
    // Each entry is a date, an event and a description. B and C share a date, so the caption must
    // join them under one heading, and only B's description brings brackets. The 1980 entry comes
    // after the one of 2000, so the entries are not in date order.
    index.Build({{QDate(1970, 5, 12), QStringLiteral("A"), QString()},
                 {QDate(1999, 5, 12), QStringLiteral("B"), QStringLiteral("at home")},
                 {QDate(1999, 5, 12), QStringLiteral("C"), QString()},
                 {QDate(2000, 2, 29), QStringLiteral("Leap"), QString()},
                 {QDate(1980, 12, 31), QStringLiteral("Eve"), QString()}});
    // Mark and caption are expected separately because they can differ: 28 February 2023 is marked
    // for the 29th, yet its caption is empty.
    const struct
    {
        const char* name;
        QDate date;
        bool marked;
        QString caption;
    } cases[] = {
        {"the stored day", QDate(1970, 5, 12), true,
         day(1970, 5, 12) + ": A; " + day(1999, 5, 12) + ": B (at home); C"},
        {"the same day of another year", QDate(2026, 5, 12), true,
         day(1970, 5, 12) + ": A; " + day(1999, 5, 12) + ": B (at home); C"},
        {"the day after", QDate(1999, 5, 13), false, QString()},
        {"29 February of a leap year", QDate(2024, 2, 29), true, day(2000, 2, 29) + ": Leap"},
        {"28 February of a common year stands for the 29th", QDate(2023, 2, 28), true, QString()},
        {"28 February of a leap year has its own 29th", QDate(2024, 2, 28), false, QString()},
        {"1 March is not the 29th", QDate(2023, 3, 1), false, QString()},
        {"the last day of the year", QDate(2030, 12, 31), true, day(1980, 12, 31) + ": Eve"},
        {"no date", QDate(), false, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(index.IsMarked(c.date), c.marked);
        EXPECT_EQ(index.Caption(c.date), c.caption);
    }
    // A second Build replaces the first: 12 May was marked a moment ago and must not be now.
    index.Build({});
    EXPECT_FALSE(index.IsMarked(QDate(2026, 5, 12)));
}

// Customer (20) has three dates on 12 May and one on 29 February; User (15)
// may read but not change him unless a test gives the right.
class ContactDates : public ContactCardFixture
{
protected:
    void SetUp() override
    {
        ContactCardFixture::SetUp();
        exec("insert into cm_ContactDateType (id, Name) values (1, 'Birthday'), (2, 'Wedding'), (3, 'Jubilee')");
        // The fifth date belongs to contact 16 and must never be counted, shown or deleted with
        // those of 20. The quote, percent sign and underscore in the second description have to
        // reach the caption unchanged.
        exec("insert into cm_ContactDate (id, Contact_id, ContactDate, ContactDateType_id, Description) values "
             "(1, 20, '1970-05-12', 1, null), (2, 20, '1999-05-12', 2, 'it''s 30%_off'), "
             "(3, 20, '1999-05-12', 3, null), (4, 20, '1996-02-29', 1, null), (5, 16, '1980-01-01', 1, null)");
        exec("insert into cm_admContactRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) values (20, 15, null, 1, 0)");
        // The rows above carry ids of their own, so this has to follow them: dates added later
        // through the page need generated ids that are still free.
        SchemaInstaller::moveIdentitiesPastRows(db());
        page = std::make_unique<TfmContactDates>();
        page->resize(600, 400);
        page->show();
    }
    void TearDown() override
    {
        // The page goes first, while the database and the rest of the base fixture it works on
        // still exist.
        page.reset();
        ContactCardFixture::TearDown();
    }
    // Reads the table itself and not the page's data set, so a test sees what was really written.
    // The order by id lets whole lists be compared.
    QList<qint64> storedDates()
    {
        QList<qint64> ids;
        QSqlQuery q(db().database());
        q.exec(QStringLiteral("select id from cm_ContactDate where Contact_id = 20 order by id"));
        while (q.next())
            ids << q.value(0).toLongLong();
        return ids;
    }
    // The colour in the middle of the calendar's cell of Day (in its first month).
    QColor cellColour(const QDate& Day)
    {
        TRBCalendar& calendar = *page->clPersonDate();
        const QImage image = calendar.grab().toImage();
        // Goes through the cells of each month and passes over those that are not shown. The date
        // must lie in a month the calendar currently displays, so callers bring it there with
        // ShowMonth first.
        for (int m = 0; m < calendar.monthCount(); ++m)
            for (int r = 0; r < TRBMonthData::Rows; ++r)
                for (int c = 0; c < TRBMonthData::Columns; ++c)
                    if (calendar.monthData(m).days[r][c].date == Day && calendar.monthData(m).days[r][c].shown()) {
                        const QRect rect = calendar.cellRect(m, r, c);
                        // The sample lies two pixels in from the cell's top left corner.
                        return image.pixelColor(rect.left() + 2, rect.top() + 2);
                    }
        // A day that is not drawn gives an invalid colour. That never equals navy, so a day
        // expected to be marked fails if it is missing.
        return QColor();
    }
    std::unique_ptr<TfmContactDates> page;
};

TEST_F(ContactDates, TheCalendarMarksTheDaysAndTheCaptionFollowsTheCurrentDate)
{
    page->ShowRecord(false, 20);
    EXPECT_EQ(page->Dates().recordCount(), 4);
    // the list comes first; the switch shows the calendar
    EXPECT_FALSE(page->CalendarShown());
    page->lblShowDateAs()->click();
    EXPECT_TRUE(page->CalendarShown());
    EXPECT_EQ(page->lblShowDateAs()->caption(), TranslateText(QStringLiteral("ShowAsList")));

    // The February rows follow from the date of 29 February 1996: 2027 has no 29th, so its 28th is
    // marked, while in 2028 the 29th is marked and the 28th stays plain.
    const struct
    {
        QDate day;
        bool marked;
    } cells[] = {{QDate(2026, 5, 12), true}, {QDate(2026, 5, 13), false}, {QDate(2026, 5, 11), false},
                 {QDate(2027, 2, 28), true}, {QDate(2028, 2, 28), false}, {QDate(2028, 2, 29), true}};
    for (const auto& c : cells) {
        SCOPED_TRACE(c.day.toString(Qt::ISODate).toStdString());
        page->clPersonDate()->ShowMonth(0, c.day);
        // Being navy is compared with the expected mark, so the one line checks marked and
        // unmarked days.
        EXPECT_EQ(cellColour(c.day) == QColor(0, 0, 128), c.marked) << cellColour(c.day).name().toStdString();
    }

    // a click on the same day of another year leaves the list where it is;
    // the very date moves it there
    page->Dates().first();
    page->Dates().next(); // 1970-05-12 is first by date: now on 1996-02-29
    page->ShowDateCaption();
    EXPECT_EQ(page->lblEventCaption()->text(), day(1996, 2, 29) + QStringLiteral(": Birthday"));
    page->clPersonDate()->SelectDates(QDate(2026, 5, 12), QDate(2026, 5, 12));
    page->LocateSelectedDate();
    // Still date 4: 12 May 2026 is marked in the calendar, but no stored date has that year.
    EXPECT_EQ(page->Dates().fieldByName(QStringLiteral("ID")).asInteger(), 4);
    page->clPersonDate()->SelectDates(QDate(1999, 5, 12), QDate(1999, 5, 12));
    page->LocateSelectedDate();
    // Dates 2 and 3 both fall on this day, and the list stops at 2.
    EXPECT_EQ(page->Dates().fieldByName(QStringLiteral("ID")).asInteger(), 2);
    // The caption covers the day in all years, so the Birthday of 1970 is listed although the list
    // stands on 1999. Jubilee has a null description and therefore no brackets.
    EXPECT_EQ(page->lblEventCaption()->text(), day(1970, 5, 12) + QStringLiteral(": Birthday; ") + day(1999, 5, 12)
                                                   + QStringLiteral(": Wedding (it's 30%_off); Jubilee"));
    EXPECT_EQ(page->lblSelectedDate()->text(), day(1999, 5, 12));

    // a contact without dates: nothing marked, no caption, nothing to edit
    page->ShowRecord(true, 17);
    EXPECT_TRUE(page->DayIndex().IsEmpty());
    EXPECT_TRUE(page->lblEventCaption()->text().isEmpty());
    EXPECT_TRUE(page->btnNewPersonDate()->isEnabled());
    EXPECT_FALSE(page->btnEditPersonDate()->isEnabled());
    EXPECT_FALSE(page->btnDeletePersonDate()->isEnabled());
}

// Runs the same deletion twice, first without and then with the right to write. In between only
// CanWrite changes in the table, and the page is shown again to take it up.
TEST_F(ContactDates, DatesAreDeletedThroughTheWriterOnlyWhereTheUserMayWrite)
{
    // read-only: open for viewing, no add, no delete, whatever the page was told
    login(15, false);
    page->ShowRecord(false, 20);
    EXPECT_FALSE(page->btnNewPersonDate()->isEnabled());
    EXPECT_FALSE(page->btnDeletePersonDate()->isEnabled());
    EXPECT_TRUE(page->btnEditPersonDate()->isEnabled());
    page->ShowRecord(true, 20); // a stale flag: the rights are asked again
    // With every row selected, only the missing right can stop the deletion. The single message
    // expected below also shows that the user is not asked to confirm first.
    page->grdPersonDate()->selectAll();
    page->DeleteDates();
    EXPECT_EQ(boxes.texts(), QStringList{TranslateText(QStringLiteral("msgNotEnoughRightsToChangeContact"))});
    EXPECT_EQ(storedDates(), (QList<qint64>{1, 2, 3, 4}));

    // with the right: exactly the three selected dates go, each into the change log
    exec("update cm_admContactRight set CanWrite = 1 where Subj_id = 20");
    // The log is emptied so that the three entries counted later can only come from this deletion.
    exec("delete from cm_ChangeLog");
    boxes.clear();
    page->ShowRecord(true, 20);
    ASSERT_TRUE(page->btnDeletePersonDate()->isEnabled());
    DataGrid& grid = *page->grdPersonDate();
    grid.clearSelection();
    // Rows are chosen by key and not by position, because the list is ordered by date: id 4 stands
    // second, between 1 and 2.
    for (int row = 0; row < grid.gridModel()->rowCount(); ++row)
        if (grid.keyValueAt(row).toLongLong() != 4)
            grid.view()->selectionModel()->select(grid.gridModel()->index(row, 0),
                                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_EQ(grid.selectedKeyValues().size(), 3);
    boxes.answerWith({mbYes});
    page->DeleteDates();
    // One question covers all three dates, so a single prepared answer is enough.
    EXPECT_EQ(boxes.texts(), QStringList{TranslateText(QStringLiteral("msgDoYouWantToDelThisDate"))});
    EXPECT_EQ(storedDates(), QList<qint64>{4});
    EXPECT_EQ(count(QStringLiteral("cm_ChangeLog"), QStringLiteral("TableName = 'cm_ContactDate'")), 3);
    EXPECT_EQ(page->Dates().recordCount(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from cm_ContactDate where Contact_id = 16")).toInt(), 1);
}

TEST_F(ContactDates, ADateIsAddedAndEditedInItsDialog)
{
    login(5, true);
    page->ShowRecord(true, 20);
    ASSERT_TRUE(page->btnNewPersonDate()->isEnabled());
    auto add = [&] {
        TfrmContactDateEdit& dialog = *page->EditForm();
        dialog.edtPersonDate()->setDate(QDate(2004, 2, 29));
        // Setting a date or an index from code does not send the signals that a user's input
        // would, so editingFinished here and activated below are emitted by hand.
        Q_EMIT dialog.edtPersonDate()->editingFinished();
        const int index = dialog.edtEvent()->findText(QStringLiteral("Jubilee"));
        dialog.edtEvent()->setCurrentIndex(index);
        Q_EMIT dialog.edtEvent()->activated(index);
        dialog.btnOK()->click();
    };
    // the dialog is made on first use: act once it is up
    QTimer::singleShot(0, page.get(), [&] {
        // AddDate does not return until the dialog is closed, so this runs from the timer inside
        // the dialog's own event loop. The locals captured by reference are still alive then.
        actOnModal(*page->EditForm(), add, [&] { page->EditForm()->hide(); });
    });
    page->AddDate();
    EXPECT_EQ(storedDates().size(), 5);
    EXPECT_TRUE(page->DayIndex().IsMarked(QDate(2023, 2, 28)));
    // The new date joins the one of 1996 under 29 February, which shows that the index was built
    // again after the save.
    EXPECT_EQ(page->DayIndex().Caption(QDate(2004, 2, 29)),
              day(1996, 2, 29) + QStringLiteral(": Birthday; ") + day(2004, 2, 29) + QStringLiteral(": Jubilee"));
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'|').toStdString();
}

// The dialog opens on today: a date typed over it in any form the language
// takes, the box entered any way, is stored and shown as typed.
TEST_F(ContactDates, ADateTypedOverTodayIsStoredAsShown)
{
    login(5, true);
    // The language is set for the whole program. A destructor puts English back even when an
    // ASSERT leaves the test early, so later tests do not inherit the last case's language.
    struct Restore
    {
        ~Restore() { applyInterfaceLocale(Dictionary::English); }
    } restore;
    for (const TypedDateCase& c : kTypedDateCases)
    for (const BoxEntryCase& e : kBoxEntries) {
        SCOPED_TRACE(std::string(c.name) + ", " + e.name);
        // the program's language is set before its windows are made
        applyInterfaceLocale(c.language);
        // A new page for each pass also means a new dialog, since the page makes its dialog on
        // first use. One kept from the pass before would have been made under another language.
        page = std::make_unique<TfmContactDates>();
        page->show();
        page->ShowRecord(true, 20);
        QString shown;
        QTimer::singleShot(0, page.get(), [&] {
            TfrmContactDateEdit& dialog = *page->EditForm();
            actOnModal(dialog, [&] {
                QDateTimeEdit* date = dialog.edtPersonDate();
                EXPECT_EQ(date->date(), QDate::currentDate());
                // A failed ASSERT leaves only this lambda, not the test. The text shown then stays
                // empty and the comparison after AddDate reports the pass as well.
                ASSERT_TRUE(enterBox(date, e.entry));
                QTest::keyClicks(date, QString::fromLatin1(c.typed));
                // Tab takes the focus away, which ends the typing and lets the box settle its
                // text. Only after that is the text read.
                QTest::keyClick(date, Qt::Key_Tab);
                shown = date->text();
                const int index = dialog.edtEvent()->findText(QStringLiteral("Jubilee"));
                dialog.edtEvent()->setCurrentIndex(index);
                Q_EMIT dialog.edtEvent()->activated(index);
                QTest::mouseClick(dialog.btnOK(), Qt::LeftButton);
            }, [&] { page->EditForm()->hide(); });
        });
        page->AddDate();
        EXPECT_EQ(shown, c.shown);
        QSqlQuery q(db().database());
        // Each pass adds one date, and generated ids start past the fixture's rows, so the highest
        // id is the date just saved.
        ASSERT_TRUE(q.exec(QStringLiteral("select ContactDate from cm_ContactDate where id = (select max(id) from cm_ContactDate)")));
        ASSERT_TRUE(q.next());
        // The stored text is turned back into a date first, so the check does not depend on how
        // the column writes it.
        EXPECT_EQ(storedToDateTime(q.value(0).toString()).date(), c.stored);
    }
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'|').toStdString();
}

TEST_F(ContactDates, ThePageIsRegisteredWithTheContactsSection)
{
    const auto pages = RegisteredDetailPages(2);
    // The page is looked up by its key, so its place among the section's pages does not matter.
    const auto found = std::find_if(pages.begin(), pages.end(),
                                    [](const TDetailPageFactory& p) { return p.Key == QLatin1String("tsPersonDate"); });
    ASSERT_NE(found, pages.end());
    EXPECT_EQ(found->Caption, QStringLiteral("dDateEvent"));
    TWebTabSheet sheet;
    IDetailPage* content = found->Create(sheet);
    ASSERT_NE(content, nullptr);
    // The record is shown through the IDetailPage interface alone. The concrete type is needed
    // only afterwards, to count the four dates.
    content->ShowRecord(false, 20);
    EXPECT_EQ(dynamic_cast<TfmContactDates*>(content)->Dates().recordCount(), 4);
}

} // namespace
} // namespace vcrm::test
