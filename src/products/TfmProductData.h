#pragma once

#include "framework/TfmSectionData.h"

namespace vcrm {

// The product list: the product's code, type, package flag, makers, unit,
// stock, currency and price beside the standard columns; the product card
// edits its records and a new product starts as no package with 0 store
// units and price 0.
class TfmProductData : public TfmSectionData
{
    Q_OBJECT
public:
    TfmProductData(QWidget* Owner, const QString& RegistryKey, int SectionId);

    void Initialize() override;

protected:
    void BuildEngine(int TypeId) override;
    void EditFormPrepared(TfrmSectionEditItemTemplate& Form) override;
};

} // namespace vcrm
