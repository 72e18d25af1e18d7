// Every text key the program's code hands to the dictionary as a literal has
// its English and Russian texts. The sources are read at test time, so a key
// added without its entries fails here, naming the file and line.
#include "platform/i18n/Dictionary.h"
#include "support/BuildPaths.h"

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace vcrm::test {
namespace {

// A source file with its comments removed and each string literal replaced
// by "@N", N its index in `literals`; character literals become ' '.
struct Tokens
{
    QString text;
    QStringList literals;
};

QString unescape(QStringView raw)
{
    QString out;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != u'\\' || i + 1 == raw.size()) {
            out += raw[i];
            continue;
        }
        const QChar c = raw[++i];
        switch (c.unicode()) {
        case 'n': out += u'\n'; break;
        case 't': out += u'\t'; break;
        case 'r': out += u'\r'; break;
        case '0': out += QChar(0); break;
        default: out += c; // \\ \" \'
        }
    }
    return out;
}

Tokens tokenize(const QString& s)
{
    Tokens t;
    const qsizetype n = s.size();
    qsizetype i = 0;
    auto literal = [&](const QString& value) {
        t.text += QStringLiteral("\"@%1\"").arg(t.literals.size());
        t.literals << value;
    };
    while (i < n) {
        const QChar c = s[i];
        if (s.mid(i, 2) == QLatin1String("//")) {
            const qsizetype end = s.indexOf(u'\n', i);
            i = end < 0 ? n : end;
        } else if (s.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype end = s.indexOf(QLatin1String("*/"), i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            t.text += QString(s.mid(i, stop - i).count(u'\n'), u'\n') + u' '; // lines keep their numbers
            i = stop;
        } else if (c == u'"' && i > 0 && s[i - 1] == u'R') { // R"delim( ... )delim"
            const qsizetype open = s.indexOf(u'(', i);
            const QString close = u')' + s.mid(i + 1, open - i - 1) + u'"';
            const qsizetype end = s.indexOf(close, open);
            literal(s.mid(open + 1, end - open - 1));
            i = end + close.size();
        } else if (c == u'\'' && i > 0 && s[i - 1].isLetterOrNumber() && !QStringLiteral("uUL").contains(s[i - 1])) {
            t.text += c; // a digit separator
            ++i;
        } else if (c == u'"' || c == u'\'') {
            qsizetype j = i + 1;
            while (j < n && s[j] != c)
                j += s[j] == u'\\' ? 2 : 1;
            if (c == u'"')
                literal(unescape(QStringView(s).mid(i + 1, j - i - 1)));
            else
                t.text += QLatin1String("' '");
            i = j + 1;
        } else {
            t.text += c;
            ++i;
        }
    }
    return t;
}

// The index of the bracket closing the one at `open`.
qsizetype closing(const QString& s, qsizetype open)
{
    int depth = 0;
    for (qsizetype j = open; j < s.size(); ++j) {
        const QChar c = s[j];
        if (c == u'(' || c == u'[' || c == u'{')
            ++depth;
        else if ((c == u')' || c == u']' || c == u'}') && --depth == 0)
            return j;
    }
    return s.size();
}

QStringList splitArguments(const QString& a)
{
    QStringList out;
    int depth = 0;
    qsizetype start = 0;
    for (qsizetype j = 0; j < a.size(); ++j) {
        const QChar c = a[j];
        if (c == u'(' || c == u'[' || c == u'{')
            ++depth;
        else if (c == u')' || c == u']' || c == u'}')
            --depth;
        else if (c == u',' && depth == 0) {
            out << a.mid(start, j - start);
            start = j + 1;
        }
    }
    out << a.mid(start);
    return out;
}

const QString kStringMaker =
    QStringLiteral(R"re((?:QStringLiteral|QString::fromLatin1|QString::fromUtf8|QLatin1String|QLatin1StringView|QString))re");

// The keys an argument names: the argument itself or each branch of a
// condition, when it is one literal (adjacent literals join), bare or in a
// string maker. A literal that is built on (.arg, +) makes a key at run time.
QStringList keysOf(const QString& argument, const QStringList& literals)
{
    static const QRegularExpression branches(QStringLiteral(R"re(\?|(?<!:):(?!:))re"));
    static const QRegularExpression single(QRegularExpression::anchoredPattern(
        QStringLiteral(R"re(\s*(?:%1\s*\(\s*)?((?:(?:u8|u|L)?R?"@\d+"\s*)+)\)?\s*)re").arg(kStringMaker)));
    static const QRegularExpression piece(QStringLiteral(R"re("@(\d+)")re"));
    QStringList keys;
    for (const QString& branch : argument.split(branches)) {
        const QRegularExpressionMatch m = single.match(branch);
        if (!m.hasMatch())
            continue;
        QString key;
        for (auto it = piece.globalMatch(m.captured(1)); it.hasNext();)
            key += literals.at(it.next().captured(1).toInt());
        keys << key;
    }
    return keys;
}

struct Use
{
    QString key;
    QString where; // file:line
};

// The translation calls of one file with literal keys: TranslateText and
// dataText, and the file's own helpers that hand one of their parameters on
// to a translation call (found until no more appear).
QList<Use> scanSource(const QString& source, const QString& fileName)
{
    const Tokens t = tokenize(source);
    QHash<QString, int> translating{{QStringLiteral("TranslateText"), 0}, {QStringLiteral("dataText"), 0},
                                    {QStringLiteral("TranslatePlural"), 0}};
    static const QRegularExpression head(
        QStringLiteral(R"re(\b(\w+)\s*(?:=\s*\[[^\]]*\]\s*)?\(([^()]*)\)\s*(?:const\s*)?(?:->\s*[\w:]+\s*)?\{)re"));
    static const QRegularExpression parameterName(QStringLiteral(R"re((\w+)\s*(?:=[^,]*)?$)re"));
    static const QSet<QString> keywords{QStringLiteral("if"), QStringLiteral("for"), QStringLiteral("while"),
                                        QStringLiteral("switch"), QStringLiteral("catch")};
    auto callPattern = [&] {
        return QRegularExpression(QStringLiteral(R"re((?<![\w.>:])(%1)\s*\()re").arg(translating.keys().join(u'|')));
    };
    for (bool changed = true; changed;) {
        changed = false;
        const QRegularExpression calls = callPattern();
        for (auto it = head.globalMatch(t.text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString name = m.captured(1);
            if (translating.contains(name) || keywords.contains(name))
                continue;
            const QStringList parameters = m.captured(2).split(u',');
            const qsizetype bodyEnd = closing(t.text, m.capturedEnd() - 1);
            const QString body = t.text.mid(m.capturedEnd(), bodyEnd - m.capturedEnd());
            for (int index = 0; index < parameters.size() && !translating.contains(name); ++index) {
                const QString parameter = parameterName.match(parameters.at(index).trimmed()).captured(1);
                if (parameter.isEmpty())
                    continue;
                const QRegularExpression handedOn(QRegularExpression::anchoredPattern(
                    QStringLiteral(R"re(\s*(?:%1\s*\(\s*)?%2\s*\)?\s*)re").arg(kStringMaker, parameter)));
                for (auto call = calls.globalMatch(body); call.hasNext();) {
                    const QRegularExpressionMatch c = call.next();
                    const qsizetype end = closing(body, c.capturedEnd() - 1);
                    const QStringList args = splitArguments(body.mid(c.capturedEnd(), end - c.capturedEnd()));
                    const int at = translating.value(c.captured(1));
                    if (at < args.size() && handedOn.match(args.at(at)).hasMatch()) {
                        translating.insert(name, index);
                        changed = true;
                        break;
                    }
                }
            }
        }
    }
    QList<Use> uses;
    for (auto it = callPattern().globalMatch(t.text); it.hasNext();) {
        const QRegularExpressionMatch c = it.next();
        const qsizetype end = closing(t.text, c.capturedEnd() - 1);
        const QStringList args = splitArguments(t.text.mid(c.capturedEnd(), end - c.capturedEnd()));
        const int at = translating.value(c.captured(1));
        if (at >= args.size())
            continue;
        const QString where = QStringLiteral("%1:%2").arg(fileName).arg(t.text.left(c.capturedStart()).count(u'\n') + 1);
        for (const QString& key : keysOf(args.at(at), t.literals))
            uses.append({key, where});
    }
    return uses;
}

// The texts returned as literals by the functions whose result is handed
// straight to a translation call ("TranslateText(FilterOperatorCaption(op,
// type))"): each such function is a table of keys, wherever it is defined.
QList<Use> returnedKeys(const QMap<QString, Tokens>& sources)
{
    static const QRegularExpression handed(QStringLiteral(R"re((?<![\w.>:])TranslateText\s*\(\s*(\w+)\s*\()re"));
    static const QSet<QString> makers{QStringLiteral("QStringLiteral"), QStringLiteral("QString"),
                                      QStringLiteral("QLatin1String"), QStringLiteral("QLatin1StringView"),
                                      QStringLiteral("tr"), QStringLiteral("TranslateText")};
    QSet<QString> functions;
    for (const Tokens& t : sources)
        for (auto it = handed.globalMatch(t.text); it.hasNext();)
            if (const QString name = it.next().captured(1); !makers.contains(name))
                functions.insert(name);
    QList<Use> uses;
    if (functions.isEmpty())
        return uses;
    const QRegularExpression definition(
        QStringLiteral(R"re(\b(?:%1)\s*\([^;{}()]*\)\s*(?:const\s*)?\{)re").arg(functions.values().join(u'|')));
    static const QRegularExpression returned(QStringLiteral(R"re(\breturn\b([^;]*);)re"));
    for (auto file = sources.cbegin(); file != sources.cend(); ++file) {
        const Tokens& t = file.value();
        for (auto it = definition.globalMatch(t.text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const qsizetype end = closing(t.text, m.capturedEnd() - 1);
            const QString body = t.text.mid(m.capturedEnd(), end - m.capturedEnd());
            const QString where = QStringLiteral("%1:%2").arg(file.key()).arg(t.text.left(m.capturedStart()).count(u'\n') + 1);
            for (auto r = returned.globalMatch(body); r.hasNext();)
                for (const QString& key : keysOf(r.next().captured(1), t.literals))
                    uses.append({key, where});
        }
    }
    return uses;
}

// Every string literal of the sources that is a message key ("msg" and a
// capital: "msgDeleteTask", "msgReallyWantToCloseApplication?"), with the
// first place it stands. The bare prefixes that callers complete ("msgAdd" +
// the dictionary's name) are not keys themselves.
QMap<QString, QString> messageKeyLiterals(const QString& root)
{
    static const QRegularExpression key(QRegularExpression::anchoredPattern(QStringLiteral(R"re(msg[A-Z]\w*\??)re")));
    static const QSet<QString> prefixes{QStringLiteral("msgAdd"), QStringLiteral("msgEdit"), QStringLiteral("msgCopy"),
                                        QStringLiteral("msgDel")};
    QMap<QString, QString> keys;
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const Tokens t = tokenize(QString::fromUtf8(file.readAll()));
        static const QRegularExpression piece(QStringLiteral(R"re("@(\d+)")re"));
        for (auto m = piece.globalMatch(t.text); m.hasNext();) {
            const QRegularExpressionMatch found = m.next();
            const QString& literal = t.literals.at(found.captured(1).toInt());
            if (key.match(literal).hasMatch() && !prefixes.contains(literal) && !keys.contains(literal))
                keys.insert(literal, QStringLiteral("%1:%2").arg(path.mid(root.size() + 1))
                                         .arg(t.text.left(found.capturedStart()).count(u'\n') + 1));
        }
    }
    return keys;
}

// A key that is itself the English text needs no English entry: it has
// blanks, or it is one plain word ("Save", "id", "(automatic)"); keys such as
// "msgDeleteGroupError" or "eGroupName:" do.
bool readsAsEnglish(QString key)
{
    static const QRegularExpression word(QRegularExpression::anchoredPattern(QStringLiteral(R"re(\W*[A-Z]?[a-z]+\W*)re")));
    key.remove(u'&');
    return key.trimmed().contains(u' ') || word.match(key).hasMatch();
}

TEST(DictionaryKeys, TheScannerFindsLiteralKeysOfTranslationCallsAndTheirHelpers)
{
    const QString source = QStringLiteral(R"cpp(
QString tr(const char* text) { return TranslateText(QString::fromLatin1(text)); }
void warn(int level, const char* key) { show(level, tr(key)); }
auto caption = [](const char* alias) { return TranslateText(QString::fromLatin1(alias)); };
void f(bool b, int n)
{
    TranslateText(QStringLiteral("msgPlain"));
    TranslateText(b ? QStringLiteral("Yes") : QStringLiteral("No"));
    TranslateText(QStringLiteral("Two " "parts"));
    tr("Helper's key");
    warn(2, "msgWarned");
    caption("TableName");
    dataText("Data \"quoted\"\n");
    // TranslateText(QStringLiteral("in a comment"))
    /* TranslateText(QStringLiteral("in a block")) */
    TranslateText(QStringLiteral("Phone %1:").arg(n));  // made at run time
    TranslateText(QStringLiteral("msgDelete") + entity); // made at run time
    tr(R"re(raw "text")re");
    const char c = '"'; int big = 1'000;
    TranslateText(QStringLiteral("after a quote character"));
    other.TranslateText(QStringLiteral("a member of something else"));
}
)cpp");
    QStringList keys;
    for (const Use& use : scanSource(source, QStringLiteral("fixture.cpp")))
        keys << use.key;
    const QStringList expected{"msgPlain", "Yes", "No", "Two parts", "Helper's key", "msgWarned", "TableName",
                               "Data \"quoted\"\n", "raw \"text\"", "after a quote character"};
    EXPECT_EQ(keys.join(u'|').toStdString(), expected.join(u'|').toStdString());
    const QList<Use> uses = scanSource(source, QStringLiteral("fixture.cpp"));
    ASSERT_FALSE(uses.isEmpty());
    EXPECT_EQ(uses.first().where, QStringLiteral("fixture.cpp:7"));
}

TEST(DictionaryKeys, TheScannerFindsTheTextsOfFunctionsWhoseResultIsTranslated)
{
    const QString defined = QStringLiteral(R"cpp(
QString OperatorCaption(int op, bool number) const
{
    switch (op) {
    case 1: return QStringLiteral("contains");
    case 2: return number ? QStringLiteral("equals") : QStringLiteral("equal");
    }
    return QString();
}
QString untranslatedName() { return QStringLiteral("not a key"); }
)cpp");
    const QString caller = QStringLiteral(R"cpp(
void fill() { box.addItem(TranslateText(OperatorCaption(op, true))); other(untranslatedName()); }
)cpp");
    QStringList keys;
    for (const Use& use : returnedKeys({{QStringLiteral("ops.cpp"), tokenize(defined)}, {QStringLiteral("box.cpp"), tokenize(caller)}}))
        keys << use.key + u'@' + use.where;
    EXPECT_EQ(keys, (QStringList{"contains@ops.cpp:2", "equals@ops.cpp:2", "equal@ops.cpp:2"}));
}

TEST(DictionaryKeys, KeysThatAreNotEnglishTextNeedAnEnglishEntry)
{
    const struct
    {
        const char* key;
        bool english;
    } cases[] = {
        {"Save", true},         {"id", true},          {"&Copy", true},        {"(automatic)", true},
        {" Description", true}, {"min.", true},        {"Create E-Mail", true}, {"msgDeleteGroupError", false},
        {"eGroupName:", false}, {"TableName", false},  {"ABCMeasure", false},   {"Subj_id", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readsAsEnglish(QString::fromLatin1(c.key)), c.english) << c.key;
}

// Literal keys that are deliberately not in the dictionary, each with why.
struct Exception
{
    const char* key;
    const char* reason;
};
const std::vector<Exception> kExceptions = {};

TEST(DictionaryKeys, EveryLiteralKeyInTheSourcesHasEnglishAndRussianTexts)
{
    Dictionary dictionary;
    const QStringList problems = dictionary.load(BuiltDictionary());
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();

    const QString root = SourcePath(QStringLiteral("src"));
    QMap<QString, QStringList> missing; // key -> where it is used
    QSet<QString> used;
    int files = 0;
    QMap<QString, Tokens> tokens; // file -> its tokens
    const auto check = [&](const Use& use) {
        used.insert(use.key);
        const bool russian = dictionary.text(use.key, Dictionary::Russian).has_value();
        const bool english = dictionary.text(use.key, Dictionary::English).has_value() || readsAsEnglish(use.key);
        if (!russian || !english)
            missing[use.key] << use.where + (russian ? QStringLiteral(" (no English)") : QString());
    };
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.contains(QLatin1String("/platform/i18n/")))
            continue; // the dictionary itself
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        ++files;
        const QString source = QString::fromUtf8(file.readAll());
        tokens.insert(path.mid(root.size() + 1), tokenize(source));
        for (const Use& use : scanSource(source, path.mid(root.size() + 1)))
            check(use);
    }
    for (const Use& use : returnedKeys(tokens))
        check(use);
    ASSERT_GT(files, 100) << "the sources were not found under " << root.toStdString();
    // a message key is translated where it is used, which may be far from
    // where it is written (a table of delete texts, a caption handed on):
    // every literal message key needs its texts wherever it stands
    const QMap<QString, QString> messageKeys = messageKeyLiterals(root);
    for (const auto& [key, where] : messageKeys.asKeyValueRange()) {
        used.insert(key);
        if (!dictionary.text(key, Dictionary::Russian) || !dictionary.text(key, Dictionary::English))
            missing[key] << where;
    }
    ASSERT_GT(used.size(), 500);
    for (const Exception& e : kExceptions) {
        const QString key = QString::fromUtf8(e.key);
        EXPECT_TRUE(missing.remove(key) > 0) << "the exception \"" << e.key << "\" is no longer needed";
    }
    QStringList report;
    for (auto m = missing.cbegin(); m != missing.cend(); ++m)
        report << QStringLiteral("\"%1\"  %2").arg(m.key(), m.value().join(QLatin1String(", ")));
    EXPECT_TRUE(report.isEmpty()) << "keys missing from the dictionary (" << report.size() << "):\n"
                                  << report.join(u'\n').toStdString();
}

} // namespace
} // namespace vcrm::test
