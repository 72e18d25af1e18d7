// The main window's menus and commands, and the messages it answers.
#include "shell/TfrmMain.h"

#include "core/registry/MainWindowMoments.h"
#include "core/registry/MainCommandRegistry.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "controls/ControlTypes.h"
#include "controls/DrawnIcons.h"
#include "controls/TWebPageControl.h"
#include "core/CommandGuard.h"
#include "core/FunctionUnavailable.h"
#include "core/MessageDlg.h"
#include "core/ServiceRoutines.h"
#include "core/TStorage.h"
#include "core/TdmAdmin.h"
#include "core/TdmMain.h"
#include "core/TfrmAbout.h"
#include "core/TfrmChangeLogOptions.h"
#include "shell/navigation/MainCommandHooks.h"
#include "shell/options/TfrmOptions.h"
#include "platform/i18n/Dictionary.h"
#include "platform/i18n/TranslateText.h"
#include "platform/store/Registry.h"
#include "platform/util/AppPaths.h"
#include "platform/widgets/DialogInProgress.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

namespace vcrm {

namespace {

// The one set of hooks is built on first use and lives until the program ends. The command
// handlers read it when they run, so a hook set after the menus were built still takes effect.
MainCommandHooks& hooks()
{
    static MainCommandHooks h;
    return h;
}

void warnOnlyAdmin(const char* key)
{
    ShowMessageDlg(TranslateText(QString::fromLatin1(key)), mtWarning, MsgButtons::OK, 0);
}

void information(const char* key)
{
    ShowMessageDlg(TranslateText(QString::fromLatin1(key)), mtInformation, MsgButtons::OK, 0);
}

// One dictionary command: its caption, code and multi-select.
struct DictionaryItem
{
    // The caption is also the command's name for Command(). It goes through captionOf(), so
    // "Countries" is translated as it stands, while "mnuAddInfoType" first becomes "Additional
    // information types".
    const char* caption;
    int code;
    // Rows that give only a caption and a code get multi-select. A row that names an
    // administrators' key must write this value too, as {"User directories", 47, true, userDicts}
    // does, because the members are filled in order.
    bool multiSelect = true;
    const char* onlyAdminKey = nullptr; // non-null: administrators only
};

struct DictionaryMenu
{
    const char* name;
    const char* caption;
    std::vector<DictionaryItem> items;
};

// Each entry becomes a submenu and each item a command in buildCommands(). Item captions must
// differ from each other and from the names of other commands, since a second command of the same
// name would take the first one's place in m_commands.
const std::vector<DictionaryMenu>& dictionaryMenus()
{
    static const char* const userDicts = "msgOnlyAdminCanBrowseUserDictsInfo";
    static const std::vector<DictionaryMenu> menus = {
        {"mnuDirectory", "General",
         {{"Countries", 3}, {"Regions", 4}, {"Cities", 6}, {"Banks", 31}, {"E-mail accounts", 28},
          {"Information sources", 10}, {"Phone types", 5}, {"Loyalty reasons", 41},
          {"mnuAddInfoType", 32, true, userDicts}, {"User directories", 47, true, userDicts}}},
        {"mnuContactDirectory", "Contacts",
         {{"Contacts", 14}, {"Contacts and groups", 26}, {"Contact types", 9}, {"Contact dates", 11},
          {"Positions", 8}, {"Departments", 7}}},
        {"mnuCompanyDirectory", "Companies",
         {{"Companies", 1}, {"Industries", 2, false}, {"Account types", 30}, {"Activity types", 42},
          {"ABCCalculations", 66}, {"ABCMeasure", 67}}},
        {"mnuOpptDirectory", "Opportunities",
         {{"Opportunities", 24}, {"Opportunity types", 38}, {"Opportunity stage", 12},
          {"Opportunity stage group", 64}, {"Opportunity state", 13}, {"Roles in opportunity", 15},
          {"Price types", 36}, {"Currencies", 35}, {"Taxes", 37}, {"Units", 34}}},
        {"mnuMarketingDirectory", "Marketing",
         {{"Campaigns", 55, false}, {"Campaign types", 51, false}, {"Campaign states", 50, false},
          {"Campaign stages", 52, false}, {"Role in campaign", 53, false}}},
        {"mnuTaskDirectory", "Tasks",
         {{"Task states", 23}, {"Task types", 18}, {"Task priorities", 27}, {"Task results", 19},
          {"Roles in task", 25}}},
        {"mnuDocumentDirectory", "Documents", {{"Document types", 60}, {"Document states", 62}}},
        {"mnuLibraryDirectory", "Library", {{"Library types", 65}}},
    };
    return menus;
}

// The captions of commands whose names are component names.
QString captionOf(const QString& name)
{
    // The table is built once and holds untranslated text; translating outside it lets every call
    // ask the dictionary anew.
    static const QHash<QString, QString> captions = {
        {QStringLiteral("mnuNew"), QStringLiteral("New")},
        {QStringLiteral("mnuBack"), QStringLiteral("Back")},
        {QStringLiteral("mnuForward"), QStringLiteral("Forward")},
        {QStringLiteral("mnuHome"), QStringLiteral("Home")},
        {QStringLiteral("mnuDublicate"), QStringLiteral("Duplicate search")},
        {QStringLiteral("mnuDBSettings"), QStringLiteral("Database settings")},
        {QStringLiteral("mnuExit"), QStringLiteral("Exit")},
        {QStringLiteral("mnuOptimizePhoneNumbers"), QStringLiteral("Optimize phone numbers")},
        {QStringLiteral("mnuLanguage"), QStringLiteral("Language")},
        {QStringLiteral("mnuEnglish"), QStringLiteral("English")},
        {QStringLiteral("mnuRussian"), QStringLiteral("Russian")},
        {QStringLiteral("mnuAbout"), QStringLiteral("About...")},
        {QStringLiteral("mnuAddInfoType"), QStringLiteral("Additional information types")},
        {QStringLiteral("ccDial"), QStringLiteral("Dial")},
        {QStringLiteral("ccOperators"), QStringLiteral("Operators")},
        {QStringLiteral("ccOperatorReady"), QStringLiteral("Ready")},
        {QStringLiteral("ccOperatorBusy"), QStringLiteral("Busy")},
        {QStringLiteral("ccOperatorPause"), QStringLiteral("Pause")},
        {QStringLiteral("bChangeLog"), QStringLiteral("Change log")},
    };
    // A name missing from the table stands for its own caption: "mnuExit" gives "Exit" to
    // translate, "Regions" is translated as "Regions".
    return TranslateText(captions.value(name, name));
}

// The new-record commands: the bar's buttons and the File menu's "New"
// submenu, with their pictures.
const std::vector<std::pair<const char*, DrawnIcon>>& newRecordCommands()
{
    // Names listed here must also be added in buildCommands(): buildCommandBars() and
    // updateCommandStates() use the result of Command() for each without a null check.
    static const std::vector<std::pair<const char*, DrawnIcon>> commands = {
        {"Create Company", DrawnIcon::Company},  {"Create Contact", DrawnIcon::Contact},
        {"Create Opportunity", DrawnIcon::Project}, {"Create Campaign", DrawnIcon::Marketing},
        {"Create Document", DrawnIcon::Document}, {"Create Task", DrawnIcon::Task},
        {"Create E-Mail", DrawnIcon::Email},     {"Create E-Mail by template", DrawnIcon::Email},
    };
    return commands;
}

// The commands that need the call-centre connection, with their pictures.
const std::vector<std::pair<const char*, DrawnIcon>>& callCentreCommands()
{
    // The same rule holds here: each name needs its command from buildCommands(). The order is the
    // order on the bar, where "Incoming call" gets a picture but no place.
    static const std::vector<std::pair<const char*, DrawnIcon>> commands = {
        {"ccDial", DrawnIcon::Phone},           {"ccOperators", DrawnIcon::Operators},
        {"ccOperatorReady", DrawnIcon::Ready},  {"ccOperatorBusy", DrawnIcon::Busy},
        {"ccOperatorPause", DrawnIcon::Pause},  {"Incoming call", DrawnIcon::Phone},
    };
    return commands;
}

} // namespace

// Gives out the shared object itself, not a copy, so what a caller assigns is what the commands
// will find. An empty hook leaves the built-in behaviour in place.
MainCommandHooks& MainCommands()
{
    return hooks();
}

// Only the caption is translated. The name becomes the object name unchanged, so looking a menu up
// by name does not depend on the language.
QMenu* TfrmMain::addMenu(const QString& name, const QString& caption)
{
    QMenu* menu = menuBar()->addMenu(TranslateText(caption));
    menu->setObjectName(name);
    return menu;
}

// Creates a command and records it under its name. An empty caption is taken from captionOf(), a
// given one is translated directly. The action belongs to the window, not to the menu, so it can
// exist without a menu and appear on several bars.
QAction* TfrmMain::addCommand(QMenu* menu, const QString& name, const QString& caption,
                              std::function<void()> handler, const QString& shortcut)
{
    auto* action = new QAction(caption.isEmpty() ? captionOf(name) : TranslateText(caption), this);
    action->setObjectName(name);
    if (!shortcut.isEmpty())
        action->setShortcut(QKeySequence(shortcut));
    // Without a menu the command is still made and can be reached through Command(), as bChangeLog
    // is.
    if (menu)
        menu->addAction(action);
    m_commands.insert(name, action);
    // a later subsystem's own handler replaces the "unavailable" one; the
    // rights check inside the built-in handler stays in front of it
    connect(action, &QAction::triggered, this, [this, handler = std::move(handler)] { runCommand(this, handler); });
    return action;
}

// An unknown name gives a null pointer. Handlers that ask for their own caption can rely on a
// result, because they run only after their command was recorded.
QAction* TfrmMain::Command(const QString& name) const
{
    return m_commands.value(name);
}

void TfrmMain::ShowFunctionUnavailable(const QString& commandCaption)
{
    QString caption = commandCaption;
    // The action's text may hold the mark of its access key, which must not show in a message:
    // "&File" becomes "File".
    caption.remove(u'&');
    // The namespace is needed here: the member has the same name and hides the free function, so
    // without it the call would lead back to this method.
    vcrm::ShowFunctionUnavailable(caption);
}

// Fills the menus and m_commands. It has to run before buildCommandBars(), which puts these same
// actions on the bars. The section buttons should exist by then too, since the Sections menu takes
// only those it finds.
void TfrmMain::buildCommands()
{
    menuBar()->setObjectName(QStringLiteral("mnuMainMenu"));
    // a command a subsystem serves: its registered handler, else it says the
    // function is not available
    auto pending = [this](const QString& name) {
        // The name is copied into the handler and looked up again on every click, so a subsystem
        // may register its handler after the menus are built.
        return [this, name] {
            if (const auto handler = FindMainCommand(name)) {
                handler();
                return;
            }
            ShowFunctionUnavailable(Command(name) ? Command(name)->text() : name);
        };
    };
    auto adminOnly = [](const char* key, std::function<void()> then) {
        // The right is checked when the command is run, not when the menu is built, so a change of
        // CurrentUserIsAdmin counts from the next click. The wrapped action does not start for
        // other users.
        return [key, then = std::move(then)] {
            if (!CurrentUserIsAdmin) {
                warnOnlyAdmin(key);
                return;
            }
            then();
        };
    };

    // File
    QMenu* file = addMenu(QStringLiteral("mnuFile"), QStringLiteral("&File"));
    QMenu* create = file->addMenu(captionOf(QStringLiteral("mnuNew")));
    create->setObjectName(QStringLiteral("mnuNew"));
    // The first pair is written out with its type because the element type of the list is deduced
    // from it; the bare braces after it are then converted to the same pair of strings.
    for (const auto& [name, key] : {std::pair{"Create Company", "Alt+1"}, {"Create Contact", "Alt+2"},
                                    {"Create Opportunity", "Alt+3"}, {"Create Campaign", "Alt+4"},
                                    {"Create Document", "Alt+5"}, {"Create Task", "Alt+6"}})
        addCommand(create, QString::fromLatin1(name), QString::fromLatin1(name), pending(QString::fromLatin1(name)),
                   QString::fromLatin1(key));
    // This submenu is used twice: buildCommandBars() finds it by its object name and hangs it on
    // the mail button's arrow. Renaming it would leave that button without its menu.
    QMenu* email = create->addMenu(TranslateText(QStringLiteral("Create E-Mail")));
    email->setObjectName(QStringLiteral("mnuCreateEmail"));
    addCommand(email, QStringLiteral("Create E-Mail"), QStringLiteral("Create E-Mail"),
               pending(QStringLiteral("Create E-Mail")), QStringLiteral("Alt+0"));
    addCommand(email, QStringLiteral("Create E-Mail by template"), QStringLiteral("Create E-Mail by template"),
               pending(QStringLiteral("Create E-Mail by template")), QStringLiteral("Shift+Alt+0"));
    // the section bar's buttons carry the shortcuts; a second action with the
    // same keys would make both ambiguous
    addCommand(file, QStringLiteral("mnuBack"), {}, [this] { GoBack(); });
    addCommand(file, QStringLiteral("mnuForward"), {}, [this] { GoForward(); });
    addCommand(file, QStringLiteral("mnuHome"), {}, [this] { btnHomeClick(); });
    file->addSeparator();
    addCommand(file, QStringLiteral("Synchronize with Outlook"), QStringLiteral("Synchronize with Outlook"),
               pending(QStringLiteral("Synchronize with Outlook")));
    // the customers subsystem serves the search; without it the command says
    // what it always said for this database type
    addCommand(file, QStringLiteral("mnuDublicate"), {}, [] {
        if (const auto search = FindMainCommand(QStringLiteral("mnuDublicate")))
            search();
        else
            information("msgCantUseThisFunctionInMSAccess");
    });
    addCommand(file, QStringLiteral("mnuDBSettings"), {}, [] { information("msgThisFunctionIsOnlyUsedInWin2000"); });
    file->addSeparator();
    addCommand(file, QStringLiteral("mnuExit"), {}, [this] { close(); });

    // the sections, as on the bar
    QMenu* part = addMenu(QStringLiteral("mnuPart"), QStringLiteral("Sections"));
    // The menu takes the bar's own actions instead of making new ones, so text, enabled state and
    // shortcut stay the same in both places. A section without a button is left out.
    for (const TSectionButtonInfo& b : SectionButtons())
        if (QAction* button = sectionButton(QString::fromLatin1(b.name)))
            part->addAction(button);
    // No menu is given, so the command is only reachable by name. The check for administrators
    // goes along with it, whoever triggers it.
    addCommand(nullptr, QStringLiteral("bChangeLog"), {},
               adminOnly("msgOnlyAdminCanBrowseChangeLog", [this] { OpenChangeLog(); }));

    // dictionaries
    QMenu* lookups = addMenu(QStringLiteral("mnuLookups"), QStringLiteral("Dictionaries"));
    for (const DictionaryMenu& m : dictionaryMenus()) {
        QMenu* sub = lookups->addMenu(TranslateText(QString::fromLatin1(m.caption)));
        sub->setObjectName(QString::fromLatin1(m.name));
        for (const DictionaryItem& item : m.items) {
            const QString name = QString::fromLatin1(item.caption);
            // The code and the flag are copied into the handler. A set hook takes over completely;
            // otherwise BrowseDictionary() is tried, and its false leads to the "unavailable"
            // message.
            std::function<void()> browse = [this, name, code = item.code, multi = item.multiSelect] {
                if (hooks().browseDictionary)
                    hooks().browseDictionary(code, multi);
                else if (!BrowseDictionary(code, multi))
                    ShowFunctionUnavailable(Command(name)->text());
            };
            // Items with a message key get the administrators' check in front of the same browse
            // handler. For example, "Banks" opens directly, while "User directories" warns other
            // users and stops.
            addCommand(sub, name, {}, item.onlyAdminKey ? adminOnly(item.onlyAdminKey, browse) : browse);
        }
    }

    // Tools
    QMenu* tools = addMenu(QStringLiteral("mnuTools"), QStringLiteral("Tools"));
    addCommand(tools, QStringLiteral("General settings"), QStringLiteral("General settings"),
               [this] { ShowOptions(0); });
    addCommand(tools, QStringLiteral("Call centre options"), QStringLiteral("Call centre options"),
               pending(QStringLiteral("Call centre options")));
    addCommand(tools, QStringLiteral("Change Log"), QStringLiteral("Change Log"),
               adminOnly("msgOnlyAdminCanChangeChangeLogOptions", [this] {
                   // The dialog is made on first use and kept in the global pointer, so later
                   // calls show the same object again. The main window owns it.
                   if (!frmChangeLogOptions)
                       frmChangeLogOptions = new TfrmChangeLogOptions(this);
                   frmChangeLogOptions->exec();
               }));
    // the system parameters and the registered plugins are tables of the
    // database, on either engine: their dictionaries (non-administrators
    // read them, as the dictionaries say)
    for (const auto& [name, code] : {std::pair{"System information", 33}, {"Plugins", 46}}) {
        const QString caption = QString::fromLatin1(name);
        // The code is captured as code = code, which makes a plain copy; a name from a structured
        // binding cannot be captured directly in C++17. These two tables open without
        // multi-select.
        addCommand(tools, caption, caption, [this, caption, code = code] {
            if (hooks().browseDictionary)
                hooks().browseDictionary(code, false);
            else if (!BrowseDictionary(code, false))
                ShowFunctionUnavailable(Command(caption)->text());
        });
    }
    addCommand(tools, QStringLiteral("mnuOptimizePhoneNumbers"), {},
               adminOnly("msgOnlyAdminCanOptimizePhoneNumbers", [this] {
                   // The handler is looked up only after the administrators' check has passed. If
                   // there is none, the command ends with the message and the history entry is not
                   // reopened.
                   const auto optimize = FindMainCommand(QStringLiteral("mnuOptimizePhoneNumbers"));
                   if (!optimize) {
                       ShowFunctionUnavailable(Command(QStringLiteral("mnuOptimizePhoneNumbers"))->text());
                       return;
                   }
                   optimize();
                   // Must follow the handler, so that the entry is opened again over the data as
                   // the handler left it.
                   ReopenHistoryEntry();
               }));
    QMenu* language = tools->addMenu(captionOf(QStringLiteral("mnuLanguage")));
    language->setObjectName(QStringLiteral("mnuLanguage"));
    // Hides the submenu through its entry in Tools. Its two commands are still created and can be
    // found with Command().
    language->menuAction()->setVisible(false);
    // The language is set in the shared Dictionary only; FormClose() later passes it to the saving
    // of Settings.ini.
    addCommand(language, QStringLiteral("mnuEnglish"), {},
               [] { Dictionary::instance().setLanguage(Dictionary::English); });
    addCommand(language, QStringLiteral("mnuRussian"), {},
               [] { Dictionary::instance().setLanguage(Dictionary::Russian); });
    tools->addSeparator();
    addCommand(tools, QStringLiteral("Clear settings"), QStringLiteral("Clear settings"), [this] {
        // Any answer but Yes, closing the question included, leaves the settings as they are.
        if (ShowMessageDlg(TranslateText(QStringLiteral("msgRestartToClearSettings")), mtConfirmation,
                           MsgButtons::YesNo, 0)
            != ModalResult::mrYes)
            return;
        if (!SharedRegistry().deleteKey(TStorage::defaultRoot()))
            return; // nothing is said, the program goes on
        information("msgSettingsSuccessFullyCleared");
        // the bar layout would come back with the window's own saving
        m_settingsCleared = true;
        // Without a hook the event loop is left directly with code 0. Unlike mnuExit, which calls
        // close(), this does not send the window a close request.
        if (hooks().terminate)
            hooks().terminate();
        else
            QCoreApplication::exit(0);
    });

    // call centre: its commands first ask the call processor for a connection
    QMenu* callCentre = addMenu(QStringLiteral("ccCallCentre"), QStringLiteral("Call centre"));
    addCommand(callCentre, QStringLiteral("ccDial"), {}, pending(QStringLiteral("ccDial")), QStringLiteral("Alt+`"));
    callCentre->addSeparator();
    addCommand(callCentre, QStringLiteral("ccOperators"), {}, pending(QStringLiteral("ccOperators")));
    callCentre->addSeparator();
    // An action group is exclusive by default, so checking one status clears the other two.
    auto* statuses = new QActionGroup(this);
    int status = 0;
    for (const char* name : {"ccOperatorReady", "ccOperatorBusy", "ccOperatorPause"}) {
        QAction* a = addCommand(callCentre, QString::fromLatin1(name), {}, pending(QString::fromLatin1(name)));
        a->setCheckable(true);
        // The number follows the order of the list above: Ready is 0, Busy 1 and Pause 2.
        // Reordering the names would change the status each command carries.
        a->setData(status++); // the operator status it sets
        statuses->addAction(a);
    }
    QAction* incoming = addCommand(callCentre, QStringLiteral("Incoming call"), QStringLiteral("Incoming call"),
                                   pending(QStringLiteral("Incoming call")));
    // The command exists from the start but stays out of sight until it is made visible through
    // Command(). It is not placed on the call-centre bar either.
    incoming->setVisible(false);

    // Help
    QMenu* help = addMenu(QStringLiteral("mnuHelp"), QStringLiteral("Help"));
    addCommand(help, QStringLiteral("Vantorell CRM Help"), QStringLiteral("Vantorell CRM Help"),
               [this] { ShowHelp(); }, QStringLiteral("F1"));
    addCommand(help, QStringLiteral("mnuAbout"), {}, [this] {
        TfrmAbout about(this);
        about.exec();
    });
    // the message box's Help button opens the same help
    setMessageDlgHelpHandler([](int) {
        if (frmMain)
            frmMain->ShowHelp();
    });
    updateNavigationButtons();
}

void TfrmMain::buildCommandBars()
{
    // the new-record bar, the File menu's "New" commands, on a line of its
    // own below the section bar, which takes the whole width
    addToolBarBreak();
    m_newRecordBar = addToolBar(TranslateText(QStringLiteral("New")));
    // QMainWindow's saveState() and restoreState() know a tool bar by its object name, so a stored
    // layout of that kind depends on this name staying the same.
    m_newRecordBar->setObjectName(QStringLiteral("mnuNew"));
    m_newRecordBar->setIconSize(QSize(16, 16));
    m_newRecordBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    for (const auto& [name, icon] : newRecordCommands()) {
        // This is the menu's own action. Enabling or disabling it in updateCommandStates()
        // therefore changes the menu entry and the bar button together.
        QAction* command = Command(QString::fromLatin1(name));
        command->setIcon(drawnIcon(icon, true));
        if (QLatin1String(name) != QLatin1String("Create E-Mail")
            && QLatin1String(name) != QLatin1String("Create E-Mail by template"))
            m_newRecordBar->addAction(command);
    }
    // the two mail commands share one button: a click writes a plain message,
    // its arrow offers the template
    auto* email = new QToolButton(m_newRecordBar);
    email->setObjectName(QStringLiteral("btnCreateEmail"));
    // The button takes its text, picture and enabled state from the action and follows later
    // changes to them.
    email->setDefaultAction(Command(QStringLiteral("Create E-Mail")));
    email->setPopupMode(QToolButton::MenuButtonPopup);
    email->setAutoRaise(true);
    // A tool button added as a widget does not follow the bar's icon size and style by itself.
    // Both are copied here once, and the two connections below pass on later changes.
    email->setIconSize(m_newRecordBar->iconSize());
    email->setToolButtonStyle(m_newRecordBar->toolButtonStyle());
    connect(m_newRecordBar, &QToolBar::iconSizeChanged, email, &QToolButton::setIconSize);
    connect(m_newRecordBar, &QToolBar::toolButtonStyleChanged, email, &QToolButton::setToolButtonStyle);
    if (auto* mailMenu = findChild<QMenu*>(QStringLiteral("mnuCreateEmail")))
        email->setMenu(mailMenu);
    m_newRecordBar->addWidget(email);

    // the call-centre bar: shown only while the call centre is connected
    m_callCentreBar = addToolBar(TranslateText(QStringLiteral("Call centre")));
    m_callCentreBar->setObjectName(QStringLiteral("Call Centre"));
    m_callCentreBar->setIconSize(QSize(16, 16));
    m_callCentreBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    for (const auto& [name, icon] : callCentreCommands()) {
        QAction* command = Command(QString::fromLatin1(name));
        command->setIcon(drawnIcon(icon));
        if (QLatin1String(name) != QLatin1String("Incoming call"))
            m_callCentreBar->addAction(command);
        // The separators repeat the grouping of the menu: Dial, then Operators, then the three
        // statuses.
        if (QLatin1String(name) == QLatin1String("ccDial") || QLatin1String(name) == QLatin1String("ccOperators"))
            m_callCentreBar->addSeparator();
    }
    // The listener keeps the states in step from here on, and the direct call after it covers
    // handlers registered earlier. Both need the commands and the bars above to exist already.
    SetMainCommandsChangedListener([this] { updateCommandStates(); });
    updateCommandStates();
}

// Only the new-record and call-centre commands are greyed out. Other commands without a handler
// stay enabled and say on a click that the function is unavailable. Disabling an action also
// switches off its shortcut, such as Alt+1.
void TfrmMain::updateCommandStates()
{
    for (const auto& [name, icon] : newRecordCommands())
        Command(QString::fromLatin1(name))->setEnabled(bool(FindMainCommand(QString::fromLatin1(name))));
    // The submenu stays usable as long as one of its two commands is: with only the template
    // handler registered, it can still be opened.
    if (auto* mailMenu = findChild<QMenu*>(QStringLiteral("mnuCreateEmail")))
        mailMenu->menuAction()->setEnabled(Command(QStringLiteral("Create E-Mail"))->isEnabled()
                                           || Command(QStringLiteral("Create E-Mail by template"))->isEnabled());
    UpdateCallCentreMenu();
}

// Enables the commands by the connection alone, whether or not a handler is registered. The bar is
// touched only when its state disagrees: hidden while connected, or shown while not. isHidden() is
// asked because isVisible() would also be false while the main window itself is not shown yet.
void TfrmMain::UpdateCallCentreMenu()
{
    const bool connected = CallCentreConnected();
    for (const auto& [name, icon] : callCentreCommands())
        Command(QString::fromLatin1(name))->setEnabled(connected);
    // the bar follows the connection, not the user: the layout he left
    // stays his to store
    if (m_callCentreBar && m_callCentreBar->isHidden() == connected)
        ChangeBarsUntouched(*this, barLayoutKey(), m_barLayout, [&] { m_callCentreBar->setVisible(connected); });
}

// Returns true only when the dialog was confirmed and everyone was told; a missing dialog or a
// cancelled one gives false and no refresh follows.
bool TfrmMain::ShowOptions(int pageIndex)
{
    if (!frmOptions)
        return false;
    // The lists are read again before the dialog opens, so that its pages do not start from old
    // entries. Either data module may be absent, and its part is then skipped.
    if (dmMain)
        dmMain->RefreshLookups();
    if (dmAdmin)
        dmAdmin->RefreshUserLists();
    // The page is chosen before the modal call, which does not return until the user has closed
    // the dialog.
    frmOptions->pcOptions()->setActivePageIndex(pageIndex);
    if (frmOptions->ShowModal() != ModalResult::mrOk)
        return false;
    // the shown section reads the changed settings; the sections hand their
    // own refresh to the main window with their opener
    if (m_currentSection)
        if (const TSectionOpener* opener = FindSectionOpener(m_currentButton); opener && opener->optionsChanged)
            opener->optionsChanged(m_currentSection);
    // The order is fixed: the shown section first, then the functions registered for this moment,
    // and the hook last.
    RunMainWindowMoment(TMainWindowMoment::OptionsConfirmed);
    if (hooks().optionsChanged)
        hooks().optionsChanged();
    return true;
}

void TfrmMain::ShowHelp()
{
    const QString file = applicationFilePath(QStringLiteral("help/index.html"));
    // isFile() also refuses a folder of that name, so only an existing file gets as far as the
    // browser.
    if (!QFileInfo(file).isFile()) {
        ShowMessageDlg(FormatPercentS(TranslateText(QStringLiteral("msgHelpFileNotFound%s")), {file}), mtWarning,
                       MsgButtons::OK, 0);
        return;
    }
    const QUrl url = QUrl::fromLocalFile(file);
    // A set hook replaces the desktop call, and its answer is used in the same way: false brings
    // up the message with the path.
    const bool opened = hooks().openHelp ? hooks().openHelp(url) : QDesktopServices::openUrl(url);
    // Without a browser the desktop opens nothing and says nothing: the user
    // is told where the help file is, to open it some other way.
    if (!opened)
        ShowMessageDlg(FormatPercentS(TranslateText(QStringLiteral("msgNoBrowserForHelp%s")), {file}), mtWarning,
                       MsgButtons::OK, 0);
}

// ---- messages between windows

// A message from another window or program waits while the user is in a
// dialog: showing a record or reading a list again would move the record
// the dialog holds.

void TfrmMain::NotesChangedMessage()
{
    RunWhenWindowFree(this, [this] {
        // The section is looked up when the function finally runs, not when the message came.
        // Without a notes section there is nothing to reload. LoadNotes is called by name through
        // Qt's meta-object system, so a renamed method would only be noticed at run time.
        if (QWidget* notes = SectionFrame(QStringLiteral("bNotes")))
            QMetaObject::invokeMethod(notes, "LoadNotes");
    });
}

void TfrmMain::OpenContactMessage(int contactId, int detailPage)
{
    // The ids are copied because the function may run after this method has returned. Opening goes
    // through runCommand(), as the menu commands do.
    RunWhenWindowFree(this, [this, contactId, detailPage] {
        runCommand(this, [&] { OpenContacts(contactId, detailPage); });
    });
}

void TfrmMain::OpenCompanyMessage(int companyId)
{
    RunWhenWindowFree(this, [this, companyId] { runCommand(this, [&] { OpenCompanies(companyId); }); });
}

void TfrmMain::PostOpenContact(int contactId, int detailPage)
{
    // Without a main window the request is dropped. Otherwise it is queued and the caller goes on
    // before the contact is shown. The method name and the two int arguments are matched at run
    // time, so they must be changed together with OpenContactMessage().
    if (frmMain)
        QMetaObject::invokeMethod(frmMain, "OpenContactMessage", Qt::QueuedConnection, Q_ARG(int, contactId),
                                  Q_ARG(int, detailPage));
}

void TfrmMain::PostOpenCompany(int companyId)
{
    // Queued in the same way, so OpenCompanyMessage() runs from the event loop and not inside the
    // caller's own code.
    if (frmMain)
        QMetaObject::invokeMethod(frmMain, "OpenCompanyMessage", Qt::QueuedConnection, Q_ARG(int, companyId));
}

void TfrmMain::PostNotesChanged()
{
    // Carries no data: the receiver reads the notes again itself. Qt does not merge queued calls,
    // so two posts bring two messages.
    if (frmMain)
        QMetaObject::invokeMethod(frmMain, "NotesChangedMessage", Qt::QueuedConnection);
}

} // namespace vcrm
