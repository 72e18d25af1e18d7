/*
 * Keeps a registry of dictionary entries by numeric code and shows their windows on request,
 * modally to pick a row or modeless. ShowDictionary finds the entry, has prepare build or refresh
 * the window and its edit dialog, runs the window and writes the chosen row into the caller's
 * dataset. Windows and dialogs are kept between requests, so whatever differs per request is set
 * again each time. Entries and kept windows live in separate maps, so releasing the windows leaves
 * the registrations intact.
 */
#include "framework/dictionaries/ServiceDictionaryRoutines.h"

#include "controls/ControlTypes.h"
#include "controls/TWebStyleButton.h"
#include "core/MessageDlg.h"
#include "core/services/IMainWindow.h"
#include "core/TdmAddInfo.h"
#include "forms/TfrmEditTemplate.h"
#include "framework/dictionaries/TdictTemplate.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/LookupReread.h"
#include "platform/data/Param.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"
#include "platform/widgets/FocusChain.h"
#include "platform/util/Error.h"

#include <QLabel>

#include <map>

namespace vcrm {

// Set just before a modal dictionary runs and left set after it closes; a modeless one does not
// change it. The QPointer turns null when the grid is destroyed.
QPointer<DataGrid> LastDictionaryGrid;

namespace {

// A function-local static exists from its first use, whatever the order of static initialisation.
// Map nodes don't move, so the pointers FindDictionary returns survive later registrations.
std::map<int, TDictionaryEntry>& entries()
{
    static std::map<int, TDictionaryEntry> all;
    return all;
}

// QPointers, because the main window as parent may destroy these widgets first; prepare then finds
// null and builds them again.
struct Kept
{
    QPointer<TdictTemplate> window;
    QPointer<TfrmEditTemplate> editForm;
};

std::map<int, Kept>& kept()
{
    static std::map<int, Kept> all;
    return all;
}

QWidget* owner()
{
    return MainWindow() ? MainWindow()->Window() : nullptr;
}

// The keys are a suffix of the message names: "Country" gives msgAddCountry, msgEditCountry and so
// on. Without keys the window's own captions stay.
void setCaptions(TdictTemplate& window, const QString& keys)
{
    if (keys.isEmpty())
        return;
    window.AddCaption = TranslateText(QStringLiteral("msgAdd") + keys);
    window.EditCaption = TranslateText(QStringLiteral("msgEdit") + keys);
    window.CopyCaption = TranslateText(QStringLiteral("msgCopy") + keys);
    window.DeleteText = TranslateText(QStringLiteral("msgDel") + keys);
}

// Creates the window and its dialog on the first request; true when the
// window was created now.
bool prepare(int code, const TDictionaryEntry& entry, Kept& k)
{
    bool created = false;
    if (!k.window) {
        k.window = entry.CreateWindow(owner());
        k.window->AdminOnlyWriting = entry.AdminOnlyWriting;
        created = true;
    }
    if (!k.editForm && entry.CreateEditForm)
        k.editForm = entry.CreateEditForm(owner());
    // Bound before the Created and BeforeRequest hooks run, so they can already reach the dialog
    // through the window.
    if (k.editForm)
        k.window->EditForm = k.editForm;
    if (created) {
        if (entry.Created)
            entry.Created(*k.window);
        k.window->FormCreate();
    }
    // Noted before BeforeRequest: a list that the hook opens has just been read and needs no
    // second read below.
    DataSet* listed = k.window->MainDataSet();
    const bool read = listed && listed->isActive();
    if (entry.BeforeRequest)
        entry.BeforeRequest(*k.window);
    // a list read before (at an earlier request, or as another window's
    // lookup) shows the rows other users added or deleted since
    if (read && k.window->MainDataSet() == listed && listed->isActive()) {
        const QString key = k.window->grdData()->keyField();
        rereadLookup(*listed, key.isEmpty() ? QStringLiteral("id") : key);
    }
    // With KeysOnlyWhenCreated, captions changed after the first request are not overwritten by
    // later ones.
    if (!entry.KeysOnlyWhenCreated || created)
        setCaptions(*k.window, entry.Keys);
    if (entry.AfterCaptions)
        entry.AfterCaptions(*k.window);
    (void)code;
    return created;
}

} // namespace

// Titles the window with the name of the dictionary whose id is in the value query's
// CustomDictionary_id parameter, so that parameter must be set first. An unknown id gives an error
// message and a blank title.
void PrepareCustomDictValueWindow(TdictTemplate& window)
{
    if (!dmAddInfo)
        return;
    const QVariant id = dmAddInfo->DictValue().qr->paramByName(QStringLiteral("CustomDictionary_id")).value();
    ClientDataSet& dictionaries = *dmAddInfo->CustomDictionary().cd;
    if (!dictionaries.isActive())
        dictionaries.open();
    QString name;
    if (dictionaries.locate(QStringLiteral("id"), id))
        name = dictionaries.fieldByName(QStringLiteral("Name")).asString();
    else
        ShowMessageDlg(TranslateText(QStringLiteral("msgCantSetCursorInDict")).replace(QStringLiteral("%s"), id.toString()),
                       mtError, MsgButtons::OK, 0);
    window.setWindowTitle(name);
    window.lblTitle()->setText(QStringLiteral("  ") + name);
}

// Registering a code again replaces its entry, but a window already kept for it stays in use until
// released.
void RegisterDictionary(int Code, TDictionaryEntry Entry)
{
    entries()[Code] = std::move(Entry);
}

// Deletes the kept window and dialog too; deleting a QPointer's null is harmless.
void UnregisterDictionary(int Code)
{
    entries().erase(Code);
    const auto it = kept().find(Code);
    if (it != kept().end()) {
        delete it->second.window.data();
        delete it->second.editForm.data();
        kept().erase(it);
    }
}

bool IsDictionaryRegistered(int Code)
{
    RegisterStandardDictionaries();
    return entries().count(Code) > 0;
}

const TDictionaryEntry* FindDictionary(int Code)
{
    RegisterStandardDictionaries();
    const auto it = entries().find(Code);
    return it == entries().end() ? nullptr : &it->second;
}

// The codes come in ascending order, the order of the map.
QList<int> RegisteredDictionaries()
{
    RegisterStandardDictionaries();
    QList<int> codes;
    for (const auto& [code, entry] : entries())
        codes.append(code);
    return codes;
}

// Only looks up: null when the code was never requested or its window has been destroyed.
TdictTemplate* DictionaryWindow(int Code)
{
    const auto it = kept().find(Code);
    return it == kept().end() ? nullptr : it->second.window.data();
}

TfrmEditTemplate* DictionaryEditForm(int Code)
{
    const auto it = kept().find(Code);
    return it == kept().end() ? nullptr : it->second.editForm.data();
}

// The next request for a code builds its window afresh and runs the Created hook again.
void ReleaseDictionaryWindows()
{
    for (auto& [code, k] : kept()) {
        delete k.window.data();
        delete k.editForm.data();
    }
    kept().clear();
    LastDictionaryGrid = nullptr;
}

// Returns the chosen row's id, 0 when OK is pressed on an empty list, and -1 when nothing was
// chosen: unknown code, window already open, modeless entry or cancelled dialog.
int ShowDictionary(int Code, DataSet* TargetDataSet, const QString& IdFieldName, const QString& NameFieldName,
                   bool SelectMode, bool MultiSelect, bool DisableSourceAfter, qint64 InitialId)
{
    const TDictionaryEntry* entry = FindDictionary(Code);
    if (!entry)
        return -1;
    // The reference stays valid while other codes are added, as when a dictionary is opened from
    // within this one.
    Kept& k = kept()[Code];
    // a request for a window that is open (from its own edit dialog, a
    // script...) must not change what the open window is doing
    if (k.window && k.window->isVisible()) {
        ShowMessageDlg(TranslateText(QStringLiteral("Can't show nested lookups.")), mtWarning, MsgButtons::OK, 0);
        return -1;
    }
    prepare(Code, *entry, k);
    TdictTemplate& window = *k.window;
    // A modeless window returns at once, so the target, selection mode and initial id are not
    // applied to it.
    if (entry->Modeless) {
        showInFront(&window);
        return -1;
    }

    // The window is reused, so each setting is assigned on every request; otherwise the previous
    // caller's target or mode would remain.
    window.UpdateReadOnly();
    window.grdData()->setMultiSelect(MultiSelect);
    window.btnOK()->setEnabled(SelectMode);
    window.IdFieldName = IdFieldName;
    window.NameFieldName = NameFieldName;
    window.TargetDataSet = TargetDataSet;
    window.SetSourceEnabled(true);
    LastDictionaryGrid = window.grdData();
    DataSet* data = window.MainDataSet();
    if (InitialId != 0 && data && data->isActive())
        data->locate(QStringLiteral("id"), InitialId);

    int result = -1;
    const int modal = window.ShowModal();
    if (modal == ModalResult::mrOk && data && data->isActive()) {
        QString name;
        bool hasName = false;
        if (data->recordCount() < 1) {
            result = 0;
        } else {
            // The result falls back from "id" to "RecId" and then to the record number.
            const Field* id = data->findField(QStringLiteral("id"));
            if (!id)
                id = data->findField(QStringLiteral("RecId"));
            result = id ? int(id->value().toLongLong()) : data->recNo();
            if (const Field* nameField = data->findField(QStringLiteral("name"))) {
                name = nameField->asString();
                hasName = true;
            }
        }
        // An empty list (0) leaves the target untouched. Picking id 7 puts 7 in IdFieldName and,
        // if both names exist, the row's name in NameFieldName. The edit is not posted here.
        if (TargetDataSet && result > 0) {
            if (!TargetDataSet->isEditing())
                TargetDataSet->edit();
            TargetDataSet->fieldByName(IdFieldName).setValue(result);
            if (!NameFieldName.isEmpty() && hasName)
                TargetDataSet->fieldByName(NameFieldName).setAsString(name);
        }
    }
    if (DisableSourceAfter && k.window)
        k.window->SetSourceEnabled(false);
    return result;
}

// Fills only the two texts; the caller must still set CreateWindow, which prepare calls without a
// check.
TDictionaryEntry DictionaryEntry(const char* ClassName, const char* Keys)
{
    TDictionaryEntry e;
    e.ClassName = QString::fromLatin1(ClassName);
    e.Keys = QString::fromLatin1(Keys);
    return e;
}

// A dataset that is already active is not reopened; prepare rereads it when it was active before
// the request.
void OpenDictionaryData(TdictTemplate& Window, ClientDataSet& Data)
{
    Window.SetMainDataSet(&Data);
    // the dialog edits the window's list, bound again on every request
    if (Window.EditForm)
        Window.EditForm->dsMainEdit()->setDataSet(&Data);
    if (!Data.isActive())
        Data.open();
}

void RequireDataModule(const void* Instance, const char* Name)
{
    if (!Instance)
        throw Error(QStringLiteral("The data module %1 is not loaded").arg(QLatin1String(Name)));
}

// False means only that the code is not registered; ShowDictionary's result is ignored. OK is
// disabled and no target is written.
bool BrowseDictionary(int Code, bool MultiSelect)
{
    RegisterStandardDictionaries();
    if (!IsDictionaryRegistered(Code))
        return false;
    ShowDictionary(Code, nullptr, QString(), QString(), false, MultiSelect, false, 0);
    return true;
}

} // namespace vcrm
