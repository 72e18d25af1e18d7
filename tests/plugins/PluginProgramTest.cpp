// Plugins in the program as wired: the sample libraries in the Plugins
// folder beside the program, found at start-up and shown on the home page,
// behind a section button and as detail pages of companies and contacts; the
// session's connector on the session bus (the test runs under
// dbus-run-session).
#include "app/ModalDriver.h"
#include "app/StartupRun.h"
#include "app/ProgramModules.h"
#include "controls/TWebPageControl.h"
#include "controls/TWebTabSheet.h"
#include "core/PasswordKeyring.h"
#include "core/ServiceRoutines.h"
#include "core/TStorage.h"
#include "core/TdmConnection.h"
#include "core/TdmMain.h"
#include "customers/TfmCompany.h"
#include "customers/TfmContact.h"
#include "customers/TfrmCompanyEdit.h"
#include "home/THomeLayout.h"
#include "home/TfmHome.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "platform/grid/DataGrid.h"
#include "platform/store/Registry.h"
#include "platform/util/PasswordHash.h"
#include "core/registry/BusObjectRegistry.h"
#include "platform/i18n/TranslateText.h"
#include "plugins/ConnectorBus.h"
#include "plugins/PluginHosting.h"
#include "shell/navigation/MainWindowBus.h"
#include "support/HeldInterface.h"
#include "plugins/SessionConnector.h"
#include "plugins/TdmPlugin.h"
#include "platform/widgets/DialogInProgress.h"
#include "shell/ProgramBody.h"
#include "shell/TfrmMain.h"
#include "support/FakeKeyring.h"
#include "support/HungServer.h"
#include "support/ProgramStart.h"
#include "support/ServerProxy.h"
#include "support/ServerWaits.h"
#include "support/TempDatabase.h"
#include "support/TempDir.h"
#include "support/ViewCells.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDialog>
#include <QMetaMethod>
#include <QTimer>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QDir>
#include <QTreeView>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <gmock/gmock.h>

#include <csignal>
#include <sys/stat.h>

namespace vcrm::test {
namespace {

using ::testing::HasSubstr;

// The sample libraries of those kinds ("home", "section"...) in the Plugins
// folder beside the program.
void InstallSamplePlugins(const TempAppDir& appDir, std::initializer_list<const char*> kinds)
{
    const QString folder = appDir.filePath(QStringLiteral("Plugins"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    for (const char* kind : kinds) {
        const QString target = folder + QStringLiteral("/%1.so").arg(QLatin1String(kind));
        ASSERT_TRUE(QFile::copy(BuildPath(QStringLiteral("tests/sample-plugins/sample_%1.so")).arg(QLatin1String(kind)), target));
        ::chmod(QFile::encodeName(target).constData(), 0755);
    }
}

// The id the run gave the plugin of that caption (discovery follows the file system).
int PluginId(const QString& caption)
{
    for (const TPluginRow& row : dmPlugin->dxPluginData())
        if (row.Caption == caption)
            return row.id;
    ADD_FAILURE() << "no plugin " << caption.toStdString();
    return 0;
}

class PluginProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // a password in the connection string, which the connector never hands out
        ProgramStartSettings settings;
        settings.connectionString = m_db.connectionString() + QStringLiteral(";Password=s3cret");
        settings.password = QStringLiteral("secret");
        m_adminId = int(PrepareProgramStart(m_appDir, m_db, m_keyring, settings));
        ASSERT_GT(m_adminId, 0);

        InstallSamplePlugins(m_appDir, {"home", "section", "detail"});
        // the section button's picture, by the library's stem
        QImage glyph(24, 24, QImage::Format_RGB32);
        glyph.fill(Qt::darkCyan);
        ASSERT_TRUE(glyph.save(m_appDir.filePath(QStringLiteral("Plugins/section.png"))));
    }
    void TearDown() override
    {
        EndProgramStart();
        PluginsEnabled = true;
    }

    bool runStartup() { return RunProgramStartup(30000); }
    QVariant scalar(const QString& sql)
    {
        QSqlQuery q(m_db.connection().database());
        EXPECT_TRUE(q.exec(sql) && q.next()) << sql.toStdString();
        return q.value(0);
    }
    static int pluginId(const QString& caption) { return PluginId(caption); }
    static QLabel* viewIn(QWidget* host)
    {
        return host ? host->findChild<QLabel*>(QStringLiteral("SamplePluginView")) : nullptr;
    }
    static QStringList sorted(QStringList list)
    {
        list.sort();
        return list;
    }

    TempAppDir m_appDir;
    TempDatabase m_db;
    FakeKeyring m_keyring;
    int m_adminId = 0;
};

ModalDriver loginDriver()
{
    return ModalDriver(typePassword(QStringLiteral("secret")));
}

TEST_F(PluginProgramTest, TheSamplePluginsShowOnTheHomePageBehindASectionButtonAndAsDetailPages)
{
    ModalDriver driver = loginDriver();
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    ASSERT_NE(dmPlugin, nullptr);
    ASSERT_EQ(dmPlugin->dxPluginData().size(), 3u) << dmPlugin->LogLines().join(u'\n').toStdString();
    const int home = pluginId(QStringLiteral("Sample home panel"));
    const int section = pluginId(QStringLiteral("Sample section"));
    const int page = pluginId(QStringLiteral("Sample page"));

    // the home page, shown after start-up, holds the panel in its middle group
    auto* homePage = qobject_cast<TfmHome*>(frmMain->CurrentSection());
    ASSERT_NE(homePage, nullptr);
    const QString itemName = QStringLiteral("Item%1").arg(home);
    EXPECT_EQ(homePage->dxLayoutControl()->GroupOf(itemName), THomeLayout::CenterGroup);
    THomeLayoutItem* item = homePage->dxLayoutControl()->Item(itemName);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Tag, quintptr(home));
    EXPECT_EQ(item->Caption(), QStringLiteral("Sample home panel"));
    QLabel* homeView = viewIn(item->Control());
    ASSERT_NE(homeView, nullptr);
    EXPECT_EQ(homeView->property("sessions").toInt(), 1) << "the session was handed over before the widget";
    const int refreshed = homeView->property("refreshCount").toInt();
    EXPECT_GE(refreshed, 1);
    homePage->RefreshData();
    EXPECT_EQ(homeView->property("refreshCount").toInt(), refreshed + 1);

