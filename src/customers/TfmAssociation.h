#pragma once

#include "customers/TfmLinkListPage.h"

class QAction;

namespace vcrm {

class TfrmAssociationEdit;

// The associations of a company or contact with other contacts and
// companies (cm_Association, one table for both kinds). A row is listed on
// the cards of both its parties, each time showing the other party with
// that party's role and picture; new rows start from this card (the From
// side). The menu goes to the other party.
class TfmAssociation : public TfmLinkListPage
{
    Q_OBJECT
public:
    explicit TfmAssociation(QWidget* Parent = nullptr);

    // Contact or company card; called once after creation.
    void SetSubjectKind(bool IsContact);
    void SetSubjectId(qint64 SubjId) override;
    bool IsContact() const { return m_isContact; }
    // The open record's display name, written into new rows.
    QString SubjectName;
    // Gives SubjectName for a record when the page is told one.
    std::function<QString()> NameSource;
    void ShowRecord(bool Editable, qint64 Id) override;

    void UpdateButtons() override;
    void btnNewContactClick();
    void btnNewCompanyClick();
    void btnEditClick();
    void btnCopyClick();
    void btnDeleteClick();
    // The go-to items' states for the current row.
    void UpdateMenu();
    void GoToContact();
    void GoToCompany();
    QAction* miGoToContact() const { return m_goToContact; }
    QAction* miGoToCompany() const { return m_goToCompany; }
    TfrmAssociationEdit* EditForm() const;

protected:
    QString Statement(const QString& T) const override;
    QStringList WrittenColumns() const override;
    void DeclareFields(ClientDataSet& List) override;

private:
    TfrmAssociationEdit& editForm();
    void addRow(bool Company);
    void calcRow(DataSet& Row) const;

    bool m_isContact = false;
    qint64 m_subject = 0;
    QAction* m_goToContact; // child of the menu
    QAction* m_goToCompany; // child of the menu
};

} // namespace vcrm
