#include "platform/data/LookupReread.h"

#include "platform/data/DataErrorReporter.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"

#include <QSet>

namespace vcrm {

namespace {

// What a list remembers of the reads asked of it, kept with the list.
class RereadState : public QObject
{
public:
    explicit RereadState(DataSet* list)
        : QObject(list)
    {
        setObjectName(name());
    }
    static QString name() { return QStringLiteral("vcrmLookupRereads"); }

    quint64 readCount = 0; // the read the missing keys were looked for in
    QSet<QString> missing; // field and key of each
    bool reading = false;
};

RereadState& stateOf(DataSet& list)
{
    for (QObject* child : list.children())
        if (child->objectName() == RereadState::name())
            if (auto* state = dynamic_cast<RereadState*>(child))
                return *state;
    return *new RereadState(&list);
}

QString missingKey(const QString& keyField, const QVariant& key)
{
    return keyField.toLower() + u'\x1f' + key.toString();
}

bool lacks(const DataSet& list, const QString& keyField, const QVariant& key)
{
    return list.rowOf(keyField, key) < 0;
}

bool rereadable(const DataSet& list)
{
    return list.state() == DataSet::State::Browse && list.refreshRereads() && !list.hasEditingDetail();
}

// Reads the list again, its cursor kept on its row; false (the error
// reported) when the read failed.
bool readAgain(DataSet& list, RereadState& state, const QString& keyField)
{
    state.reading = true;
    try {
        const Field* keyOfList = list.findField(keyField);
        const QVariant current = list.isEmpty() || !keyOfList ? QVariant() : keyOfList->value();
        list.refresh();
        // the row the list stood on may have moved among the rows read
        if (!current.isNull() && current.isValid()) {
            const Field& now = list.fieldByName(keyField);
            if (list.isEmpty() || now.value() != current)
                list.locate(keyField, current);
        }
    } catch (...) {
        state.reading = false;
        reportCurrentDataError();
        return false;
    }
    state.reading = false;
    state.readCount = list.readCount();
    state.missing.clear();
    return true;
}

} // namespace

bool rereadLookupFor(DataSet& list, const QString& keyField, const QVariant& key)
{
    if (!key.isValid() || key.isNull() || !rereadable(list) || !list.findField(keyField))
        return false;
    RereadState& state = stateOf(list);
    if (state.readCount != list.readCount()) { // read again since: every key is looked for anew
        state.readCount = list.readCount();
        state.missing.clear();
    }
    const QString missing = missingKey(keyField, key);
    if (state.reading) { // the rows are the ones just read
        state.missing.insert(missing);
        return false;
    }
    if (state.missing.contains(missing))
        return false;
    if (!readAgain(list, state, keyField)) {
        state.missing.insert(missing);
        return false;
    }
    if (lacks(list, keyField, key))
        state.missing.insert(missing);
    return true;
}

bool rereadLookupWithout(DataSet& list, const QString& keyField, const QVariant& key)
{
    return list.isActive() && !lacks(list, keyField, key) && rereadLookupFor(list, keyField, key);
}

bool rereadLookup(DataSet& list, const QString& keyField)
{
    if (!rereadable(list) || !list.isActive())
        return false;
    RereadState& state = stateOf(list);
    if (state.reading)
        return false;
    return readAgain(list, state, keyField);
}

QVariant lookupRereading(DataSet& list, const QString& keyField, const QVariant& key, const QString& resultField)
{
    if (!list.isActive() || !key.isValid() || key.isNull())
        return {};
    if (lacks(list, keyField, key))
        rereadLookupFor(list, keyField, key);
    return list.lookup(keyField, key, resultField);
}

bool locateRereading(DataSet& list, const QString& keyField, const QVariant& key)
{
    if (!list.isActive() || !key.isValid() || key.isNull())
        return false;
    if (list.locate(keyField, key))
        return true;
    return rereadLookupFor(list, keyField, key) && list.locate(keyField, key);
}

} // namespace vcrm
