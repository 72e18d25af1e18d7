#pragma once

#include "customers/TfmDetailListPage.h"

#include <QPointer>

namespace vcrm {

class TfrmCompanyActivityEdit;

// The industries and kinds of activity of the current company (dmMain's
// company activity list), on the company's History panel.
class TfmCompanyActivities : public TfmDetailListPage
{
    Q_OBJECT
public:
    explicit TfmCompanyActivities(QWidget* Parent = nullptr);

    void ShowRecord(bool Editable, qint64 Id) override;
    void UpdateButtons() override;
    void btnNewActivityClick();
    void btnEditActivityClick();
    void btnCopyActivityClick();
    void btnDeleteActivityClick();
    TfrmCompanyActivityEdit* EditForm() const;

private:
    TfrmCompanyActivityEdit& editForm();

    qint64 m_companyId = 0;
    QPointer<TfrmCompanyActivityEdit> m_editForm; // child window, made on first use
};

} // namespace vcrm
