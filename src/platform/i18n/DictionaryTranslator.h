#pragma once

namespace vcrm {

// Makes Qt's own texts (the standard buttons of dialog button boxes, the
// edit boxes' context menus, the standard dialogs) come from the program's
// dictionary where it has them, in the current language. Safe to call twice.
void InstallDictionaryTranslator();

} // namespace vcrm
