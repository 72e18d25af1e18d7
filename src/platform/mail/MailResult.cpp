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
} // namespace

QString SmtpErrorText(int code)
{
    if (oneOf(code, {5, 9, 15, 16, 17, 18, 21, 22, 27}))
        return TranslateText(QStringLiteral("Connection error"));
    if (code == 8)
        return TranslateText(QStringLiteral("Incorrect recipient address"));
    if (oneOf(code, {24, 25, 26}))
        return TranslateText(QStringLiteral("Unrecognized server user"));
    return TranslateText(QStringLiteral("Unknown error"));
}

QString Pop3ConnectErrorText(int code)
{
    if (oneOf(code, {1, 6, 11, 12, 13, 32, 128}))
        return TranslateText(QStringLiteral("Connection error"));
    if (oneOf(code, {2, 4, 1024}))
        return TranslateText(QStringLiteral("Unrecognized server user"));
    if (code == 3)
        return TranslateText(QStringLiteral("Processing error"));
    return TranslateText(QStringLiteral("Unknown error"));
}

QString Pop3ReceiveErrorText(int code)
{
    if (oneOf(code, {-1055, -512, -128, -32, -16, -8}))
        return TranslateText(QStringLiteral("Connection error"));
    if (oneOf(code, {-256, -5}))
        return TranslateText(QStringLiteral("Message saving error"));
    return TranslateText(QStringLiteral("Unknown error"));
}

} // namespace vcrm
