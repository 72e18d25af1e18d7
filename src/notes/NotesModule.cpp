/*
 * Joins the notes to the main program in three places: the section behind the bNotes button, the
 * note service that other sections call, and a watcher that turns a change signal into a reload.
 * The service only forwards to the functions of NoteRoutines, and the watcher is made once the
 * startup has finished, since it needs the main window as its parent.
 */
#include "notes/NotesModule.h"

#include "core/SectionOpeners.h"
#include "core/registry/MainWindowMoments.h"
#include "core/services/IMainWindow.h"
#include "core/services/INotesService.h"
#include "notes/NoteRoutines.h"
#include "notes/NotesList.h"
#include "notes/TfmNotes.h"

#include <QPointer>
#include <QWidget>

#include <utility>

namespace vcrm {

namespace {

class TNotesServiceImpl final : public INotesService
{
public:
    // The vcrm:: is needed: inside the class the bare name finds the method itself, which would
    // call itself without end. The new note's id is dropped here.
    void NewNote(const QString& Text) override { vcrm::NewNote(Text); }
    void ShowNote(int Id) override { vcrm::ShowNote(Id); }
    void DeleteNote(int Id) override { vcrm::DeleteNote(Id); }
};

void registerSection()
{
    TSectionOpener opener;
    opener.button = QStringLiteral("bNotes");
    opener.create = [](QWidget* parent) {
        auto* frame = new TfmNotes(parent);
        frame->Initialize(QStringLiteral("fmNotes\\grdData"));
        return frame;
    };
    // every opening reads the list again
    opener.activate = [](QWidget* frame) { static_cast<TfmNotes*>(frame)->LoadNotes(); };
    opener.closing = [](QWidget* frame) { static_cast<TfmNotes*>(frame)->SaveLayout(); };
    RegisterSectionOpener(opener);
}

} // namespace

void RegisterNotesModule()
{
    // exchange returns the old value, so the first call goes on and a later one returns at once.
    static bool registered = false;
    if (std::exchange(registered, true))
        return;
    // Static, because only its address is handed over and it has to outlive this call.
    static TNotesServiceImpl service;
    InstallNotesService(&service);
    registerSection();
    RegisterMainWindowMoment(TMainWindowMoment::StartupFinished, [] {
        IMainWindow* main = MainWindow();
        if (!main || !main->Window() || qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            return;
        // One watcher per window is enough; a second would reload twice for each change.
        if (main->Window()->findChild<TNotesChangedWatcher*>())
            return;
        // a change is the message that reloads the Notes section, queued as the
        // program's own window messages are
        QWidget* window = main->Window();
        // As a child of the window the watcher dies with it, so the captured pointer is not used
        // after that.
        new TNotesChangedWatcher(
            [window] { QMetaObject::invokeMethod(window, "NotesChangedMessage", Qt::QueuedConnection); }, window);
    });
}

} // namespace vcrm
