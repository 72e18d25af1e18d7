// Every window the program opens beside the main one, without holding it
// (the report designer, the message composer, ...), opened with the mouse
// from the section's actions panel or the main window's bar: it comes up in
// front with the keys, and Escape typed on the real keyboard closes it, the
// pointer left over the main window where the click was. A window that was
// only shown left the keys with the window beneath, and Escape closed nothing.

#include "ModalDriver.h"
#include "ProgramWalk.h"
#include "StarterProgram.h"

#include "core/TfrmProgress.h"
#include "framework/templates/TSectionAction.h"
#include "framework/templates/TfmInnerTemplate.h"
#include "framework/templates/TfmSectionActionsTemplate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QToolBar>
#include <QToolButton>

#include <iostream>

// real keys and a real pointer need a real window system: see TestMain
bool vcrmTestNeedsDisplay = true;

namespace vcrm::test {
namespace {

// An xdotool command on the test's display; false when it did not run.
bool xdotool(const QStringList& arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// A point of the main window that `window` does not cover, in screen
// coordinates; the main window's centre when it covers all.
QPoint besideWindow(const QWidget* window)
{
    const QRect main = frmMain->frameGeometry();
    const QRect covered = window->frameGeometry();
    for (const QPoint p : {main.topLeft() + QPoint(20, main.height() - 20), main.topLeft() + QPoint(20, 20),
                           main.topRight() + QPoint(-20, 20), main.bottomRight() - QPoint(20, 20)})
        if (!covered.contains(p))
            return p;
    return main.center();
}

class WindowsInFront : public WalkedProgram
{
protected:
    // The visible top-level windows that hold nothing (not modal) beside the
    // main window and the progress window.
    static QList<QWidget*> besideWindows()
    {
        QList<QWidget*> found;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->isWindow() && !w->isModal() && w->windowType() != Qt::Popup
                && w->windowType() != Qt::ToolTip && w != frmMain && w != frmProgress)
                found << w;
        return found;
    }

    // Clicks `what` and checks each window beside the main one it opened:
    // in front with the keys, closed by a real Escape.
    void clickAndEscape(QWidget* what, const QString& where)
    {
        const QList<QWidget*> before = besideWindows();
        QTest::mouseClick(what, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 20000)) << where.toStdString();
        for (QWidget* opened : besideWindows()) {
            if (before.contains(opened))
                continue;
            QPointer<QWidget> window(opened);
            const QString name = where + QStringLiteral(": ") + QLatin1String(opened->metaObject()->className()) + u' '
                                 + opened->objectName();
            m_walked << name;
            if (!QTest::qWaitForWindowActive(opened, 10000))
                m_faults << name + QStringLiteral(": not in front, the keys go to ")
                                + (QApplication::activeWindow() ? QApplication::activeWindow()->objectName()
                                                                : QStringLiteral("no window"));
            const QPoint beside = besideWindow(opened);
            ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(beside.x()), QString::number(beside.y())}));
            ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
            if (!QTest::qWaitFor([&] { return !window || !window->isVisible(); }, 10000)) {
                m_faults << name + QStringLiteral(": Escape leaves it open");
                if (window)
                    dismissWindow(window);
            }
        }
    }

    QStringList m_walked;
    QStringList m_faults;
};

TEST_P(WindowsInFront, EveryWindowBesideTheMainOneTakesTheKeysAndEscapeClosesIt)
{
    addEditedRecords();
    // the composer is offered to a user with a mail account
    exec(QStringLiteral("insert into cm_MailAccount (Contact_id, address, sendername, pop3server, pop3username, "
                        "pop3port, smtpserver, smtpport, isdefault) values (%1, 'admin@localhost', 'Admin', "
                        "'localhost', 'admin', 1, 'localhost', 1, 1)")
             .arg(m_adminId));
    ModalDriver driver(logIn);
    driver.answerShownAgain = true;
    driver.onMessage = answerYes; // the designer's warning among them
    // a dialog an action opens and holds the program with is closed
    driver.onOther = [](QWidget* window) { dismissWindow(window); };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "Xvfb is needed: offscreen every window is in front";
    frmMain->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frmMain));

    // every section's actions, each on the section's first record
    for (const QString& button : sectionOpenerButtons()) {
        frmMain->sectionButton(button)->trigger();
        auto* section = qobject_cast<TfmInnerTemplate*>(frmMain->CurrentSection());
        TfmSectionActionsTemplate* panel = section ? section->ActionsFrame() : nullptr;
        for (int i = 0; panel && i < panel->GetActionCount(); ++i) {
            TSectionAction* a = panel->GetAction(i);
            // (the mail transfer's window keeps Escape while it runs)
            if (QStringList{QStringLiteral("SENDRECEIVE"), QStringLiteral("SEND"), QStringLiteral("RECEIVE")}.contains(a->Code()))
                continue;
            if (a->Label() && a->Label()->isVisible() && a->Label()->isEnabled())
                clickAndEscape(a->Label(), button + u'.' + a->Code());
            if (frmMain->CurrentSection() != section)
                frmMain->sectionButton(button)->trigger();
        }
    }
    // the main window's bar of new records: the composer among them
    for (QAction* action : frmMain->newRecordBar()->actions())
        if (auto* tool = qobject_cast<QToolButton*>(frmMain->newRecordBar()->widgetForAction(action));
            tool && tool->isVisible() && tool->isEnabled())
            clickAndEscape(tool, tool->text());

    std::cout << "walked: " << m_walked.join(u'\n').toStdString() << std::endl;
    for (const char* window : {"frmReportDesigner", "TfrmEmailMessageEdit"})
        EXPECT_FALSE(m_walked.filter(QLatin1String(window)).isEmpty()) << window << " was not met";
    EXPECT_TRUE(m_faults.isEmpty()) << m_faults.join(u'\n').toStdString();
    EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(OnANewDatabase, WindowsInFront, ::testing::Values(int(Dictionary::English)),
                         [](const ::testing::TestParamInfo<int>&) { return std::string("English"); });

} // namespace
} // namespace vcrm::test