    // the section: its button with the picture beside the library, history 1000 + id
    QAction* button = frmMain->sectionButton(QStringLiteral("Plugin%1").arg(section));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Sample section"));
    EXPECT_FALSE(button->icon().isNull());
    button->trigger();
    QWidget* panel = PluginSectionPanel(section);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(frmMain->CurrentSection(), panel);
    EXPECT_TRUE(button->isChecked());
    EXPECT_EQ(frmMain->History().last(), 1000 + section);
    QLabel* sectionView = viewIn(panel);
    ASSERT_NE(sectionView, nullptr);
    EXPECT_EQ(sectionView->property("refreshCount").toInt(), 1);
    EXPECT_EQ(sectionView->size(), panel->size()) << "the widget fills its host";
    const qsizetype entries = frmMain->History().size();
    button->trigger(); // shown already: refreshed, nothing new in the history
    EXPECT_EQ(frmMain->History().size(), entries);
    EXPECT_EQ(sectionView->property("refreshCount").toInt(), 2);

    // detail pages in Companies and Contacts (bits 1 and 2)
    QSqlQuery insert(m_db.connection().database());
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_Company (Name) VALUES ('Alpha'), ('Beta')")));
    const QStringList companyIds = {scalar(QStringLiteral("SELECT id FROM cm_Company WHERE Name = 'Alpha'")).toString(),
                                    scalar(QStringLiteral("SELECT id FROM cm_Company WHERE Name = 'Beta'")).toString()};
    frmMain->sectionButton(QStringLiteral("bCompany"))->trigger();
    auto* companies = qobject_cast<TfmCompany*>(frmMain->CurrentSection());
    ASSERT_NE(companies, nullptr) << driver.messages.join(u'\n').toStdString();
    EXPECT_FALSE(button->isChecked());
    auto* sheet = companies->pcDetail()->findChild<TWebTabSheet*>(QStringLiteral("tsPlugin%1").arg(page));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->caption(), QStringLiteral("Sample page"));
    companies->grdData()->selectAll();
    companies->pcDetail()->setActivePage(sheet);
    QLabel* companyView = viewIn(sheet);
    ASSERT_NE(companyView, nullptr);
    EXPECT_EQ(companyView->property("sectionBit").toInt(), 1);
    EXPECT_EQ(companyView->property("recordId").toLongLong(), companies->GetCurrentId());
    EXPECT_EQ(sorted(companyView->property("ids").toString().split(u',')), sorted(companyIds));

    // Back returns to the plugin's section, its button pressed again
    frmMain->GoBack();
    EXPECT_EQ(frmMain->CurrentSection(), panel);
    EXPECT_TRUE(button->isChecked());

    frmMain->sectionButton(QStringLiteral("bContact"))->trigger();
    auto* contacts = qobject_cast<TfmContact*>(frmMain->CurrentSection());
    ASSERT_NE(contacts, nullptr);
    auto* contactSheet = contacts->pcDetail()->findChild<TWebTabSheet*>(QStringLiteral("tsPlugin%1").arg(page));
    ASSERT_NE(contactSheet, nullptr);
    contacts->pcDetail()->setActivePage(contactSheet);
    QLabel* contactView = viewIn(contactSheet);
    ASSERT_NE(contactView, nullptr);
    EXPECT_EQ(contactView->property("sectionBit").toInt(), 2);
    EXPECT_EQ(contactView->property("recordId").toInt(), contacts->GetCurrentId());
    EXPECT_EQ(contactView->property("ids").toString(), QString::number(contacts->GetCurrentId()));

