#include "core/TdmModify.h"

#include "core/DataHelpers.h"
#include "core/DatabaseHelpers.h"
#include "core/IVLCRMConnectorEvents.h"
#include "core/MessageDlg.h"
#include "core/TdmConnection.h"
#include "core/Sections.h"
#include "core/TfrmChangeLogOptions.h"
#include "core/WriterSession.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/FieldValue.h"
#include "platform/data/Params.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Transaction.h"
#include "platform/grid/FieldCaption.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/AppPaths.h"
#include "platform/util/Error.h"
#include "platform/util/Refusal.h"
#include "platform/util/TextLength.h"
#include "platform/widgets/DialogInProgress.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <optional>

namespace vcrm {

TdmModify* dmModify = nullptr;

namespace {

// Deleting rows of these tables takes the system setting
// UserCanDeleteRecords or an administrator.
bool isProtectedDeleteTable(const QString& table)
{
    static const QStringList kTables = {
        QStringLiteral("CM_CONTACT"), QStringLiteral("CM_COMPANY"),        QStringLiteral("CM_SALE"),
        QStringLiteral("CM_INVOICEINSALE"), QStringLiteral("CM_REPORT"), QStringLiteral("CM_MARKETINGEVENT"),
        QStringLiteral("CM_TASK")};
    return kTables.contains(table.toUpper());
}

// Table and column names come from code; quoting keeps any name one identifier.
QString quoted(const SqlDialect& dialect, const QString& name)
{
    return dialect.quoteIdentifier(name);
}

// The change-log row's text; the date is the engine's current time.
QString changeLogSql(const SqlDialect& dialect)
{
    return QStringLiteral("INSERT INTO cm_ChangeLog\r\n"
                          "(DateDone, Contact_id, TableName, Action_id, Subj_id, Description)\r\n"
                          "VALUES\r\n(")
           + dialect.currentDateTime() + QStringLiteral(", :Contact_id, :tablename, :Action_id, :Subj_id, :Description)");
}

QString errorText(const std::exception& error)
{
    if (const auto* e = dynamic_cast<const Error*>(&error))
        return e->message();
    return QString::fromLocal8Bit(error.what());
}

// The id field is written by the database; a read-only id takes it all the same.
void storeNewId(DataSet& data, qint64 id)
{
    Field& field = data.fieldByName(QStringLiteral("id"));
    const bool readOnly = field.isReadOnly();
    field.setReadOnly(false);
    try {
        field.setAsInteger(id);
    } catch (...) {
        field.setReadOnly(readOnly);
        throw;
    }
    field.setReadOnly(readOnly);
}

// A contact's administrator and worker flags and his password decide who may
// log in and with which rights: only an administrator writes them, whichever
// form or script sends the row.
bool writesPrivilegedContactColumns(const QString& table, const DataSet& data, const QList<Field*>& fields)
{
    if (table.compare(QLatin1String("cm_Contact"), Qt::CaseInsensitive) != 0)
        return false;
    const bool inserting = data.state() == DataSet::State::Insert;
    for (const Field* f : fields) {
        const QString& name = f->fieldName();
        const bool password = name.compare(QLatin1String("Passwd"), Qt::CaseInsensitive) == 0;
        const bool flag = name.compare(QLatin1String("IsAdmin"), Qt::CaseInsensitive) == 0
                          || name.compare(QLatin1String("isWorker"), Qt::CaseInsensitive) == 0;
        if (!password && !flag)
            continue;
        if (inserting) {
            // a new contact may carry the defaults: no flags, no password
            if (password ? !f->isNull() && !f->asString().isEmpty() : !f->isNull() && f->asInteger() != 0)
                return true;
        } else if (f->oldValue() != f->value()) {
            return true;
        }
    }
    return false;
}

} // namespace

TdmModify::TdmModify(QObject* parent)
    : QObject(parent)
    , m_qrInsert(new SqlQuery(this))
    , m_cmdExec(new SqlQuery(this))
    , m_qrChangeLog(new SqlQuery(this))
{
    setObjectName(QStringLiteral("dmModify"));
    m_qrInsert->setObjectName(QStringLiteral("qrInsert"));
    m_cmdExec->setObjectName(QStringLiteral("cmdExec"));
    m_qrChangeLog->setObjectName(QStringLiteral("qrChangeLog"));
    m_qrChangeLog->setSql(changeLogSql(SqlDialect()));
}

TdmModify::~TdmModify() = default;

Connection& TdmModify::connection()
{
    if (!dmConnection)
        throw Error(QStringLiteral("The record writer has no database connection"));
    Connection& c = dmConnection->ADOConnection();
    for (SqlQuery* statement : {m_qrInsert, m_cmdExec, m_qrChangeLog}) {
        if (statement->connection() != &c)
            statement->setConnection(&c);
    }
    return c;
}

void TdmModify::SaveRecord(const QString& TableName, DataSet& DataSet, const ParamsCallback& ParamsCallback,
                           const AlsoWriteCallback& AlsoWrite)
{
    Connection& c = connection();
    QList<Field*> fields;
    fields.reserve(DataSet.fieldCount());
    for (int i = 0; i < DataSet.fieldCount(); ++i) {
        Field& f = DataSet.field(i);
        if (f.tag() & kWrittenFieldTag)
            fields.append(&f);
    }
    if (fields.isEmpty())
        throw Error(QStringLiteral("Обновление \"") + TableName
                    + QStringLiteral("\" СИСТЕМНАЯ ОШИБКА: Не найдено ни одного поля для обновления. "
                                     "(Проверяется второй бит - должен быть равен 1)."));
    if (fields.size() > kMaxWrittenFields)
        throw Error(TranslateText(QStringLiteral("msgTooManyWrittenFields"),
                                  TableName, fields.size(), kMaxWrittenFields));
    if (!CurrentWriterSession().CurrentUserIsAdmin && writesPrivilegedContactColumns(TableName, DataSet, fields)) {
        ShowMessageDlg(TranslateText(QStringLiteral("msgOnlyAdminCanChangeUserRights")), mtWarning, MsgButtons::OK, 0,
                       mbOK);
        abortOperation();
    }
    checkTextLengths(c, TableName, fields);
    // what the windows edit beside the row goes with it (a card's additional
    // values, the section's copies of its phones), outermost first
    QList<WrittenWithRecord*> beside;
    for (WrittenWithRecord* scope = m_withRecord; scope; scope = scope->m_outer) {
        if (&scope->m_data == &DataSet)
            beside.prepend(scope);
    }
    const auto alsoWrite = [&] {
        if (AlsoWrite)
            AlsoWrite();
        for (WrittenWithRecord* scope : beside) {
            scope->m_ran = true;
            scope->m_write();
        }
    };
    const bool inserting = DataSet.state() == DataSet::State::Insert;
    // only what the user changed goes, and only over what he saw
    QList<Field*> changed;
    QList<QVariant> expected;
    if (!inserting) {
        for (Field* f : fields) {
            if (f->oldValue() != f->value()) {
                changed.append(f);
                // the value as read, in the form the row stores it
                expected.append(fieldvalue::toStorage(f->dataType(), f->oldValue()).value_or(QVariant()));
            }
        }
        // nothing to send, nothing to log; what belongs to it still goes whole
        if (changed.isEmpty() && !AlsoWrite && beside.isEmpty())
            return;
    }
    const qint64 id = inserting ? 0 : DataSet.fieldByName(QStringLiteral("id")).asInteger();
    bool merged = false; // his columns go over a row someone else changed
    for (;;) {
        RowConflict conflict;
        std::optional<RowsChangedMeanwhile> besideChanged;
        std::optional<DatabaseError> refused; // a reference the database found broken
        try {
            Transaction transaction(c);
            bool written = true;
            if (inserting)
                insertRecord(c, TableName, DataSet, fields, ParamsCallback);
            else if (!changed.isEmpty())
                written = updateRecord(TableName, DataSet, changed, expected, ParamsCallback, conflict);
            if (written) {
                alsoWrite();
                if (merged)
                    showStoredRow(TableName, DataSet, changed);
                if (inserting) {
                    // after a lost commit the file tells whether the row is
                    // saved, so that the user is never asked to save it a second time
                    const qint64 newId = DataSet.fieldByName(QStringLiteral("id")).asInteger();
                    transaction.setCommitCheck([&c, &TableName, newId] {
                        SqlQuery saved(&c);
                        saved.setSql(QStringLiteral("SELECT id FROM ") + quoted(c.dialect(), TableName)
                                     + QStringLiteral(" WHERE id = :id"));
                        saved.paramByName(QStringLiteral("id")).setAsInteger(newId);
                        saved.open();
                        return !saved.isEmpty();
                    });
                }
                transaction.commit();
                return;
            }
        } catch (const RowsChangedMeanwhile& e) {
            besideChanged = e; // rolled back with the record's row
        } catch (const DatabaseError& e) {
            if (e.kind() != DatabaseError::Kind::Reference)
                throw;
            refused = e;
        } // rolled back: nothing stays locked while the user decides
        if (refused) {
            // a record the row refers to was deleted after the row was
            // begun (by another user): said by its name, not as a refusal
            QList<Reference> values;
            for (const Field* f : fields)
                values.append({f->fieldName(), f->value()});
            if (std::optional<ReferenceDeletedMeanwhile> gone = missingReference(c, TableName, values))
                throw *gone;
            throw *refused;
        }
        if (!conflict.deleted && !besideChanged && keepStoredFollowers(DataSet, changed, expected, conflict))
            continue; // only values nobody typed were changed meanwhile
        if (conflict.deleted) {
            ShowMessageDlg(TranslateText(QStringLiteral("msgRecordDeletedMeanwhile")), mtWarning, MsgButtons::OK, 0, mbOK);
            // the row is gone: no window keeps showing it as if it were there
            DataSet.cancel();
            DataSet.refresh();
            // nor counting it (a group tree): told once the window that
            // wrote it is done, as its row may be theirs
            RunWhenWindowFree(this, [this, TableName, id] { RecordGone(TableName, id); });
            throw RecordDeletedMeanwhile();
        }
        const int answer = askAboutConflict(TableName, besideChanged ? besideChanged->Conflict : conflict);
        if (answer == msgDlgModalResult(mbYes)) {
            if (besideChanged) {
                if (besideChanged->KeepMine)
                    besideChanged->KeepMine();
            } else {
                expected = conflict.current; // his version over what is there now
                merged = true;
            }
            continue;
        }
        if (answer == msgDlgModalResult(mbNo)) {
            // the database's version replaces his; the save does not happen
            if (!inserting) {
                DataSet.cancel();
                DataSet.refresh();
                DataSet.locate(QStringLiteral("id"), id);
            }
            for (WrittenWithRecord* scope : beside) {
                if (scope->m_takeStored)
                    scope->m_takeStored();
            }
        }
        abortOperation();
    }
}

bool TdmModify::WriteRowChanges(const QString& TableName, DataSet& DataSet, RowConflict& conflict)
{
    Connection& c = connection();
    QList<Field*> changed;
    QList<QVariant> expected;
    for (int i = 0; i < DataSet.fieldCount(); ++i) {
        Field& f = DataSet.field(i);
        if ((f.tag() & kWrittenFieldTag) && f.oldValue() != f.value()) {
            changed.append(&f);
            expected.append(fieldvalue::toStorage(f.dataType(), f.oldValue()).value_or(QVariant()));
        }
    }
    if (changed.isEmpty())
        return true;
    checkTextLengths(c, TableName, changed);
    return updateRecord(TableName, DataSet, changed, expected, {}, conflict);
}

ReferenceDeletedMeanwhile::ReferenceDeletedMeanwhile(QString column, QString table, qint64 id, QString caption)
    : ReferenceDeletedMeanwhile(TranslateText(QStringLiteral("msgReferenceDeletedMeanwhile"), caption),
                                std::move(column), std::move(table), id, std::move(caption))
{
}

ReferenceDeletedMeanwhile::ReferenceDeletedMeanwhile(QString message, QString column, QString table, qint64 id,
                                                     QString caption)
    : Refusal(std::move(message))
    , Column(std::move(column))
    , Table(std::move(table))
    , Id(id)
    , Caption(std::move(caption))
{
}

ReferenceDeletedMeanwhile ReferenceDeletedMeanwhile::NamedAs(const QString& Listed) const
{
    if (Listed.trimmed().isEmpty())
        return *this;
    return ReferenceDeletedMeanwhile(TranslateText(QStringLiteral("msgListedReferenceDeletedMeanwhile"), Listed, Caption),
                                     Column, Table, Id, Caption);
}

RowsChangedMeanwhile::RowsChangedMeanwhile(RowConflict conflict, std::function<void()> keepMine)
    : Error(TranslateText(QStringLiteral("msgValuesChangedMeanwhile"), conflict.fields.join(QStringLiteral(", "))))
    , Conflict(std::move(conflict))
    , KeepMine(std::move(keepMine))
{
}

WrittenWithRecord::WrittenWithRecord(DataSet& data, std::function<void()> write, std::function<void()> takeStored)
    : m_data(data)
    , m_write(std::move(write))
    , m_takeStored(std::move(takeStored))
{
    if (dmModify) {
        m_outer = dmModify->m_withRecord;
        dmModify->m_withRecord = this;
    }
}

FollowedWithRecord::FollowedWithRecord(DataSet& data, std::function<bool(const Field&)> follows)
    : m_data(data)
    , m_follows(std::move(follows))
{
    if (dmModify) {
        m_outer = dmModify->m_followed;
        dmModify->m_followed = this;
    }
}

FollowedWithRecord::~FollowedWithRecord()
{
    if (dmModify && dmModify->m_followed == this)
        dmModify->m_followed = m_outer;
}

bool TdmModify::keepStoredFollowers(DataSet& data, QList<Field*>& changed, QList<QVariant>& expected,
                                    RowConflict& conflict)
{
    const auto followed = [&](const Field& f) {
        for (FollowedWithRecord* scope = m_followed; scope; scope = scope->m_outer) {
            if (&scope->m_data == &data && scope->m_follows && scope->m_follows(f))
                return true;
        }
        return false;
    };
    bool kept = false;
    for (qsizetype i = changed.size() - 1; i >= 0; --i) {
        Field* f = changed.at(i);
        if (!conflict.fields.contains(f->fieldName()) || !followed(*f))
            continue;
        // the value stored by someone else stays, and is what the row shows
        const QVariant stored = i < conflict.current.size() ? conflict.current.at(i) : QVariant();
        const bool readOnly = f->isReadOnly();
        f->setReadOnly(false);
        try {
            f->setValue(stored);
        } catch (...) {
            f->setReadOnly(readOnly);
            throw;
        }
        f->setReadOnly(readOnly);
        changed.removeAt(i);
        expected.removeAt(i);
        if (i < conflict.current.size())
            conflict.current.removeAt(i);
        conflict.fields.removeAll(f->fieldName());
        kept = true;
    }
    // what remains changed meanwhile is still the user's to decide
    return kept && conflict.fields.isEmpty();
}

WrittenWithRecord::~WrittenWithRecord()
{
    if (dmModify && dmModify->m_withRecord == this)
        dmModify->m_withRecord = m_outer;
}

const QHash<QString, int>& TdmModify::columnSizes(const Connection& connection, const QString& table,
                                                 const QStringList& columns)
{
    if (m_sizesConnection != &connection) {
        m_columnSizes.clear();
        m_columnsSeen.clear();
        m_sizesConnection = &connection;
    }
    const QString key = table.toLower();
    const auto known = [&](const QString& column) { return m_columnsSeen.value(key).contains(column.toLower()); };
    // read again when a column was added since (additional information fields)
    if (!std::all_of(columns.cbegin(), columns.cend(), known)) {
        static const QRegularExpression kSize(QStringLiteral("\\(\\s*(\\d+)\\s*\\)"));
        SqlQuery read(const_cast<Connection*>(&connection));
        read.setObjectName(QStringLiteral("qrColumnSizes"));
        read.setSql(connection.dialect().columnTypesStatement());
        read.paramByName(QStringLiteral("table")).setAsString(table);
        read.open();
        QHash<QString, int> sizes;
        QStringList seen;
        for (read.first(); !read.eof(); read.next()) {
            const QString name = read.fieldByName(QStringLiteral("name")).asString().toLower();
            const QString type = read.fieldByName(QStringLiteral("type")).asString();
            seen << name;
            const QRegularExpressionMatch size = kSize.match(type);
            const bool text = type.startsWith(QLatin1String("TEXT"), Qt::CaseInsensitive)
                              || type.startsWith(QLatin1String("VARCHAR"), Qt::CaseInsensitive)
                              || type.startsWith(QLatin1String("CHAR"), Qt::CaseInsensitive);
            if (text && size.hasMatch())
                sizes.insert(name, size.captured(1).toInt());
        }
        m_columnSizes.insert(key, sizes);
        m_columnsSeen.insert(key, seen);
    }
    return m_columnSizes[key];
}

namespace {

// The user shortens it and saves again: a plain message wherever it is caught.
void refuseLongerThan(int size, const QString& text, const QString& caption)
{
    if (size <= 0)
        return;
    // the server counts characters, a pair of surrogates as one
    const qsizetype length = columnCharacters(text);
    if (length > size)
        throw Refusal(TranslateText(QStringLiteral("msgFieldValueTooLongReason"), caption, length, size),
                      TranslateText(QStringLiteral("msgShortenAndSaveAgain")));
}

} // namespace

void TdmModify::checkTextLengths(const Connection& connection, const QString& table, const QList<Field*>& fields)
{
    QStringList columns;
    for (const Field* f : fields)
        columns << f->fieldName();
    const QHash<QString, int>& sizes = columnSizes(connection, table, columns);
    for (const Field* f : fields) {
        if (!f->isNull())
            refuseLongerThan(sizes.value(f->fieldName().toLower(), 0), f->asString(), TranslateText(f->fieldName()));
    }
}

void TdmModify::CheckTextLength(const QString& TableName, const QString& Column, const QString& Text,
                                const QString& Caption)
{
    const QHash<QString, int>& sizes = columnSizes(connection(), TableName, {Column});
    refuseLongerThan(sizes.value(Column.toLower(), 0), Text, Caption);
}

bool TdmModify::insertShapeIs(const Connection& connection, const QString& table, const QList<Field*>& fields) const
{
    if (m_insertConnection != &connection || m_insertTable != table || m_insertNames.size() != fields.size()
        || m_insertSql != m_qrInsert->sql())
        return false;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (m_insertNames.at(i) != fields.at(i)->fieldName())
            return false;
    }
    return true;
}

