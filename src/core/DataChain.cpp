/*
 * Builds the query, client dataset and data source behind a list, and wires the handlers that
 * write its edited rows back. Opening the client dataset first runs the before-open handler, which
 * gives the provider its connection and then runs the chain's own step; the after-open handler
 * marks the written fields again. A post goes to dmModify's SaveRecord and a delete to its
 * DeleteRecord, with the caller's hooks run around them. Wiring also adds to one program-wide list
 * of required columns, which RequiredWriterColumns hands out as a copy.
 */
#include "core/DataChain.h"

#include "core/TdmConnection.h"
#include "core/TdmModify.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"

#include <algorithm>

namespace vcrm {

DataChain MakeDataChain(QObject* owner, const QString& name, const QString& sql, bool withSource)
{
    DataChain chain;
    chain.qr = new SqlQuery(owner);
    chain.qr->setObjectName(QStringLiteral("qr") + name);
    chain.qr->setSql(sql);
    chain.cd = new ClientDataSet(owner);
    chain.cd->setObjectName(QStringLiteral("cd") + name);
    chain.cd->setProvider(chain.qr);
    if (withSource) {
        chain.ds = new DataSource(chain.cd, owner);
        chain.ds->setObjectName(QStringLiteral("ds") + name);
    }
    // An empty step still installs the handler, so a chain whose module sets no step of its own
    // gets its connection on opening.
    SetChainBeforeOpen(chain, {});
    return chain;
}

void PrepareChainProvider(SqlQuery& provider, const std::function<void(SqlQuery& provider)>& step)
{
    if (!dmConnection)
        throw Error(QStringLiteral("No database connection for %1").arg(provider.objectName()));
    provider.setConnection(&dmConnection->ADOConnection());
    if (step)
        step(provider);
}

void SetChainBeforeOpen(const DataChain& chain, std::function<void(SqlQuery& provider)> step)
{
    // The handler keeps the bare provider pointer, not the chain, which may be a local of the
    // caller; the provider must therefore live as long as the client dataset can be opened.
    SqlQuery* provider = chain.qr;
    chain.cd->setBeforeOpen(
        [provider, step = std::move(step)](DataSet&) { PrepareChainProvider(*provider, step); });
}

namespace {

// the dataset's property that holds the table its rows are stored in
constexpr const char* kWrittenTableProperty = "writtenTable";

struct WrittenEntry
{
    QString name;
    bool required = false;
    bool sized = false;
    int size = 0;
};

// "Name", "Name!" (required), "Name:40" (size), "Name!40" (both)
WrittenEntry parseWrittenEntry(const QString& entry)
{
    // "Name!40" has its mark at 4: the name is the 4 characters before it, "!" makes it required,
    // and "40" is read as the size. "Name!" leaves nothing to read, so sized stays false and no
    // size is applied.
    WrittenEntry e;
    // a plain scan: every opening of a list parses its entries again
    const auto found = std::find_if(entry.cbegin(), entry.cend(), [](QChar c) { return c == u'!' || c == u':'; });
    const qsizetype mark = found == entry.cend() ? -1 : qsizetype(found - entry.cbegin());
    e.name = mark < 0 ? entry : entry.left(mark);
    e.required = mark >= 0 && entry.at(mark) == u'!';
    e.size = mark < 0 ? 0 : entry.mid(mark + 1).toInt(&e.sized);
    // An empty rest after the mark is accepted, but a rest that is no number is not: "Name:4x" and
    // "Name:40!" throw, as does ":40" for its missing name.
    if (e.name.isEmpty() || (mark >= 0 && !e.sized && !entry.mid(mark + 1).isEmpty()))
        throw Error(QStringLiteral("Malformed written-field entry: %1").arg(entry));
    return e;
}

QList<TRequiredColumn>& requiredColumns()
{
    static QList<TRequiredColumn> columns;
    return columns;
}

void noteRequiredColumns(const QString& Table, const QStringList& Written)
{
    QList<TRequiredColumn>& columns = requiredColumns();
    for (const QString& entry : Written) {
        const WrittenEntry e = parseWrittenEntry(entry);
        if (!e.required)
            continue;
        // Table and field are compared without regard to case, so wiring the same writer again, as
        // when a module is created twice, adds no second entry.
        const bool known = std::any_of(columns.cbegin(), columns.cend(), [&](const TRequiredColumn& c) {
            return c.Table.compare(Table, Qt::CaseInsensitive) == 0 && c.Field.compare(e.name, Qt::CaseInsensitive) == 0;
        });
        if (!known)
            columns.append({Table, e.name});
    }
}

} // namespace

void MarkWrittenFields(DataSet& data, const QStringList& fields)
{
    for (const QString& entry : fields) {
        const WrittenEntry e = parseWrittenEntry(entry);
        Field* f = data.findField(e.name);
        if (!f)
            continue;
        // Or-ing the flag in keeps whatever other bits the tag holds, and makes marking a field
        // again harmless.
        f->setTag(f->tag() | kWrittenFieldTag);
        if (e.required)
            f->setRequired(true);
        if (e.sized)
            f->setSize(e.size);
    }
}

QList<TRequiredColumn> RequiredWriterColumns()
{
    return requiredColumns();
}

void NoteWrittenTable(DataSet& data, const QString& Table)
{
    data.setProperty(kWrittenTableProperty, Table);
}

QString WrittenTable(const DataSet& data)
{
    return data.property(kWrittenTableProperty).toString();
}

void WireRecordWriter(ClientDataSet& data, const QString& Table, const QStringList& Written,
                      const QString& DeleteKey, const WriterHooks& hooks)
{
    // Marks the fields the dataset already has; the after-open handler below repeats this at each
    // opening.
    MarkWrittenFields(data, Written);
    noteRequiredColumns(Table, Written);
    NoteWrittenTable(data, Table);
    data.setAfterOpen([Written](DataSet& d) { MarkWrittenFields(d, Written); });
    data.setBeforePost([Table, hooks](DataSet& d) {
        if (hooks.BeforeSave)
            hooks.BeforeSave(d);
        // Taken after BeforeSave but before the write, and captured by value, so AfterSave learns
        // what the row was when the save began.
        const bool inserting = d.state() == DataSet::State::Insert;
        TdmModify::ParamsCallback params;
        if (hooks.SaveParams)
            params = [&d, &hooks](Params& p) { hooks.SaveParams(d, p); };
        // what the hook writes (the record's rights) is saved with the row or not at all
        TdmModify::AlsoWriteCallback alsoWrite;
        if (hooks.AfterSave)
            alsoWrite = [&d, &hooks, inserting] { hooks.AfterSave(d, inserting); };
        dmModify->SaveRecord(Table, d, params, alsoWrite);
    });
    data.setBeforeDelete([Table, DeleteKey, hooks](DataSet& d) {
        if (hooks.BeforeDelete)
            hooks.BeforeDelete(d);
        // The text is made before the delete, while DeleteText can still read the row. An
        // exception here leaves AfterDelete unrun.
        dmModify->DeleteRecord(Table, d, hooks.DeleteText ? hooks.DeleteText(d) : TranslateText(DeleteKey));
        if (hooks.AfterDelete)
            hooks.AfterDelete(d);
    });
}

} // namespace vcrm
