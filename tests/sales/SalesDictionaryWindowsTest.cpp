/*
 * Drives the currency, document and ABC dictionary windows against a real test database and checks
 * both what they show and what they store. The fixture inserts a small set of linked rows, and the
 * tests open a window, move the current row of a shared data module and let events run before
 * reading grids and detail frames. Modal dialogs are answered by a handler that is set up before
 * the call that opens them, because that call returns only when the dialog closes. Rights are
 * changed in the database or by a new login, after which an open window has to be told to update
 * itself.
 */
#include "SalesDictionaryFixture.h"

#include "framework/EditDialogFixture.h"
#include "framework/dictionaries/DictionaryFixture.h"

#include "controls/TWebStyleButton.h"
#include "sales/TdictABCDictionaries.h"
#include "sales/TdictCurrency.h"
#include "documents/TdictDocumentDictionaries.h"
#include "documents/TfmDocumentDetailFrame.h"
#include "sales/TfrmABCEdits.h"
#include "sales/TfrmCurrencyEdit.h"
#include "documents/TfrmDocumentEdits.h"
#include "controls/TWebPageControl.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/MemTable.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"
#include "support/TempDir.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTreeView>

using namespace vcrm;
using namespace vcrm::test;

namespace {

// Two currencies and two document types, each with a different number of detail rows, so a detail
// list that failed to follow its master would show the wrong count.
class SalesWindows : public SalesDictionaryFixture
{
protected:
    void SetUp() override
    {
        SalesDictionaryFixture::SetUp();
        exec("insert into cm_Currency (id, Name, Code, isDefault) values (11, 'Euro', 'EUR', 0), "
             "(12, 'Dollar', 'USD', 0)");
        // Euro has rates 1 and 2, inserted oldest first, and Dollar has rate 3. The insertion
        // order is the reverse of the expected display order, so an unsorted grid fails the test.
        exec("insert into cm_CurrencyRate (id, Currency_id, DateBegin, DateEnd, Rate, CurCount) values "
             "(1, 11, '2024-01-01 00:00:00', '2024-01-31 00:00:00', 1.1, 10), "
             "(2, 11, '2024-03-01 00:00:00', '2024-03-31 00:00:00', 1.2, 10), "
             "(3, 12, '2024-02-01 00:00:00', '2024-02-29 00:00:00', 0.9, 1)");
        exec("insert into cm_DocumentType (id, Code, Name) values (11, 'INV', 'Invoice'), (12, 'CTR', 'Contract')");
        exec("insert into cm_DocumentSignatureType (id, Name) values (1, 'Director'), (2, 'Accountant')");
        exec("insert into cm_DocumentSignatureTypeInDocumentType (DocumentType_id, DocumentSignatureType_id) "
             "values (11, 1), (11, 2), (12, 1)");
        // Has to come after the inserts with written-out ids, so that rows the windows add later
        // get ids of their own instead of clashing with these.
        SchemaInstaller::moveIdentitiesPastRows(db());
    }
    void TearDown() override
    {
        // The windows go first, because the base TearDown destroys the data modules whose datasets
        // they show.
        ReleaseDictionaryWindows();
        SalesDictionaryFixture::TearDown();
    }
    // The setting says whether users can change dictionaries, so read-only is stored as 0. Only
    // the database row changes here; an open window picks it up through UpdateReadOnly and
    // UpdateButtons.
    void dictionariesReadOnly(bool readOnly)
    {
        exec(QStringLiteral("update cm_SysInfo set IntValue = %1 where Code = 'UserCanChangeDictionary'")
                 .arg(readOnly ? 0 : 1));
    }
    // Opens the window's dataset and lays it out as its first show would.
    template <typename W>
    void show(W& window)
    {
        window.FormCreate();
        window.show();
        QCoreApplication::processEvents();
    }
    // Returns the rates' keys in the order they are displayed. The grid's view may be sorted, so
    // each view row is first mapped to its source row and the key is read from there.
    QVariantList rateIds(DataGrid* grid)
    {
        QVariantList ids;
        const QAbstractItemModel* m = grid->view()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            ids << grid->keyValueAt(m->index(r, 0).data(GridRole::SourceRow).toInt());
        return ids;
    }
};

} // namespace

