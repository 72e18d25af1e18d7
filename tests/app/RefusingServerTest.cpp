// The program on a database server that has stopped (every connection
// refused), used through the main window: every section button and every
// command of the main menu says so in at most one plain box, never in the
// error report window, and once the server is back the sections open with
// no box. A section that cannot open goes into no history, and a list whose
// refresh fails says so instead of looking empty. On a server that goes
// silent (it takes the connections and never answers) every command that
// reads or writes shows the wait window, whose Cancel ends the wait. A save
// whose COMMIT answer is lost, the server still ending its transaction,
// waits in the same window to learn whether the changes were saved.
#include "app/FillAsUser.h"
#include "app/ModalDriver.h"
#include "app/ProgramModules.h"
#include "app/ProgramWalk.h"
#include "app/StarterProgram.h"
#include "app/StartupRun.h"
#include "core/PasswordKeyring.h"
#include "core/ServiceRoutines.h"
#include "core/TStorage.h"
#include "core/TdmConnection.h"
#include "core/TdmMain.h"
#include "controls/TWebPageControl.h"
#include "controls/TWebTabSheet.h"
#include "core/TfrmChangeLogOptions.h"
#include "forms/TfrmEditTemplate.h"
#include "controls/TWebPanel.h"
#include "customers/TfmCompany.h"
#include "customers/TfrmCompanyEdit.h"
#include "products/TfmProduct.h"
#include "sales/TfmABC.h"
#include "framework/TfmSectionData.h"
#include "framework/dictionaries/TdictTemplate.h"
#include "framework/dictionaries/TdictTreeTemplate.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "framework/templates/TMessageStrip.h"
#include "framework/templates/TfmSectionReportsTemplate.h"
#include "controls/TWebStyleButton.h"
#include "controls/TWebStyleLabel.h"
#include "framework/templates/TfmInnerTemplate.h"
#include "framework/templates/TfmSectionTemplate.h"
#include "platform/grid/CustomGrid.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/DataGridModel.h"
#include "platform/grid/TreeList.h"
#include "platform/i18n/TranslateText.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/store/Registry.h"
#include "platform/util/Error.h"
#include "platform/util/PasswordHash.h"
#include "shell/ProgramBody.h"
#include "shell/TfrmLogin.h"
#include "shell/TfrmMain.h"
#include "shell/options/TfrmOptions.h"
#include "support/BuildPaths.h"
#include "support/FakeKeyring.h"
#include "support/HeldInterface.h"
#include "support/HungServer.h"
#include "support/PopupMenus.h"
#include "support/ProgramStart.h"
#include "support/ServerProxy.h"
#include "support/ServerWaits.h"
#include "support/TempDatabase.h"
#include "support/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QSqlError>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableWidget>
#include <QSqlQuery>
#include <QTest>
#include <QPointer>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QAbstractItemModel>
#include <QLabel>
#include <QCheckBox>
#include <QToolBar>
#include <QToolButton>
#include <QTextEdit>
#include <QTreeView>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QAbstractButton>

#include <gmock/gmock.h>

#include <functional>
#include <iostream>
#include <memory>
#include <utility>

namespace vcrm::test {
namespace {

using ::testing::HasSubstr;

class RefusingServerProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!onServer())
            GTEST_SKIP() << "a database server that stops";
        const QString connection = m_db.connectionString();
        m_relay = std::make_unique<ServerProxy>(Connection::connectionValue(connection, QStringLiteral("Host")),
                                                Connection::connectionValue(connection, QStringLiteral("Port")).toInt());
        ProgramStartSettings settings;
        settings.connectionString = m_relay->route(connection);
        settings.moreConnection = "ConnectTimeout=4\n";
        ASSERT_GT(PrepareProgramStart(m_appDir, m_db, m_keyring, settings), 0);
        QSqlQuery insert(m_db.connection().database());
        ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_Company (Name) VALUES ('Alpha'), ('Beta')")));
    }
    void TearDown() override { EndProgramStart(); }

    // A click on a section's button where the user sees it: on the section
    // bar, else (a button the bar does not show) in the Sections menu.
    static void clickSection(const QString& name)
    {
        QAction* button = frmMain->sectionButton(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        QWidget* onBar = frmMain->sectionBar()->widgetForAction(button);
        if (onBar && onBar->isVisible())
            QTest::mouseClick(onBar, Qt::LeftButton);
        else
            button->trigger();
    }

    // The commands of the main menu, submenus included, with the menus that
    // lead to each (outermost first).
    static QList<std::pair<QList<QMenu*>, QAction*>> menuCommands()
    {
        QList<std::pair<QList<QMenu*>, QAction*>> commands;
        std::function<void(QMenu*, QList<QMenu*>)> walk = [&](QMenu* menu, QList<QMenu*> path) {
            path << menu;
            for (QAction* a : menu->actions()) {
                if (a->isSeparator() || !a->isVisible())
                    continue;
                if (a->menu())
                    walk(a->menu(), path);
                else
                    commands.append({path, a});
            }
        };
        for (QAction* title : frmMain->menuBar()->actions())
            if (title->menu() && title->isVisible())
                walk(title->menu(), {});
        return commands;
    }

    // Chooses a command with the mouse: the menu bar's title, each submenu
    // on the way, the command.
    static void choose(const QList<QMenu*>& path, QAction* command)
    {
        QMenuBar* bar = frmMain->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(path.first()->menuAction()).center());
        for (qsizetype i = 0; i < path.size(); ++i) {
            QMenu* menu = path.at(i);
            ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 10000));
            QAction* next = i + 1 < path.size() ? path.at(i + 1)->menuAction() : command;
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(next).center());
        }
    }

    // Starts the program through its login with the password typed.
    void startProgram(ModalDriver& driver)
    {
        driver.answerShownAgain = true;
        driver.onOther = [](QWidget* window) {
            dismissWindow(window);
        };
        ASSERT_TRUE(RunProgramStartup(60000)) << driver.messages.join(u'\n').toStdString();
        ASSERT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
    }

    static void clickBar(const char* name)
    {
        QAction* button = frmMain->sectionButton(QString::fromLatin1(name));
        QTest::mouseClick(frmMain->sectionBar()->widgetForAction(button), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 20000));
    }

    TempAppDir m_appDir;
    TempDatabase m_db;
    FakeKeyring m_keyring;
    std::unique_ptr<ServerProxy> m_relay;
};

// What the main window shows of its navigation: the history, the shown
// section and the buttons pressed and enabled.
struct Navigation
{
    QList<int> history;
    int index = -1;
    QString shown;
    QStringList pressed;
    bool back = false;
    bool forward = false;

    static Navigation now()
    {
        Navigation n{frmMain->History(), frmMain->HistoryIndex(), frmMain->CurrentSectionButton(), {}, false, false};
        for (const TSectionButtonInfo& b : SectionButtons())
            if (QAction* a = frmMain->sectionButton(QString::fromLatin1(b.name)); a && a->isChecked())
                n.pressed << a->objectName();
        n.back = frmMain->sectionButton(QStringLiteral("bBack"))->isEnabled();
        n.forward = frmMain->sectionButton(QStringLiteral("bForward"))->isEnabled();
        return n;
    }
    bool operator==(const Navigation&) const = default;
    std::string text() const
    {
        QStringList codes;
        for (int c : history)
            codes << QString::number(c);
        return QStringLiteral("history %1 at %2, shown %3, pressed %4, back %5, forward %6")
            .arg(codes.join(u','))
            .arg(index)
            .arg(shown, pressed.join(u','))
            .arg(back)
            .arg(forward)
            .toStdString();
    }
};

// The history's current entry is the section shown, and only its button is
// pressed.
void expectHistoryOnTheShownSection()
{
    const Navigation n = Navigation::now();
    const TSectionButtonInfo* shown = FindSectionButton(n.shown);
    ASSERT_NE(shown, nullptr) << n.text();
    ASSERT_GE(n.index, 0) << n.text();
    EXPECT_EQ(n.history.at(n.index), shown->historyCode) << n.text();
    EXPECT_EQ(n.pressed, QStringList{n.shown}) << n.text();
}

// Every section button and Back, with the server stopped: a section that
// cannot open leaves the history, its index, Back and Forward and the
// pressed button as they were, so that Back never leads to a section that
// did not open; Back onto a section that now fails stays where it is.
TEST_F(RefusingServerProgram, ASectionThatCannotOpenGoesIntoNoHistory)
{
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    startProgram(driver);
    // history: ..., Tasks, Home, Companies (Tasks and Home read the database
    // each time they are shown)
    clickBar("bTask");
    clickBar("bHome");
    clickBar("bCompany");
    ASSERT_EQ(frmMain->CurrentSectionButton(), QStringLiteral("bCompany"));
    expectHistoryOnTheShownSection();

    m_relay->setRefusing(true);
    int refused = 0;
    for (const QString& name : sectionOpenerButtons()) {
        const TSectionButtonInfo* info = FindSectionButton(name);
        if (!info || info->historyCode == SectionCode::None)
            continue; // never recorded
        SCOPED_TRACE(name.toStdString());
        const Navigation before = Navigation::now();
        clickSection(name);
        EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 20000));
        const Navigation after = Navigation::now();
        if (after.shown != name) {
            ++refused;
            EXPECT_EQ(after, before) << "before: " << before.text() << "\nafter:  " << after.text();
        } else {
            expectHistoryOnTheShownSection();
        }
    }
    EXPECT_GT(refused, 3) << "sections that read the database as they open";

    // back through the history: an entry whose section fails stays put
    clickBar("bCompany");
    int stayed = 0;
    for (int step = 0; step < 6 && Navigation::now().back; ++step) {
        const Navigation before = Navigation::now();
        clickBar("bBack");
        const Navigation after = Navigation::now();
        if (after.index == before.index) {
            ++stayed;
            EXPECT_EQ(after, before) << "before: " << before.text() << "\nafter:  " << after.text();
            break;
        }
        expectHistoryOnTheShownSection();
    }
    EXPECT_EQ(stayed, 1) << "Back reached a section that cannot open now";
    EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();

    // the server's own words come as plain lines, none indented
    for (const QString& box : std::as_const(driver.messages))
        for (const QString& line : box.split(u'\n'))
            EXPECT_EQ(line, line.trimmed()) << box.toStdString();
    EXPECT_TRUE(std::any_of(driver.messages.cbegin(), driver.messages.cend(),
                            [](const QString& box) { return box.contains(QLatin1String("server closed the connection")); }))
        << driver.messages.join(u'\n').toStdString();

    // the server back: Back goes on from where it stayed
    m_relay->setRefusing(false);
    const Navigation before = Navigation::now();
    clickBar("bBack");
    EXPECT_EQ(Navigation::now().index, before.index - 1) << Navigation::now().text();
    expectHistoryOnTheShownSection();
}