void TdmModify::insertRecord(const Connection& connection, const QString& table, DataSet& data,
                             const QList<Field*>& fields, const ParamsCallback& callback)
{
    // A form saves the same table with the same fields again and again: the
    // text, its parameter list and the description are built once for them.
    if (!insertShapeIs(connection, table, fields)) {
        const SqlDialect& dialect = connection.dialect();
        QString columns, values, columnsText;
        QStringList names;
        for (const Field* f : fields) {
            if (!columns.isEmpty()) {
                columns += QStringLiteral(", ");
                values += QStringLiteral(", ");
                columnsText += QStringLiteral(", ");
            }
            columns += quoted(dialect, f->fieldName());
            values += u':' + f->fieldName();
            columnsText += u'[' + f->fieldName() + u']'; // the bracketed list is the description
            names.append(f->fieldName());
        }
        // the identity comes back with the insert where the engine can return it
        const QString sql = QStringLiteral("INSERT INTO ") + quoted(dialect, table) + QStringLiteral(" (") + columns
                            + QStringLiteral(") VALUES (") + values + u')' + dialect.returningIdentity(QStringLiteral("id"));
        m_insertConnection = nullptr; // until the text below is in place
        if (sql != m_qrInsert->sql()) // every parameter gets its value below
            m_qrInsert->setSql(sql);
        m_insertSql = sql;
        m_insertTable = table;
        m_insertNames = names;
        m_insertColumns = columnsText;
        m_insertConnection = &connection;
    }
    Params& params = m_qrInsert->params();
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const Field* f = fields.at(i);
        // the parameters stand in the fields' order; a name used twice is one
        Param& p = i < params.count() && params.at(int(i)).name() == f->fieldName() ? params.at(int(i))
                                                                                   : m_qrInsert->paramByName(f->fieldName());
        if (!p.hasDataType() || p.dataType() != f->dataType())
            p.setDataType(f->dataType());
        SetParamFromField(p, *f);
    }
    if (callback)
        callback(params);
    m_qrInsert->execSql();
    // read at once: the change-log row is an insert of its own
    const qint64 id = dmConnection->GetIdentity();
    storeNewId(data, id);
    WriteChangeLog(table, ChangeLogActionInsert, id, m_insertColumns);
    notifyUpdate(table, ChangeLogActionInsert, id);
}

