/*
 * Keeps the labels of a section's actions in step with the rows of cm_SectionAction. LoadActions
 * is the centre: it drops the actions held, reads the section's rows and builds one object with
 * its label for each row. Adding, editing and moving end in it too, so no pointer to an action may
 * be kept across such a command. A right click picks the current action, which the edit, delete
 * and move commands work on; a left click only sends an event for a listener to act on. Listeners
 * hear of an added, edited or moved action before the reload frees it.
 */
#include "framework/templates/TfmSectionActionsTemplate.h"

#include "controls/TWebStyleLabel.h"
#include "core/CommandGuard.h"
#include "core/DataChain.h"
#include "core/DatabaseHelpers.h"
#include "core/MessageDlg.h"
#include "core/SectionEventCode.h"
#include "core/ServiceRoutines.h"
#include "core/TEventsDispatcher.h"
#include "core/TdmConnection.h"
#include "framework/templates/LinkBox.h"
#include "framework/templates/SectionTemplateTools.h"
#include "framework/templates/TfrmSectionActionEdit.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"

#include <QContextMenuEvent>
#include <QLayout>
#include <QMenu>
#include <QVBoxLayout>

namespace vcrm {

// Builds the box and the menu but reads no rows: m_sectionId starts at -1, and the first
// SetSectionId with another id loads the list. UpdateMenu stays last because it dereferences every
// menu item.
TfmSectionActionsTemplate::TfmSectionActionsTemplate(QWidget* Panel)
    : QWidget(Panel)
    , m_dispatcher(std::make_unique<TEventsDispatcher>())
    , m_pnlActions(new TLinkBox(this))
    , m_pmnuActions(new QMenu(this))
{
    setObjectName(QStringLiteral("fmSectionActions"));
    m_pnlActions->setObjectName(QStringLiteral("pnlActions"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pnlActions);
    if (Panel && Panel->layout())
        Panel->layout()->addWidget(this);

    m_pmnuActions->setObjectName(QStringLiteral("pmnuActions"));
    // The handlers are virtual methods called through member pointers, so a subclass's override is
    // what the menu runs.
    const auto item = [this](const char* text, void (TfmSectionActionsTemplate::*handler)()) {
        QAction* action = m_pmnuActions->addAction(TranslateText(QString::fromLatin1(text)));
        connect(action, &QAction::triggered, this, [this, handler] { runCommand(this, [this, handler] { (this->*handler)(); }); });
        return action;
    };
    m_pmiAdd = item("Add action...", &TfmSectionActionsTemplate::AddAction);
    m_pmiEdit = item("Edit action...", &TfmSectionActionsTemplate::EditAction);
    m_pmiDelete = item("Delete action", &TfmSectionActionsTemplate::DeleteAction);
    m_pmiSep1 = m_pmnuActions->addSeparator();
    m_pmiMoveUp = item("Move up", &TfmSectionActionsTemplate::MoveActionUp);
    m_pmiMoveDown = item("Move down", &TfmSectionActionsTemplate::MoveActionDown);
    m_pmiSep2 = m_pmnuActions->addSeparator();
    m_pmiRefresh = item("Refresh list", &TfmSectionActionsTemplate::LoadActions);

    // right clicks anywhere in the box open the menu
    m_pnlActions->viewport()->installEventFilter(this);
    // The action labels lie on top of the box and get the same filter one by one in
    // AddActionFromDataSet.
    m_pnlActions->Content()->installEventFilter(this);
    UpdateMenu();
}

// The actions are also children of this widget. Left to the QWidget destructor, they would be
// deleted after m_actions is gone, and each would then take itself out of a list that no longer
// exists.
TfmSectionActionsTemplate::~TfmSectionActionsTemplate()
{
    ClearActions();
}

void TfmSectionActionsTemplate::SetSectionId(int Id)
{
    if (Id == m_sectionId)
        return;
    m_sectionId = Id;
    LoadActions();
}

int TfmSectionActionsTemplate::GetActionCount() const
{
    return int(m_actions.size());
}

TSectionAction* TfmSectionActionsTemplate::GetAction(int Index) const
{
    return m_actions.value(Index, nullptr);
}

// A null Label is turned away first, since it would equal the label of an action that has none.
TSectionAction* TfmSectionActionsTemplate::FindActionByLabel(const QObject* Label) const
{
    if (!Label)
        return nullptr;
    for (TSectionAction* action : m_actions)
        if (action->Label() == Label)
            return action;
    return nullptr;
}

// The QPointer turns null when the action is deleted, and the search in m_actions rejects an
// action that belongs to another list. Callers therefore get a member of this list or null.
TSectionAction* TfmSectionActionsTemplate::GetCurrentAction() const
{
    TSectionAction* current = m_current.data();
    return current && m_actions.contains(current) ? current : nullptr;
}

void TfmSectionActionsTemplate::SetCurrentAction(TSectionAction* Action)
{
    m_current = Action;
    UpdateMenu();
}

void TfmSectionActionsTemplate::SetReadOnly(bool Value)
{
    m_readOnly = Value;
    UpdateMenu();
}

bool TfmSectionActionsTemplate::CanAdd() const
{
    return !m_readOnly && CurrentUserIsAdmin;
}

bool TfmSectionActionsTemplate::CanChange() const
{
    return CanAdd() && GetCurrentAction() != nullptr;
}

QStringList TfmSectionActionsTemplate::ActionCodes() const
{
    QStringList codes;
    for (const TSectionAction* action : m_actions)
        codes << action->Code();
    return codes;
}

void TfmSectionActionsTemplate::broadcast(int Code, QObject* Sender)
{
    m_dispatcher->DispatchEvent(Code, QVariant(), Sender);
}

void TfmSectionActionsTemplate::ActionLabelClick(QObject* Label)
{
    if (TSectionAction* action = FindActionByLabel(Label))
        broadcast(seActionClicked, action);
}

void TfmSectionActionsTemplate::ClearActions()
{
    // each action takes itself out of the list
    while (!m_actions.isEmpty())
        delete m_actions.last();
}

void TfmSectionActionsTemplate::LoadActions()
{
    // Runs before the connection is checked, so a load that throws there leaves an empty list and
    // not the previous section's actions.
    ClearActions();
    {
        // Lives only in this block: the box's update has ended before the menu is set and the
        // listeners are told.
        TLinkBoxUpdate update(*m_pnlActions);
        if (!dmConnection)
            throw Error(QStringLiteral("There is no database connection"));
        SqlQuery query(&dmConnection->ADOConnection());
        // the section id is an integer of ours: bound like every value
        query.setSql(QStringLiteral("select * from cm_SectionAction where Section_id = :Section_id "
                                    "order by PositionIndex"));
        query.paramByName(QStringLiteral("Section_id")).setAsInteger(m_sectionId);
        query.open();
        for (query.first(); !query.eof(); query.next())
            AddActionFromDataSet(query);
    }
    UpdateMenu();
    broadcast(seActionsLoaded, nullptr);
}

// Builds an action from the row the data set stands on. The constructor enters the action in
// m_actions, which is why nothing is appended here. CreateControls must come before Label is read,
// because the filter and the click are attached to that label. The click keeps the label and not
// the action, and ActionLabelClick looks up the owner when it happens.
TSectionAction* TfmSectionActionsTemplate::AddActionFromDataSet(const DataSet& Data)
{
    auto* action = new TSectionAction(m_actions);
    action->setParent(this);
    action->LoadFromDataSet(Data);
    action->CreateControls(*m_pnlActions);
    TWebStyleLabel* label = action->Label();
    label->installEventFilter(this);
    connect(label, &QPushButton::clicked, this, [this, label] { runCommand(this, [this, label] { ActionLabelClick(label); }); });
    return action;
}

void TfmSectionActionsTemplate::AddAction()
{
    if (!CanAdd())
        return;
    // a temporary action: freed whatever the dialog's answer
    std::unique_ptr<TSectionAction> action(new TSectionAction(m_actions));
    // A negative id marks an action that has no row yet; EditAndStoreAction chooses between insert
    // and update by it.
    action->id = -1;
    action->Section_id = m_sectionId;
    if (!EditAndStoreAction(TranslateText(QStringLiteral("Add new action")), *action))
        return;
    broadcast(seActionAdded, action.get());
    // The temporary action stands in m_actions too. LoadActions deletes everything in that list,
    // so an action still held here would be deleted twice.
    action.reset();
    LoadActions();
}

void TfmSectionActionsTemplate::EditAction()
{
    if (!CanChange())
        return;
    TSectionAction* action = GetCurrentAction();
    if (!EditAndStoreAction(TranslateText(QStringLiteral("Edit action")), *action)) {
        // the list as stored: the dialog may have left its entries in the
        // action, or the action is gone
        LoadActions();
        return;
    }
    broadcast(seActionEdited, action);
    LoadActions();
}

// With an editor set, the dialog only fills Action, and the row is inserted or updated here after
// it was accepted. Otherwise the row is opened for editing first and written while the dialog is
// up. A false result can mean cancelled, deleted or changed meanwhile, and after a change
// meanwhile the list may have been reloaded, so the caller must not touch Action again.
bool TfmSectionActionsTemplate::EditAndStoreAction(const QString& Caption, TSectionAction& Action)
{
    if (m_editor) {
        // a dialog put in place of the section's own stores nothing itself
        if (!ShowActionEditForm(Caption, Action))
            return false;
        if (Action.id < 0) {
            // The position is taken only now, after the dialog was accepted, and only for a new
            // action; an edited one keeps its place.
            Action.PositionIndex = Action.NextPosition();
            Action.Insert();
        } else if (!Action.Update()) {
            tellChangedMeanwhile({Action.id});
            return false;
        }
        return true;
    }
    // the action's row as stored now, written by the record writer while
    // the dialog is open
    SqlQuery stored(&TemplateConnection());
    stored.setSql(QStringLiteral("select * from cm_SectionAction where id = :id"));
    // For a new action this is the negative id, and the row is then appended to the data set
    // instead of read.
    stored.paramByName(QStringLiteral("id")).setAsInteger(Action.id);
    ClientDataSet row;
    row.setProvider(&stored);
    WireRecordWriter(row, QStringLiteral("cm_SectionAction"),
                     {QStringLiteral("Section_id"), QStringLiteral("Code"), QStringLiteral("Name"),
                      QStringLiteral("Description"), QStringLiteral("PositionIndex"), QStringLiteral("BeginGroup")},
                     QString());
    row.open();
    if (Action.id < 0) {
        row.append();
    } else if (row.isEmpty()) {
        ShowMessageDlg(TranslateText(QStringLiteral("msgRecordDeletedMeanwhile")), mtWarning, MsgButtons::OK, 0);
        return false;
    } else {
        Action.LoadFromDataSet(row); // the dialog shows what is stored now
        row.edit();
    }
    const bool ok = EditSectionActionPosting(Caption, Action, row, this);
    // A dialog left without posting leaves the row in edit or append state; that pending change is
    // dropped here.
    if (row.isEditing())
        row.cancel();
    return ok;
}

void TfmSectionActionsTemplate::DeleteAction()
{
    if (!CanChange())
        return;
    TSectionAction* action = GetCurrentAction();
    const QString question = TranslateText(QStringLiteral("Are you sure you want to delete action %s?"))
                                 .replace(QStringLiteral("%s"), u'\'' + action->Name + u'\'');
    if (ShowMessageDlg(question, mtConfirmation, MsgButtons::YesNo, 0, mbYes) != msgDlgModalResult(mbYes))
        return;
    if (!action->Delete()) {
        // what the user was asked about is no longer stored as he saw it
        tellChangedMeanwhile({action->id});
        return;
    }
    // Deleting the object removes it from m_actions and clears m_current, so UpdateMenu then
    // disables the commands that need a current action. The event carries no sender because the
    // action is gone, and no reload follows.
    delete action;
    UpdateMenu();
    broadcast(seActionDeleted, nullptr);
}

void TfmSectionActionsTemplate::MoveActionUp()
{
    if (CanChange())
        moveAction(*GetCurrentAction(), GetCurrentAction()->Previous());
}

void TfmSectionActionsTemplate::MoveActionDown()
{
    if (CanChange())
        moveAction(*GetCurrentAction(), GetCurrentAction()->Next());
}

void TfmSectionActionsTemplate::moveAction(TSectionAction& Action, TSectionAction* Neighbour)
{
    if (!Neighbour)
        return;
    // The ids are handed over as plain numbers, since the reload that may follow frees both
    // actions. Neither reference may be used after the call.
    if (!Action.SwapPosition(*Neighbour)) {
        // the two places as the list showed them are not stored any more
        tellChangedMeanwhile({Action.id, Neighbour->id});
        return;
    }
    broadcast(seActionEdited, &Action);
    LoadActions();
}

void TfmSectionActionsTemplate::tellChangedMeanwhile(const QList<qint64>& Ids)
{
    TellRowsChangedMeanwhile(TemplateConnection(), QStringLiteral("cm_SectionAction"), Ids, [this] { LoadActions(); });
}

bool TfmSectionActionsTemplate::ShowActionEditForm(const QString& Caption, TSectionAction& Action)
{
    if (m_editor)
        return m_editor(Caption, Action);
    return EditSectionAction(Caption, Action, this);
}

void TfmSectionActionsTemplate::Initialize()
{
}

// Items an ordinary user can't use are hidden, while for an administrator in a read-only list they
// stay visible but disabled. Refresh is left out of the hiding, so the menu is not empty for
// anyone.
void TfmSectionActionsTemplate::UpdateMenu()
{
    const bool admin = CurrentUserIsAdmin;
    for (QAction* item : {m_pmiAdd, m_pmiEdit, m_pmiDelete, m_pmiSep1, m_pmiMoveUp, m_pmiMoveDown, m_pmiSep2})
        item->setVisible(admin);
    TSectionAction* current = GetCurrentAction();
    m_pmiAdd->setEnabled(CanAdd());
    m_pmiEdit->setEnabled(CanChange());
    m_pmiDelete->setEnabled(CanChange());
    // CanChange is tested first because it is false without a current action, which keeps the null
    // pointer from being followed.
    m_pmiMoveUp->setEnabled(CanChange() && current->CanMoveUp());
    m_pmiMoveDown->setEnabled(CanChange() && current->CanMoveDown());
    m_pmiRefresh->setEnabled(true);
}

void TfmSectionActionsTemplate::PopupAt(QObject* Target, const QPoint& GlobalPos)
{
    // A click beside the labels finds no action and clears the current one, leaving edit, delete
    // and move disabled in the menu that opens.
    SetCurrentAction(FindActionByLabel(Target));
    m_pmnuActions->popup(GlobalPos);
}

bool TfmSectionActionsTemplate::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ContextMenu) {
        PopupAt(watched, static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vcrm