// The list of each section shown, refreshed while the server is stopped:
// a list that reads nothing from the server keeps the rows it showed; one
// whose reading (or that of its groups) failed is closed and says in its
// message strip that it could not be read (and a box tells the failure),
// never an empty list that looks like one without records, nor the rows of
// before as if they were read. The failure is told in one box, and
// the details panel of a closed list names none of its rows, neither in its
// caption nor in the hint of its pages. The next refresh with the server
// back reads the rows and takes the words back.
TEST_F(RefusingServerProgram, AFailedRefreshOfEveryListSaysSoInsteadOfLookingEmpty)
{
    // a campaign of today in the root group: the campaigns' list has a row too
    QSqlQuery insert(m_db.connection().database());
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_MarketingEvent (Name, EventType_id, DateBegin) "
                                           "SELECT 'Spring fair', min(id), '%1' FROM cm_EventType")
                                .arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00")))))
        << insert.lastError().text().toStdString();
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_EventInGroup (MarketingEvent_id, MarketingGroup_id) "
                                           "SELECT e.id, g.id FROM cm_MarketingEvent e, cm_MarketingEventGroup g "
                                           "WHERE g.IsRoot = 1")))
        << insert.lastError().text().toStdString();
    // rows in the lists read after their groups: a document, a product, a
    // library item
    for (const char* row :
         {"INSERT INTO cm_Document (Name, DocumentType_id, DocumentDate) SELECT 'Delivery note', min(id), "
          "CURRENT_DATE || ' 00:00:00' FROM cm_DocumentType",
          "INSERT INTO cm_Product (Name, Code, Price) VALUES ('Anvil', 'A-1', 50)",
          "INSERT INTO cm_LibraryItem (Name, Code) VALUES ('Press guide', 'PG-1')"})
        ASSERT_TRUE(insert.exec(QString::fromLatin1(row))) << insert.lastError().text().toStdString();
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    startProgram(driver);
    const QString notRead = TranslateText(QStringLiteral("msgListNotRead"));
    const auto toldNotRead = [&](QWidget* section) {
        for (TMessageStrip* strip : section->findChildren<TMessageStrip*>())
            if (strip->isVisible() && strip->MessageText() == notRead)
                return true;
        return false;
    };
    int lists = 0;
    for (const QString& name : sectionOpenerButtons()) {
        SCOPED_TRACE(name.toStdString());
        clickSection(name);
        QWidget* section = frmMain->CurrentSection();
        if (frmMain->CurrentSectionButton() != name || !section)
            continue;
        QToolButton* refresh = nullptr;
        DataGrid* grid = nullptr;
        std::function<QString()> detailsCaption;
        std::function<QString()> pagesHint;
        if (auto* inner = qobject_cast<TfmInnerTemplate*>(section)) {
            refresh = inner->btnRefresh();
            grid = inner->grdData();
            if (inner->wpDetail())
                detailsCaption = [inner] { return inner->wpDetail()->caption(); };
            if (inner->pcDetail())
                pagesHint = [inner] { return inner->pcDetail()->toolTip(); };
        } else if (auto* records = qobject_cast<TfmSectionTemplate*>(section); records && records->Data()) {
            refresh = &records->Data()->btnRefresh();
            grid = &records->Data()->GetGrid();
            detailsCaption = [records] { return records->GetDetailsCaption(); };
        }
        if (!refresh || !refresh->isVisible() || !grid || !grid->dataSet())
            continue;
        ++lists;
        DataSet* list = grid->dataSet();
        ASSERT_TRUE(list->isActive());
        const int rows = grid->model()->rowCount();
        EXPECT_FALSE(toldNotRead(section));
        // the name of the row the details are of
        const Field* nameField = list->isEmpty() ? nullptr : list->findField(QStringLiteral("Name"));
        const QString shownName = nameField ? nameField->asString() : QString();

        m_relay->setRefusing(true);
        const qsizetype boxes = driver.messages.size();
        QTest::mouseClick(refresh, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 20000));
        // one click, one failure: one box, whatever the refresh rereads on
        // the way (the group tree, the details of the row, the list)
        const QStringList told = driver.messages.mid(boxes);
        if (told.isEmpty()) {
            // nothing the list shows is read from the server
            EXPECT_TRUE(list->isActive());
            EXPECT_EQ(grid->model()->rowCount(), rows) << "the rows the user saw";
        } else {
            // the rows shown before would pass for those of the failed reading
            EXPECT_FALSE(list->isActive()) << "rows kept after a failed reading";
            EXPECT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
            EXPECT_TRUE(toldNotRead(section)) << "a closed list says why it shows nothing";
            if (detailsCaption) {
                EXPECT_EQ(detailsCaption().trimmed().toStdString(), TranslateText(QStringLiteral("History")).toStdString())
                    << "the details name no row of a closed list";
            }
            if (pagesHint && !shownName.isEmpty()) {
                EXPECT_FALSE(pagesHint().contains(shownName))
                    << pagesHint().toStdString() << ": the details name a row of a closed list";
            }
        }

        m_relay->setRefusing(false);
        QTest::mouseClick(refresh, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 20000));
        EXPECT_TRUE(list->isActive());
        EXPECT_EQ(grid->model()->rowCount(), rows);
        EXPECT_FALSE(toldNotRead(section));
    }
    EXPECT_GT(lists, 8) << "the sections' lists";
    EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();
}

// Opens every dictionary the program registers, one after the other, each
// walked by the driver's handling of its window before the next opens.
void openEveryRegisteredDictionary()
{
    for (const int code : RegisteredDictionaries()) {
        SCOPED_TRACE(code);
        try {
            ShowDictionary(code, nullptr, QString(), QString(), false, false, false, 0);
        } catch (...) {
            // a dictionary that asks for what this database lacks opens no window
        }
        EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 20000));
    }
}

// A window's message strip that shows Text.
bool stripSays(const QWidget* window, const QString& text)
{
    for (TMessageStrip* strip : window->findChildren<TMessageStrip*>())
        if (strip->isVisible() && strip->MessageText() == text)
            return true;
    return false;
}

// What a window shows read from the database: the rows of its lists and
// the texts of its text boxes that are visible.
bool showsReadings(const QWidget* window)
{
    for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>())
        if (view->isVisible() && view->model() && view->model()->rowCount() > 0)
            return true;
    for (QTextEdit* text : window->findChildren<QTextEdit*>())
        if (text->isVisible() && !text->toPlainText().isEmpty())
            return true;
    return false;
}

// A click on a row of a list where the user sees it, once no window is in
// the way (the box of a failure the click met is closed).
void clickRow(QTreeView* view, int row)
{
    int column = 0;
    while (column < view->model()->columnCount() && view->isColumnHidden(column))
        ++column;
    const QModelIndex cell = view->model()->index(row, column);
    view->scrollTo(cell);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 20000));
}

// Two rows in the lists of the sections with detail pages, and what their
// pages read for the first one.
void addSecondRowsAndTheirPages(QSqlDatabase database)
{
    QSqlQuery insert(database);
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
    for (const QString& statement :
         {QStringLiteral("INSERT INTO cm_Contact (Name, Company_id) SELECT Name || ' staff', id FROM cm_Company"),
          QStringLiteral("INSERT INTO cm_SaleType (Name) SELECT 'Direct' WHERE NOT EXISTS (SELECT 1 FROM cm_SaleType)"),
          QStringLiteral("INSERT INTO cm_Sale (Name, SaleType_id, StartDate, CloseByDate, CurrencyRate, Amount) "
                         "SELECT Name || ' deal', (SELECT min(id) FROM cm_SaleType), '%1', '%1', 1, 0 FROM cm_Company")
              .arg(today),
          QStringLiteral("INSERT INTO cm_MarketingEvent (Name, EventType_id, DateBegin) "
                         "SELECT Name || ' fair', (SELECT min(id) FROM cm_EventType), '%1' FROM cm_Company")
              .arg(today),
          QStringLiteral("INSERT INTO cm_EventInGroup (MarketingEvent_id, MarketingGroup_id) "
                         "SELECT e.id, g.id FROM cm_MarketingEvent e, cm_MarketingEventGroup g WHERE g.IsRoot = 1"),
          QStringLiteral("INSERT INTO cm_Product (Name, Price) VALUES ('Anvil', 50), ('Bellows', 30)"),
          QStringLiteral("INSERT INTO cm_ProductInGroup (Group_id, Product_id) "
                         "SELECT g.id, p.id FROM cm_ProductGroup g, cm_Product p WHERE g.IsRoot = 1"),
          QStringLiteral("INSERT INTO cm_CompanyPhone (Company_id, Phone) SELECT id, '+1 555 0100' FROM cm_Company "
                         "WHERE Name = 'Alpha'"),
          QStringLiteral("INSERT INTO cm_ContactPhone (Contact_id, Phone) SELECT id, '+1 555 0101' FROM cm_Contact "
                         "WHERE Name = 'Alpha staff'"),
          QStringLiteral("UPDATE cm_Company SET Description = '{\\rtf1\\ansi Pays on time\\par}' "
                         "WHERE Name = 'Alpha'"),
          // a document, and a calculation of the ABC analysis of the
          // companies and one of the products with their values
          QStringLiteral("INSERT INTO cm_Document (Name, DocumentType_id, DocumentDate) SELECT 'Delivery note', "
                         "min(id), '%1' FROM cm_DocumentType")
              .arg(today),
          QStringLiteral("INSERT INTO cm_ABCMeasure (Name, SQLText, DataType) VALUES ('Companies', 'cm_Company.id', 1), "
                         "('Price', 'cm_Product.Price', 2)"),
          QStringLiteral("INSERT INTO cm_ABCCalculation (Name, DataType, Responsible_id, Measure_id, DateBegin, DateEnd, "
                         "APercent, BPercent, CPercent) SELECT m.Name, m.DataType, a.id, m.id, '2025-01-01 00:00:00', "
                         "'2025-12-31 00:00:00', 80, 15, 5 FROM cm_ABCMeasure m, cm_Contact a "
                         "WHERE a.Name = 'Administrator'"),
          QStringLiteral("INSERT INTO cm_ABCCompanyValue (Calculation_id, Subj_id, CalculationValue, Category) "
                         "SELECT k.id, c.id, c.id, 'A' FROM cm_ABCCalculation k, cm_Company c WHERE k.DataType = 1"),
          QStringLiteral("INSERT INTO cm_ABCProductValue (Calculation_id, Subj_id, CalculationValue, Category) "
                         "SELECT k.id, p.id, p.Price, 'A' FROM cm_ABCCalculation k, cm_Product p "
                         "WHERE k.DataType = 2")}) {
        EXPECT_TRUE(insert.exec(statement)) << statement.toStdString() << ": "
                                            << insert.lastError().text().toStdString();
    }
}

