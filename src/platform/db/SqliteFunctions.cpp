#include "platform/db/SqliteFunctions.h"

#include "platform/util/DateTimeUtil.h"
#include "platform/util/Error.h"

#include <QString>

#include <sqlite3.h>
#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/uvernum.h>

#include <memory>
#include <vector>

namespace vcrm {

namespace {

QString textArgument(sqlite3_value* value)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return QString::fromUtf8(text, sqlite3_value_bytes(value));
}

void resultText(sqlite3_context* context, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_result_text(context, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void upperFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(context);
    resultText(context, textArgument(argv[0]).toUpper());
}

void lowerFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(context);
    resultText(context, textArgument(argv[0]).toLower());
}

// One element of a LIKE pattern: a literal character (already case-folded)
// or one of the two wildcards.
struct PatternItem
{
    enum Kind { Literal, AnyOne, AnySequence } kind;
    char32_t ch = 0;
};

std::vector<char32_t> foldedCodePoints(const QString& text)
{
    std::vector<char32_t> result;
    result.reserve(size_t(text.size()));
    for (const char32_t c : text.toUcs4())
        result.push_back(QChar::toCaseFolded(c));
    return result;
}

// The folded code points of a text argument into `into` (kept by the caller
// from row to row): an ASCII text, the usual case in a LIKE over a column,
// is folded byte by byte without making a QString.
void foldedArgument(sqlite3_value* value, std::vector<char32_t>& into)
{
    const auto* text = sqlite3_value_text(value);
    const int size = sqlite3_value_bytes(value);
    into.clear();
    into.reserve(size_t(size));
    for (int i = 0; i < size; ++i) {
        const unsigned char c = text[i];
        if (c >= 0x80) {
            into = foldedCodePoints(QString::fromUtf8(reinterpret_cast<const char*>(text), size));
            return;
        }
        into.push_back(c >= 'A' && c <= 'Z' ? char32_t(c - 'A' + 'a') : char32_t(c));
    }
}

// Returns false when the pattern ends with a lone escape character, which
// SQLite treats as matching nothing.
bool parsePattern(const QString& pattern, char32_t escape, bool hasEscape, std::vector<PatternItem>& items)
{
    const QList<uint> codePoints = pattern.toUcs4();
    for (qsizetype i = 0; i < codePoints.size(); ++i) {
        const char32_t c = codePoints.at(i);
        if (hasEscape && c == escape) {
            if (++i == codePoints.size())
                return false;
            items.push_back({PatternItem::Literal, QChar::toCaseFolded(char32_t(codePoints.at(i)))});
        } else if (c == U'%') {
            if (items.empty() || items.back().kind != PatternItem::AnySequence)
                items.push_back({PatternItem::AnySequence});
        } else if (c == U'_') {
            items.push_back({PatternItem::AnyOne});
        } else {
            items.push_back({PatternItem::Literal, QChar::toCaseFolded(c)});
        }
    }
    return true;
}

// Wildcard matching that backtracks only to the latest '%': linear in most
// cases, never exponential.
bool matchPattern(const std::vector<PatternItem>& pattern, const std::vector<char32_t>& text)
{
    size_t p = 0;
    size_t t = 0;
    size_t starP = SIZE_MAX;
    size_t starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p].kind == PatternItem::AnySequence) {
            starP = p++;
            starT = t;
        } else if (p < pattern.size()
                   && (pattern[p].kind == PatternItem::AnyOne || pattern[p].ch == text[t])) {
            ++p;
            ++t;
        } else if (starP != SIZE_MAX) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p].kind == PatternItem::AnySequence)
        ++p;
    return p == pattern.size();
}

// A parsed LIKE pattern, kept by SQLite with a constant pattern argument
// for the whole statement instead of being parsed again for every row.
struct ParsedPattern
{
    bool matchesSomething = true;
    std::vector<PatternItem> items;
};

