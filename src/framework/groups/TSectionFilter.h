#pragma once

#include "platform/filter/FilterTypes.h"

#include <QString>

#include <memory>

namespace vcrm {

class DataSet;
class SqlQuery;

// One thing the filter panel of a section lets the user filter on: a caption,
// a data type, for lookups where the choices come from, and the SQL condition
// it stands for (FilterString, holding "#SIGNVALUE#" where the comparison
// goes). Stored in cm_SectionFilter, exchanged as .vfl files, or made at run
// time from the section's additional-information columns (negative ids).
class TSectionFilter
{
public:
    TSectionFilter();
    ~TSectionFilter();
    TSectionFilter(const TSectionFilter&) = delete;
    TSectionFilter& operator=(const TSectionFilter&) = delete;
    // Copies every column field, not the lookup dataset.
    void Assign(const TSectionFilter& Source);

    qint64 id = -1;
    int Section_id = -1;
    QString Code;
    QString DisplayName;
    int SystemType = 0;
    int Dictionary_id = -1;
    QString CustomLookupSQL;
    QString KeyFieldName;
    QString DisplayFieldName;
    QString FilterString;
    // The name the filter box stores conditions under when it differs from
    // Code: a standard filter's code numbers it within one load of the list,
    // while a stored filter must find its column again after the
    // additional-information fields changed.
    QString BuilderName;

    // The marker the comparison replaces in FilterString (any case).
    static QString SignValueMarker() { return QStringLiteral("#SIGNVALUE#"); }
    // The marker of the current user's id in a lookup query.
    static QString UserIdMacro() { return QStringLiteral("#USERID#"); }

    void LoadFromDataSet(const DataSet& DataSet);
    // The dataset must be in edit or insert state; `id` is not written.
    void SaveToDataSet(DataSet& DataSet) const;
    // The edit dialog on this definition; true when it ended with OK.
    bool Edit(const QString& Caption);

    // The id of the stored definition of a section with this code, -1 when none.
    static qint64 FindId(int SectionId, const QString& Code);
    // A query on the shared connection running SQL, opened; "#USERID#" is the
    // current user's id (bound). Database errors reach the caller.
    static std::unique_ptr<SqlQuery> OpenQuery(const QString& SQL);

    // The choices of a lookup definition (types 9, 10, 11), read on first use
    // and kept; null for other types or a system dictionary not at hand.
    DataSet* GetLookupDataSet();
    // Types 9 to 11: read the choices again.
    void RefreshLookup();

    // The filter box's field for this definition; nothing for the types the
    // box cannot filter on (large text, binary objects, unknown codes).
    bool HasBuilderField() const;
    FilterField ToFilterField();
    // FilterString with the comparison in place of every "#SIGNVALUE#".
    QString ConditionSql(const QString& Comparison) const;

    // The definition as a .vfl file (INI text; other sections of an
    // existing file stay) and back. Reading throws Error for a file that
    // cannot be read or holds no filter definition; nothing is changed then.
    void SaveToFile(const QString& FileName) const;
    void LoadFromFile(const QString& FileName);

private:
    DataSet* m_lookup = nullptr;             // the system dictionary's (not owned) or m_ownLookup
    std::unique_ptr<SqlQuery> m_ownLookup;   // types 10 and 11
};

// The data type of the filter box for a definition type (-1 codes with none:
// returns false).
bool SectionFilterFieldType(int SystemType, FilterDataType& Type);

} // namespace vcrm
