/*
 * Drives the document lists, the document editor, the signature page and the linked-documents
 * page, and checks both what they show and what the tables hold afterwards. The fixtures seed
 * types, states, signature kinds and documents by SQL. The code under test then works on those
 * rows, and the results are read back through small query helpers. A call that opens a modal
 * dialog does not return until the dialog closes, so the tests start a polling timer first and act
 * on the dialog from inside its event loop. Refusals arrive as recorded message boxes or as
 * exceptions, and a script stub logs the link calls.
 */
#include "../sales/SalesDictionaryFixture.h"

#include "controls/TWebStyleButton.h"
#include "core/DataHelpers.h"
#include "core/TdmModify.h"
#include "core/Sections.h"
#include "platform/db/SchemaInstaller.h"
#include "documents/TdmDocuments.h"
#include "documents/TfmDocumentData.h"
#include "documents/TfmDocumentIn.h"
#include "documents/TfmLinkedDocuments.h"
#include "documents/TfmSignatures.h"
#include "documents/TfrmDocumentEdit.h"
#include "documents/TfmDocument.h"
#include "documents/TfrmSelectDocuments.h"
#include "framework/TfmSectionData.h"
#include "support/TempDatabase.h"
#include "forms/IScriptCaller.h"
#include "framework/ISectionParts.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/DataGridModel.h"
#include "platform/script/ScriptEngine.h"

#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gmock/gmock.h>

#include <functional>
#include <memory>
#include <optional>

using namespace vcrm;
using namespace vcrm::test;
using ::testing::HasSubstr;

