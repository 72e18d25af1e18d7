/*
 * Supplies the choices of additional-field lookups and keeps pick lists in step with them. User
 * dictionary values come from a query on each call, while system dictionary rows come from shared
 * lists that are opened on first use and read again only on request or when an id is missing. Both
 * functions that refresh a pick list do so through FillAddInfoLookup, so the selection is carried
 * over by id.
 */
#include "framework/addinfo/AddInfoLookups.h"

#include "core/SystemDictionaries.h"
#include "core/TdmConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/LookupReread.h"
#include "platform/data/Param.h"
#include "platform/data/SqlQuery.h"

#include <QComboBox>

namespace vcrm {

namespace {

// Returns null for an unknown number or an entry without a data set, so callers test the result
// before use. A list still closed is opened here, which lets them read its rows at once.
DataSet* systemList(int SystemDictionary)
{
    const int index = FindSystemDictionary(SystemDictionary);
    if (index < 0)
        return nullptr;
    DataSet* list = SystemDictionaries[size_t(index)].DataSet;
    if (list && !list->isActive())
        list->open();
    return list;
}

} // namespace

QList<QPair<QString, qint64>> AddInfoLookupItems(int FieldDataType, int CustomDictionary, int SystemDictionary)
{
    QList<QPair<QString, qint64>> items;
    if (FieldDataType == 5) {
        if (!dmConnection)
            return items;
        SqlQuery q(&dmConnection->ADOConnection());
        q.setSql(QStringLiteral("SELECT id, DictionaryValue FROM cm_CustomDictionaryValue "
                                "WHERE CustomDictionary_id = :id ORDER BY DictionaryValue"));
        q.paramByName(QStringLiteral("id")).setAsInteger(CustomDictionary);
        q.open();
        for (q.first(); !q.eof(); q.next())
            items.append({q.fieldByName(QStringLiteral("DictionaryValue")).asString(),
                          q.fieldByName(QStringLiteral("id")).asInteger()});
    } else if (FieldDataType == 6) {
        DataSet* list = systemList(SystemDictionary);
        const Field* id = list ? list->findField(QStringLiteral("id")) : nullptr;
        const Field* name = list ? list->findField(QStringLiteral("Name")) : nullptr;
        if (!id || !name)
            return items;
        // Rows are read by index instead of stepping through the shared list as the query loop
        // above does.
        for (int row = 0; row < list->recordCount(); ++row)
            items.append({list->storedValue(row, name->index()).toString(),
                          list->storedValue(row, id->index()).toLongLong()});
    }
    return items;
}

void FillAddInfoLookup(QComboBox* Combo, int FieldDataType, int CustomDictionary, int SystemDictionary)
{
    const QVariant chosen = Combo->currentData();
    // clear and addItem would emit currentIndexChanged for passing states. The previous blocking
    // state is put back afterwards, so a caller that had blocked the signals itself keeps them
    // blocked.
    const bool blocked = Combo->blockSignals(true);
    Combo->clear();
    Combo->addItem(QString(), QVariant());
    for (const auto& [text, id] : AddInfoLookupItems(FieldDataType, CustomDictionary, SystemDictionary))
        Combo->addItem(text, id);
    // findData gives -1 for an id that is gone, and max turns it into 0, the empty item, rather
    // than no item at all.
    Combo->setCurrentIndex(chosen.isValid() ? std::max(0, Combo->findData(chosen)) : 0);
    Combo->blockSignals(blocked);
}

void RefillAddInfoLookup(QComboBox* Combo, int FieldDataType, int CustomDictionary, int SystemDictionary)
{
    // a user dictionary's values are read from the database each time
    if (DataSet* list = FieldDataType == 6 ? systemList(SystemDictionary) : nullptr)
        rereadLookup(*list, QStringLiteral("id"));
    FillAddInfoLookup(Combo, FieldDataType, CustomDictionary, SystemDictionary);
}

int FindAddInfoLookupItem(QComboBox* Combo, int FieldDataType, int CustomDictionary, int SystemDictionary, qint64 Id)
{
    const int at = Combo->findData(Id);
    if (at >= 0 || FieldDataType != 6)
        return at;
    DataSet* list = systemList(SystemDictionary);
    // When the reread reports no success the pick list is left untouched and the answer stays -1.
    if (!list || !list->findField(QStringLiteral("Name")) || !rereadLookupFor(*list, QStringLiteral("id"), Id))
        return at;
    FillAddInfoLookup(Combo, FieldDataType, CustomDictionary, SystemDictionary);
    return Combo->findData(Id);
}

QString SystemLookupName(int SystemDictionary, const QVariant& Id)
{
    if (!Id.isValid() || Id.isNull())
        return QString();
    DataSet* list = systemList(SystemDictionary);
    if (!list || !list->findField(QStringLiteral("id")) || !list->findField(QStringLiteral("Name")))
        return QString();
    return lookupRereading(*list, QStringLiteral("id"), Id, QStringLiteral("Name")).toString();
}

} // namespace vcrm
