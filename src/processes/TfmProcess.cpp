/*
 * Shows the stored processes in a grid and guards who may change them. The constructor ties the
 * grid to the process dataset of dmTask, which the designer shares, so both work on the same
 * current row. Adding stores a row first and removes it again if the designer is cancelled;
 * copying tells the designer its source through two fields and leaves the clean-up of a cancelled
 * copy to it. The administrator right is checked in the methods that add, copy and delete as well
 * as on the buttons.
 */
#include "processes/TfmProcess.h"

#include "controls/DrawnIcons.h"
#include "controls/TWebStyleButton.h"
#include "core/DatabaseHelpers.h"
#include "core/ServiceRoutines.h"
#include "core/TdmConnection.h"
#include "core/TdmMain.h"
#include "forms/EditFormRoutines.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridColumn.h"
#include "platform/i18n/TranslateText.h"
#include "processes/TfrmProcessEdit.h"
#include "tasks/TdmTask.h"

#include <QLabel>
#include <QPointer>
#include <QScopeGuard>

namespace vcrm {

namespace {
// The QPointer turns null by itself when the section is destroyed, so the destructor has nothing
// to reset.
QPointer<TfmProcess> g_instance;
} // namespace

TfmProcess::TfmProcess(QWidget* Owner)
    : TfmInnerTemplate(Owner, QStringLiteral("fmProcess"))
{
    g_instance = this;
    // a constructor that throws (the section's data unreadable) leaves no
    // dangling live section behind
    auto taken = qScopeGuard([this] {
        if (g_instance == this)
            g_instance = nullptr;
    });
    SetCaption(TranslateText(QStringLiteral("fcProcess")));
    imgIcon()->setPixmap(drawnIcon(DrawnIcon::Process).pixmap(32, 32));
    const struct
    {
        const char* field;
        const char* caption;
    } columns[] = {{"id", "id"}, {"Name", "Name"}, {"Description", "Description"}};
    for (const auto& c : columns) {
        GridColumn column;
        column.fieldName = QString::fromLatin1(c.field);
        column.caption = TranslateText(QString::fromLatin1(c.caption));
        // The id stays in the grid because it is the key field, but it is hidden and kept out of
        // the user's column choice.
        column.visible = column.fieldName != QLatin1String("id");
        column.customizable = column.fieldName != QLatin1String("id");
        if (column.fieldName == QLatin1String("Name"))
            column.width = 260;
        if (column.fieldName == QLatin1String("Description"))
            column.kind = ColumnKind::Memo;
        grdData()->addColumn(column);
    }
    grdData()->setKeyField(QStringLiteral("id"));
    grdData()->setGroupPanelVisible(false);
    if (dmTask)
        dsMain()->setDataSet(&dmTask->cdProcess());
    // processes belong to nobody: administrators change them, others read
    RecordEditable = CurrentUserIsAdmin;
    // The base may enable buttons again when the dataset changes state, so the administrator limit
    // is applied anew each time.
    connect(dsMain(), &DataSource::stateChanged, this, [this] { UpdateButtons(); });
    taken.dismiss();
}

TfmProcess::~TfmProcess() = default;

TfmProcess* TfmProcess::Instance()
{
    return g_instance;
}

// Gives nullptr while EditForm is unset or of another class; CopyRecord then does nothing.
TfrmProcessEdit* TfmProcess::Designer() const
{
    return qobject_cast<TfrmProcessEdit*>(EditForm);
}

// The base decides first and this only narrows its result: a button the base disabled stays
// disabled for administrators too. Editing is not limited here, because other users may open a
// process to read it.
void TfmProcess::UpdateButtons()
{
    TfmInnerTemplate::UpdateButtons();
    RecordEditable = CurrentUserIsAdmin;
    btnNew()->setEnabled(btnNew()->isEnabled() && CurrentUserIsAdmin);
    btnCopy()->setEnabled(btnCopy()->isEnabled() && CurrentUserIsAdmin);
    btnDelete()->setEnabled(btnDelete()->isEnabled() && CurrentUserIsAdmin);
}

// Stores a row under a placeholder name, then opens the designer on it. A cancelled designer means
// the row is deleted again, so the list must still stand on the new row when the designer returns.
void TfmProcess::AddRecord()
{
    if (!dmTask || !CurrentUserIsAdmin)
        return;
    if (dmMain)
        dmMain->RefreshLookups();
    ClientDataSet& list = dmTask->cdProcess();
    if (!list.isActive())
        list.open();
    // the designer works on a stored process: its steps need the process id
    list.insert();
    list.fieldByName(QStringLiteral("Name")).setAsString(TranslateText(QStringLiteral("Новый процесс")));
    try {
        list.post();
    } catch (...) {
        // A refused post leaves the row in insert state; it is cancelled so that the list is
        // usable again, and the error goes on to the caller.
        if (list.isEditing())
            list.cancel();
        UpdateButtons();
        throw;
    }
    if (!EditWithEditForm(EditForm, AddCaption, grdData(), [this] { UpdateButtons(); }, !CurrentUserIsAdmin)) {
        // nothing of the new process stays: its steps and links went when the designer closed
        if (list.isActive() && !list.isEmpty())
            list.deleteRecord();
    }
    UpdateButtons();
}

void TfmProcess::EditRecord()
{
    if (!dmTask)
        return;
    ClientDataSet& list = dmTask->cdProcess();
    if (!list.isActive() || list.isEmpty() || !CurrentRecordStillStored())
        return;
    const RowFoundStored stored = CurrentRecordFoundStored();
    EditWithEditForm(EditForm, EditCaption, grdData(), [this] { UpdateButtons(); }, !CurrentUserIsAdmin);
    CurrentRowChanged(true);
}

void TfmProcess::CopyRecord()
{
    TfrmProcessEdit* designer = Designer();
    if (!dmTask || !designer || !CurrentUserIsAdmin)
        return;
    ClientDataSet& list = dmTask->cdProcess();
    if (!list.isActive() || list.isEmpty())
        return;
    // the copy takes its steps and links from the stored process: one
    // another user deleted would be copied as an empty process
    const qint64 source = list.fieldByName(QStringLiteral("id")).asInteger();
    // Without a connection the check cannot be made, and the copy is not started.
    if (!dmConnection
        || !RowsStillStored(dmConnection->ADOConnection(), QStringLiteral("cm_Process"), {source},
                            TranslateText(QStringLiteral("msgListedRecordDeletedMeanwhile")),
                            [this] { RefreshKeepPosition(); }))
        return;
    designer->CopyMode = true;
    designer->CopySourceId = source;
    // Runs on every way out, exceptions included. FormClose of the designer reads CopyMode, and if
    // it stayed set, cancelling a later ordinary edit would remove the whole process.
    const auto clear = qScopeGuard([designer] {
        designer->CopyMode = false;
        designer->CopySourceId = 0;
    });
    // the designer removes a cancelled copy with its steps and links itself
    CopyWithEditForm(EditForm, CopyCaption, grdData(), [this] { UpdateButtons(); }, false, false);
    CurrentRowChanged(true);
}

// The right is checked here too, for calls that do not come through the disabled button.
void TfmProcess::DeleteRecord()
{
    if (!CurrentUserIsAdmin)
        return;
    TfmInnerTemplate::DeleteRecord();
}

} // namespace vcrm

#include "moc_TfmProcess.cpp"
