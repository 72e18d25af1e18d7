#pragma once

#include <QString>

#include <vector>

class QTemporaryDir;

namespace vcrm::test {

// The POSIX locks this process holds on a file, from the information of the
// process's descriptors of it; -1 when the file or the descriptors cannot be
// read.
int locksHeldOn(const QString& file);

// Whether a connection of this process is reading the SQLite database file
// (in write-ahead log mode) now: a read holds one of the read marks, a lock
// on bytes 123 to 127 of the file's shared-memory index.
bool readMarkHeldOn(const QString& file);

// Runs the sqlite3 program on the database file as another process and
// returns what it printed; a failing run fails the current test. The program
// knows none of our collations: give it tables of plain columns.
QString sqlite3Process(const QString& file, const QString& sql);

// The names of the open database a user may choose to write to: the file,
// its write-ahead log, a hard link and a symbolic link to it (the links made
// in `elsewhere`).
struct DatabaseName
{
    const char* what;
    QString name;
};
std::vector<DatabaseName> databaseNames(const QString& file, const QTemporaryDir& elsewhere);

// Run from inside a file dialog's own loop: waits until the dialog lists
// `file` with its type and icon (what Qt's own dialog read the file for), then
// cancels it; whether it got that far.
bool listThenCancelFileDialog(const QString& file);

// Run from inside a file dialog's own loop: waits until the dialog lists
// `file`, then types the file's name into the dialog's name box and presses
// Enter, as a user choosing it does; whether it got that far.
bool chooseInFileDialog(const QString& file);

// Run from inside the loop of Qt's print dialog: types `typed` into its
// output file box with real key presses, waits until the box's completion
// list shows `listed` (Qt's model has then read what it knows of the files),
// optionally opens the file dialog behind the box's browse button and waits
// until it lists `listed` too, then clicks Cancel; whether it got that far.
bool completeThenCancelPrintDialog(const QString& typed, const QString& listed, bool browse);

// Run from inside a save dialog's own loop (a file dialog, or Qt's print
// dialog with its output file box): types `file` into the name box with real
// key presses, presses Enter (the print dialog: clicks its OK button), and
// takes the message box that comes up: its text, after pressing its OK
// button; then cancels the dialog, which must still be up. Empty when no box
// came or the dialog was gone.
QString refusedInSaveDialog(const QString& file);
// The same, for a name the dialog takes: types it, presses Enter and waits
// until the dialog has closed; whether it accepted.
bool typeInSaveDialog(const QString& file);
// The same, with the file type whose shown text is `type` chosen first from
// the dialog's type list with the arrow keys; false when the list has none such.
bool typeInSaveDialog(const QString& file, const QString& type);
bool typeInPrintDialog(const QString& file);
QString refusedInPrintDialog(const QString& file);

} // namespace vcrm::test
