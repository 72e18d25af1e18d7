#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;

namespace vcrm {

class ClientDataSet;
class DataSet;
class DataSource;
class Params;
class SqlQuery;

// The data modules' usual chain for one list: a provider query on the shared
// connection, the editable client dataset over it and a data source for the
// controls, named qr, cd and ds followed by the list's name. All three are
// children of the module.
struct DataChain
{
    SqlQuery* qr = nullptr;
    ClientDataSet* cd = nullptr;
    DataSource* ds = nullptr;
};

// Builds the chain. The provider takes dmConnection's connection each time
// the client dataset opens, so a module may be created before connecting.
DataChain MakeDataChain(QObject* owner, const QString& name, const QString& sql, bool withSource = true);
// What runs before the chain's client dataset opens, after its provider took
// the connection (parameters from the session, a statement decided late).
void SetChainBeforeOpen(const DataChain& chain, std::function<void(SqlQuery& provider)> step);
// What that does, for one who runs the provider's statement elsewhere (a
// background read): the provider takes the shared connection, then `step`.
void PrepareChainProvider(SqlQuery& provider, const std::function<void(SqlQuery& provider)>& step);

// Marks the written fields each time the dataset opens. Each entry is a field
// name, optionally followed by "!" (required) and/or ":" and a size:
// "Name!40", "Description", "Country_id!", "PostCode:50". Missing fields are
// skipped.
void MarkWrittenFields(DataSet& data, const QStringList& fields);

// Wires the record writer: the written fields are marked after every open;
// before post SaveRecord into Table, before delete DeleteRecord with the
// translated DeleteKey (or DeleteText when given). BeforeSave runs before the
// writer (it may change the row or abort); SaveParams gets the statement's
// parameters; AfterSave runs after the row is written, in the record's
// transaction (what it writes is saved with the row or not at all; it runs
// again when the save is retried after a question); AfterDelete after a
// successful delete.
struct WriterHooks
{
    std::function<void(DataSet&)> BeforeSave;
    std::function<void(DataSet&, Params&)> SaveParams;
    std::function<QString(DataSet&)> DeleteText;
    std::function<void(DataSet&, bool inserting)> AfterSave;
    std::function<void(DataSet&)> BeforeDelete;
    std::function<void(DataSet&)> AfterDelete;
};
void WireRecordWriter(ClientDataSet& data, const QString& Table, const QStringList& Written,
                      const QString& DeleteKey, const WriterHooks& hooks = {});

// The table a dataset's rows are stored in, noted where its writer is wired
// (WireRecordWriter notes it): a dialog opened on a row of the list first
// makes sure the row is still there. Empty when none was noted.
void NoteWrittenTable(DataSet& data, const QString& Table);
QString WrittenTable(const DataSet& data);

// A column a record writer requires ("Country_id!" of cm_City).
struct TRequiredColumn
{
    QString Table;
    QString Field;
};
// The required columns of every record writer wired in this run so far (a
// data module wires its writers when it is created), each once: where one
// names a dictionary, a database needs a row of it before the first record.
QList<TRequiredColumn> RequiredWriterColumns();

} // namespace vcrm