bool TdmModify::updateRecord(const QString& table, DataSet& data, const QList<Field*>& fields,
                             const QList<QVariant>& expected, const ParamsCallback& callback, RowConflict& conflict)
{
    const SqlDialect& dialect = m_cmdExec->connection()->dialect();
    // equal, Null to Null included
    const QString same = dialect.isServer() ? QStringLiteral(" IS NOT DISTINCT FROM :") : QStringLiteral(" IS :");
    QString assignments;
    QString unchanged;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const Field* f = fields.at(i);
        if (!assignments.isEmpty())
            assignments += QStringLiteral(", ");
        assignments += quoted(dialect, f->fieldName()) + QStringLiteral(" = :") + f->fieldName();
        if (!(f->tag() & kWriteOnlyFieldTag)) // never read, so nothing to compare with
            unchanged += QStringLiteral(" AND ") + quoted(dialect, f->fieldName()) + same + QStringLiteral("was_%1").arg(i);
    }
    const QString head = QStringLiteral("UPDATE ") + quoted(dialect, table) + QStringLiteral(" SET ") + assignments
                         + QStringLiteral(" WHERE id = :id");
    const qint64 id = data.fieldByName(QStringLiteral("id")).asInteger();
    const auto run = [&](const QString& sql, bool guarded) {
        if (sql != m_cmdExec->sql()) // every parameter gets its value below
            m_cmdExec->setSql(sql);
        // The parameters stand in the order the text above names them: the
        // new values, the id, then the values as read. Each is taken by its
        // place when its name agrees, else looked up by name.
        Params& params = m_cmdExec->params();
        int next = 0;
        const auto param = [&](const QString& name) -> Param& {
            const int at = next++;
            if (at < params.count() && params.at(at).name().compare(name, Qt::CaseInsensitive) == 0)
                return params.at(at);
            return m_cmdExec->paramByName(name);
        };
        for (const Field* f : fields)
            SetParamFromField(param(f->fieldName()), *f);
        param(QStringLiteral("id")).setAsInteger(id);
        if (guarded) {
            for (qsizetype i = 0; i < fields.size(); ++i) {
                if (!(fields.at(i)->tag() & kWriteOnlyFieldTag))
                    param(QStringLiteral("was_%1").arg(i)).setValue(expected.at(i));
            }
        }
        if (callback)
            callback(m_cmdExec->params());
        return m_cmdExec->execSql();
    };
    if (run(head + unchanged, true) == 0) {
        // not the row that was read: gone, changed, or the same values only
        // spelled otherwise by the engine (then written as it stands, locked)
        if (!readConflict(table, id, fields, expected, conflict))
            return false;
        run(head, false);
    }
    QString description;
    for (const Field* f : fields)
        description += ChangedFieldText(*f);
    WriteChangeLog(table, ChangeLogActionUpdate, id, description);
    notifyUpdate(table, ChangeLogActionUpdate, id);
    return true;
}

