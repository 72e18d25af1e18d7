/*
 * Lists the user's mail rules in a grid and opens the rule editor and the order dialog over them.
 * Adding, editing and copying first check that writing is allowed, then prepare the editor, run it
 * through the shared edit-form routines and call UpdateButtons. InitParamControls copies the
 * current row into the editor, and resetEditor gives it the blank state for a new rule. The data
 * set comes from dmEmail, and whether it is in Browse decides what is enabled and when the list is
 * read again.
 */
#include "mail/TdictEmailRules.h"

#include "controls/TWebStyleButton.h"
#include "core/CommandGuard.h"
#include "forms/EditFormRoutines.h"
#include "mail/TdmEmail.h"
#include "mail/TfrmEmailRulesEdit.h"
#include "mail/TfrmRuleOrderEdit.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QToolButton>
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

TdictEmailRules::TdictEmailRules(QWidget* parent)
    : TdictTemplate(parent)
{
    setObjectName(QStringLiteral("dictEmailRules"));
    SetTitle(TranslateText(QStringLiteral("Message rules")));
    grdData()->setColumns({column("name", "Name", true), column("Description", "Description", true),
                           column("id", "id", false)});
    grdData()->setGroupPanelVisible(false);
    grdData()->setMultiSelect(false);

    // the order link above the grid
    m_pnlSetOrder = new QFrame(pnlItems()->parentWidget());
    m_pnlSetOrder->setObjectName(QStringLiteral("pnlSetOrder"));
    m_paramLabel = new QLabel(m_pnlSetOrder);
    m_paramLabel->setObjectName(QStringLiteral("ParamLabel1"));
    m_paramLabel->setTextFormat(Qt::RichText);
    m_paramLabel->setText(QStringLiteral("<a href=\"order\">%1</a>")
                              .arg(TranslateText(QStringLiteral("Click here to change execution order")).toHtmlEscaped()));
    m_paramLabel->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(m_paramLabel, &QLabel::linkActivated, this, [this] { runCommand(this, [this] { ParamLabel1Click(); }); });
    auto* orderRow = new QHBoxLayout(m_pnlSetOrder);
    orderRow->setContentsMargins(8, 4, 8, 4);
    orderRow->addWidget(m_paramLabel);
    orderRow->addStretch();
    if (auto* main = qobject_cast<QVBoxLayout*>(pnlItems()->parentWidget()->layout()))
        main->insertWidget(main->indexOf(pnlItems()), m_pnlSetOrder);
    m_pnlSetOrder->hide();

    m_orderDialog = new TfrmRuleOrderEdit(this);
    // UpdateButtons uses m_pnlSetOrder, so the panel must exist before this connection and before
    // a data set is attached.
    connect(grdData(), &CustomGrid::focusedRowChanged, this, [this](int) { UpdateButtons(); });
    if (dmEmail)
        SetMainDataSet(&dmEmail->cdMailRules);
    resize(560, 420);
}

void TdictEmailRules::UpdateReadOnly()
{
    // the user's own rules, not a shared dictionary
    SetReadOnly(false);
}

TfrmEmailRulesEdit* TdictEmailRules::rulesEditor() const
{
    return qobject_cast<TfrmEmailRulesEdit*>(EditForm.data());
}

void TdictEmailRules::UpdateButtons()
{
    TdictTemplate::UpdateButtons();
    DataSet* data = MainDataSet();
    const bool open = data && data->isActive();
    // One rule has no order to change, so the link needs at least two rows.
    m_pnlSetOrder->setVisible(open && data->recordCount() > 1);
    btnRefresh()->setEnabled(grdData()->dataSet() != nullptr);
    btnNew()->setEnabled(open && data->state() == DataSet::State::Browse && EditForm);
    // btnNew is on only with an open data set, so isEmpty() is not reached with data null; copy
    // and edit then take over this result.
    btnDelete()->setEnabled(btnNew()->isEnabled() && !data->isEmpty());
    btnCopy()->setEnabled(btnDelete()->isEnabled());
    btnEdit()->setEnabled(btnDelete()->isEnabled());
}

// Puts the editor into the state of a new rule: all messages, make an action, no conditions, no
// linked ids. The callers check rulesEditor() first, as the pointer is used here unchecked.
void TdictEmailRules::resetEditor()
{
    TfrmEmailRulesEdit* editor = rulesEditor();
    editor->rbAllMessages()->setChecked(true);
    editor->ClearConditions();
    editor->rbMakeAction()->setChecked(true);
    editor->ClearActions();
    editor->FolderId = editor->TemplateId = editor->AccountId = 0;
    editor->ReadDetails(0);
}