namespace {

// Cuts the time to whole seconds in the pattern addDocument parses back. The two patterns have to
// stay the same, or the parsed date becomes invalid.
QString stamp(const QDateTime& t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The section's script as the lists see it: what ran, with what.
class ScriptLog : public IScriptCaller
{
public:
    QString GetScriptObjectName() const override { return QStringLiteral("fmDocument"); }
    QString GetDefaultScript() const override { return QString(); }
    IAddInfoFrame* GetTypeFrame() const override { return nullptr; }
    ScriptEngine& GetScripter() override { return m_engine; }
    QString GetScriptText() const override { return QString(); }
    void SetScriptText(const QString&) override {}
    // Keeps the parameters of OnLinkDocument only; calls to other script methods get an empty
    // result and leave no trace. The link tests read each entry as subject id, other document's
    // id, and true for linked or false for unlinked.
    QVariant RunScriptMethod(const QString& Name, const QVariantList& Params) override
    {
        if (Name == QLatin1String("OnLinkDocument"))
            calls.append(Params);
        return QVariant();
    }
    // One entry per call in the order the calls came, so a test clears it before a step whose
    // calls it wants to count alone.
    QList<QVariantList> calls;

private:
    ScriptEngine m_engine;
};

// A filter panel with nothing typed: the list is every document the type and
// period let through.
class NoFilter : public ISectionFilterPanel
{
public:
    // An empty condition adds nothing to the list's query, which leaves type and period as the
    // only things that narrow it.
    TSectionFilterCondition GetFilterCondition() const override { return {}; }
    void ClearConditions() override {}
};

// Runs Act on the next document editor that opens modally, once.
void onEditor(std::function<void(TfrmDocumentEdit&)> Act)
{
    // Has to be started before the call that opens the editor, because that call blocks until the
    // editor closes. The timer lives on the heap since this function returns long before the first
    // useful tick.
    auto* timer = new QTimer;
    timer->setInterval(5);
    // Act is copied into the lambda because the parameter is gone when the timer fires. Locals
    // that Act itself holds by reference must live until the editor has closed.
    QObject::connect(timer, &QTimer::timeout, [timer, Act] {
        auto* editor = qobject_cast<TfrmDocumentEdit*>(QApplication::activeModalWidget());
        if (!editor || !editor->isVisible())
            return;
        // Stopped before Act runs: a click on OK can enter another event loop, where a further
        // tick would run Act a second time. The deletion is deferred because the timer is still
        // emitting the signal that runs this lambda.
        timer->stop();
        timer->deleteLater();
        Act(*editor);
        // an editor that refused OK must not hold the test in its modal loop
        if (editor->isVisible())
            editor->reject();
    });
    timer->start();
}

// The three seeded types differ on purpose: 401 has start state 411 and three signature types, 402
// has start state 421 and no signature types, 403 has neither. Tests choose a type for what it has
// or lacks, so adding a state or signature type here changes their expected counts.
class DocumentsFixture : public SalesDictionaryFixture
{
protected:
    void SetUp() override
    {
        SalesDictionaryFixture::SetUp();
        // User 5 is the one a new document is expected to carry as Responsible_id.
        login(5, true);
        exec("insert into cm_DocumentType (id, Name) values (401, 'Contract'), (402, 'Bill'), (403, 'Memo')");
        // The colours 255 and 0 are read back as red and black by the colour test; 0 is there to
        // show that it counts as a colour and not as "none".
        exec("insert into cm_DocumentState (id, DocumentType_id, Name, Color, IsStart) values "
             "(411, 401, 'Draft', 255, 1), (412, 401, 'Signed', 0, 0), (421, 402, 'Open', 0, 1)");
        exec("insert into cm_DocumentSignatureType (id, Name) values (431, 'Director'), (432, 'Lawyer'), "
             "(433, 'Accountant')");
        exec("insert into cm_DocumentSignatureTypeInDocumentType (DocumentSignatureType_id, DocumentType_id) "
             "values (431, 401), (432, 401), (433, 401)");
        // The rows above bring their own ids. Without this step a later insert that leaves the
        // numbering to the database could be given an id that is already taken.
        SchemaInstaller::moveIdentitiesPastRows(db());
    }

    // Inserts past the editor, so the document gets neither a start state nor signature rows from
    // it. Date is text made by stamp, or an invalid QVariant for an undated document. Owner is a
    // column name put straight into the SQL, so pass a literal such as "Contact_id"; OwnerId is
    // ignored without it.
    qint64 addDocument(const QString& Name, int Type, const QVariant& Date, const char* Owner = nullptr,
                       qint64 OwnerId = 0)
    {
        SqlQuery q(&db());
        // With an owner, %1 becomes ", Contact_id" and %2 becomes ", :Owner"; without one both are
        // empty. The column list and the value list therefore keep the same length.
        q.setSql(QStringLiteral("insert into cm_Document (Name, DocumentType_id, DocumentDate%1) values "
                                "(:Name, :Type, :Date%2)")
                     .arg(Owner ? QStringLiteral(", ") + QString::fromLatin1(Owner) : QString(),
                          Owner ? QStringLiteral(", :Owner") : QString()));
        q.paramByName(QStringLiteral("Name")).setAsString(Name);
        q.paramByName(QStringLiteral("Type")).setAsInteger(Type);
        if (Date.isValid())
            q.paramByName(QStringLiteral("Date"))
                .setAsDateTime(QDateTime::fromString(Date.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        else
            SetQueryParam(q, QStringLiteral("Date"), QVariant(), FieldType::DateTime);
        // The :Owner parameter exists only when the SQL was built with an owner, so this condition
        // must match the one used there.
        if (Owner)
            q.paramByName(QStringLiteral("Owner")).setAsInteger(OwnerId);
        q.execSql();
        // The row just inserted has the highest id, as ids grow and nothing else inserts in
        // between.
        return count(QStringLiteral("select max(id) from cm_Document"));
    }

    // Returns the first column of the first row, so it serves for ids and other whole numbers as
    // well as for counts. No row and a null both give 0: max(id) over an empty table is one row
    // holding null. A caller looking up an id should therefore check that it is above 0.
    qint64 count(const QString& sql)
    {
        SqlQuery q(&db());
        q.setSql(sql);
        q.open();
        return q.isEmpty() || q.field(0).isNull() ? 0 : q.field(0).asInteger();
    }

    // Walks the list's own data set and leaves its cursor at the end, so a test that goes on to
    // edit a row has to locate it again. The names are sorted to make the comparison independent
    // of the list's order, and duplicates are kept.
    static QStringList names(TfmSectionData& List)
    {
        QStringList all;
        ClientDataSet& data = List.GetDataSet();
        for (data.first(); !data.eof(); data.next())
            all << data.fieldByName(QStringLiteral("Name")).asString();
        all.sort();
        return all;
    }
};

// ---- the list: type and period -------------------------------------------------

class DocumentList : public DocumentsFixture
{
protected:
    void SetUp() override
    {
        DocumentsFixture::SetUp();
        const QDate today = QDate::currentDate();
        // The dated rows lie just inside and just outside today: its first and last second, the
        // first moment of tomorrow and the last minute of yesterday. A bound that is off by one
        // second or one day changes the expected names.
        addDocument("today 00:00", 401, stamp(QDateTime(today, QTime(0, 0))));
        addDocument("today 23:59", 401, stamp(QDateTime(today, QTime(23, 59, 59))));
        addDocument("tomorrow 00:00", 402, stamp(QDateTime(today.addDays(1), QTime(0, 0))));
        addDocument("yesterday 23:59", 402, stamp(QDateTime(today.addDays(-1), QTime(23, 59))));
        addDocument("undated", 401, QVariant());
        list = std::make_unique<TfmDocumentData>(nullptr, QStringLiteral("DocumentsTest\\Grid"), 12);
        // Set before Initialize and Activate so that a filter panel is there from the list's first
        // read.
        list->FilterFrame = &filter;
        list->Initialize();
        list->Activate();
    }
    void TearDown() override
    {
        // The list goes first, while the database set up by the base fixture can still be used.
        list.reset();
        DocumentsFixture::TearDown();
    }
    // Declared before the list, which holds a plain pointer to it, so that it is destroyed after
    // the list.
    NoFilter filter;
    std::unique_ptr<TfmDocumentData> list;
};

// A period takes in its first day from 00:00 and ends before 00:00 of the day after its last one:
// for today alone, 23:59:59 is in and tomorrow 00:00 is out. An undated document meets no bound,
// so it is missing even when only one bound is set and appears only when both are empty or the
// period is off.
TEST_F(DocumentList, ThePeriodIsHalfOpenOverWholeDaysAndAnEmptyBoundIsNoCondition)
{
    const QDate today = QDate::currentDate();
    struct Case
    {
        const char* name;
        bool enabled;
        QDate from, to;
        QStringList expected;
    };
    const Case cases[] = {
        {"today only", true, today, today, {"today 00:00", "today 23:59"}},
        {"no lower bound", true, {}, today, {"today 00:00", "today 23:59", "yesterday 23:59"}},
        {"no upper bound", true, today, {}, {"today 00:00", "today 23:59", "tomorrow 00:00"}},
        {"both empty: every document, undated too", true, {}, {},
         {"today 00:00", "today 23:59", "tomorrow 00:00", "undated", "yesterday 23:59"}},
        {"period off", false, today, today,
         {"today 00:00", "today 23:59", "tomorrow 00:00", "undated", "yesterday 23:59"}},
        {"tomorrow only", true, today.addDays(1), today.addDays(1), {"tomorrow 00:00"}},
    };
    // Checked before any setter has run, so it shows the period a list starts with.
    EXPECT_EQ(names(*list), (QStringList{"today 00:00", "today 23:59"})) << "a new list shows today";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Groups the three setters, since between them the period is a mix of the previous case's
        // values and this one's.
        list->BeginUpdate();
        list->SetPeriodEnabled(c.enabled);
        list->SetPeriodFrom(c.from);
        list->SetPeriodTo(c.to);
        list->EndUpdate();
        list->Refresh();
        EXPECT_EQ(names(*list), c.expected);
    }
}

TEST_F(DocumentList, AKindSetsItsBoundsAndTypedBoundsFindTheirKind)
{
    const QDate today = QDate::currentDate();
    const QDate first(today.year(), today.month(), 1);
    // The day before the first of the next month, which suits every month length: in a leap year 1
    // February leads to 1 March and back to 29 February.
    const QDate last = first.addMonths(1).addDays(-1);
    list->SetPeriodType(8); // "Current month" picked
    EXPECT_EQ(list->PeriodType(), 8);
    EXPECT_EQ(list->PeriodFrom(), first);
    EXPECT_EQ(list->PeriodTo(), last);

    // Moves away from kind 8 first, so that the 8 expected below has to come from the typed bounds
    // and is not left over from the pick above.
    list->SetPeriodType(1);
    EXPECT_EQ(list->PeriodFrom(), today);
    list->SetPeriodFrom(first); // the same month typed
    list->SetPeriodTo(last);
    EXPECT_EQ(list->PeriodType(), 8);

    // Unlike kinds 8 and 1, kind 0 sets no bounds of its own; the typed month must still be there.
    list->SetPeriodType(0); // "None" keeps the dates
    EXPECT_EQ(list->PeriodFrom(), first);
    EXPECT_EQ(list->PeriodTo(), last);
}

TEST_F(DocumentList, ATypeNarrowsTheListAndGoingToADocumentWidensTypeAndPeriod)
{
    // With the period off only the type narrows the list, so both documents of type 402 show
    // although neither is dated today.
    list->SetPeriodEnabled(false);
    list->SetDocumentType(402);
    EXPECT_EQ(names(*list), (QStringList{"tomorrow 00:00", "yesterday 23:59"}));

    // a contract of last month, while invoices of today are shown
    const QDate lastMonth = QDate::currentDate().addMonths(-1);
    // Hidden twice over: type 402 is still chosen, and the period set below begins today.
    // GoToRecord has to change the type to 401 and move the lower bound back, while the upper
    // bound already fits and stays.
    const qint64 old = addDocument("old contract", 401, stamp(QDateTime(lastMonth, QTime(10, 0))));
    list->SetPeriodEnabled(true);
    list->SetPeriodFrom(QDate::currentDate());
    list->SetPeriodTo(QDate::currentDate());
    list->GoToRecord(old);
    EXPECT_EQ(list->DocumentType(), 401);
    EXPECT_EQ(list->PeriodFrom(), lastMonth) << "widened on the side that left it out";
    EXPECT_EQ(list->PeriodTo(), QDate::currentDate());
    EXPECT_TRUE(list->LocateId(old));

    // "All documents" stays all documents
    list->SetDocumentType(-1);
    // Already let through by type -1 and by the widened period, so going to it must not narrow the
    // type to 402.
    const qint64 invoice = addDocument("invoice", 402, stamp(QDateTime(QDate::currentDate(), QTime(9, 0))));
    list->GoToRecord(invoice);
    EXPECT_EQ(list->DocumentType(), -1);
}

TEST_F(DocumentList, RowsAreWrittenInTheirStatesColour)
{
    // addDocument sets no state, so two rows are given one here and "undated" is left without.
    exec("update cm_Document set DocumentState_id = 411 where Name = 'today 00:00'");
    exec("update cm_Document set DocumentState_id = 412 where Name = 'today 23:59'");
    list->Refresh();
    DataGrid& grid = list->GetGrid();
    // Hands DrawCell a cell that is already dark green and returns the colour it leaves there, so
    // green means "not touched". A name that is not listed gives an invalid colour, which matches
    // none of the expected ones and fails the check.
    const auto colourOf = [&](const char* name) {
        for (int row = 0; row < grid.dataSet()->recordCount(); ++row) {
            if (grid.valueAt(row, QStringLiteral("Name")).toString() == QLatin1String(name)) {
                GridCellStyle cell;
                cell.sourceRow = row;
                cell.column = 0;
                cell.textColor = QColor(Qt::darkGreen);
                TfmDocumentData::DrawCell(grid, cell);
                return cell.textColor;
            }
        }
        return QColor();
    };
    // The stored number has red in its lowest byte: 255 is red 255, green 0, blue 0.
    EXPECT_EQ(colourOf("today 00:00"), QColor(Qt::red)) << "$0000FF";
    EXPECT_EQ(colourOf("today 23:59"), QColor(Qt::black)) << "colour 0 is black";
    // The undated row is in the list only while no period applies; with today's period colourOf
    // would not find it.
    list->SetPeriodEnabled(false);
    EXPECT_EQ(colourOf("undated"), QColor(Qt::darkGreen)) << "no state: the grid's own colour";
}

// ---- the editor and the signature rows -----------------------------------------

class DocumentEditing : public DocumentList
{
};

// Follows one contract through its life: cancelled, saved, saved again unchanged, then renamed.
// Signature rows appear only once OK has stored the document, and only a real change takes
// existing signatures back.
TEST_F(DocumentEditing, ANewDocumentGetsItsSignatureRowsAndACancelledOneNone)
{
    list->SetDocumentType(401); // one type shown: the new document is a contract in its start state
    // Copied out while the editor is open, because its data set should not be read after AddRecord
    // has returned.
    QString stateAtOpen;
    onEditor([&](TfrmDocumentEdit& editor) {
        stateAtOpen = editor.GetDataSet().fieldByName(QStringLiteral("DocumentState_id")).asString();
        editor.reject();
    });
    list->AddRecord(false);
    EXPECT_EQ(stateAtOpen, QStringLiteral("411"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_DocumentSignature")), 0) << "cancelled";

    onEditor([](TfrmDocumentEdit& editor) {
        // setText does not emit textEdited, so the field is written as well and the test does not
        // depend on the box passing its text on.
        editor.edName->setText(QStringLiteral("Lease"));
        editor.GetDataSet().fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("Lease"));
        editor.btnOK()->click();
    });
    list->AddRecord(false);
    // Gives 0 if the document was not stored; the check below then fails and prints the message
    // boxes that may say why.
    const qint64 lease = count(QStringLiteral("select id from cm_Document where Name = 'Lease'"));
    ASSERT_GT(lease, 0) << boxes.texts().join(u'\n').toStdString();
    // Three rows, one for each signature type seeded for type 401, all still unsigned.
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_DocumentSignature where Document_id = %1 and "
                                   "IsSigned = 0").arg(lease)),
              3);
    EXPECT_EQ(count(QStringLiteral("select Responsible_id from cm_Document where id = %1").arg(lease)), 5);

    // an OK that changed nothing keeps the signatures; a changed name resets them
    exec(QStringLiteral("update cm_DocumentSignature set IsSigned = 1, Contact_id = 5 where Document_id = %1")
             .arg(lease));
    // EditRecord works on the current row, so the cursor is put on the lease first.
    ASSERT_TRUE(list->LocateId(lease));
    onEditor([](TfrmDocumentEdit& editor) { editor.btnOK()->click(); });
    list->EditRecord();
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_DocumentSignature where IsSigned = 1")), 3);
    onEditor([](TfrmDocumentEdit& editor) {
        editor.edName->setText(QStringLiteral("Lease 2"));
        editor.GetDataSet().fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("Lease 2"));
        editor.btnOK()->click();
    });
    list->EditRecord();
    // All three signatures fall back to unsigned, and the next check makes sure the signers' ids
    // went with them.
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_DocumentSignature where IsSigned = 1")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_DocumentSignature where Contact_id is not null")), 0);
}

