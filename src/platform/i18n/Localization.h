#pragma once

#include <QString>

#include <optional>

namespace vcrm {

class Dictionary;
class IniFile;

// The interface language lives in Settings.ini, section [Localization]:
// `Language` "russian" or "english", or their codes "ru" and "en" (any letter
// case; default "russian"), and `Charset` (integer, default 1).

// The language (Dictionary::Language) a setting or a command-line value
// names: "russian"/"ru" or "english"/"en", in any letter case and with blanks
// around; nullopt for any other text.
std::optional<int> languageOfName(const QString& name);
// The spellings languageOfName knows, for messages ("ru, russian, en, english").
QString languageNames();

// Chooses the dictionary's language from the settings; a value that names no
// language leaves the language as it is and is returned as a sentence for the
// user, in the system's language (the interface's language is unknown then).
// An empty result: the setting was understood.
// It also makes the system's message catalogues speak that language
// (applySystemMessagesLanguage).
QString applyLocalization(const IniFile& settings, Dictionary& dictionary);
// Makes the libraries that speak through the system's message catalogues
// (libpq, the C library's error texts) speak the interface's language
// (Dictionary::Language), so that their words inside the program's messages
// are in the same language, whatever the machine's locale.
void applySystemMessagesLanguage(int language);
// Writes the current language back, in the spelling the file already uses:
// a value that names the current language is left as the user wrote it, a
// code ("ru") is replaced by a code, anything else by the full name
// ("english", "russian"); a value that names no language stays while the
// interface speaks English, the language start-up left it in. Nothing for a
// language of no name. Throws Error naming the file when it cannot be written.
// A language still the one start-up applied or this program last wrote
// (`applied`) is not written over a value the file holds: the user did not
// change it in this program, and another instance may have stored its own
// meanwhile.
void saveLocalization(IniFile& settings, const Dictionary& dictionary, std::optional<int> applied = std::nullopt);

} // namespace vcrm
