#pragma once

namespace vcrm {

class Dictionary;
class IniFile;

// The interface language lives in Settings.ini, section [Localization]:
// `Language` "english" or "russian" (any letter case; default "russian") and
// `Charset` (integer, default 1).

// Chooses the dictionary's language from the settings: "english" English,
// "russian" Russian; any other value leaves the language as it is.
void applyLocalization(const IniFile& settings, Dictionary& dictionary);
// Writes the current language back ("english" or "russian"; nothing for any
// other). Throws Error naming the file when it cannot be written.
void saveLocalization(IniFile& settings, const Dictionary& dictionary);

} // namespace vcrm
