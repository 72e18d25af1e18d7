// Closing the main window: the checks before, and what is saved on the way.
#include "shell/TfrmMain.h"

#include "controls/ControlTypes.h"
#include "core/MessageDlg.h"
#include "core/TdmConnection.h"
#include "framework/addinfo/TfrmRich.h"
#include "platform/db/Connection.h"
#include "platform/i18n/Dictionary.h"
#include "platform/i18n/Localization.h"
#include "platform/i18n/TranslateText.h"
#include "platform/store/IniFile.h"
#include "platform/util/AppPaths.h"
#include "platform/util/Error.h"
#include "platform/widgets/FocusChain.h"

#include <QApplication>
#include <QPointer>

namespace vcrm {

namespace {

// The windows of other subsystems that hold the closing are found by their
// class names, so the main window needs none of their headers.
QWidget* lastWindowOf(const char* className)
{
    const QWidgetList windows = QApplication::allWidgets();
    for (auto it = windows.crbegin(); it != windows.crend(); ++it)
        if ((*it)->inherits(className))
            return *it;
    return nullptr;
}

void inform(const QString& text)
{
    ShowMessageDlg(TranslateText(text), mtInformation, MsgButtons::OK, 0);
}

} // namespace

bool TfrmMain::CheckMailEditorsClosed()
{
    QWidget* editor = lastWindowOf("vcrm::TfrmEmailMessageEdit");
    if (!editor)
        return true;
    inform(QStringLiteral("You need to close all e-mail editing windows."));
    showInFront(editor);
    return false;
}

bool TfrmMain::CheckDialWindowsClosed()
{
    if (!lastWindowOf("vcrm::TfmDial") && !lastWindowOf("vcrm::TfmCallCenterDial")
        && !lastWindowOf("vcrm::TfmCallDetails"))
        return true;
    inform(QStringLiteral("You need to close all dial windows."));
    return false;
}

bool TfrmMain::CloseOtherWindows()
{
    // a description being typed goes first; a refused save keeps its text, and the program
    if (!PostRichText())
        return false;
    QList<QPointer<QWidget>> windows;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = window->windowType();
        if (window != this && window->isVisible() && (type == Qt::Window || type == Qt::Dialog))
            windows.append(window);
    }
    for (const QPointer<QWidget>& window : windows) {
        if (!window || !window->isVisible()) // closed with another one
            continue;
        if (!window->close()) {
            window->raise();
            window->activateWindow();
            return false;
        }
    }
    return true;
}

bool TfrmMain::FormCloseQuery()
{
    if (!CheckMailEditorsClosed() || !CheckDialWindowsClosed())
        return false;
    if (!m_startupFinished)
        return true;
    return ShowMessageDlg(TranslateText(QStringLiteral("msgReallyWantToCloseApplication?")), mtConfirmation,
                          MsgButtons::YesNo, 0, mbYes)
           == ModalResult::mrYes;
}

void TfrmMain::FormClose()
{
    m_closeConfirmed = false;
    try {
        IniFile settings(applicationFilePath(QStringLiteral("Settings.ini")));
        saveLocalization(settings, Dictionary::instance(), m_languageApplied);
        // as written now: a later close writes it again only when changed since
        m_languageApplied = Dictionary::instance().language();
    } catch (const Error& e) {
        // a read-only program folder must not keep the program open
        qInfo("The interface language was not saved: %s", qPrintable(e.message()));
    }
    // a mail transfer still running holds the closing; its window comes up
    if (QWidget* receiver = lastWindowOf("vcrm::TfrmMailReceiver"); receiver && !receiver->property("Finished").toBool()) {
        receiver->show();
        receiver->raise();
        return;
    }
    // the windows with unsaved work ask now, while their work can still be stored
    if (!CloseOtherWindows())
        return;
    // files the user changed on disk may still go back into the database
    saveChangedFilesBeforeClosing();
    // the sections post what is pending: the Part's order first, then the rest
    QStringList order{QStringLiteral("bContact"), QStringLiteral("bMarketing"), QStringLiteral("bSales"),
                      QStringLiteral("bTask"), QStringLiteral("bCompany")};
    for (auto it = m_frames.cbegin(); it != m_frames.cend(); ++it)
        if (!order.contains(it.key()))
            order.append(it.key());
    for (const QString& button : order) {
        QWidget* frame = m_frames.value(button);
        const TSectionOpener* opener = FindSectionOpener(button);
        if (frame && opener && opener->closing) {
            try {
                opener->closing(frame);
            } catch (const Error& e) {
                ShowMessageDlg(e.message(), mtError, MsgButtons::OK, 0);
            }
        }
    }
    if (dmConnection && dmConnection->ADOConnection().isOpen())
        dmConnection->ADOConnection().close();
    m_closeConfirmed = true;
}

} // namespace vcrm
