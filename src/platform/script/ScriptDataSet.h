#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <memory>

namespace vcrm {

class DataSet;
class ScriptField;
class ScriptRegistry;

// A dataset as scripts see it: the cursor, the edit operations and the field
// access of the Pascal dialect (First/Next/Eof, Edit/Post,
// FieldByName('Name').AsString := ..., Fields[i], FieldValues['Name']).
//
// The data layer knows nothing of scripts: this adapter holds the dataset
// through a QPointer and forwards to it. There is one wrapper per dataset,
// made on first use and owned by this adapter (never by the dataset); it is
// released when its dataset is destroyed. A script that still holds it then
// gets a script error, never a dangling dataset. Field wrappers are made on
// demand too, one per field name (never one per row), owned by this wrapper.
//
// Exposing a dataset: the engine wraps every DataSet it meets, so a host
// simply names it or hands it out:
//     engine.setObject("cdCompany", cdCompany);                // a named object
//     Q_PROPERTY(QObject* DataSet READ ...) returning a DataSet* // becomes its wrapper
//     ScriptEngine::call("OnOpen", {QVariant::fromValue<QObject*>(ds)});
// A host routine that receives a dataset argument unwraps it with dataSetOf();
// a Q_INVOKABLE parameter typed DataSet* (or a subclass) is unwrapped by the engine.
//
// Errors of the data layer (an unknown field, a refused post, a conversion)
// reach the script as exceptions with the data layer's message; the host's
// Abort from a Before-hook passes through the script to the host. Either way
// the dataset stays as the data layer leaves it.
class ScriptDataSet : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool Active READ active WRITE setActive)
    Q_PROPERTY(DataSetState State READ state)
    Q_PROPERTY(bool Eof READ eof)
    Q_PROPERTY(bool Bof READ bof)
    Q_PROPERTY(int RecordCount READ recordCount)
    Q_PROPERTY(int RecNo READ recNo WRITE setRecNo)
    Q_PROPERTY(int FieldCount READ fieldCount)
    Q_PROPERTY(bool Modified READ modified)
    Q_PROPERTY(QString Filter READ filter WRITE setFilter)
    Q_PROPERTY(bool Filtered READ filtered WRITE setFiltered)
    Q_PROPERTY(bool ControlsDisabled READ controlsDisabled)
    Q_PROPERTY(QString Name READ name)

public:
    // The dialect's names for the dataset's states and Locate's options.
    enum DataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };
    Q_ENUM(DataSetState)
    enum LocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
    Q_ENUM(LocateOption)

    ~ScriptDataSet() override;

    // The wrapper of a dataset (made on first use); nullptr for nullptr.
    static ScriptDataSet* of(DataSet* dataSet);
    // What a script gets for a host object: a DataSet becomes its wrapper,
    // anything else stays as it is.
    static QObject* forScript(QObject* object);
    // The dataset behind a wrapper (or a DataSet itself); nullptr for anything
    // else and for a dataset that no longer exists.
    static DataSet* dataSetOf(const QObject* object);
    static DataSet* dataSetOf(const QVariant& value);
    // For a host routine that creates a dataset the script owns (a query it
    // opens and frees): the wrapper takes the dataset, and the script's Free
    // deletes both.
    static QVariant scriptOwned(std::unique_ptr<DataSet> dataSet);
    // The enum names above as constants, the two classes for the object browser.
    static void registerClasses(ScriptRegistry& registry);

    DataSet* dataSet() const; // nullptr once the dataset was destroyed
    // The dataset, or Error when it was destroyed.
    DataSet& requireDataSet() const;


    Q_INVOKABLE void Open();
    Q_INVOKABLE void Close();
    Q_INVOKABLE void Refresh();
    Q_INVOKABLE void First();
    Q_INVOKABLE void Next();
    Q_INVOKABLE void Prior();
    Q_INVOKABLE void Last();
    Q_INVOKABLE int MoveBy(int distance);
    Q_INVOKABLE bool IsEmpty() const;
    Q_INVOKABLE void Edit();
    Q_INVOKABLE void Insert();
    Q_INVOKABLE void Append();
    Q_INVOKABLE void Post();
    Q_INVOKABLE void Cancel();
    Q_INVOKABLE void Delete();
    Q_INVOKABLE void CheckBrowseMode();
    // KeyValues: one value or an array with one value per ';'-separated key
    // field; Options: a set ([loCaseInsensitive, loPartialKey]) or their sum.
    Q_INVOKABLE bool Locate(const QString& keyFields, const QVariant& keyValues);
    Q_INVOKABLE bool Locate(const QString& keyFields, const QVariant& keyValues, const QVariant& options);
    Q_INVOKABLE QVariant Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields);
    Q_INVOKABLE QObject* FieldByName(const QString& name);
    Q_INVOKABLE QObject* FindField(const QString& name); // nil when there is none
    Q_INVOKABLE QObject* Fields(int index);             // ds.Fields[i], 0-based
    Q_INVOKABLE QVariant FieldValues(const QString& name);
    Q_INVOKABLE void setFieldValues(const QString& name, const QVariant& value);
    Q_INVOKABLE void DisableControls();
    Q_INVOKABLE void EnableControls();

private:
    explicit ScriptDataSet(DataSet* dataSet);
    // property accessors (moc calls them; scripts use the property names)
    bool active() const;
    void setActive(bool active);
    DataSetState state() const;
    bool eof() const;
    bool bof() const;
    int recordCount() const;
    int recNo() const;
    void setRecNo(int recNo);
    int fieldCount() const;
    bool modified() const;
    QString filter() const;
    void setFilter(const QString& text);
    bool filtered() const;
    void setFiltered(bool filtered);
    bool controlsDisabled() const;
    QString name() const;

    ScriptField* fieldWrapper(const QString& name);

    QPointer<DataSet> m_dataSet; // not owned (unless the script owns it: then a child)
    QString m_name;              // for the error once the dataset is gone
    QHash<QString, ScriptField*> m_fields; // lower-case name -> child wrapper
};

} // namespace vcrm
