#pragma once

#include "core/sql/TSQLBoundText.h"
#include "framework/templates/IDetailPage.h"
#include "platform/grid/GridColumn.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QAction;
class QMenu;

namespace vcrm {

class ClientDataSet;
class CustomGrid;
class DataGrid;
class DataSet;
class SqlQuery;
class TWebTabSheet;
struct GridCellStyle;

// A read-only detail page listing the records that belong to the section's
// current record (a contact's tasks, a project's tasks ...): read by one bound
// statement for the record, shown in a grid with the page's own columns and
// colours, and left through the page's go-to items; a double click runs the
// first item. Ctrl+A selects every row, F5 reads the list again on the same row.
class TRecordListPage : public QWidget, public IDetailPage
{
    Q_OBJECT
public:
    struct Column
    {
        QString Field;
        QString Caption; // translated when the page is made
        bool Visible = true;
        bool Customizable = true;
        int Width = 140; // pixels
        int Tag = 0; // handed to the paint hook (a task grid shows tag 1 as date and time)
        // Not empty: the column shows the picture of its value (no text).
        std::vector<ValueListItem> Pictures;
    };
    // An item of the grid's menu. It is enabled when the list has rows, the
    // row's Field (when given) is above 0 and Enabled (when given) agrees; it
    // acts only then.
    struct GoTo
    {
        QString Name;    // the menu item's object name
        QString Caption; // translated when the page is made
        QString Field;
        std::function<bool(const DataSet& Row, qint64 RecordId)> Enabled;
        std::function<void(const DataSet& Row, qint64 RecordId)> Open;
        // An item that opens the row's Field (its id) with Open.
        static GoTo ById(const char* Name, const char* Caption, const char* Field, std::function<void(qint64 Id)> Open);
    };
    struct Description
    {
        QString ListName; // the list's object name
        QString GridName;
        QString MenuName;
        QString KeyField = QStringLiteral("ID");
        QString LayoutKey; // the grid's layout below the settings root (none: not kept)
        QList<Column> Columns;
        QStringList DateFields; // read as dates on both engines
        // The statement of the record's rows; called only for a record.
        std::function<TSQLBoundText(qint64 RecordId)> Statement;
        std::function<void(const CustomGrid& Grid, GridCellStyle& Cell)> Paint;
        QList<GoTo> GoTos;
    };

    TRecordListPage(TWebTabSheet& Sheet, Description Description);
    ~TRecordListPage() override;

    QWidget* Widget() override { return this; }
    // Closes the list and, for a record, reads its rows.
    void ShowRecord(bool Editable, qint64 Id) override;

    qint64 RecordId() const { return m_id; }
    ClientDataSet* List() const { return m_list; }
    DataGrid* Grid() const { return m_grid; }
    QMenu* Menu() const { return m_menu; }
    // The menu item of the go-to Name, or null.
    QAction* Item(const QString& Name) const;
    // Recomputes the items' states for the current row.
    void UpdateItems();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    bool allows(int Index) const;
    void run(int Index);

    Description m_description;
    ClientDataSet* m_list;
    SqlQuery* m_query = nullptr; // null without a connection
    DataGrid* m_grid;
    QMenu* m_menu = nullptr;
    QList<QAction*> m_items; // one per go-to, in order
    qint64 m_id = 0;
};

} // namespace vcrm