    // the connector shows a plugin's section by its handle; an unknown one shows nothing
    sessionConnector->ShowPlugin(987654);
    EXPECT_EQ(frmMain->CurrentSection(), contacts);
    sessionConnector->ShowPlugin(dmPlugin->FindPlugin(section)->LibraryHandle);
    EXPECT_EQ(frmMain->CurrentSection(), panel);
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
}

TEST_F(PluginProgramTest, WithPluginsOffNoButtonOrHomePanelIsMadeButDetailPagesStay)
{
    ModalDriver driver = loginDriver();
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    PluginsEnabled = false;
    const int home = pluginId(QStringLiteral("Sample home panel"));
    TfmHome page;
    EXPECT_EQ(page.dxLayoutControl()->Item(QStringLiteral("Item%1").arg(home)), nullptr);
    const int before = int(frmMain->sectionBar()->actions().size());
    CreatePluginButtons();
    EXPECT_EQ(int(frmMain->sectionBar()->actions().size()), before);
    frmMain->sectionButton(QStringLiteral("bContact"))->trigger();
    auto* contacts = qobject_cast<TfmContact*>(frmMain->CurrentSection());
    ASSERT_NE(contacts, nullptr);
    EXPECT_NE(contacts->pcDetail()->findChild<TWebTabSheet*>(
                  QStringLiteral("tsPlugin%1").arg(pluginId(QStringLiteral("Sample page")))),
              nullptr);
}


// A click on the grid's row showing `text`, as the mouse gives it.
void clickRow(DataGrid& grid, const QString& text, Qt::KeyboardModifiers modifiers = {})
{
    QTreeView* view = grid.view();
    const QModelIndex cell = cellShowing(*view, text);
    ASSERT_TRUE(cell.isValid()) << text.toStdString();
    view->scrollTo(cell);
    // a user's press and release come apart: what the press set going runs
    // before the release
    const QPoint at = view->visualRect(cell).center();
    QTest::mousePress(view->viewport(), Qt::LeftButton, modifiers, at);
    QCoreApplication::processEvents();
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, modifiers, at);
}

// A plugin's detail page is told the record and the selection the grid
// shows after each click, once: the current row's id and every selected id,
// also when a Ctrl+click changes the selection but not the current row, and
// when it moves to a selected row and so deselects it.
TEST_F(PluginProgramTest, ClicksAndCtrlClicksTellTheDetailPageTheCurrentRecordAndTheSelection)
{
    QSqlQuery insert(m_db.connection().database());
    for (int i = 1; i <= 8; ++i)
        ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_Company (Name) VALUES ('Company %1')").arg(i)));
    const auto id = [this](int n) {
        return scalar(QStringLiteral("SELECT id FROM cm_Company WHERE Name = 'Company %1'").arg(n)).toLongLong();
    };
    ModalDriver driver = loginDriver();
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    const int page = pluginId(QStringLiteral("Sample page"));
    frmMain->sectionButton(QStringLiteral("bCompany"))->trigger();
    auto* companies = qobject_cast<TfmCompany*>(frmMain->CurrentSection());
    ASSERT_NE(companies, nullptr) << driver.messages.join(u'\n').toStdString();
    auto* sheet = companies->pcDetail()->findChild<TWebTabSheet*>(QStringLiteral("tsPlugin%1").arg(page));
    ASSERT_NE(sheet, nullptr);
    companies->pcDetail()->setActivePage(sheet);
    QLabel* view = viewIn(sheet);
    ASSERT_NE(view, nullptr);
    const auto told = [view] {
        QStringList ids = view->property("ids").toString().split(u',', Qt::SkipEmptyParts);
        ids.sort();
        return QStringLiteral("%1 %2").arg(view->property("recordId").toLongLong()).arg(ids.join(u','));
    };
    const auto expected = [&](int current, const std::vector<int>& selected) {
        QStringList ids;
        for (int n : selected)
            ids << QString::number(id(n));
        ids.sort();
        return QStringLiteral("%1 %2").arg(id(current)).arg(ids.join(u','));
    };
    struct Step
    {
        int company;
        Qt::KeyboardModifiers modifiers;
        int current;
        std::vector<int> selected;
    };
    const Step steps[] = {
        {2, {}, 2, {2}},
        {4, Qt::ControlModifier, 4, {2, 4}},
        {7, Qt::ControlModifier, 7, {2, 4, 7}},
        {7, Qt::ControlModifier, 7, {2, 4}}, // the current row stays, the selection shrinks
        {7, Qt::ControlModifier, 7, {2, 4, 7}},
        {4, Qt::ControlModifier, 4, {2, 7}}, // another selected row: current, and deselected
        {5, {}, 5, {5}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.company);
        const int callsBefore = view->property("detailCalls").toInt();
        clickRow(*companies->grdData(), QStringLiteral("Company %1").arg(step.company), step.modifiers);
        const QString want = expected(step.current, step.selected);
        EXPECT_TRUE(QTest::qWaitFor([&] { return told() == want; }, 5000))
            << told().toStdString() << " instead of " << want.toStdString();
        QCoreApplication::processEvents();
        EXPECT_EQ(view->property("detailCalls").toInt(), callsBefore + 1) << "one call for one click";
        EXPECT_EQ(view->property("sectionBit").toInt(), 1);
    }
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
}

