#pragma once

#include "customers/TdictCheckDuplicates.h"

#include <functional>

namespace vcrm {

// The contacts that may be the one being added (the contact check of
// dmChecker): "Go to contact", "Add new contact", "Continue editing".
// Employees are written navy.
class TdictCheckContact : public TdictCheckDuplicates
{
    Q_OBJECT
public:
    explicit TdictCheckContact(QWidget* parent = nullptr);

    // While it answers true (the Outlook synchronisation window is up),
    // "Go to contact" stays disabled. Unset: never.
    static void SetGoToBlocked(std::function<bool()> Blocked);

    void grdDataCustomDrawCell(GridCellStyle& cell) override;

protected:
    bool GoToAllowed() const override;
};

} // namespace vcrm
