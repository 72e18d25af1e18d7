/*
 * Holds the filter definitions of one section: SetSectionId reads the stored rows of
 * cm_SectionFilter, AddStandardFilters appends definitions made from the columns a query engine
 * offers for the section, and BuilderFields turns the result into the filter box's fields. Both
 * sorts share one list, in which the run-time ones get ids below zero. Load empties that list
 * first, so standard filters have to be added after it, and again after a reload. The column
 * builders registered per section are shared by all lists.
 */
#include "framework/groups/TSectionFilters.h"

#include "core/Sections.h"
#include "core/SectionsRoutines.h"
#include "core/sql/TSQLEngine.h"
#include "core/sql/TSQLFields.h"
#include "core/sql/TSQLFrom.h"
#include "framework/groups/SectionConnection.h"
#include "framework/groups/TSectionFilter.h"
#include "platform/data/SqlQuery.h"
#include "platform/util/Error.h"

#include <QHash>

namespace vcrm {

namespace {

// The function-local static is built on first use, so a section can register its columns while
// other static objects are still being set up.
QHash<int, TSectionColumnsBuilder>& columnBuilders()
{
    static QHash<int, TSectionColumnsBuilder> builders;
    return builders;
}

} // namespace

void RegisterSectionFilterColumns(int SectionId, TSectionColumnsBuilder Builder)
{
    // A second registration for the same section replaces the first; an empty Builder takes it
    // away.
    if (Builder)
        columnBuilders().insert(SectionId, std::move(Builder));
    else
        columnBuilders().remove(SectionId);
}

TSectionFilters::TSectionFilters() = default;
TSectionFilters::~TSectionFilters() = default;

TSectionFilter& TSectionFilters::GetFilter(int Index) const
{
    if (Index < 0 || Index >= GetCount())
        throw Error(QStringLiteral("The section has no filter definition %1").arg(Index));
    return *m_items[size_t(Index)];
}

void TSectionFilters::SetSectionId(int Id)
{
    m_sectionId = Id;
    Load();
}

TSectionInfo TSectionFilters::GetSectionInfo() const
{
    return FindSection(m_sectionId);
}

qint64 TSectionFilters::GetMinId() const
{
    // Starting at 0 ignores positive ids: a list of 5 and 8 gives 0, one of 5, -1 and -2 gives -2.
    qint64 least = 0;
    for (const auto& item : m_items)
        least = qMin(least, item->id);
    return least;
}

void TSectionFilters::Clear()
{
    m_items.clear();
}

void TSectionFilters::Load()
{
    // The old definitions go before the query runs, so a database error leaves an empty list, not
    // another section's filters.
    Clear();
    SqlQuery query(&GroupsConnection());
    query.setSql(QStringLiteral("select * from cm_SectionFilter where Section_id = :Section_id order by id"));
    query.paramByName(QStringLiteral("Section_id")).setAsInteger(m_sectionId);
    query.open();
    for (query.first(); !query.eof(); query.next())
        Add().LoadFromDataSet(query);
}

TSectionFilter& TSectionFilters::Add()
{
    // Items are held by pointer, so the returned reference survives growth of the vector, until
    // the item is deleted or the list cleared.
    m_items.push_back(std::make_unique<TSectionFilter>());
    return *m_items.back();
}

void TSectionFilters::Delete(int Index)
{
    // Called only for its range check, which throws before erase could get a bad position.
    GetFilter(Index);
    m_items.erase(m_items.begin() + Index);
}

void TSectionFilters::AddStandardFilters(int TypeId)
{
    const TSectionInfo section = GetSectionInfo();
    if (section.TableName.isEmpty())
        return;
    TSQLEngine engine(&GroupsConnection());
    TSQLFromItem* from = engine.From().AddTable(section.TableName, QString(), true);
    // value() gives an empty function for a section that registered nothing, and the condition
    // then skips it.
    if (const TSectionColumnsBuilder builder = columnBuilders().value(m_sectionId))
        builder(engine, *from);
    from->Fields.AddSectionAddInfoFields(m_sectionId, TypeId);
    for (const auto& item : engine.From()) {
        for (const auto& column : item->Fields)
            AddColumnFilter(*column);
    }
    for (const auto& join : engine.Joins()) {
        for (const auto& column : join->Fields)
            AddColumnFilter(*column);
    }
}

void TSectionFilters::AddColumnFilter(const TSQLFieldItem& Column)
{
    if (!(Column.Flags & ffFilter))
        return;
    // Relies on the order of the type constants: those below dtLargeText are compared directly, of
    // the others only dictionary types with a dictionary id pass.
    if (Column.DataType < dtLargeText) {
        AddPlainColumnFilter(Column);
        return;
    }
    if ((Column.DataType != dtSystemDictionary && Column.DataType != dtUserDictionary) || Column.DictionaryId <= 0)
        return;
    TSectionFilter& filter = AddPlainColumnFilter(Column);
    filter.Dictionary_id = Column.DictionaryId;
    filter.KeyFieldName = QStringLiteral("id");
    filter.DisplayFieldName = Column.DataType == dtSystemDictionary ? QStringLiteral("Name")
                                                                     : QStringLiteral("DictionaryValue");
    // Replaces the condition on Expression, because the lookup's key is the id.
    filter.FilterString = Column.IdExpression + u' ' + TSectionFilter::SignValueMarker();
}

TSectionFilter& TSectionFilters::AddPlainColumnFilter(const TSQLFieldItem& Column)
{
    // Taken before Add, whose new item already has id -1: in an empty list the first filter would
    // otherwise get -2.
    const qint64 id = GetMinId() - 1;
    TSectionFilter& filter = Add();
    filter.id = id;
    filter.Section_id = m_sectionId;
    filter.Code = QStringLiteral("~STANDARDFILTER_%1~").arg(id);
    filter.DisplayName = QStringLiteral("%1: %2").arg(StripTrailingColons(GetSectionInfo().Caption),
                                                      StripTrailingColons(Column.Caption));
    filter.SystemType = Column.DataType;
    filter.FilterString = Column.Expression + u' ' + TSectionFilter::SignValueMarker();
    filter.BuilderName = Column.AddInfoTypeId > 0 ? QStringLiteral("~ADDINFO_%1~").arg(Column.AddInfoTypeId)
                                                  : QStringLiteral("~COLUMN_%1~").arg(Column.Alias);
    return filter;
}

QList<FilterField> TSectionFilters::BuilderFields() const
{
    QList<FilterField> fields;
    for (const auto& item : m_items) {
        if (item->HasBuilderField())
            fields << item->ToFilterField();
    }
    return fields;
}

void TSectionFilters::RefreshLookups()
{
    for (const auto& item : m_items)
        item->RefreshLookup();
}

} // namespace vcrm