bool TdmModify::readConflict(const QString& table, qint64 id, const QList<Field*>& fields, const QList<QVariant>& expected,
                             RowConflict& conflict)
{
    Connection& c = connection();
    const SqlDialect& dialect = c.dialect();
    const QStringList& columns = m_columnsSeen.value(table.toLower());
    const bool stamped = columns.contains(QStringLiteral("recordmodifier_id")) && columns.contains(QStringLiteral("editdate"));
    QString select = QStringLiteral("SELECT id");
    for (const Field* f : fields)
        select += QStringLiteral(", ") + quoted(dialect, f->fieldName());
    if (stamped)
        select += QStringLiteral(", RecordModifier_id AS was_modifier, EditDate AS was_edited");
    select += QStringLiteral(" FROM ") + quoted(dialect, table) + QStringLiteral(" WHERE id = :id");
    if (dialect.isServer())
        select += QStringLiteral(" FOR UPDATE"); // as it is now until the transaction ends
    SqlQuery row(&c);
    row.setObjectName(QStringLiteral("qrChangedRow"));
    row.setSql(select);
    row.paramByName(QStringLiteral("id")).setAsInteger(id);
    row.open();
    if (row.isEmpty()) {
        conflict.deleted = true;
        return false;
    }
    // compared as the form's fields hold them: a date read back as text of
    // another spelling, a number of another width are the same value
    const auto sameValue = [](FieldType type, const QVariant& a, const QVariant& b) {
        const QVariant x = fieldvalue::typed(type, a);
        const QVariant y = fieldvalue::typed(type, b);
        if (x.isNull() || y.isNull())
            return x.isNull() == y.isNull();
        if (x.typeId() == QMetaType::Double || y.typeId() == QMetaType::Double) {
            const double p = x.toDouble();
            const double q = y.toDouble();
            return std::fabs(p - q) <= 1e-9 * std::max({1.0, std::fabs(p), std::fabs(q)});
        }
        return x == y;
    };
    const auto isStamp = [](const QString& name) {
        return name.compare(QLatin1String("RecordModifier_id"), Qt::CaseInsensitive) == 0
               || name.compare(QLatin1String("EditDate"), Qt::CaseInsensitive) == 0;
    };
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QVariant& now = row.field(int(i) + 1).storedValue();
        conflict.current.append(now);
        // a column that already holds what is written loses nothing by it;
        // the stamps always tell that somebody saved the row meanwhile
        const Field& f = *fields.at(i);
        if (!(f.tag() & kWriteOnlyFieldTag) && !sameValue(f.dataType(), now, expected.at(i))
            && (isStamp(f.fieldName())
                || !sameValue(f.dataType(), now, fieldvalue::toStorage(f.dataType(), f.value()).value_or(QVariant()))))
            conflict.fields.append(fields.at(i)->fieldName());
    }
    if (conflict.fields.isEmpty())
        return true;
    // who: the row's own stamp when the change stamped it; else the change
    // log of a table without stamps; else nobody the program can name
    const bool stampChanged = std::any_of(conflict.fields.cbegin(), conflict.fields.cend(), isStamp);
    if (stamped && stampChanged) {
        conflict.modifierId = row.fieldByName(QStringLiteral("was_modifier")).value();
        conflict.modifiedAt = row.fieldByName(QStringLiteral("was_edited")).value();
    } else if (!stamped) {
        // the change log knows, where it is kept
        SqlQuery logged(&c);
        logged.setObjectName(QStringLiteral("qrChangedRowLog"));
        logged.setSql(QStringLiteral("SELECT Contact_id, DateDone FROM cm_ChangeLog WHERE TableName = :tablename "
                                     "AND Subj_id = :id ORDER BY id DESC ")
                      + dialect.limitClause(1));
        logged.paramByName(QStringLiteral("tablename")).setAsString(table);
        logged.paramByName(QStringLiteral("id")).setAsInteger(id);
        logged.open();
        if (!logged.isEmpty()) {
            conflict.modifierId = logged.field(0).value();
            conflict.modifiedAt = logged.field(1).value();
        }
    }
    return false;
}

