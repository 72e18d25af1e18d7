/*
 * Opens a small library item editor on a real table, types into it as a user would, presses OK and
 * reads the stored row back. The open() helper makes the calls the template needs in their order,
 * and each test hands the dialog to driveModal, whose lambda acts while the dialog is shown.
 * Outcomes are judged by the modal result, the message texts gathered in boxes and the line that
 * row() builds from the database. SetUp logs in contact 16 and adds one library type, so 16 is the
 * id expected in audit columns the dialog writes.
 */
#include "EditDialogFixture.h"

#include "core/Sections.h"
#include "framework/TfrmSectionEditItemTemplate.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"

#include <QTest>

namespace vcrm::test {
namespace {

constexpr int kLibrarySection = 10; // cm_LibraryItem, with the audit columns

// A library item editor: Name (required), Code and the type's id.
class LibraryItemDialog : public TfrmSectionEditItemTemplate
{
public:
    LibraryItemDialog()
    {
        setObjectName(QStringLiteral("frmLibraryItemEdit"));
        edtName = new QLineEdit(pnlControls());
        edtName->setObjectName(QStringLiteral("edtName"));
        new LineEditBinding(edtName, dsMainEdit(), QStringLiteral("Name"));
        edtCode = new QLineEdit(pnlControls());
        new LineEditBinding(edtCode, dsMainEdit(), QStringLiteral("Code"));
        edtType = new QLineEdit(pnlControls());
        new LineEditBinding(edtType, dsMainEdit(), QStringLiteral("LibraryType_id"));
        auto* layout = new QVBoxLayout(pnlControls());
        layout->addWidget(edtName);
        layout->addWidget(edtCode);
        layout->addWidget(edtType);
        // Being listed here is what makes an empty name stop OK. Code and type are left out, so a
        // record without either of them can be stored.
        RequiredControls().append(edtName);
    }
    QLineEdit* edtName;
    QLineEdit* edtCode;
    QLineEdit* edtType;
};

class SectionEditItemTest : public EditDialogFixture
{
protected:
    void SetUp() override
    {
        EditDialogFixture::SetUp();
        login(16, false);
        exec("insert into cm_LibraryType (Name) values ('Books')");
        bookType = scalar(QStringLiteral("select id from cm_LibraryType where Name = 'Books'")).toLongLong();
    }

    // The frame's calling order; the statement names the record by id.
    std::unique_ptr<LibraryItemDialog> open(int mode, qint64 id, bool readOnly = false,
                                            const QStringList& names = {}, const QVariantList& values = {})
    {
        auto dialog = std::make_unique<LibraryItemDialog>();
        dialog->SetSection(kLibrarySection, nullptr);
        dialog->SetDefaultValues(names, values);
        // For an insert the id is -1, which matches no row, so the data set opens empty and the
        // single record it then holds is the new one.
        dialog->SetSQL(QStringLiteral("select * from cm_LibraryItem where id = %1").arg(id));
        dialog->SetRecordId(id);
        dialog->Open(mode);
        // The dialog is read-only until told otherwise; passing readOnly as true leaves that
        // default in place rather than setting it.
        if (!readOnly)
            dialog->SetReadOnly(false);
        return dialog;
    }
    void type(QLineEdit* edit, const QString& text)
    {
        // Selecting first makes the typed keys replace the old text. Clearing needs the Delete
        // key, since keyClicks with an empty string sends nothing and the old text would stay.
        edit->selectAll();
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Delete);
        else
            QTest::keyClicks(edit, text);
    }
    QStringList row(qint64 id)
    {
        // A null operand makes the whole || result null, so each nullable column goes through
        // coalesce: a missing code becomes empty and a missing id 0, as in New|C|15|16|0 for an
        // item without a type.
        return column(QStringLiteral("select Name || '|' || coalesce(Code, '') || '|' || "
                                     "coalesce(RecordCreator_id, 0) || '|' || coalesce(RecordModifier_id, 0) "
                                     "|| '|' || coalesce(LibraryType_id, 0) from cm_LibraryItem where id = %1")
                          .arg(id));
    }

