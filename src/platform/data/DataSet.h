#pragma once

#include "platform/data/FieldType.h"
#include "platform/data/RowStore.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <optional>
#include <memory>
#include <vector>

namespace vcrm {

class DataSource;
class Field;
class FilterExpression;
class Params;

// Identifies a row for returning to it later; stays valid while the row exists.
struct Bookmark
{
    quint64 id = 0;
    int hint = -1; // the row's store position when taken, tried first
    bool isValid() const { return id != 0; }
};

// A set of rows held in memory with a cursor, edit states and the events the
// program hooks. Subclasses decide where the rows come from (SqlQuery,
// ClientDataSet, MemTable).
//
// Before-hooks, OnNewRecord and OnCalcFields are single handlers that may
// change the record or veto with Abort (any exception): a vetoed operation
// leaves the state, the cursor and every value as they were. AfterScroll and
// the view notifications are signals; the notifications for views and
// bindings pause between disableControls() and enableControls().
class DataSet : public QObject
{
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    enum LocateOption { CaseInsensitive = 0x1, PartialKey = 0x2 };
    Q_DECLARE_FLAGS(LocateOptions, LocateOption)

    using Hook = std::function<void(DataSet&)>;
    using FilterPredicate = std::function<bool(const DataSet&)>;

    explicit DataSet(QObject* parent = nullptr);
    ~DataSet() override;

    // --- opening and closing
    void open();
    void close(); // discards a pending edit
    void setActive(bool active);
    bool isActive() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }
    // Reads the rows again and keeps the cursor on the same position; a
    // memory table keeps its rows and applies calculations and filter again.
    void refresh();
    // Whether refresh() reads the rows from their source again (false for a
    // memory table, whose rows are its data).
    bool refreshRereads() const { return rereadsRows(); }
    // How many times the rows were read from their source: each open, and
    // each refresh that read them again; a failed read does not count.
    quint64 readCount() const { return m_readCount; }
    // False for datasets whose rows cannot be changed (a plain query).
    bool canModify() const { return m_canModify; }

    // --- fields (names compared without regard to case)
    int fieldCount() const { return int(m_fields.size()); }
    Field& field(int index) { return *m_fields[size_t(index)]; }
    const Field& field(int index) const { return *m_fields[size_t(index)]; }
    Field& fieldByName(const QString& name); // throws Error naming dataset and field
    const Field& fieldByName(const QString& name) const;
    Field* findField(const QString& name);
    const Field* findField(const QString& name) const;
    // Declares a field of its own (with its tags and flags) while inactive;
    // opening then maps the result's columns to these fields by name: a
    // declared data field may give its column another type (Boolean over an
    // INTEGER flag), calculated fields need no column, and the columns no
    // field was declared for still get fields of their own after them.
    Field& addField(const FieldDef& def);
    void clearFields();
    // Declared by addField, not made from a result column.
    bool isDeclaredField(int index) const { return m_ownFields && index < m_declaredCount; }
    QList<FieldDef> fieldDefs() const;

    // --- cursor (positions among the rows the filter lets through)
    void first();
    void last();
    void next();
    void prior();
    int moveBy(int distance); // returns the distance moved
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    int recNo() const { return m_cursor + 1; } // 1-based, 0 when empty
    void setRecNo(int recNo);
    int recordCount() const;
    bool isEmpty() const { return recordCount() == 0; }
    // A long list read a page at a time whose rows are still being counted
    // after its first page: recordCount() is that page's until the count
    // comes (rowsReset then). Operations that need every row (last, a
    // search, an insert or a delete) wait for it.
    virtual bool rowCountPending() const { return false; }
    void waitForRowCount() { finishRowCount(); }

    // --- editing
    void edit();
    void insert(); // a new row before the current one
    void append(); // a new row at the end
    void post();
    void cancel();
    void deleteRecord();
    bool isModified() const { return m_modified; }
    // Posts a changed pending edit, cancels an unchanged one; the details
    // linked through a DataSource do so first (see beforeLeavingRecord).
    void checkBrowseMode();
    // Whether a detail linked through a DataSource of this dataset (or a
    // detail of it) is being edited: what reads the rows again would post it.
    bool hasEditingDetail() const;

