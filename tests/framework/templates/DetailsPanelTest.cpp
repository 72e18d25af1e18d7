// The details panel of both section templates: pages from the section and
// from the registry, each made on first show and told the record only while
// active, the user's order and visibility of the pages, and the message
// strip.
#include "TemplateFixture.h"

#include "controls/TWebPageControl.h"
#include "controls/TWebPanel.h"
#include "controls/TWebTabSheet.h"
#include "core/PageControlLayout.h"
#include "core/ServiceRoutines.h"
#include "core/TfrmPageControlProperties.h"
#include "framework/templates/DetailPageRegistry.h"
#include "framework/templates/IDetailPage.h"
#include "framework/templates/TDetailsPanel.h"
#include "framework/templates/TMessageStrip.h"
#include "framework/templates/TfmInnerTemplate.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/MemTable.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"
#include "platform/script/ScriptEngine.h"
#include "platform/store/Registry.h"
#include "support/TempDir.h"

#include <QLabel>
#include <QListWidget>
#include <QSplitter>

#include <map>

namespace vcrm::test {
namespace {

using Told = QList<QPair<bool, qint64>>;

// What happened to one page: how often its content was made, and each
// record it was told.
struct PageLog
{
    // Starts at zero because asking PageLogs for an unknown key creates an empty log, so a page
    // whose factory never ran reads as made 0 times.
    int made = 0;
    Told told;
};

// Both the widget and the page interface in one object. What it records goes to a log outside
// itself, so the counts can still be read after the page has been destroyed with its frame.
class RecordingPage : public QLabel, public IDetailPage
{
public:
    RecordingPage(QWidget* parent, PageLog& log) : QLabel(parent), m_log(log) { ++m_log.made; }
    QWidget* Widget() override { return this; }
    void ShowRecord(bool Editable, qint64 Id) override
    {
        m_log.told << qMakePair(Editable, Id);
        setText(QStringLiteral("record %1").arg(Id));
    }

private:
    // Held by reference, so the log has to outlive the page. Both fixtures declare their PageLogs
    // before the host and the frame, which are therefore destroyed first.
    PageLog& m_log;
};

// Hands out page factories and keeps one log for each page key. The factories hold references into
// the map; std::map keeps these valid while other keys are added, but clearing it leaves every
// factory made earlier dangling.
class PageLogs
{
public:
    TDetailPageFactory page(int section, const char* key, const char* caption, int order)
    {
        // The log is created here, when the factory is described, not when the page is made. Two
        // descriptions with the same key share one log.
        PageLog& log = logs[QString::fromLatin1(key)];
        return {section, QString::fromLatin1(key), QString::fromLatin1(caption), order,
                [&log](TWebTabSheet& sheet) { return new RecordingPage(&sheet, log); }};
    }
    PageLog& operator[](const char* key) { return logs[QString::fromLatin1(key)]; }
    std::map<QString, PageLog> logs;
};

// Captions in tab order, with a star after each hidden tab: a shown Notes before a hidden Phones
// gives "Notes", "Phones*".
QStringList tabs(const TWebPageControl& pc)
{
    QStringList out;
    for (int i = 0; i < pc.pageCount(); ++i)
        out << pc.page(i)->caption() + (pc.page(i)->tabVisible() ? QString() : QStringLiteral("*"));
    return out;
}

// ---- the older sections' template

class InnerSection : public TfmInnerTemplate
{
public:
    InnerSection(QWidget* owner, DataSet* data, PageLogs& pages)
        : TfmInnerTemplate(owner, QStringLiteral("fmCompany"))
    {
        dsMain()->setDataSet(data);
        // The section's own pages carry section 0 and are shown all the same, while registered
        // pages have to match the 1 passed here. Orders 10 and 30 leave room for a registered page
        // at 20 to land between them.
        CreateDetailsPanel(1, {pages.page(0, "tsPhones", "Phones", 10), pages.page(0, "tsNotes", "Notes", 30)});
    }
};

class InnerDetailsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loadProgramDictionary();
        // Points the registry at a file in the temporary directory. A layout saved by one frame is
        // thus found by the next frame of the same test, but not by another test with its own
        // directory.
        Registry::setDefaultFileName(dir.filePath(QStringLiteral("registry.ini")));
        // The registered pages outlive a single test, and their factories refer to this fixture's
        // logs. They are cleared here and again in TearDown so that no factory is left pointing at
        // destroyed logs.
        ClearDetailPages();
        table.createDataSet({{"id", FieldType::Integer}, {"Name", FieldType::String}});
        table.open();
        host = std::make_unique<QWidget>();
        new QVBoxLayout(host.get());
    }
    void TearDown() override
    {
        // The frame was given the host as its owner, so it is destroyed first, while that host
        // still exists.
        frame.reset();
        host.reset();
        ClearDetailPages();
        Registry::setDefaultFileName(QString());
    }
    InnerSection& make()
    {
        // Without this reset the new section would be constructed while the old one was still
        // alive, because the assignment below destroys the old one last.
        frame.reset();
        frame = std::make_unique<InnerSection>(host.get(), &table, pages);
        // Collects what the section's scripts say with ShowMessage, so a test can count how often
        // a script hook ran.
        frame->GetScripter().setMessageHandler([this](const QString& text) { heard << text; });
        return *frame;
    }
    TWebPageControl& pc() { return *frame->pcDetail(); }
    TDetailsPanel& panel() { return *frame->DetailsPanel(); }

