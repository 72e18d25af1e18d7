#pragma once

namespace vcrm {

// Makes Qt's own texts (the standard buttons of dialog button boxes, the
// edit boxes' context menus, the standard dialogs: file, print, print
// preview) come in the current language: from the program's dictionary where
// it has them, else from Qt's own translations of that language (the qtbase
// catalogues the system installs). Follows the dictionary's language changes.
// Safe to call twice.
void InstallDictionaryTranslator();

} // namespace vcrm