    // --- search. keyFields are ';'-separated, keyValues one value or a
    // QVariantList with one value per key field.
    bool locate(const QString& keyFields, const QVariant& keyValues, LocateOptions options = {});
    // The result fields' values of the first matching row (a QVariantList for
    // several fields), Null when none; the cursor does not move.
    QVariant lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields) const;
    // The position among the visible rows of the first matching row, -1
    // when none; the cursor does not move.
    int rowOf(const QString& keyFields, const QVariant& keyValues) const;

    // --- client-side filter: an expression ("IsWorker = 1 and not (Type = 3)")
    // and/or a predicate reading the fields; both apply when filtered.
    void setFilter(const QString& text); // throws Error on a malformed text
    QString filter() const { return m_filterText; }
    void setFilterPredicate(FilterPredicate predicate);
    void setFiltered(bool filtered);
    bool isFiltered() const { return m_filtered; }

    // --- view notifications (nested)
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

    // --- bookmarks
    Bookmark bookmark() const;
    // The current row's id: stable while the row exists, never reused.
    quint64 recordId() const { return bookmark().id; }
    bool bookmarkValid(const Bookmark& bookmark) const;
    bool gotoBookmark(const Bookmark& bookmark); // false when the row is gone

    // --- master-detail: a detail re-opens with the master's current values as
    // its parameters whenever the master's current record changes.
    void setMasterSource(DataSource* source);
    DataSource* masterSource() const;

    // --- row access for models: 0-based positions among the visible rows.
    int currentIndex() const { return m_cursor; }
    const QVariant& storedValue(int row, int field) const;
    // Whether a row's values are in memory: a list read a page at a time
    // reads a row's page when its value is asked for.
    bool isRowInMemory(int row) const;

    // --- events
    void setBeforeOpen(Hook h) { m_beforeOpen = std::move(h); }
    void setAfterOpen(Hook h) { m_afterOpen = std::move(h); }
    // The present after-open step, for a caller that adds its own after it.
    const Hook& afterOpenHook() const { return m_afterOpen; }
    void setBeforeClose(Hook h) { m_beforeClose = std::move(h); }
    void setAfterClose(Hook h) { m_afterClose = std::move(h); }
    void setBeforeInsert(Hook h) { m_beforeInsert = std::move(h); }
    void setAfterInsert(Hook h) { m_afterInsert = std::move(h); }
    void setOnNewRecord(Hook h) { m_onNewRecord = std::move(h); }
    void setBeforeEdit(Hook h) { m_beforeEdit = std::move(h); }
    void setAfterEdit(Hook h) { m_afterEdit = std::move(h); }
    void setBeforePost(Hook h) { m_beforePost = std::move(h); }
    void setAfterPost(Hook h) { m_afterPost = std::move(h); }
    void setBeforeCancel(Hook h) { m_beforeCancel = std::move(h); }
    void setAfterCancel(Hook h) { m_afterCancel = std::move(h); }
    void setBeforeDelete(Hook h) { m_beforeDelete = std::move(h); }
    void setAfterDelete(Hook h) { m_afterDelete = std::move(h); }
    void setOnCalcFields(Hook h) { m_onCalcFields = std::move(h); }

    // The dataset's name in error messages.
    QString displayName() const;
    // The name the user knows the list by (its section's or window's
    // caption), in what he is told of it; displayName() until one is given.
    QString caption() const { return m_caption.isEmpty() ? displayName() : m_caption; }
    void setCaption(const QString& caption) { m_caption = caption; }

