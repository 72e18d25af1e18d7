// The older sections' frame as a section uses it: the section makes its
// columns, then the frame restores the layout and the grid mode under the
// section's key; the current-row hook keeps the edit right of the row; the
// left column keeps its panels' state; a printed list carries its caption.
#include "TemplateFixture.h"

#include "controls/TWebPanel.h"
#include "controls/TWebStyleButton.h"
#include "controls/WebPanelStateStore.h"
#include "core/TStorage.h"
#include "framework/templates/TfmInnerTemplate.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/DataGridReportLink.h"
#include "platform/store/Registry.h"
#include "support/MouseDrag.h"

#include <QApplication>
#include <QHeaderView>
#include <QPrintPreviewDialog>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <functional>

namespace vcrm::test {

namespace {

// A companies list the way an older section builds one.
class CompanyList : public TfmInnerTemplate
{
public:
    CompanyList(QWidget* owner, DataSet* data)
        : TfmInnerTemplate(owner, QStringLiteral("fmCompanyList"))
    {
        for (const char* field : {"id", "Name"}) {
            GridColumn column;
            column.fieldName = QString::fromLatin1(field);
            grdData()->addColumn(column);
        }
        dsMain()->setDataSet(data);
        RightsTable = QStringLiteral("cm_admCompanyRight");
    }
    void RecordChanged() override
    {
        rows << QStringLiteral("%1 %2").arg(GetCurrentId()).arg(RecordEditable ? "rw" : "r");
    }
    QStringList rows;    // each RecordChanged: the id and the edit right seen then
    QStringList details; // each details call: id and editable flag
    std::function<void(GridCellStyle&)> styler; // the section's own cell styling

protected:
    void CurrentRecordChanged(bool Editable, qint64 Id) override
    {
        details << QStringLiteral("%1:%2").arg(Id).arg(Editable ? "rw" : "r");
    }
    void StyleDataCell(GridCellStyle& Cell) override
    {
        if (styler)
            styler(Cell);
    }
};

// User 15 on the companies: 100 read only, 101 a write right of his own, 102
// read and write through his group 7.
class InnerSectionTest : public RightsFixture
{
protected:
    void SetUp() override
    {
        RightsFixture::SetUp();
        Registry::setDefaultFileName(m_appDir.filePath(QStringLiteral("registry.ini")));
        TStorage::installWebPanelStateStore();
        exec("insert into cm_admCompanyRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) values "
             "(100, 15, null, 1, 0), (101, 15, null, 0, 1), (102, null, 7, 1, 1)");
        table = std::make_unique<SqlQuery>(&db());
        table->setSql(QStringLiteral("select id, Name from cm_Company order by id"));
        table->open();
        host = std::make_unique<QWidget>();
        new QVBoxLayout(host.get());
    }
    void TearDown() override
    {
        frame.reset();
        host.reset();
        table.reset();
        setWebPanelStateStore(nullptr);
        Registry::setDefaultFileName(QString());
        RightsFixture::TearDown();
    }

    CompanyList& make(bool initialize = true, const QString& layoutKey = QString())
    {
        frame = std::make_unique<CompanyList>(host.get(), table.get());
        if (initialize)
            frame->Initialize(layoutKey);
        return *frame;
    }
    int nameWidth() const { return frame->grdData()->columnWidth(frame->grdData()->columnOfField(QStringLiteral("Name"))); }

