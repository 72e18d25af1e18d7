#pragma once

class QString;

namespace vcrm {

// The desktop notes, kept by the notes program beside the main one. The notes
// subsystem installs it; the sections' note commands call it.
class INotesService
{
public:
    virtual ~INotesService() = default;

    // A new note with the text; it shows on the desktop.
    virtual void NewNote(const QString& Text) = 0;
    // Shows note Id and brings it to the front.
    virtual void ShowNote(int Id) = 0;
    virtual void DeleteNote(int Id) = 0;
};

// Nullptr while no notes subsystem is part of the program.
INotesService* NotesService();
void InstallNotesService(INotesService* service); // not owned; nullptr removes it

} // namespace vcrm
