#pragma once

#include <QDialog>
#include <QHash>
#include <QString>

class QTableWidget;

namespace vcrm {

class SqlQuery;

// "Change log options": which tables (cm_Sections) and which actions
// (cm_ChangeLogAction) the record writer logs. The two lists stay open for
// the whole run, so the writer's decision follows every change at once.
class TfrmChangeLogOptions : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmChangeLogOptions(QWidget* parent = nullptr);
    ~TfrmChangeLogOptions() override;

    SqlQuery& qrSections() { return *m_qrSections; }
    SqlQuery& qrUpdateAction() { return *m_qrUpdateAction; }

    // Opens both lists on dmConnection's connection (again, when open).
    void OpenLists();
    // Whether the writer logs this action on this table: the action must be
    // enabled; for the login (action 0) that alone decides; otherwise the
    // table's cm_Sections row decides (table names compared without regard
    // to case, as SQL does), and a table without a row is logged exactly when
    // the system setting ChangeLogOtherTables is on. An action without a row
    // is not logged. Opens the lists first when they are closed.
    bool IsChangeLogged(const QString& TableName, int ActionId);

    // The two check lists (built in changelog/ChangeLogOptionsView.cpp).
    QTableWidget* dxDBGrid1() const { return m_grid1; }
    QTableWidget* dxDBGrid2() const { return m_grid2; }
    int exec() override;

private:
    void forgetLookups();
    void buildView();
    void fillGrids();
    void writeCheck(QTableWidget* grid, int row);
    QTableWidget* m_grid1 = nullptr; // child
    QTableWidget* m_grid2 = nullptr; // child

    SqlQuery* m_qrSections;     // child
    SqlQuery* m_qrUpdateAction; // child
    // What the lists said so far, dropped whenever either list is opened,
    // closed or changes: an action's "enabled", a table's ChangeLog (-1: no row).
    QHash<int, bool> m_actionEnabled;
    QHash<QString, int> m_tableLogged;
};

// The program's one instance, set by the program body (and by test fixtures).
extern TfrmChangeLogOptions* frmChangeLogOptions;

} // namespace vcrm
