/*
 * Shows message templates in a group tree, a grid and a preview below the grid, and runs the
 * template editor on them. A focus change in the grid leads to UpdateButtons and RefreshPreview,
 * which passes focusedId() to the preview; a group filter comes in through FilterByGroup. Adding,
 * editing and copying load the editor before the edit form is run and end in afterEdit. The
 * buttons follow IsPrivate and the administrator right, and MoveItemToGroup, which writes straight
 * to the table, also checks the owner.
 */
#include "mail/TdictEmailTemplate.h"

#include "controls/TWebStyleButton.h"
#include "core/ServiceRoutines.h"
#include "forms/EditFormRoutines.h"
#include "mail/TdmEmail.h"
#include "mail/TfmMailTemplateContent.h"
#include "mail/TfrmEmailTemplateEdit.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridTypes.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"

#include <QSplitter>
#include <QTextEdit>
#include <QVBoxLayout>

namespace vcrm {

namespace {

GridColumn column(const char* field, const char* caption, bool visible)
{
    GridColumn c;
    c.fieldName = QString::fromLatin1(field);
    c.caption = TranslateText(QString::fromLatin1(caption));
    c.visible = visible;
    c.customizable = visible;
    return c;
}

} // namespace

TdictEmailTemplate::TdictEmailTemplate(QWidget* parent)
    : TdictTreeTemplate(parent)
{
    setObjectName(QStringLiteral("dictEmailTemplate"));
    SetTitle(TranslateText(QStringLiteral("Message templates")));
    GridColumn isPrivate = column("IsPrivate", "ePrivateTemplate", true);
    isPrivate.kind = ColumnKind::Check;
    grdData()->setColumns({column("Name", "Name", true), column("Subject", "Subject", true), isPrivate,
                           column("id", "id", false), column("Description", "Description", false),
                           column("Owner_id", "Owner", false), column("OwnerName", "Owner", false)});
    grdData()->setGroupPanelVisible(false);
    grdData()->setMultiSelect(false);

    // the grid above the preview, both right of the group tree
    if (auto* outer = qobject_cast<QSplitter*>(grdData()->parentWidget())) {
        // The addWidget call for the grid takes it out of outer and into this new splitter, so
        // outer has to be fetched before the grid moves. RefreshPreview checks for the content
        // panel made here and does nothing without it.
        auto* right = new QSplitter(Qt::Vertical, outer);
        right->setObjectName(QStringLiteral("sptContent"));
        outer->insertWidget(1, right);
        right->addWidget(grdData());
        m_pnlContent = new QWidget(right);
        m_pnlContent->setObjectName(QStringLiteral("pnlContent"));
        auto* layout = new QVBoxLayout(m_pnlContent);
        layout->setContentsMargins(0, 0, 0, 0);
        right->addWidget(m_pnlContent);
        right->setSizes({200, 260});
        outer->setStretchFactor(1, 1);
    }
    connect(grdData(), &CustomGrid::focusedRowChanged, this, [this](int) {
        UpdateButtons();
        RefreshPreview();
    });
    if (dmEmail) {
        SetMainDataSet(&dmEmail->cdMailTemplate);
        SetTreeDataSet(&dmEmail->cdMailTemplateGroup);
    }
    GroupsTable = QStringLiteral("cm_MailMessageTemplateGroup");
    ItemsTable = QStringLiteral("cm_MailMessageTemplate");
    resize(860, 600);
}

void TdictEmailTemplate::UpdateReadOnly()
{
    // every user keeps his private templates; the rights of a row are
    // decided by UpdateButtons and where the row is written
    SetReadOnly(false);
}

TfrmEmailTemplateEdit* TdictEmailTemplate::templateEditor() const
{
    return qobject_cast<TfrmEmailTemplateEdit*>(EditForm.data());
}

// 0 stands for no stored row: nothing open, no rows, or a record being entered or edited.
// RefreshPreview passes it on to the preview as it is.
qint64 TdictEmailTemplate::focusedId() const
{
    const DataSet* data = MainDataSet();
    if (!data || !data->isActive() || data->isEmpty() || data->state() != DataSet::State::Browse)
        return 0;
    return data->fieldByName(QStringLiteral("id")).asInteger();
}

void TdictEmailTemplate::RefreshPreview()
{
    if (!m_pnlContent)
        return;
    if (!m_preview) {
        m_preview = new TfmMailTemplateContent(m_pnlContent);
        m_pnlContent->layout()->addWidget(m_preview);
    }
    // isVisible() is false as long as the window is not shown, and the preview then gets a null
    // grid; FormShow refreshes it again.
    m_preview->ShowTemplate(focusedId(), grdData()->isVisible() ? grdData() : nullptr);
}

void TdictEmailTemplate::UpdateButtons()
{
    TdictTreeTemplate::UpdateButtons();
    DataSet* data = MainDataSet();
    const bool open = data && data->isActive();
    const bool rows = open && !data->isEmpty();
    const bool browsing = open && data->state() == DataSet::State::Browse;
    const bool admin = IsCurrentUserAdmin();
    // Starts from the administrator right and is widened by the row: IsPrivate 1 allows any user,
    // 0 or null leaves it to administrators.
    bool mayChange = admin;
    if (rows) {
        const Field& isPrivate = data->fieldByName(QStringLiteral("IsPrivate"));
        if (!isPrivate.isNull())
            mayChange = admin || isPrivate.asInteger() != 0;
    }
    btnNew()->setEnabled(open && EditForm);
    btnDelete()->setEnabled(mayChange && rows);
    btnCopy()->setEnabled(mayChange && rows);
    btnEdit()->setEnabled(mayChange && rows && browsing);
}

void TdictEmailTemplate::OpenTree()
{
    TdictTreeTemplate::OpenTree();
    RootAcceptsItems = true;
}

void TdictEmailTemplate::FilterByGroup(qint64 GroupId, int IsRoot)
{
    DataSet* items = MainDataSet();
    if (!items)
        return;
    items->disableControls();
    if (IsRoot == 1) {
        items->setFiltered(false);
    } else {
        // For group 12 the filter reads " Group_id = 12"; it is set before filtering is switched
        // on. The root branch switches filtering off instead, so the templates of all groups are
        // listed.
        items->setFilter(QStringLiteral(" Group_id = ") + QString::number(GroupId));
        items->setFiltered(true);
    }
    items->enableControls();
    RefreshPreview();
}

void TdictEmailTemplate::MoveItemToGroup(qint64 ItemId, qint64 GroupId)
{
    DataSet* items = MainDataSet();
    // locate also moves the data set to the item, and the fields read below belong to that row.
    if (!CheckCanWrite() || !dmEmail || !items || !items->locate(QStringLiteral("id"), ItemId))
        return;
    if (items->fieldByName(QStringLiteral("Name")).asString().trimmed().isEmpty())
        return;
    // only the group changes: the body and the parts stay as stored
    const qint64 owner = items->fieldByName(QStringLiteral("Owner_id")).asInteger();
    const bool isPrivate = items->fieldByName(QStringLiteral("IsPrivate")).asInteger() != 0;
    // A user who is no administrator may move just a private template of his own: with IsPrivate 1
    // and user 5, owner 5 passes and owner 6 throws. This must come before the update, whose
    // condition is the id alone.
    if (!IsCurrentUserAdmin() && !(isPrivate && owner == GetCurrentUserID()))
        throw Error(TranslateText(QStringLiteral("msgMailOnlyPrivateTemplates")));
    SqlQuery q(&dmEmail->connection());
    q.setSql(QStringLiteral("update cm_MailMessageTemplate set Group_id = :gid where id = :id"));
    q.paramByName(QStringLiteral("gid")).setAsInteger(GroupId);
    q.paramByName(QStringLiteral("id")).setAsInteger(ItemId);
    q.execSql();
    // The update went past the data set, so the list must be read again to show the new group.
    Refresh();
}

void TdictEmailTemplate::afterEdit(bool posted)
{
    // A row can get new content without a focus change, so the preview needs its own refresh.
    if (posted)
        RefreshPreview();
    UpdateButtons();
}

void TdictEmailTemplate::AddRecord()
{
    DataSet* data = MainDataSet();
    if (!data || !templateEditor() || !btnNew()->isEnabled())
        return;
    templateEditor()->LoadTemplate(0);
    data->append();
    afterEdit(EditWithEditForm(EditForm, AddCaption, grdData(), [this] { UpdateButtons(); }, false));
}

void TdictEmailTemplate::EditRecord()
{
    // The buttons are brought up to date first, because the next line uses btnEdit as the
    // permission check. When it is enabled there is a row in Browse, so focusedId() gives that
    // row's id.
    UpdateButtons();
    if (!templateEditor() || !btnEdit()->isEnabled())
        return;
    templateEditor()->LoadTemplate(focusedId());
    afterEdit(EditWithEditForm(EditForm, EditCaption, grdData(), [this] { UpdateButtons(); }, false));
}

void TdictEmailTemplate::CopyRecord()
{
    UpdateButtons();
    if (!templateEditor() || !btnCopy()->isEnabled())
        return;
    templateEditor()->LoadTemplate(focusedId(), true);
    afterEdit(CopyWithEditForm(EditForm, CopyCaption, grdData(), [this] { UpdateButtons(); }, false, true));
}

void TdictEmailTemplate::grdDataDblClick()
{
    if (btnEdit()->isEnabled())
        EditRecord();
}

void TdictEmailTemplate::grdDataCustomDrawCell(GridCellStyle& cell)
{
    TdictTreeTemplate::grdDataCustomDrawCell(cell);
    // A negative sourceRow names no data row, so it is tested before valueAt. Private templates
    // are drawn bold; an empty value counts as 0.
    if (cell.sourceRow >= 0 && grdData()->valueAt(cell.sourceRow, QStringLiteral("IsPrivate")).toInt() != 0)
        cell.font.setBold(true);
}

void TdictEmailTemplate::FormShow()
{
    TdictTreeTemplate::FormShow();
    RefreshPreview();
}

} // namespace vcrm

#include "moc_TdictEmailTemplate.cpp"