// A session-bus call from another connection, waited for without blocking
// the program's own loop (it answers on this thread).
QDBusMessage callObject(const QString& path, const QString& interface, const QString& method,
                        const QVariantList& args)
{
    QDBusConnection caller = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("caller"));
    QDBusMessage m = QDBusMessage::createMethodCall(QDBusConnection::sessionBus().baseService(), path, interface,
                                                    method);
    m.setArguments(args);
    QDBusPendingCall pending = caller.asyncCall(m);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, 10000)) << method.toStdString();
    return pending.reply();
}

QDBusMessage callConnector(const QString& method, const QVariantList& args)
{
    return callObject(QStringLiteral("/Connector"), QStringLiteral("org.vantorell.crm.Connector"), method, args);
}

class UpdateListener : public QObject
{
    Q_OBJECT
public:
    QList<QVariantList> events;
public Q_SLOTS:
    void OnUpdateRecord(const QString& table, int action, qlonglong id) { events.append({table, action, id}); }
};

TEST_F(PluginProgramTest, TheConnectorAnswersOnTheSessionBusAndReportsCommittedChangesOnly)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "the test runs under dbus-run-session";
    ModalDriver driver = loginDriver();
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();

    const auto value = [](const QDBusMessage& reply) {
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return reply.arguments().value(0);
    };
    EXPECT_EQ(value(callConnector(QStringLiteral("UserID"), {})).toInt(), m_adminId);
    EXPECT_EQ(value(callConnector(QStringLiteral("UserName"), {})).toString(), QStringLiteral("Administrator"));
    EXPECT_EQ(value(callConnector(QStringLiteral("UserIsAdmin"), {})).toBool(), true);
    EXPECT_EQ(value(callConnector(QStringLiteral("UserCompanyID"), {})).toInt(), 0) << "a user without a company";
    const QString connection = value(callConnector(QStringLiteral("ConnectionObject"), {})).toString();
    EXPECT_TRUE(connection.startsWith(QLatin1String("Provider="))) << connection.toStdString();
    EXPECT_FALSE(connection.contains(QLatin1String("s3cret")));
    EXPECT_FALSE(connection.contains(QLatin1String("password"), Qt::CaseInsensitive));
    EXPECT_EQ(value(callConnector(QStringLiteral("ExecDictionary"), {999, false})).toString(), QString());
    value(callConnector(QStringLiteral("ShowOrder"), {1, QStringLiteral("2026-01-01T00:00:00"), QString()}));

    struct Refused
    {
        const char* method;
        QVariantList args;
    };
    const Refused refused[] = {
        {"ShowCompany", {0}},
        {"ShowContact", {-5}},
        {"ShowTask", {1, QStringLiteral("not a date"), QString(), 0}},
        {"ShowPlugin", {qlonglong(0)}},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.method);
        const QDBusMessage reply = callConnector(QString::fromLatin1(r.method), r.args);
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
        EXPECT_EQ(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
    }
    // the object's own bookkeeping is no method of the bus: it would name
    // the advised client to anybody
    EXPECT_EQ(callConnector(QStringLiteral("sink"), {}).type(), QDBusMessage::ErrorMessage);

    // a company shown on request, after the call returned
    QSqlQuery insert(m_db.connection().database());
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_Company (Name) VALUES ('Alpha')")));
    const int alpha = scalar(QStringLiteral("SELECT id FROM cm_Company WHERE Name = 'Alpha'")).toInt();
    value(callConnector(QStringLiteral("ShowCompany"), {alpha}));
    ASSERT_TRUE(QTest::qWaitFor([] { return qobject_cast<TfmCompany*>(frmMain->CurrentSection()) != nullptr; }, 5000));
    EXPECT_EQ(dmMain->cdCompany().fieldByName(QStringLiteral("id")).asInteger(), alpha);

    // the record writer's events go to the client that advised, addressed to
    // its connection: another client listening for them on the bus gets none
    UpdateListener listener;
    UpdateListener bystander;
    QDBusConnection caller = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("caller"));
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other"));
    for (auto [bus, sink] : {std::pair{&caller, &listener}, {&other, &bystander}})
        ASSERT_TRUE(bus->connect(QString(), QStringLiteral("/Connector"), QStringLiteral("org.vantorell.crm.Connector"),
                                 QStringLiteral("OnUpdateRecord"), sink, SLOT(OnUpdateRecord(QString, int, qlonglong))));
    ClientDataSet& company = dmMain->cdCompany();
    const auto insertCompany = [&](const char* name) {
        company.append();
        company.fieldByName(QStringLiteral("Name")).setAsString(QString::fromLatin1(name));
        company.post();
        return company.fieldByName(QStringLiteral("id")).asInteger();
    };
    insertCompany("Before any client");
    value(callConnector(QStringLiteral("Advise"), {}));
    // one client at a time: the other one is refused while the first listens
    const auto advise = [](QDBusConnection& bus) {
        QDBusPendingCall pending = bus.asyncCall(QDBusMessage::createMethodCall(
            QDBusConnection::sessionBus().baseService(), QStringLiteral("/Connector"),
            QStringLiteral("org.vantorell.crm.Connector"), QStringLiteral("Advise")));
        EXPECT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, 10000));
        return pending.reply();
    };
    EXPECT_EQ(advise(other).type(), QDBusMessage::ErrorMessage);
    const qlonglong beta = insertCompany("Beta");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !listener.events.isEmpty(); }, 5000));
    EXPECT_EQ(listener.events, (QList<QVariantList>{{QStringLiteral("cm_Company"), 1, beta}}));
    {
        Transaction rolledBack(dmConnection->ADOConnection());
        company.append();
        company.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("Gamma"));
        company.post();
    }
    // the changes are told in order: once the next committed one is, the
    // rolled-back one would have been
    const qlonglong committed = insertCompany("Committed");
    ASSERT_TRUE(QTest::qWaitFor([&] { return listener.events.size() >= 2; }, 10000));
    EXPECT_EQ(listener.events, (QList<QVariantList>{{QStringLiteral("cm_Company"), 1, beta},
                                                    {QStringLiteral("cm_Company"), 1, committed}}))
        << "nothing for the rolled-back insert";
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM cm_Company WHERE Name = 'Gamma'")).toInt(), 0);
    EXPECT_TRUE(bystander.events.isEmpty()) << "another client read a record change";

    // the client leaves the bus: the next one may listen
    caller = QDBusConnection(QStringLiteral("gone"));
    QDBusConnection::disconnectFromBus(QStringLiteral("caller"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return advise(other).type() == QDBusMessage::ReplyMessage; }, 10000));
    const qlonglong delta = insertCompany("Delta");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bystander.events.isEmpty(); }, 5000));
    EXPECT_EQ(bystander.events, (QList<QVariantList>{{QStringLiteral("cm_Company"), 1, delta}}));
    EXPECT_EQ(listener.events.size(), 2) << "the client that left is told nothing more";
    QDBusConnection::disconnectFromBus(QStringLiteral("other"));
}


