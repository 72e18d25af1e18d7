#pragma once

namespace vcrm {

// The value of one hexadecimal digit, either case; -1 for any other
// character, so that a reader can keep what is not an escape as written.
constexpr int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace vcrm