TEST_F(DocumentEditing, ATypeWithoutAStartStateLeavesTheStateEmptyAndOkAsksForIt)
{
    list->SetDocumentType(403); // memos have no states at all
    bool stillOpen = false;
    // The click returns only after OK has been handled, so visibility straight afterwards tells
    // whether it was refused. The reject then closes the editor and lets AddRecord return.
    onEditor([&](TfrmDocumentEdit& editor) {
        editor.GetDataSet().fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("Note"));
        editor.btnOK()->click();
        stillOpen = editor.isVisible();
        editor.reject();
    });
    list->AddRecord(false);
    EXPECT_TRUE(stillOpen);
    // Stops here if no box was recorded, since last() must not be called on an empty list.
    ASSERT_FALSE(boxes.texts().isEmpty());
    EXPECT_THAT(boxes.texts().last().toStdString(), HasSubstr("can not be empty"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_Document where Name = 'Note'")), 0);
}

// ---- signatures ------------------------------------------------------------------

class Signatures : public DocumentsFixture
{
protected:
    void SetUp() override
    {
        DocumentsFixture::SetUp();
        // Inserted by SQL, so the only signature row is the one added below, of type 431.
        document = addDocument("Contract", 401, QVariant());
        exec(QStringLiteral("insert into cm_DocumentSignature (Document_id, SignatureType_id, IsSigned) values "
                            "(%1, 431, 0)")
                 .arg(document));
        // The rows are prepared as user 5; from here on user 15 acts, whose entitlement each test
        // sets itself.
        login(15, false);
    }
    // Adds rows without removing earlier ones. More than one for the same contact and type is
    // intended, as one test checks that doubled rows still give a single signature.
    void entitle(int Times)
    {
        for (int i = 0; i < Times; ++i)
            exec("insert into cm_ContactInDocumentSignatureType (Contact_id, DocumentSignatureType_id) values (15, 431)");
    }
    qint64 document = 0;
};

// The button reflects what the page read when the document was shown, while SetSigned goes by what
// the database holds at that moment. The last case pulls them apart: the button is enabled, the
// entitlement is then deleted, and signing must fail.
TEST_F(Signatures, SigningIsDecidedByTheEntitlementTheDatabaseHoldsWhenSigning)
{
    struct Case
    {
        const char* name;
        int entitled;
        bool revokeBeforeSigning;
        bool signButton;
        bool signedAfter;
    };
    const Case cases[] = {
        {"not entitled", 0, false, false, false},
        {"entitled once", 1, false, true, true},
        {"entitled through two rows", 2, false, true, true},
        {"entitlement revoked after the page was read", 1, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one database, so entitlements, the signature and the recorded boxes are
        // put back before each.
        exec("delete from cm_ContactInDocumentSignatureType");
        exec("update cm_DocumentSignature set IsSigned = 0, Contact_id = null, EditDate = null");
        boxes.clear();
        entitle(c.entitled);
        TfmSignatures page;
        page.SetReadOnly(true); // signing needs no right to change the document
        page.SetDocumentId(document);
        EXPECT_EQ(page.btnSign()->isEnabled(), c.signButton);
        EXPECT_FALSE(page.btnAdd()->isEnabled());
        if (c.revokeBeforeSigning)
            exec("delete from cm_ContactInDocumentSignatureType");
        EXPECT_EQ(page.SetSigned(true), c.signedAfter);
        // A signature counts only with signer 15 and a date beside the flag. Two entitlement rows
        // must still leave exactly one signed row, and a refused attempt none.
        EXPECT_EQ(count(QStringLiteral("select count(*) from cm_DocumentSignature where IsSigned = 1 and "
                                       "Contact_id = 15 and EditDate is not null")),
                  c.signedAfter ? 1 : 0);
        if (c.revokeBeforeSigning) {
            EXPECT_EQ(boxes.texts().size(), 1);
            EXPECT_FALSE(page.btnSign()->isEnabled()) << "the page was read again";
        }
    }
}

TEST_F(Signatures, AnEntitledUserClearsAnotherUsersSignatureAndAddsRowsOnlyWhenWritable)
{
    entitle(1);
    // Signed by contact 16 while 15 is logged in, so what gets cleared is someone else's
    // signature.
    exec("update cm_DocumentSignature set IsSigned = 1, Contact_id = 16, EditDate = '2026-01-02 10:00:00'");
    TfmSignatures page;
    page.SetDocumentId(document);
    // The row is already signed, so there is nothing left to sign although the user is entitled.
    EXPECT_FALSE(page.btnSign()->isEnabled());
    ASSERT_TRUE(page.btnClear()->isEnabled());
    EXPECT_TRUE(page.SetSigned(false));
    // Flag, signer and date have to be emptied together; a row with just one of them left would
    // not be counted.
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_DocumentSignature where IsSigned = 0 and Contact_id is "
                                   "null and EditDate is null")),
              1);

    page.AddSignature(0); // the dictionary was cancelled
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_DocumentSignature")), 1);
    page.AddSignature(431); // the same type again is allowed
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_DocumentSignature where SignatureType_id = 431")), 2);
    // The page has read its rows again after the insert, and they carry the type's name and not
    // just its id.
    EXPECT_EQ(page.cdData().recordCount(), 2);
    EXPECT_EQ(page.cdData().fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("Director"));
}