// Every detail page of every section's list, its record changed with a
// click on another row of the list while the server is stopped: a page
// whose reading failed shows nothing of what it read for the row before
// under the new row's caption, and says that it could not be read; the
// failure is told in one box. The row clicked with the server back reads the
// page and takes the words back.
TEST_F(RefusingServerProgram, ADetailPageThatCouldNotBeReadShowsNothingOfTheRowBefore)
{
    addSecondRowsAndTheirPages(m_db.connection().database());
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    startProgram(driver);
    const QString notRead = TranslateText(QStringLiteral("msgListNotRead"));
    int pages = 0, failed = 0, hadRows = 0;
    QStringList sections;
    for (const QString& name : sectionOpenerButtons()) {
        SCOPED_TRACE(name.toStdString());
        clickSection(name);
        QWidget* section = frmMain->CurrentSection();
        if (frmMain->CurrentSectionButton() != name || !section)
            continue;
        DataGrid* grid = sectionList(section);
        TWebPageControl* details = sectionDetails(section);
        if (!grid || !details || !details->isVisible() || !grid->dataSet() || grid->model()->rowCount() < 2)
            continue;
        sections << name;
        QTreeView* view = grid->view();
        for (int tab = 0; tab < details->tabCount(); ++tab) {
            TWebTabSheet* page = details->pageOfTab(tab);
            SCOPED_TRACE(page->objectName().toStdString());
            clickRow(view, 0);
            QTest::mouseClick(details, Qt::LeftButton, {}, details->tabRect(tab).center());
            EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 20000));
            if (details->activePage() != page)
                continue; // a tab that opens no page of its own
            ++pages;
            hadRows += showsReadings(page);
            EXPECT_FALSE(stripSays(page, notRead));

            m_relay->setRefusing(true);
            const qsizetype boxes = driver.messages.size();
            clickRow(view, 1);
            const QStringList told = driver.messages.mid(boxes);
            EXPECT_LE(told.size(), 1) << told.join(u'\n').toStdString();
            if (!told.isEmpty()) {
                ++failed;
                EXPECT_TRUE(stripSays(page, notRead)) << "the page says why it shows nothing";
                EXPECT_FALSE(showsReadings(page)) << "the page shows what it read before as the row's";
            }

            m_relay->setRefusing(false);
            clickRow(view, 0);
            EXPECT_FALSE(stripSays(page, notRead));
        }
    }
    EXPECT_GT(sections.size(), 3) << sections.join(u',').toStdString();
    EXPECT_GT(pages, 15);
    EXPECT_GT(failed, 10) << "pages that read their rows for the record";
    EXPECT_GT(hadRows, 0) << "pages that showed rows of the first record";
    EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();
}

// What the user typed and chose in a dialog's boxes, as he reads them.
QStringList typedInto(QWidget* dialog)
{
    QStringList shown;
    for (QWidget* box : dialog->findChildren<QWidget*>()) {
        if (!box->isVisible())
            continue;
        if (auto* line = qobject_cast<QLineEdit*>(box))
            shown << box->objectName() + u'=' + line->text();
        else if (auto* memo = qobject_cast<QPlainTextEdit*>(box))
            shown << box->objectName() + u'=' + memo->toPlainText();
        else if (auto* list = qobject_cast<QComboBox*>(box))
            shown << box->objectName() + u'=' + list->currentText();
    }
    return shown;
}

// The Add button of every list on every detail page of every section's
// list, clicked with the mouse; the dialog it opens is filled as a user fills
// it and its OK clicked while the server is stopped: the failure is told in
// one box, and the dialog stays open with what the user typed, never going on
// to save what its OK could not check. OK with the server back stores it.
TEST_F(RefusingServerProgram, AnAddDialogsOKOnTheStoppedServerIsToldOnceAndKeepsTheDialogAsTyped)
{
    addSecondRowsAndTheirPages(m_db.connection().database());
    {
        // a property of each kind of record, for the additional information pages
        QSqlQuery insert(m_db.connection().database());
        for (int kind = 1; kind <= 8; ++kind)
            EXPECT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_AddInfoType (Name, Code, DataType, FieldDataType) "
                                                   "VALUES ('Hobby %1', 'Hobby%1', %1, 1)")
                                        .arg(kind)));
    }
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    int tellings = 0;
    driver.onMessage = [&tellings](TMessageFormEx& box) {
        if (!box.button(mbYes))
            ++tellings;
        return false;
    };
    QStringList walked;
    QStringList faults;
    int told = 0;
    const auto okOnTheStoppedServer = [&](QWidget* window) {
        auto* dialog = qobject_cast<TfrmEditTemplate*>(window);
        if (!dialog || !dialog->btnOK()->isVisible() || !dialog->btnOK()->isEnabled()) {
            dismissWindow(window);
            return;
        }
        const QString name = QString::fromLatin1(window->metaObject()->className());
        walked << name;
        fillAsUser(*dialog);
        const QStringList typed = typedInto(dialog);
        m_relay->setRefusing(true);
        const int before = tellings;
        const qsizetype said = driver.messages.size();
        QPointer<TfrmEditTemplate> alive(dialog);
        QTest::mouseClick(dialog->btnOK(), Qt::LeftButton);
        m_relay->setRefusing(false);
        const QString words = driver.messages.mid(said).join(u'|');
        if (tellings - before > 1)
            faults << name + QStringLiteral(": told %1 times: ").arg(tellings - before) + words;
        if (tellings > before) {
            ++told;
            if (!alive || !dialog->isVisible())
                faults << name + QStringLiteral(": closed on an OK that failed: ") + words;
            else if (typedInto(dialog) != typed)
                faults << name + QStringLiteral(": the boxes changed: ") + typed.join(u',') + QStringLiteral(" -> ")
                              + typedInto(dialog).join(u',');
        }
        if (alive && dialog->isVisible())
            dismissWindow(dialog);
    };
    TProgramObjects objects;
    startProgram(driver);
    driver.onOther = okOnTheStoppedServer;
    int buttons = 0;
    for (const QString& section : sectionOpenerButtons()) {
        SCOPED_TRACE(section.toStdString());
        clickSection(section);
        QWidget* shown = frmMain->CurrentSection();
        if (frmMain->CurrentSectionButton() != section || !shown)
            continue;
        DataGrid* grid = sectionList(shown);
        TWebPageControl* details = sectionDetails(shown);
        if (!grid || !details || !details->isVisible() || !grid->dataSet() || grid->model()->rowCount() < 1)
            continue;
        for (int tab = 0; tab < details->tabCount(); ++tab) {
            TWebTabSheet* page = details->pageOfTab(tab);
            SCOPED_TRACE(page->objectName().toStdString());
            clickRow(grid->view(), 0);
            QTest::mouseClick(details, Qt::LeftButton, {}, details->tabRect(tab).center());
            EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 20000));
            if (details->activePage() != page)
                continue;
            for (TWebStyleButton* add : page->findChildren<TWebStyleButton*>()) {
                if (!add->isVisible() || !add->isEnabled() || add->text() != TranslateText(QStringLiteral("Add...")))
                    continue;
                ++buttons;
                QTest::mouseClick(add, Qt::LeftButton);
                EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 60000));
            }
        }
    }
    std::cerr << "add dialogs walked: " << walked.join(u' ').toStdString() << '\n';
    EXPECT_GT(buttons, 10);
    EXPECT_TRUE(walked.contains(QStringLiteral("vcrm::TfrmAddInfoEdit"))) << walked.join(u' ').toStdString();
    EXPECT_GT(told, 5) << "dialogs whose OK met the stopped server";
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults in " << walked.size() << " dialogs:\n"
                                  << faults.join(u'\n').toStdString();
    EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();
}