// Stops the session bus's daemon as soon as a call reaches the object it
// watches: the bus hangs right after it handed the call on.
class StopTheBusOnArrival : public QObject
{
public:
    explicit StopTheBusOnArrival(pid_t daemon)
        : m_daemon(daemon)
    {
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MetaCall && !stopped)
            stopped = ::kill(m_daemon, SIGSTOP) == 0;
        return false;
    }
    bool stopped = false;

private:
    pid_t m_daemon;
};

// Another program's request reaches an object the program offers on the
// session bus, and the bus hangs just after it handed the request on: the
// program's question to the bus (who called) is awaited with the windows
// answering, the wait window says so, and its Cancel refuses the request.
// Every object the program offers, the main window's and the registered
// ones, each with its first request; the connector's Advise besides, which
// then leaves no client advised.
TEST_F(PluginProgramTest, ARequestOnAHungSessionBusWaitsInTheWaitWindowAndCancelRefusesIt)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "the test runs under dbus-run-session";
    ModalDriver driver = loginDriver();
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    QDBusConnection program = QDBusConnection::sessionBus();
    const auto daemon = pid_t(program.interface()->servicePid(QStringLiteral("org.freedesktop.DBus")).value());
    ASSERT_GT(daemon, 0);
    QDBusConnection caller = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("hung caller"));
    const auto leave = qScopeGuard([] { QDBusConnection::disconnectFromBus(QStringLiteral("hung caller")); });

    struct Request
    {
        QString path;
        QString method; // empty: the object's first
    };
    QList<Request> requests{{QString::fromLatin1(MainWindowBus::ObjectPath), {}}};
    for (const TBusObjectEntry& entry : BusObjects())
        requests.append({entry.path, {}});
    requests.append({QString::fromLatin1(ConnectorBus::ObjectPath), QStringLiteral("Advise")});
    for (const Request& request : std::as_const(requests)) {
        SCOPED_TRACE(QString(request.path + u' ' + request.method).toStdString());
        QObject* object = program.objectRegisteredAt(request.path);
        ASSERT_NE(object, nullptr);
        QMetaMethod method;
        const QMetaObject* meta = object->metaObject();
        for (int i = meta->methodOffset(); i < meta->methodCount() && !method.isValid(); ++i) {
            const QMetaMethod slot = meta->method(i);
            if (slot.methodType() == QMetaMethod::Slot && slot.access() == QMetaMethod::Public
                && (request.method.isEmpty() || slot.name() == request.method.toLatin1()))
                method = slot;
        }
        ASSERT_TRUE(method.isValid());
        QDBusMessage call = QDBusMessage::createMethodCall(program.baseService(), request.path, QString(),
                                                           QString::fromLatin1(method.name()));
        QVariantList args;
        for (int p = 0; p < method.parameterCount(); ++p)
            args << QVariant(method.parameterMetaType(p));
        call.setArguments(args);

        // the user's eye and hand: Cancel once the wait window shows
        QStringList texts;
        int ticks = 0, ticksBeforeWindow = 0;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            ++ticks;
            if (QDialog* wait = visibleServerWaitWindow()) {
                ticksBeforeWindow = texts.isEmpty() ? ticks : ticksBeforeWindow;
                texts << wait->findChild<QLabel*>(QStringLiteral("lblServerWait"))->text();
                QTest::mouseClick(wait->findChild<QPushButton*>(QStringLiteral("btnCancel")), Qt::LeftButton);
            }
        });
        StopTheBusOnArrival stop(daemon);
        object->installEventFilter(&stop);
        const auto resume = qScopeGuard([&] {
            object->removeEventFilter(&stop);
            ::kill(daemon, SIGCONT);
        });
        QDBusPendingCall pending = caller.asyncCall(call, 120000);
        {
            HeldInterface hold([daemon] { ::kill(daemon, SIGCONT); });
            user.start(20);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !texts.isEmpty() || pending.isFinished(); }, 60000));
            user.stop();
            hold.stop();
            EXPECT_FALSE(hold.held()) << "the windows stopped answering while the bus was awaited";
        }
        EXPECT_TRUE(stop.stopped);
        ::kill(daemon, SIGCONT);
        ASSERT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, 20000));
        ASSERT_EQ(texts.size(), 1) << "one wait window, ended by its Cancel";
        EXPECT_EQ(texts.first(), TranslateText(QStringLiteral("msgSessionBusNotAnsweredYet")));
        EXPECT_GT(ticksBeforeWindow, 10) << "the windows answered while the bus was awaited";
        EXPECT_EQ(pending.reply().type(), QDBusMessage::ErrorMessage) << "the request was refused";
        if (auto* connector = qobject_cast<ConnectorBus*>(object)) {
            EXPECT_TRUE(connector->sink().isEmpty()) << "no client is advised";
        }
    }
    // the bus answers again: so does the program
    EXPECT_EQ(callConnector(QStringLiteral("UserID"), {}).arguments().value(0).toInt(), m_adminId);
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
}