int TdmModify::AskRowChangedMeanwhile(const QString& TableName, const RowConflict& conflict)
{
    return askAboutConflict(TableName, conflict);
}

int TdmModify::askAboutConflict(const QString& table, const RowConflict& conflict)
{
    QString who = TranslateText(QStringLiteral("msgSomeoneElse"));
    if (!conflict.modifierId.isNull() && conflict.modifierId.toLongLong() > 0) {
        SqlQuery contact(&connection());
        contact.setObjectName(QStringLiteral("qrChangedRowBy"));
        contact.setSql(QStringLiteral("SELECT Name FROM cm_Contact WHERE id = :id"));
        contact.paramByName(QStringLiteral("id")).setAsInteger(conflict.modifierId.toLongLong());
        contact.open();
        if (!contact.isEmpty())
            who = contact.field(0).asString();
        if (conflict.modifierId.toLongLong() == CurrentWriterSession().CurrentUserID)
            who = TranslateText(QStringLiteral("msgYouInAnotherWindow"), who);
    }
    if (conflict.modifiedAt.isValid()) {
        const QDateTime at = conflict.modifiedAt.toDateTime();
        if (at.isValid())
            who += QStringLiteral(" (") + QLocale().toString(at, QLocale::ShortFormat) + u')';
    }
    Q_UNUSED(table);
    return ShowMessageDlg(TranslateText(QStringLiteral("msgRecordChangedMeanwhile"), who), mtConfirmation,
                          MsgButtons::YesNoCancel, 0, mbCancel);
}