    TempAppDir dir;
    MemTable table;
    PageLogs pages;
    std::unique_ptr<QWidget> host;
    std::unique_ptr<InnerSection> frame;
    QStringList heard;
};

TEST_F(InnerDetailsTest, PagesAreMadeOnFirstShowAndOnlyTheActiveOneFollowsTheRecord)
{
    // another subsystem's page sits between the section's own by its order;
    // a page of another section stays there
    RegisterDetailPage(pages.page(1, "tsDocuments", "Documents", 20));
    RegisterDetailPage(pages.page(2, "tsContactOnly", "Contact only", 0));
    InnerSection& f = make();
    // Orders 10, 20 and 30 give this sequence. The page for section 2 has order 0 and would come
    // first if the section number were not respected.
    EXPECT_EQ(tabs(pc()), (QStringList{"Phones", "Documents", "Notes"}));
    // on the captioned History panel, below the grid
    ASSERT_NE(f.wpDetail(), nullptr);
    EXPECT_TRUE(f.wpDetail()->isAncestorOf(&pc()));
    EXPECT_EQ(f.wpDetail()->caption(), u' ' + TranslateText(QStringLiteral("History")));
    EXPECT_EQ(f.wpDetail()->parentWidget()->objectName(), QStringLiteral("spDetail"));
    EXPECT_EQ(f.wpDetail()->parentWidget(), f.pnlGridAndButtons()->parentWidget());
    EXPECT_EQ(pages["tsContactOnly"].made, 0);

    // the first page is the active one: made and told there is no record yet
    EXPECT_EQ(pages["tsPhones"].made, 1);
    EXPECT_EQ(pages["tsPhones"].told, (Told{{false, 0}}));
    EXPECT_EQ(pages["tsDocuments"].made, 0);
    EXPECT_EQ(panel().Content(QStringLiteral("tsDocuments")), nullptr);

    panel().RecordChanged(true, 7);
    // qMakePair takes its types from its arguments, so the cast is needed to get the same pair
    // type as the entries of Told.
    EXPECT_EQ(pages["tsPhones"].told.last(), qMakePair(true, qint64(7)));
    EXPECT_EQ(pages["tsDocuments"].made, 0); // inactive pages are neither made nor told

    // a page made active is made and told the record once
    f.SetScriptText(QStringLiteral("procedure OnDetailsPageChange; begin ShowMessage('page'); end;"));
    // The script is set before the switch so that its hook is heard. The panel has kept record 7
    // from the earlier call and passes it to the page it makes now.
    pc().setActivePage(panel().Page(QStringLiteral("tsDocuments")));
    EXPECT_EQ(pages["tsDocuments"].made, 1);
    // Comparing the whole list, not just its last entry, proves that making the page and
    // activating it do not tell it the record twice.
    EXPECT_EQ(pages["tsDocuments"].told, (Told{{true, 7}}));
    EXPECT_EQ(heard, QStringList{QStringLiteral("page")});

    // row changes reach the active page only
    const int phonesTold = int(pages["tsPhones"].told.size());
    panel().RecordChanged(false, 8);
    panel().RecordChanged(true, 9);
    EXPECT_EQ(pages["tsDocuments"].told, (Told{{true, 7}, {false, 8}, {true, 9}}));
    EXPECT_EQ(pages["tsPhones"].told.size(), phonesTold);

    // back on a page made before: kept, and told the record of now
    pc().setActivePage(panel().Page(QStringLiteral("tsPhones")));
    EXPECT_EQ(pages["tsPhones"].made, 1);
    EXPECT_EQ(pages["tsPhones"].told.last(), qMakePair(true, qint64(9)));
    EXPECT_EQ(pages["tsPhones"].told.size(), phonesTold + 1);

    // without a record (the list's -1 or none) the page gets 0 and may not edit
    panel().RecordChanged(true, -1);
    // The caller passed true, yet the page hears false: an id of -1 becomes 0 and editing is
    // switched off with it.
    EXPECT_EQ(pages["tsPhones"].told.last(), qMakePair(false, qint64(0)));
    panel().RecordChanged(true, 0);
    EXPECT_EQ(pages["tsPhones"].told.last(), qMakePair(false, qint64(0)));
    EXPECT_EQ(pages["tsNotes"].made, 0);
    // One message for each of the two page switches. The four RecordChanged calls made since the
    // script was set added none.
    EXPECT_EQ(heard.size(), 2);
}

