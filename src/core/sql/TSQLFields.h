#pragma once

#include "core/sql/TSQLBaseItem.h"

namespace vcrm {

class ISQLGrid;
enum class TSQLColumnClass;

// Column flags (a byte set).
enum TSQLFieldFlag : quint8 {
    ffAlwaysSelected = 1,  // selected even when its grid column is hidden
    ffGridColumn = 2,      // has a grid column
    ffDefaultSelected = 4, // selected by ResetFields (one-record statements)
    ffFilter = 8,          // offered as a standard filter
};

// The additional-field data types (DataTypeNames holds their display names).
enum TSQLDataType : quint8 {
    dtString = 0, dtInteger = 1, dtFloat = 2, dtDateTime = 3, dtDate = 4, dtTime = 5,
    dtBoolean = 6, dtLargeText = 7, dtBinary = 8, dtSystemDictionary = 9,
    dtUserDictionary = 10, dtCustomLookup = 11,
};

// One column of the select list.
class TSQLFieldItem : public TSQLBaseItem
{
public:
    using TSQLBaseItem::TSQLBaseItem;

    QString Expression;
    QString Alias;
    quint8 DataType = dtString;
    QString Caption; // already translated
    int DictionaryId = -1; // dictionary number (type 9) or user dictionary id (type 10)
    QString IdExpression;  // dictionary columns: the sub-select yielding the row's id
    int AddInfoTypeId = -1;
    int RefSection = -1;   // section the go-to menu opens with this column's value
    quint8 Flags = 0;
    int GroupIndex = -1;   // creation group of the grid column; -1 comes last

    // "Expression as [Alias]", or the bare expression without an alias.
    QString GetText() const override;
    bool IsAddInfo() const { return AddInfoTypeId > 0; }
    bool OwnsColumn(const ISQLGrid& grid, int column) const;
    void LinkColumn(ISQLGrid& grid, int column, bool link);
    bool HasVisibleColumn(const ISQLGrid& grid) const;
    TSQLColumnClass GetColumnClass() const;
    int GetColumnWidth() const;
    // Only for columns with ffGridColumn; visible as the column is Enabled now.
    void CreateColumn(ISQLGrid& grid);
};

// The columns of one table or join.
class TSQLFields : public TSQLBaseCollection<TSQLFieldItem>
{
public:
    using TSQLBaseCollection::TSQLBaseCollection;

    TSQLFieldItem* FindByAlias(const QString& alias) const; // ignoring case
    int GetMaxGroupIndex() const;

    TSQLFieldItem* AddField(const QString& Expression, const QString& Alias, const QString& Caption,
                            quint8 DataType, quint8 Flags, int GroupIndex, bool Enabled, bool Always,
                            int DictionaryId = -1, int RefSection = -1);

    // Additional-information columns read their value with a sub-select on the
    // section's value table; see TSQLFields.cpp for the templates. They need the
    // engine's connection only for AddAddInfoFields.
    TSQLFieldItem* AddAddInfoValueField(const QString& ValuesTable, const QString& ValueField,
                                        const QString& Code, const QString& SubjectTable,
                                        const QString& Alias, const QString& Caption, quint8 DataType,
                                        bool Enabled, bool Always);
    TSQLFieldItem* AddAddInfoUserDictField(const QString& ValuesTable, const QString& Code,
                                           const QString& SubjectTable, const QString& Alias,
                                           const QString& Caption, bool Enabled, bool Always,
                                           int DictionaryRef);
    TSQLFieldItem* AddAddInfoSystemDictField(const QString& ValuesTable, const QString& Code,
                                             const QString& SubjectTable, const QString& Alias,
                                             const QString& Caption, bool Enabled, bool Always,
                                             int DictionaryRef);
    // One column per field of the section (DataType = the section's code) that
    // applies to SubjTypeId (-1: all) and that the current user may read.
    // Columns are named "AddInfo<n>"; a field that does not apply takes no number,
    // an unreadable one does. Database errors reach the caller.
    void AddAddInfoFields(int DataType, const QString& ValuesTable, const QString& SubjectTable,
                          const QString& TypeTable, int SubjTypeId);
    // AddAddInfoFields with the section's code and tables (FindSection);
    // SubjTypeId -1: every field of the section. A section without
    // additional information adds nothing.
    void AddSectionAddInfoFields(int SectionId, int SubjTypeId);
    bool AddInfoTypeApplies(int TypeId, const QString& TypeTable, int SubjTypeId) const;
    bool CanReadAddInfoType(int TypeId, int ContactId) const;

    void EnableGridFields(const ISQLGrid& grid);
    void ResetFields();
    void CreateColumns(ISQLGrid& grid, int groupIndex);
};

} // namespace vcrm