void TdmModify::showStoredRow(const QString& table, DataSet& data, const QList<Field*>& mine)
{
    Connection& c = connection();
    SqlQuery row(&c);
    row.setObjectName(QStringLiteral("qrStoredRow"));
    row.setSql(QStringLiteral("SELECT * FROM ") + quoted(c.dialect(), table) + QStringLiteral(" WHERE id = :id"));
    row.paramByName(QStringLiteral("id")).setAsInteger(data.fieldByName(QStringLiteral("id")).asInteger());
    row.open();
    if (row.isEmpty())
        return;
    for (int i = 0; i < row.fieldCount(); ++i) {
        const Field& stored = row.field(i);
        Field* f = data.findField(stored.fieldName());
        // a column never read (a password) is not the window's to show
        if (!f || mine.contains(f) || (f->tag() & kWriteOnlyFieldTag) || f->fieldName().compare(QLatin1String("id"), Qt::CaseInsensitive) == 0)
            continue;
        const bool readOnly = f->isReadOnly();
        f->setReadOnly(false);
        try {
            f->setValue(stored.value());
        } catch (...) {
            f->setReadOnly(readOnly);
            throw;
        }
        f->setReadOnly(readOnly);
    }
}

void TdmModify::TableChanged(const QString& TableName)
{
    notifyUpdate(TableName, ChangeLogActionUpdate, 0);
}