// Every detail page of every section's list, and every page of a section
// beside its list (an ABC analysis with a calculation chosen in it, a
// statistics page), refreshed with F5 on its own grid while the server is
// stopped: its list either keeps the rows it showed or the page says it could
// not be read, in one box, with its grid still there; F5 on that grid with the
// server back reads the rows again and takes the words back. A section's page
// chosen while the server is stopped tells it in one box at most, and a list
// it could not read says so.
TEST_F(RefusingServerProgram, APageRefreshedWhileTheServerIsStoppedSaysSoAndReadsAgainWhenItIsBack)
{
    addSecondRowsAndTheirPages(m_db.connection().database());
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    startProgram(driver);
    const QString notRead = TranslateText(QStringLiteral("msgListNotRead"));
    const auto pressF5 = [](QTreeView* view) {
        QTest::keyClick(view, Qt::Key_F5);
        EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 20000));
    };
    int pages = 0, closed = 0, withRows = 0;
    QStringList sections;
    QSet<QString> kinds;
    // the first calculation of the ABC dictionary, chosen there with its OK
    const auto chooseCalculation = [&](TfmABC* abc) {
        bool chosen = false;
        driver.onOther = [&](QWidget* window) {
            auto* dictionary = qobject_cast<TdictTemplate*>(window);
            if (!dictionary || !dictionary->btnOK()->isVisible())
                return dismissWindow(window);
            QTest::mouseClick(dictionary->btnOK(), Qt::LeftButton);
            chosen = true;
        };
        QTest::mouseClick(abc->btnAddCalculation(), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return chosen && !QApplication::activeModalWidget(); }, 20000));
        EXPECT_EQ(abc->dxCalculations()->count(), 1);
        driver.onOther = [](QWidget* window) { dismissWindow(window); };
    };
    const auto refreshPageList = [&](TWebTabSheet* page, CustomGrid* list) {
        DataSet* data = list->dataSet();
        if (!list->isVisible() || !data || !data->isActive())
            return;
        SCOPED_TRACE(QString(page->objectName() + u'/' + list->objectName()).toStdString());
        ++pages;
        for (QWidget* up = list; up && up != page; up = up->parentWidget())
            kinds << QString::fromLatin1(up->metaObject()->className());
        QTreeView* view = list->view();
        const int rows = view->model()->rowCount();
        withRows += rows > 0;
        if (rows > 0)
            clickRow(view, 0);
        else // a click in the empty list
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
        EXPECT_FALSE(stripSays(page, notRead));

        m_relay->setRefusing(true);
        const qsizetype boxes = driver.messages.size();
        pressF5(view);
        const QStringList told = driver.messages.mid(boxes);
        EXPECT_LE(told.size(), 1) << told.join(u'\n').toStdString();
        if (list->dataSet() == data && data->isActive()) {
            EXPECT_EQ(view->model()->rowCount(), rows) << "the rows the user saw";
        } else {
            ++closed;
            EXPECT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
            EXPECT_TRUE(stripSays(page, notRead)) << "a closed list says why it shows nothing";
            EXPECT_TRUE(view->isVisible()) << "the list stays for the next Refresh";
        }

        m_relay->setRefusing(false);
        pressF5(view);
        EXPECT_TRUE(list->dataSet() && list->dataSet()->isActive());
        EXPECT_EQ(view->model()->rowCount(), rows);
        EXPECT_FALSE(stripSays(page, notRead));
    };
    for (const QString& name : sectionOpenerButtons()) {
        SCOPED_TRACE(name.toStdString());
        clickSection(name);
        QWidget* section = frmMain->CurrentSection();
        if (frmMain->CurrentSectionButton() != name || !section)
            continue;
        DataGrid* grid = sectionList(section);
        TWebPageControl* details = sectionDetails(section);
        if (!grid || !details || !details->isVisible() || !grid->dataSet() || grid->model()->rowCount() < 1)
            continue;
        sections << name;
        clickRow(grid->view(), 0);
        // the detail pages of the row, then the section's pages beside its
        // list, then back to the list
        const auto [own, listPage] = sectionPages(section);
        for (TWebPageControl* tabs : {details, own}) {
            for (int tab = 0; tabs && tab < tabs->tabCount(); ++tab) {
                TWebTabSheet* page = tabs->pageOfTab(tab);
                if (page == listPage)
                    continue;
                QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
                EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 20000));
                if (tabs->activePage() != page)
                    continue; // a tab that opens no page of its own
                // an ABC analysis shows its values once a calculation is chosen
                for (TfmABC* abc : page->findChildren<TfmABC*>())
                    if (abc->dxCalculations()->count() == 0)
                        chooseCalculation(abc);
                for (CustomGrid* list : page->findChildren<CustomGrid*>())
                    refreshPageList(page, list);
            }
        }
        const auto choose = [own](TWebTabSheet* page) {
            for (int tab = 0; tab < own->tabCount(); ++tab)
                if (own->pageOfTab(tab) == page)
                    QTest::mouseClick(own, Qt::LeftButton, {}, own->tabRect(tab).center());
            EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 20000));
        };
        // each page beside the list chosen again while the server is
        // stopped: one box at most, and a list it could not read says so
        for (int tab = 0; own && tab < own->tabCount(); ++tab) {
            TWebTabSheet* page = own->pageOfTab(tab);
            if (page == listPage)
                continue;
            SCOPED_TRACE(page->objectName().toStdString());
            choose(listPage);
            m_relay->setRefusing(true);
            const qsizetype boxes = driver.messages.size();
            choose(page);
            const QStringList told = driver.messages.mid(boxes);
            EXPECT_LE(told.size(), 1) << told.join(u'\n').toStdString();
            for (CustomGrid* list : page->findChildren<CustomGrid*>())
                if (list->isVisible() && list->dataSet() && !list->dataSet()->isActive() && !told.isEmpty()) {
                    EXPECT_TRUE(stripSays(page, notRead)) << list->objectName().toStdString();
                }
            m_relay->setRefusing(false);
        }
        if (own)
            choose(listPage);
    }
    EXPECT_GT(sections.size(), 3) << sections.join(u',').toStdString();
    EXPECT_GT(pages, 15);
    EXPECT_GT(closed, 10) << "pages whose list a failed reading closes";
    EXPECT_GT(withRows, 0) << "pages that showed rows of the record";
    // the pages that run their Refresh themselves
    for (const char* kind : {"vcrm::TfmFile", "vcrm::TfmItemGroups", "vcrm::TfmSignatures", "vcrm::TfmABC"})
        EXPECT_TRUE(kinds.contains(QString::fromLatin1(kind))) << kind;
    EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();
}

// Every detail page of every section's list whose grid has a popup menu of
// its own with Refresh (the groups of an item among them), the menu opened
// with a right click on the grid and Refresh chosen in it while the server
// is stopped: the list either keeps its rows or the page says it could not
// be read, in one box; Refresh of the menu with the server back reads the
// rows again and takes the words back.
TEST_F(RefusingServerProgram, RefreshChosenInAPagesPopupMenuWhileTheServerIsStoppedSaysSo)
{
    addSecondRowsAndTheirPages(m_db.connection().database());
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    startProgram(driver);
    const QString notRead = TranslateText(QStringLiteral("msgListNotRead"));
    const QString refreshText = TranslateText(QStringLiteral("Refresh"));
    // Refresh of the grid's menu, opened on its first row (or in the empty
    // list); false when the menu has none
    const auto chooseRefresh = [&](QTreeView* view) {
        // the window the box of a failure left is the user's again
        frmMain->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(frmMain));
        const QModelIndex first = view->model()->index(0, 0);
        bool chosen = false;
        const bool menu = usePopupMenu(view->viewport(), first.isValid() ? view->visualRect(first).center() : QPoint(4, 4),
                                       [&](QMenu* shown) {
                                           QAction* refresh = menuItem(shown, refreshText);
                                           if (!refresh || !refresh->isEnabled())
                                               return QTest::keyClick(shown, Qt::Key_Escape);
                                           chosen = true;
                                           clickMenuItem(shown, refresh);
                                       });
        EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget() && !QApplication::activePopupWidget(); },
                                    20000));
        return menu && chosen;
    };
    int lists = 0, closed = 0;
    QSet<QString> kinds;
    for (const QString& name : sectionOpenerButtons()) {
        SCOPED_TRACE(name.toStdString());
        clickSection(name);
        QWidget* section = frmMain->CurrentSection();
        if (frmMain->CurrentSectionButton() != name || !section)
            continue;
        DataGrid* grid = sectionList(section);
        TWebPageControl* details = sectionDetails(section);
        if (!grid || !details || !details->isVisible() || !grid->dataSet() || grid->model()->rowCount() < 1)
            continue;
        clickRow(grid->view(), 0);
        for (int tab = 0; tab < details->tabCount(); ++tab) {
            TWebTabSheet* page = details->pageOfTab(tab);
            QTest::mouseClick(details, Qt::LeftButton, {}, details->tabRect(tab).center());
            EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 20000));
            if (details->activePage() != page)
                continue;
            for (CustomGrid* list : page->findChildren<CustomGrid*>()) {
                DataSet* data = list->dataSet();
                if (!list->isVisible() || !data || !data->isActive())
                    continue;
                SCOPED_TRACE(QString(page->objectName() + u'/' + list->objectName()).toStdString());
                QTreeView* view = list->view();
                const int rows = view->model()->rowCount();
                m_relay->setRefusing(true);
                const qsizetype boxes = driver.messages.size();
                const bool refreshed = chooseRefresh(view);
                const QStringList told = driver.messages.mid(boxes);
                m_relay->setRefusing(false);
                if (!refreshed)
                    continue; // no Refresh in its menu
                ++lists;
                for (QWidget* up = list; up && up != page; up = up->parentWidget())
                    kinds << QString::fromLatin1(up->metaObject()->className());
                if (list->dataSet() == data && data->isActive()) {
                    EXPECT_EQ(view->model()->rowCount(), rows) << "the rows the user saw";
                    EXPECT_LE(told.size(), 1) << told.join(u'\n').toStdString();
                } else {
                    ++closed;
                    EXPECT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
                    EXPECT_TRUE(stripSays(page, notRead)) << "a closed list says why it shows nothing";
                }
                EXPECT_TRUE(chooseRefresh(view));
                EXPECT_TRUE(list->dataSet() && list->dataSet()->isActive());
                EXPECT_EQ(view->model()->rowCount(), rows);
                EXPECT_FALSE(stripSays(page, notRead));
            }
        }
    }
    EXPECT_GT(lists, 0) << "page lists with Refresh in their menu";
    EXPECT_GT(closed, 0) << "page lists whose failed reading closed them";
    EXPECT_TRUE(kinds.contains(QStringLiteral("vcrm::TfmItemGroups")));
    EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();
}

// Every dictionary of the Dictionaries menu, chosen with the mouse and
// refreshed while the server is stopped: its list either keeps the rows it
// showed or says in the window that it could not be read, in one box; the
// next Refresh with the server back reads the rows and takes the words back.
TEST_F(RefusingServerProgram, AFailedRefreshOfEveryDictionarySaysSoInsteadOfLookingEmpty)
{
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    startProgram(driver);
    const QString notRead = TranslateText(QStringLiteral("msgListNotRead"));
    int refreshed = 0, closed = 0;
    bool done = false;
    driver.onOther = [&](QWidget* window) {
        const auto finish = qScopeGuard([&] {
            m_relay->setRefusing(false);
            dismissWindow(window);
            done = true;
        });
        auto* dictionary = qobject_cast<TdictTemplate*>(window);
        if (!dictionary || !dictionary->btnRefresh()->isVisible() || !dictionary->btnRefresh()->isEnabled())
            return;
        DataGrid* grid = dictionary->grdData();
        DataSet* list = grid->dataSet();
        if (!list || !list->isActive())
            return;
        SCOPED_TRACE(window->objectName().toStdString());
        ++refreshed;
        const int rows = grid->model()->rowCount();
        EXPECT_FALSE(stripSays(window, notRead));

        m_relay->setRefusing(true);
        const qsizetype boxes = driver.messages.size();
        QTest::mouseClick(dictionary->btnRefresh(), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([window] { return QApplication::activeModalWidget() == window; }, 20000));
        const QStringList told = driver.messages.mid(boxes);
        if (list->isActive()) {
            EXPECT_EQ(grid->model()->rowCount(), rows) << "the rows the user saw";
            EXPECT_LE(told.size(), 1) << told.join(u'\n').toStdString();
        } else {
            ++closed;
            EXPECT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
            EXPECT_TRUE(stripSays(window, notRead)) << "a closed list says why it shows nothing";
        }

        m_relay->setRefusing(false);
        QTest::mouseClick(dictionary->btnRefresh(), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([window] { return QApplication::activeModalWidget() == window; }, 20000));
        EXPECT_TRUE(list->isActive());
        EXPECT_EQ(grid->model()->rowCount(), rows);
        EXPECT_FALSE(stripSays(window, notRead));
    };
    auto* lookups = frmMain->findChild<QMenu*>(QStringLiteral("mnuLookups"));
    ASSERT_NE(lookups, nullptr);
    int chosen = 0;
    for (const auto& [path, command] : menuCommands()) {
        if (path.first() != lookups || !command->isEnabled())
            continue;
        SCOPED_TRACE(command->objectName().toStdString());
        ++chosen;
        done = false;
        choose(path, command);
        EXPECT_TRUE(QTest::qWaitFor([&] { return done && !QApplication::activeModalWidget(); }, 60000));
    }
    EXPECT_GT(chosen, 20) << "the dictionaries of the menu";
    EXPECT_GT(refreshed, 15) << "the dictionaries with a list to refresh";
    EXPECT_GT(closed, 0) << "dictionaries whose list a failed reading closes";
    EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();
}


