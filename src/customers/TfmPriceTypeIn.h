#pragma once

#include "framework/TfmSectionData.h"
#include "framework/templates/IDetailPage.h"

namespace vcrm {

// The price types of a company with the periods they are valid in
// (cm_PriceTypeInCompany), a list of the section framework; the product
// lines take the company's price type valid on their day from it.
class TfmPriceTypeIn : public TfmSectionData, public IDetailPage
{
    Q_OBJECT
public:
    explicit TfmPriceTypeIn(QWidget* Owner);

    // Initialize, Activate and show, once after creation.
    virtual void Prepare();
    // The company whose price types are listed (0: none).
    virtual void SetCompanyId(qint64 CompanyId);
    qint64 CompanyId() const { return m_companyId; }

    // IDetailPage: the company, read-only unless it may be changed.
    QWidget* Widget() override { return this; }
    void ShowRecord(bool Editable, qint64 Id) override;

protected:
    void BuildEngine(int TypeId) override;
    void EditFormPrepared(TfrmSectionEditItemTemplate& Form) override;
    void SetQueryParameters(SqlQuery& Query) override;
    void EnableConditions(bool SingleRecord) override;

private:
    qint64 m_companyId = 0;
};

} // namespace vcrm
