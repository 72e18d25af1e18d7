#pragma once

#include "framework/templates/IDetailPage.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QMenu;

namespace vcrm {

class ClientDataSet;
class DataGrid;
class TWebStyleButton;
enum class ColumnKind;

// The frame of the small lists of a company or contact (phones, loyalty,
// sources, plans, interests, associations ...): a row of command buttons
// shown only while the list may be changed, and a multi-select grid over
// the page's list whose layout is kept under its own key. Delete (key)
// runs the Delete button while it is enabled, Ctrl+A selects every row, F5
// reads the list again on the same row; the right mouse button opens the
// grid's column menus with the page's own menu.
class TfmDetailListPage : public QWidget, public IDetailPage
{
    Q_OBJECT
public:
    // LayoutKey: the grid's layout below the settings root.
    TfmDetailListPage(QWidget* Parent, const QString& Name, const QString& LayoutKey);
    ~TfmDetailListPage() override;

    QWidget* Widget() override { return this; }

    // Set by the owning section before each SetSubjectId: a record is open
    // and the user may change it.
    bool Editable = false;

    DataGrid* grdData() const { return m_grid; }
    QWidget* pnlButtons() const { return m_buttons; }
    ClientDataSet* List() const { return m_list; }
    QMenu* Menu() const { return m_menu; }
    // The button of that object name, or null.
    TWebStyleButton* Button(const QString& Name) const;

    // The list is open (and browsing) / it has rows too.
    bool ListOpen() const;
    bool ListHasRows() const;
    virtual void UpdateButtons();

protected:
    // The list the grid shows (not owned when the page did not make it).
    void SetList(ClientDataSet* List);
    TWebStyleButton* AddButton(const char* Name, const char* Caption, std::function<void()> Command);
    void AddColumn(const char* Field, const char* Caption, bool Visible = true, ColumnKind Kind = ColumnKind(0));
    // The grid's column layout and colours; call after the columns.
    void FinishGrid();
    // A menu of the page's own for the grid's right click; Before updates its items.
    QMenu* MakeMenu(const char* Name, std::function<void()> Before);
    // Runs Command under the page's command guard.
    void Run(const std::function<void()>& Command);
    // The button Delete (key) runs.
    void SetDeleteButton(TWebStyleButton* Button) { m_delete = Button; }

private:
    DataGrid* m_grid;          // child
    QWidget* m_buttons;        // child
    QHBoxLayout* m_buttonRow;  // of m_buttons
    ClientDataSet* m_list = nullptr; // child or not owned
    QMenu* m_menu = nullptr;   // child
    TWebStyleButton* m_delete = nullptr; // child of m_buttons
    QList<TWebStyleButton*> m_commands;
    QString m_layoutKey;
};

} // namespace vcrm