    std::unique_ptr<SqlQuery> table;
    std::unique_ptr<QWidget> host;
    std::unique_ptr<CompanyList> frame;
};

TEST_F(InnerSectionTest, LayoutAndModeSurviveCloseAndReopen)
{
    {
        CompanyList& f = make();
        f.grdData()->setColumnWidth(f.grdData()->columnOfField(QStringLiteral("Name")), 333);
        f.iMode()->click();
        ASSERT_TRUE(f.grdData()->isSimpleMode());
        frame.reset(); // stores
    }
    // a frame closed before its second step leaves the stored layout alone
    make(false);
    EXPECT_EQ(nameWidth(), 100);
    frame.reset();

    CompanyList& again = make(false);
    EXPECT_EQ(nameWidth(), 100); // the designed layout until the columns are there
    again.Initialize();
    EXPECT_EQ(nameWidth(), 333);
    EXPECT_TRUE(again.grdData()->isSimpleMode());
    EXPECT_EQ(again.iMode()->toolTip(), QStringLiteral("Set Advanced mode"));

    // under the frame's and the grid's names, below the program's settings
    Registry registry;
    ASSERT_TRUE(registry.openKey(TStorage::defaultRoot() + QStringLiteral("\\fmCompanyList\\grdData\\Columns\\Name"),
                                 false));
    EXPECT_EQ(registry.readInteger(QStringLiteral("Width")), 333);
    registry.closeKey();

    // a section naming another key reads that one
    make(true, QStringLiteral("Company\\grdShared"));
    EXPECT_EQ(nameWidth(), 100);
    EXPECT_FALSE(frame->grdData()->isSimpleMode());
    EXPECT_EQ(frame->LayoutKey(), QStringLiteral("Company\\grdShared"));
}

TEST_F(InnerSectionTest, ModeButtonHintSaysWhatTheNextClickDoes)
{
    CompanyList& f = make();
    host->resize(700, 400);
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    EXPECT_EQ(f.iMode()->toolTip(), QStringLiteral("Set Simple mode"));
    f.iMode()->click();
    EXPECT_EQ(f.iMode()->toolTip(), QStringLiteral("Set Advanced mode"));
    f.iMode()->click();
    EXPECT_EQ(f.iMode()->toolTip(), QStringLiteral("Set Simple mode"));

    // the grid leaves simple mode by itself when it cannot sort page by page
    // (a list without a key)
    f.grdData()->setKeyField(QString());
    f.iMode()->click();
    QHeaderView* header = f.grdData()->view()->header();
    const int name = f.grdData()->columnOfField(QStringLiteral("Name"));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(name) + 5, header->height() / 2));
    ASSERT_FALSE(f.grdData()->isSimpleMode());
    EXPECT_EQ(f.iMode()->toolTip(), QStringLiteral("Set Simple mode"));
}

TEST_F(InnerSectionTest, EveryRowChangeRecomputesTheEditRightOnce)
{
    CompanyList& f = make();
    // the first row is there once the frame is set up
    EXPECT_EQ(f.rows, QStringList{"100 r"});
    EXPECT_FALSE(f.btnDelete()->isEnabled());
    EXPECT_TRUE(f.btnEdit()->isEnabled());

    const struct
    {
        qint64 id;
        const char* seen;
        bool canDelete;
    } moves[] = {{101, "101 rw", true}, {102, "102 rw", true}, {100, "100 r", false}};
    for (const auto& move : moves) {
        const int before = int(f.rows.size());
        ASSERT_TRUE(f.grdData()->locateKey(move.id));
        ASSERT_EQ(f.rows.size(), before + 1) << move.id;
        EXPECT_EQ(f.rows.last(), QString::fromLatin1(move.seen));
        EXPECT_EQ(f.btnDelete()->isEnabled(), move.canDelete) << move.id;
    }
    // the same row again is no change; a refresh reads the row again
    f.grdData()->locateKey(100);
    table->first();
    EXPECT_EQ(f.rows.size(), 4);
    f.RefreshKeepPosition();
    EXPECT_EQ(f.rows.size(), 5);
    EXPECT_EQ(f.GetCurrentId(), 100);

    // what a details panel is given: the id (0 without a row) and the flag
    EXPECT_EQ(f.details.last(), QStringLiteral("100:r"));
    table->close();
    EXPECT_EQ(f.details.last(), QStringLiteral("0:r"));
    table->open();
    EXPECT_EQ(f.details.last(), QStringLiteral("100:r"));

    // an administrator may change every record
    login(5, true);
    f.grdData()->locateKey(101);
    f.grdData()->locateKey(100);
    EXPECT_EQ(f.rows.last(), QStringLiteral("100 rw"));
    EXPECT_TRUE(f.btnDelete()->isEnabled());
}

