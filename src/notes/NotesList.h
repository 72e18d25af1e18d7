#pragma once

#include "platform/data/FieldType.h"

#include <QList>
#include <QString>

namespace vcrm {

class MemTable;

// The desktop notes as the notes program keeps them and the Notes section
// reads them: a memory table saved in the memory tables' file format, in the
// user's data folder (never beside the program, which other users share).
namespace NotesList {

// The notes program on the session bus: the service name (its one instance
// per login), its object and interface.
inline constexpr const char* Service = "org.vantorell.Notes";
inline constexpr const char* Path = "/Notes";
inline constexpr const char* Interface = "org.vantorell.Notes";

// The executable's name, beside the main program.
inline constexpr const char* Program = "notes";

// Caption, NoteText, Left, Top, Height, Width, Color, StayOnTop, FntName,
// FontBold, FontItalic, FontUnderline, FontSize, visible, id.
QList<FieldDef> Fields();

// $XDG_DATA_HOME/vantorell-crm/Notes.nlist (the platform's data folder).
QString FileName();

// Reads the list into Table; throws Error for a damaged or foreign file (the
// table left closed). A missing file is an empty list.
void Load(MemTable& Table, const QString& File);
// Writes the list whole: a new file replaces the old one only once it is
// complete, readable by the user alone (its folder too).
void Save(const MemTable& Table, const QString& File);

} // namespace NotesList

} // namespace vcrm
