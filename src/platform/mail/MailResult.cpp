/*
 * Turns the transport's result codes into short translated texts, one function for each kind of
 * operation. Each function tests groups of codes that share a text, then single codes, and hands
 * what is left to a common fallback that quotes the client's own account.
 */
#include "platform/mail/MailResult.h"

#include "platform/i18n/TranslateText.h"

#include <initializer_list>

namespace vcrm {

namespace {
bool oneOf(int code, std::initializer_list<int> codes)
{
    for (int c : codes)
        if (c == code)
            return true;
    return false;
}

// A code without a text of its own: the client's account of it, by its first
// line, still tells the user what happened; only without one is it unknown.
QString reasonOr(const QString& detail)
{
    // Trimmed before the cut as well, so that blank lines at the start do not give an empty first
    // line; "\n\nNo route\nmore" gives "No route".
    const QString line = detail.trimmed().section(u'\n', 0, 0).trimmed();
    return line.isEmpty() ? TranslateText(QStringLiteral("Unknown error")) : line;
}
} // namespace

QString SmtpErrorText(int code, const QString& detail)
{
    // Any failure of the connection itself reads the same here, from no answer (5) to an endless
    // answer line (27).
    if (oneOf(code, {5, 9, 15, 16, 17, 18, 21, 22, 27}))
        return TranslateText(QStringLiteral("Connection error"));
    if (code == 8)
        return TranslateText(QStringLiteral("Incorrect recipient address"));
    if (oneOf(code, {24, 25, 26}))
        return TranslateText(QStringLiteral("Unrecognized server user"));
    if (code == SmtpResult::MessageRefused)
        return TranslateText(QStringLiteral("The server refused the message"));
    if (code == SmtpResult::NoRecipients)
        return TranslateText(QStringLiteral("The message has no recipient"));
    if (code == SmtpResult::MessageInvalid)
        return TranslateText(QStringLiteral("The message could not be made ready"));
    if (code == SmtpResult::Cancelled)
        return TranslateText(QStringLiteral("The operation was cancelled"));
    return reasonOr(detail);
}

QString Pop3ConnectErrorText(int code, const QString& detail)
{
    // The numbers are not those of SMTP: 5 or 9 would fall through to the detail here.
    if (oneOf(code, {1, 6, 11, 12, 13, 32, 128}))
        return TranslateText(QStringLiteral("Connection error"));
    if (oneOf(code, {2, 4, 1024}))
        return TranslateText(QStringLiteral("Unrecognized server user"));
    if (code == 3)
        return TranslateText(QStringLiteral("Processing error"));
    if (code == Pop3Result::Cancelled)
        return TranslateText(QStringLiteral("The operation was cancelled"));
    return reasonOr(detail);
}

QString Pop3ReceiveErrorText(int code, const QString& detail)
{
    if (oneOf(code, {-1055, -512, -128, -32, -16, -8}))
        return TranslateText(QStringLiteral("Connection error"));
    // A message too large (-5) and one that cannot be parsed (-256) share this text.
    if (oneOf(code, {-256, -5}))
        return TranslateText(QStringLiteral("Message saving error"));
    if (code == Pop3Result::DownloadServerError)
        return TranslateText(QStringLiteral("The server refused to give the message"));
    if (code == Pop3Result::DownloadCancelled)
        return TranslateText(QStringLiteral("The operation was cancelled"));
    return reasonOr(detail);
}

} // namespace vcrm
