/*
 * Holds the filter conditions of a section in a filter box and turns them into the SQL condition
 * its record list uses. Editing the box marks it as neither applied nor stored; Apply then builds
 * the condition, remembers the box and sends seFilterApplied, by which time GetFilterCondition
 * returns the new condition. When the group tree reports another group, the box is refilled with
 * that group's stored filter or with the last filter used on plain groups, and applied at once.
 * While code fills the box, m_loading keeps those changes from counting as the user's edits.
 */
#include "framework/groups/TfmSectionFilterTemplate.h"

#include "core/CommandGuard.h"
#include "core/MessageDlg.h"
#include "core/SectionEventCode.h"
#include "core/ServiceRoutines.h"
#include "core/TEventsDispatcher.h"
#include "framework/groups/IGroups.h"
#include "framework/groups/SectionConnection.h"
#include "framework/groups/TSectionFilters.h"
#include "framework/groups/TdictSectionFilter.h"
#include "platform/data/AutoEdit.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/db/Connection.h"
#include "platform/filter/FilterBox.h"
#include "platform/filter/FilterSql.h"
#include "platform/filter/FilterStream.h"
#include "platform/i18n/TranslateText.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <optional>

namespace vcrm {

namespace {

// The filter's values become these parameters in the section's statement.
const QString kParamPrefix = QStringLiteral("SectionFilter");

} // namespace

TfmSectionFilterTemplate::TfmSectionFilterTemplate(QWidget* Panel, IGroups* Groups)
    : QWidget(Panel)
    , m_groups(Groups)
    , m_dispatcher(std::make_unique<TEventsDispatcher>())
    , m_filters(std::make_unique<TSectionFilters>())
{
    setObjectName(QStringLiteral("fmSectionFilter"));
    buildControls();
    buildMenu();
    if (m_groups) {
        // The group tree may be destroyed before this panel. When it is a QObject its end can be
        // noticed through m_groupsObject; when it is not, the pointer is used as given and the
        // tree has to outlive the panel.
        m_groupsObject = dynamic_cast<QObject*>(m_groups);
        m_groupsTracked = !m_groupsObject.isNull();
        m_groups->GetDispatcher().AddListener(this);
    }
    if (Panel) {
        if (!Panel->layout())
            new QVBoxLayout(Panel);
        Panel->layout()->addWidget(this);
    }
    // Has to come last, as it touches both the buttons and the menu actions made above.
    UpdateMenu();
}

TfmSectionFilterTemplate::~TfmSectionFilterTemplate()
{
    // A tree that is already gone took its dispatcher along, so the listener is removed only from
    // a living one.
    if (IGroups* g = groups())
        g->GetDispatcher().RemoveListener(this);
}

// Gives null both when no tree was passed and when a tracked tree has been destroyed, so callers
// need just one test.
IGroups* TfmSectionFilterTemplate::groups() const
{
    if (m_groupsTracked && m_groupsObject.isNull())
        return nullptr;
    return m_groups;
}

void TfmSectionFilterTemplate::buildControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent because the scroll area takes ownership in setWidget.
    m_fboxFilters = new FilterBox;
    m_fboxFilters->setObjectName(QStringLiteral("fboxFilters"));
    scroll->setWidget(m_fboxFilters);
    layout->addWidget(scroll, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(3);
    const auto button = [this, buttons](const char* name, const char* text) {
        auto* b = new QPushButton(TranslateText(QString::fromLatin1(text)), this);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        return b;
    };
    m_btnApply = button("btnApply", "Apply");
    m_btnApply->setDefault(true);
    m_btnSaveForGroup = button("btnSaveForGroup", "Save");
    m_btnClear = button("btnClear", "Clear");
    layout->addLayout(buttons);
    connect(m_btnApply, &QPushButton::clicked, this, [this] { runCommand(this, [this] { Apply(); }); });
    connect(m_btnSaveForGroup, &QPushButton::clicked, this, [this] { runCommand(this, [this] { SaveGroupFilter(); }); });
    connect(m_btnClear, &QPushButton::clicked, this, [this] {
        runCommand(this, [this] {
            // ClearConditions sends no event itself; the Apply after it is what tells the
            // listeners.
            ClearConditions();
            Apply();
            UpdateMenu();
        });
    });
    connect(m_fboxFilters, &FilterBox::changed, this, [this] { boxChanged(); });
    connect(m_fboxFilters, &FilterBox::currentChanged, this, [this] { UpdateMenu(); });
    connect(m_fboxFilters, &FilterBox::contextMenuWanted, this, [this](const QPoint& at) {
        UpdateMenu();
        m_pmnuFilter->popup(at);
    });
}

void TfmSectionFilterTemplate::buildMenu()
{
    m_pmnuFilter = new QMenu(this);
    // The action is captured by value, since it is called long after this helper's parameter is
    // gone. Adding it to the panel as well makes its shortcut work while the menu is closed.
    const auto add = [this](const char* text, const QKeySequence& keys, const std::function<void()>& action) {
        QAction* a = m_pmnuFilter->addAction(TranslateText(QString::fromLatin1(text)));
        a->setShortcut(keys);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        connect(a, &QAction::triggered, this, [this, action] { runCommand(this, action); });
        return a;
    };
    m_pmiRefreshLookups = add("Refresh lookups", QKeySequence(Qt::Key_F5), [this] {
        m_filters->RefreshLookups();
        m_fboxFilters->showLookupsAgain();
        UpdateMenu();
    });
    m_pmiRefreshProperties = add("Refresh properties", QKeySequence(Qt::ALT | Qt::Key_R), [this] { RefreshProperties(); });
    m_pmnuFilter->addSeparator();
    m_pmiDelete = add("Delete", QKeySequence(Qt::Key_Delete), [this] { DeleteCondition(); });
    m_pmiClear = add("Clear", QKeySequence(Qt::CTRL | Qt::Key_Delete), [this] {
        ClearConditions();
        Apply();
        UpdateMenu();
    });
    m_pmnuFilter->addSeparator();
    m_pmiIdent = add("-> Ident", QKeySequence(Qt::CTRL | Qt::Key_Right), [this] { Indent(); });
    m_pmiOutdent = add("<- Outdent", QKeySequence(Qt::CTRL | Qt::Key_Left), [this] { Outdent(); });
    m_pmnuFilter->addSeparator();
    m_pmiSaveToMemory = add("Save to memory", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
                            [this] { m_fboxFilters->saveToMemory(); });
    m_pmiLoadFromMemory = add("Load from memory", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O),
                              [this] { m_fboxFilters->loadFromMemory(); });
    m_pmnuFilter->addSeparator();
    m_pmiConfigureFilters = add("Configure filters", QKeySequence(Qt::ALT | Qt::Key_Return), [this] { ConfigureFilters(); });
    connect(m_pmnuFilter, &QMenu::aboutToShow, this, [this] { UpdateMenu(); });
}

