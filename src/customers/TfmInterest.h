#pragma once

#include "customers/TfmLinkListPage.h"

namespace vcrm {

class TfrmInterestFrameEdit;

// The product groups a company or contact is interested in
// (cm_CompanyProductInterest, cm_ContactProductInterest), each with a
// period, edited in a dialog with the product-group tree.
class TfmInterest : public TfmLinkListPage
{
    Q_OBJECT
public:
    explicit TfmInterest(QWidget* Parent = nullptr);

    void SetLinkTable(const QString& TableName) override;
    void UpdateButtons() override;
    void btnNewClick();
    void btnEditClick();
    void btnCopyClick();
    void btnDeleteClick();
    TfrmInterestFrameEdit* EditForm() const;

protected:
    QString Statement(const QString& T) const override;
    QStringList WrittenColumns() const override;
    QStringList DateColumns() const override;

private:
    TfrmInterestFrameEdit& editForm();
};

} // namespace vcrm
