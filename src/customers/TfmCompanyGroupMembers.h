#pragma once

#include "customers/TfmDetailListPage.h"

#include <functional>

namespace vcrm {

// The company groups the current company belongs to (the public ones and
// the user's own), on the company's History panel; Delete takes the company
// out of the chosen groups.
class TfmCompanyGroupMembers : public TfmDetailListPage
{
    Q_OBJECT
public:
    // Changed runs after memberships were removed (the section's list and
    // its group tree read again).
    TfmCompanyGroupMembers(QWidget* Parent, std::function<void()> Changed);

    void ShowRecord(bool Editable, qint64 Id) override;
    void UpdateButtons() override;
    void btnDeleteGroupMemberClick();

private:
    std::function<void()> m_changed;
};

} // namespace vcrm
