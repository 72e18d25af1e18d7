#pragma once

#include "platform/filter/FilterTypes.h"

#include <functional>
#include <memory>
#include <vector>

namespace vcrm {

class TSectionFilter;
class TSQLEngine;
class TSQLFromItem;
struct TSectionInfo;

// Adds the columns a section's record list selects beyond its table's own
// (`Main` is the section's table in `Engine`).
using TSectionColumnsBuilder = std::function<void(TSQLEngine& Engine, TSQLFromItem& Main)>;
// A section whose record list adds columns of its own registers them here,
// so that its filter panel offers those marked for filtering too.
void RegisterSectionFilterColumns(int SectionId, TSectionColumnsBuilder Builder);

// The filter definitions of one section: the stored ones (cm_SectionFilter)
// and the standard ones made from the section's additional-information
// columns. Owns its definitions.
class TSectionFilters
{
public:
    TSectionFilters();
    ~TSectionFilters();

    int GetCount() const { return int(m_items.size()); }
    TSectionFilter& GetFilter(int Index) const;
    int SectionId() const { return m_sectionId; }
    // Stores the id and loads the section's stored definitions.
    void SetSectionId(int Id);
    TSectionInfo GetSectionInfo() const;
    // The smallest id of the list, never above 0.
    qint64 GetMinId() const;

    void Clear();
    // Loads the stored definitions of the section, in the order they come.
    void Load();
    TSectionFilter& Add();
    void Delete(int Index);

    // A filter per column of the section offered for filtering: its own
    // registered columns, then its readable additional-information columns
    // (TypeId -1: every type); ids -1, -2, ..., codes "~STANDARDFILTER_<id>~".
    void AddStandardFilters(int TypeId);

    // The filter box's fields, one per definition it can filter on, in list order.
    QList<FilterField> BuilderFields() const;
    void RefreshLookups();

private:
    void AddColumnFilter(const class TSQLFieldItem& Column);
    TSectionFilter& AddPlainColumnFilter(const TSQLFieldItem& Column);

    int m_sectionId = -1;
    std::vector<std::unique_ptr<TSectionFilter>> m_items;
};

} // namespace vcrm
