#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>

class QWidget;

namespace vcrm {

class CustomGrid;
class DataGrid;
class DataSet;
class Field;
class IAddInfoFrame;
class ReferenceDeletedMeanwhile;
class TfrmEditTemplate;

// The Add/Edit/Copy/Delete cycle of every list: a grid (or tree list) over a
// client dataset whose BeforePost/BeforeDelete write through the record
// writer, and a modal dialog derived from TfrmEditTemplate on that dataset.
//
// The drivers post the row while the dialog is still open: a refused write
// (the writer's warning, a database error) keeps the dialog open with the
// user's input, and pressing OK again never writes the row twice.

using EditNotify = std::function<void()>;

// Whether the record Id of Table, which a list shows as it read it, is still
// stored. A dialog opened on a record another user deleted since would take
// the user's typing for nothing: when it is gone the user is told
// ("msgListedRecordDeletedMeanwhile") before any dialog opens, ReadAgain (may
// be empty) reads the list it was chosen in again, and the windows that list
// or count it hear of it (TdmModify::recordGone). True without a table or id.
bool ListedRecordStillStored(const QString& Table, qint64 Id, const std::function<void()>& ReadAgain);
// The same for the current row of a list whose table is noted
// (NoteWrittenTable), which is read again when the row is gone. True for a
// row being edited or inserted, or without a row or table, and, without
// asking, for the row a RowFoundStored alive names.
bool ListedRowStillStored(DataSet& List);

// Notes that the record Id of Table, the current row of List, was just
// found still stored by a command that runs work of its own (a section's
// OnBeforeUpdate script) before it edits the row: while this lives, the
// edit (ListedRowStillStored, EditWithEditForm) asks the database no second
// time about that row. Work that moved the list to another row has that
// row checked as before.
class RowFoundStored
{
public:
    RowFoundStored(const DataSet* List, QString Table, qint64 Id);
    // The current row of List (may be null) with its noted table, as
    // ListedRowStillStored has just found it.
    explicit RowFoundStored(const DataSet* List);
    ~RowFoundStored();
    RowFoundStored(const RowFoundStored&) = delete;
    RowFoundStored& operator=(const RowFoundStored&) = delete;

    // Whether one alive names the record Id of Table as the row of List.
    static bool Names(const DataSet& List, const QString& Table, qint64 Id);

private:
    const DataSet* m_list;
    QString m_table;
    qint64 m_id;
    RowFoundStored* m_outer;
};

// Edits the current row of the grid's dataset in EditForm; true when the row
// was confirmed with OK and written. Cancel leaves the row as it was. A row of
// a list whose table is noted (NoteWrittenTable) that another user deleted
// since the list was read opens no dialog: ListedRecordStillStored says so.
bool EditWithEditForm(TfrmEditTemplate* EditForm, const QString& Caption, CustomGrid* GridOrTree,
                      const EditNotify& Notify, bool ReadOnly);
// Inserts a copy of the current row and edits it; true when the copy was
// confirmed and written. An unchanged copy asks "msgRecordsAreIdentical"
// first. Otherwise the copy goes and the grid is back on the copied row.
bool CopyWithEditForm(TfrmEditTemplate* EditForm, const QString& Caption, CustomGrid* Grid,
                      const EditNotify& Notify, bool ReadOnly, bool DeleteOnCancel);
// Shows EditForm on the row of Data its caller put in edit or insert, and
// writes the row on OK while the dialog is still open, as EditWithEditForm
// does: a refused save keeps the dialog and the user's input, a row another
// user deleted meanwhile closes it as cancelled. BeforePost (may be empty)
// puts back, before each write, what the dialog may not change, or puts
// into the row what a dialog without bound editors holds; Reloaded (may be
// empty) is told when the user took the stored row in place of his, for
// such a dialog to show it. True when the row was written; the row is not
// cancelled here.
bool ShowModalPosting(TfrmEditTemplate& EditForm, DataSet& Data, const EditNotify& BeforePost = {},
                      const EditNotify& Reloaded = {});

// Tells the user that the save of Data's row in Form was refused for a
// record the row refers to that another user deleted (Gone), and what that
// means for the dialog. A value the user chose in it (a box of the dialog
// edits the column): he chooses another, the dialog stays open (false).
// The record the row belongs to: the row cannot be saved anywhere, the
// pending row is cancelled, and the dialog is to close as cancelled (true).
bool TellReferenceGone(const ReferenceDeletedMeanwhile& Gone, DataSet& Data, QWidget& Form);

// Posts the row with the additional values the user changed in `values`
// (may be null), in the record's one transaction: both are saved or
// neither, and a value someone else changed meanwhile is asked about as
// the row is. Throws what the post throws.
void PostWithAddInfo(DataSet& data, IAddInfoFrame* values);

// Runs `write`, which posts (through the record writer) the rows of `list`
// that one user action adds or changes, in one transaction: all of them are
// stored or none is. After a failure, which is passed on, a row left unsaved
// is cancelled and the list is read again, so that it shows no row the
// database did not keep.
void PostRowsTogether(DataSet& list, const std::function<void()>& write);
// After a write of several rows of `list` failed and was rolled back: a row
// left unsaved is cancelled and the list read again (closed when it cannot
// be, the failure logged), so that it shows no row the database did not keep.
void DropUnstoredRows(DataSet& list) noexcept;

// Whether a field is carried into a copy: not read-only and without Tag bit
// 1. CopyRecordAsNew and RecordsEqual skip the same fields.
bool IsCopiedField(const Field& Field);
// Saves the current row into Values (one entry per field position; skipped
// fields stay invalid) and inserts a new row with the same values.
void CopyRecordAsNew(DataSet& DataSet, QVariantList& Values);
// Whether the current row has the saved values in every copied field,
// compared as texts with blanks trimmed.
bool RecordsEqual(const DataSet& DataSet, const QVariantList& Values);

// The first required field of the current row that is Null or has an empty
// text is named in a warning ("msgNeedToSetDataForField") and the result is
// false; true when every required field is filled (or the dataset is closed).
bool CheckRequiredFields(DataSet& DataSet);

// What a delete of a grid's rows did.
struct TGridDeleteReport
{
    int Selected = 0;        // rows the user chose
    int Deleted = 0;         // rows that went
    QVariantList RefusedKeys; // key values of the rows that stayed
};
// Asks ConfirmText (Yes/No) and deletes the selected rows (or the focused
// one) through the dataset, so each goes through its BeforeDelete. A refused
// row stays and the others are still deleted; when some of several rows were
// refused, an information box says how many went. False when nothing was
// asked (no rows) or the user said No.
bool DeleteGridRecords(CustomGrid* Grid, const QString& ConfirmText, TGridDeleteReport* Report = nullptr);

// Makes a dialog's controls editable or read-only: containers and labels stay
// enabled (pages can still be switched), buttons, check boxes and tool bars
// follow Editable, editors become read-only and grey ($E4E4E4) or editable
// and white.
void SetControlsEditable(QWidget* Control, bool Editable);

// The F9 key of an edit dialog: the dialog's focused editor "edtCity" opens
// its lookup through the web-style button "btnCity". True when such a button
// was clicked.
bool ClickLookupButton(QWidget* Form);

// Closes and reopens the grid's dataset and goes back to the row with the
// same key. Only in browse state.
void RefreshGridKeepPosition(CustomGrid* GridOrTree);

// Opens the grid options dialog (created once, reused) for Grid.
void ShowGridOptions(DataGrid* Grid, const QString& ExportFileName);

} // namespace vcrm