// The session bus hangs while the program starts: the program's name on it
// is asked for with the windows answering, the wait window says so, and its
// Cancel lets the start end with the main window shown. Once the bus answers
// again, the name is the program's.
TEST_F(PluginProgramTest, AHungSessionBusAtStartUpIsAwaitedBehindTheWaitWindow)
{
    QDBusConnection program = QDBusConnection::sessionBus();
    ASSERT_TRUE(program.isConnected()) << "the test runs under dbus-run-session";
    const auto daemon = pid_t(program.interface()->servicePid(QStringLiteral("org.freedesktop.DBus")).value());
    ASSERT_GT(daemon, 0);
    ModalDriver driver = loginDriver();
    TProgramObjects objects;
    const auto resume = qScopeGuard([daemon] { ::kill(daemon, SIGCONT); });
    ASSERT_EQ(::kill(daemon, SIGSTOP), 0);
    // the user's eye and hand: Cancel once the wait window shows
    QStringList texts;
    int ticks = 0, ticksBeforeWindow = 0;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        ++ticks;
        if (QDialog* wait = visibleServerWaitWindow()) {
            ticksBeforeWindow = texts.isEmpty() ? ticks : ticksBeforeWindow;
            texts << wait->findChild<QLabel*>(QStringLiteral("lblServerWait"))->text();
            QTest::mouseClick(wait->findChild<QPushButton*>(QStringLiteral("btnCancel")), Qt::LeftButton);
        }
    });
    bool started = false;
    {
        HeldInterface hold([daemon] { ::kill(daemon, SIGCONT); });
        user.start(20);
        started = runStartup();
        user.stop();
        hold.stop();
        EXPECT_FALSE(hold.held()) << "the windows stopped answering while the bus was awaited";
    }
    ::kill(daemon, SIGCONT);
    ASSERT_TRUE(started) << driver.messages.join(u'\n').toStdString();
    EXPECT_EQ(texts, QStringList{TranslateText(QStringLiteral("msgSessionBusNameNotAnsweredYet"))})
        << "one wait window, ended by its Cancel";
    EXPECT_GT(ticksBeforeWindow, 10) << "the windows answered while the bus was awaited";
    EXPECT_TRUE(frmMain->isVisible());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return program.interface()->serviceOwner(QString::fromLatin1(MainWindowBus::ServiceName)).value()
                   == program.baseService();
        },
        20000));
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
}

