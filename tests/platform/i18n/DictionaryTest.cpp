/*
 * Checks how interface texts are loaded from a dictionary file, looked up, filled with values and
 * counted, and how the language is read from and written to the settings. Loading turns the file
 * into keys with one text per language and returns a list of problems; the translating functions
 * then look keys up in the shared dictionary under its current language. Tests of those functions
 * use a fixture that resets the shared dictionary, while the parsing and settings tests work on a
 * dictionary of their own. The later tests load the dictionary the build produced, and the last
 * one checks the dates and numbers that go with a language.
 */
#include "platform/i18n/Dictionary.h"
#include "platform/i18n/InterfaceLocale.h"
#include "platform/i18n/Localization.h"
#include "platform/i18n/TranslatePlural.h"
#include "platform/i18n/TranslateText.h"
#include "platform/store/IniFile.h"
#include "platform/util/DateTimeUtil.h"

#include "support/TempDir.h"
#include "support/BuildPaths.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>

#include <functional>

#include <gtest/gtest.h>

using namespace vcrm;

namespace {

// Keys start in the first column and their texts are indented below them. Doubled backslashes here
// are single ones in the file, so \\n is an escape for the parser to decode while \n ends a line.
// The line ends are mixed on purpose of the test: the first block has CR LF after a byte order
// mark, the rest LF.
const QByteArray kGood =
    "\xEF\xBB\xBF# a comment\r\n"
    "msgfrmLoginPasswordIncorrect\r\n"
    "  en: Incorrect password\r\n"
    "  ru: Неверный пароль\r\n"
    "\r\n"
    "Error executing script for method %s%s%s\n"
    "\ten:   Error executing script for method %s%s%s   \n"
    "    # an indented comment\n"
    "    RU: Ошибка выполнения метода %s%s%s\n"
    "Line\\nbreak\n"
    "  en: First\\nSecond\\tTabbed \\\\ backslash\n"
    "\" Padded key \"\n"
    "  en: \"  kept blanks  \"\n"
    "  ru: \"\"quoted\"\"\n"
    "OnlyEnglish\n"
    "  en: Only English\n"
    "  ru:\n"
    "#NAME# is a comment, not a key\n"
    "\"#NAME#\"\n"
    "  ru: Имя\n";

// Loads the program's dictionary for one test and puts it back afterwards.
class ProgramDictionary : public ::testing::Test
{
protected:
    // none.mld is not written by any test here, so this load finds no file. English has to be set
    // again because the instance is shared by the whole process and a later test counts on
    // starting in English.
    void TearDown() override
    {
        Dictionary::instance().load(m_dir.filePath(QStringLiteral("none.mld")));
        Dictionary::instance().setLanguage(Dictionary::English);
    }

    // A member rather than a local of the test, so that it still exists when TearDown asks it for
    // a path.
    test::TempAppDir m_dir;
};

} // namespace

TEST(Dictionary, ParsesEscapesQuotesAndComments)
{
    test::TempAppDir dir;
    Dictionary dictionary;
    const QStringList problems = dictionary.load(dir.writeFile(QStringLiteral("VantorellCRM.mld"), kGood));
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    struct Case { const char* name; const char* key; int language; const char* expected; };
    // Quoting takes off one outer pair and keeps what is inside: the file's ""quoted"" gives
    // "quoted", and "  kept blanks  " keeps its blanks. Unquoted text is trimmed, so the blanks
    // before and after the English method text are gone.
    const Case cases[] = {
        {"message key, CR LF and BOM", "msgfrmLoginPasswordIncorrect", Dictionary::English, "Incorrect password"},
        {"Russian text", "msgfrmLoginPasswordIncorrect", Dictionary::Russian, "Неверный пароль"},
        {"tab indent, trimmed text", "Error executing script for method %s%s%s", Dictionary::English,
         "Error executing script for method %s%s%s"},
        {"tag in capitals", "Error executing script for method %s%s%s", Dictionary::Russian, "Ошибка выполнения метода %s%s%s"},
        {"escapes in key and text", "Line\nbreak", Dictionary::English, "First\nSecond\tTabbed \\ backslash"},
        {"quoted key and text keep blanks", " Padded key ", Dictionary::English, "  kept blanks  "},
        {"only the outer quotes go", " Padded key ", Dictionary::Russian, "\"quoted\""},
        {"quoted key may start with #", "#NAME#", Dictionary::Russian, "Имя"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dictionary.text(QString::fromUtf8(c.key), c.language), QString::fromUtf8(c.expected));
    }
    EXPECT_EQ(dictionary.text(QStringLiteral("OnlyEnglish"), Dictionary::Russian), std::nullopt); // empty: none
    EXPECT_EQ(dictionary.text(QStringLiteral("#NAME# is a comment, not a key"), Dictionary::English), std::nullopt);
    // Six keys: comment lines add none, the quoted #NAME# counts, and so does OnlyEnglish although
    // its Russian text is empty.
    EXPECT_EQ(dictionary.count(), 6);
}