void TfmSectionFilterTemplate::SetupFilterBox()
{
    m_fboxFilters->setAddText(TranslateText(QStringLiteral("<Click here to add condition>")));
    UpdateMenu();
}

void TfmSectionFilterTemplate::SetSectionId(int Id)
{
    // The same section again keeps the conditions in the box; RefreshProperties is the way to
    // force the fields to be read anew.
    if (Id == m_sectionId)
        return;
    m_sectionId = Id;
    RefreshProperties();
}

void TfmSectionFilterTemplate::RefreshProperties()
{
    // Setting the fields may clear the box and report changes. They are ignored during the load,
    // and one boxChanged afterwards, with the flag lowered, marks the box as unapplied and updates
    // the menu.
    m_loading = true;
    m_filters->SetSectionId(m_sectionId);
    m_filters->AddStandardFilters(-1);
    m_fboxFilters->setFields(m_filters->BuilderFields());
    m_loading = false;
    boxChanged();
}

// The condition last applied, not what the box shows now: edits stay out of it until Apply.
TSectionFilterCondition TfmSectionFilterTemplate::GetFilterCondition() const
{
    return m_appliedCondition;
}

// Built from the present contents of the box, applied or not, so it can differ from the text in
// GetFilterCondition.
QString TfmSectionFilterTemplate::GetFilterText() const
{
    if (m_fboxFilters->model().isEmpty())
        return QString();
    return BuildFilterSql(m_fboxFilters->model(), GroupsConnection().dialect(), FilterClock::now(), kParamPrefix).text;
}

QString TfmSectionFilterTemplate::GetFilterCaption() const
{
    return m_fboxFilters->model().caption();
}

void TfmSectionFilterTemplate::ClearConditions()
{
    m_fboxFilters->clear();
    // cleared from outside (going to a record, Clear): the list's next read
    // has no condition, and the group tree that follows must not bring the
    // last filter back and hide the record again
    m_appliedCondition = TSectionFilterCondition();
    m_lastFilter.clear();
}

int TfmSectionFilterTemplate::GetConditionCount() const
{
    return m_fboxFilters->model().count();
}

// The box may have a current line that is no condition. With 3 conditions the indexes 0 to 2 are
// passed on, and 3 or a negative one becomes -1.
int TfmSectionFilterTemplate::GetCurrentConditionIndex() const
{
    const int index = m_fboxFilters->currentIndex();
    return index >= 0 && index < GetConditionCount() ? index : -1;
}

bool TfmSectionFilterTemplate::IsDynamicGroupSelected() const
{
    return groups() && !groups()->GetIsRoot() && groups()->GetIsFiltered();
}

