#pragma once

#include <QString>
#include <QVariant>

namespace vcrm {

class DataSet;

// A lookup list (companies, countries, workers) is read once and kept: it
// follows this program's own writes, not other users'. A record may name a
// row another user added since; what shows the record's value asks the list
// to be read again for it, once.
//
// Reads `list` again when it has no row whose `keyField` holds `key`: only an
// open list that reads its rows from the database and is not being edited
// (nor a detail of it, which the read would post), never while this very
// read is going on (its views, shown again, ask too), and not for a key it
// still lacked after a read (a row the user may not read, a deleted one)
// until the list is read again for another reason. The cursor stays on its
// row. A failed read is reported as the data layer's errors are and leaves
// the list as it was. True when the list was read again.
bool rereadLookupFor(DataSet& list, const QString& keyField, const QVariant& key);

// Reads `list` again when it still has a row whose `keyField` holds `key`
// that another user deleted since the list was read (a save found it gone),
// by the same rules: the list no longer offers it, and showing the value
// does not read the list again for it. True when the list was read again.
bool rereadLookupWithout(DataSet& list, const QString& keyField, const QVariant& key);

// Reads `list` again as it is stored now, whatever it holds: what the user is
// about to choose from (a dropped-down lookup box) offers the rows other
// users added since and no longer the ones they deleted. The same lists as
// rereadLookupFor's are read, and not while one of its reads is going on;
// the cursor stays on the row of its `keyField`, and a failed read is
// reported and leaves the list as it was. True when the list was read again.
bool rereadLookup(DataSet& list, const QString& keyField);

// The `resultField` of the list's row whose `keyField` holds `key`, the list
// read again once (rereadLookupFor) when it has no such row; Null when none.
QVariant lookupRereading(DataSet& list, const QString& keyField, const QVariant& key, const QString& resultField);

// Moves the list's cursor to the row whose `keyField` holds `key`, the list
// read again once (rereadLookupFor) when it has no such row; false when
// none.
bool locateRereading(DataSet& list, const QString& keyField, const QVariant& key);

} // namespace vcrm