TEST(Dictionary, BadLinesAreReportedWithTheirNumbersAndTheRestLoads)
{
    test::TempAppDir dir;
    const QString file = dir.writeFile(QStringLiteral("VantorellCRM.mld"),
                                       "  en: before any key\n"           // 1
                                       "Good\n"                           // 2
                                       "  en: Good\n"                     // 3
                                       "  de: Gut\n"                      // 4
                                       "  no colon here\n"                // 5
                                       "# C:\\dir in a comment is fine\n"  // 6
                                       "  ru: path C:\\dir\n"             // 7 unknown escape \d
                                       "\"Unclosed\n"                     // 8
                                       "  en: skipped with its key\n"     // 9 (no second report)
                                       "Trailing\n"                       // 10
                                       "  en: ends in \\\n"               // 11
                                       "Latin1\n"                         // 12
                                       "  en: caf\xE9\n"                  // 13
                                       "Good\n"                           // 14
                                       "  en: Other\n"                    // 15 conflicts with line 3
                                       "  ru: Хорошо\n");                 // 16 merges
    Dictionary dictionary;
    const QStringList problems = dictionary.load(file);
    const int expectedLines[] = {1, 4, 5, 7, 8, 11, 13, 15};
    // Has to stop the test on a mismatch, since the loop below uses a problem's position as an
    // index into expectedLines.
    ASSERT_EQ(problems.size(), std::size(expectedLines)) << problems.join(QLatin1Char('\n')).toStdString();
    for (int i = 0; i < problems.size(); ++i) {
        SCOPED_TRACE(problems[i].toStdString());
        EXPECT_TRUE(problems[i].startsWith(QDir::toNativeSeparators(file) + QStringLiteral(", line %1:").arg(expectedLines[i])));
    }
    EXPECT_EQ(dictionary.problems(), problems);
    EXPECT_EQ(dictionary.text(QStringLiteral("Good"), Dictionary::English), QStringLiteral("Good"));
    EXPECT_EQ(dictionary.text(QStringLiteral("Good"), Dictionary::Russian), QStringLiteral("Хорошо"));
    EXPECT_EQ(dictionary.text(QStringLiteral("Trailing"), Dictionary::English), std::nullopt);
}

TEST(Dictionary, MissingFileIsOneProblemAndTextsStayAsTheyAre)
{
    // Has to exist before defaultFileName() is called: the default path is expected to lie in this
    // directory, which holds no dictionary.
    test::TempAppDir dir;
    Dictionary dictionary;
    const QStringList problems = dictionary.load(Dictionary::defaultFileName());
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains(QDir::toNativeSeparators(dir.filePath(QStringLiteral("VantorellCRM.mld")))));
    // With nothing loaded a key is its own translation.
    EXPECT_EQ(dictionary.translate(QStringLiteral("msgAnything")), QStringLiteral("msgAnything"));
}

