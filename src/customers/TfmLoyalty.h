#pragma once

#include "customers/TfmDictionaryLinkPage.h"

namespace vcrm {

// The loyalty reasons of a company or contact (cm_CompanyLoyalty,
// cm_ContactLoyalty), picked from the loyalty-reason dictionary.
class TfmLoyalty : public TfmDictionaryLinkPage
{
    Q_OBJECT
public:
    explicit TfmLoyalty(QWidget* Parent = nullptr);

protected:
    QString Statement(const QString& T) const override;
    QStringList WrittenColumns() const override;
    void CopyDisplay(const DataSet& Dictionary) override;
};

} // namespace vcrm
