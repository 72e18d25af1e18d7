// The section list's statement: building it, filling its placeholders,
// opening, refreshing and re-reading records.
#include "framework/TfmSectionData.h"

#include "core/DataHelpers.h"
#include "core/SectionEventCode.h"
#include "core/Sections.h"
#include "core/SectionsRoutines.h"
#include "core/ServiceRoutines.h"
#include "core/TDatasetsChangeTimes.h"
#include "core/TEventsDispatcher.h"
#include "core/TdmAdmin.h"
#include "core/TdmConnection.h"
#include "framework/ISectionParts.h"
#include "framework/SqlGridAdapter.h"
#include "framework/templates/SectionTemplateTools.h"
#include "core/sql/TSQLEngine.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/Params.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"

#include <QScopeGuard>

#include <algorithm>

namespace vcrm {

namespace {

// The placeholders become these parameters; the names cannot clash with a
// column, and a section's own parameters use other names.
const QString kContactParam = QStringLiteral("SectionContactID");
const QString kRecordParam = QStringLiteral("SectionRecordID");
const QString kGroupParam = QStringLiteral("SectionGroupID");
constexpr int kNameColumnWidth = 240;

// Gives a reference rather than a pointer, so no caller has to test for null: without a connection
// the error is thrown here, before any statement is run.
Connection& sharedConnection()
{
    if (!dmConnection)
        throw Error(QStringLiteral("The section list has no database connection"));
    return dmConnection->ADOConnection();
}

// A statement holds just the placeholders of the conditions in use, so a name that is absent is
// skipped and is no error.
void bindIfUsed(SqlQuery& query, const QString& name, const QVariant& value, FieldType type)
{
    if (Param* param = query.params().find(name))
        SetParamValue(*param, value, type);
    // a name used more than once keeps one value for every use
    for (int i = 1; i < query.params().occurrenceCount(name); ++i)
        SetParamValue(*query.params().find(name, i), value, type);
}

} // namespace

void TfmSectionData::CreateEngine()
{
    // A second call keeps the engine that exists; Initialize and RebuildColumns both rely on this.
    if (!m_engine)
        m_engine = std::make_unique<TSQLEngine>(&sharedConnection());
}

void TfmSectionData::FreeEngine()
{
    // These pointers were handed out by the engine's own collections, so they are cleared together
    // with it. After this, BuildEngine may run only once CreateEngine has been called again.
    m_mainFromItem = nullptr;
    m_idCondition = m_groupCondition = m_customFilterCondition = m_rightsCondition = nullptr;
    m_engine.reset();
}

// Starts the statement afresh and needs an engine from CreateEngine. The conditions go before the
// from items because their Narrows points at one. BuildBaseQuery then sets the member pointers
// anew, and it must come before AddStandardColumns, which adds its fields through m_mainFromItem.
void TfmSectionData::BuildEngine(int TypeId)
{
    m_engine->Orders().Clear();
    m_engine->Conditions().Clear();
    m_engine->Joins().Clear();
    m_engine->From().Clear();
    BuildBaseQuery();
    if (GetSectionInfo().HasStandardColumns)
        AddStandardColumns(TypeId);
}

// Sets up the main table and the four conditions that EnableConditions later switches on and off.
// The values stay as # placeholders here, so a new group, record or filter needs no rebuilt
// engine, just another BuildSQL.
void TfmSectionData::BuildBaseQuery()
{
    const TSectionInfo section = GetSectionInfo();
    const QString& t = section.TableName;
    m_mainFromItem = m_engine->From().AddTable(t, QString(), true);
    m_mainFromItem->Fields.AddField(t + QStringLiteral(".id"), QStringLiteral("id"),
                                                        TranslateText(QStringLiteral("id")), dtInteger,
                                                        ffAlwaysSelected | ffGridColumn | ffDefaultSelected, -1,
                                                        false, true);
    TSQLConditions& conditions = m_engine->Conditions();
    const QString group = QStringLiteral("#GROUPID#");
    // Kind 2 links records to groups through a separate table, so the test is "T.id in (select
    // ItemsLinkField from EnteringTable where GroupsLinkField = #GROUPID#)". For the other kinds
    // the group's id is a column of the main table itself: "T.GroupsLinkField = #GROUPID#".
    if (section.GroupKind == 2) {
        m_groupCondition = conditions.AddCondition(QStringLiteral("%1.id in (select %2 from %3 where %4 = %5)")
                                                       .arg(t, section.ItemsLinkField, section.EnteringTable,
                                                            section.GroupsLinkField, group),
                                                   false, false);
    } else {
        m_groupCondition = conditions.AddCondition(
            QStringLiteral("%1.%2 = %3").arg(t, section.GroupsLinkField, group), false, false);
    }
    // This may come back null, so test m_rightsCondition before using it, as is done below.
    m_rightsCondition = conditions.AddSectionRights(m_sectionId, t, QStringLiteral("id"));
    // the group and the rights test the main table's own rows: they narrow it
    // before its lookups join
    m_groupCondition->Narrows = m_mainFromItem;
    if (m_rightsCondition)
        m_rightsCondition->Narrows = m_mainFromItem;
    m_customFilterCondition = conditions.AddCondition(QStringLiteral("#CUSTOMFILTER#"), false, false);
    m_idCondition = conditions.AddCondition(t + QStringLiteral(".id = #ID#"), false, false);
}

void TfmSectionData::AddStandardColumns(int TypeId)
{
    const QString t = GetSectionInfo().TableName;
    TSQLFields& fields = m_mainFromItem->Fields;
    const quint8 all = ffAlwaysSelected | ffGridColumn | ffDefaultSelected | ffFilter;
    const auto caption = [](const char* text) { return TranslateText(QString::fromLatin1(text)); };
    fields.AddField(t + QStringLiteral(".Name"), QStringLiteral("Name"), caption("Name"), dtString, all, 25, true,
                    false);
    fields.AddField(t + QStringLiteral(".RecordCreator_id"), QStringLiteral("RecordCreator_id"),
                    caption("RecordCreator_id"), dtSystemDictionary, ffDefaultSelected, -1, false, false, 14);
    fields.AddField(t + QStringLiteral(".RecordModifier_id"), QStringLiteral("RecordModifier_id"),
                    caption("RecordModifier_id"), dtSystemDictionary, ffDefaultSelected, -1, false, false, 14);
    fields.AddField(t + QStringLiteral(".CreateDate"), QStringLiteral("CreateDate"), caption("CreateDate"), dtDate,
                    all, -1, false, false);
    fields.AddField(t + QStringLiteral(".EditDate"), QStringLiteral("EditDate"), caption("EditDate"), dtDate, all, -1,
                    false, false);
    // The contact table is joined twice, under two aliases, to show names instead of ids:
    // "Creator.id = T.RecordCreator_id" feeds CreatorName. The joins are left outer so that a
    // record whose creator or modifier has no contact row still appears.
    const struct { const char* alias; const char* column; const char* shown; } kJoins[] = {
        {"Creator", "RecordCreator_id", "CreatorName"}, {"Modifier", "RecordModifier_id", "ModifierName"}};
    for (const auto& j : kJoins) {
        const QString alias = QString::fromLatin1(j.alias);
        TSQLJoinItem* join = m_engine->Joins().AddJoin(
            QStringLiteral("cm_Contact"), alias, jkLeftOuter,
            QStringLiteral("%1.id = %2.%3").arg(alias, t, QString::fromLatin1(j.column)), false);
        join->Fields.AddField(alias + QStringLiteral(".Name"), QString::fromLatin1(j.shown), caption(j.shown),
                              dtString, ffGridColumn, -1, false, false);
    }
    fields.AddSectionAddInfoFields(m_sectionId, TypeId);
}

// Decides which conditions and orders the next statement uses. The switches stay in the engine
// until the next call, so whoever generates SQL from the engine must call this first.
void TfmSectionData::EnableConditions(bool SingleRecord)
{
    TSQLConditions& conditions = m_engine->Conditions();
    if (SingleRecord) {
        // All conditions go off before the id condition comes on, so the record is found by its id
        // alone, whatever group or filter is selected. One row needs no order either.
        conditions.SetAllEnabled(false);
        m_engine->Orders().SetAllEnabled(false);
        m_idCondition->Enabled = true;
        return;
    }
    // Everything is switched on first and the exceptions are taken out below; the rights condition
    // is not among them and so stays on for the list.
    conditions.SetAllEnabled(true);
    m_engine->Orders().SetAllEnabled(true);
    const bool hasFilterText = FilterFrame && !FilterFrame->GetFilterCondition().Text.trimmed().isEmpty();
    if (GroupsFrame) {
        // A dynamic group picks its records through the filter text and not through the group
        // link, so the group condition gives way to the custom filter. If such a group has no
        // text, the filter is still on and BuildSQL puts "0 = 1" in it: the list is empty. An
        // ordinary group without text has the filter off and shows all its records; the root drops
        // the group condition too.
        const bool dynamic = GroupsFrame->GetIsFiltered();
        m_groupCondition->Enabled = !GroupsFrame->GetIsRoot() && !dynamic;
        if (FilterFrame)
            m_customFilterCondition->Enabled = dynamic || hasFilterText;
    } else {
        m_groupCondition->Enabled = false;
        if (FilterFrame)
            m_customFilterCondition->Enabled = hasFilterText;
    }
    // without a filter panel the condition stays on: its "0 = 1" empties the
    // list unless the section decides otherwise
    m_idCondition->Enabled = false;
}

// Builds the statement for the list or, for the other kinds, for the current record alone. It also
// leaves the enabled conditions and m_filter in the state BindStatementParameters reads, so call
// it first and bind straight after.
QString TfmSectionData::BuildSQL(int Kind)
{
    EnableConditions(Kind != skGrid);
    *m_filter = FilterFrame ? FilterFrame->GetFilterCondition() : TSectionFilterCondition();
    // A blank filter would leave an incomplete where clause if its condition is on. "0 = 1" keeps
    // the SQL valid and matches no row; with the condition off it has no effect.
    if (m_filter->Text.trimmed().isEmpty())
        *m_filter = TSectionFilterCondition{QStringLiteral("0 = 1"), {}};
    const QString sql = Kind == skEditRecord ? m_engine->GetSQLWithoutOrder() : m_engine->GetGridSQL(*m_gridAdapter);
    // Kept with its placeholders unexpanded, because columnsChanged compares it with engine text
    // in that same form.
    if (Kind == skGrid)
        m_gridStatement = sql;
    return ExpandMacros(sql, m_filter->Text);
}

// Ids become named parameters and are bound later: "T.id = #ID#" turns into "T.id =
// :SectionRecordID". The filter goes in as text, and its own parameters are bound from
// m_filter->Params.
QString TfmSectionData::ExpandMacros(const QString& SQL, const QString& FilterText) const
{
    return ReplaceStrings(SQL,
                          {QStringLiteral("#CONTACTID#"), QStringLiteral("#ID#"), QStringLiteral("#GROUPID#"),
                           QStringLiteral("#CUSTOMFILTER#")},
                          {u':' + kContactParam, u':' + kRecordParam, u':' + kGroupParam, FilterText});
}

// Gives the list's present restriction as a condition on the main table's id, together with its
// values, for use in another statement. An empty text means that there is no engine or that no
// condition is in use.
TSQLBoundText TfmSectionData::ListCondition()
{
    TSQLBoundText condition;
    if (!m_engine)
        return condition;
    BuildSQL(skGrid); // the conditions and the filter as the list uses them now
    // the group and the rights narrow the main table in the from clause
    if (!m_engine->HasConditionsInUse())
        return condition;
    const QString where = m_engine->GetWhereClause();
    const QString table = GetSectionInfo().TableName;
    condition.Text = ExpandMacros(
        QStringLiteral("%1.id in (select %1.id %2 %3)").arg(table, m_engine->GetFromClause(), where), m_filter->Text);
    // This query has no connection and is never opened. It serves to find the parameter names in
    // the text and to take their values through the same binding as the list.
    SqlQuery values;
    values.setSql(condition.Text);
    BindStatementParameters(values);
    for (int i = 0; i < values.params().count(); ++i) {
        const Param& p = values.params().at(i);
        // A name used twice in the text is two parameters in the query but is passed on once,
        // since its value is the same for every use.
        const bool known = std::any_of(condition.Params.cbegin(), condition.Params.cend(),
                                       [&p](const QPair<QString, QVariant>& v) { return v.first == p.name(); });
        if (!known)
            condition.Params.append({p.name(), p.value()});
    }
    return condition;
}

void TfmSectionData::BindStatementParameters(SqlQuery& Query)
{
    bindIfUsed(Query, kContactParam, CurrentUserID, FieldType::Integer);
    bindIfUsed(Query, kRecordParam, GetCurrentId(), FieldType::Integer);
    // Without a group panel the value is null; the group condition is then off for the list, so
    // its placeholder does not occur.
    const QVariant group = GroupsFrame ? QVariant(GroupsFrame->GetGroupId()) : QVariant();
    bindIfUsed(Query, kGroupParam, group, FieldType::Integer);
    // the values of the conditions in use (the rights), as BuildSQL left them,
    // and those of the filter that went in as text
    BindSQLParams(Query, m_engine->GetParams());
    BindSQLParams(Query, m_filter->Params);
    // Runs last, when the common parameters already have their values, so that a section can add
    // its own.
    SetQueryParameters(Query);
}

void TfmSectionData::columnsChanged()
{
    if (!m_initialized || !m_cdData->isActive())
        return;
    // Reading a single record leaves just the id condition on. The list's switches are restored
    // first, or the comparison would find a difference that no column caused.
    EnableConditions(false);
    if (m_engine->GetGridSQL(*m_gridAdapter) != m_gridStatement)
        RefreshData();
}

// Nothing to bind here: this is the hook that BindStatementParameters calls at its end.
void TfmSectionData::SetQueryParameters(SqlQuery&)
{
}

// Expects m_cdData to be closed, as Refresh ensures. The query is given its connection, text and
// parameters in that order, before anything is read; an error on the way leaves OnAfterOpen
// uncalled.
void TfmSectionData::OpenData()
{
    RunScriptMethod(QStringLiteral("OnBeforeOpen"));
    m_qrData->close();
    m_qrData->setConnection(&sharedConnection());
    m_qrData->setSql(BuildSQL(skGrid));
    BindStatementParameters(*m_qrData);
    // a list too large to read whole opens in simple mode
    OpenLargeListSimple(*m_grdData, *m_qrData);
    // the client dataset reads the provider's rows itself: one pass, no copy
    m_cdData->open();
    ClearFieldsReadOnly(this, *m_cdData);
    m_cdData->first();
    DataChanged();
    RunScriptMethod(QStringLiteral("OnAfterOpen"));
}

void TfmSectionData::CloseData()
{
    RunScriptMethod(QStringLiteral("OnBeforeClose"));
    m_cdData->close();
    RunScriptMethod(QStringLiteral("OnAfterClose"));
}

void TfmSectionData::Refresh()
{
    if (m_updateLock > 0) {
        m_refreshPending = true;
        return;
    }
    // Taken before the close, since there is no current record to ask for afterwards.
    const qint64 id = GetCurrentId();
    m_cdData->disableControls();
    // The guard enables the controls again on every way out, including the rethrow below.
    const auto enable = qScopeGuard([this] { m_cdData->enableControls(); });
    CloseData();
    try {
        OpenData();
    } catch (...) {
        // If opening failed before the dataset became active there are no rows to show, and the
        // signal says so. A failure after that point leaves the rows in place and just passes the
        // error on.
        if (!m_cdData->isActive())
            Q_EMIT listNotRead();
        throw;
    }
    if (id >= 0 && !m_grdData->isSimpleMode()) {
        LocateId(id);
    } else if (id >= 0) {
        // simple mode reads rows as they are shown: the record is looked for
        // among the rows read with the first page, not through the whole list
        const Field* key = m_cdData->findField(QStringLiteral("id"));
        // At least one row is tried even if the page size is 0, and never more than there are: 500
        // records and a page of 40 give 40 tries, an empty list gives none.
        const int rows = std::min(m_cdData->recordCount(), std::max(1, m_qrData->pageRows()));
        for (int r = 0; key && r < rows; ++r) {
            if (m_cdData->storedValue(r, key->index()) == QVariant(id)) {
                // Record numbers start at 1 and r at 0, so a match at r = 0 is record 1.
                m_cdData->setRecNo(r + 1);
                break;
            }
        }
        // OpenData reported the first row, and the position may have moved since. The event is
        // sent even if the record was not found.
        m_dispatcher->DispatchEvent(seRecordChanged, QVariant(), nullptr);
    }
    // Reached only after a successful read: if opening throws, a pending refresh stays pending and
    // the next EndUpdate tries again.
    m_refreshPending = false;
}

// Empties the list without reading it again and reports that it is unread. A list already closed
// sends no second signal.
void TfmSectionData::CloseUnread()
{
    if (!m_cdData->isActive())
        return;
    m_cdData->disableControls();
    const auto enable = qScopeGuard([this] { m_cdData->enableControls(); });
    CloseData();
    if (!m_cdData->isActive())
        Q_EMIT listNotRead();
}

// With receivers registered the refresh goes out as an event, and Refresh is called directly only
// when there are none.
void TfmSectionData::RefreshData()
{
    if (m_dispatcher->Count() > 0)
        m_dispatcher->DispatchEvent(seDataRefresh, QVariant(), nullptr);
    else
        Refresh();
}

void TfmSectionData::RefreshCurrentRecord()
{
    if (!HasSelection())
        return;
    m_cdData->disableControls();
    const auto enable = qScopeGuard([this] { m_cdData->enableControls(); });
    SqlQuery query(&sharedConnection());
    query.setSql(BuildSQL(skGridRecord));
    BindStatementParameters(query);
    query.open();
    if (query.isEmpty()) {
        // the record no longer belongs to the list (deleted or changed elsewhere)
        if (m_cdData->isEditing())
            m_cdData->cancel();
        else
            m_cdData->deleteRecord();
        return;
    }
    if (!m_cdData->isEditing())
        m_cdData->edit();
    // Values are copied by field name, not by position, so a column the list lacks is skipped, as
    // is a read-only one.
    for (int i = 0; i < query.fieldCount(); ++i) {
        const Field& source = query.field(i);
        Field* target = m_cdData->findField(source.fieldName());
        if (target && !target->isReadOnly())
            target->setValue(source.value());
    }
    m_cdData->post();
}

void TfmSectionData::DataChanged()
{
    if (!m_initialized)
        return;
    // The delete right is worked out before the buttons are updated and the event is sent, so both
    // follow the record that is now current.
    UpdateDeleteRight();
    UpdateButtons();
    m_dispatcher->DispatchEvent(seRecordChanged, QVariant(), nullptr);
}

void TfmSectionData::UpdateDeleteRight()
{
    if (CurrentUserIsAdmin) {
        m_deleteAllowed = true;
        return;
    }
    const QString rightsTable = GetSectionInfo().RightsTable;
    m_deleteAllowed = rightsTable.isEmpty() || canWriteRecord(GetCurrentId());
}

// Administrators and sections without a rights table pass before the id is looked at. For the rest
// a negative id, or no dmAdmin to ask, means no; a right of 1 is refused and 2 is enough.
bool TfmSectionData::canWriteRecord(qint64 Id) const
{
    const QString rightsTable = GetSectionInfo().RightsTable;
    if (CurrentUserIsAdmin || rightsTable.isEmpty())
        return true;
    if (Id < 0 || !dmAdmin)
        return false;
    return dmAdmin->GetRights(rightsTable, Id, CurrentUserID) >= 2;
}

void TfmSectionData::SetLookupDataSet(DataSet* Lookup)
{
    m_lookupDataSet = Lookup;
    if (Lookup && DatasetsChangeTimes)
        DatasetsChangeTimes->RegisterLookup(m_cdData, Lookup);
}

void TfmSectionData::Initialize()
{
    // Holds back DataChanged and columnsChanged while the columns are being made; Activate lifts
    // this.
    m_initialized = false;
    SetMultiSelect(true);
    CreateEngine();
    // every additional-information field of the section is a candidate column
    BuildEngine(-1);
    m_engine->CreateGridColumns(*m_gridAdapter);
    // the record's name is what the user reads first: room for it until he
    // sizes the columns himself (a stored layout wins)
    const int name = m_grdData->columnOfField(QStringLiteral("Name"));
    if (name >= 0)
        m_grdData->setColumnWidth(name, kNameColumnWidth);
    BuildGoToMenu();
}

// Makes the columns for another record type but does not read the list; the old condition pointers
// are replaced by BuildEngine.
void TfmSectionData::RebuildColumns(int TypeId)
{
    CreateEngine();
    BuildEngine(TypeId);
    m_engine->CreateGridColumns(*m_gridAdapter);
}

void TfmSectionData::Activate()
{
    // The layout is loaded while m_initialized is still false, so the column changes it makes
    // cause no reading of their own. The Refresh below then reads once.
    LoadLayout();
    m_initialized = true;
    Refresh();
}

void TfmSectionData::BeginUpdate()
{
    ++m_updateLock;
}

void TfmSectionData::EndUpdate()
{
    if (m_updateLock > 0)
        --m_updateLock;
    // With nested locks the inner call gets here with the count at 1: Refresh sees the lock and
    // just marks itself pending again. The outer call brings the count to 0, and the list is read
    // once.
    if (m_refreshPending)
        Refresh();
}

} // namespace vcrm