Q_SIGNALS:
    // The cursor reached another record (also after open, insert and delete).
    void afterScroll();

    // Notifications for views, bindings and details; paused while controls
    // are disabled, summed up by rowsReset() when they are enabled again.
    void rowsReset();
    void rowAboutToBeInserted(int row);
    void rowInserted(int row);
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    void rowChanged(int row);
    // A long list read a page at a time was counted after its first page:
    // `added` rows (maybe none) came at the end from store position `first`;
    // the rows before them stay where they are.
    void rowsCounted(int first, int added);
    void fieldChanged(int row, int field);
    void currentChanged(int row);
    void stateChanged();
    // Once at the end of every operation that changed the current record or
    // its values (scroll, open, post, cancel, insert, delete, refresh).
    void recordChanged();

protected:
    // Fills the fields (through bindColumns) and the rows (store()); throws on
    // error, leaving the dataset closed.
    virtual void doOpen() = 0;
    virtual void doClose() {}
    // Whether doOpen reads the rows from a source again; false for a memory
    // table, whose refresh keeps its rows.
    virtual bool rereadsRows() const { return true; }
    // The master's current record changed; parameterised datasets re-open.
    virtual void masterChanged(const DataSet& master);

    void setCanModify(bool canModify) { m_canModify = canModify; }
    // Gives every parameter named like a master field that field's value.
    static void applyMasterValues(Params& params, const DataSet& master);
    // Close and open with the view notifications summed up in one reset.
    void reopen();
    RowStore& store() { return m_store; }
    // Another dataset's rows, for a dataset that takes them over.
    static RowStore& storeOf(DataSet& data) { return data.m_store; }
    // Sets up the fields for a result with these columns and returns, per
    // column, the field it fills (-1: none). Own fields are matched by name
    // (one without a column throws Error); otherwise the fields are the
    // columns. The store gets one value per field.
    std::vector<int> bindColumns(const QList<FieldDef>& columns);
    // Whether the fields from `first` on are these, name and type, one for one.
    bool fieldsFrom(int first, const QList<FieldDef>& defs) const;
    // Runs OnCalcFields for every row after the rows were filled.
    void calculateAllRows();
    // The values of a stored row; a row not in memory yet (partial loading)
    // is asked of loadRow, and null when that cannot give it.
    const QVariant* cellsOf(int storeIndex) const
    {
        const QVariant* cells = m_store.row(storeIndex);
        return cells ? cells : const_cast<DataSet*>(this)->loadRow(storeIndex);
    }
    // Brings a stored row that is not in memory into it (attached to the
    // store) and returns its values; the default has none to bring.
    virtual QVariant* loadRow(int storeIndex);
    // The store position of the row whose `field` holds the stored `value`
    // (-1: none), when the rows' source finds it without reading the rows
    // (a long list read a page at a time); nothing otherwise.
    virtual std::optional<int> keyedStoreRow(int field, const QVariant& value);
    // The store positions of the rows `passes` accepts, in order, with those
    // rows kept in memory, when the rows' source tells them in one pass
    // instead of bringing every page in (a long list read a page at a time);
    // nothing otherwise.
    virtual std::optional<std::vector<int>> storeRowsPassing(const std::function<bool(const QVariant*)>& passes);
    // Waits for a count still pending (rowCountPending) and adds its rows.
    virtual void finishRowCount() {}
    // Rows were added at the end of the store (placeholders of rows counted
    // after the first page), from store position `first`: views and the
    // filter learn of them.
    void storeRowsAppended(int first);
    // Runs OnCalcFields for rows just brought into memory.
    void calculateRow(QVariant* cells) { calculate(cells); }
    // Stored rows are about to change places (a row inserted before others,
    // removed, moved or the rows reordered): rows loaded by position must be
    // let go first. The default has none.
    virtual void storeRowsMoving() {}
    // Around a post: before the required fields are checked (the record is
    // still being edited) and after the row was stored (in Browse state).
    virtual void postingRecord() {}
    virtual void recordPosted() {}
    // Moves a stored row to another store position; the cursor stays on it
    // and views are reset.
    void moveStoreRow(int from, int to);
    // Puts the stored rows in this order (store positions); the same.
    void reorderStoreRows(const std::vector<int>& order);
    // The store position of the current row, -1 when none.
    int currentStoreIndex() const { return m_cursor < 0 ? -1 : storeIndex(m_cursor); }
    // A field made from a computed column turned out, from its values, to be
    // of another type (its first value was Null, or integers were followed by
    // fractions): the field takes the type and its values the type's form.
    void retypeField(int index, FieldType type);