// ---- a record's documents and linked documents ------------------------------------

TEST_F(DocumentsFixture, AContactsTabListsHisDocumentsOfAnyTypeAndDateAndPresetsNewOnes)
{
    // Two documents of contact 20 differ in type and date, one having none, and the third belongs
    // to contact 16. Only the owner may decide what the tab lists.
    addDocument("his contract", 401, QVariant(), "Contact_id", 20);
    addDocument("his old invoice", 402, stamp(QDateTime(QDate(2001, 5, 1), QTime(0, 0))), "Contact_id", 20);
    addDocument("someone else's", 401, QVariant(), "Contact_id", 16);
    TfmDocumentIn tab(nullptr, QStringLiteral("DocumentsInContact"));
    // Names the cm_Document column that ties a document to the record shown, and so has to be set
    // before ShowRecord. New documents get the record's id in the same column; a column such as
    // Name is refused with an Error, as the last check shows.
    tab.SetSubjectField(QStringLiteral("Contact_id"));
    EXPECT_EQ(tab.GetDataSet().recordCount(), 0) << "no record yet";
    tab.ShowRecord(true, 20);
    EXPECT_EQ(names(tab), (QStringList{"his contract", "his old invoice"}));

    onEditor([](TfrmDocumentEdit& editor) {
        editor.edName->setText(QStringLiteral("new one"));
        editor.GetDataSet().fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("new one"));
        // picking the type puts its start state into the state
        editor.edDocumentType()->setCurrentIndex(editor.edDocumentType()->findData(402));
        editor.btnOK()->click();
    });
    tab.AddRecord(false);
    EXPECT_EQ(count(QStringLiteral("select Contact_id from cm_Document where Name = 'new one'")), 20)
        << boxes.texts().join(u'\n').toStdString();
    // The two from before and the new one, so the tab has read its rows again after the editor
    // closed.
    EXPECT_EQ(tab.GetDataSet().recordCount(), 3);
    // 421 is the start state of type 402, taken over when the type was picked in the editor.
    EXPECT_EQ(count(QStringLiteral("select DocumentState_id from cm_Document where Name = 'new one'")), 421);
    EXPECT_THROW(tab.SetSubjectField(QStringLiteral("Name")), Error);
}