// The ABC tab of the Products section, its calculation shown, refreshed with
// its Refresh button while the server is stopped: the tab says its values
// could not be read, in one box; the button with the server back reads them
// again and takes the words back.
TEST_F(RefusingServerProgram, AFailedRefreshOfTheABCValuesSaysSoAndTheNextReadsThemAgain)
{
    QSqlQuery insert(m_db.connection().database());
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_Product (Name, Price) VALUES ('Anvil', 50)")));
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_ABCMeasure (Name, SQLText, DataType) VALUES "
                                           "('Price', 'cm_Product.Price', 2)")));
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    startProgram(driver);
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_ABCCalculation (Name, DataType, Responsible_id, Measure_id, "
                                           "DateBegin, DateEnd, APercent, BPercent, CPercent) VALUES ('By price', 2, "
                                           "%1, (SELECT max(id) FROM cm_ABCMeasure), '2025-01-01 00:00:00', "
                                           "'2025-12-31 00:00:00', 80, 15, 5)")
                                .arg(CurrentUserID)));
    ASSERT_TRUE(insert.exec(QStringLiteral("SELECT max(id) FROM cm_ABCCalculation")) && insert.next());
    const qint64 calculation = insert.value(0).toLongLong();
    const QString notRead = TranslateText(QStringLiteral("msgListNotRead"));

    clickSection(QStringLiteral("bProducts"));
    auto* products = qobject_cast<TfmProduct*>(frmMain->CurrentSection());
    ASSERT_NE(products, nullptr);
    TWebPageControl* tabs = products->pcMain();
    for (int tab = 0; tab < tabs->tabCount(); ++tab)
        if (tabs->pageOfTab(tab) == products->tsABC())
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
    ASSERT_EQ(tabs->activePage(), products->tsABC());
    TfmABC* abc = products->ABCFrame();
    ASSERT_NE(abc, nullptr);
    abc->AddCalculation(QStringLiteral("By price"), calculation);
    abc->Calculate();
    abc->BuildGrid();
    driver.messages.clear();
    SqlQuery* values = abc->qrCalcVal();
    ASSERT_TRUE(values->isActive());
    const int rows = values->recordCount();
    QWidget* page = products->tsABC();
    EXPECT_FALSE(stripSays(page, notRead));

    m_relay->setRefusing(true);
    QTest::mouseClick(abc->btnRefresh(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 20000));
    EXPECT_FALSE(values->isActive()) << "a reading that fails leaves the values closed";
    EXPECT_EQ(driver.messages.size(), 1) << driver.messages.join(u'\n').toStdString();
    EXPECT_TRUE(stripSays(page, notRead)) << "the values closed say why they show nothing";

    m_relay->setRefusing(false);
    QTest::mouseClick(abc->btnRefresh(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 20000));
    EXPECT_TRUE(values->isActive()) << "a list a failed reading closed is read again";
    EXPECT_EQ(values->recordCount(), rows);
    EXPECT_FALSE(stripSays(page, notRead));
    EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();
}

// Every list on the pages of every dictionary window but its own list and
// group tree, opened from the program's registrations, each page chosen with
// the mouse and its list refreshed with F5 while the server is stopped: the
// list either keeps its rows or the window says it could not be read, in one
// box; F5 with the server back reads the rows again and takes the words back.
TEST_F(RefusingServerProgram, AFailedRefreshOfADictionarysPageListSaysSoAndTheNextReadsItAgain)
{
    QSqlQuery insert(m_db.connection().database());
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_DocumentType (Name) VALUES ('Contract')")));
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    startProgram(driver);
    const QString notRead = TranslateText(QStringLiteral("msgListNotRead"));
    int lists = 0, closed = 0;
    driver.onOther = [&](QWidget* window) {
        const auto finish = qScopeGuard([&] {
            m_relay->setRefusing(false);
            dismissWindow(window);
        });
        auto* dictionary = qobject_cast<TdictTemplate*>(window);
        if (!dictionary)
            return;
        auto* tree = qobject_cast<TdictTreeTemplate*>(window);
        const auto pressF5 = [&](QTreeView* view) {
            // the window the box of a failure left is the user's again
            window->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(window));
            const QModelIndex first = view->model()->index(0, 0);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                              first.isValid() ? view->visualRect(first).center() : QPoint(4, 4));
            const qsizetype before = driver.messages.size();
            QTest::keyClick(view, Qt::Key_F5);
            EXPECT_TRUE(QTest::qWaitFor([window] { return QApplication::activeModalWidget() == window; }, 20000));
            return driver.messages.mid(before);
        };
        for (TWebPageControl* pages : window->findChildren<TWebPageControl*>()) {
            if (!pages->isVisible())
                continue;
            for (int tab = 0; tab < pages->tabCount(); ++tab) {
                TWebTabSheet* page = pages->pageOfTab(tab);
                QTest::mouseClick(pages, Qt::LeftButton, {}, pages->tabRect(tab).center());
                if (pages->activePage() != page)
                    continue;
                for (CustomGrid* grid : page->findChildren<CustomGrid*>()) {
                    DataSet* data = grid->dataSet();
                    if (grid == dictionary->grdData() || (tree && grid == tree->tlGroup()) || !grid->isVisible() ||
                        !data || !data->isActive())
                        continue;
                    SCOPED_TRACE(QString(window->objectName() + u'/' + grid->objectName()).toStdString());
                    ++lists;
                    QTreeView* view = grid->view();
                    const int rows = view->model()->rowCount();
                    EXPECT_FALSE(stripSays(window, notRead));
                    m_relay->setRefusing(true);
                    const QStringList told = pressF5(view);
                    if (grid->dataSet() == data && data->isActive()) {
                        EXPECT_EQ(view->model()->rowCount(), rows) << "the rows the user saw";
                    } else {
                        ++closed;
                        EXPECT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
                        EXPECT_TRUE(stripSays(window, notRead)) << "a closed list says why it shows nothing";
                    }
                    m_relay->setRefusing(false);
                    pressF5(view);
                    EXPECT_TRUE(grid->dataSet() && grid->dataSet()->isActive());
                    EXPECT_EQ(view->model()->rowCount(), rows);
                    EXPECT_FALSE(stripSays(window, notRead));
                }
            }
        }
    };
    openEveryRegisteredDictionary();
    EXPECT_GT(lists, 0) << "lists on the pages of dictionaries";
    EXPECT_GT(closed, 0) << "page lists that a failed reading closes";
    EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();
}

// The group tree of every dictionary that has one, opened from the
// program's registrations and refreshed with Ctrl+F5 on the tree while the
// server is stopped: the tree either keeps its groups or the window says it
// could not be read, in one box; Ctrl+F5 with the server back reads the
// groups again and takes the words back.
TEST_F(RefusingServerProgram, AFailedRefreshOfAGroupTreeSaysSoAndTheNextReadsItAgain)
{
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    startProgram(driver);
    const QString notRead = TranslateText(QStringLiteral("msgListNotRead"));
    int trees = 0, closed = 0, bothClosed = 0;
    driver.onOther = [&](QWidget* window) {
        const auto finish = qScopeGuard([&] {
            m_relay->setRefusing(false);
            dismissWindow(window);
        });
        auto* dictionary = qobject_cast<TdictTreeTemplate*>(window);
        TreeList* tree = dictionary ? dictionary->tlGroup() : nullptr;
        DataSet* groups = tree ? tree->dataSet() : nullptr;
        if (!groups || !groups->isActive() || !tree->isVisible())
            return;
        SCOPED_TRACE(window->objectName().toStdString());
        ++trees;
        QTreeView* view = tree->view();
        const int rows = view->model()->rowCount();
        const auto refresh = [&] {
            // the window the box of a failure left is the user's again
            window->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(window));
            const QModelIndex first = view->model()->index(0, 0);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                              first.isValid() ? view->visualRect(first).center() : QPoint(4, 4));
            const qsizetype before = driver.messages.size();
            QTest::keyClick(view, Qt::Key_F5, Qt::ControlModifier);
            EXPECT_TRUE(QTest::qWaitFor([window] { return QApplication::activeModalWidget() == window; }, 20000));
            return driver.messages.mid(before);
        };
        // the window's list, refreshed with its button
        QAbstractButton* listRefresh = dictionary->btnRefresh();
        DataSet* list = dictionary->grdData()->dataSet();
        const auto refreshList = [&] {
            QTest::mouseClick(listRefresh, Qt::LeftButton);
            EXPECT_TRUE(QTest::qWaitFor([window] { return QApplication::activeModalWidget() == window; }, 20000));
        };
        const bool listRefreshed = list && list->isActive() && listRefresh->isVisible() && listRefresh->isEnabled();
        EXPECT_FALSE(stripSays(window, notRead));
        m_relay->setRefusing(true);
        const QStringList told = refresh();
        if (groups->isActive()) {
            EXPECT_EQ(view->model()->rowCount(), rows) << "the groups the user saw";
        } else {
            ++closed;
            EXPECT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
            EXPECT_TRUE(stripSays(window, notRead)) << "a closed tree says why it shows nothing";
        }
        if (listRefreshed)
            refreshList();
        const bool listClosed = listRefreshed && !list->isActive();
        m_relay->setRefusing(false);
        refresh();
        EXPECT_TRUE(groups->isActive());
        EXPECT_EQ(view->model()->rowCount(), rows);
        if (listClosed) {
            ++bothClosed;
            EXPECT_TRUE(stripSays(window, notRead)) << "the list the words are of is closed still";
            refreshList();
            EXPECT_TRUE(list->isActive());
        }
        EXPECT_FALSE(stripSays(window, notRead));
    };
    openEveryRegisteredDictionary();
    EXPECT_GT(trees, 0) << "dictionaries with a group tree";
    EXPECT_GT(closed, 0) << "group trees that a failed reading closes";
    EXPECT_GT(bothClosed, 0) << "dictionaries whose tree and list a failed reading both closed";
    EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();
}

