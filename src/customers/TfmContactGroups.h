#pragma once

#include <QWidget>

namespace vcrm {

class ClientDataSet;
class DataGrid;
class SqlQuery;
class TWebStyleButton;

// The groups a contact belongs to that the user may see (shared groups and
// his own private ones), from which he takes the contact out.
class TfmContactGroups : public QWidget
{
    Q_OBJECT
public:
    explicit TfmContactGroups(QWidget* Owner);
    ~TfmContactGroups() override;

    // The contact shown and whether the user may change his memberships.
    void ShowContact(bool Editable, qint64 ContactId);
    qint64 ContactId() const { return m_contactId; }
    // Asks, then takes the contact out of the selected groups (or the
    // focused one); a worker stays in shared groups unless the user is an
    // administrator.
    void DeleteSelected();
    void UpdateButtons();

    DataGrid& grdGroupMember() const { return *m_grid; }
    ClientDataSet& cdGroups() const { return *m_cdGroups; }
    TWebStyleButton& btnDelete() const { return *m_btnDelete; }

Q_SIGNALS:
    // Memberships were removed: the section's list and tree are read again.
    void membershipsChanged();

private:
    SqlQuery* m_qrGroups;         // child
    ClientDataSet* m_cdGroups;    // child
    DataGrid* m_grid;             // child
    TWebStyleButton* m_btnDelete; // child
    qint64 m_contactId = 0;
    bool m_editable = false;
};

} // namespace vcrm