// Documents chosen together with the Add button are linked together: when
// the database refuses the last of them, none is linked, the command is told,
// and the script hears of no link.
TEST_F(DocumentsFixture, ChosenDocumentsOfWhichOneIsRefusedAreNoneOfThemLinked)
{
    const qint64 subject = addDocument("subject", 401, QVariant());
    for (const char* name : {"first", "second", "third"})
        addDocument(QString::fromLatin1(name), 401, QVariant());
    ScriptLog script;
    TfmLinkedDocuments page(nullptr, QStringLiteral("DocumentsInDocuments"));
    page.ScriptCaller = &script;
    page.SetLinkTable(QStringLiteral("cm_DocumentInDocument"));
    page.ShowRecord(true, subject);
    bool picked = false;
    // Belongs to the page, so it cannot outlive the locals its lambda holds by reference, even if
    // no picker ever opens.
    auto* poll = new QTimer(&page);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [&] {
        auto* picker = qobject_cast<TfrmSelectDocuments*>(QApplication::activeModalWidget());
        if (!picker)
            return;
        poll->stop();
        // The documents are undated, and a period with any bound would keep them out of the
        // picker.
        picker->SectionFrame()->SetPeriodEnabled(false);
        TfmSectionData& list = *picker->SectionFrame()->Data();
        // the three others, the subject left out; the last one linked is refused
        list.GetGrid().selectAll();
        QList<qint64> chosen = list.GetSelectedIds();
        chosen.removeAll(subject);
        if (chosen.size() == 3) {
            picked = true;
            // Refusing the last id lets the earlier links go in first, so finding no links
            // afterwards shows that they were undone. Had the first been refused, an empty table
            // would prove little.
            refuseRowsWhere(db(), QStringLiteral("cm_DocumentInDocument"), QStringLiteral("no_links"),
                            QStringLiteral("INSERT"), QStringLiteral("NEW.Document_id = %1").arg(chosen.last()),
                            QStringLiteral("links refused"));
        }
        // Clicked even if the choice was not the expected three, because AddRecord waits for the
        // picker to close; the picked flag then fails the test.
        QTest::mouseClick(picker->SectionFrame()->btnOk(), Qt::LeftButton);
    });
    poll->start();
    try {
        page.AddRecord(false);
        ADD_FAILURE() << "the refusal was not passed on";
    } catch (const std::exception& e) {
        EXPECT_THAT(std::string(e.what()), ::testing::HasSubstr("links refused"));
    }
    ASSERT_TRUE(picked);
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_DocumentInDocument")), 0);
    // The script may hear of a link only once the whole group is stored, so the two that went in
    // before the refusal must not be reported either.
    EXPECT_TRUE(script.calls.isEmpty());
    acceptNewRows(db(), QStringLiteral("cm_DocumentInDocument"), QStringLiteral("no_links"));
}