TEST_F(ProgramDictionary, TranslateTextFollowsTheLanguageAndFallsBackToTheSource)
{
    Dictionary& dictionary = Dictionary::instance();
    dictionary.load(m_dir.writeFile(QStringLiteral("VantorellCRM.mld"), kGood));
    QSignalSpy changed(&dictionary, &Dictionary::languageChanged);
    dictionary.setLanguage(Dictionary::English);
    EXPECT_EQ(changed.count(), 0); // English from the start
    EXPECT_EQ(TranslateText(QStringLiteral("msgfrmLoginPasswordIncorrect")), QStringLiteral("Incorrect password"));

    dictionary.setLanguage(Dictionary::Russian);
    ASSERT_EQ(changed.count(), 1);
    // The signal carries the number of the new language as its first argument.
    EXPECT_EQ(changed.at(0).at(0).toInt(), int(Dictionary::Russian));
    EXPECT_EQ(TranslateText(QStringLiteral("msgfrmLoginPasswordIncorrect")), QStringLiteral("Неверный пароль"));
    EXPECT_EQ(TranslateText(QStringLiteral("OnlyEnglish")), QStringLiteral("OnlyEnglish")); // none in Russian
    EXPECT_EQ(TranslateText(QStringLiteral("Not in the dictionary")), QStringLiteral("Not in the dictionary"));
    EXPECT_EQ(TranslateText(QString()), QString());

    // An unknown number is ignored without a signal and leaves Russian in place. The next call
    // sets the language that is already current, which is silent too, so the count stays at 1.
    dictionary.setLanguage(3); // no such language
    dictionary.setLanguage(Dictionary::Russian);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(dictionary.language(), int(Dictionary::Russian));
}

// A text is never formatted where it has no place for a value: a key the
// dictionary lacks (no file beside a benchmark) shows its values after it,
// and no QString::arg warning is printed.
TEST_F(ProgramDictionary, FormattedTextsFillTheirPlacesAndShowValuesTheyHaveNoPlaceFor)
{
    Dictionary& dictionary = Dictionary::instance();
    dictionary.load(m_dir.writeFile(QStringLiteral("VantorellCRM.mld"),
                                    "msgRows\n  en: More than %1 rows\n  ru: Больше %1 строк\n"
                                    "msgLost\n  en: No place here\n  ru: Здесь места нет %1\n"));
    // qInstallMessageHandler takes a plain function pointer, so the lambda cannot capture and
    // needs a static to write to. A static outlives the test, hence the clear() for a repeated
    // run.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        warnings << m;
    });
    // The text is a function and not a string because it must be translated after the loop has set
    // the case's language.
    struct Case { const char* name; int language; std::function<QString()> text; QString expected; };
    // In "%3 of %2, %3" the lowest place, %2, takes the first value and %3 the second, at both its
    // spots. The first value is itself "%2" and must not be filled again, which gives "b of %2,
    // b". Values left over are added after the text with a blank between, as in "msgMissing 7 db",
    // and a percent sign without a number, as in "100%", is no place.
    const Case cases[] = {
        {"in the dictionary", Dictionary::English, [] { return TranslateText(QStringLiteral("msgRows"), 100000); },
         QStringLiteral("More than 100000 rows")},
        {"in the other language", Dictionary::Russian, [] { return TranslateText(QStringLiteral("msgRows"), 5); },
         QStringLiteral("Больше 5 строк")},
        {"a key the dictionary lacks", Dictionary::English,
         [] { return TranslateText(QStringLiteral("msgMissing"), 7, QStringLiteral("db")); },
         QStringLiteral("msgMissing 7 db")},
        {"a translation without the place", Dictionary::English,
         [] { return TranslateText(QStringLiteral("msgLost"), QStringLiteral("x")); }, QStringLiteral("No place here x")},
        {"lowest place first, each filled once", Dictionary::English,
         [] { return FillPlaces(QStringLiteral("%3 of %2, %3"), {QStringLiteral("%2"), QStringLiteral("b")}); },
         QStringLiteral("b of %2, b")},
        {"a place without a value stays", Dictionary::English,
         [] { return FillPlaces(QStringLiteral("%1 and %2; 100%"), {QStringLiteral("a")}); },
         QStringLiteral("a and %2; 100%")},
        {"an empty value without a place adds nothing", Dictionary::English,
         [] { return FillPlaces(QStringLiteral("key"), {QString()}); }, QStringLiteral("key")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dictionary.setLanguage(c.language);
        EXPECT_EQ(c.text(), c.expected);
    }
    dictionary.setLanguage(Dictionary::English);
    // The loop uses EXPECT, which does not leave the function, so a failed case still gets here
    // and the lambda does not stay installed for later tests.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
}

