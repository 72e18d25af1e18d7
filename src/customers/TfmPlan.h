#pragma once

#include "customers/TfmLinkListPage.h"

#include <QPointer>

class QAction;

namespace vcrm {

class TfrmPlanEdit;

// The plans of a company or contact (cm_CompanyPlan, cm_ContactPlan): what
// is planned with which supplier over which period, edited in a dialog; the
// grid's menu goes to the supplier.
class TfmPlan : public TfmLinkListPage
{
    Q_OBJECT
public:
    explicit TfmPlan(QWidget* Parent = nullptr);

    void SetLinkTable(const QString& TableName) override;
    void UpdateButtons() override;
    void btnNewClick();
    void btnEditClick();
    void btnCopyClick();
    void btnDeleteClick();
    void GoToCompany();
    QAction* miGoToCompany() const { return m_goTo; }
    TfrmPlanEdit* EditForm() const;

protected:
    QString Statement(const QString& T) const override;
    QStringList WrittenColumns() const override;
    QStringList DateColumns() const override;

private:
    TfrmPlanEdit& editForm();
    QAction* m_goTo; // child of the menu
};

} // namespace vcrm
