/*
 * Fills a dataset's rows from memory. Opening binds the columns and then copies in the rows a load
 * has set aside, so defining, emptying and loading the table all go through close and open.
 * Sorting works on store indexes: the whole store is sorted on opening or when a sort field is
 * set, while a posted record is moved alone, which relies on the other rows being in order
 * already. Saving and loading walk one stream layout in the same order, so a change to either
 * needs its counterpart in the other.
 */
#include "platform/data/MemTable.h"

#include "platform/data/DataText.h"
#include "platform/data/Field.h"
#include "platform/data/FieldValue.h"
#include "platform/store/FileIo.h"
#include "platform/util/Error.h"

#include <QDataStream>
#include <QFile>

#include <algorithm>
#include <numeric>

namespace vcrm {

namespace {

constexpr quint32 kMagic = 0x56434D54; // "VCMT"
// The loader accepts this number and lower ones, so a change of layout needs a higher number here.
constexpr quint16 kVersion = 1;

} // namespace

MemTable::MemTable(QObject* parent)
    : DataSet(parent)
{
}

// The sort field is kept, so when one is set the new definitions need a field of that name: the
// open sorts by it and throws for an unknown one.
void MemTable::createDataSet(const QList<FieldDef>& defs)
{
    close();
    clearFields();
    for (const FieldDef& def : defs)
        addField(def);
    open();
}

void MemTable::emptyTable()
{
    close();
    open();
}

void MemTable::doOpen()
{
    if (fieldCount() == 0)
        throw Error(dataText("Dataset \"%1\" has no fields").arg(displayName()));
    bindColumns(fieldDefs());
    RowStore& rows = store();
    // A loaded row holds cells for the data fields alone, and m_loadedFields gives the place of
    // each. With fields 0 and 2 stored and field 1 calculated it is {0, 2}, so loaded[1] goes to
    // cells[2].
    for (const std::vector<QVariant>& loaded : m_loaded) {
        QVariant* cells = rows.appendRow();
        for (size_t f = 0; f < loaded.size(); ++f)
            cells[m_loadedFields[f]] = loaded[f];
    }
    // Loaded rows serve one open only; a later close and open gives an empty table.
    m_loaded.clear();
    m_loadedFields.clear();
    if (!m_sortField.isEmpty())
        sortRows();
}

// --- sorting

int MemTable::compareSortField(const QVariant& a, const QVariant& b) const
{
    // Null sorts before any value. This returns ahead of the descending flip below, so Nulls come
    // first in both directions.
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid() ? 0 : (a.isValid() ? 1 : -1);
    const FieldType type = fieldByName(m_sortField).dataType();
    int r = 0;
    if (isNumericType(type) || type == FieldType::Boolean) {
        const double x = fieldvalue::toFloat(a).value_or(0.0), y = fieldvalue::toFloat(b).value_or(0.0);
        r = x < y ? -1 : (y < x ? 1 : 0);
    } else if (isDateTimeType(type)) {
        r = a.toString().compare(b.toString()); // ISO text orders as the dates do
    } else {
        r = a.toString().compare(b.toString(), Qt::CaseInsensitive);
    }
    return m_sortDescending ? -r : r;
}

void MemTable::setSortFieldName(const QString& name, bool descending)
{
    // Checked before the name is stored, so an unknown one leaves the old sorting in force. With
    // no fields declared yet the check waits for the sort at opening. An empty name leaves the
    // rows where they stand.
    if (!name.isEmpty() && fieldCount() > 0)
        fieldByName(name); // throws for an unknown field
    m_sortField = name;
    m_sortDescending = descending;
    if (isActive() && !name.isEmpty()) {
        checkBrowseMode();
        sortRows();
    }
}

void MemTable::sortRows()
{
    const int field = fieldByName(m_sortField).index();
    RowStore& rows = store();
    // Store indexes are sorted instead of the rows themselves: values 30, 10, 20 give the order 1,
    // 2, 0. The stable sort keeps rows of equal value in the order they had.
    std::vector<int> order(size_t(rows.count()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return compareSortField(rows.row(a)[field], rows.row(b)[field]) < 0;
    });
    reorderStoreRows(order);
}

// Moves the posted row to its sorted place by a binary search over the other rows, without sorting
// the whole store again.
void MemTable::recordPosted()
{
    if (m_sortField.isEmpty())
        return;
    const int field = fieldByName(m_sortField).index();
    const RowStore& rows = store();
    const int from = currentStoreIndex();
    if (from < 0)
        return;
    const QVariant value = rows.row(from)[field];
    // the other rows are in order: the first one after the value (equal
    // values keep their insertion order)
    int low = 0, high = rows.count() - 1;
    // The positions searched are those of the list without the posted row, so an index at or past
    // that row is shifted by one. With 10, 20, 30 and a posted 15 at index 3, low and high start
    // at 0 and 3; 20 is greater, so high becomes 1; 10 is not, so low becomes 1, and the row moves
    // from 3 to 1.
    while (low < high) {
        const int mid = (low + high) / 2;
        const int index = mid < from ? mid : mid + 1;
        if (compareSortField(rows.row(index)[field], value) > 0)
            high = mid;
        else
            low = mid + 1;
    }
    moveStoreRow(from, low);
}

// Numbers the empty autoIncrement fields of a new record; a value already set is kept, and edited
// records are not touched.
void MemTable::postingRecord()
{
    if (state() != State::Insert)
        return;
    for (int f = 0; f < fieldCount(); ++f) {
        Field& field = this->field(f);
        if (!field.def().autoIncrement || !field.isNull())
            continue;
        // Starting from 0 makes the first number 1, even when the stored values are all negative.
        // Rows holding 3 and 7 give 8. The number comes from the rows present, so deleting the row
        // with the largest one frees it for use again.
        qint64 largest = 0;
        const RowStore& rows = store();
        for (int r = 0; r < rows.count(); ++r) {
            if (r != currentStoreIndex() && rows.row(r) && rows.row(r)[f].isValid()) // a row not read yet has none
                largest = std::max(largest, fieldvalue::toInteger(rows.row(r)[f]).value_or(0));
        }
        field.setAsInteger(largest + 1);
    }
}

// --- files

void MemTable::saveToStream(QIODevice& device) const
{
    if (!isActive())
        throw Error(dataText("Dataset \"%1\" is not open").arg(displayName()));
    QDataStream out(&device);
    // Fixed, so that the bytes do not depend on the Qt version the program runs with; the loader
    // sets the same one.
    out.setVersion(QDataStream::Qt_6_0);
    out << kMagic << kVersion;
    std::vector<int> data;
    out << qint32(fieldCount());
    for (int f = 0; f < fieldCount(); ++f) {
        const FieldDef def = field(f).def();
        out << def.name << qint32(def.type) << qint32(def.size) << def.required
            << (def.kind == FieldKind::Calculated) << def.autoIncrement;
        // Calculated fields keep their definition in the stream but have no cells in the rows.
        if (def.kind != FieldKind::Calculated)
            data.push_back(f);
    }
    const RowStore& rows = const_cast<MemTable*>(this)->store();
    out << qint32(rows.count());
    for (int r = 0; r < rows.count(); ++r) {
        // an edit in progress is not saved: the stored row is
        const QVariant* cells = rows.row(r);
        for (int f : data) {
            const QVariant& v = cells[f];
            if (!v.isValid()) {
                out << quint8(0);
                continue;
            }
            out << quint8(1);
            // The loader chooses how to read a cell by the same field types. A type handled
            // differently in one of the two switches would shift everything read after it.
            switch (field(f).dataType()) {
            case FieldType::Integer:
                out << qint64(fieldvalue::toInteger(v).value_or(0));
                break;
            case FieldType::Float:
                out << fieldvalue::toFloat(v).value_or(0.0);
                break;
            case FieldType::Boolean:
                out << fieldvalue::toBoolean(v).value_or(false);
                break;
            case FieldType::Blob:
                out << v.toByteArray();
                break;
            default:
                out << v.toString();
                break;
            }
        }
    }
    // QDataStream keeps its first error, so one check after all the writes is enough.
    if (out.status() != QDataStream::Ok)
        throw Error(dataText("Dataset \"%1\" could not be written").arg(displayName()));
}

void MemTable::saveToFile(const QString& fileName) const
{
    ChosenSaveFile file(fileName); // a failed save leaves the old file as it was
    if (!file.open())
        throw Error(dataText("Cannot write the file \"%1\": %2").arg(fileName, file.errorString()));
    saveToStream(file);
    if (!file.commit())
        throw Error(dataText("Cannot write the file \"%1\": %2").arg(fileName, file.errorString()));
}

// Reads the whole stream into local lists before touching the table, so damaged content throws
// while the old fields and rows are still in place.
void MemTable::loadFromStream(QIODevice& device)
{
    QDataStream in(&device);
    in.setVersion(QDataStream::Qt_6_0);
    const auto damaged = [this] {
        return Error(dataText("Dataset \"%1\": the saved table is damaged or of another kind").arg(displayName()));
    };
    quint32 magic = 0;
    quint16 version = 0;
    in >> magic >> version;
    if (in.status() != QDataStream::Ok || magic != kMagic)
        throw damaged();
    if (version > kVersion)
        throw Error(dataText("Dataset \"%1\": the saved table is of a newer version (%2)").arg(displayName()).arg(version));
    qint32 fieldTotal = 0;
    in >> fieldTotal;
    if (in.status() != QDataStream::Ok || fieldTotal <= 0 || fieldTotal > 10000)
        throw damaged();
    QList<FieldDef> defs;
    std::vector<int> dataFields;
    for (int f = 0; f < fieldTotal; ++f) {
        FieldDef def;
        qint32 type = 0, size = 0;
        bool calculated = false;
        in >> def.name >> type >> size >> def.required >> calculated >> def.autoIncrement;
        // The type number is checked before it is cast, so no value outside the range String to
        // Blob reaches the switches.
        if (in.status() != QDataStream::Ok || def.name.isEmpty() || type < int(FieldType::String)
            || type > int(FieldType::Blob) || size < 0)
            throw damaged();
        def.type = FieldType(type);
        def.size = size;
        def.kind = calculated ? FieldKind::Calculated : FieldKind::Data;
        if (!calculated)
            dataFields.push_back(f);
        defs.append(def);
    }
    qint32 rowTotal = 0;
    in >> rowTotal;
    if (in.status() != QDataStream::Ok || rowTotal < 0)
        throw damaged();
    std::vector<std::vector<QVariant>> rows;
    for (int r = 0; r < rowTotal; ++r) {
        std::vector<QVariant> row(dataFields.size());
        for (size_t i = 0; i < dataFields.size(); ++i) {
            quint8 marker = 0;
            in >> marker;
            // Null: the cell stays an invalid QVariant, and no value follows the marker.
            if (marker == 0)
                continue;
            if (marker != 1)
                throw damaged();
            switch (defs[dataFields[i]].type) {
            case FieldType::Integer: {
                qint64 v = 0;
                in >> v;
                row[i] = QVariant(qlonglong(v));
                break;
            }
            case FieldType::Float: {
                double v = 0;
                in >> v;
                row[i] = QVariant(v);
                break;
            }
            case FieldType::Boolean: {
                bool v = false;
                in >> v;
                row[i] = QVariant(v);
                break;
            }
            case FieldType::Blob: {
                QByteArray v;
                in >> v;
                row[i] = QVariant(v);
                break;
            }
            default: {
                QString v;
                in >> v;
                row[i] = QVariant(v);
                break;
            }
            }
        }
        // Reading past the end gives zero markers and does not stop the inner loop, so a truncated
        // row shows up only in the stream's status. Checking it for each row ends the loop there,
        // however large the row count claims to be.
        if (in.status() != QDataStream::Ok)
            throw damaged();
        rows.push_back(std::move(row));
    }
    close();
    clearFields();
    for (const FieldDef& def : defs)
        addField(def);
    // Handed over after close() and before open(), since it is doOpen that moves these rows into
    // the store.
    m_loaded = std::move(rows);
    m_loadedFields = dataFields;
    try {
        open();
    } catch (...) {
        // When the open fails the rows are dropped, or the next open would add them to a table
        // they may not fit.
        m_loaded.clear();
        m_loadedFields.clear();
        throw;
    }
}

void MemTable::loadFromFile(const QString& fileName)
{
    refuseLiveDatabaseFile(fileName);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(dataText("Cannot read the file \"%1\": %2").arg(fileName, file.errorString()));
    loadFromStream(file);
}

} // namespace vcrm

#include "moc_MemTable.cpp"
