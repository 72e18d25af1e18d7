#pragma once

#include <QVariant>
#include <QWidget>

#include <functional>

class QMenu;
class QAction;

namespace vcrm {

class ClientDataSet;
class CustomGrid;
class DataGrid;
class DataSet;
class SqlQuery;
class TWebStyleButton;

// What the Add command grants: one user or one group.
struct TRightsGrantee
{
    qint64 Id = 0;
    bool IsUser = false;
};

// Picks a user or group from the contacts-and-groups list (the rights
// module's qrAdmUserAndGroup, already filtered to public groups and users).
// False when nothing was picked. The dictionary dispatcher installs its
// window here; until then a plain list dialog asks.
using TRightsPicker = std::function<bool(DataSet& UsersAndGroups, TRightsGrantee& Picked)>;
void SetRightsPicker(TRightsPicker Picker);

// The shared part of the two rights pages: a grid of the rights rows (users
// and groups with read and write check boxes), Add... and Delete..., the
// check-box clicks that store a row at once, and the keys of the grid.
class TfmRightsFrame : public QWidget
{
    Q_OBJECT
public:
    ~TfmRightsFrame() override;

    // The section's grid whose focused or selected records the commands
    // work on (not owned), and whether changes are allowed.
    CustomGrid* SubjectGrid = nullptr;
    bool Editable = false;
    // Only an administrator changes these rights, whatever the user's own
    // right on the record; asked where they are written, as Editable is not.
    bool AdministratorsOnly = false;

    DataGrid& grdRights() const { return *m_grid; }
    ClientDataSet& cdRights() const { return *m_cdRights; }
    TWebStyleButton& btnAdd() const { return *m_btnAdd; }
    TWebStyleButton& btnDelete() const { return *m_btnDelete; }
    // The grid's own menu: opened on the rows, and on top of the column
    // menus of the headers and footers (empty here).
    QMenu& pmGrid() const { return *m_pmGrid; }

    void UpdateButtons();
    // Add...: grants the picked user or group on every chosen record.
    void AddRights();
    // Delete...: removes the current row, or the selected rows.
    void DeleteRights();
    // A click on a check cell of the row (CanRead or CanWrite).
    void ToggleRight(int sourceRow, const QString& FieldName);
    // Reopens the list and returns to the row that was current.
    void RefreshKeepPosition();
    // Runs the list's own Refresh (F5), so that the page holding the frame
    // can say when it fails that the list could not be read; none: the
    // Refresh runs alone.
    std::function<void(const std::function<void()>& Read)> RunRefresh;

protected:
    TfmRightsFrame(const QString& name, QWidget* parent);

    // The rights table the rows live in.
    virtual QString RightsTable() const = 0;
    // The records Add works on, and the level the current user has on one.
    virtual QList<qint64> ChosenRecords() const;
    virtual int CurrentUserRights(qint64 Record) const;
    // Whether the current user may change who has access to Record: asked
    // in the transaction of every write of its rights.
    virtual bool MayChangeRights(qint64 Record) const;
    // Refusal "msgCantChangeAccessRightsOf" naming Record unless he may.
    void CheckMayChangeRights(qint64 Record) const;
    // Record as the section's list shows it (its name), for the messages.
    QString ListedName(qint64 Record) const;
    virtual void InsertGrant(qint64 Record, const TRightsGrantee& Grantee, bool CanWrite) const;
    virtual bool HasGrant(qint64 Record, const TRightsGrantee& Grantee, bool CanWrite) const;
    // Stores the current row's new rights through the record writer, over
    // the flags as they were read: a row another user changed meanwhile is
    // asked about, never silently overwritten.
    void StoreRow(bool CanRead, bool CanWrite);
    virtual void AfterDelete() {}
    // Brings the grid menu's items up to date before it opens.
    virtual void GridMenuPopup() {}
    bool keyPressed(int key, Qt::KeyboardModifiers modifiers);

    SqlQuery* m_qrRights;          // child
    ClientDataSet* m_cdRights;     // child
    DataGrid* m_grid;              // child
    QWidget* m_pnlButtons;         // child
    TWebStyleButton* m_btnAdd;     // child
    TWebStyleButton* m_btnDelete;  // child
    QMenu* m_pmGrid;               // child

private:
    void buildGrid();
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace vcrm