// Another program asks the session bus to show a record while the user has
// a company's card open: every such call is refused as busy, the card keeps
// its company, and Cancel stores nothing of what was typed. A plugin's
// request meanwhile waits and is carried out once the card is closed.
TEST_F(PluginProgramTest, ShowCallsWhileACardIsOpenAreRefusedAndTheCardKeepsItsCompany)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "the test runs under dbus-run-session";
    ModalDriver driver = loginDriver();
    driver.answerShownAgain = true; // the section keeps its card for the next command
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    QSqlQuery insert(m_db.connection().database());
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_Company (Name) VALUES ('Alpha'), ('Beta')")));
    const int alpha = scalar(QStringLiteral("SELECT id FROM cm_Company WHERE Name = 'Alpha'")).toInt();
    const int beta = scalar(QStringLiteral("SELECT id FROM cm_Company WHERE Name = 'Beta'")).toInt();
    frmMain->sectionButton(QStringLiteral("bCompany"))->trigger();
    auto* companies = qobject_cast<TfmCompany*>(frmMain->CurrentSection());
    ASSERT_NE(companies, nullptr);

    const QString mainWindow = QStringLiteral("org.vantorell.crm.MainWindow");
    const QString connector = QStringLiteral("org.vantorell.crm.Connector");
    const struct
    {
        QString path, interface, method;
        QVariantList args;
    } calls[] = {
        {"/Connector", connector, "ShowCompany", {alpha}},
        {"/Connector", connector, "ShowContact", {m_adminId}},
        {"/Connector", connector, "ShowCampaign", {1}},
        {"/Connector", connector, "ShowOpportunity", {1}},
        {"/Connector", connector, "ShowTask", {1, QString(), QString(), 0}},
        {"/Connector", connector, "ShowPlugin", {qlonglong(1)}},
        {"/MainWindow", mainWindow, "OpenCompany", {alpha}},
        {"/MainWindow", mainWindow, "OpenContact", {m_adminId, -1}},
    };
    QStringList answered;
    QVariant idAfterCalls;
    driver.onOther = [&](QWidget* window) {
        auto* card = qobject_cast<TfrmCompanyEdit*>(window);
        if (!card) {
            window->close();
            return;
        }
        QTest::keyClicks(card->edtName, QStringLiteral("X"));
        for (const auto& call : calls) {
            const QDBusMessage reply = callObject(call.path, call.interface, call.method, call.args);
            answered << call.method + u'=' + (reply.type() == QDBusMessage::ErrorMessage ? reply.errorMessage()
                                                                                         : QStringLiteral("done"));
        }
        // a plugin in the program asks too
        sessionConnector->ShowCompany(alpha);
        QCoreApplication::processEvents(); // what the calls queued would act now
        idAfterCalls = card->MainDataSet()->fieldByName(QStringLiteral("id")).value();
        QTest::mouseClick(card->btnCancel(), Qt::LeftButton);
    };
    const struct
    {
        const char* name;
        bool add;
        const char* stored;
    } cases[] = {{"edit", false, "Alpha|Beta"}, {"add", true, "Alpha|Beta"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(dmMain->cdCompany().locate(QStringLiteral("id"), beta));
        answered.clear();
        idAfterCalls = QStringLiteral("not read");
        QTest::mouseClick(c.add ? companies->btnNew() : companies->btnEdit(), Qt::LeftButton);
        QStringList busy;
        for (const auto& call : calls)
            busy << call.method + u'=' + WindowBusyText();
        EXPECT_EQ(answered, busy);
        if (c.add) {
            EXPECT_TRUE(idAfterCalls.isNull()) << idAfterCalls.toString().toStdString();
        } else {
            EXPECT_EQ(idAfterCalls.toInt(), beta);
        }
        QSqlQuery names(m_db.connection().database());
        ASSERT_TRUE(names.exec(QStringLiteral("SELECT Name FROM cm_Company ORDER BY Name")));
        QStringList stored;
        while (names.next())
            stored << names.value(0).toString();
        EXPECT_EQ(stored.join(u'|'), QLatin1String(c.stored));
        // the plugin's request, once the card is closed
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return dmMain->cdCompany().fieldByName(QStringLiteral("id")).asInteger() == alpha; }, 5000));
        EXPECT_FALSE(dmMain->cdCompany().isEditing());
    }
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
}