void TdmModify::RecordGone(const QString& TableName, qint64 Id)
{
    // nothing of ours to commit: the lists hear of it at once
    Q_EMIT recordGone(TableName, Id);
}

void TdmModify::WriteReferring(const QString& TableName, const QList<Reference>& Values,
                               const std::function<void()>& write)
{
    try {
        write();
    } catch (const DatabaseError& error) {
        if (error.kind() != DatabaseError::Kind::Reference)
            throw;
        if (std::optional<ReferenceDeletedMeanwhile> gone = missingReference(connection(), TableName, Values))
            throw *gone;
        throw;
    }
}

std::optional<ReferenceDeletedMeanwhile> TdmModify::missingReference(Connection& connection, const QString& table,
                                                                     const QList<Reference>& values)
{
    if (m_keysConnection != &connection) {
        m_foreignKeys.clear();
        m_keysConnection = &connection;
    }
    const QString key = table.toLower();
    if (!m_foreignKeys.contains(key)) {
        SqlQuery keys(&connection);
        keys.setObjectName(QStringLiteral("qrForeignKeys"));
        keys.setSql(connection.dialect().foreignKeysStatement());
        keys.paramByName(QStringLiteral("table")).setAsString(table);
        keys.open();
        QHash<QString, std::pair<QString, QString>> references;
        for (keys.first(); !keys.eof(); keys.next())
            references.insert(keys.fieldByName(QStringLiteral("name")).asString().toLower(),
                              {keys.fieldByName(QStringLiteral("target")).asString(),
                               keys.fieldByName(QStringLiteral("target_column")).asString()});
        m_foreignKeys.insert(key, references);
    }
    const QHash<QString, std::pair<QString, QString>>& references = m_foreignKeys[key];
    const SqlDialect& dialect = connection.dialect();
    for (const auto& [name, value] : values) {
        const auto reference = references.constFind(name.toLower());
        bool number = false;
        const qint64 id = value.isNull() ? 0 : value.toLongLong(&number);
        if (reference == references.cend() || !number)
            continue;
        const auto& [target, column] = *reference;
        SqlQuery row(&connection);
        row.setObjectName(QStringLiteral("qrReferencedRow"));
        row.setSql(QStringLiteral("SELECT 1 FROM ") + quoted(dialect, target) + QStringLiteral(" WHERE ")
                   + quoted(dialect, column) + QStringLiteral(" = :id"));
        row.paramByName(QStringLiteral("id")).setAsInteger(id);
        row.open();
        if (!row.isEmpty())
            continue;
        // what the user calls it: the column's name in his language, else
        // the section the table holds, else the column's name in words; a
        // table's own name means nothing to him
        QString caption = TranslateText(name);
        if (caption == name || caption.trimmed().isEmpty()) {
            caption = FieldCaption(name);
            for (const TSectionInfo& section : Sections)
                if (section.TableName.compare(target, Qt::CaseInsensitive) == 0 && !section.Caption.isEmpty())
                    caption = section.Caption;
        }
        // the lists that show it read their rows again once the window that
        // wrote the row is done: while it is open, its row may be theirs
        RunWhenWindowFree(this, [this, target = target, id] { RecordGone(target, id); });
        return ReferenceDeletedMeanwhile(name, target, id, caption);
    }
    return std::nullopt;
}

