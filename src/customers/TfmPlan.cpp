/*
 * Lists the plans linked to one subject and edits them in a dialog that all TfmPlan pages share.
 * The constructor lays out the buttons, columns and menu, while Statement, WrittenColumns and
 * DateColumns describe the link table to the base page. UpdateButtons enables commands from
 * whether the list is open, has rows and may be edited. The click handlers test those conditions
 * again, so a direct call does nothing when the button would be disabled.
 */
#include "customers/TfmPlan.h"

#include "controls/TWebStyleButton.h"
#include "core/SectionOpeners.h"
#include "core/TdmMain.h"
#include "core/services/IMainWindow.h"
#include "customers/TfrmPlanEdit.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Field.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridColumn.h"
#include "platform/i18n/TranslateText.h"

#include <QAction>
#include <QMenu>

namespace vcrm {

namespace {

// One dialog for the plans of companies and contacts.
QPointer<TfrmPlanEdit>& sharedForm()
{
    // The QPointer turns null when the dialog is destroyed, so a later editForm() builds a new one
    // instead of using a dead pointer.
    static QPointer<TfrmPlanEdit> form;
    return form;
}

} // namespace

TfmPlan::TfmPlan(QWidget* Parent)
    : TfmLinkListPage(Parent, QStringLiteral("fmPlan"), QStringLiteral("fmPlan\\grdData"))
{
    AddButton("btnNew", "Add...", [this] { btnNewClick(); });
    AddButton("btnEdit", "Edit...", [this] { btnEditClick(); });
    AddButton("btnCopy", "Copy...", [this] { btnCopyClick(); });
    SetDeleteButton(AddButton("btnDelete", "Delete...", [this] { btnDeleteClick(); }));
    AddColumn("id", "id", false);
    AddColumn("Description", "Description", true, ColumnKind::Memo);
    AddColumn("DateBegin", "Start date", true, ColumnKind::Date);
    AddColumn("DateEnd", "Close date", true, ColumnKind::Date);
    AddColumn("Reason", "Reason", true, ColumnKind::Memo);
    AddColumn("CompanyName", "Supplier");
    QMenu* menu = MakeMenu("pmPlan", [this] { UpdateButtons(); });
    // UpdateButtons dereferences m_goTo without a check, so the action has to exist before the
    // first call of it.
    m_goTo = menu->addAction(TranslateText(QStringLiteral("Go to company...")));
    m_goTo->setObjectName(QStringLiteral("miGoToCompany"));
    connect(m_goTo, &QAction::triggered, this, [this] { Run([this] { GoToCompany(); }); });
    FinishGrid();
    // A double click obeys the Edit button's state, so an empty or read-only list ignores it, and
    // so does a page whose button panel is hidden.
    connect(grdData(), &CustomGrid::rowDoubleClicked, this, [this] {
        if (Button(QStringLiteral("btnEdit"))->isEnabled() && pnlButtons()->isVisible())
            Run([this] { btnEditClick(); });
    });
}

void TfmPlan::SetLinkTable(const QString& TableName)
{
    // the supplier's name comes from the company lookup
    if (dmMain)
        dmMain->RefreshLookups();
    TfmLinkListPage::SetLinkTable(TableName);
}

QString TfmPlan::Statement(const QString& T) const
{
    // The single arg call replaces every %1, so with T = cm_CompanyPlan the join reads
    // cm_CompanyPlan.Supplier_id = cm_Company.ID. The outer join keeps plans without a supplier;
    // their CompanyName is null.
    return QStringLiteral("SELECT %1.id, %1.Description, %1.DateEnd, %1.DateBegin, %1.Supplier_id, %1.Subj_id, "
                          "%1.Reason, cm_Company.Name AS CompanyName\r\nFROM %1 LEFT OUTER JOIN cm_Company ON "
                          "%1.Supplier_id = cm_Company.ID\r\nWHERE %1.Subj_id = :Subj_id")
        .arg(T);
}

QStringList TfmPlan::WrittenColumns() const
{
    // CompanyName is left out because it comes from the joined cm_Company and is not a column of
    // the link table.
    return {QStringLiteral("Description!"), QStringLiteral("DateEnd"), QStringLiteral("DateBegin"),
            QStringLiteral("Supplier_id"), QStringLiteral("Reason"), QStringLiteral("Subj_id")};
}

QStringList TfmPlan::DateColumns() const
{
    return {QStringLiteral("DateBegin"), QStringLiteral("DateEnd")};
}

void TfmPlan::UpdateButtons()
{
    TfmLinkListPage::UpdateButtons();
    const bool add = ListOpen() && Editable;
    const bool rows = add && ListHasRows();
    Button(QStringLiteral("btnNew"))->setEnabled(add);
    for (const char* name : {"btnEdit", "btnCopy", "btnDelete"})
        Button(QString::fromLatin1(name))->setEnabled(rows);
    // Going to the company changes nothing, so it needs rows but not Editable. It stays enabled
    // for a plan without a supplier, where GoToCompany simply returns.
    m_goTo->setEnabled(ListHasRows());
}

TfrmPlanEdit* TfmPlan::EditForm() const
{
    return sharedForm();
}

TfrmPlanEdit& TfmPlan::editForm()
{
    // The page that first needs the dialog becomes its parent, and the dialog is destroyed with
    // that page even if others have used it since.
    if (!sharedForm())
        sharedForm() = new TfrmPlanEdit(this);
    return *sharedForm();
}

void TfmPlan::btnNewClick()
{
    if (!ListOpen() || !Editable)
        return;
    // The id is copied into the callback, which puts it in the new row; Statement selects by this
    // Subj_id.
    const qint64 subject = SubjectId();
    EditRow(editForm(), TranslateText(QStringLiteral("Add record")), true,
            [this, subject] { List()->fieldByName(QStringLiteral("Subj_id")).setAsInteger(subject); });
}

void TfmPlan::btnEditClick()
{
    if (ListHasRows() && Editable)
        EditRow(editForm(), TranslateText(QStringLiteral("Edit record")), false);
}

void TfmPlan::btnCopyClick()
{
    if (ListHasRows() && Editable)
        CopyRow(editForm(), TranslateText(QStringLiteral("Copy record")));
}

void TfmPlan::btnDeleteClick()
{
    if (ListHasRows() && Editable)
        DeleteRows();
}

void TfmPlan::GoToCompany()
{
    if (!ListHasRows())
        return;
    const qint64 supplier = List()->fieldByName(QStringLiteral("Supplier_id")).asInteger();
    if (supplier <= 0)
        return;
    TSectionRequest request;
    request.id = int(supplier);
    if (IMainWindow* window = MainWindow())
        window->OpenSection(QStringLiteral("bCompany"), request);
}

} // namespace vcrm

#include "moc_TfmPlan.cpp"
