/*
 * Lets scripts drive a DataSet through a wrapper object that looks the dataset up again on each
 * call. A table maps each dataset to its wrapper, so the same dataset handed out twice gives
 * scripts the same object. The forwarding calls go through requireDataSet(), which turns a
 * destroyed dataset into an Error before anything is touched. Fields are handed out as wrappers
 * too, cached by lower-case name, while FieldValues reads and writes the field directly.
 */
#include "platform/script/ScriptDataSet.h"
#include "platform/i18n/TranslateText.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/script/ScriptField.h"
#include "platform/script/ScriptMeta.h"
#include "platform/script/ScriptRegistry.h"
#include "platform/util/Error.h"

namespace vcrm {

namespace {

// The one wrapper of each live dataset. Only the main thread touches
// datasets, and so this table.
QHash<const DataSet*, ScriptDataSet*>& wrappers()
{
    // Built on first use, so it does not depend on the order in which static objects are set up.
    static QHash<const DataSet*, ScriptDataSet*> table;
    return table;
}

// Folds Locate's options into one bit mask. A set arrives as a list and a sum as a number:
// [loCaseInsensitive, loPartialKey] gives 1 | 2 = 3, the same as passing 3. An invalid variant
// leaves the mask at 0, which means no options.
DataSet::LocateOptions locateOptions(const QVariant& options)
{
    int bits = 0;
    if (options.typeId() == QMetaType::QVariantList) {
        // Joined with OR rather than added, so a repeated option does no harm: [1, 1] stays 1,
        // where a sum would give 2 and select loPartialKey.
        for (const QVariant& item : options.toList())
            bits |= item.toInt();
    } else if (options.isValid()) {
        bits = options.toInt();
    }
    DataSet::LocateOptions out;
    if (bits & ScriptDataSet::loCaseInsensitive)
        out |= DataSet::CaseInsensitive;
    if (bits & ScriptDataSet::loPartialKey)
        out |= DataSet::PartialKey;
    return out;
}

} // namespace

// The dataset must not be null; of() checks that before it comes here. The display name is copied
// now because a destroyed dataset can no longer be asked for it.
ScriptDataSet::ScriptDataSet(DataSet* dataSet)
    : m_dataSet(dataSet)
    , m_name(dataSet->displayName())
{
}

ScriptDataSet::~ScriptDataSet()
{
    // a script-owned wrapper goes before its dataset (a child, deleted after this)
    if (m_dataSet) {
        // The entry goes only if it still points to this wrapper. When the dataset died first,
        // m_dataSet is already null and the destroyed handler has removed the entry.
        auto it = wrappers().find(m_dataSet.data());
        if (it != wrappers().end() && it.value() == this)
            wrappers().erase(it);
    }
}

ScriptDataSet* ScriptDataSet::of(DataSet* dataSet)
{
    if (!dataSet)
        return nullptr;
    // value() gives nullptr for a dataset that has no entry yet, which leads on to making one.
    if (ScriptDataSet* known = wrappers().value(dataSet))
        return known;
    auto* wrapper = new ScriptDataSet(dataSet);
    wrappers().insert(dataSet, wrapper);
    // Released later, not at once: the dataset may go while a call on the
    // wrapper runs. Until then the wrapper answers with a script error.
    connect(dataSet, &QObject::destroyed, wrapper, [wrapper, dataSet] {
        // The captured pointer serves only as a key here, since the dataset behind it is being
        // destroyed. The entry must go at once: a new dataset may get the same address and would
        // otherwise be given this dead wrapper.
        wrappers().remove(dataSet);
        wrapper->deleteLater();
    });
    return wrapper;
}

QObject* ScriptDataSet::forScript(QObject* object)
{
    if (auto* dataSet = qobject_cast<DataSet*>(object))
        return of(dataSet);
    return object;
}

// A null object fails both casts and gives nullptr. The const_cast is needed because callers get a
// dataset they may change, whichever way they reached it.
DataSet* ScriptDataSet::dataSetOf(const QObject* object)
{
    if (auto* wrapper = qobject_cast<const ScriptDataSet*>(object))
        return wrapper->dataSet();
    return qobject_cast<DataSet*>(const_cast<QObject*>(object));
}

DataSet* ScriptDataSet::dataSetOf(const QVariant& value)
{
    // The type flag is checked before the raw storage is read as an object pointer. A number, a
    // string or an invalid variant stops here instead of being taken for an address.
    if (!(value.metaType().flags() & QMetaType::PointerToQObject))
        return nullptr;
    return dataSetOf(*static_cast<QObject* const*>(value.constData()));
}

QVariant ScriptDataSet::scriptOwned(std::unique_ptr<DataSet> dataSet)
{
    // Needs a dataset that is not null. The wrapper is made while the unique_ptr still owns the
    // dataset, so an exception in of() leaks nothing; only then does ownership pass to the wrapper
    // as parent.
    ScriptDataSet* wrapper = of(dataSet.get());
    dataSet.release()->setParent(wrapper);
    script::markScriptOwned(wrapper);
    return QVariant::fromValue<QObject*>(wrapper);
}

void ScriptDataSet::registerClasses(ScriptRegistry& registry)
{
    registry.addClass(ScriptDataSet::staticMetaObject);
    registry.addClass(ScriptField::staticMetaObject);
}

DataSet* ScriptDataSet::dataSet() const
{
    return m_dataSet.data();
}

// The reference is meant for the call at hand. Fetch it anew each time rather than keeping it,
// because the dataset may be destroyed between two script statements.
DataSet& ScriptDataSet::requireDataSet() const
{
    if (!m_dataSet)
        throw Error(TranslateText(QStringLiteral("The dataset \"%1\" no longer exists")).arg(m_name));
    return *m_dataSet;
}

// --- properties

bool ScriptDataSet::active() const
{
    return requireDataSet().isActive();
}

void ScriptDataSet::setActive(bool active)
{
    requireDataSet().setActive(active);
}

ScriptDataSet::DataSetState ScriptDataSet::state() const
{
    // Each state is mapped by name, so the two enumerations need not share their numeric values. A
    // new state in the data layer needs a case here, or scripts see it as dsInactive.
    switch (requireDataSet().state()) {
    case DataSet::State::Inactive: return dsInactive;
    case DataSet::State::Browse: return dsBrowse;
    case DataSet::State::Edit: return dsEdit;
    case DataSet::State::Insert: return dsInsert;
    }
    return dsInactive;
}

bool ScriptDataSet::eof() const
{
    return requireDataSet().eof();
}

bool ScriptDataSet::bof() const
{
    return requireDataSet().bof();
}

int ScriptDataSet::recordCount() const
{
    return requireDataSet().recordCount();
}

int ScriptDataSet::recNo() const
{
    return requireDataSet().recNo();
}

void ScriptDataSet::setRecNo(int recNo)
{
    requireDataSet().setRecNo(recNo);
}

int ScriptDataSet::fieldCount() const
{
    return requireDataSet().fieldCount();
}

bool ScriptDataSet::modified() const
{
    return requireDataSet().isModified();
}

QString ScriptDataSet::filter() const
{
    return requireDataSet().filter();
}

void ScriptDataSet::setFilter(const QString& text)
{
    requireDataSet().setFilter(text);
}

bool ScriptDataSet::filtered() const
{
    return requireDataSet().isFiltered();
}

void ScriptDataSet::setFiltered(bool filtered)
{
    requireDataSet().setFiltered(filtered);
}

bool ScriptDataSet::controlsDisabled() const
{
    return requireDataSet().controlsDisabled();
}

QString ScriptDataSet::name() const
{
    // Does not throw for a destroyed dataset, unlike the other properties: it falls back to the
    // name copied at construction.
    return m_dataSet ? m_dataSet->displayName() : m_name;
}

// --- methods

void ScriptDataSet::Open()
{
    requireDataSet().open();
}

void ScriptDataSet::Close()
{
    requireDataSet().close();
}

void ScriptDataSet::Refresh()
{
    requireDataSet().refresh();
}

void ScriptDataSet::First()
{
    requireDataSet().first();
}

void ScriptDataSet::Next()
{
    requireDataSet().next();
}

void ScriptDataSet::Prior()
{
    requireDataSet().prior();
}

void ScriptDataSet::Last()
{
    requireDataSet().last();
}

int ScriptDataSet::MoveBy(int distance)
{
    return requireDataSet().moveBy(distance);
}

bool ScriptDataSet::IsEmpty() const
{
    return requireDataSet().isEmpty();
}

void ScriptDataSet::Edit()
{
    requireDataSet().edit();
}

void ScriptDataSet::Insert()
{
    requireDataSet().insert();
}

void ScriptDataSet::Append()
{
    requireDataSet().append();
}

void ScriptDataSet::Post()
{
    requireDataSet().post();
}

void ScriptDataSet::Cancel()
{
    requireDataSet().cancel();
}

void ScriptDataSet::Delete()
{
    requireDataSet().deleteRecord();
}

void ScriptDataSet::CheckBrowseMode()
{
    requireDataSet().checkBrowseMode();
}

bool ScriptDataSet::Locate(const QString& keyFields, const QVariant& keyValues)
{
    // Passes no options at all, so the data layer's own default applies.
    return requireDataSet().locate(keyFields, keyValues);
}

bool ScriptDataSet::Locate(const QString& keyFields, const QVariant& keyValues, const QVariant& options)
{
    return requireDataSet().locate(keyFields, keyValues, locateOptions(options));
}

QVariant ScriptDataSet::Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields)
{
    return requireDataSet().lookup(keyFields, keyValues, resultFields);
}

