/*
 * Lists the stages of one project and lets the user add, edit, copy, delete or fill them from a
 * group. ShowRecord sets the project and the write right and loads the stages into the dataset of
 * dmSales, which the grid shows. UpdateButtons turns that state into enabled buttons, and the
 * commands and keys take the enabled state as their permission, so it has to be called after each
 * change of state. Changes are announced through stagesChanged.
 */
#include "sales/TfmSaleStages.h"

#include "controls/TWebStyleButton.h"
#include "core/MessageDlg.h"
#include "core/TdmConnection.h"
#include "forms/EditFormRoutines.h"
#include "framework/templates/SectionTemplateTools.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/grid/DataGrid.h"
#include "platform/data/SqlQuery.h"
#include "platform/i18n/TranslateText.h"
#include "sales/TdmSales.h"
#include "sales/TfrmSaleStageGroupInput.h"
#include "sales/TfrmStageInSaleEdit.h"
#include "core/CommandGuard.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QTreeView>
#include <QVBoxLayout>

namespace vcrm {

TfmSaleStages::TfmSaleStages(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("fmSaleStages"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* buttons = new QHBoxLayout;
    m_btnNew = NewRowButton(this, "btnNewStage", "Add...");
    m_btnEdit = NewRowButton(this, "btnEditStage", "Edit...");
    m_btnCopy = NewRowButton(this, "btnCopyStage", "Copy...");
    m_btnDelete = NewRowButton(this, "btnDeleteStage", "Delete...");
    m_btnFill = NewRowButton(this, "btnFillStages", "Fill stages...");
    for (TWebStyleButton* b : {m_btnNew, m_btnEdit, m_btnCopy, m_btnDelete, m_btnFill})
        buttons->addWidget(b);
    buttons->addStretch();
    layout->addLayout(buttons);

    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("grdStage"));
    m_grid->setKeyField(QStringLiteral("id"));
    m_grid->setMultiSelect(true);
    const struct
    {
        const char* field;
        const char* caption;
    } columns[] = {{"id", "id"},
                   {"SaleStageName", "Stage"},
                   {"DateBegin", "Date begin"},
                   {"DateEnd", "Date end"},
                   {"ActualDateBegin", "Actual begin"},
                   {"ActualDateEnd", "Actual end"}};
    for (const auto& c : columns) {
        GridColumn column;
        column.fieldName = QString::fromLatin1(c.field);
        column.caption = TranslateText(QString::fromLatin1(c.caption));
        // The id column serves as the grid's key field and stays hidden.
        column.visible = column.fieldName != QLatin1String("id");
        column.width = column.fieldName == QLatin1String("SaleStageName") ? 220 : 110;
        m_grid->addColumn(column);
    }
    if (dmSales)
        m_grid->setDataSet(&dmSales->cdSaleStageInSale());
    layout->addWidget(m_grid);
    m_grid->view()->installEventFilter(this);

    // each button's work runs as a command: a failure is told in a box
    connect(m_btnNew, &QAbstractButton::clicked, this, [this] { runCommand(this, [this] { AddStage(); }); });
    connect(m_btnEdit, &QAbstractButton::clicked, this, [this] { runCommand(this, [this] { EditStage(); }); });
    connect(m_btnCopy, &QAbstractButton::clicked, this, [this] { runCommand(this, [this] { CopyStage(); }); });
    connect(m_btnDelete, &QAbstractButton::clicked, this, [this] { runCommand(this, [this] { DeleteStage(); }); });
    connect(m_btnFill, &QAbstractButton::clicked, this, [this] { runCommand(this, [this] { FillStages(); }); });
    connect(m_grid->view(), &QAbstractItemView::doubleClicked, this, [this] {
        if (m_btnEdit->isEnabled())
            EditStage();
    });
    UpdateButtons();
}

TfrmStageInSaleEdit* TfmSaleStages::StageDialog(QWidget* Owner)
{
    // One dialog serves all callers, the Gantt page included. Its parent is the window of the
    // first caller; when that window is destroyed the QPointer turns null and the next call makes
    // a new dialog.
    static QPointer<TfrmStageInSaleEdit> dialog;
    if (!dialog)
        dialog = new TfrmStageInSaleEdit(Owner ? Owner->window() : nullptr);
    return dialog;
}

void TfmSaleStages::ShowRecord(bool Editable, qint64 Id)
{
    // An id of 0 or less stands for no saved project, so editing is off whatever the caller
    // passes.
    m_editable = Editable && Id > 0;
    m_saleId = Id;
    // The stages are opened before UpdateButtons runs, because the buttons depend on the state and
    // the rows of this dataset.
    if (dmSales)
        dmSales->OpenStagesOfSale(Id);
    UpdateButtons();
}

void TfmSaleStages::UpdateButtons()
{
    const ClientDataSet* stages = dmSales ? &dmSales->cdSaleStageInSale() : nullptr;
    // While a record is being inserted or edited the dataset is not in Browse state, so Add, Edit,
    // Copy and Delete are off and a second command can't start on top of the first.
    const bool browsing = stages && stages->state() == DataSet::State::Browse;
    const bool rows = browsing && !stages->isEmpty();
    m_btnNew->setEnabled(browsing && m_saleId > 0 && m_editable);
    // The rights are passed along: Delete needs what Add needs plus a row, and Copy follows
    // Delete. This order of lines matters.
    m_btnDelete->setEnabled(m_btnNew->isEnabled() && rows);
    m_btnCopy->setEnabled(m_btnDelete->isEnabled());
    // Edit doesn't ask for the write right, since EditStage then opens the dialog read-only.
    m_btnEdit->setEnabled(rows && m_saleId > 0);
    m_btnFill->setEnabled(m_saleId > 0 && m_editable);
}

void TfmSaleStages::AddStage()
{
    if (!m_btnNew->isEnabled())
        return;
    ClientDataSet& stages = dmSales->cdSaleStageInSale();
    stages.insert();
    // The new record gets its project before the dialog opens, so the user neither sees nor sets
    // that link.
    stages.fieldByName(QStringLiteral("Sale_id")).setAsInteger(m_saleId);
    if (EditWithEditForm(StageDialog(this), TranslateText(QStringLiteral("msgAddStageToProject")), m_grid,
                         [this] { UpdateButtons(); }, false))
        Q_EMIT stagesChanged();
}

void TfmSaleStages::EditStage()
{
    if (!m_btnEdit->isEnabled())
        return;
    // without the write right on the project the stage is only looked at
    if (EditWithEditForm(StageDialog(this), TranslateText(QStringLiteral("msgEditStageInProject")), m_grid,
                         [this] { UpdateButtons(); }, !m_editable))
        Q_EMIT stagesChanged();
}

void TfmSaleStages::CopyStage()
{
    if (!m_btnCopy->isEnabled())
        return;
    if (CopyWithEditForm(StageDialog(this), TranslateText(QStringLiteral("msgAddStageToProject")), m_grid,
                         [this] { UpdateButtons(); }, false, false))
        Q_EMIT stagesChanged();
}

void TfmSaleStages::DeleteStage()
{
    if (!m_btnDelete->isEnabled())
        return;
    if (DeleteGridRecords(m_grid, TranslateText(QStringLiteral("msgDelStageFromProject"))))
        Q_EMIT stagesChanged();
    UpdateButtons();
}

// Returns the number of stages written, or 0 when there is no project, write right or group, or
// when the user declines. FillStages asks for the group and date first; this method can also be
// called with both at hand.
int TfmSaleStages::FillFromGroup(qint64 GroupId, const QDate& Start)
{
    if (!dmSales || !dmConnection || m_saleId <= 0 || !m_editable)
        return 0;
    if (GroupId <= 0) {
        ShowMessageDlg(TranslateText(QStringLiteral("cmdSaleProjectGroupMustBeSet")), mtWarning, MsgButtons::OK, 0);
        return 0;
    }
    Connection& db = dmConnection->ADOConnection();
    // The question comes up only for a project that already has stages; any answer but Yes leaves
    // them as they are.
    if (TdmSales::SaleHasStages(db, m_saleId)
        && ShowMessageDlg(TranslateText(QStringLiteral("msgSaleHasStagesAddMore")), mtConfirmation,
                          MsgButtons::YesNo, 0)
            != ModalResult::mrYes)
        return 0;
    // An invalid start date falls back to today. The rows are written through the connection and
    // not through the list, which is why the list is opened again below.
    const int written =
        TdmSales::FillSaleStages(db, m_saleId, GroupId, Start.isValid() ? Start : QDate::currentDate());
    // the list is back on the project shown
    dmSales->OpenStagesOfSale(m_saleId);
    UpdateButtons();
    if (written > 0)
        Q_EMIT stagesChanged();
    return written;
}

void TfmSaleStages::FillStages()
{
    if (!m_btnFill->isEnabled())
        return;
    const ClientDataSet& sales = dmSales->cdSale();
    // With the sales list closed or empty there is no field to read, and the date offered is
    // today's, as it is for a project without a StartDate.
    const Field* startField = sales.isActive() && !sales.isEmpty() ? &sales.fieldByName(QStringLiteral("StartDate")) : nullptr;
    qint64 group = 0;
    QDate start = startField && !startField->isNull() ? startField->asDateTime().date() : QDate::currentDate();
    // Both values are passed by reference: they go in as the dialog's suggestion and come back as
    // the user's choice. Nothing is written when Ask returns false.
    if (!TfmSaleStages::AskStageGroup(window(), group, start))
        return;
    FillFromGroup(group, start);
}

bool TfmSaleStages::AskStageGroup(QWidget* Parent, qint64& GroupId, QDate& Start)
{
    // one dialog for the stages page and the section's command, kept
    static QPointer<TfrmSaleStageGroupInput> dialog;
    if (!dialog)
        dialog = new TfrmSaleStageGroupInput(Parent ? Parent->window() : nullptr);
    return dialog->Ask(GroupId, Start);
}

// Returns true for a key it has handled. Insert, Delete and Alt+Enter count as handled only while
// their button is enabled; otherwise the key goes on to the grid.
bool TfmSaleStages::keyPressed(int Key, Qt::KeyboardModifiers Modifiers)
{
    if (Key == Qt::Key_Insert && Modifiers == Qt::NoModifier && m_btnNew->isEnabled()) {
        AddStage();
        return true;
    }
    if (Key == Qt::Key_Delete && Modifiers == Qt::NoModifier && m_btnDelete->isEnabled()) {
        DeleteStage();
        return true;
    }
    // Return and the Enter key of the number pad are different codes in Qt. Key_Enter normally
    // arrives with KeypadModifier set as well, so the exact comparison with AltModifier matters
    // here.
    if ((Key == Qt::Key_Return || Key == Qt::Key_Enter) && Modifiers == Qt::AltModifier && m_btnEdit->isEnabled()) {
        EditStage();
        return true;
    }
    // F5 needs no button state, so the list can be read again without the write right too.
    if (Key == Qt::Key_F5 && Modifiers == Qt::NoModifier) {
        runCommand(this, [this] { RefreshPageListKeepPosition(*m_grid); });
        return true;
    }
    return false;
}

bool TfmSaleStages::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Returning true stops the event before the view sees it. The filter is installed on the
        // grid's view alone, so the watched object isn't compared.
        if (keyPressed(key->key(), key->modifiers()))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vcrm

#include "moc_TfmSaleStages.cpp"
