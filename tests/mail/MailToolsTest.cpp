/*
 * Checks the recoding between five Cyrillic code pages against iconv, so the expected bytes do not
 * come from the code under test. The first test encodes the same letters in a source and a target
 * page and expects RecodeCyrillic to turn one into the other. The second covers what stays
 * unchanged, direction numbers out of range, and empty and long input.
 */
#include "mail/MailTools.h"

#include <gtest/gtest.h>

#include <iconv.h>

namespace vcrm {
namespace {

// Indexed by the number of a CyrillicCodePage value, so the order here must follow that enum.
const char* const kNames[] = {"CP866", "ISO-8859-5", "KOI8-R", "MACCYRILLIC", "CP1251"};

// The published code page's byte for one Unicode letter, through the C
// library's converter.
QByteArray encode(const QString& letters, const char* codePage)
{
    // iconv_open takes the target first and the source second.
    iconv_t cd = iconv_open(codePage, "UTF-8");
    EXPECT_NE(cd, iconv_t(-1)) << codePage;
    QByteArray in = letters.toUtf8();
    QByteArray out(in.size() * 2 + 4, '\0');
    char* inp = in.data();
    char* outp = out.data();
    size_t inLeft = size_t(in.size());
    size_t outLeft = size_t(out.size());
    EXPECT_NE(iconv(cd, &inp, &inLeft, &outp, &outLeft), size_t(-1)) << codePage;
    iconv_close(cd);
    // iconv lowers outLeft by what it wrote: 64 letters are 128 bytes in UTF-8, the buffer has
    // 260, 196 stay free and 64 are kept.
    out.resize(out.size() - qsizetype(outLeft));
    return out;
}

// The range from А to я is unbroken in Unicode and holds 64 letters; Ё and ё lie outside it.
QString alphabet()
{
    QString letters;
    for (char16_t c = u'А'; c <= u'я'; ++c)
        letters += QChar(c);
    return letters;
}

// Every one of the 20 directions takes each of the 64 letters to the same
// letter in the target code page, as the published tables have them.
TEST(RecodeCyrillic, EveryDirectionMatchesThePublishedCodePages)
{
    const QString letters = alphabet();
    ASSERT_EQ(letters.size(), 64);
    for (int from = 0; from < 5; ++from) {
        for (int to = 0; to < 5; ++to) {
            if (from == to)
                continue;
            const int direction = CyrillicDirection(CyrillicCodePage(from), CyrillicCodePage(to));
            SCOPED_TRACE(direction);
            ASSERT_GE(direction, 1);
            ASSERT_LE(direction, 20);
            EXPECT_EQ(RecodeCyrillic(encode(letters, kNames[from]), direction), encode(letters, kNames[to]))
                << kNames[from] << " -> " << kNames[to];
        }
    }
    // The numbers fit source times 4, plus the target's place among the other four, from 1:
    // windows-1251 is 4 and KOI8-R is third, so 16 + 3 = 19.
    EXPECT_EQ(CyrillicDirection(CyrillicCodePage::Windows1251, CyrillicCodePage::Koi8R), 19);
    EXPECT_EQ(CyrillicDirection(CyrillicCodePage::Koi8R, CyrillicCodePage::Windows1251), 12);
    EXPECT_EQ(CyrillicDirection(CyrillicCodePage::Cp866, CyrillicCodePage::Iso8859_5), 1);
}

TEST(RecodeCyrillic, OnlyTheLettersChange)
{
    const QByteArray privet = encode(QStringLiteral("Привет"), "CP1251");
    EXPECT_EQ(RecodeCyrillic(privet, 19), QByteArray::fromHex("F0D2C9D7C5D4"));
    EXPECT_EQ(RecodeCyrillic(QByteArray::fromHex("F0D2C9D7C5D4"), 12), privet);

    const QByteArray others = encode(QStringLiteral("Ёё 0123 Latin!"), "CP1251");
    for (int d = 1; d <= 20; ++d) {
        // The sample is encoded in windows-1251, so it suits only directions 17 to 20.
        if (d >= 17) { // from windows-1251
            EXPECT_EQ(RecodeCyrillic(others, d), others) << d;
        }
    }
    for (int d : {0, 21, -1})
        EXPECT_EQ(RecodeCyrillic(privet, d), privet) << d;
    EXPECT_TRUE(RecodeCyrillic(QByteArray(), 19).isEmpty());

    QByteArray longText;
    // 6 bytes times 20000 is 120000, more than a 16-bit length can count.
    for (int i = 0; i < 20000; ++i)
        longText += privet;
    ASSERT_GT(longText.size(), 65535);
    const QByteArray recoded = RecodeCyrillic(longText, 19);
    EXPECT_EQ(recoded.size(), longText.size());
    EXPECT_EQ(recoded.right(6), QByteArray::fromHex("F0D2C9D7C5D4"));
    EXPECT_EQ(RecodeCyrillic(recoded, 12), longText);
}

} // namespace
} // namespace vcrm
