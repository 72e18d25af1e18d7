#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

class QComboBox;

namespace vcrm {

// The choices of a lookup field, as (text, id): the values of its user
// dictionary (data type 5) in their order, or the rows of its system
// dictionary's lookup list (6). Empty for an unknown system dictionary.
QList<QPair<QString, qint64>> AddInfoLookupItems(int FieldDataType, int CustomDictionary, int SystemDictionary);
// Fills a pick list with an empty first item and the choices, keeping the
// chosen id when it is still there.
void FillAddInfoLookup(QComboBox* Combo, int FieldDataType, int CustomDictionary, int SystemDictionary);
// Fills a pick list again with the choices as stored now, a system
// dictionary's list read again first: run as it drops down, it offers the
// values other users added since and not the ones they deleted.
void RefillAddInfoLookup(QComboBox* Combo, int FieldDataType, int CustomDictionary, int SystemDictionary);
// The item of `Id` in a pick list FillAddInfoLookup filled, -1 when none:
// a system dictionary's list that lacks it (a row another user added after
// the list was read) is read again once and the pick list filled again.
int FindAddInfoLookupItem(QComboBox* Combo, int FieldDataType, int CustomDictionary, int SystemDictionary, qint64 Id);
// The name of row `Id` of a system dictionary's lookup list (read again once
// when it lacks the row), empty when there is none.
QString SystemLookupName(int SystemDictionary, const QVariant& Id);

} // namespace vcrm
