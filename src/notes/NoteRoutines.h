#pragma once

#include <QDBusContext>
#include <QObject>
#include <QString>

#include <functional>

namespace vcrm {

// The CRM's side of the desktop notes: the notes program is started when it
// is not running and called on the session bus. Every call waits at most
// CallTimeoutMs for the program, the windows answering meanwhile (after a
// while the wait window offers to stop waiting); a program that does not
// answer, cannot be started or never comes up, and a wait the user stopped,
// are told in a warning and the command ends.
namespace NoteRoutines {

inline constexpr int CallTimeoutMs = 5000;
// How long a notes program just started has to take its name on the bus.
inline constexpr int StartTimeoutMs = 5000;

// The notes program beside the main program; tests point elsewhere (empty
// restores).
QString ProgramPath();
void SetProgramPath(const QString& Path);

// True when the notes program answers on the bus, after starting it when it
// did not (waiting up to StartTimeoutMs for it, in the wait window, whose
// Cancel gives up with a warning).
bool EnsureNotesRunning();

} // namespace NoteRoutines

// Calls Changed whenever the notes program reports a change of the notes
// (NotesChanged on the session bus). Only the signal of the owner of the
// notes' service name counts, whoever else sends one. The owner is followed
// through the bus's answers and its owner-changed signals, which come as
// events: a bus that does not answer holds nothing.
class TNotesChangedWatcher : public QObject, protected QDBusContext
{
    Q_OBJECT
public:
    TNotesChangedWatcher(std::function<void()> Changed, QObject* parent = nullptr);
    // False when there is no session bus to listen on.
    bool Listening() const { return m_listening; }

private Q_SLOTS:
    void notesChanged();

private:
    std::function<void()> m_changed;
    bool m_listening = false;
    QString m_owner; // the unique name that holds the service, as last told
};

// A new note with the text; its id, or 0 when there is none.
int NewNote(const QString& Text);
// Shows note Id in front.
void ShowNote(int Id);
void DeleteNote(int Id);

} // namespace vcrm