TEST_F(RefusingServerProgram, EverySectionAndMenuCommandSaysSoInAtMostOnePlainBox)
{
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    // a window a command opens in spite of the server is closed, each time
    driver.answerShownAgain = true;
    driver.onOther = [](QWidget* window) {
        dismissWindow(window);
    };
    // the boxes that tell something (a question asked on the way, to open a
    // section first, is not one)
    int tellings = 0;
    driver.onMessage = [&tellings](TMessageFormEx& box) {
        if (!box.button(mbYes))
            ++tellings;
        return false;
    };
    TProgramObjects objects;
    ASSERT_TRUE(RunProgramStartup(60000)) << driver.messages.join(u'\n').toStdString();
    ASSERT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();

    m_relay->setRefusing(true);
    const QStringList sections = sectionOpenerButtons();
    ASSERT_GT(sections.size(), 10);
    int told = 0;
    for (const QString& name : sections) {
        SCOPED_TRACE(name.toStdString());
        const qsizetype before = driver.messages.size();
        clickSection(name);
        EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 20000));
        EXPECT_LE(driver.messages.size() - before, 1) << driver.messages.mid(before).join(u'\n').toStdString();
        told += int(driver.messages.size() - before);
    }
    EXPECT_GT(told, 0) << "the sections that read the database said so";
    EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();

    // the commands that would end the program, clear its settings or open a
    // browser are left out
    static const QStringList kLeftOut = {QStringLiteral("mnuExit"), QStringLiteral("Clear settings"),
                                         QStringLiteral("Vantorell CRM Help")};
    int chosen = 0;
    for (const auto& [path, command] : menuCommands()) {
        if (kLeftOut.contains(command->objectName()) || !command->isEnabled())
            continue;
        ++chosen;
        SCOPED_TRACE(command->objectName().toStdString());
        const qsizetype before = driver.messages.size();
        const int toldBefore = tellings;
        choose(path, command);
        EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget() && !QApplication::activePopupWidget(); },
                                    20000));
        EXPECT_LE(tellings - toldBefore, 1) << driver.messages.mid(before).join(u'\n').toStdString();
    }
    EXPECT_GT(chosen, 40) << "the menus' commands, the dictionaries among them";
    EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();

    // the server is back: every section opens, made afresh where it could
    // not be made before, with no box
    m_relay->setRefusing(false);
    const qsizetype before = driver.messages.size();
    for (const QString& name : sections + QStringList{QStringLiteral("bCompany")}) {
        SCOPED_TRACE(name.toStdString());
        clickSection(name);
        if (name != QLatin1String("bChangeLog")) { // a window of its own
            EXPECT_EQ(frmMain->CurrentSectionButton(), name);
        }
    }
    EXPECT_EQ(dmMain->cdCompany().recordCount(), 2);
    EXPECT_EQ(driver.messages.size(), before) << driver.messages.mid(before).join(u'\n').toStdString();
}

// The program's server taking its connections and answering nothing (the
// relay silent), met by one command at a time on a session that was open.
class SilentServerProgram : public RefusingServerProgram
{
protected:
    using Watched = WatchedWaits;

    // The program's session open again on the server answering (a command
    // before may have given it up), then the server silent. A busy machine
    // may take longer than the short connect time-out: it is tried again.
    void silenceWithAnOpenSession()
    {
        m_relay->setSilent(false);
        const auto opened = [] {
            try {
                SqlQuery probe(&dmConnection->ADOConnection());
                probe.setSql(QStringLiteral("select 1"));
                probe.open();
                return true;
            } catch (const Error&) {
                return false;
            }
        };
        ASSERT_TRUE(QTest::qWaitFor(opened, 60000)) << "the program's session opened again";
        m_relay->setSilent(true);
    }

    // A project of today's, which the Projects section lists and its reports print.
    void addTodaysProject()
    {
        QSqlQuery insert(m_db.connection().database());
        for (const char* sql :
             {"insert into cm_SaleType (Name) values ('Sale')",
              "insert into cm_Sale (Name, SaleType_id, StartDate, CloseByDate, CurrencyRate, Amount, Company_id) "
              "select 'Deal', min(t.id), '%1 00:00:00', '%1 00:00:00', 1, 0, min(c.id) from cm_SaleType t, cm_Company c",
              "insert into cm_admSaleRight (Subj_id, Contact_id, CanRead, CanWrite) select s.id, a.id, 1, 1 "
              "from cm_Sale s, cm_Contact a where a.Name = 'Administrator'"})
            ASSERT_TRUE(insert.exec(QString::fromLatin1(sql).arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")))))
                << insert.lastError().text().toStdString();
    }

    // Runs `command`, clicking Cancel in every wait window that shows once
    // the windows have answered meanwhile. Should the interface thread stop
    // handling its events for a long while (a wait that lets nothing
    // through), the relay answers again, for the test to fail rather than
    // hang, and `held` says so.
    // `seen` looks at each wait window before its Cancel is clicked.
    Watched watchWaits(const std::function<void()>& command, const std::function<void(QDialog*)>& seen = {})
    {
        // should the windows stop answering, the relay answers again
        const Watched watched = WatchServerWaits(
            command,
            [this] {
                m_relay->setSilent(false);
                m_relay->setSilentToNew(false);
            },
            seen);
        m_relay->setSilent(true);
        return watched;
    }
};

// Every section button, the settings' Cancel (which reads their lists
// again) and a tick of the change log options, each on a server that went
// silent: the wait window shows and its Cancel ends the wait, the windows
// never stop answering, the failure is told in one plain box, and a tick
// that was not stored goes back.
TEST_F(SilentServerProgram, EveryCommandThatMeetsTheSilentServerShowsTheWaitWindowAndCancelEndsIt)
{
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    startProgram(driver);

    int waited = 0;
    // a list whose read was given up is named as the user knows it: by its
    // section's caption (the contacts' and companies' lookups by theirs)
    QStringList captions{TranslateText(QStringLiteral("fcContact")), TranslateText(QStringLiteral("fcCompany"))};
    const QRegularExpression notRead(QStringLiteral("cancelled; \"(.*)\" was not read"));
    for (const QString& name : sectionOpenerButtons()) {
        SCOPED_TRACE(name.toStdString());
        silenceWithAnOpenSession();
        const qsizetype before = driver.messages.size();
        const Watched watched = watchWaits([&] { clickSection(name); });
        EXPECT_FALSE(watched.held) << "the program was held without the wait window";
        EXPECT_LE(driver.messages.size() - before, 1) << driver.messages.mid(before).join(u'\n').toStdString();
        waited += watched.cancelled > 0;
        if (auto* inner = qobject_cast<TfmInnerTemplate*>(frmMain->CurrentSection())) {
            captions << inner->lblFrameCaption()->text();
        } else if (auto* records = qobject_cast<TfmSectionTemplate*>(frmMain->CurrentSection());
                   records && records->Data()) {
            captions << records->Data()->FrameCaption();
        }
        for (const QString& said : driver.messages.mid(before)) {
            if (const QRegularExpressionMatch list = notRead.match(said); list.hasMatch()) {
                EXPECT_TRUE(captions.contains(list.captured(1))) << said.toStdString();
            }
        }
    }
    EXPECT_GT(waited, 3) << "sections that read the database as they open";

    const auto chooseTool = [&](const char* name) {
        QMenu* tools = frmMain->findChild<QMenu*>(QStringLiteral("mnuTools"));
        ASSERT_NE(tools, nullptr);
        QAction* command = frmMain->findChild<QAction*>(QLatin1String(name));
        ASSERT_NE(command, nullptr) << name;
        choose({tools}, command);
    };

    // the settings stored once (OK), opened again with the server
    // answering and a tick changed, Cancel once the server is silent: the
    // lists read again wait in the wait window, the settings close all the
    // same and the changed tick shows the stored value again
    {
        Watched watched;
        int shown = 0;
        bool cancelledSettings = false, storedTick = false;
        QCheckBox* tick = nullptr;
        driver.onOther = [&](QWidget* window) {
            auto* options = qobject_cast<TfrmOptions*>(window);
            if (!options)
                return dismissWindow(window);
            if (++shown == 1)
                return QTest::mouseClick(options->btnOK(), Qt::LeftButton);
            tick = options->findChild<QCheckBox*>(QStringLiteral("cbGlobalAutoCalcSale"));
            ASSERT_NE(tick, nullptr);
            storedTick = tick->isChecked();
            QStyleOptionButton option;
            option.initFrom(tick);
            QTest::mouseClick(tick, Qt::LeftButton, {},
                              tick->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, tick).center());
            EXPECT_NE(tick->isChecked(), storedTick);
            silenceWithAnOpenSession();
            watched = watchWaits([&] { QTest::mouseClick(options->btnCancel(), Qt::LeftButton); });
            cancelledSettings = true;
        };
        m_relay->setSilent(false);
        chooseTool("General settings");
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown == 1 && !QApplication::activeModalWidget(); }, 60000));
        const qsizetype before = driver.messages.size();
        chooseTool("General settings");
        ASSERT_TRUE(QTest::qWaitFor([&] { return cancelledSettings && !QApplication::activeModalWidget(); }, 60000));
        EXPECT_FALSE(watched.held) << "the settings' Cancel held the program without the wait window";
        EXPECT_GE(watched.cancelled, 1) << "the settings' lists waited in the wait window";
        EXPECT_EQ(driver.messages.size() - before, 1) << driver.messages.mid(before).join(u'\n').toStdString();
        EXPECT_FALSE(frmOptions->isVisible()) << "the settings closed all the same";
        ASSERT_NE(tick, nullptr);
        EXPECT_EQ(tick->isChecked(), storedTick) << "the discarded edit is not in force";
    }

    // a tick of the change log options, clicked once the server is silent
    {
        Watched watched;
        Qt::CheckState stored = Qt::Unchecked, shown = Qt::Unchecked;
        bool ticked = false;
        driver.onOther = [&](QWidget* window) {
            auto* changeLog = qobject_cast<TfrmChangeLogOptions*>(window);
            if (!changeLog)
                return dismissWindow(window);
            QTableWidget* grid = changeLog->dxDBGrid1();
            ASSERT_GT(grid->rowCount(), 0);
            stored = grid->item(0, 0)->checkState();
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(0, 0)).center());
            silenceWithAnOpenSession();
            watched = watchWaits([&] { QTest::keyClick(grid, Qt::Key_Space); });
            shown = grid->item(0, 0)->checkState();
            ticked = true;
            m_relay->setSilent(false);
            dismissWindow(window);
        };
        m_relay->setSilent(false);
        const qsizetype before = driver.messages.size();
        chooseTool("Change Log");
        ASSERT_TRUE(QTest::qWaitFor([&] { return ticked && !QApplication::activeModalWidget(); }, 60000));
        EXPECT_FALSE(watched.held) << "the tick held the program without the wait window";
        EXPECT_GE(watched.cancelled, 1) << "the tick's writing waited in the wait window";
        EXPECT_EQ(driver.messages.size() - before, 1) << driver.messages.mid(before).join(u'\n').toStdString();
        EXPECT_EQ(shown, stored) << "the tick that was not stored went back";
    }
    EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();
}

