// The main window's navigation: section buttons, openers and the history.
#include "shell/TfrmMain.h"

#include "controls/DrawnIcons.h"
#include "core/CommandGuard.h"
#include "core/MessageDlg.h"
#include "core/SectionOpeners.h"
#include "core/services/ISectionPageKeys.h"
#include "framework/addinfo/TfrmRich.h"
#include "platform/i18n/TranslateText.h"
#include "platform/store/IniFile.h"
#include "platform/util/AppPaths.h"

#include <QAction>
#include <QActionGroup>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QToolBar>

namespace vcrm {

namespace {

// The Site section's first page when Settings.ini names none.
constexpr char kDefaultSiteAddress[] = "http://www.vantorell.com";

// Painting of the main window is frozen while a section opens, and released
// also when the opener fails.
class PaintFreeze
{
public:
    explicit PaintFreeze(QWidget* w)
        : m_widget(w)
        , m_wasEnabled(w->updatesEnabled())
    {
        m_widget->setUpdatesEnabled(false);
    }
    ~PaintFreeze() { m_widget->setUpdatesEnabled(m_wasEnabled); }
    PaintFreeze(const PaintFreeze&) = delete;
    PaintFreeze& operator=(const PaintFreeze&) = delete;

private:
    QWidget* m_widget;
    bool m_wasEnabled;
};

class NavigatingScope
{
public:
    explicit NavigatingScope(TSectionHistory& h)
        : m_history(h)
    {
        m_history.setNavigating(true);
    }
    ~NavigatingScope() { m_history.setNavigating(false); }

private:
    TSectionHistory& m_history;
};

// The request of an opener that only names the record to show.
TSectionRequest requestFor(int id)
{
    TSectionRequest r;
    r.id = id;
    return r;
}

} // namespace

void TfrmMain::sectionButtonTriggered(QAction* button)
{
    const QString name = button->objectName();
    if (name == QLatin1String("bBack"))
        GoBack();
    else if (name == QLatin1String("bForward"))
        GoForward();
    else if (name == QLatin1String("bHome"))
        btnHomeClick();
    else if (name == QLatin1String("bCompany"))
        OpenCompanies(0);
    else if (name == QLatin1String("bContact"))
        OpenContacts(0, -1);
    else if (name == QLatin1String("bSales"))
        OpenSales(0);
    else if (name == QLatin1String("bMarketing"))
        OpenMarketing(0);
    else if (name == QLatin1String("bTask"))
        btnTaskClick();
    else if (name == QLatin1String("bDocuments"))
        OpenDocuments(0, {}, {});
    else if (name == QLatin1String("bProducts"))
        OpenProducts(0);
    else if (name == QLatin1String("bProcess"))
        OpenProcesses(0);
    else if (name == QLatin1String("bReport"))
        btnReportClick();
    else if (name == QLatin1String("bLibrary"))
        OpenLibrary(0);
    else if (name == QLatin1String("E-mail"))
        OpenEmail(0);
    else if (name == QLatin1String("bSite"))
        btnSiteClick();
    else if (name == QLatin1String("bNotes"))
        btnNotesClick();
    else if (name == QLatin1String("bChangeLog"))
        Command(QStringLiteral("bChangeLog"))->trigger();
}

void TfrmMain::checkSectionButton(const QString& name)
{
    if (QAction* button = name.isEmpty() ? nullptr : sectionButton(name); button && button->isCheckable()) {
        button->setChecked(true);
        return;
    }
    // no section shown: no button stays pressed
    m_sections->setExclusive(false);
    for (QAction* a : m_sections->actions())
        a->setChecked(false);
    m_sections->setExclusive(true);
}

bool TfrmMain::OpenSection(const QString& button, const TSectionRequest& request)
{
    const TSectionButtonInfo* info = FindSectionButton(button);
    const TSectionOpener* opener = FindSectionOpener(button);
    if (!info || !opener) {
        // the button shows the section that is still shown
        checkSectionButton(m_currentButton);
        ShowFunctionUnavailable(info ? TranslateText(QString::fromLatin1(info->caption)) : button);
        return false;
    }
    checkSectionButton(button);
    const bool shown = m_currentSection && m_currentButton == button;
    // Only a section that is shown goes into the history: one that fails to
    // open (its data unreadable, its frame failing as it is made) would
    // leave Back and Forward leading to a section the user never saw.
    const bool recorded = info->record == THistoryRecord::First
                          || (info->record == THistoryRecord::WhenSwitching && !shown);
    if (shown && info->stopsWhenShown) {
        if (recorded)
            AddToHistory(info->historyCode);
        // an address handed in is shown all the same
        if (!request.address.isEmpty() && opener->navigate)
            opener->navigate(m_currentSection, request.address);
        return true;
    }

    PaintFreeze freeze(this);
    // a section that cannot be opened (its data unreadable) leaves the one
    // shown before, and its button pressed
    auto pressedBack = qScopeGuard([this] { checkSectionButton(m_currentSection ? m_currentButton : QString()); });
    QWidget* frame = CreateSection(button);
    if (opener->activate)
        opener->activate(frame);
    if (!request.address.isEmpty() && opener->navigate)
        opener->navigate(frame, request.address);
    if (request.hasRecord() && opener->locate && !opener->locate(frame, request))
        ShowMessageDlg(TranslateText(QStringLiteral("msgRecordNotFound_FilterExists")), mtInformation,
                       MsgButtons::OK, 0);
    if (m_currentSection != frame)
        HideCurrentSection();
    m_clientArea->setCurrentWidget(frame);
    m_currentSection = frame;
    m_currentButton = button;
    m_currentCode = info->historyCode;
    pressedBack.dismiss();
    if (recorded)
        AddToHistory(info->historyCode);
    updateNavigationButtons();
    updatePageKeys();
    Q_EMIT sectionShown(frame);
    return true;
}

bool TfrmMain::ShowFrame(QWidget* frame, int historyCode)
{
    if (!frame)
        return false;
    PaintFreeze freeze(this);
    if (m_clientArea->indexOf(frame) < 0)
        m_clientArea->addWidget(frame); // takes the frame from wherever it was parented
    if (m_currentSection != frame)
        HideCurrentSection();
    checkSectionButton(QString());
    m_clientArea->setCurrentWidget(frame);
    frame->show();
    m_currentSection = frame;
    m_currentButton.clear();
    m_currentCode = historyCode;
    AddToHistory(historyCode); // shown: recorded
    updateNavigationButtons();
    updatePageKeys();
    Q_EMIT sectionShown(frame);
    return true;
}

QAction* TfrmMain::AddSectionButton(const QString& name, const QString& caption, const QIcon& icon)
{
    if (!m_sectionBar)
        return nullptr;
    // the appended buttons start a group of their own, before the logo
    if (m_addedSectionButtons++ == 0)
        m_sectionBar->insertSeparator(m_logoItem);
    auto* button = new QAction(caption, this);
    button->setObjectName(name);
    button->setCheckable(true);
    button->setIcon(icon.isNull() ? drawnIcon(DrawnIcon::Document) : icon);
    m_sectionBar->insertAction(m_logoItem, button);
    m_sections->addAction(button);
    return button;
}

QWidget* TfrmMain::CreateSection(const QString& button)
{
    if (QWidget* frame = m_frames.value(button))
        return frame;
    const TSectionOpener* opener = FindSectionOpener(button);
    if (!opener)
        return nullptr;
    // a frame the opener made but could not start (its data unreadable) goes
    // again: the next click makes it afresh, and no half-made frame stays
    // behind as the section's live one
    const QList<QWidget*> before = m_clientArea->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    QWidget* frame = nullptr;
    try {
        frame = opener->create(m_clientArea);
    } catch (...) {
        for (QWidget* made : m_clientArea->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!before.contains(made))
                delete made;
        throw;
    }
    m_clientArea->addWidget(frame);
    m_frames.insert(button, frame);
    return frame;
}

bool TfrmMain::OpenContacts(int contactId, int detailPage)
{
    TSectionRequest r;
    r.id = contactId;
    r.page = detailPage;
    return OpenSection(QStringLiteral("bContact"), r);
}

bool TfrmMain::OpenCompanies(int companyId)
{
    return OpenSection(QStringLiteral("bCompany"), requestFor(companyId));
}

bool TfrmMain::OpenSales(int projectId)
{
    return OpenSection(QStringLiteral("bSales"), requestFor(projectId));
}

bool TfrmMain::OpenMarketing(int campaignId)
{
    return OpenSection(QStringLiteral("bMarketing"), requestFor(campaignId));
}

bool TfrmMain::OpenTasks(int taskId, int contactId, const QDateTime& periodStart, const QDateTime& periodEnd)
{
    TSectionRequest r;
    r.id = taskId;
    r.contactId = contactId;
    r.periodStart = periodStart;
    r.periodEnd = periodEnd;
    return OpenSection(QStringLiteral("bTask"), r);
}

bool TfrmMain::OpenProcesses(int processId)
{
    return OpenSection(QStringLiteral("bProcess"), requestFor(processId));
}

bool TfrmMain::OpenEmail(int messageId)
{
    return OpenSection(QStringLiteral("E-mail"), requestFor(messageId));
}

bool TfrmMain::OpenSite(const QString& address)
{
    TSectionRequest r;
    r.address = address;
    return OpenSection(QStringLiteral("bSite"), r);
}

bool TfrmMain::OpenProducts(int productId)
{
    return OpenSection(QStringLiteral("bProducts"), requestFor(productId));
}

bool TfrmMain::OpenLibrary(int itemId)
{
    return OpenSection(QStringLiteral("bLibrary"), requestFor(itemId));
}

bool TfrmMain::OpenDocuments(int documentId, const QDateTime& periodStart, const QDateTime& periodEnd)
{
    TSectionRequest r;
    r.id = documentId;
    r.periodStart = periodStart;
    r.periodEnd = periodEnd;
    return OpenSection(QStringLiteral("bDocuments"), r);
}

bool TfrmMain::OpenChangeLog()
{
    return OpenSection(QStringLiteral("bChangeLog"));
}

void TfrmMain::btnHomeClick()
{
    OpenSection(QStringLiteral("bHome"));
}

void TfrmMain::btnReportClick()
{
    OpenSection(QStringLiteral("bReport"));
}

void TfrmMain::btnNotesClick()
{
    OpenSection(QStringLiteral("bNotes"));
}

void TfrmMain::btnTaskClick()
{
    const QDateTime today(QDate::currentDate(), QTime(0, 0));
    OpenTasks(0, 0, today, today);
}

void TfrmMain::btnSiteClick()
{
    if (m_siteOpened) {
        // the page shown last stays
        OpenSite(QString());
        return;
    }
    const QString address = IniFile(applicationFilePath(QStringLiteral("Settings.ini")))
                                .readString(QStringLiteral("UserInfo"), QStringLiteral("url"),
                                            QString::fromLatin1(kDefaultSiteAddress));
    m_siteOpened = OpenSite(address);
}

void TfrmMain::AddToHistory(int sectionCode)
{
    m_history.add(sectionCode);
    updateNavigationButtons();
}

void TfrmMain::GoBack()
{
    if (m_history.canGoBack())
        stepThroughHistory(-1);
}

void TfrmMain::GoForward()
{
    if (m_history.canGoForward())
        stepThroughHistory(1);
}

void TfrmMain::stepThroughHistory(int step)
{
    NavigatingScope scope(m_history);
    // an entry that cannot be shown again (its section fails to open now)
    // leaves the history on the section still shown, also when the opener
    // throws
    auto stay = qScopeGuard([this, step] {
        step < 0 ? m_history.forward() : m_history.back();
        updateNavigationButtons();
    });
    step < 0 ? m_history.back() : m_history.forward();
    ReopenHistoryEntry();
    if (m_currentSection && m_currentCode == m_history.current())
        stay.dismiss();
}

void TfrmMain::ReopenHistoryEntry()
{
    const int code = m_history.current();
    // the report preview and plugin sections are reopened by their
    // subsystems; any other code reopens nothing
    if (const TSectionButtonInfo* info = FindSectionButtonByCode(code)) {
        const QString name = QString::fromLatin1(info->name);
        if (name == QLatin1String("bTask"))
            btnTaskClick();
        else
            OpenSection(name);
    } else {
        ReopenHistoryCode(code);
    }
    updateNavigationButtons();
}

void TfrmMain::HideCurrentSection()
{
    SetStatusText(QString());
    if (m_currentSection) {
        if (const TSectionOpener* opener = FindSectionOpener(m_currentButton); opener && opener->deactivate)
            opener->deactivate(m_currentSection);
        m_clientArea->setCurrentIndex(0); // the empty page
        m_currentSection = nullptr;
        m_currentButton.clear();
        m_currentCode = SectionCode::None;
        updatePageKeys();
    }
    // a description being typed in the section that goes is stored (a
    // failure is reported by the description frame, which keeps the text)
    PostRichText();
}

void TfrmMain::buildPageKeys()
{
    using Move = void (ISectionPageKeys::*)();
    const std::pair<const char*, Move> keys[] = {{"PgUp", &ISectionPageKeys::PriorPage},
                                                 {"PgDown", &ISectionPageKeys::NextPage},
                                                 {"Ctrl+PgUp", &ISectionPageKeys::FirstPage},
                                                 {"Ctrl+PgDown", &ISectionPageKeys::LastPage}};
    for (const auto& [key, move] : keys) {
        auto* action = new QAction(this);
        action->setObjectName(QStringLiteral("PageKey ") + QLatin1String(key));
        action->setShortcut(QKeySequence(QLatin1String(key)));
        action->setShortcutContext(Qt::WindowShortcut);
        action->setEnabled(false);
        connect(action, &QAction::triggered, this, [this, move = move] {
            runCommand(this, [&] {
                if (auto* paged = dynamic_cast<ISectionPageKeys*>(m_currentSection))
                    (paged->*move)();
            });
        });
        addAction(action);
        m_pageKeys << action;
    }
}

void TfrmMain::updatePageKeys()
{
    const bool paged = dynamic_cast<ISectionPageKeys*>(m_currentSection) != nullptr;
    for (QAction* a : m_pageKeys)
        a->setEnabled(paged);
}

void TfrmMain::updateNavigationButtons()
{
    for (const char* name : {"bBack", "mnuBack"})
        if (QAction* a = name[0] == 'b' ? sectionButton(QString::fromLatin1(name)) : Command(QString::fromLatin1(name)))
            a->setEnabled(m_history.canGoBack());
    for (const char* name : {"bForward", "mnuForward"})
        if (QAction* a = name[0] == 'b' ? sectionButton(QString::fromLatin1(name)) : Command(QString::fromLatin1(name)))
            a->setEnabled(m_history.canGoForward());
}

} // namespace vcrm