// like(pattern, text [, escape]): what "text LIKE pattern [ESCAPE escape]"
// calls once this function replaces SQLite's own.
void likeFunction(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return sqlite3_result_null(context);
    }
    char32_t escape = 0;
    if (argc == 3) {
        const QList<uint> e = textArgument(argv[2]).toUcs4();
        if (e.size() != 1)
            return sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
        escape = e.first();
    }
    // only a pattern without ESCAPE is kept: the escape may change while
    // the pattern stays
    auto* parsed = argc == 2 ? static_cast<ParsedPattern*>(sqlite3_get_auxdata(context, 0)) : nullptr;
    std::unique_ptr<ParsedPattern> made;
    if (!parsed) {
        made = std::make_unique<ParsedPattern>();
        made->matchesSomething = parsePattern(textArgument(argv[0]), escape, argc == 3, made->items);
        parsed = made.get();
    }
    bool matched = false;
    if (parsed->matchesSomething) {
        thread_local std::vector<char32_t> text;
        foldedArgument(argv[1], text);
        matched = matchPattern(parsed->items, text);
    }
    if (made && argc == 2) // SQLite owns it from here, and may free it at once
        sqlite3_set_auxdata(context, 0, made.release(), [](void* p) { delete static_cast<ParsedPattern*>(p); });
    sqlite3_result_int(context, matched ? 1 : 0);
}

// The ICU collator of kUnoCaseLocale, opened once; comparing through a
// shared collator is safe from every thread.
const UCollator* unoCaseCollator()
{
    static UCollator* const collator = [] {
        char locale[ULOC_FULLNAME_CAPACITY] = {};
        UErrorCode status = U_ZERO_ERROR;
        uloc_forLanguageTag(kUnoCaseLocale, locale, sizeof locale, nullptr, &status);
        UCollator* opened = U_SUCCESS(status) ? ucol_open(locale, &status) : nullptr;
        if (U_FAILURE(status)) {
            qWarning("Cannot open the ICU collation %s: %s", kUnoCaseLocale, u_errorName(status));
            ucol_close(opened);
            return static_cast<UCollator*>(nullptr);
        }
        return opened;
    }();
    return collator;
}

int unoCaseCollation(void*, int length1, const void* text1, int length2, const void* text2)
{
    const auto* a = static_cast<const char*>(text1);
    const auto* b = static_cast<const char*>(text2);
    UErrorCode status = U_ZERO_ERROR;
    if (const UCollator* collator = unoCaseCollator()) {
        const UCollationResult order = ucol_strcollUTF8(collator, a, length1, b, length2, &status);
        if (U_SUCCESS(status))
            return order == UCOL_LESS ? -1 : (order == UCOL_GREATER ? 1 : 0);
    }
    // no ICU data: at least without regard to case
    const int order = QString::compare(QString::fromUtf8(a, length1), QString::fromUtf8(b, length2), Qt::CaseInsensitive);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

void nowFunction(sqlite3_context* context, int, sqlite3_value**)
{
    resultText(context, dateTimeToStored(QDateTime::currentDateTime()));
}

void check(sqlite3* db, int rc, const char* what)
{
    if (rc != SQLITE_OK)
        throw Error(QStringLiteral("Cannot register the SQL function %1: %2")
                        .arg(QLatin1String(what), QString::fromUtf8(sqlite3_errmsg(db))));
}

} // namespace

int unoCaseOrderVersion()
{
    return U_ICU_VERSION_MAJOR_NUM;
}

void registerSqliteFunctions(sqlite3* db)
{
    constexpr int kPure = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    check(db, sqlite3_create_function_v2(db, "upper", 1, kPure, nullptr, upperFunction, nullptr, nullptr, nullptr), "upper");
    check(db, sqlite3_create_function_v2(db, "lower", 1, kPure, nullptr, lowerFunction, nullptr, nullptr, nullptr), "lower");
    check(db, sqlite3_create_function_v2(db, "like", 2, kPure, nullptr, likeFunction, nullptr, nullptr, nullptr), "like");
    check(db, sqlite3_create_function_v2(db, "like", 3, kPure, nullptr, likeFunction, nullptr, nullptr, nullptr), "like");
    check(db, sqlite3_create_function_v2(db, "now", 0, SQLITE_UTF8, nullptr, nowFunction, nullptr, nullptr, nullptr), "now");
    check(db, sqlite3_create_collation_v2(db, "UNOCASE", SQLITE_UTF8, nullptr, unoCaseCollation, nullptr), "UNOCASE");
}

} // namespace vcrm
