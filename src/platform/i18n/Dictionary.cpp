/*
 * Loads a text file of keys with indented translations into a hash and looks texts up by key and
 * language. load() empties the old entries, parse() walks the lines while remembering the last
 * key, and addText() files each translation under it. Lines that fail become messages, which
 * load() logs and returns, while the other lines still count. translate() falls back to the source
 * text, so a missing file or entry still leaves something to show.
 */
#include "platform/i18n/Dictionary.h"

#include "platform/store/FileIo.h"
#include "platform/util/AppPaths.h"
#include "platform/util/Error.h"

#include <QDir>
#include <QLoggingCategory>

namespace vcrm {

namespace {

Q_LOGGING_CATEGORY(lcDictionary, "vcrm.i18n")

struct LanguageTag
{
    const char* tag;
    int language;
};
// A language added here also needs room in kLanguageCount, since addText() indexes the texts by
// language - 1.
constexpr LanguageTag kLanguageTags[] = {{"en", Dictionary::English}, {"ru", Dictionary::Russian}};

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// A key or a translation as written in the file: trimmed unless it stands
// between double quotes; \n, \t and \\ are the only escapes. Returns nullopt
// and the reason when the text does not parse.
std::optional<QString> decodeText(const QString& written, QString* why)
{
    QString text = written.trimmed();
    if (text.startsWith(QLatin1Char('"'))) {
        // A lone quote both starts and ends the text, so the length is tested too.
        if (text.size() < 2 || !text.endsWith(QLatin1Char('"'))) {
            *why = QStringLiteral("a text that opens a double quote does not close it");
            return std::nullopt;
        }
        text = text.mid(1, text.size() - 2);
    }
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
        if (next == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (next == QLatin1Char('t'))
            out += QLatin1Char('\t');
        else if (next == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        else {
            *why = next.isNull() ? QStringLiteral("a backslash ends the text (write \\\\ for a backslash)")
                                 : QStringLiteral("unknown escape \\%1 (write \\\\ for a backslash)").arg(next);
            return std::nullopt;
        }
        // Steps over the escape's second character, so that two backslashes followed by n give a
        // backslash and an n, not a line break.
        ++i;
    }
    return out;
}

} // namespace

Dictionary::Dictionary(QObject* parent)
    : QObject(parent)
{
}

Dictionary::~Dictionary() = default;

Dictionary& Dictionary::instance()
{
    // Never destroyed: settings objects that go away at exit may still
    // translate an error message.
    static Dictionary* const dictionary = new Dictionary;
    return *dictionary;
}

QString Dictionary::defaultFileName()
{
    return applicationFilePath(QStringLiteral("VantorellCRM.mld"));
}

QStringList Dictionary::load(const QString& fileName)
{
    m_entries.clear();
    m_problems.clear();
    // Set before parsing, as addProblem() puts the name in each message.
    m_fileName = fileName;
    try {
        const std::optional<QByteArray> content = readWholeFile(fileName);
        if (content)
            parse(*content);
        else
            m_problems.append(QStringLiteral("The dictionary %1 does not exist; texts are shown untranslated")
                                  .arg(QDir::toNativeSeparators(fileName)));
    } catch (const Error& e) {
        m_problems.append(e.message());
    }
    for (const QString& problem : std::as_const(m_problems))
        qCWarning(lcDictionary).noquote() << problem;
    return m_problems;
}

void Dictionary::addProblem(int lineNumber, const QString& what)
{
    // one arg() for all three: a "%2" in the path must stay as it is
    m_problems.append(QStringLiteral("%1, line %2: %3").arg(QDir::toNativeSeparators(m_fileName), QString::number(lineNumber), what));
}

void Dictionary::parse(const QByteArray& content)
{
    const TextLines text = TextLines::split(content);
    std::optional<QString> key; // the entry the translation lines belong to
    bool keyFailed = false;     // its key line was reported already
    int lineNumber = 0;
    for (const QByteArray& raw : text.lines) {
        ++lineNumber;
        const std::optional<QString> line = decodeUtf8Line(raw);
        if (!line) {
            addProblem(lineNumber, QStringLiteral("the line is not UTF-8 text"));
            continue;
        }
        const QString trimmed = line->trimmed();
        // A key that starts with # must be quoted, or its line is taken for a comment.
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        QString why;
        // The untrimmed line decides, since trimming would hide the indent; it has a first
        // character because trimmed is not empty.
        if (!isBlank(line->front())) { // a key line
            // A failed key line clears the key, so the translations below it are not added to the
            // entry before. keyFailed then keeps each of them from being reported as having no
            // key.
            key = decodeText(*line, &why);
            keyFailed = !key;
            if (key && key->isEmpty()) {
                why = QStringLiteral("the key is empty");
                key.reset();
                keyFailed = true;
            }
            if (keyFailed)
                addProblem(lineNumber, why);
            continue;
        }
        // The first colon ends the tag, so "en: Time: %1" gives the tag en and the text "Time:
        // %1".
        const qsizetype colon = trimmed.indexOf(QLatin1Char(':'));
        const QString tag = colon < 0 ? QString() : trimmed.left(colon).trimmed().toLower();
        // 0 can stand for no match because the language numbers start at 1.
        int language = 0;
        for (const LanguageTag& known : kLanguageTags) {
            if (tag == QLatin1String(known.tag))
                language = known.language;
        }
        if (language == 0) {
            addProblem(lineNumber, colon < 0 ? QStringLiteral("an indented line must read \"en: text\" or \"ru: text\"")
                                             : QStringLiteral("unknown language \"%1\" (en or ru)").arg(tag));
            continue;
        }
        if (!key) {
            if (!keyFailed)
                addProblem(lineNumber, QStringLiteral("a translation comes before any key line"));
            continue;
        }
        const std::optional<QString> translation = decodeText(trimmed.mid(colon + 1), &why);
        if (!translation) {
            addProblem(lineNumber, why);
            continue;
        }
        addText(*key, language, *translation, lineNumber);
    }
}

void Dictionary::addText(const QString& key, int language, const QString& text, int lineNumber)
{
    // Returns before m_entries[key] would create the entry, so a key with only empty texts is not
    // counted.
    if (text.isEmpty())
        return; // no text in that language: the source text shows
    QString& slot = m_entries[key][language - 1];
    if (slot.isEmpty())
        slot = text;
    else if (slot != text)
        addProblem(lineNumber, QStringLiteral("\"%1\" has another text in this language already; the first one is kept").arg(key));
}

void Dictionary::setLanguage(int language)
{
    if (language < 1 || language > kLanguageCount || language == m_language)
        return;
    // Stored before the signal, because DictionaryTranslator's handler makes Qt's widgets
    // translate again and that reads language().
    m_language = language;
    Q_EMIT languageChanged(language);
}

std::optional<QString> Dictionary::text(const QString& source, int language) const
{
    if (language < 1 || language > kLanguageCount)
        return std::nullopt;
    const auto found = m_entries.constFind(source);
    // An entry may have a text in just one of the languages, so an empty element counts as none
    // and translate() shows the source text.
    if (found == m_entries.constEnd() || (*found)[language - 1].isEmpty())
        return std::nullopt;
    return (*found)[language - 1];
}

QString Dictionary::translate(const QString& source) const
{
    return text(source, m_language).value_or(source);
}

} // namespace vcrm

#include "moc_Dictionary.cpp"