void TdmModify::DeleteRecord(const QString& TableName, DataSet& DataSet, const QString& ErrorText)
{
    const TWriterSession session = CurrentWriterSession();
    if (!session.UserCanDeleteRecords && isProtectedDeleteTable(TableName) && !session.CurrentUserIsAdmin) {
        ShowMessageDlg(TranslateText(QStringLiteral("msgUserCantDeleteRecords")), mtWarning, MsgButtons::OK, 0, mbOK);
        abortOperation();
    }
    try {
        Connection& c = connection();
        Transaction transaction(c);
        const qint64 id = DataSet.fieldByName(QStringLiteral("id")).asInteger();
        m_cmdExec->setSql(QStringLiteral("delete from ") + quoted(c.dialect(), TableName)
                          + QStringLiteral(" where id = :id"));
        m_cmdExec->paramByName(QStringLiteral("id")).setAsInteger(id);
        m_cmdExec->execSql();
        WriteChangeLog(TableName, ChangeLogActionDelete, id, QString());
        notifyUpdate(TableName, ChangeLogActionDelete, id);
        transaction.commit();
    } catch (const std::exception& error) {
        WriteErrorLog(errorText(error));
        ShowMessageDlg(DeleteFailureText(ErrorText, error), mtWarning, MsgButtons::OK, 0, mbOK);
        abortOperation();
    }
}

void TdmModify::WriteChangeLog(const QString& TableName, int ActionId, qint64 SubjId, const QString& Description)
{
    const TWriterSession session = CurrentWriterSession();
    if (!session.ChangeLogEnabled)
        return;
    if (!frmChangeLogOptions)
        throw Error(QStringLiteral("The change log options have not been created"));
    if (!frmChangeLogOptions->IsChangeLogged(TableName, ActionId))
        return;
    const QString sql = changeLogSql(connection().dialect());
    if (sql != m_qrChangeLog->sql())
        m_qrChangeLog->setSql(sql);
    // the text is fixed: its parameters stand in this order
    Params& params = m_qrChangeLog->params();
    const auto set = [&](int index, const QString& name, const QVariant& value, FieldType type) {
        if (index < params.count() && params.at(index).name() == name)
            SetParamValue(params.at(index), value, type);
        else
            SetCommandParam(*m_qrChangeLog, name, value, type);
    };
    set(0, QStringLiteral("Contact_id"), session.CurrentUserID, FieldType::Integer);
    set(1, QStringLiteral("tablename"), TableName, FieldType::String);
    set(2, QStringLiteral("Action_id"), ActionId, FieldType::Integer);
    set(3, QStringLiteral("Subj_id"), SubjId != 0 ? QVariant(SubjId) : QVariant(), FieldType::Integer);
    set(4, QStringLiteral("Description"), Description, FieldType::Memo);
    m_qrChangeLog->execSql();
}

void TdmModify::notifyUpdate(const QString& table, int action, qint64 id)
{
    // A client told of a row reads it through its own connection, so it hears
    // only of committed rows, never of one a failed commit took back. By then
    // the row is saved: a client's failure cannot undo it and goes to the log.
    connection().runAfterCommit([this, table, action, id] {
        Q_EMIT recordsChanged(table, action, id);
        if (id == 0)
            return; // not a row the automation clients could read
        IVLCRMConnectorEvents* sink = ConnectorEventSink();
        if (!sink)
            return;
        try {
            sink->OnUpdateRecord(table, action, id);
        } catch (const std::exception& error) {
            WriteErrorLog(QStringLiteral("OnUpdateRecord(%1, %2, %3): %4")
                              .arg(table, QString::number(action), QString::number(id), errorText(error)));
        }
    });
}

void WriteReferring(const QString& TableName, const QList<TdmModify::Reference>& Values,
                    const std::function<void()>& write)
{
    if (dmModify)
        dmModify->WriteReferring(TableName, Values, write);
    else
        write();
}

QString ChangedFieldText(const Field& field)
{
    if (field.oldValue() == field.value())
        return QString();
    // bytes (a picture) are no text: the log tells their size, never the bytes
    const QString value = field.dataType() == FieldType::Blob
                              ? (field.isNull() ? QString() : QStringLiteral("<%1 bytes>").arg(field.value().toByteArray().size()))
                              : field.asString();
    return TranslateText(field.fieldName()) + QStringLiteral(" (") + field.fieldName() + QStringLiteral(") = ") + value
           + QStringLiteral("\r\n");
}

void SetParamFromField(Param& param, const Field& field)
{
    // a blob goes over as it is stored (bytes, or the text of a memo); the
    // other types as their stored form too, which the parameter's type takes
    param.setValue(field.storedValue());
}

bool IsBlobFieldType(FieldType type)
{
    return isBlobType(type);
}

void WriteErrorLog(const QString& Text)
{
    QString line = Text;
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    line.replace(u'\n', u' ');
    QSaveFile file(logsDir() + QStringLiteral("ErrorLog.txt"));
    if (!file.open(QIODevice::WriteOnly) || file.write(line.toUtf8() + "\r\n") < 0 || !file.commit())
        // the failure being logged is reported to the user anyway; this one must not hide it
        qWarning("Cannot write the error log %s: %s", qPrintable(file.fileName()), qPrintable(file.errorString()));
}

} // namespace vcrm

#include "moc_TdmModify.cpp"
