#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

#include <memory>

class QFileIconProvider;
class QWidget;

namespace vcrm {

// Every file dialog of the program is made here, and only here.
//
// A file dialog must never open a file it lists: the database file among
// them is held by SQLite through POSIX locks, and closing any descriptor of
// that file in this process drops all of them, after which another process
// takes the database for unused and deletes the write-ahead log the program
// still writes into. Qt's own dialog reads each listed file to guess its type
// (for the icon and the "Type" column) and a desktop's native dialog does the
// same, so the dialogs made here are Qt's widget dialog with an icon provider
// that guesses a file's type from its name alone. The same provider goes to
// every file-system model inside any window the program shows, Qt's print
// dialog's file-name completer among them, before the window first shows
// (set up with the application object), and desktop dialogs are not used.
// A save dialog refuses an open database file (and its companion files) when
// it is chosen, before the question whether to replace it, and so does the
// OK button of Qt's print dialog for its output file.
// What else keeps the database files closed: FileIo.h, holdLiveDatabaseFile.

// Icons and type names of files from their names alone, never their
// contents: for every list of files the program shows.
QFileIconProvider& NameOnlyFileIcons();

// Gives every file-system model under the window the name-only icon provider.
void KeepFileModelsFromReading(QObject& window);

// A dialog with these options, its folder (or a file in it to select) and
// its filter, ready for its accept and file modes; the caller runs it.
std::unique_ptr<QFileDialog> MakeFileDialog(QWidget* parent, const QString& caption, const QString& folder = QString(),
                                            const QString& filter = QString());

// The file dialogs as Qt's static functions run them: the chosen file(s) or
// folder, or empty when the user cancelled. `folder` may name a file to
// propose; `selectedFilter` in and out as with Qt's functions.
QString ChooseOpenFile(QWidget* parent, const QString& caption, const QString& folder = QString(),
                       const QString& filter = QString(), QString* selectedFilter = nullptr);
QStringList ChooseOpenFiles(QWidget* parent, const QString& caption, const QString& folder = QString(),
                            const QString& filter = QString(), QString* selectedFilter = nullptr);
QString ChooseSaveFile(QWidget* parent, const QString& caption, const QString& folder = QString(),
                       const QString& filter = QString(), QString* selectedFilter = nullptr);
QString ChooseFolder(QWidget* parent, const QString& caption, const QString& folder = QString());

// The filter of the dialogs that pick any file to attach: all files, or the
// office documents, named in the program's language.
QString AnyOrOfficeFilesFilter();

} // namespace vcrm