// For user 7, dynamic groups with owner 0 or 7 load their filter; one with owner 12 does not and
// is treated like a plain group by LoadGroupFilter.
bool TfmSectionFilterTemplate::CanLoadFromGroup() const
{
    if (!IsDynamicGroupSelected())
        return false;
    const qint64 owner = groups()->GetOwnerId();
    return owner == 0 || owner == CurrentUserID;
}

// Stricter than loading: a group with owner 0 loads for everybody, but user 7 may save to it only
// as an administrator. An unchanged stored filter cannot be saved again.
bool TfmSectionFilterTemplate::CanSaveForGroup() const
{
    return !m_stored && IsDynamicGroupSelected() && (CurrentUserIsAdmin || groups()->GetOwnerId() == CurrentUserID);
}

void TfmSectionFilterTemplate::SetReadOnly(bool Value)
{
    m_readOnly = Value;
    UpdateMenu();
}

void TfmSectionFilterTemplate::boxChanged()
{
    // Code that fills the box sets m_applied and m_stored itself once it is done.
    if (m_loading)
        return;
    m_applied = false;
    m_stored = false;
    UpdateMenu();
}

// Returns true only when the condition was sent. An unmodified box or an invalid value gives false
// and leaves the applied condition as it was.
bool TfmSectionFilterTemplate::Apply()
{
    if (!IsModified())
        return false;
    const QString invalid = m_fboxFilters->invalidValueMessage();
    if (!invalid.isEmpty()) {
        ShowMessageDlg(invalid, mtWarning, MsgButtons::OK, 0, mbOK);
        return false;
    }
    // Copied before anything changes, because SaveLastFilter below overwrites the last filter and
    // its flag, and a failed dispatch has to restore all three.
    const TSectionFilterCondition previous = m_appliedCondition;
    const QByteArray previousLast = m_lastFilter;
    const bool previousKeep = m_keepLast;
    if (m_fboxFilters->model().isEmpty()) {
        // An empty box is applied too, as a condition without text, which is how a filter is taken
        // off the list.
        m_appliedCondition = TSectionFilterCondition();
    } else {
        const FilterSql sql = BuildFilterSql(m_fboxFilters->model(), GroupsConnection().dialect(),
                                             FilterClock::now(), kParamPrefix);
        m_appliedCondition = TSectionFilterCondition{sql.text, sql.params};
    }
    SaveLastFilter();
    try {
        m_dispatcher->DispatchEvent(seFilterApplied, m_appliedCondition.Text, nullptr);
    } catch (...) {
        // the list keeps the rows of the condition that worked; the box keeps
        // the user's conditions, still to be applied
        m_appliedCondition = previous;
        m_lastFilter = previousLast;
        m_keepLast = previousKeep;
        // Listeners already saw the new condition, so they are sent the previous one again; the
        // rethrow then lets the caller learn of the failure.
        m_dispatcher->DispatchEvent(seFilterApplied, previous.Text, nullptr);
        UpdateMenu();
        throw;
    }
    m_applied = true;
    UpdateMenu();
    return true;
}

// Suppose filter A was applied on a plain group. Choosing a dynamic group loads its own filter,
// and applying that leaves A remembered; going back to a plain group loads A and applies it again.
void TfmSectionFilterTemplate::LoadGroupFilter()
{
    m_applied = false;
    m_loading = true;
    m_fboxFilters->clear();
    m_loading = false;
    if (CanLoadFromGroup()) {
        if (DataSet* data = groups()->GetDataSet())
            LoadFromField(*data, QStringLiteral("Filter"));
        m_stored = true;
        m_dispatcher->DispatchEvent(seGroupFilterChanged, GetFilterText(), nullptr);
    } else {
        // m_keepLast stays false until a filter has been applied on a plain group, so before that
        // the box is simply left empty.
        if (m_keepLast)
            LoadLastFilter();
        m_stored = true;
    }
    // The filter just loaded has not reached the list yet, so it must count as unapplied when
    // Apply tests IsModified.
    m_applied = false;
    Apply();
}

void TfmSectionFilterTemplate::SaveGroupFilter()
{
    if (!CanSaveForGroup())
        return;
    DataSet* data = groups()->GetDataSet();
    if (!data)
        return;
    SaveToField(*data, QStringLiteral("Filter"));
    m_dispatcher->DispatchEvent(seGroupFilterChanged, GetFilterText(), nullptr);
    Apply();
    // Set last: if saving or applying throws, the filter still counts as not stored and can be
    // saved again.
    m_stored = true;
    UpdateMenu();
}