// The program started on a server that takes the connection and says
// nothing: while its session is being opened the wait window shows, above
// start-up's progress window, and its Cancel ends the wait at once; the
// program says that no connection was opened and ends its start-up.
TEST_F(SilentServerProgram, OpeningTheSessionOnASilentServerShowsTheWaitWindowAndCancelEndsIt)
{
    // a connect time-out far past the wait window's: only Cancel ends the wait in time
    WriteProgramSettings(m_appDir, m_relay->route(m_db.connectionString()), "english", "ConnectTimeout=90\n");
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    m_relay->setSilent(true);
    bool finished = true;
    int shown = 0, aboveProgress = 0;
    const Watched watched = watchWaits([&] { finished = RunProgramStartup(120000); },
                                       [&](QDialog* wait) {
                                           ++shown;
                                           aboveProgress += frmProgress && frmProgress->isVisible()
                                                            && (wait->windowFlags() & Qt::WindowStaysOnTopHint);
                                       });
    EXPECT_FALSE(watched.held) << "opening the session held the program without the wait window";
    EXPECT_EQ(watched.cancelled, 1);
    EXPECT_EQ(aboveProgress, shown) << "the wait window hidden beneath start-up's progress";
    EXPECT_FALSE(finished) << "the start-up went on without a session";
    ASSERT_EQ(driver.messages.size(), 1) << driver.messages.join(u'\n').toStdString();
    EXPECT_TRUE(driver.messages.first().contains(QLatin1String("no connection to it was opened")))
        << driver.messages.first().toStdString();
    EXPECT_EQ(driver.reports, 0);
    EXPECT_EQ(driver.logins, 0) << "no login without a session";
}

// The program started on a server that goes silent part-way, once at each
// round trip the program makes up to its login window (the session's
// start, its log-in, its setup, the reads before the login), one start
// each: every silence waits in the wait window, whose Cancel ends the wait;
// the windows never stop answering, nothing comes in the error report
// window, and a start-up whose session did not open ends without a login.
TEST_F(SilentServerProgram, ASilenceAtEachRoundTripUpToTheLoginShowsTheWaitWindowAndCancelEndsIt)
{
    // a connect time-out far past the wait window's: only Cancel ends the wait in time
    WriteProgramSettings(m_appDir, m_relay->route(m_db.connectionString()), "english", "ConnectTimeout=90\n");
    const auto login = typePassword(QStringLiteral("first-run secret"));
    int upToLogin = -1;
    {
        const int before = m_relay->roundTrips();
        ModalDriver driver([&](TfrmLogin& shown) {
            if (upToLogin < 0)
                upToLogin = m_relay->roundTrips() - before;
            login(shown);
        });
        TProgramObjects objects;
        startProgram(driver);
    }
    ASSERT_GT(upToLogin, 2) << "the session's start, its log-in and its setup at least";
    for (int answered = 0; answered < upToLogin; ++answered) {
        SCOPED_TRACE(answered);
        m_relay->setSilent(false);
        m_relay->dropConnections();
        ModalDriver driver(login);
        driver.answerShownAgain = true;
        driver.onOther = [](QWidget* window) { dismissWindow(window); };
        TProgramObjects objects;
        m_relay->silenceAfterRoundTrips(answered);
        bool finished = true;
        const Watched watched = watchWaits([&] { finished = RunProgramStartup(120000); });
        EXPECT_FALSE(watched.held) << "the start-up held the program without the wait window";
        EXPECT_GE(watched.cancelled, 1);
        EXPECT_FALSE(driver.messages.isEmpty()) << "the cancelled wait is told";
        EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();
        if (driver.logins == 0) {
            EXPECT_FALSE(finished) << "the start-up went on without a session";
        }
    }
    m_relay->setSilent(false);
}

// The login's OK as the server goes silent: checking the password waits in
// the wait window, whose Cancel ends the wait; the login says so as it says
// a refused password (the same warning box) and stays for another try with
// the password as typed, which logs in once the server answers again.
TEST_F(SilentServerProgram, ACancelledWaitBehindTheLoginsOKIsToldAsTheLoginTellsAndTheNextTryLogsIn)
{
    const QString password = QStringLiteral("first-run secret");
    QStringList titles;
    Watched watched;
    bool stayed = false, kept = false, tried = false;
    ModalDriver driver([&](TfrmLogin& login) {
        QLineEdit* box = login.edtPassword();
        // a refused password first: the login's own way of saying what keeps the user out
        QTest::keyClicks(box, QStringLiteral("wrong"));
        QTest::mouseClick(login.btnOK(), Qt::LeftButton);
        box->selectAll();
        QTest::keyClicks(box, password);
        m_relay->setSilent(true);
        watched = watchWaits([&] { QTest::mouseClick(login.btnOK(), Qt::LeftButton); });
        m_relay->setSilent(false);
        stayed = login.isVisible() && QApplication::activeModalWidget() == &login;
        kept = box->text() == password;
        tried = true;
        QTest::mouseClick(login.btnOK(), Qt::LeftButton);
    });
    driver.onMessage = [&](TMessageFormEx& box) {
        titles << box.windowTitle();
        return false;
    };
    driver.answerShownAgain = true;
    driver.onOther = [](QWidget* window) { dismissWindow(window); };
    TProgramObjects objects;
    ASSERT_TRUE(RunProgramStartup(120000)) << driver.messages.join(u'\n').toStdString();
    ASSERT_TRUE(tried);
    EXPECT_FALSE(watched.held) << "the login's OK held the program without the wait window";
    EXPECT_EQ(watched.cancelled, 1);
    EXPECT_TRUE(stayed) << "the login closed after the cancelled wait";
    EXPECT_TRUE(kept) << "the typed password was lost";
    ASSERT_EQ(driver.messages.size(), 2) << driver.messages.join(u'\n').toStdString();
    EXPECT_EQ(driver.messages.at(0), TranslateText(QStringLiteral("msgfrmLoginPasswordIncorrect")));
    EXPECT_TRUE(driver.messages.at(1).contains(QLatin1String("was cancelled"))) << driver.messages.at(1).toStdString();
    ASSERT_EQ(titles.size(), 2);
    EXPECT_EQ(titles.at(1), titles.at(0)) << "the cancelled wait told otherwise than the login tells: "
                                          << driver.messages.at(1).toStdString();
    EXPECT_EQ(driver.reports, 0);
    EXPECT_EQ(driver.logins, 1);
}

// The server restarted under the running program, then silent part-way
// through the session's opening again, once at each of its round trips (its
// start, its log-in, its setup), as the companies' Refresh is clicked: the
// wait window shows, its Cancel ends the wait with at most one plain box,
// and the windows never stop answering; once the server answers, Refresh
// reads the list with no box.
TEST_F(SilentServerProgram, ASilenceAtEachRoundTripOfOpeningTheSessionAgainShowsTheWaitWindowAndCancelEndsIt)
{
    // a connect time-out far past the wait window's: only Cancel ends the wait in time
    WriteProgramSettings(m_appDir, m_relay->route(m_db.connectionString()), "english", "ConnectTimeout=90\n");
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    startProgram(driver);
    clickSection(QStringLiteral("bCompany"));
    auto* companies = qobject_cast<TfmCompany*>(frmMain->CurrentSection());
    ASSERT_NE(companies, nullptr) << driver.messages.join(u'\n').toStdString();
    ClientDataSet& list = dmMain->cdCompany();
    // the round trips of opening the session again, the read itself the last
    m_relay->dropConnections();
    const int before = m_relay->roundTrips();
    QTest::mouseClick(companies->btnRefresh(), Qt::LeftButton);
    ASSERT_TRUE(list.isActive()) << driver.messages.join(u'\n').toStdString();
    const int refresh = m_relay->roundTrips() - before;
    ASSERT_GT(refresh, 2) << "the session's start, its setup and the read at least";
    for (int answered = 0; answered < refresh - 1; ++answered) {
        SCOPED_TRACE(answered);
        m_relay->setSilent(false);
        m_relay->dropConnections();
        m_relay->silenceAfterRoundTrips(answered);
        const qsizetype said = driver.messages.size();
        const Watched watched = watchWaits([&] { QTest::mouseClick(companies->btnRefresh(), Qt::LeftButton); });
        EXPECT_FALSE(watched.held) << "opening the session again held the program without the wait window";
        EXPECT_GE(watched.cancelled, 1);
        EXPECT_LE(driver.messages.size() - said, 1) << driver.messages.mid(said).join(u'\n').toStdString();
    }
    m_relay->setSilent(false);
    const qsizetype said = driver.messages.size();
    QTest::mouseClick(companies->btnRefresh(), Qt::LeftButton);
    EXPECT_TRUE(list.isActive());
    EXPECT_EQ(list.recordCount(), 2);
    EXPECT_EQ(driver.messages.size(), said) << driver.messages.mid(said).join(u'\n').toStdString();
    EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();
}