private:
    friend class Field; // reads and writes the active record's values
    friend class DataSource; // links itself as a source of this dataset

    // Before the current record goes away (scroll, post, cancel, delete,
    // refresh, close) every detail of this dataset leaves Edit/Insert; a
    // refused detail post throws, and the operation does not happen.
    void beforeLeavingRecord();
    void linkSource(DataSource* source);
    void unlinkSource(DataSource* source);

    // Field access
    const QVariant& activeValue(int field) const;
    const QVariant& activeOldValue(int field) const;
    bool activeModified(int field) const;
    void writeActiveValue(int field, QVariant stored);
    int fieldIndexOf(const QString& name) const;
    [[noreturn]] void throwUnknownField(const QString& name) const;
    void rebuildFieldIndex();

    // Rows and view
    int storeIndex(int row) const;
    int visibleCount() const;
    void rebuildView();
    void viewChanged();
    void changeFilter(const std::function<void()>& flip);
    bool rowPasses(const QVariant* cells) const;
    void calculate(QVariant* cells);
    int findRow(const std::vector<int>& fields, const QVariantList& values, LocateOptions options) const;
    std::vector<int> keyFieldIndexes(const QString& names) const;
    void moveTo(int row, bool scrolled);
    void setCursor(int row);

    // Editing
    void beginEdit(State state, int row);
    void endEdit();
    void requireEditing(const char* operation) const;
    void requireActive(const char* operation) const;
    void requireModifiable(const char* operation) const;
    void checkRequiredFields() const;
    void insertAt(int storeIndex, int row);
    void insertRecord(bool atEnd);
    void removeRowAt(int row);
    void finishPost();
    void runBefore(const Hook& hook);
    void runHook(const Hook& hook);

    // Notifications
    void notifyReset();
    void notifyRecordChanged();
    bool notifying() const { return m_disableCount == 0; }

    void onMasterChanged();

    std::vector<std::unique_ptr<Field>> m_fields; // owned
    QHash<QString, int> m_fieldIndex;             // lower-case name -> index
    bool m_ownFields = false;                     // declared by addField
    int m_declaredCount = 0;                      // the first fields are the declared ones

    RowStore m_store;
    std::vector<int> m_view; // store indexes of the visible rows, when filtered
    bool m_viewActive = false;

    State m_state = State::Inactive;
    quint64 m_readCount = 0;
    int m_cursor = -1; // visible position of the current row, -1 when none
    bool m_bof = true;
    bool m_eof = true;
    bool m_canModify = true;

    // the edit buffer: values of the row being edited or inserted
    std::vector<QVariant> m_buffer;
    std::vector<char> m_touched;
    bool m_modified = false;

    // a row evaluated outside the cursor (calculated fields, filter)
    mutable const QVariant* m_evalRow = nullptr;
    mutable QVariant* m_calcRow = nullptr;

    QString m_filterText;
    QString m_caption;
    std::shared_ptr<FilterExpression> m_filterExpr;
    FilterPredicate m_filterPredicate;
    bool m_filtered = false;

    int m_disableCount = 0;
    bool m_pendingReset = false;

    QPointer<DataSource> m_masterSource;
    QMetaObject::Connection m_masterConnection;
    std::vector<QPointer<DataSource>> m_sources; // not owned: sources of this dataset

    Hook m_beforeOpen, m_afterOpen, m_beforeClose, m_afterClose;
    Hook m_beforeInsert, m_afterInsert, m_onNewRecord;
    Hook m_beforeEdit, m_afterEdit, m_beforePost, m_afterPost;
    Hook m_beforeCancel, m_afterCancel, m_beforeDelete, m_afterDelete;
    Hook m_onCalcFields;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(DataSet::LocateOptions)

} // namespace vcrm
