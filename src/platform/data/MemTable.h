#pragma once

#include "platform/data/DataSet.h"

#include <vector>

class QIODevice;

namespace vcrm {

// A dataset that lives in memory only: its fields are declared (addField or
// createDataSet) and its rows are what the program inserts. Closing discards
// the rows.
//
// A table may be kept sorted by one field (posted records move to their
// place), and Integer fields declared autoIncrement are numbered on insert.
//
// Saved tables (saveToStream/saveToFile) use one versioned binary format,
// shared by every file made from a memory table (measure files, report
// definitions, stored filter sets). All numbers are big-endian (QDataStream,
// version Qt_6_0):
//   magic      quint32 0x56434D54 ("VCMT")
//   version    quint16 1
//   fields     qint32 count, then per field: QString name, qint32 type
//              (FieldType), qint32 size, bool required, bool calculated,
//              bool autoIncrement
//   rows       qint32 count, then per row and per data (not calculated)
//              field: quint8 marker (0 Null, 1 value) and, for a value,
//              qint64 (Integer), double (Float), bool (Boolean), QByteArray
//              (Blob) or QString (text, memo and the ISO text of dates)
// A reader refuses another magic or a newer version, and any truncated or
// damaged content, with an Error naming the table.
class MemTable : public DataSet
{
    Q_OBJECT
public:
    explicit MemTable(QObject* parent = nullptr);

    // Replaces the fields by these definitions (another dataset's fieldDefs())
    // and opens the empty table.
    void createDataSet(const QList<FieldDef>& defs);
    // Removes every row (the fields stay); opens the table when closed.
    void emptyTable();

    // Keeps the rows ordered by this field (empty: insertion order).
    QString sortFieldName() const { return m_sortField; }
    void setSortFieldName(const QString& name, bool descending = false);

    // Writes the fields and every row (the filter ignored). Throws Error when
    // the table is closed or the device cannot be written.
    void saveToStream(QIODevice& device) const;
    void saveToFile(const QString& fileName) const;
    // Replaces the fields and rows by the saved ones and opens the table;
    // throws Error (the table left closed) for a damaged or foreign file.
    void loadFromStream(QIODevice& device);
    void loadFromFile(const QString& fileName);

protected:
    void doOpen() override;
    bool rereadsRows() const override { return false; }
    void postingRecord() override;
    void recordPosted() override;

private:
    void sortRows();
    int compareSortField(const QVariant& a, const QVariant& b) const;

    QString m_sortField;
    bool m_sortDescending = false;
    // rows read by loadFromStream, stored by the open that follows
    std::vector<std::vector<QVariant>> m_loaded;
    std::vector<int> m_loadedFields;
};

} // namespace vcrm