TEST_F(ProgramDictionary, LanguageComesFromTheLocalizationSettings)
{
    // An empty ini stands for no file at all. The language is set to before, and after is what
    // applying the settings must leave; reported says whether a problem text comes back.
    struct Case { const char* name; QByteArray ini; int before; int after; int charset; bool reported; };
    // Without a Charset entry the charset is 1. A missing file and an empty value differ: the
    // first selects Russian quietly, the second keeps the language and is reported. Names and
    // codes match in any case and with blanks around them, but not when cut short, so "rus" is
    // refused.
    const Case cases[] = {
        {"english in capitals", "[Localization]\nLanguage=ENGLISH\nCharset=204\n", Dictionary::Russian, Dictionary::English, 204, false},
        {"russian", "[localization]\nlanguage=Russian\n", Dictionary::English, Dictionary::Russian, 1, false},
        {"the code ru", "[Localization]\nLanguage=ru\n", Dictionary::English, Dictionary::Russian, 1, false},
        {"the code EN", "[Localization]\nLanguage= EN \n", Dictionary::Russian, Dictionary::English, 1, false},
        {"missing file means russian", "", Dictionary::English, Dictionary::Russian, 1, false},
        {"other value keeps the language", "[Localization]\nLanguage=german\n", Dictionary::English, Dictionary::English, 1, true},
        {"other value keeps Russian too", "[Localization]\nLanguage=\n", Dictionary::Russian, Dictionary::Russian, 1, true},
        {"a name cut short", "[Localization]\nLanguage=rus\n", Dictionary::English, Dictionary::English, 1, true},
    };
    Dictionary dictionary;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = m_dir.filePath(QStringLiteral("Settings.ini"));
        // The file of the previous case would otherwise still be there for the case that needs it
        // missing.
        QFile::remove(file);
        if (!c.ini.isEmpty())
            m_dir.writeFile(QStringLiteral("Settings.ini"), c.ini);
        dictionary.setLanguage(c.before);
        // Returns the problem as text, empty when the settings were accepted; the dictionary is
        // changed in place.
        const QString problem = applyLocalization(IniFile(file), dictionary);
        EXPECT_EQ(dictionary.language(), c.after);
        EXPECT_EQ(dictionary.charset(), c.charset);
        EXPECT_EQ(!problem.isEmpty(), c.reported) << problem.toStdString();
        if (c.reported) { // the value and the file it stands in, and what it may be
            EXPECT_TRUE(problem.contains(QDir::toNativeSeparators(file)) && problem.contains(QLatin1String("russian")))
                << problem.toStdString();
        }
    }

    // The file starts without a Localization section, so saving has to add it and leave the
    // Connection section as it was.
    IniFile settings(m_dir.writeFile(QStringLiteral("Settings.ini"), "[Connection]\nConnectionString=x\n"));
    dictionary.setLanguage(Dictionary::English);
    saveLocalization(settings, dictionary);
    EXPECT_EQ(settings.readString(QStringLiteral("Localization"), QStringLiteral("Language"), QString()), QStringLiteral("english"));
    dictionary.setLanguage(Dictionary::Russian);
    saveLocalization(settings, dictionary);
    EXPECT_EQ(settings.readString(QStringLiteral("Localization"), QStringLiteral("Language"), QString()), QStringLiteral("russian"));
    EXPECT_EQ(settings.readString(QStringLiteral("Connection"), QStringLiteral("ConnectionString"), QString()), QStringLiteral("x"));
}