TEST_F(InnerSectionTest, WithoutARightsTableTheSectionsFlagStays)
{
    CompanyList& f = make(false);
    f.RightsTable.clear();
    f.RecordEditable = true; // a list of the user's own notes
    f.Initialize();
    f.grdData()->locateKey(101);
    EXPECT_EQ(f.rows, (QStringList{"100 rw", "101 rw"}));
    EXPECT_TRUE(f.btnDelete()->isEnabled());
}

TEST_F(InnerSectionTest, GroupRowsDarkenWithTheirLevelAndTheSectionStylesOnTop)
{
    EXPECT_EQ(TfmInnerTemplate::grdDataGetLevelColor(0), QColor(235, 235, 235));
    EXPECT_EQ(TfmInnerTemplate::grdDataGetLevelColor(2), QColor(215, 215, 215));
    CompanyList& f = make();
    // the section sees each cell after the template's colours and adds its own
    QColor seen;
    f.styler = [&](GridCellStyle& cell) {
        seen = cell.background;
        if (cell.rowKind == GridRowKind::Data && f.grdData()->valueAt(cell.sourceRow, "id").toInt() == 101)
            cell.textColor = Qt::red;
    };
    QAbstractItemModel* model = f.grdData()->view()->model();
    const GridCellStyle third = f.grdData()->cellStyle(model->index(2, 1), false); // not the focused row
    EXPECT_EQ(seen, QColor(0xF2, 0xF2, 0xF2)) << "the stripe of the row was there already";
    EXPECT_EQ(third.background, QColor(0xF2, 0xF2, 0xF2));
    EXPECT_NE(third.textColor, QColor(Qt::red));
    EXPECT_EQ(f.grdData()->cellStyle(model->index(1, 1), false).textColor, QColor(Qt::red));

    f.grdData()->groupByColumn(f.grdData()->columnOfField(QStringLiteral("Name")));
    const QModelIndex group = model->index(1, 0);
    ASSERT_EQ(group.data(GridRole::RowKind).toInt(), int(GridRowKind::Group));
    EXPECT_EQ(f.grdData()->cellStyle(group, false).background, QColor(235, 235, 235));
    EXPECT_EQ(seen, QColor(235, 235, 235));
}

TEST_F(InnerSectionTest, LeftPanelsKeepTheirStateBelowTheActions)
{
    int dragged = 0;
    {
        CompanyList& f = make();
        TWebPanel* groups = f.AddLeftPanel(QStringLiteral("Groups"), QStringLiteral("CompanyList\\Groups"));
        TWebPanel* filter = f.AddLeftPanel(QStringLiteral("Filter"), QStringLiteral("CompanyList\\Filters"));
        EXPECT_EQ(filter->caption(), QStringLiteral(" Filter"));
        // top to bottom: actions, the panels in the order added, additional
        ASSERT_EQ(f.spActions()->count(), 4);
        EXPECT_EQ(f.spActions()->widget(0), f.pnlActions());
        EXPECT_EQ(f.spActions()->widget(1), groups);
        EXPECT_EQ(f.spActions()->widget(2), filter);
        EXPECT_EQ(f.spActions()->widget(3), f.pnlAdditional());
        host->resize(700, 600);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        filter->setOpened(false);
        // the user drags the handle below the groups down
        ASSERT_TRUE(test::dragSplitterHandle(f.spActions(), 2, 30));
        dragged = groups->openHeight();
        frame.reset();
    }
    CompanyList& again = make();
    TWebPanel* groups = again.AddLeftPanel(QStringLiteral("Groups"), QStringLiteral("CompanyList\\Groups"));
    TWebPanel* filter = again.AddLeftPanel(QStringLiteral("Filter"), QStringLiteral("CompanyList\\Filters"));
    EXPECT_FALSE(filter->opened());
    EXPECT_TRUE(groups->opened());
    EXPECT_EQ(groups->openHeight(), dragged);
}

TEST_F(InnerSectionTest, PrintedListIsTitledWithTheSectionCaption)
{
    login(5, true);
    CompanyList& f = make();
    f.SetCaption(QStringLiteral("Companies"));
    EXPECT_EQ(printedTitle([&] { f.btnPrint()->click(); }), QStringLiteral("Companies"));
}

} // namespace
} // namespace vcrm::test