// Several documents chosen in the picker, one of which another user deletes
// before OK: none is linked, and the refusal names the deleted document as
// the picker listed it, not only its kind.
TEST_F(DocumentsFixture, ChosenDocumentsOfWhichOneWasDeletedMeanwhileNameIt)
{
    std::optional<TdmModify> writer;
    if (!dmModify)
        dmModify = &writer.emplace();
    // Clears the global only if this test filled it. Declared after writer, the guard runs before
    // writer is destroyed, so dmModify never points to a dead object.
    const auto restore = qScopeGuard([&] {
        if (writer)
            dmModify = nullptr;
    });
    const qint64 subject = addDocument("subject", 401, QVariant());
    addDocument("first", 401, QVariant());
    const qint64 gone = addDocument("Contract of the deleted", 401, QVariant());
    addDocument("third", 401, QVariant());
    ScriptLog script;
    TfmLinkedDocuments page(nullptr, QStringLiteral("DocumentsInDocuments"));
    page.ScriptCaller = &script;
    page.SetLinkTable(QStringLiteral("cm_DocumentInDocument"));
    page.ShowRecord(true, subject);
    bool picked = false;
    auto* poll = new QTimer(&page);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [&] {
        auto* picker = qobject_cast<TfrmSelectDocuments*>(QApplication::activeModalWidget());
        if (!picker)
            return;
        poll->stop();
        picker->SectionFrame()->SetPeriodEnabled(false);
        TfmSectionData& list = *picker->SectionFrame()->Data();
        list.GetGrid().selectAll();
        // The row has to be selected before it is deleted below; otherwise OK would not try to
        // link it and the test would show nothing.
        picked = list.GetSelectedIds().contains(gone);
        // the other user, while the picker is open
        exec(QStringLiteral("delete from cm_Document where id = %1").arg(gone));
        QTest::mouseClick(picker->SectionFrame()->btnOk(), Qt::LeftButton);
    });
    poll->start();
    try {
        page.AddRecord(false);
        ADD_FAILURE() << "a link to a deleted document was stored";
    } catch (const ReferenceDeletedMeanwhile& refusal) {
        EXPECT_EQ(refusal.Id, gone);
        // The row is gone from the table by now, so the name has to come from what the picker had
        // listed.
        EXPECT_THAT(refusal.message().toStdString(), ::testing::HasSubstr("Contract of the deleted"));
    }
    ASSERT_TRUE(picked);
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_DocumentInDocument")), 0);
    EXPECT_TRUE(script.calls.isEmpty());
}