// Every report link of every section's reports panel, clicked while the
// server takes no new session and the program's own goes on answering: the
// report's session of its own waits in the wait window, whose Cancel ends the
// wait; the failure is told in at most one plain box and the windows never
// stop answering.
TEST_F(SilentServerProgram, AReportsOwnSessionOnAServerTakingNoNewSessionShowsTheWaitWindowAndCancelEndsIt)
{
    addTodaysProject();
    // a connect time-out far past the wait window's: only Cancel ends the wait in time
    WriteProgramSettings(m_appDir, m_relay->route(m_db.connectionString()), "english", "ConnectTimeout=90\n");
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    startProgram(driver);
    const auto reportLinks = [](QWidget* section) {
        QList<TWebStyleLabel*> links;
        if (auto* panel = section ? section->findChild<TfmSectionReportsTemplate*>() : nullptr)
            for (QWidget* control : panel->ShownControls())
                if (auto* label = qobject_cast<TWebStyleLabel*>(control))
                    links << label;
        return links;
    };
    int links = 0, waited = 0;
    for (const QString& name : sectionOpenerButtons()) {
        m_relay->setSilent(false);
        clickSection(name);
        if (frmMain->CurrentSectionButton() != name)
            continue;
        const int count = int(reportLinks(frmMain->CurrentSection()).size());
        for (int i = 0; i < count; ++i) {
            if (frmMain->CurrentSectionButton() != name)
                clickSection(name); // a report that printed showed its preview
            const QList<TWebStyleLabel*> shown = reportLinks(frmMain->CurrentSection());
            ASSERT_EQ(shown.size(), count);
            TWebStyleLabel* link = shown.at(i);
            SCOPED_TRACE(QString(name + u' ' + link->text()).toStdString());
            m_relay->setSilentToNew(true);
            const qsizetype before = driver.messages.size();
            const Watched watched = watchWaits([&] { QTest::mouseClick(link, Qt::LeftButton); });
            m_relay->setSilentToNew(false);
            m_relay->setSilent(false);
            EXPECT_FALSE(watched.held) << "the report held the program without the wait window";
            EXPECT_LE(driver.messages.size() - before, 1) << driver.messages.mid(before).join(u'\n').toStdString();
            ++links;
            waited += watched.cancelled > 0;
        }
    }
    EXPECT_GT(links, 0) << "the sections' report links";
    EXPECT_EQ(waited, links) << "each report opens a session of its own";
    EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();
}

// A report's session of its own, on a server that takes it and goes silent
// part-way through its opening, once at each round trip of the opening (its
// start, its log-in, its setup), the program's own session answering: the
// wait window shows, its Cancel ends the wait with at most one plain box,
// and the windows never stop answering.
TEST_F(SilentServerProgram, AReportsOwnSessionSilentPartWayThroughItsOpeningShowsTheWaitWindowAndCancelEndsIt)
{
    addTodaysProject();
    // a connect time-out far past the wait window's: only Cancel ends the wait in time
    WriteProgramSettings(m_appDir, m_relay->route(m_db.connectionString()), "english", "ConnectTimeout=90\n");
    int opening = 0;
    {
        const int before = m_relay->roundTrips();
        Connection measured;
        measured.open(m_relay->route(m_db.connectionString()));
        opening = m_relay->roundTrips() - before;
    }
    ASSERT_GT(opening, 1) << "the session's start and its setup at least";
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    startProgram(driver);
    TWebStyleLabel* link = nullptr;
    QString section;
    for (const QString& name : sectionOpenerButtons()) {
        clickSection(name);
        auto* panel = frmMain->CurrentSectionButton() == name ? frmMain->CurrentSection()->findChild<TfmSectionReportsTemplate*>()
                                                              : nullptr;
        for (QWidget* control : panel ? panel->ShownControls() : QList<QWidget*>())
            if (auto* label = qobject_cast<TWebStyleLabel*>(control); label && !link)
                link = label;
        if (link) {
            section = name;
            break;
        }
    }
    ASSERT_NE(link, nullptr) << "a section's report link";
    for (int answered = 0; answered < opening; ++answered) {
        SCOPED_TRACE(answered);
        if (frmMain->CurrentSectionButton() != section)
            clickSection(section);
        m_relay->setSilentToNewAfter(answered);
        const qsizetype before = driver.messages.size();
        const Watched watched = watchWaits([&] { QTest::mouseClick(link, Qt::LeftButton); });
        m_relay->setSilentToNewAfter(-1);
        SCOPED_TRACE(driver.messages.mid(before).join(u'\n').toStdString());
        m_relay->setSilent(false);
        EXPECT_FALSE(watched.held) << "the report's session held the program without the wait window";
        EXPECT_GE(watched.cancelled, 1);
        EXPECT_LE(driver.messages.size() - before, 1) << driver.messages.mid(before).join(u'\n').toStdString();
    }
    EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();
}

// The contacts' and companies' lists start-up reads in the background, on
// a server that takes no new session once the program's own is open: what
// waits for them waits in the wait window, and after its Cancel the list
// not read is named as the user knows it, never by its inner name.
TEST_F(SilentServerProgram, AListWhoseReadWasGivenUpIsNamedAsTheUserKnowsIt)
{
    ModalDriver driver([this](TfrmLogin& login) {
        typePassword(QStringLiteral("first-run secret"))(login);
        m_relay->setSilentToNew(true); // the session is open: the background reads wait for theirs
    });
    driver.answerShownAgain = true;
    driver.onOther = [](QWidget* window) { dismissWindow(window); };
    TProgramObjects objects;
    const Watched watched = watchWaits([&] {
        if (!RunProgramStartup(120000))
            return;
        // a new task's editor offers the contacts and companies to choose from
        clickSection(QStringLiteral("bTask"));
        if (auto* tasks = qobject_cast<TfmInnerTemplate*>(frmMain->CurrentSection()))
            QTest::mouseClick(tasks->btnNew(), Qt::LeftButton);
    });
    m_relay->setSilentToNew(false);
    EXPECT_FALSE(watched.held) << "the program was held without the wait window";
    const QRegularExpression notRead(QStringLiteral("cancelled; \"(.*)\" was not read"));
    QStringList named;
    for (const QString& said : driver.messages)
        if (const QRegularExpressionMatch list = notRead.match(said); list.hasMatch())
            named << list.captured(1);
    EXPECT_FALSE(named.isEmpty()) << watched.cancelled << driver.messages.join(u'\n').toStdString();
    for (const QString& name : named)
        EXPECT_TRUE(name == TranslateText(QStringLiteral("fcContact")) || name == TranslateText(QStringLiteral("fcCompany")))
            << name.toStdString();
    EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();
}

// A company's card saved while its COMMIT's answer is lost with the
// connection, the server still finishing the transaction (held at its end
// by a lock another session keeps): the program waits to learn whether the
// changes were saved with the windows answering, the wait window says so,
// and its Cancel ends the wait with one plain box that says it is not known
// whether they were saved; the card keeps the typing. The server's own end
// of the transaction comes later, whatever the program was told.
TEST_F(RefusingServerProgram, ALostCommitAnswerTheServerIsStillSettlingWaitsInTheWaitWindowAndCancelSaysItIsNotKnown)
{
    QSqlQuery other(m_db.connection().database());
    ASSERT_TRUE(other.exec(QStringLiteral("CREATE FUNCTION held_at_commit() RETURNS trigger LANGUAGE plpgsql AS "
                                          "$$ BEGIN PERFORM pg_advisory_xact_lock(724113); RETURN NULL; END $$")))
        << other.lastError().text().toStdString();
    ASSERT_TRUE(other.exec(QStringLiteral("CREATE CONSTRAINT TRIGGER held_at_commit AFTER UPDATE ON cm_Company "
                                          "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION held_at_commit()")))
        << other.lastError().text().toStdString();
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    startProgram(driver);
    clickBar("bCompany");
    auto* companies = qobject_cast<TfmCompany*>(frmMain->CurrentSection());
    ASSERT_NE(companies, nullptr);
    ASSERT_TRUE(dmMain->cdCompany().locate(QStringLiteral("Name"), QStringLiteral("Beta")));

    // the card is the test's to answer
    driver.onOther = [](QWidget* window) {
        if (!qobject_cast<TfrmCompanyEdit*>(window))
            dismissWindow(window);
    };
    int cancelled = 0;
    QStringList waitTexts;
    QString kept;
    int shown = 0;
    bool saving = false;
    QTimer cardDriver;
    QObject::connect(&cardDriver, &QTimer::timeout, [&] {
        auto* card = qobject_cast<TfrmCompanyEdit*>(QApplication::activeModalWidget());
        if (!card || shown > 1 || saving)
            return;
        if (shown++ == 0) {
            // the card opens with the name chosen whole: typed after it
            QTest::keyClick(card->edtName, Qt::Key_End);
            QTest::keyClicks(card->edtName, QStringLiteral(" Ltd"));
            m_relay->loseNextCommitAnswer();
            saving = true;
            QTest::mouseClick(card->btnOK(), Qt::LeftButton);
            saving = false;
            return;
        }
        // the save failed: the card stays open
        kept = card->edtName->text();
        QTest::keyClick(card, Qt::Key_Escape);
    });
    cardDriver.start(10);
    ASSERT_TRUE(other.exec(QStringLiteral("SELECT pg_advisory_lock(724113)")));
    HungServer probe(0); // no server stopped: only its steps, posted while the wait lets them through
    probe.cancelEveryWait(500, 60000, cancelled, [&](QDialog* wait) {
        waitTexts << wait->findChild<QLabel*>(QStringLiteral("lblServerWait"))->text();
    });
    const qsizetype before = driver.messages.size();
    probe.start();
    QTest::mouseClick(companies->btnEdit(), Qt::LeftButton);
    probe.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QApplication::activeModalWidget(); }, 60000));
    cardDriver.stop();
    const qsizetype boxes = driver.messages.size() - before;
    // the server ends the transaction once the lock goes
    EXPECT_TRUE(other.exec(QStringLiteral("SELECT pg_advisory_unlock(724113)")));

    EXPECT_EQ(cancelled, 1) << "the wait window showed, with its Cancel";
    EXPECT_EQ(waitTexts.size(), 1);
    EXPECT_THAT(waitTexts.value(0).toStdString(), HasSubstr("still finishing that work"));
    EXPECT_EQ(kept, QStringLiteral("Beta Ltd")) << "the card keeps the typing";
    ASSERT_GE(boxes, 1);
    const QString told = driver.messages.value(driver.messages.size() - boxes);
    EXPECT_EQ(boxes, 1) << driver.messages.join(u'\n').toStdString();
    EXPECT_THAT(told.toStdString(), HasSubstr("whether the changes were saved cannot be learned now"));
    EXPECT_EQ(driver.reports, 0) << "a plain box, not the error report";
    const auto stored = [&] {
        QSqlQuery read(m_db.connection().database());
        return read.exec(QStringLiteral("SELECT count(*) FROM cm_Company WHERE Name = 'Beta Ltd'")) && read.next()
               && read.value(0).toInt() == 1;
    };
    EXPECT_TRUE(QTest::qWaitFor(stored, 30000)) << "the server committed once its session's lock went";
}

} // namespace
} // namespace vcrm::test