// The program on a database server reached through a relay that can go
// silent, with the sample plugin that reads the program's connection.
class PluginOnSilentServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!onServer())
            GTEST_SKIP() << "a database server that goes silent";
        const QString connection = m_db.connectionString();
        m_relay = std::make_unique<ServerProxy>(Connection::connectionValue(connection, QStringLiteral("Host")),
                                                Connection::connectionValue(connection, QStringLiteral("Port")).toInt());
        ProgramStartSettings settings;
        settings.connectionString = m_relay->route(connection);
        settings.password = QStringLiteral("secret");
        ASSERT_GT(PrepareProgramStart(m_appDir, m_db, m_keyring, settings), 0);
        InstallSamplePlugins(m_appDir, {"reads"});
        // the plugin counts the companies not named so
        QSqlQuery insert(m_db.connection().database());
        ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_Company (Name) VALUES ('Alpha'), ('Beta'), ('O''Brien \\ Sons')")))
            << insert.lastError().text().toStdString();
    }
    void TearDown() override { EndProgramStart(); }

    TempAppDir m_appDir;
    TempDatabase m_db;
    FakeKeyring m_keyring;
    std::unique_ptr<ServerProxy> m_relay;
};

// The plugin's statements on the server gone silent wait as the program's
// own statements do, whether the program calls the plugin (its section shown
// refreshes it) or the user clicks in the plugin's widget: the windows keep
// answering, the wait window shows, and its Cancel fails the statement,
// which the plugin learns from its query's error (the program shows no box
// of its own and keeps the plugin). Once the server answers again, the
// plugin's next statement runs on a new session. On a stopped server the
// statement fails at once, and runs again once the server is back.
TEST_F(PluginOnSilentServer, APluginsStatementShowsTheWaitWindowAndCancelFailsItForThePlugin)
{
    ModalDriver driver = loginDriver();
    TProgramObjects objects;
    ASSERT_TRUE(RunProgramStartup(30000)) << driver.messages.join(u'\n').toStdString();
    const int id = PluginId(QStringLiteral("Sample reads"));
    const auto showSection = [](const char* name) {
        QAction* button = frmMain->sectionButton(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(frmMain->sectionBar()->widgetForAction(button), Qt::LeftButton);
    };
    const QByteArray section = QStringLiteral("Plugin%1").arg(id).toLatin1();
    showSection(section.constData());
    QWidget* panel = PluginSectionPanel(id);
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(frmMain->CurrentSection(), panel);
    auto* count = panel->findChild<QPushButton*>(QStringLiteral("SampleCount"));
    auto* counted = panel->findChild<QLabel*>(QStringLiteral("SampleCountResult"));
    ASSERT_NE(count, nullptr);
    ASSERT_NE(counted, nullptr);
    EXPECT_EQ(counted->text(), QStringLiteral("count 2")) << "the bound name, quote and backslash, matched as written";

    const auto silentThen = [&](const std::function<void()>& command) {
        counted->clear();
        m_relay->setSilent(true);
        const WatchedWaits watched = WatchServerWaits(command, [this] { m_relay->setSilent(false); });
        m_relay->setSilent(false);
        EXPECT_FALSE(watched.held) << "the plugin's statement held the program without the wait window";
        EXPECT_GE(watched.cancelled, 1);
        EXPECT_THAT(counted->text().toStdString(), HasSubstr("failed: "));
        EXPECT_THAT(counted->text().toStdString(), HasSubstr("was cancelled"));
        EXPECT_EQ(visibleServerWaitWindow(), nullptr);
        return watched;
    };
    {
        SCOPED_TRACE("the program refreshes the plugin as its section is shown");
        showSection("bCompany");
        silentThen([&] { showSection(section.constData()); });
        EXPECT_EQ(frmMain->CurrentSection(), panel);
    }
    QTest::mouseClick(count, Qt::LeftButton);
    EXPECT_EQ(counted->text(), QStringLiteral("count 2")) << "the next statement on a new session";
    {
        SCOPED_TRACE("the user clicks in the plugin's widget");
        EXPECT_EQ(silentThen([&] { QTest::mouseClick(count, Qt::LeftButton); }).cancelled, 1);
    }
    QTest::mouseClick(count, Qt::LeftButton);
    EXPECT_EQ(counted->text(), QStringLiteral("count 2")) << "the next statement on a new session";
    {
        SCOPED_TRACE("the server stopped: its statement fails at once");
        m_relay->setRefusing(true);
        counted->clear();
        QTest::mouseClick(count, Qt::LeftButton);
        m_relay->setRefusing(false);
        EXPECT_THAT(counted->text().toStdString(), HasSubstr("failed: "));
        EXPECT_EQ(visibleServerWaitWindow(), nullptr);
        QTest::mouseClick(count, Qt::LeftButton);
        EXPECT_EQ(counted->text(), QStringLiteral("count 2")) << "the server back: the next statement on a new session";
    }
    EXPECT_FALSE(dmPlugin->FindPlugin(id)->Disabled) << "a failed statement is the plugin's to handle";
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
    EXPECT_EQ(driver.reports, 0);
}

} // namespace
} // namespace vcrm::test

#include "PluginProgramTest.moc"
#include "support/BuildPaths.h"
