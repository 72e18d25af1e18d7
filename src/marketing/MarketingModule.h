#pragma once

namespace vcrm {

// Brings the campaigns to the program: the marketing data module, the four
// campaign dictionaries and the campaign dictionary, the Marketing section
// with its new-campaign command and script routine, and the start-up work.
// Safe to call twice.
void RegisterMarketingModule();

// The main window's "Create Campaign": the Marketing section's card on a new
// campaign, the section built first (when the user agrees) but not shown;
// true when the user confirmed the card.
bool NewMarketingEvent();

} // namespace vcrm