TEST_F(DocumentsFixture, LinkingAndUnlinkingTellTheScriptOncePerDocumentAndKeepTheDocuments)
{
    const qint64 subject = addDocument("subject", 401, QVariant());
    QList<qint64> others;
    for (const char* name : {"first", "second", "third"})
        others << addDocument(QString::fromLatin1(name), 401, QVariant());
    ScriptLog script;
    TfmLinkedDocuments page(nullptr, QStringLiteral("DocumentsInDocuments"));
    page.ScriptCaller = &script;
    page.SetLinkTable(QStringLiteral("cm_DocumentInDocument"));
    page.ShowRecord(true, subject);
    for (qint64 id : others)
        EXPECT_TRUE(page.LinkDocument(id));
    // One call per document in linking order, with the page's own record first and the other
    // document second.
    EXPECT_EQ(script.calls, (QList<QVariantList>{{subject, others[0], true}, {subject, others[1], true},
                                                 {subject, others[2], true}}));
    // These two refusals come back as false with a message box each, unlike a deleted document,
    // which is thrown as an exception further down.
    EXPECT_FALSE(page.LinkDocument(others[0])) << "already linked";
    EXPECT_FALSE(page.LinkDocument(subject)) << "not to itself";
    EXPECT_EQ(boxes.texts().size(), 2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_DocumentInDocument")), 3);
    // a document another user deleted meanwhile is said by name, and not linked
    {
        std::optional<TdmModify> writer;
        if (!dmModify)
            dmModify = &writer.emplace();
        const auto restore = qScopeGuard([&] {
            if (writer)
                dmModify = nullptr;
        });
        // Added and deleted at once to get an id that was valid but no longer has a row.
        const qint64 gone = addDocument("gone", 401, QVariant());
        exec(QStringLiteral("delete from cm_Document where id = %1").arg(gone));
        script.calls.clear();
        try {
            page.LinkDocument(gone);
            ADD_FAILURE() << "a link to a deleted document was stored";
        } catch (const ReferenceDeletedMeanwhile& refusal) {
            EXPECT_EQ(refusal.Id, gone);
            EXPECT_EQ(refusal.Table.toLower(), QStringLiteral("cm_document"));
        }
        EXPECT_TRUE(script.calls.isEmpty());
        EXPECT_EQ(count(QStringLiteral("select count(*) from cm_DocumentInDocument")), 3);
    }
    page.Refresh();
    EXPECT_EQ(page.GetDataSet().recordCount(), 3);
    EXPECT_TRUE(page.btnCopyItem().isHidden());

    // two of them unlinked, the documents stay
    script.calls.clear();
    DataGrid& grid = page.GetGrid();
    // Starts from no selection, because the loop only adds rows and a leftover one would be
    // unlinked too.
    grid.clearSelection();
    // Picks rows by document id, leaving out the second one, so the result does not depend on the
    // list's order. indexOfSourceRow turns the data set's row number into the grid's own index.
    for (int row = 0; row < grid.dataSet()->recordCount(); ++row)
        if (grid.keyValueAt(row).toLongLong() != others[1])
            grid.view()->selectionModel()->select(grid.gridModel()->indexOfSourceRow(row),
                                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The answer is laid down beforehand because DeleteSelected asks its question and goes on
    // within the same call.
    boxes.answerWith({mbYes});
    page.DeleteSelected();
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_DocumentInDocument")), 1);
    // The subject and the three others; "gone" was already deleted above.
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_Document")), 4);
    // Also keeps the loop below from passing on an empty log.
    ASSERT_EQ(script.calls.size(), 2);
    // The order of the two unlink calls is left open, so each is only checked to concern this
    // subject, not the document that stayed linked, and to carry false for unlinked.
    for (const QVariantList& call : script.calls) {
        EXPECT_EQ(call.at(0).toLongLong(), subject);
        EXPECT_NE(call.at(1).toLongLong(), others[1]);
        EXPECT_FALSE(call.at(2).toBool());
    }
}

} // namespace