TEST_F(SalesWindows, ChoosingACurrencyLoadsItsRatesNewestFirst)
{
    TdictCurrency window;
    show(window);
    ASSERT_TRUE(dmSales->cdCurrency().locate("id", 11));
    // Lets the change of current row reach the rates grid before the grid is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(rateIds(window.grdRate()), (QVariantList{2, 1})) << "sorted by DateEnd, newest first";
    EXPECT_TRUE(window.btnNewRate()->isEnabled());
    EXPECT_TRUE(window.btnDeleteRate()->isEnabled());
    ASSERT_TRUE(dmSales->cdCurrency().locate("id", 12));
    QCoreApplication::processEvents();
    EXPECT_EQ(rateIds(window.grdRate()), (QVariantList{3}));
}

// The begin carries the time 09:00 and the end is midnight, while today is a bare date. "starts
// today" is in force although it begins at 09:00, which shows that days are compared and not
// times. A period with no end is not in force, even though it has begun.
TEST_F(SalesWindows, TheRateInForceIsThePeriodHoldingToday)
{
    const QDate today(2024, 5, 10);
    struct Case { const char* name; QDate begin, end; bool inForce; };
    const Case cases[] = {
        {"holds today", QDate(2024, 5, 1), QDate(2024, 5, 31), true},
        {"ended yesterday", QDate(2024, 5, 1), QDate(2024, 5, 9), false},
        {"starts today", QDate(2024, 5, 10), QDate(2024, 6, 1), true},
        {"no end", QDate(2024, 5, 1), QDate(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TdictCurrency::IsRateInForce(QDateTime(c.begin, QTime(9, 0)),
                                               c.end.isValid() ? QDateTime(c.end, QTime()) : QDateTime(), today),
                  c.inForce);
    }
}

// RateIsAcceptable takes a dataset, so a memory table with the three fields it looks at stands in
// for the rates. An end equal to the begin passes, a count of 0 fails, and missing dates do not
// block a row whose count is set.
TEST_F(SalesWindows, ARateNeedsACountAndAnEndNotBeforeItsBegin)
{
    MemTable rate;
    rate.createDataSet({{"DateBegin", FieldType::DateTime}, {"DateEnd", FieldType::DateTime},
                        {"CurCount", FieldType::Integer}});
    struct Case { const char* name; QVariant begin, end, count; bool ok; };
    const Case cases[] = {
        {"a month", "2024-01-01 00:00:00", "2024-01-31 00:00:00", 1, true},
        {"one day", "2024-01-01 00:00:00", "2024-01-01 00:00:00", 10, true},
        {"ends before it begins", "2024-01-31 00:00:00", "2024-01-01 00:00:00", 1, false},
        {"no count", "2024-01-01 00:00:00", "2024-01-31 00:00:00", 0, false},
        {"no dates yet", QVariant(), QVariant(), 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case works on one fresh row that is checked while still being edited and then
        // cancelled, so nothing from one case is left for the next.
        rate.emptyTable();
        rate.append();
        rate.fieldByName("DateBegin").setValue(c.begin);
        rate.fieldByName("DateEnd").setValue(c.end);
        rate.fieldByName("CurCount").setValue(c.count);
        EXPECT_EQ(TfrmCurrencyRateEdit::RateIsAcceptable(rate), c.ok);
        rate.cancel();
    }
}

TEST_F(SalesWindows, DeleteAndInsertInTheRatesGridActOnRatesAndNeverInAReadOnlyWindow)
{
    TdictCurrency window;
    show(window);
    ASSERT_TRUE(dmSales->cdCurrency().locate("id", 11));
    QCoreApplication::processEvents();
    // The grid's current row decides which rate the Delete key removes. The confirmation is
    // answered in advance, since the question comes up inside the key handler.
    ASSERT_TRUE(window.grdRate()->locateKey(2));
    boxes.answerWith({mbYes});
    EXPECT_TRUE(window.grdRateKeyDown(Qt::Key_Delete, {}));
    EXPECT_EQ(scalar("select count(*) from cm_CurrencyRate where Currency_id = 11").toInt(), 1) << "the rate went";
    // Three currencies: the two inserted in SetUp and the base currency a new database already
    // has. The key must not fall through to the currency list, which has a delete of its own.
    EXPECT_EQ(scalar("select count(*) from cm_Currency").toInt(), 3) << "the currency stayed";

    dictionariesReadOnly(true);
    window.UpdateReadOnly();
    window.UpdateButtons();
    for (TWebStyleButton* b : {window.btnNewRate(), window.btnCopyRate(), window.btnEditRate(), window.btnDeleteRate()})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    boxes.clear();
    window.btnDeleteRateClick(); // a script or a stale button: refused in the command itself
    window.btnNewRateClick();
    EXPECT_EQ(scalar("select count(*) from cm_CurrencyRate where Currency_id = 11").toInt(), 1);
    // Browse means btnNewRateClick did not leave a half-entered row behind; the row count alone
    // would not show one that was never posted.
    EXPECT_EQ(dmSales->cdCurrencyRate().state(), DataSet::State::Browse) << "no row was started";
}

TEST_F(SalesWindows, DocumentTypeDetailsFollowTheCurrentTypeAndTheWindowsReadOnlyState)
{
    TdictDocumentType window;
    show(window);
    window.pcDetails()->setActivePage(window.DetailPage());
    ASSERT_TRUE(dmDocuments->cdDocumentType().locate("id", 11));
    QCoreApplication::processEvents();
    TfmDocumentDetailFrame* frame = window.DetailFrame();
    ASSERT_NE(frame, nullptr);
    // Type 11 has two signature types and type 12 has one, so the counts below confirm that the
    // rows were reloaded along with the master id.
    EXPECT_EQ(frame->MasterId(), 11);
    EXPECT_EQ(frame->GetDataSet().recordCount(), 2);
    ASSERT_TRUE(dmDocuments->cdDocumentType().locate("id", 12));
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->MasterId(), 12) << "another type reloads the list";
    EXPECT_EQ(frame->GetDataSet().recordCount(), 1);
    EXPECT_TRUE(frame->btnAdd()->isEnabled());

    dictionariesReadOnly(true);
    window.UpdateReadOnly();
    window.UpdateButtons();
    EXPECT_TRUE(frame->ReadOnly());
    EXPECT_FALSE(frame->btnAdd()->isEnabled());
    EXPECT_FALSE(frame->btnDelete()->isEnabled());
    // Called directly, past the disabled buttons, to check that the frame itself refuses. The
    // three links from SetUp must all still be there and no row may be left in editing.
    frame->AddRecord();
    frame->DeleteRecord();
    EXPECT_EQ(scalar("select count(*) from cm_DocumentSignatureTypeInDocumentType").toInt(), 3);
    EXPECT_EQ(frame->GetDataSet().state(), DataSet::State::Browse);
}

TEST_F(SalesWindows, ANewDetailRowBelongsToTheCurrentTypeAndAnEmptyListGivesNoMaster)
{
    TdictDocumentSignatureType window;
    show(window);
    window.pcDetails()->setActivePage(window.DetailPage());
    ASSERT_TRUE(dmDocuments->cdDocumentSignatureType().locate("id", 2));
    QCoreApplication::processEvents();
    TfmDocumentDetailFrame* frame = window.DetailFrame();
    ASSERT_NE(frame, nullptr);
    // The edit form is created ahead of AddRecord so that the test has the dialog to hand to
    // actOnModal before it is shown.
    frame->CreateEditForm();
    auto* dialog = static_cast<TfrmDocumentDetailEdit*>(frame->EditForm());
    actOnModal(*dialog, [&] {
        DataSet& row = frame->GetDataSet();
        // The new row already carries the current signature type, 2, before the user has entered
        // anything; the test fills in just the contact.
        EXPECT_EQ(row.fieldByName("DocumentSignatureType_id").asInteger(), 2);
        row.fieldByName("Contact_id").setAsInteger(16);
        dialog->btnOK()->click();
    }, [&] { dialog->reject(); });
    // Blocks until the handler above has pressed OK, so the stored row can be read straight after
    // it.
    frame->AddRecord();
    EXPECT_EQ(scalar("select Contact_id from cm_ContactInDocumentSignatureType where DocumentSignatureType_id = 2")
                  .toInt(), 16);

    // The rows are deleted behind the window's back, so the list is read again and the details
    // updated. With no current row the master id becomes -1 and the detail list is empty, not left
    // on the last type.
    exec("delete from cm_DocumentSignatureType");
    window.Refresh();
    QCoreApplication::processEvents();
    window.UpdateDetails();
    EXPECT_EQ(frame->MasterId(), -1);
    EXPECT_TRUE(frame->GetDataSet().isEmpty());
}

// Only the name is entered. OK must keep the dialog open and report the missing field, and the
// unfinished row is cancelled at the end so the shared dataset is not left in insert state.
TEST_F(SalesWindows, ADocumentTypeNeedsACode)
{
    TfrmDocumentTypeEdit dialog;
    dialog.dsMainEdit()->setDataSet(&dmDocuments->cdDocumentType());
    dmDocuments->cdDocumentType().open();
    dmDocuments->cdDocumentType().insert();
    const ModalRun run = driveModal(dialog, [&] {
        dialog.edName->setText("Order");
        dialog.btnOK()->click();
    });
    EXPECT_TRUE(run.stayedOpen);
    EXPECT_TRUE(boxes.texts().contains(TranslateText("errNotAllFieldsSpecified")));
    dmDocuments->cdDocumentType().cancel();
}

// The changed share is kept and the other two make room for it, the rest first. With 80 there are
// 20 left, so 30 is cut to 20 and the rest is 0. With 70 there are 30 left, so 50 becomes 30 and
// the rest 0. With 40 and 30 the rest grows to 30. The three add up to 100 afterwards.
TEST_F(SalesWindows, PercentagesBalanceAsTheUserMovesThem)
{
    struct Case { const char* name; int changed, other, rest, otherAfter, restAfter; };
    const Case cases[] = {
        {"A to 80 while B is 30", 80, 30, 20, 20, 0},
        {"C to 70 with A 50", 70, 50, 20, 30, 0},
        {"room left", 40, 30, 10, 30, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int other = c.other, rest = c.rest;
        TfrmCalculationEdit::BalancePercents(c.changed, other, rest);
        EXPECT_EQ(other, c.otherAfter);
        EXPECT_EQ(rest, c.restAfter);
    }
}

TEST_F(SalesWindows, MeasuresAreReadOnlyForUsersEvenWhenDictionariesAreOpenToThem)
{
    exec("insert into cm_ABCMeasure (id, Name, SQLText, DataType) values (1, 'Turnover', '0', 1)");
    // Dictionaries are opened to users on purpose: the measures window must stay read-only for
    // user 15 all the same, because it goes by the administrator flag.
    dictionariesReadOnly(false);
    TdictABCMeasure window;
    show(window);
    EXPECT_TRUE(window.ReadOnly());
    EXPECT_FALSE(window.btnNew()->isEnabled());
    EXPECT_FALSE(window.btnSaveToFile()->isEnabled());
    EXPECT_FALSE(window.btnLoadFromFile()->isEnabled());
    // The login changes the current user only; the window that is already open keeps its old state
    // until the two updates below.
    login(5, true);
    window.UpdateReadOnly();
    window.UpdateButtons();
    EXPECT_TRUE(window.btnSaveToFile()->isEnabled());
    EXPECT_TRUE(window.btnLoadFromFile()->isEnabled());
}

TEST_F(SalesWindows, ASavedMeasureLoadsAsASecondOneAfterItsSqlWasShown)
{
    login(5, true);
    exec("insert into cm_ABCMeasure (id, Name, Description, SQLText, DataType) values "
         "(1, 'Turnover', 'all paid', '(select 1)', 2)");
    SchemaInstaller::moveIdentitiesPastRows(db());
    TdictABCMeasure window;
    TfrmABCMeasureEdit dialog;
    dialog.dsMainEdit()->setDataSet(&dmCalculations->cdMeasure());
    // The window gets the test's own dialog as its edit form, so that the handlers below can act
    // on it when loading a file opens it.
    window.EditForm = &dialog;
    show(window);
    TempAppDir dir;
    // The measure is written to a file and read back, so the final query compares the stored copy
    // with the original field by field.
    const QString file = dir.filePath("turnover.ABCm");
    window.SaveToFile(file);

    // cancelled after a look at the SQL: nothing is stored
    actOnModal(dialog, [&] {
        EXPECT_EQ(dialog.edSQLText->toPlainText(), "(select 1)");
        dialog.btnCancel()->click();
    }, [&] { dialog.reject(); });
    window.LoadFromFile(file);
    EXPECT_EQ(scalar("select count(*) from cm_ABCMeasure").toInt(), 1);

    // Each handler serves one showing of the dialog, so a new one is set up for the second load.
    // After OK the query finds two equal measures: the load inserts a row of its own and leaves
    // the original in place.
    actOnModal(dialog, [&] { dialog.btnOK()->click(); }, [&] { dialog.reject(); });
    window.LoadFromFile(file);
    EXPECT_EQ(scalar("select count(*) from cm_ABCMeasure where Name = 'Turnover' and Description = 'all paid' "
                     "and SQLText = '(select 1)' and DataType = 2").toInt(), 2);
}

// For each code the window is opened through ShowDictionary as the program would do it, a row is
// picked and OK pressed. The pick must then come back three ways: as the return value, in Ref_id
// and in RefName.
TEST_F(SalesWindows, TheDispatcherOpensEachOfTheseDictionariesAndWritesThePickBack)
{
    exec("insert into cm_ABCMeasure (id, Name, SQLText, DataType) values (1, 'Turnover', '0', 1)");
    exec("insert into cm_ABCCalculation (id, Name, DataType, Responsible_id, Measure_id, DateBegin, DateEnd, APercent, "
         "BPercent, CPercent) values (1, 'May', 1, 15, 1, '2024-05-01 00:00:00', '2024-05-31 00:00:00', 50, 30, 20)");
    SchemaInstaller::moveIdentitiesPastRows(db());
    // One posted row that serves as the record being edited, with an id field and a name field for
    // the dictionary to fill.
    MemTable target;
    target.createDataSet({{"Ref_id", FieldType::Integer}, {"RefName", FieldType::String}});
    target.append();
    target.post();
    struct Case { int code; const char* className; const char* editForm; qint64 pick; const char* name; bool readOnly; };
    const Case cases[] = {
        {35, "TdictCurrency", "frmCurrencyEdit", 11, "Euro", false},
        {60, "TdictDocumentType", "frmDocumentTypeEdit", 12, "Contract", false},
        {61, "TdictDocumentSignatureType", "frmDocumentSignatureTypeEdit", 2, "Accountant", false},
        {66, "TdictABCCalculations", "frmCalculationEdit", 1, "May", false},
        {67, "TdictABCMeasure", "frmABCMeasureEdit", 1, "Turnover", true}, // for administrators only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_TRUE(IsDictionaryRegistered(c.code));
        // The reference is emptied before each case, so a value left from the previous dictionary
        // cannot pass for this one's pick.
        target.edit();
        target.fieldByName("Ref_id").clear();
        target.fieldByName("RefName").clear();
        target.post();
        QString seenClass, seenEditForm;
        bool readOnly = false;
        // Runs while the dictionary window is open and copies out what the checks need, because
        // the window may no longer be there once ShowDictionary returns.
        onDictionary([&](TdictTemplate& window) {
            // Qt gives the class name with its namespace; the last part after "::" is what the
            // table holds.
            seenClass = QString::fromLatin1(window.metaObject()->className()).section("::", -1);
            seenEditForm = window.EditForm ? window.EditForm->objectName() : QString();
            readOnly = window.ReadOnly();
            ASSERT_TRUE(window.grdData()->dataSet() && window.grdData()->dataSet()->isActive());
            ASSERT_TRUE(window.grdData()->dataSet()->locate("id", c.pick));
            window.btnOK()->click();
        });
        const int result = ShowDictionary(c.code, &target, "Ref_id", "RefName", true, false, true, 0);
        EXPECT_EQ(seenClass, QLatin1String(c.className));
        EXPECT_EQ(seenEditForm, QLatin1String(c.editForm));
        EXPECT_EQ(readOnly, c.readOnly);
        EXPECT_EQ(result, c.pick);
        EXPECT_EQ(target.fieldByName("Ref_id").asInteger(), c.pick);
        EXPECT_EQ(target.fieldByName("RefName").asString(), QLatin1String(c.name));
        // The pick is written into the row without necessarily being posted, so it is posted here
        // before the next case edits the row again.
        if (target.isEditing())
            target.post();
    }
}
