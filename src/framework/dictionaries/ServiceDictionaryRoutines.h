#pragma once

#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace vcrm {

class ClientDataSet;
class DataGrid;
class DataSet;
class TdictTemplate;
class TfrmEditTemplate;

// How one dictionary number is served. The dispatcher is the one place that
// maps numbers to windows: each subsystem registers its dictionaries here
// (see RegisterStandardDictionaries) and everybody opens them through
// ShowDictionary.
struct TDictionaryEntry
{
    QString ClassName;       // "TdictCountry": the window's class, for tests and the automation connector
    QString Keys;            // "Country": msgAddCountry, msgEditCountry, msgCopyCountry, msgDelCountry; empty: none
    bool KeysOnlyWhenCreated = false; // the four captions are set when the window is created only
    bool Modeless = false;   // shown without waiting; the request returns -1 at once
    bool AdminOnlyWriting = false; // read-only for everybody but administrators, wherever it is opened from
    // Creates the window (owner: the main window) and, when the code has one,
    // its edit dialog; the dispatcher keeps both for the rest of the run.
    std::function<TdictTemplate*(QWidget* owner)> CreateWindow;
    std::function<TfrmEditTemplate*(QWidget* owner)> CreateEditForm;
    // Runs once after the window and its dialog were created (tree windows
    // bind their groups here), before the captions.
    std::function<void(TdictTemplate& window)> Created;
    // The extra steps of every request, before the captions (refreshing a
    // lookup, opening the dataset, binding the dialog ...).
    std::function<void(TdictTemplate& window)> BeforeRequest;
    // Extra steps after the captions (the contacts' lookup refresh).
    std::function<void(TdictTemplate& window)> AfterCaptions;
};

// Registers (or replaces) a dictionary number.
void RegisterDictionary(int Code, TDictionaryEntry Entry);
// An entry of a window class and its caption keys, for a subsystem's registrations.
TDictionaryEntry DictionaryEntry(const char* ClassName, const char* Keys);
// The request step of a dictionary over one dataset of a data module: the
// window (and its edit dialog) show Data, opened when closed.
void OpenDictionaryData(TdictTemplate& Window, ClientDataSet& Data);
// Throws Error naming the module when its global instance is not created.
void RequireDataModule(const void* Instance, const char* Name);

// Takes a number out (its kept window, if any, is freed).
void UnregisterDictionary(int Code);
bool IsDictionaryRegistered(int Code);
const TDictionaryEntry* FindDictionary(int Code);
// The registered numbers in ascending order.
QList<int> RegisteredDictionaries();
// Registers the dictionaries of every subsystem built so far (once; the
// dispatcher calls it on its first request).
void RegisterStandardDictionaries();

// The kept window of a number (nullptr before its first request) and its
// edit dialog.
TdictTemplate* DictionaryWindow(int Code);
TfrmEditTemplate* DictionaryEditForm(int Code);
// Frees every kept window and dialog (the end of the run, and tests).
void ReleaseDictionaryWindows();

// Opens the dictionary of Code for picking (SelectMode: OK enabled) or
// editing, with single or multiple selection, positioned on InitialId (0:
// none). After OK the chosen row's id is the result (0 for an empty list)
// and, when TargetDataSet is given, is written into its field IdFieldName
// (and the row's name into NameFieldName when that is not empty). -1 when
// cancelled, for an unknown number, for a dictionary that is already open
// (nothing of the open window is changed then) and for a modeless one.
int ShowDictionary(int Code, DataSet* TargetDataSet, const QString& IdFieldName, const QString& NameFieldName,
                   bool SelectMode, bool MultiSelect, bool DisableSourceAfter, qint64 InitialId);

// Opens a registered dictionary for browsing and editing (the Dictionaries
// menu); false when no subsystem of the program registered Code.
bool BrowseDictionary(int Code, bool MultiSelect);

// The request step of the values of one user dictionary (number 48): the
// dictionary chosen by the caller (the parameter CustomDictionary_id of the
// values list) names the window. An id that matches no user dictionary is
// reported ("msgCantSetCursorInDict") and leaves the caption empty, never
// the name of whichever dictionary happened to be current.
void PrepareCustomDictValueWindow(TdictTemplate& window);

// The grid of the window of the latest request (the automation connector
// reads the selected rows from it).
extern QPointer<DataGrid> LastDictionaryGrid;

} // namespace vcrm
