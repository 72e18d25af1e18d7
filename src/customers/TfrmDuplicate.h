#pragma once

#include "customers/TdmDuplicate.h"
#include "forms/TfrmEditTemplate.h"

class QCheckBox;

namespace vcrm {

// "Search for double entries": contacts or companies (two check boxes that
// exclude each other) and the likenesses to look for. OK runs the search of
// dmDuplicate and closes; with no likeness ticked it warns and stays open,
// and a search the user cancelled leaves it open too.
class TfrmDuplicate : public TfrmEditTemplate
{
    Q_OBJECT
public:
    explicit TfrmDuplicate(QWidget* parent = nullptr);

    QCheckBox* rbContact() const { return m_rbContact; }
    QCheckBox* rbCompany() const { return m_rbCompany; }
    QCheckBox* dxCheckName() const { return m_contactName; }
    QCheckBox* dxCheckPhone1() const { return m_contactPhone; }
    QCheckBox* dxCheckAdress() const { return m_contactAddress; }
    QCheckBox* dxCheckEmail() const { return m_contactEmail; }
    QCheckBox* dxCheckCompanyName() const { return m_companyName; }
    QCheckBox* dxCheckCompanyPhone1() const { return m_companyPhone; }
    QCheckBox* dxCheckCompanyAddress() const { return m_companyAddress; }
    QCheckBox* dxCheckCompanyEmail() const { return m_companyEmail; }

    TDuplicateCriteria ContactCriteria() const;
    TDuplicateCriteria CompanyCriteria() const;

    void btnOKClick() override;

private:
    void modeChanged(QCheckBox* Changed, QCheckBox* Other);

    QCheckBox* m_rbContact;
    QCheckBox* m_rbCompany;
    QCheckBox* m_contactName;
    QCheckBox* m_contactPhone;
    QCheckBox* m_contactAddress;
    QCheckBox* m_contactEmail;
    QCheckBox* m_companyName;
    QCheckBox* m_companyPhone;
    QCheckBox* m_companyAddress;
    QCheckBox* m_companyEmail;
    bool m_switching = false;
};

} // namespace vcrm
