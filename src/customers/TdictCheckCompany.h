#pragma once

#include "customers/TdictCheckDuplicates.h"

namespace vcrm {

// The companies that may be the one being added (the company check of
// dmChecker): "Go to company", "Add new company", "Continue editing".
class TdictCheckCompany : public TdictCheckDuplicates
{
    Q_OBJECT
public:
    explicit TdictCheckCompany(QWidget* parent = nullptr);
};

} // namespace vcrm
