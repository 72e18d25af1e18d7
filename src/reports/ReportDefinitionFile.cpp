/*
 * Moves a report between a TReportDefinition, the bytes of a definition file and a row of
 * cm_Report. ReadReportDefinition and Save take a stored report out to a file; Load, which passes
 * the bytes to Read, and ImportReportDefinition bring one in. Read checks the content, while the
 * import itself only tests whether the code is taken, so a definition from outside has to come
 * through Read. The filter-set check is one shared hook, and it has to be set before Read is
 * called to have an effect.
 */
#include "reports/ReportDefinitionFile.h"

#include "core/ServiceRoutines.h"
#include "core/TdmAdmin.h"
#include "core/TdmModify.h"
#include "platform/store/FileIo.h"
#include "reports/TdmReport.h"
#include "platform/data/Field.h"
#include "platform/data/MemTable.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Transaction.h"
#include "platform/i18n/TranslateText.h"
#include "platform/report/ReportTemplate.h"
#include "platform/util/Error.h"
#include "platform/util/TextLength.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>

namespace vcrm {

namespace ReportDefinitionFile {

namespace {

// Holds the hook in a function-local static, so it is constructed on first use whatever the order
// of static initialisation; it stays empty until SetFilterSetCheck fills it.
FilterSetCheck& filterSetCheck()
{
    static FilterSetCheck check;
    return check;
}

struct Column
{
    const char* name;
    FieldType type;
    int size;
};
// Write builds its table from this list and Read demands every name in it. A column added here
// therefore makes Read refuse files written without it, unless Read is changed to allow for that.
const Column kColumns[] = {
    {"NeedFilterForm", FieldType::Integer, 0}, {"Chapter", FieldType::Integer, 0},
    {"Name", FieldType::String, 50},           {"Code", FieldType::String, 50},
    {"Description", FieldType::Memo, 0},       {"Body", FieldType::Blob, 0},
    {"IsInternal", FieldType::Integer, 0},     {"FilterSet", FieldType::Blob, 0},
};

Error fileError(const char* key)
{
    return Error(TranslateText(QString::fromLatin1(key)));
}

QString text(const DataSet& row, const char* name)
{
    return row.fieldByName(QLatin1String(name)).asString();
}

// A flag column holds 0 or 1; a Null is the column's default.
int flag(const DataSet& row, const char* name, int defaultValue)
{
    const Field& f = row.fieldByName(QLatin1String(name));
    if (f.isNull())
        return defaultValue;
    // Only 0 and 1 pass: a 2, or a value that does not convert to a number, throws with the
    // column's name, while a Null has already returned the default.
    bool ok = false;
    const int value = f.value().toInt(&ok);
    if (!ok || (value != 0 && value != 1))
        throw Error(TranslateText(QStringLiteral("msgReportFileBadValue"), QLatin1String(name)));
    return value;
}

// The size is the column's, counted as the column counts: a text the
// database holds, written to a file by the export, is read back whole.
void checkText(const QString& value, const char* name, int size, bool required)
{
    // Trimming serves the emptiness test only; the length is taken with the spaces. With size 50,
    // a text of 50 characters passes and one of 51 is refused, as is a required text of blanks.
    if ((required && value.trimmed().isEmpty()) || columnCharacters(value) > size)
        throw Error(TranslateText(QStringLiteral("msgReportFileBadValue"), QLatin1String(name)));
}

} // namespace

void SetFilterSetCheck(FilterSetCheck Check)
{
    filterSetCheck() = std::move(Check);
}

QByteArray Write(const TReportDefinition& d)
{
    MemTable table;
    QList<FieldDef> defs;
    for (const Column& c : kColumns)
        defs.append(FieldDef{QString::fromLatin1(c.name), c.type, c.size});
    table.createDataSet(defs);
    // The one row of the file; Read refuses a table with any other number of rows.
    table.insert();
    // Description, Body and FilterSet are set to Null when empty, and Read turns a Null blob back
    // into an empty byte array, so "none" survives the round trip.
    const auto set = [&](const char* name, const QVariant& value) {
        table.fieldByName(QLatin1String(name)).setValue(value);
    };
    set("NeedFilterForm", d.NeedFilterForm);
    set("Chapter", d.Chapter);
    set("Name", d.Name);
    set("Code", d.Code);
    set("Description", d.Description.isEmpty() ? QVariant() : QVariant(d.Description));
    set("Body", d.Body.isEmpty() ? QVariant() : QVariant(d.Body));
    set("IsInternal", d.IsInternal);
    set("FilterSet", d.FilterSet.isEmpty() ? QVariant() : QVariant(d.FilterSet));
    table.post();

    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    {
        // The fixed stream version keeps the encoding independent of the Qt in use, and Read sets
        // the same one. The header is six big-endian bytes, 56 52 54 50 00 01 for version 1, and
        // the table follows from the buffer's current position.
        QDataStream out(&buffer);
        out.setVersion(QDataStream::Qt_6_0);
        out << kMagic << kVersion;
    }
    table.saveToStream(buffer);
    return data;
}

TReportDefinition Read(const QByteArray& Data)
{
    // Tested here as well as in Load, since Read can be given bytes that did not come from a file.
    if (Data.size() > kMaxFileSize)
        throw fileError("msgReportFileTooLarge");
    QBuffer buffer;
    buffer.setData(Data);
    buffer.open(QIODevice::ReadOnly);
    quint32 magic = 0;
    quint16 version = 0;
    {
        // The stream takes just the six header bytes from the buffer, which leaves it at the start
        // of the table for loadFromStream.
        QDataStream in(&buffer);
        in.setVersion(QDataStream::Qt_6_0);
        in >> magic >> version;
        // The status catches data shorter than the header. The magic is judged before the version,
        // because in a foreign file the version bytes mean nothing.
        if (in.status() != QDataStream::Ok || magic != kMagic)
            throw fileError("msgReportFileForeign");
    }
    // With kVersion at 1 only version 1 gets through: 2 is reported as newer, 0 as foreign.
    if (version > kVersion)
        throw fileError("msgReportFileNewer");
    if (version < 1)
        throw fileError("msgReportFileForeign");

    MemTable table;
    try {
        table.loadFromStream(buffer);
    } catch (const Error&) {
        throw fileError("msgReportFileDamaged");
    }
    // The table must end exactly where the data ends; bytes left over count as damage.
    if (!buffer.atEnd())
        throw fileError("msgReportFileDamaged");
    // Only the presence of the columns is tested, not their types, so the values are checked one
    // by one below. Additional columns are ignored.
    for (const Column& c : kColumns)
        if (!table.findField(QLatin1String(c.name)))
            throw Error(TranslateText(QStringLiteral("msgReportFileMissingColumn"), QLatin1String(c.name)));
    // No row would leave nothing to read, and a second one would be dropped without a word.
    if (table.recordCount() != 1)
        throw fileError("msgReportFileDamaged");
    table.first();

    TReportDefinition d;
    d.Name = text(table, "Name");
    d.Code = text(table, "Code");
    d.Description = text(table, "Description");
    // The 50 repeats the sizes in kColumns and in the row built by ImportReportDefinition; the
    // three have to change together.
    checkText(d.Name, "Name", 50, true);
    checkText(d.Code, "Code", 50, true);
    d.NeedFilterForm = flag(table, "NeedFilterForm", 1);
    d.IsInternal = flag(table, "IsInternal", 0);
    const Field& chapter = table.fieldByName(QStringLiteral("Chapter"));
    // Starts as true because a Null chapter skips the conversion and counts as 0, which is allowed
    // for a report that is not internal.
    bool chapterOk = true;
    d.Chapter = chapter.isNull() ? 0 : chapter.value().toInt(&chapterOk);
    if (!chapterOk || d.Chapter < 0)
        throw Error(TranslateText(QStringLiteral("msgReportFileBadValue"), QStringLiteral("Chapter")));
    // an internal report is run from its section only: it needs one
    if (d.IsInternal == 1 && d.Chapter <= 0)
        throw fileError("You must select report chapter");

    d.Body = table.fieldByName(QStringLiteral("Body")).value().toByteArray();
    if (!d.Body.isEmpty()) {
        try {
            // Called for its exception alone: the parsed result is dropped and the bytes are kept
            // as they came.
            ReportTemplate::parse(d.Body);
        } catch (const ReportTemplateError& e) {
            throw Error(TranslateText(QStringLiteral("msgReportFileBadTemplate"), e.line(), e.column(), e.reason()));
        }
    }
    d.FilterSet = table.fieldByName(QStringLiteral("FilterSet")).value().toByteArray();
    // A set of exactly 1048576 bytes still passes. The size is tested before the hook, so the hook
    // never gets a larger one.
    if (d.FilterSet.size() > kMaxFilterSetSize)
        throw fileError("msgReportFileBadFilterSet");
    if (!d.FilterSet.isEmpty() && filterSetCheck()) {
        try {
            filterSetCheck()(d.FilterSet);
        } catch (const Error& e) {
            throw Error(TranslateText(QStringLiteral("msgReportFileBadFilterSet")) + u'\n' + e.message());
        }
    }
    return d;
}

void Save(const QString& FileName, const TReportDefinition& Definition)
{
    // The bytes are complete in memory before the file is opened, so an error in Write does not
    // touch the target.
    const QByteArray data = Write(Definition);
    ChosenSaveFile file(FileName);
    // The order matters: commit is reached only after a full write, so a short write throws
    // without replacing the file.
    if (!file.open() || file.write(data) != data.size() || !file.commit())
        throw Error(TranslateText(QStringLiteral("msgCantSaveFileToDisk"), FileName));
}

TReportDefinition Load(const QString& FileName)
{
    refuseLiveDatabaseFile(FileName);
    QFile file(FileName);
    // the size is known before anything is read: a huge file is never loaded
    if (!QFileInfo(FileName).isFile() || !file.open(QIODevice::ReadOnly))
        throw Error(TranslateText(QStringLiteral("msgReportFileCantRead"), FileName));
    if (file.size() > kMaxFileSize)
        throw fileError("msgReportFileTooLarge");
    // Asks for one byte more than the limit: a file that grew after the size test yields 33554433
    // bytes and is refused by Read, not silently cut off.
    return Read(file.read(kMaxFileSize + 1));
}

} // namespace ReportDefinitionFile

namespace {
// The section code under which a user's default rights for reports are kept.
constexpr int kReportsSection = 8;
} // namespace

TReportDefinition ReadReportDefinition(TdmReport& Module, qint64 Id)
{
    // The query belongs to the module and is shared, so it is closed before the new id is bound
    // and closed again once the values are copied.
    SqlQuery& q = Module.qryReportTemplate;
    q.close();
    q.paramByName(QStringLiteral("id")).setAsInteger(Id);
    q.open();
    if (q.isEmpty())
        throw Error(TranslateText(QStringLiteral("The report %1 does not exist any more")).arg(Id));
    TReportDefinition d;
    d.Name = q.fieldByName(QStringLiteral("Name")).asString();
    d.Code = q.fieldByName(QStringLiteral("Code")).asString();
    d.Description = q.fieldByName(QStringLiteral("Description")).asString();
    d.Body = q.fieldByName(QStringLiteral("Body")).value().toByteArray();
    d.FilterSet = q.fieldByName(QStringLiteral("FilterSet")).value().toByteArray();
    d.IsInternal = q.fieldByName(QStringLiteral("IsInternal")).value().toInt();
    d.Chapter = q.fieldByName(QStringLiteral("Chapter")).value().toInt();
    const Field& need = q.fieldByName(QStringLiteral("NeedFilterForm"));
    // A Null means 1 here too, the same default that Read and the struct use.
    d.NeedFilterForm = need.isNull() ? 1 : need.value().toInt();
    q.close();
    return d;
}

qint64 ImportReportDefinition(TdmReport& Module, const TReportDefinition& d, qint64 GroupId)
{
    Connection& db = Module.connection();
    {
        // The block ends the query's life before the transaction below begins.
        SqlQuery taken(&db);
        taken.setSql(QStringLiteral("select count(*) as n from cm_Report where Code = :code"));
        taken.paramByName(QStringLiteral("code")).setAsString(d.Code);
        taken.open();
        if (taken.field(0).value().toLongLong() > 0)
            throw Error(TranslateText(QStringLiteral("A report with the code \"%1\" already exists")).arg(d.Code));
    }
    // The writer is required and its absence is reported before anything is written; dmAdmin below
    // is optional, and without it no rights are copied.
    if (!dmModify)
        throw Error(QStringLiteral("The record writer is not created"));

    // The record, its blobs and its rights share this transaction; an exception on the way skips
    // the commit at the end.
    Transaction transaction(db);
    // the list columns go through the record writer (change log, automation
    // event); the template and the filter set are written beside them, as
    // the designer writes them
    MemTable row;
    // The id has to stay the first field, because the tagging loop leaves out field 0 by its
    // position.
    row.createDataSet({FieldDef{QStringLiteral("id"), FieldType::Integer},
                       FieldDef{QStringLiteral("Name"), FieldType::String, 50},
                       FieldDef{QStringLiteral("Code"), FieldType::String, 50},
                       FieldDef{QStringLiteral("Description"), FieldType::Memo},
                       FieldDef{QStringLiteral("ReportGroup_id"), FieldType::Integer},
                       FieldDef{QStringLiteral("IsInternal"), FieldType::Integer},
                       FieldDef{QStringLiteral("Chapter"), FieldType::Integer},
                       FieldDef{QStringLiteral("NeedFilterForm"), FieldType::Integer}});
    // Tags every field but the id as one to be written; the id is not supplied here but read back
    // after the save.
    for (int i = 1; i < row.fieldCount(); ++i)
        row.field(i).setTag(kWrittenFieldTag);
    row.insert();
    row.fieldByName(QStringLiteral("Name")).setValue(d.Name);
    row.fieldByName(QStringLiteral("Code")).setValue(d.Code);
    row.fieldByName(QStringLiteral("Description")).setValue(d.Description.isEmpty() ? QVariant() : QVariant(d.Description));
    row.fieldByName(QStringLiteral("ReportGroup_id")).setValue(GroupId);
    row.fieldByName(QStringLiteral("IsInternal")).setValue(d.IsInternal);
    row.fieldByName(QStringLiteral("Chapter")).setValue(d.Chapter);
    row.fieldByName(QStringLiteral("NeedFilterForm")).setValue(d.NeedFilterForm);
    dmModify->SaveRecord(QStringLiteral("cm_Report"), row);
    // SaveRecord leaves the new key in the row; the blob update and the rights both depend on it.
    const qint64 id = row.fieldByName(QStringLiteral("id")).value().toLongLong();

    SqlQuery blobs(&db);
    blobs.setSql(QStringLiteral("update cm_Report set Body = :Body, FilterSet = :FilterSet where id = :id"));
    blobs.paramByName(QStringLiteral("Body")).setAsBlob(d.Body);
    blobs.paramByName(QStringLiteral("FilterSet")).setAsBlob(d.FilterSet);
    // Overrides the empty blob bound above, so that a missing template or filter set is stored as
    // Null.
    if (d.Body.isEmpty())
        blobs.paramByName(QStringLiteral("Body")).setNull();
    if (d.FilterSet.isEmpty())
        blobs.paramByName(QStringLiteral("FilterSet")).setNull();
    blobs.paramByName(QStringLiteral("id")).setAsInteger(id);
    blobs.execSql();
    // without rights rows a report is seen by administrators only
    if (dmAdmin)
        dmAdmin->CopyDefaultRights(QStringLiteral("cm_admReportRight"), id, kReportsSection, 0);
    transaction.commit();
    return id;
}

} // namespace vcrm
