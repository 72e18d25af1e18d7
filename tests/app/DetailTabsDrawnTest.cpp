// The tabs of the sections' detail pages as a user sees them while another
// program adds the records the sections show: a page opens for a record
// once the list shows one, and its tab is drawn in the colours of its state.

#include "ModalDriver.h"
#include "ProgramWalk.h"
#include "StarterProgram.h"

#include "controls/TWebPageControl.h"
#include "controls/TWebTabSheet.h"
#include "controls/TWebPanel.h"
#include "framework/templates/TfmInnerTemplate.h"
#include "framework/templates/TfmSectionTemplate.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/grid/DataGrid.h"

#include <QHash>
#include <QPaintEvent>
#include <QPointer>
#include <QTreeView>

namespace vcrm::test {
namespace {

// Keeps, for each tab of a page control, whether its page was enabled when
// the tab was last drawn.
class DrawnTabs : public QObject
{
public:
    explicit DrawnTabs(TWebPageControl* control)
        : m_control(control)
    {
        control->installEventFilter(this);
    }

    bool inView(int tab) const
    {
        const QRect r = m_control->tabRect(tab);
        return !r.isEmpty() && m_control->rect().intersects(r);
    }

    // The tabs in view drawn last in another state than their page's now.
    QStringList stale() const
    {
        QStringList tabs;
        for (int tab = 0; tab < m_control->tabCount(); ++tab) {
            TWebTabSheet* page = m_control->pageOfTab(tab);
            if (inView(tab) && m_drawn.value(page, !page->isEnabled()) != page->isEnabled())
                tabs << page->caption();
        }
        return tabs;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            for (int tab = 0; tab < m_control->tabCount(); ++tab)
                if (inView(tab) && static_cast<QPaintEvent*>(event)->region().intersects(m_control->tabRect(tab)))
                    m_drawn.insert(m_control->pageOfTab(tab), m_control->pageOfTab(tab)->isEnabled());
        return QObject::eventFilter(watched, event);
    }

private:
    TWebPageControl* m_control;
    QHash<const TWebTabSheet*, bool> m_drawn;
};

class DetailTabsDrawn : public WalkedProgram
{
};

// Every section opened on its empty list; another program then adds a
// company, a project and a campaign, and F5 on each list shows them: the
// pages that open for the record (the description) are drawn open, none
// keeps the greyed tab of the empty list. The other program deletes them
// again, and F5 draws those pages closed.
TEST_P(DetailTabsDrawn, APageOfARecordAnotherProgramAddedOrDeletedIsDrawnInItsState)
{
    ModalDriver driver(logIn);
    driver.onOther = [](QWidget* window) { dismissWindow(window); };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    // on a screen wide enough for every tab of the detail pages
    frmMain->resize(2600, 900);
    struct Opened
    {
        QString button;
        QPointer<QWidget> section;
        QPointer<TWebPageControl> details;
        QSet<const TWebTabSheet*> enabled; // as the last refresh left them
    };
    QList<Opened> opened;
    for (const QString& button : sectionOpenerButtons()) {
        frmMain->sectionButton(button)->trigger();
        QWidget* section = frmMain->CurrentSection();
        TWebPageControl* details = section ? sectionDetails(section) : nullptr;
        if (!details || !sectionList(section))
            continue;
        Opened o{button, section, details, {}};
        for (int i = 0; i < details->pageCount(); ++i)
            if (details->page(i)->isEnabled())
                o.enabled.insert(details->page(i));
        opened << o;
    }
    ASSERT_FALSE(opened.isEmpty());

    // F5 on each list with the section in view: every tab in view is drawn
    // in its page's state once the list shows what is stored; the pages
    // whose state the rows changed are counted
    const auto refreshEach = [&] {
        int changed = 0;
        for (Opened& o : opened) {
            SCOPED_TRACE(o.button.toStdString());
            frmMain->sectionButton(o.button)->trigger();
            EXPECT_EQ(frmMain->CurrentSection(), o.section.data());
            EXPECT_TRUE(QTest::qWaitForWindowExposed(frmMain));
            EXPECT_TRUE(QTest::qWaitFor([&] { return o.details->isVisible(); }, 10000));
            DrawnTabs drawn(o.details);
            o.details->update(); // what the user sees now, before the refresh
            EXPECT_TRUE(QTest::qWaitFor([&] { return drawn.stale().isEmpty(); }, 10000));
            QTest::keyClick(sectionList(o.section)->view(), Qt::Key_F5);
            EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 20000));
            for (int i = 0; i < o.details->pageCount(); ++i) {
                TWebTabSheet* page = o.details->page(i);
                if (page->isEnabled() != o.enabled.contains(page) && drawn.inView(page->tabIndex()))
                    ++changed;
                if (page->isEnabled())
                    o.enabled.insert(page);
                else
                    o.enabled.remove(page);
            }
            EXPECT_TRUE(QTest::qWaitFor([&] { return drawn.stale().isEmpty(); }, 10000))
                << "drawn in the state before the refresh: " << drawn.stale().join(u", ").toStdString();
        }
        return changed;
    };
    // records whose pages hold nothing yet: no tab is marked for its rows
    addWalkedRecords(false);
    EXPECT_GT(refreshEach(), 0) << "no page in view opened for a record";
    // and the other program deletes them again
    for (const char* table : {"cm_EventInGroup", "cm_MarketingEvent", "cm_Sale", "cm_Company"})
        exec(QStringLiteral("delete from ") + QLatin1String(table));
    EXPECT_GT(refreshEach(), 0) << "no page in view closed with its record";
    EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();
}

