#pragma once

namespace vcrm {

// Registers the currency (35), document type (60), signature type (61), ABC
// calculation (66) and ABC measure (67) dictionaries with the dispatcher.
void RegisterSalesDictionaries();

} // namespace vcrm
