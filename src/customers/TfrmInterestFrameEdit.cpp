/*
 * Edits one product-group interest: a group picked in a tree, a period and a description. The tree
 * is not tied to a field, so its focused row is copied by hand into ProductGroup_id and
 * ProductGroupName of the main data set. On showing, the group list is brought up to date first,
 * and then either the focused group goes into a new row or the tree is moved to the group an
 * existing row holds. OK checks the required fields and then the dates through ConfirmLinkDates.
 */
#include "customers/TfrmInterestFrameEdit.h"

#include "controls/ControlTypes.h"
#include "customers/TfrmPlanEdit.h"
#include "forms/EditFormRoutines.h"
#include "framework/dictionaries/DictionaryForms.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Field.h"
#include "platform/data/LookupReread.h"
#include "platform/grid/GridColumn.h"
#include "platform/grid/GridTypes.h"
#include "platform/grid/TreeList.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Colors.h"
#include "sales/TdmSales.h"

#include <QDateTimeEdit>
#include <QPlainTextEdit>
#include <QScopedValueRollback>

namespace vcrm {

TfrmInterestFrameEdit::TfrmInterestFrameEdit(QWidget* Parent)
    : TfrmEditTemplate(Parent)
{
    setObjectName(QStringLiteral("frmInterestFrameEdit"));
    DialogRows rows(this);
    m_tree = new TreeList(pnlControls());
    m_tree->setObjectName(QStringLiteral("tlProductGroup"));
    m_tree->setKeyField(QStringLiteral("ID"));
    m_tree->setParentField(QStringLiteral("parent_id"));
    m_tree->setHeaderVisible(false);
    m_tree->setAutoWidth(true);
    GridColumn name;
    name.fieldName = QStringLiteral("Name");
    name.customizable = false;
    m_tree->setColumns({name});
    // the roots of the tree stand out
    m_tree->setCellStyleHook([this](GridCellStyle& cell) {
        // A cell without a source row has a negative index and is skipped before valueAt is asked.
        if (cell.sourceRow >= 0 && m_tree->valueAt(cell.sourceRow, QStringLiteral("IsRoot")).toInt() == 1) {
            cell.textColor = colorFromWin(0x800000);
            cell.font.setBold(true);
        }
    });
    m_tree->setMinimumHeight(160);
    if (dmSales)
        m_tree->setDataSet(&dmSales->cdProductGroup());
    rows.Row("eProductGroup:", m_tree);
    m_start = rows.Date("edtStartDate", "eStartDate:", QStringLiteral("DateBegin"));
    m_close = rows.Date("edtCloseDate", "eCloseDate:", QStringLiteral("DateEnd"));
    m_description = rows.Memo("edtDescription", "eDescription:", QStringLiteral("Description"));
    // A focus change counts as a choice only while the row is being edited and the groups are not
    // being reread; otherwise browsing or refreshing the tree would alter the row.
    connect(m_tree, &CustomGrid::focusedRowChanged, this, [this] {
        DataSet* data = MainDataSet();
        if (data && data->isEditing() && !m_readingGroups)
            takeFocusedGroup();
    });
    SetFocusControl(m_tree);
    resize(420, 420);
}

void TfrmInterestFrameEdit::takeFocusedGroup()
{
    DataSet* data = MainDataSet();
    const int row = m_tree->focusedSourceRow();
    // With no focused group nothing is written, so the row keeps the group it had. Key and name
    // are written together below to keep them in step.
    if (!data || row < 0)
        return;
    data->fieldByName(QStringLiteral("ProductGroup_id")).setValue(m_tree->valueAt(row, QStringLiteral("ID")));
    data->fieldByName(QStringLiteral("ProductGroupName")).setValue(m_tree->valueAt(row, QStringLiteral("Name")));
}

QString TfrmInterestFrameEdit::ChosenFieldCaption(const QString& FieldName) const
{
    if (FieldName.compare(QLatin1String("ProductGroup_id"), Qt::CaseInsensitive) == 0)
        return TranslateText(QStringLiteral("Product group"));
    return TfrmEditTemplate::ChosenFieldCaption(FieldName);
}

void TfrmInterestFrameEdit::FormShow()
{
    // the groups as stored now: one another user added since is offered,
    // one he deleted is not
    if (dmSales && !dmSales->cdProductGroup().isActive())
        dmSales->cdProductGroup().open();
    else if (dmSales) {
        // the tree's focus moves with the read: not a choice of the user's
        const QScopedValueRollback reading(m_readingGroups, true);
        // The rollback object restores m_readingGroups when this branch ends, even if the reread
        // throws, so later choices are not ignored.
        rereadLookup(dmSales->cdProductGroup(), QStringLiteral("ID"));
    }
    TfrmEditTemplate::FormShow();
    DataSet* data = MainDataSet();
    // A new row takes the focused group at once: a user content with the group already focused
    // would cause no focus change, and the field would stay empty. For an existing row the copying
    // goes the other way, from the stored key to the tree.
    if (data && data->state() == DataSet::State::Insert)
        takeFocusedGroup();
    else if (data && data->isActive() && !data->isEmpty())
        m_tree->locateKey(data->fieldByName(QStringLiteral("ProductGroup_id")).value());
}

void TfrmInterestFrameEdit::btnOKClick()
{
    DataSet* data = MainDataSet();
    if (data && !CheckRequiredFields(*data))
        return;
    // The base btnOKClick is not called, so the modal result has to be set here once both checks
    // have passed.
    if (ConfirmLinkDates(*this))
        SetModalResult(ModalResult::mrOk);
}

} // namespace vcrm

#include "moc_TfrmInterestFrameEdit.cpp"