void TfmSectionFilterTemplate::SaveToField(DataSet& DataSet, const QString& FieldName)
{
    // the group list is not being edited by anyone: a refused save leaves it
    // as stored, never in an edit no button finishes
    std::optional<AutoEdit> change;
    // The guard exists only when the edit is begun here. A dataset already in edit state is posted
    // directly, together with whatever else was changed in that edit.
    if (!DataSet.isEditing())
        change.emplace(DataSet);
    Field& field = DataSet.fieldByName(FieldName);
    if (m_fboxFilters->model().isEmpty()) {
        m_loading = true;
        m_fboxFilters->clear();
        m_loading = false;
        // No conditions are stored as a null field, which LoadFromField reads back as empty bytes.
        field.clear();
    } else {
        field.setAsBytes(SaveFilterStream(m_fboxFilters->model()));
    }
    if (change)
        change->post();
    else
        DataSet.post();
}

bool TfmSectionFilterTemplate::loadBytes(const QByteArray& Bytes)
{
    m_loading = true;
    const FilterStreamResult r = LoadFilterStream(Bytes, m_fboxFilters->model());
    // The stream is read completely before the box is touched, so one that cannot be read leaves
    // the box empty and not half filled.
    m_fboxFilters->setConditions(r.ok ? r.items : QList<FilterCondition>());
    // Lowered before the message is shown, because a modal dialog handles events and changes made
    // from then on must count.
    m_loading = false;
    if (!r.ok)
        ShowMessageDlg(r.error, mtWarning, MsgButtons::OK, 0, mbOK);
    return r.ok;
}

void TfmSectionFilterTemplate::LoadFromField(const DataSet& DataSet, const QString& FieldName)
{
    const Field* field = DataSet.findField(FieldName);
    loadBytes(field && !field->isNull() ? field->asBytes() : QByteArray());
}

void TfmSectionFilterTemplate::SaveLastFilter()
{
    // a dynamic group's filter is never carried over to plain groups, and it
    // does not take the place of the plain groups' last filter either: that
    // one comes back when the user returns from the dynamic group
    if (groups() && IsDynamicGroupSelected())
        return;
    // An empty box is remembered as well, so returning to plain groups after clearing the filter
    // does not bring an older one back.
    m_lastFilter = SaveFilterStream(m_fboxFilters->model());
    m_keepLast = groups() != nullptr;
}

void TfmSectionFilterTemplate::LoadLastFilter()
{
    loadBytes(m_lastFilter);
}

void TfmSectionFilterTemplate::ConfigureFilters()
{
    // The menu already hides or disables the command; the test repeats the rule for calls that
    // come another way.
    if (!CurrentUserIsAdmin || m_readOnly)
        return;
    ShowSectionFilterDictionary(m_sectionId);
    // The dictionary may have changed the section's fields, so they are read again.
    RefreshProperties();
}

void TfmSectionFilterTemplate::Indent()
{
    if (GetCurrentConditionIndex() >= 0)
        m_fboxFilters->indent();
    UpdateMenu();
}

void TfmSectionFilterTemplate::Outdent()
{
    if (GetCurrentConditionIndex() >= 0)
        m_fboxFilters->outdent();
    UpdateMenu();
}

// Unlike Clear, this does not apply anything: the list keeps its rows until the user presses
// Apply.
void TfmSectionFilterTemplate::DeleteCondition()
{
    if (GetCurrentConditionIndex() >= 0)
        m_fboxFilters->deleteCondition();
    UpdateMenu();
}

bool TfmSectionFilterTemplate::CanApply() const
{
    // filling in the fields (or the group tree changing) clears the box
    // without a condition to take away: an empty box over an unfiltered
    // list has nothing to apply
    return IsModified() && !(GetConditionCount() == 0 && m_appliedCondition.Text.isEmpty());
}

void TfmSectionFilterTemplate::UpdateMenu()
{
    const bool current = GetCurrentConditionIndex() >= 0;
    const bool any = GetConditionCount() > 0;
    m_pmiDelete->setEnabled(current);
    m_pmiIdent->setEnabled(current);
    m_pmiOutdent->setEnabled(current);
    m_pmiClear->setEnabled(any);
    m_btnClear->setEnabled(any);
    // Users who are not administrators do not see the command at all; an administrator sees it
    // greyed out when the panel is read-only.
    m_pmiConfigureFilters->setEnabled(!m_readOnly);
    m_pmiConfigureFilters->setVisible(CurrentUserIsAdmin);
    m_btnApply->setEnabled(CanApply());
    m_btnSaveForGroup->setEnabled(CanSaveForGroup());
}

void TfmSectionFilterTemplate::HandleEvent(int Code, const QVariant&, QObject*)
{
    if (Code == seGroupChanged)
        LoadGroupFilter();
    // Other events of the tree can change the group's owner or kind without a new current group,
    // so the buttons are checked after each of them.
    UpdateMenu();
}

} // namespace vcrm

#include "moc_TfmSectionFilterTemplate.cpp"
