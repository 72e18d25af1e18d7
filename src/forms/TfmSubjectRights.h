#pragma once

#include "forms/TfmRightsFrame.h"

namespace vcrm {

// The access-rights page of a record in the section frames: the users and
// groups granted on the record, with Add..., Delete... and "Go to contact...".
class TfmSubjectRights : public TfmRightsFrame
{
    Q_OBJECT
public:
    explicit TfmSubjectRights(QWidget* parent = nullptr);

    // Takes the section's rights table (only a rights table of the section
    // table is accepted); editing is allowed again and the list closed.
    void SetRightsTable(const QString& TableName);
    QString RightsTableName() const { return m_table; }
    // Shows the rows of the record, keeping the position on a refresh.
    void ShowRights(qint64 SubjId);

    // Enabled when a row of a user is current; the main window opens him.
    QAction& actGoToContact() const { return *m_actGoToContact; }

Q_SIGNALS:
    void goToContactRequested(qint64 contactId);

protected:
    QString RightsTable() const override { return m_table; }
    void AfterDelete() override;
    void GridMenuPopup() override { updateGoTo(); }

private:
    void updateGoTo();
    void goToContact();

    QString m_table;
    QAction* m_actGoToContact; // child
};

} // namespace vcrm
