#pragma once

#include "customers/TfmDictionaryLinkPage.h"

namespace vcrm {

// The information sources of a company or contact (cm_CompanySource,
// cm_ContactSource), picked from the information-source dictionary.
class TfmSource : public TfmDictionaryLinkPage
{
    Q_OBJECT
public:
    explicit TfmSource(QWidget* Parent = nullptr);

protected:
    QString Statement(const QString& T) const override;
    QStringList WrittenColumns() const override;
    void CopyDisplay(const DataSet& Dictionary) override;
};

} // namespace vcrm