TEST_F(InnerDetailsTest, TheTemplatesCurrentRowHookTellsTheActivePageTheRecord)
{
    // the section's own rows moving, with no call of the panel by the section
    CurrentUserIsAdmin = true;
    for (const qint64 id : {41, 42}) {
        table.append();
        table.fieldByName(QStringLiteral("id")).setValue(qlonglong(id));
        table.fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("row"));
        table.post();
    }
    // Appending leaves the cursor on the last row, 42. Going back to 41 makes the later step to 42
    // a real row change.
    table.first();
    InnerSection& f = make();
    f.Initialize();
    EXPECT_EQ(pages["tsPhones"].told.last(), qMakePair(true, qint64(41)));
    table.next();
    EXPECT_EQ(pages["tsPhones"].told.last(), qMakePair(true, qint64(42)));
    table.close();
    // Closing the table leaves no current row, which reaches the page as record 0 without editing.
    EXPECT_EQ(pages["tsPhones"].told.last(), qMakePair(false, qint64(0)));
    // The flag is global and would carry over into later tests. The checks above are EXPECTs,
    // which do not leave the test early, so a failed one still gets here.
    CurrentUserIsAdmin = false;
}

TEST_F(InnerDetailsTest, OrderAndVisibilityOfThePagesAreKeptUnderTheFramesKey)
{
    RegisterDetailPage(pages.page(1, "tsDocuments", "Documents", 20));
    make();
    // The last part but one is the name the section passed to its base class, so each frame name
    // has a layout of its own.
    EXPECT_EQ(panel().LayoutKey(), QStringLiteral("\\Software\\Vantorell\\Q&R\\fmCompany\\Pages"));

    // the customize dialog: Notes first, Phones hidden
    TfrmPageControlProperties& form = pageControlPropertiesForm(frame.get());
    form.setRegistryKey(panel().LayoutKey());
    form.fillPages(pc());
    QListWidget* list = form.pageList();
    // The list starts as Phones, Documents, Notes. Taking row 2 and inserting it at 0 gives Notes,
    // Phones, Documents, so row 1 in the next line is Phones.
    list->insertItem(0, list->takeItem(2));
    list->item(1)->setCheckState(Qt::Unchecked);
    form.applyTo(pc());
    // The frame goes before the logs are cleared, since its pages still hold references to them.
    frame.reset();

    // the next start: fresh logs, and the module registers again (the page
    // replaces its first registration)
    pages.logs.clear();
    // Registering again is required, not just realistic: the factory registered earlier refers to
    // a log that the clear has destroyed.
    RegisterDetailPage(pages.page(1, "tsDocuments", "Documents", 20));
    make();
    EXPECT_EQ(tabs(pc()), (QStringList{"Notes", "Phones*", "Documents"}));
    // the hidden page is never made; the first showing one is
    EXPECT_EQ(pc().activePage(), panel().Page(QStringLiteral("tsNotes")));
    EXPECT_EQ(pages["tsPhones"].made, 0);
    EXPECT_EQ(pages["tsNotes"].made, 1);
    Registry registry;
    ASSERT_TRUE(registry.openKey(panel().LayoutKey(), false));
    // The hidden page is stored by its caption, not by its key tsPhones.
    EXPECT_EQ(registry.readString(QStringLiteral("B-Unvisible")), QStringLiteral("Phones"));
}

