#pragma once

#include <QString>

namespace vcrm::test {

// The POSIX locks this process holds on a file, from /proc/locks; -1 when
// the file or the lock table cannot be read.
int locksHeldOn(const QString& file);

// Runs the sqlite3 program on the database file as another process and
// returns what it printed; a failing run fails the current test. The program
// knows none of our collations: give it tables of plain columns.
QString sqlite3Process(const QString& file, const QString& sql);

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

} // namespace vcrm::test