    qint64 bookType = 0;
};

TEST_F(SectionEditItemTest, InsertStartsWithTheDefaultsAndStoresTheNewId)
{
    auto dialog = open(TfrmSectionEditItemTemplate::emInsert, -1, false,
                       {QStringLiteral("Name"), QStringLiteral("LibraryType_id")}, {QStringLiteral("Manual"), bookType});
    EXPECT_EQ(dialog->GetDataSet().recordCount(), 1);
    const ModalRun run = driveModal(*dialog, [&] {
        EXPECT_EQ(dialog->edtName->text(), QStringLiteral("Manual"));
        type(dialog->edtCode, QStringLiteral("M-1"));
        dialog->btnOK()->click();
    });
    EXPECT_EQ(run.result, ModalResult::mrOk);
    // The id was -1 at opening, so a positive value shows that the dialog took over the one the
    // database assigned.
    ASSERT_GT(dialog->RecordId(), 0);
    EXPECT_EQ(row(dialog->RecordId()), QStringList({QStringLiteral("Manual|M-1|16|16|%1").arg(bookType)}));
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join('|').toStdString();
}

TEST_F(SectionEditItemTest, FailedWriteKeepsTheInputAndOkAgainInsertsOnce)
{
    // no such type (one another user deleted): the database refuses the row,
    // and the type's box is where the user chooses another
    auto dialog = open(TfrmSectionEditItemTemplate::emInsert, -1, false, {QStringLiteral("LibraryType_id")}, {987654});
    const ModalRun run = driveModal(*dialog, [&] {
        type(dialog->edtName, QStringLiteral("Atlas"));
        dialog->btnOK()->click();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->edtName->text(), QStringLiteral("Atlas"));
        ASSERT_EQ(boxes.texts().size(), 1);
        EXPECT_TRUE(boxes.texts().first().contains(QStringLiteral("deleted by another user")))
            << boxes.texts().first().toStdString();
        // The valid type is set through the field, not typed into the box. The name is not entered
        // again, so the stored Atlas comes from the input made before the failure.
        dialog->GetDataSet().fieldByName(QStringLiteral("LibraryType_id")).setValue(bookType);
        dialog->btnOK()->click();
    });
    EXPECT_EQ(run.result, ModalResult::mrOk);
    EXPECT_FALSE(run.stayedOpen);
    // One row after two presses of OK: the refused attempt left nothing behind and the second did
    // not insert twice.
    EXPECT_EQ(count(QStringLiteral("cm_LibraryItem")), 1);
    EXPECT_EQ(row(dialog->RecordId()), QStringList({QStringLiteral("Atlas||16|16|%1").arg(bookType)}));
}

TEST_F(SectionEditItemTest, EditWritesTheChangeAndKeepsTheId)
{
    // Creator 15 differs from the logged-in 16, so the row read back tells a creator that was kept
    // from a modifier that was rewritten.
    exec("insert into cm_LibraryItem (Name, Code, RecordCreator_id) values ('Old', 'C', 15)");
    const qint64 id = scalar(QStringLiteral("select id from cm_LibraryItem")).toLongLong();
    auto dialog = open(TfrmSectionEditItemTemplate::emEdit, id);
    const ModalRun run = driveModal(*dialog, [&] {
        EXPECT_EQ(dialog->edtName->text(), QStringLiteral("Old"));
        type(dialog->edtName, QStringLiteral("New"));
        dialog->btnOK()->click();
    });
    EXPECT_EQ(run.result, ModalResult::mrOk);
    EXPECT_EQ(dialog->RecordId(), id);
    EXPECT_EQ(row(id), QStringList({QStringLiteral("New|C|15|16|0")}));
    EXPECT_EQ(count(QStringLiteral("cm_LibraryItem")), 1);
}

TEST_F(SectionEditItemTest, EmptyRequiredControlIsNamedAndTheDialogStaysOpen)
{
    auto dialog = open(TfrmSectionEditItemTemplate::emInsert, -1);
    const ModalRun run = driveModal(*dialog, [&] {
        type(dialog->edtCode, QStringLiteral("X"));
        dialog->btnOK()->click();
    });
    EXPECT_TRUE(run.stayedOpen);
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts().first().contains(QStringLiteral("'UNKNOWN FIELD'"))) << boxes.texts().first().toStdString();
    EXPECT_EQ(count(QStringLiteral("cm_LibraryItem")), 0);
}

TEST_F(SectionEditItemTest, ReadOnlyUnlessToldOtherwiseAndDefaultsMustPair)
{
    auto dialog = open(TfrmSectionEditItemTemplate::emInsert, -1, true);
    // Both flags start with the opposite of what is expected, so the checks fail if the lambda
    // never runs.
    bool okEnabled = true;
    bool nameReadOnly = false;
    driveModal(*dialog, [&] {
        okEnabled = dialog->btnOK()->isEnabled();
        nameReadOnly = dialog->edtName->isReadOnly();
    });
    EXPECT_FALSE(okEnabled);
    EXPECT_TRUE(nameReadOnly);
    EXPECT_THROW(dialog->SetDefaultValues({QStringLiteral("Name")}, {}), Error);
    // a copy keeps the given values; the id field is a plain local integer
    EXPECT_EQ(dialog->GetDataSet().fieldByName(QStringLiteral("id")).tag(), 0);
    EXPECT_EQ(dialog->GetDataSet().fieldByName(QStringLiteral("Name")).tag(), kWrittenFieldTag);
    EXPECT_FALSE(dialog->Loading());
}

} // namespace
} // namespace vcrm::test