TEST_F(InnerDetailsTest, MessageStripAboveTheGridShowsAndHidesItsText)
{
    InnerSection& f = make();
    TMessageStrip& strip = f.MessageStrip();
    EXPECT_EQ(&strip, &f.MessageStrip()); // made once
    EXPECT_EQ(f.pnlGridAndButtons()->layout()->indexOf(&strip), 0);
    // The host is not shown in this fixture, so isVisible would be false either way. isHidden
    // tells whether the strip itself was hidden.
    EXPECT_TRUE(strip.isHidden());
    strip.ShowMessage(QStringLiteral("Set a filter to see the companies"));
    EXPECT_FALSE(strip.isHidden());
    EXPECT_EQ(strip.lblMessage()->text(), QStringLiteral("Set a filter to see the companies"));
    strip.ShowMessage(QString());
    EXPECT_TRUE(strip.isHidden());
}

// ---- the newer sections' template

class SectionDetailsTest : public SectionDataFixture
{
protected:
    void SetUp() override
    {
        SectionDataFixture::SetUp();
        login(5, true);
        m_storage = std::make_unique<TStorage>(TStorage::defaultRoot());
        Storage = m_storage.get();
        ClearDetailPages();
    }
    void TearDown() override
    {
        section.reset();
        host.reset();
        ClearDetailPages();
        // The global pointer does not own the storage, so it is cleared before the object goes.
        // The section was destroyed above while the storage was still in place.
        Storage = nullptr;
        m_storage.reset();
        SectionDataFixture::TearDown();
    }
    // Pass false to get a section that is initialized and shown but not yet activated, so that the
    // test can choose the active page first. The caller then has to set EditFormClass and call
    // Activate itself.
    TestSection& build(bool activate = true)
    {
        // The old section must go before its host is replaced below. References returned by an
        // earlier build are invalid from here on.
        section.reset();
        host = std::make_unique<QWidget>();
        new QVBoxLayout(host.get());
        section = std::make_unique<TestSection>(host.get(), QStringLiteral("Library\\5"), 10);
        section->Initialize();
        if (activate) {
            section->Data()->EditFormClass = [](QWidget* owner) {
                return std::make_unique<TfrmSectionEditItemTemplate>(owner);
            };
            section->Activate();
        }
        section->ShowIn(host.get());
        return *section;
    }

    std::unique_ptr<TStorage> m_storage;
    PageLogs pages;
    std::unique_ptr<QWidget> host;
    std::unique_ptr<TestSection> section;
};