// The caption above a section's detail pages, as the section's template
// keeps it: the panel's of a grid section, the frame's of a records section.
QString detailsCaption(QWidget* section)
{
    if (auto* inner = qobject_cast<TfmInnerTemplate*>(section))
        return inner->wpDetail()->caption();
    if (auto* records = qobject_cast<TfmSectionTemplate*>(section))
        return records->GetDetailsCaption();
    return {};
}

// Every section with detail pages, its record chosen with the mouse: the
// caption above the pages names the record the pages are of.
TEST_P(DetailTabsDrawn, TheCaptionAboveTheDetailPagesNamesTheRecordChosen)
{
    ModalDriver driver(logIn);
    driver.onOther = [](QWidget* window) { dismissWindow(window); };
    TProgramObjects objects;
    addEditedRecords();
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    const QStringList names = {QStringLiteral("Volga Ltd"), QStringLiteral("Ivan Petrov"), QStringLiteral("Deal"),
                               QStringLiteral("Spring fair"), QStringLiteral("Call from Volga"),
                               QStringLiteral("Pump"), QStringLiteral("Offer"), QStringLiteral("Sale of a pump")};
    int chosen = 0;
    for (const QString& button : sectionOpenerButtons()) {
        SCOPED_TRACE(button.toStdString());
        frmMain->sectionButton(button)->trigger();
        QWidget* section = frmMain->CurrentSection();
        if (!section || !sectionDetails(section) || !sectionList(section))
            continue;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frmMain));
        for (const QString& name : names) {
            if (!clickListRow(section, name))
                continue;
            // a name in another column (a contact's company) chose another record
            DataSet* list = sectionList(section)->dataSet();
            const Field* current = list ? list->findField(QStringLiteral("Name")) : nullptr;
            if (!current || current->asString() != name)
                continue;
            ++chosen;
            EXPECT_TRUE(QTest::qWaitFor([&] { return detailsCaption(section).endsWith(u": " + name); }, 10000))
                << "chose " << name.toStdString() << ", the caption is \""
                << detailsCaption(section).toStdString() << '"';
        }
    }
    EXPECT_GE(chosen, 7) << "too few sections showed the records";
    EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(OnANewDatabase, DetailTabsDrawn, ::testing::Values(int(Dictionary::English)),
                         [](const ::testing::TestParamInfo<int>&) { return std::string("English"); });

} // namespace
} // namespace vcrm::test
