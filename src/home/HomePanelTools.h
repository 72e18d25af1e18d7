#pragma once

#include "platform/grid/GridColumn.h"

#include <QString>

#include <functional>
#include <vector>

class QMenu;
class QAction;

namespace vcrm {

class DataSet;
class SqlQuery;
class TfmHPGridTemplate;

// What the home page's list panels share: their columns, their go-to
// commands and how a panel's query is opened.
namespace HomePanelTools {

// A column of a panel's grid; Caption is translated. Hidden columns stay in
// the column chooser unless Fixed (hidden for good).
GridColumn Column(const char* Field, const char* Caption, bool Visible = true, bool Fixed = false);

// The id in a column of the current row; 0 without rows or with Null.
qint64 IdOf(const DataSet& Data, const char* Field);
bool HasRows(const DataSet& Data);

// A go-to command of a panel's popup menu: runs Open with the current row's
// id in Field, only when the list has rows (and, unless Always, the id is
// above 0). The item's "field" property names its column.
QAction* AddGoTo(QMenu* Menu, DataSet& Data, const char* Name, const char* Caption, const char* Field,
                 std::function<void(qint64)> Open, bool Always = false);
// On every move between rows: with rows, the always-enabled items and those
// whose id is above 0 are enabled; without rows none.
void UpdateGoTo(QMenu* Menu, const DataSet& Data);

// Opens a section at a record through the main window.
void OpenInSection(const char* Button, qint64 Id);
void OpenContact(qint64 Id, int DetailPage);

// Closes Query, gives it the program's connection, the statement and its
// values, and opens it; the grid keeps the row of the same id when it can.
void Reopen(SqlQuery& Query, const QString& Sql, const QList<QPair<QString, QVariant>>& Params);

// Hooks a panel's grid: a single click on a row runs the default command,
// a move between rows updates the popup menu.
void HookGrid(TfmHPGridTemplate& Panel, DataSet& Data, QAction* Default);

} // namespace HomePanelTools

} // namespace vcrm