TEST_F(SectionDetailsTest, ARegisteredPageJoinsTheSectionAndFollowsItsCurrentRecord)
{
    RegisterDetailPage(pages.page(10, "tsLoans", "Loans", 5));
    RegisterDetailPage(pages.page(10, "tsReviews", "Reviews", 6));
    TestSection& s = build(false);
    TDetailsPanel* panel = s.DetailsPanel();
    ASSERT_NE(panel, nullptr);
    TWebTabSheet* loans = panel->Page(QStringLiteral("tsLoans"));
    ASSERT_NE(loans, nullptr);
    EXPECT_EQ(loans->pageControl(), s.pcDetails());
    EXPECT_EQ(loans->caption(), QStringLiteral("Loans"));
    // nothing is made while the section is still being set up
    EXPECT_EQ(pages["tsLoans"].made + pages["tsReviews"].made, 0);

    s.Data()->EditFormClass = [](QWidget* owner) { return std::make_unique<TfrmSectionEditItemTemplate>(owner); };
    // Chosen before Activate, so that Loans is the page whose content gets made when the section
    // starts to work.
    s.SetActiveDetailsPage(loans);
    s.Activate();
    EXPECT_EQ(pages["tsLoans"].made, 1);
    ASSERT_FALSE(pages["tsLoans"].told.isEmpty());
    EXPECT_EQ(pages["tsLoans"].told.last(), qMakePair(true, s.Data()->GetCurrentId()));

    // a row change tells the active page; the page not shown is not made
    ASSERT_TRUE(s.Data()->LocateId(gamma));
    EXPECT_EQ(pages["tsLoans"].told.last(), qMakePair(true, gamma));
    s.SetReadOnly(true);
    // Turning on read-only tells the page the same record again, now with editing off, without any
    // row change.
    EXPECT_EQ(pages["tsLoans"].told.last(), qMakePair(false, gamma));
    EXPECT_EQ(pages["tsReviews"].made, 0);

    // switching pages: the new page is told once, the old one no more
    const int loansTold = int(pages["tsLoans"].told.size());
    s.SetActiveDetailsPage(panel->Page(QStringLiteral("tsReviews")));
    // The new page is made under the read-only state set above, so the first thing it hears is
    // already false.
    EXPECT_EQ(pages["tsReviews"].told, (Told{{false, gamma}}));
    ASSERT_TRUE(s.Data()->LocateId(delta));
    EXPECT_EQ(pages["tsReviews"].told.last(), qMakePair(false, delta));
    EXPECT_EQ(pages["tsLoans"].told.size(), loansTold);
}

TEST_F(SectionDetailsTest, TheSectionKeepsThePagesOrderAndVisibilityUnderItsDetailsKey)
{
    RegisterDetailPage(pages.page(10, "tsLoans", "Loans", 5));
    RegisterDetailPage(pages.page(10, "tsReviews", "Reviews", 6));
    TestSection& s = build();
    const QString key = TStorage::defaultRoot() + QStringLiteral("\\Library\\5\\Details\\Pages");
    EXPECT_EQ(s.DetailsPanel()->LayoutKey(), key);
    QStringList before = tabs(*s.pcDetails());
    // The section may have pages of its own around these, so the position is looked up. indexOf
    // gives -1 for a missing caption, which the next check stops before it is used as an index.
    const qsizetype loans = before.indexOf(QStringLiteral("Loans"));
    ASSERT_GE(loans, 0);
    EXPECT_EQ(before.at(loans + 1), QStringLiteral("Reviews"));

    s.DetailsPanel()->Page(QStringLiteral("tsReviews"))->setPageIndex(0);
    s.DetailsPanel()->Page(QStringLiteral("tsLoans"))->setTabVisible(false);
    // The tabs were changed directly and not through the customize dialog, so the layout has to be
    // saved explicitly.
    SavePageControlLayout(*s.pcDetails(), key);
    const QStringList stored = tabs(*s.pcDetails());
    section.reset();

    TestSection& again = build();
    // The whole list is compared, so the section's own pages must also come back in the stored
    // order and visibility.
    EXPECT_EQ(tabs(*again.pcDetails()), stored);
    EXPECT_EQ(stored.first(), QStringLiteral("Reviews"));
    EXPECT_TRUE(stored.contains(QStringLiteral("Loans*")));
}

TEST_F(SectionDetailsTest, MessageStripShowsItsPictureAndTextOnlyWithAType)
{
    TestSection& s = build();
    TMessageStrip* strip = s.pnlMessageMain();
    EXPECT_TRUE(strip->isHidden()); // Initialize clears it
    s.SetMessageText(QStringLiteral("Only your own items are listed"));
    s.SetMessageType(2);
    EXPECT_FALSE(strip->isHidden());
    EXPECT_EQ(s.MessageType(), 2);
    EXPECT_FALSE(strip->imgMessage()->pixmap().isNull());
    EXPECT_EQ(s.lblInformationMessage()->text(), QStringLiteral("Only your own items are listed"));
    EXPECT_EQ(s.GetMessageText(), QStringLiteral("Only your own items are listed"));
    // Type 0 hides the strip and drops its picture even though the text was not cleared.
    s.SetMessageType(0);
    EXPECT_TRUE(strip->isHidden());
    EXPECT_TRUE(strip->imgMessage()->pixmap().isNull());
}

} // namespace
} // namespace vcrm::test