// Saving keeps the spelling the user wrote: a value that names the language
// stays as it is, a code is followed by a code when the language changed, a
// value of no language stays until another language is chosen, anything else
// becomes the language's name.
TEST_F(ProgramDictionary, SavingTheLanguageKeepsTheUsersSpelling)
{
    // written is the value in the file, language the one current when saving, and saved the value
    // expected afterwards.
    struct Case { const char* written; int language; const char* saved; };
    const Case cases[] = {
        {"ru", Dictionary::Russian, "ru"},         {"RU", Dictionary::Russian, "RU"},
        {"ru", Dictionary::English, "en"},         {"en", Dictionary::Russian, "ru"},
        {"English", Dictionary::English, "English"}, {"english", Dictionary::Russian, "russian"},
        // a value of no language stays while the interface is left in English
        {"german", Dictionary::English, "german"}, {"german", Dictionary::Russian, "russian"},
        {"", Dictionary::Russian, "russian"},
    };
    Dictionary dictionary;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        IniFile settings(m_dir.writeFile(QStringLiteral("Settings.ini"),
                                         QByteArray("[Localization]\nLanguage=") + c.written + "\n"));
        dictionary.setLanguage(c.language);
        saveLocalization(settings, dictionary);
        // Read through a second IniFile on the same path, so the check sees what saving left in
        // the file and not what the first object holds in memory.
        EXPECT_EQ(IniFile(settings.fileName()).readString(QStringLiteral("Localization"), QStringLiteral("Language"), QString()),
                  QString::fromLatin1(c.saved));
    }
}

// A count takes the form of its noun that the language wants for it.
TEST_F(ProgramDictionary, CountsTakeTheirLanguagesPluralForm)
{
    Dictionary& dictionary = Dictionary::instance();
    // The forms of a text are separated by a bar: two for English, three for Russian.
    dictionary.load(m_dir.writeFile(QStringLiteral("VantorellCRM.mld"),
                                    "%n files\n  en: %n file|%n files\n  ru: %n файл|%n файла|%n файлов\n"));
    struct Case { int language; qint64 n; const char* text; };
    // Russian takes the first form for 1 and 21, the second for 2, 4 and 22, and the third for 0
    // and 5. Numbers ending in 11 or 12 take the third in spite of their last digit, hence 11, 12
    // and 111. English takes its first form for 1 alone, so 21 is "21 files".
    const Case cases[] = {
        {Dictionary::English, 0, "0 files"},  {Dictionary::English, 1, "1 file"},     {Dictionary::English, 2, "2 files"},
        {Dictionary::English, 21, "21 files"}, {Dictionary::Russian, 1, "1 файл"},    {Dictionary::Russian, 2, "2 файла"},
        {Dictionary::Russian, 4, "4 файла"},   {Dictionary::Russian, 5, "5 файлов"},  {Dictionary::Russian, 11, "11 файлов"},
        {Dictionary::Russian, 12, "12 файлов"}, {Dictionary::Russian, 21, "21 файл"}, {Dictionary::Russian, 22, "22 файла"},
        {Dictionary::Russian, 111, "111 файлов"}, {Dictionary::Russian, 0, "0 файлов"},
    };
    for (const Case& c : cases) {
        dictionary.setLanguage(c.language);
        EXPECT_EQ(TranslatePlural(QStringLiteral("%n files"), c.n), QString::fromUtf8(c.text)) << c.n;
    }
    // a text the dictionary lacks is its own single form
    EXPECT_EQ(TranslatePlural(QStringLiteral("%n things"), 3), QStringLiteral("3 things"));
}

// The dictionary the build puts beside the executable, from every area's
// fragment, must load without a single problem.
TEST(Dictionary, BuiltDictionaryLoadsCleanly)
{
    Dictionary dictionary;
    const QStringList problems = dictionary.load(test::BuiltDictionary());
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    // An empty dictionary would have no problems either, so the check above needs this one beside
    // it.
    EXPECT_GT(dictionary.count(), 0);
}