void TdictEmailRules::InitParamControls()
{
    TfrmEmailRulesEdit* editor = rulesEditor();
    DataSet* data = MainDataSet();
    if (!editor || !data)
        return;
    // Reading again is limited to Browse, since in another state a record may be in the middle of
    // being entered or changed.
    if (data->state() == DataSet::State::Browse)
        RefreshGridKeepPosition(grdData());
    // Cleared before the empty check, so that with no rules the editor does not keep the details
    // of the last one shown.
    resetEditor();
    if (data->isEmpty())
        return;
    const auto text = [data](const char* name) {
        const Field& f = data->fieldByName(QLatin1String(name));
        return f.isNull() ? QString() : f.asString();
    };
    const auto id = [data](const char* name) {
        const Field& f = data->fieldByName(QLatin1String(name));
        return f.isNull() ? qint64(0) : f.asInteger();
    };
    const qint64 ruleId = id("id");
    editor->ReadDetails(ruleId);
    // Null reads as 0 through id(), so a null isentire selects the filtered messages. Names are
    // passed on when their id is above 0: folder_id 7 gives GroupName, a null folder_id gives an
    // empty text.
    if (id("isentire") == 0) {
        editor->rbFilteredMessages()->setChecked(true);
        editor->LoadConditions(ruleId, id("account_id") > 0 ? text("AccountName") : QString());
    }
    if (id("isaction") != 0)
        editor->LoadActions(ruleId, id("folder_id") > 0 ? text("GroupName") : QString(),
                            id("template_id") > 0 ? text("TemplateName") : QString());
    else
        editor->rbDeleteMessage()->setChecked(true);
    editor->AccountId = id("account_id");
    editor->FolderId = id("folder_id");
    editor->TemplateId = id("template_id");
}

void TdictEmailRules::AddRecord()
{
    DataSet* data = MainDataSet();
    if (!CheckCanWrite() || !data || !rulesEditor())
        return;
    resetEditor();
    data->append();
    // A true result alone is not enough: the list is read again once the data set is back in
    // Browse.
    if (EditWithEditForm(EditForm, AddCaption, grdData(), [this] { UpdateButtons(); }, false)
        && data->state() == DataSet::State::Browse)
        RefreshGridKeepPosition(grdData());
    UpdateButtons();
}

void TdictEmailRules::EditRecord()
{
    UpdateButtons();
    // the rule the user chose, not the one the list stands on once read
    // again without it
    if (!CheckCanWrite() || !rulesEditor() || !btnEdit()->isEnabled()
        || (MainDataSet() && !ListedRowStillStored(*MainDataSet())))
        return;
    // A named local, so it lasts until the method returns, over both the refill and the edit.
    const RowFoundStored stored(MainDataSet());
    InitParamControls();
    EditWithEditForm(EditForm, EditCaption, grdData(), [this] { UpdateButtons(); }, false);
    UpdateButtons();
}

void TdictEmailRules::CopyRecord()
{
    UpdateButtons();
    DataSet* data = MainDataSet();
    // the rule the user chose, not the one the list stands on once read
    // again without it
    if (!CheckCanWrite() || !rulesEditor() || !btnCopy()->isEnabled() || (data && !ListedRowStillStored(*data)))
        return;
    InitParamControls();
    if (CopyWithEditForm(EditForm, CopyCaption, grdData(), [this] { UpdateButtons(); }, false, false)
        && data->state() == DataSet::State::Browse)
        RefreshGridKeepPosition(grdData());
    UpdateButtons();
}

void TdictEmailRules::DeleteRecord()
{
    TdictTemplate::DeleteRecord();
    // With two rules, deleting one leaves recordCount() at 1, and this hides the order link.
    UpdateButtons();
}

void TdictEmailRules::grdDataDblClick()
{
    if (btnEdit()->isEnabled())
        EditRecord();
}

void TdictEmailRules::ParamLabel1Click()
{
    DataSet* data = MainDataSet();
    if (!data || !data->isActive() || data->state() != DataSet::State::Browse)
        return;
    RefreshGridKeepPosition(grdData());
    // Taken before the dialog, since the list is read again afterwards, perhaps in another order,
    // and the row is then found by its id.
    const QVariant current = CurrentKey();
    m_orderDialog->LoadRules(*data);
    QWidget* controls = pnlItems()->parentWidget();
    controls->setEnabled(false);
    const auto restore = [&] {
        // Enabled first: isEnabled() is false below a disabled parent, and UpdateButtons derives
        // the delete, copy and edit buttons from btnNew()->isEnabled().
        controls->setEnabled(true);
        RefreshGridKeepPosition(grdData());
        if (!current.isNull())
            data->locate(QStringLiteral("id"), current);
        UpdateButtons();
    };
    try {
        m_orderDialog->exec();
    } catch (...) {
        // An exception from the dialog must not leave the controls disabled; it is passed on after
        // the restore.
        restore();
        throw;
    }
    restore();
}

} // namespace vcrm

#include "moc_TdictEmailRules.cpp"
