#pragma once

#include <functional>

class QWidget;

namespace vcrm {

class TfrmEditTemplate;

// The contact card the Contacts section edits its rows in. The card's module
// installs its maker here; until then the section has no card and its add,
// copy and edit commands say so. After OK the section reads the card's bool
// property "CompanyDataCopied" (the user took the company's data over) to
// copy the company's phones too.
using TContactCardFactory = std::function<TfrmEditTemplate*(QWidget* Owner)>;
void SetContactCardFactory(TContactCardFactory Factory);
// The card made for Owner (owned by it), or null while no card is installed.
TfrmEditTemplate* CreateContactCard(QWidget* Owner);

} // namespace vcrm