QObject* ScriptDataSet::FieldByName(const QString& name)
{
    // The name goes through the field and back, so a new wrapper gets the field's own spelling
    // rather than the script's. fieldByName() returns a reference, so this call has no nil result;
    // FindField() is the one to use for a field that may be missing.
    return fieldWrapper(requireDataSet().fieldByName(name).fieldName());
}

QObject* ScriptDataSet::FindField(const QString& name)
{
    const Field* field = requireDataSet().findField(name);
    return field ? fieldWrapper(field->fieldName()) : nullptr;
}

QObject* ScriptDataSet::Fields(int index)
{
    DataSet& ds = requireDataSet();
    // With three fields, 0 to 2 pass while -1 and 3 raise the error. A dataset without fields
    // refuses every index.
    if (index < 0 || index >= ds.fieldCount())
        throw Error(TranslateText(QStringLiteral("Field index %1 is out of range for dataset \"%2\"")).arg(index).arg(ds.displayName()));
    return fieldWrapper(ds.field(index).fieldName());
}

QVariant ScriptDataSet::FieldValues(const QString& name)
{
    return requireDataSet().fieldByName(name).value();
}

void ScriptDataSet::setFieldValues(const QString& name, const QVariant& value)
{
    // Works on the field itself, so no ScriptField is made for this kind of access.
    requireDataSet().fieldByName(name).setValue(value);
}

void ScriptDataSet::DisableControls()
{
    requireDataSet().disableControls();
}

void ScriptDataSet::EnableControls()
{
    requireDataSet().enableControls();
}

ScriptField* ScriptDataSet::fieldWrapper(const QString& name)
{
    const QString key = name.toLower();
    // operator[] adds a null entry for a new key, and the reference lets the code below fill it in
    // place. 'Name' and 'NAME' both become the key "name" and share one wrapper. The reference
    // must not be kept across another insertion, which may move the entries.
    ScriptField*& wrapper = m_fields[key];
    if (!wrapper)
        wrapper = new ScriptField(this, name);
    return wrapper;
}

} // namespace vcrm

#include "moc_ScriptDataSet.cpp"
