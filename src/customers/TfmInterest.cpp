/*
 * Lists the product groups a company or contact is interested in and edits them in one dialog
 * shared by the pages of this class. The base class reads and writes the rows with the statement
 * and column lists given here. The commands test the list and the edit right, prepare the dialog
 * and pass it to EditRow or CopyRow, which bind it to this page's list for that one run.
 */
#include "customers/TfmInterest.h"

#include "controls/TWebStyleButton.h"
#include "customers/TfrmInterestFrameEdit.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Field.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridColumn.h"
#include "platform/grid/TreeList.h"
#include "platform/i18n/TranslateText.h"
#include "sales/TdmSales.h"

#include <QPointer>

namespace vcrm {

namespace {

// One dialog for the interests of companies and contacts.
QPointer<TfrmInterestFrameEdit>& sharedForm()
{
    // A QPointer turns null when its dialog is destroyed, so a later editForm() makes a new one
    // instead of using a dead pointer.
    static QPointer<TfrmInterestFrameEdit> form;
    return form;
}

} // namespace

TfmInterest::TfmInterest(QWidget* Parent)
    : TfmLinkListPage(Parent, QStringLiteral("fmInterest"), QStringLiteral("fmInterest\\grdData"))
{
    AddButton("btnNew", "Add...", [this] { btnNewClick(); });
    AddButton("btnEdit", "Edit...", [this] { btnEditClick(); });
    AddButton("btnCopy", "Copy...", [this] { btnCopyClick(); });
    SetDeleteButton(AddButton("btnDelete", "Delete...", [this] { btnDeleteClick(); }));
    AddColumn("id", "id", false);
    AddColumn("DateBegin", "Start date", true, ColumnKind::Date);
    AddColumn("DateEnd", "Close date", true, ColumnKind::Date);
    AddColumn("ProductGroupName", "Product group");
    AddColumn("Description", "Description", true, ColumnKind::Memo);
    FinishGrid();
    // A double click edits under the same conditions as the button: enabled, with its panel
    // visible. It does not pass through AddButton's handler, so it calls Run itself.
    connect(grdData(), &CustomGrid::rowDoubleClicked, this, [this] {
        if (Button(QStringLiteral("btnEdit"))->isEnabled() && pnlButtons()->isVisible())
            Run([this] { btnEditClick(); });
    });
}

void TfmInterest::SetLinkTable(const QString& TableName)
{
    // The product groups are opened once and left alone if already open; without dmSales this step
    // is skipped.
    if (dmSales && !dmSales->cdProductGroup().isActive())
        dmSales->cdProductGroup().open();
    TfmLinkListPage::SetLinkTable(TableName);
}

QString TfmInterest::Statement(const QString& T) const
{
    // A table name cannot be a bound parameter, so it is put into the text, while the record's id
    // stays the parameter Subj_id. The inner join leaves out links whose product group no longer
    // exists.
    return QStringLiteral("SELECT %1.DateBegin, %1.DateEnd, %1.id, %1.ProductGroup_id, %1.Description, "
                          "cm_ProductGroup.Name AS ProductGroupName, %1.Subj_id\r\nFROM %1 INNER JOIN cm_ProductGroup "
                          "ON %1.ProductGroup_id = cm_ProductGroup.id\r\nWHERE Subj_id = :Subj_id")
        .arg(T);
}

QStringList TfmInterest::WrittenColumns() const
{
    // ProductGroupName is missing on purpose: it comes from the joined table and is not a column
    // of the link table.
    return {QStringLiteral("ProductGroup_id!"), QStringLiteral("Description"), QStringLiteral("Subj_id"),
            QStringLiteral("DateBegin"), QStringLiteral("DateEnd")};
}

QStringList TfmInterest::DateColumns() const
{
    return {QStringLiteral("DateBegin"), QStringLiteral("DateEnd")};
}

void TfmInterest::UpdateButtons()
{
    TfmLinkListPage::UpdateButtons();
    // Add works on an empty list; the other three commands need a row to act on.
    const bool add = ListOpen() && Editable;
    Button(QStringLiteral("btnNew"))->setEnabled(add);
    for (const char* name : {"btnEdit", "btnCopy", "btnDelete"})
        Button(QString::fromLatin1(name))->setEnabled(add && ListHasRows());
}

TfrmInterestFrameEdit* TfmInterest::EditForm() const
{
    // Null until some page has edited, copied or added a row, since editForm() creates the dialog
    // on first use.
    return sharedForm();
}

TfrmInterestFrameEdit& TfmInterest::editForm()
{
    // The page that needs the dialog first becomes its parent. When that page is destroyed the
    // dialog goes with it, and the next page to ask creates its own.
    if (!sharedForm())
        sharedForm() = new TfrmInterestFrameEdit(this);
    return *sharedForm();
}

void TfmInterest::btnNewClick()
{
    if (!ListOpen() || !Editable)
        return;
    // EditRow runs the lambda right after the insert and before the dialog opens, so the new row
    // already belongs to the shown record. The id is captured by value.
    const qint64 subject = SubjectId();
    EditRow(editForm(), TranslateText(QStringLiteral("Add...")), true,
            [this, subject] { List()->fieldByName(QStringLiteral("Subj_id")).setAsInteger(subject); });
}

void TfmInterest::btnEditClick()
{
    if (!ListHasRows() || !Editable)
        return;
    // The tree is moved to the row's product group before the dialog opens, so that it starts on
    // the stored choice.
    editForm().tlProductGroup()->locateKey(List()->fieldByName(QStringLiteral("ProductGroup_id")).value());
    EditRow(editForm(), TranslateText(QStringLiteral("Edit...")), false);
}

void TfmInterest::btnCopyClick()
{
    if (!ListHasRows() || !Editable)
        return;
    // The copy starts from the source row's product group, so the tree is placed while that row is
    // still the current one.
    editForm().tlProductGroup()->locateKey(List()->fieldByName(QStringLiteral("ProductGroup_id")).value());
    CopyRow(editForm(), TranslateText(QStringLiteral("Copy...")));
}

void TfmInterest::btnDeleteClick()
{
    // The edit right is tested here because DeleteRows itself does not look at it.
    if (ListHasRows() && Editable)
        DeleteRows();
}

} // namespace vcrm

#include "moc_TfmInterest.cpp"
