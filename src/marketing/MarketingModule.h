#pragma once

namespace vcrm {

// Brings the campaigns to the program: the marketing data module, the four
// campaign dictionaries and the campaign dictionary, the Marketing section
// with its new-campaign command and script routine, and the start-up work.
// Safe to call twice.
void RegisterMarketingModule();

// The main window's "Create Campaign": opens the Marketing section and adds a
// campaign; true when the user confirmed it.
bool NewMarketingEvent();

} // namespace vcrm
