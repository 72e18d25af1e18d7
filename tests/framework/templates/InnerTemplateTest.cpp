// The older sections' list frame over a memory table: buttons by the
// dataset's state, the current id, the script's variables and the action
// routines.
#include "core/CoreDataFixture.h"
#include "core/MessageBoxRecorder.h"

#include "controls/TWebStyleButton.h"
#include "core/ServiceRoutines.h"
#include "forms/TfrmEditTemplate.h"
#include "framework/templates/TSectionAction.h"
#include "framework/templates/TfmInnerTemplate.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/MemTable.h"
#include "platform/grid/DataGrid.h"
#include "platform/script/ScriptEngine.h"

#include <QVBoxLayout>

namespace vcrm::test {
namespace {

// Drives the list frame with no database: rows live in a MemTable, reach the frame through dsMain,
// and come out as button states, the current id and script messages. The fixture owns table, host
// and frame, and make() builds a frame over whatever rows are there. Nothing here calls
// Initialize, so the tests call UpdateButtons themselves after each change of the table or of a
// flag. The text of ShowMessage is collected in heard.
class InnerList : public TfmInnerTemplate
{
public:
    InnerList(QWidget* owner, DataSet* data) : TfmInnerTemplate(owner, QStringLiteral("fmInnerList"))
    {
        dsMain()->setDataSet(data);
    }
};

class InnerTemplateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loadProgramDictionary();
        // A program-wide flag, so TearDown sets it back; otherwise later tests would run as
        // administrator.
        CurrentUserIsAdmin = true;
        table.createDataSet({{"id", FieldType::Integer}, {"Name", FieldType::String}});
        table.open();
        host = std::make_unique<QWidget>();
        new QVBoxLayout(host.get());
    }
    void TearDown() override
    {
        // The frame goes first, because it was built with host as its owner and reads from table,
        // which outlives both as a member.
        frame.reset();
        host.reset();
        CurrentUserIsAdmin = false;
    }
    void addRow(qint64 id, const char* name)
    {
        table.append();
        table.fieldByName(QStringLiteral("id")).setValue(qlonglong(id));
        table.fieldByName(QStringLiteral("Name")).setValue(QString::fromLatin1(name));
        table.post();
    }
    InnerList& make()
    {
        frame = std::make_unique<InnerList>(host.get(), &table);
        frame->GetScripter().setMessageHandler([this](const QString& text) { heard << text; });
        return *frame;
    }

    MemTable table;
    std::unique_ptr<QWidget> host;
    std::unique_ptr<InnerList> frame;
    QStringList heard;
};

TEST_F(InnerTemplateTest, ButtonsFollowTheDatasetAndTheRights)
{
    InnerList& f = make();
    f.UpdateButtons();
    // without an edit dialog (and no columns) nothing can be added
    EXPECT_FALSE(f.btnNew()->isEnabled());
    TfrmEditTemplate dialog;
    f.EditForm = &dialog;
    f.UpdateButtons();
    // With no row the id is -1, so the three buttons that need a record stay off while New is on.
    EXPECT_EQ(f.GetCurrentId(), -1);
    EXPECT_TRUE(f.btnNew()->isEnabled());
    EXPECT_FALSE(f.btnEdit()->isEnabled());
    EXPECT_FALSE(f.btnCopy()->isEnabled());
    EXPECT_FALSE(f.btnDelete()->isEnabled());

    addRow(12, "Alpha");
    f.UpdateButtons();
    EXPECT_EQ(f.GetCurrentId(), 12);
    EXPECT_EQ(f.GetSelectedCount(), 1); // the focused row counts as one
    EXPECT_TRUE(f.btnEdit()->isEnabled());
    EXPECT_TRUE(f.btnCopy()->isEnabled());
    EXPECT_FALSE(f.btnDelete()->isEnabled()); // records may not be changed here
    f.RecordEditable = true;
    f.UpdateButtons();
    EXPECT_TRUE(f.btnDelete()->isEnabled());

    // an edit in progress disables the record buttons
    table.edit();
    f.UpdateButtons();
    for (TWebStyleButton* b : {f.btnNew(), f.btnEdit(), f.btnCopy(), f.btnDelete()})
        EXPECT_FALSE(b->isEnabled());
    table.cancel();
    EXPECT_TRUE(f.btnScript()->isVisibleTo(&f));
    // The dialog is a local of this test, while the frame lives until TearDown; clearing the
    // pointer keeps the frame from holding a destroyed form.
    f.EditForm = nullptr;
}

TEST_F(InnerTemplateTest, ScriptReadsTheSelectionAndActionsRunTheirRoutines)
{
    addRow(12, "Alpha");
    addRow(15, "Beta");
    InnerList& f = make();
    f.SetScriptText(QStringLiteral("procedure OnMailExecute; begin ShowMessage(IntToStr(SelectedID) + ' / ' + "
                                   "SelectedIDs); end;"));
    f.grdData()->locateKey(15);
    TSectionActionList list;
    TSectionAction mail(list);
    mail.SetCode(QStringLiteral("Mail"));
    f.ExecuteAction(&mail);
    // Both variables give 15: with nothing marked, the focused row alone makes up the selection,
    // and row 12 is not in it.
    EXPECT_EQ(heard, QStringList{"15 / 15"});
    EXPECT_EQ(f.GetSelectedNamesText(), QStringLiteral("'Beta'"));

    // a failing routine is shown with its name and swallowed
    f.SetScriptText(QStringLiteral("procedure OnMailExecute; begin raise Exception.Create('broken'); end;"));
    MessageBoxRecorder boxes;
    f.ExecuteAction(&mail);
    ASSERT_EQ(boxes.texts().size(), 1);
    // SetCode turns 'Mail' into MAIL, and the routine's name is put together from that. The
    // script's OnMailExecute is still found because Pascal names ignore case.
    EXPECT_TRUE(boxes.texts().at(0).contains(QStringLiteral("'OnMAILExecute'")));
    EXPECT_TRUE(boxes.texts().at(0).contains(QStringLiteral("broken")));
}

} // namespace
} // namespace vcrm::test