// A key written as the program's name for a text ("msgRecordDeletedMeanwhile",
// a label's "eActionName:") is never what the user reads: the English
// dictionary gives every such key a text of its own.
TEST(Dictionary, NoKeyIsShownAsItsEnglishText)
{
    Dictionary dictionary;
    ASSERT_TRUE(dictionary.load(test::BuiltDictionary()).isEmpty());
    QFile file(test::BuiltDictionary());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // One to four small letters, a capital, then letters, digits or underscores, and perhaps a
    // colon: "eActionName:" matches as e, A, ctionName and the colon. A key with a blank in it,
    // such as a plain sentence, does not match.
    static const QRegularExpression keyShaped(QStringLiteral("^[a-z]{1,4}[A-Z][A-Za-z0-9_]*:?$"));
    QStringList raw;
    int keys = 0;
    // The file is read a second time as raw lines to get at the keys themselves. Key lines start
    // in the first column, so the tests for blanks and tabs look at the line as it stands; the
    // trimmed copy has lost its indent, and with it a CR at the end.
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QString key = QString::fromUtf8(line).trimmed();
        if (line.isEmpty() || line.startsWith('#') || line.startsWith(' ') || line.startsWith('\t')
            || !keyShaped.match(key).hasMatch())
            continue;
        ++keys;
        // Catches both cases at once: a key with no English text and a key whose text repeats it.
        if (dictionary.text(key, Dictionary::English).value_or(key) == key)
            raw << key;
    }
    // Keeps the test from passing on nothing, should the keys stop matching the pattern.
    EXPECT_GT(keys, 100);
    // Compared as one string so that a failure prints the keys at fault.
    EXPECT_EQ(raw.join(u' ').toStdString(), "");
}

// Dates and numbers follow the interface's language, whatever the machine's
// locale: under the C locale the Russian interface shows and reads
// dd.MM.yyyy and a decimal comma, the English one its own short form.
TEST(InterfaceLocale, DatesAndNumbersFollowTheLanguageNotTheMachine)
{
    // The default QLocale belongs to the whole process. The destructor sets it back even when the
    // test is left early.
    struct Restore
    {
        ~Restore() { QLocale::setDefault(QLocale::system()); }
    } restore;
    QLocale::setDefault(QLocale::c()); // the machine's
    // 15 cannot be a month, so a format with day and month swapped would not pass unnoticed.
    const QDate day(2026, 12, 15);
    struct Case
    {
        const char* name;
        int language;
        QString shown;            // the short date
        QStringList typed;        // texts the user types for the same day
        QString number;           // 1234.5 with two decimals
    };
    const Case cases[] = {
        {"Russian", Dictionary::Russian, QStringLiteral("15.12.2026"),
         {QStringLiteral("15.12.2026"), QStringLiteral(" 15.12.2026 ")}, QStringLiteral("1234,50")},
        {"English", Dictionary::English, QStringLiteral("15/12/2026"),
         {QStringLiteral("15/12/2026")}, QStringLiteral("1234.50")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        applyInterfaceLocale(c.language);
        EXPECT_EQ(formatShortDate(day), c.shown);
        for (const QString& text : c.typed)
            EXPECT_EQ(parseTypedDateTime(text).date(), day) << text.toStdString();
        // A month written as a word is refused in both languages.
        EXPECT_FALSE(parseTypedDateTime(QStringLiteral("15 Dec 2026")).isValid());
        // QLocale() is a copy of the default one, so this reads what applyInterfaceLocale left
        // there. The thousands have no separator: 1234,50 and not 1 234,50.
        EXPECT_EQ(QLocale().toString(1234.5, 'f', 2), c.number);
    }
    // the settings' language is applied with the dictionary's
    test::TempAppDir dir;
    // The loop ended in English, so the Russian date below can come from applyLocalization alone.
    Dictionary dictionary;
    applyLocalization(IniFile(dir.writeFile(QStringLiteral("Settings.ini"), "[Localization]\nLanguage=russian\n")),
                      dictionary);
    EXPECT_EQ(formatShortDate(day), QStringLiteral("15.12.2026"));
}
