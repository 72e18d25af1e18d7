/*
 * Checks how raw message bytes become sender, subject, body, recipients and parts. Stored samples
 * are compared field by field through a table, and smaller messages built in the code cover the
 * body made of several texts, charsets, broken encodings and size limits. Most tests share one
 * pattern: a table of raw input with the expected result, a call of parse(), and a comparison
 * under the name of the row. Text that cannot be decoded, and messages beyond the limits, must
 * come back unchanged.
 */
#include "platform/mail/ReceivedMessage.h"

#include "MailServers.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

namespace vcrm {
namespace {

// kind, name and contentId must match exactly; mimeType is compared as a prefix only.
struct PartExpect
{
    int kind;
    QString name, contentId, mimeType;
};

// What one sample must yield. The body is checked for a fragment and the other fields for
// equality. An empty charset means that it is not compared, while any other empty text means that
// the field must be empty.
struct SampleCase
{
    const char* file;
    QString senderName, senderAddress, subject, dateText, contentType, priority, charset;
    bool html;
    QString bodyContains;
    QStringList recipients; // "type:address"
    QList<PartExpect> parts;
};

// A local static is built on the first call, so the table is ready whenever gtest asks for the
// parameters.
const QList<SampleCase>& samples()
{
    static const QList<SampleCase> cases = {
        {"alternative.eml", "Anna Smith", "anna@example.com", "Quarterly figures",
         "Tue, 5 Mar 2024 10:20:30 +0300", "multipart", "1 (Highest)", "utf-8", true,
         QString::fromUtf8("attached \u2014 <b>see below</b>"), {"1:bob@example.com"}, {}},
        {"related.eml", "", "news@shop.example", "Spring offer", "15 Mar 2024 08:00:00 +0000", "multipart", "",
         "us-ascii", true, "<img src=\"cid:logo@shop\">", {"1:carl@example.com", "1:dora@example.com"},
         {{ReceivedPart::Inline, "logo.png", "logo@shop", "image/png"},
          {ReceivedPart::File, "prices.csv", "", "text/csv"}}},
        {"names.eml", "", "office@example.ru", QString::fromUtf8("Отчёты"), "Mon, 1 Apr 2024 09:15:00 +0300",
         "multipart", "", "utf-8", false, "See the files.", {"1:boss@example.ru", "2:clerk@example.ru"},
         {{ReceivedPart::File, QString::fromUtf8("отчёт.pdf"), "", "application/pdf"},
          {ReceivedPart::File, QString::fromUtf8("смета.xls"), "", "application/vnd.ms-excel"},
          // a name that would climb out of the temporary folder stays inside it
          {ReceivedPart::File, ".._.._evil.txt", "", "text/plain"}}},
        {"cp1251.eml", QString::fromUtf8("Иван"), "ivan@example.ru", QString::fromUtf8("Привет из Москвы"),
         "Wed, 10 Jan 2024 12:00:00 +0300", "text", "", "windows-1251", false,
         QString::fromUtf8("Счёт во вложении."), {"1:anna@example.ru"}, {}},
        {"koi8r.eml", "", "petr@example.ru", QString::fromUtf8("Отчёт"), "Thu, 11 Jan 2024 13:30:00 +0300", "text",
         "1", "koi8-r", true, QString::fromUtf8("<body>Отчёт готов</body>"), {"1:anna@example.ru"}, {}},
        {"utf8.eml", QString::fromUtf8("Zoë"), "zoe@example.com", QString::fromUtf8("Café meeting"),
         "Fri, 12 Jan 2024 14:45:10 +0100", "text", "", "utf-8", false,
         QString::fromUtf8("Встреча в кафе. 日本語も"),
         {"1:ann@example.com", "1:ben@example.com", "1:carl@example.com", "2:dan@example.com"}, {}},
        {"nodate.eml", "", "robot@example.com", "No date here", "", "text", "", "", false,
         "Plain body without any MIME headers.", {"1:anna@example.com"}, {}},
        // text, picture, text as common mailers send it: both texts are the body
        {"text_picture_text.eml", "Marta", "marta@example.com", "Two notes and a photo",
         "Wed, 6 Mar 2024 09:00:00 +0100", "multipart", "", "us-ascii", false, "Second text, after the photo.",
         {"1:office@example.com"}, {{ReceivedPart::File, "part1.png", "", "image/png"}}},
        // raw KOI8-R in the subject and the body, no charset anywhere
        {"koi8r_undeclared.eml", "", "petr@example.ru", QString::fromUtf8("Тема в КОИ-8"),
         "Thu, 11 Jan 2024 13:30:00 +0300", "text", "", "", false,
         QString::fromUtf8("Текст письма в кодировке КОИ-8"), {"1:anna@example.ru"}, {}},
        // the line without a colon is skipped; what follows it still counts
        {"malformed.eml", "", "broken@example.com", "Still here", "", "multipart", "", "", false,
         "an unterminated part", {"1:anna@example.com"}, {}},
    };
    return cases;
}

class ReceivedMessageSamples : public ::testing::TestWithParam<SampleCase>
{
};

// The raw bytes come with CRLF line ends from mailSample(), and m.size() is compared with those
// and not with the stored file. An unreadable sample gives empty bytes, which the first assertion
// reports before any field is compared.
TEST_P(ReceivedMessageSamples, ReadsWhatTheReceivingRunStores)
{
    const SampleCase& c = GetParam();
    const QByteArray raw = test::mailSample(QString::fromLatin1(c.file));
    ASSERT_FALSE(raw.isEmpty());
    const ReceivedMessage m = ReceivedMessage::parse(raw);

    EXPECT_EQ(m.senderName(), c.senderName);
    EXPECT_EQ(m.senderAddress(), c.senderAddress);
    EXPECT_EQ(m.subject(), c.subject);
    EXPECT_EQ(m.dateText(), c.dateText);
    EXPECT_EQ(m.contentType(), c.contentType);
    EXPECT_EQ(m.priority(), c.priority);
    if (!c.charset.isEmpty()) {
        EXPECT_EQ(m.charset(), c.charset);
    }
    EXPECT_EQ(m.bodyIsHtml(), c.html);
    EXPECT_TRUE(m.body().contains(c.bodyContains)) << m.body().toStdString();
    EXPECT_EQ(m.size(), raw.size());

    QStringList recipients;
    // Joins type and address into one text, so that a single comparison covers type, address,
    // order and number of the recipients.
    for (const ReceivedRecipient& r : m.recipients())
        recipients << QString::number(r.type) + ':' + r.address;
    EXPECT_EQ(recipients, c.recipients);

    // Fatal on purpose: the loop below indexes both lists by the same number and would read past
    // the end if they differed.
    ASSERT_EQ(m.parts().size(), c.parts.size());
    int files = 0;
    for (qsizetype i = 0; i < c.parts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m.parts()[i].kind, c.parts[i].kind);
        EXPECT_EQ(m.parts()[i].name, c.parts[i].name);
        EXPECT_EQ(m.parts()[i].contentId, c.parts[i].contentId);
        // The parsed type may carry more than the table states, so only its beginning is compared.
        EXPECT_TRUE(m.parts()[i].mimeType.startsWith(c.parts[i].mimeType)) << m.parts()[i].mimeType.toStdString();
        EXPECT_FALSE(m.parts()[i].data.isEmpty());
        // Only parts of kind File count as attachments. In related.eml the inline logo is left
        // out, so two parts give one attachment.
        files += c.parts[i].kind == ReceivedPart::File ? 1 : 0;
    }
    EXPECT_EQ(m.attachmentCount(), files);
}

INSTANTIATE_TEST_SUITE_P(Samples, ReceivedMessageSamples, ::testing::ValuesIn(samples()),
                         [](const auto& info) {
                             // Keeps what stands before the first dot, so alternative.eml becomes
                             // the test name alternative. gtest accepts only letters, digits and
                             // underscores in such a name, and each must be unique, so new samples
                             // have to follow that.
                             std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });

TEST(ReceivedMessage, EveryTextPartIsKeptInOrderButOnlyOneOfAlternatives)
{
    // The stated return type turns the concatenation into a QByteArray at once. Where Qt's string
    // builder is enabled, + gives an expression that refers to its operands, some of which are
    // gone when the lambda returns.
    const auto part = [](const char* type, const QByteArray& text) -> QByteArray {
        return QByteArray("--b\r\nContent-Type: ") + type + "; charset=utf-8\r\n\r\n" + text + "\r\n";
    };
    // Wraps the given parts in a mixed multipart. The parts bring their own opening "--b" lines,
    // and only the closing "--b--" is added here.
    const auto message = [](const QByteArray& parts) -> QByteArray {
        return QByteArray("From: a@example.com\r\nSubject: s\r\nMIME-Version: 1.0\r\n"
                          "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n")
               + parts + "--b--\r\n";
    };
    const QByteArray picture = "--b\r\nContent-Type: image/png\r\nContent-Transfer-Encoding: base64\r\n\r\n"
                               "iVBORw0KGgo=\r\n";
    // A multipart inside one part, with its own boundary "a" so that its delimiters cannot be
    // taken for those of the outer message.
    const QByteArray alternative = "--b\r\nContent-Type: multipart/alternative; boundary=\"a\"\r\n\r\n"
                                   "--a\r\nContent-Type: text/plain\r\n\r\nplain twin\r\n"
                                   "--a\r\nContent-Type: text/html\r\n\r\n<html><body><i>html twin</i></body></html>\r\n"
                                   "--a--\r\n";
    // The texts of inOrder must appear one after the other, and those of absent nowhere in the
    // body.
    struct Case
    {
        const char* name;
        QByteArray raw;
        bool html;
        QStringList inOrder, absent;
    };
    // One HTML text makes the whole body HTML, so plain text joined to it has to be escaped: "a <
    // b" is expected as "a &lt; b". The absent fragment in that row makes sure that the added text
    // does not land behind the closing tags. Of the two alternatives the HTML one is kept and its
    // plain twin dropped.
    const Case cases[] = {
        {"plain, picture, plain", message(part("text/plain", "one") + picture + part("text/plain", "two")), false,
         {"one", "two"}, {}},
        {"html, picture, plain", message(part("text/html", "<html><body><b>one</b></body></html>") + picture
                                         + part("text/plain", "a < b")),
         true, {"<b>one</b>", "a &lt; b"}, {"</body></html><div"}},
        {"alternatives, then plain", message(alternative + part("text/plain", "after")), true,
         {"<i>html twin</i>", "after"}, {"plain twin"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReceivedMessage m = ReceivedMessage::parse(c.raw);
        EXPECT_EQ(m.bodyIsHtml(), c.html);
        qsizetype at = 0;
        for (const QString& text : c.inOrder) {
            // The search starts where the previous text was found, so a text in the wrong order
            // gives -1, which is below `at` and fails. qMax then keeps the position valid for the
            // next search.
            const qsizetype found = m.body().indexOf(text, at);
            EXPECT_GE(found, at) << text.toStdString() << " in " << m.body().toStdString();
            at = qMax(at, found);
        }
        for (const QString& text : c.absent)
            EXPECT_FALSE(m.body().contains(text)) << m.body().toStdString();
    }
}

TEST(ReceivedMessage, AnUndeclaredCyrillicSubjectIsReadAsTheBodyOrByItsCommonLetters)
{
    // "Тема в КОИ-8" and "Текст письма" as a KOI8-R mailer writes them
    const QByteArray subject = QByteArray::fromHex("f4c5cdc120d720ebefe92d38");
    // Written as hex so that the bytes do not depend on the encoding of the source.
    const QByteArray koi8Body = QByteArray::fromHex("f4c5cbd3d420d0c9d3d8cdc1");
    struct Case
    {
        const char* name;
        QByteArray header, body;
    };
    // Upper and lower case lie the other way round in KOI8-R and windows-1251. Read as KOI8-R the
    // subject has four lower-case letters (е, м, а, в); read as windows-1251 it also has four (ф,
    // л, п, й). Counting case therefore ends in a tie, and the choice has to come from the body or
    // from how common the letters are.
    const Case cases[] = {
        // the body's guess names the charset
        {"body guessed KOI8-R", "Content-Type: text/plain\r\n", koi8Body},
        // the subject alone: as many lower-case letters either way, more
        // of the common ones in KOI8-R
        {"body in UTF-8", "Content-Type: text/plain; charset=utf-8\r\n", QString::fromUtf8("Текст письма").toUtf8()},
        {"no body", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray raw = "From: petr@example.ru\r\nSubject: " + subject + "\r\n" + c.header + "\r\n" + c.body
                               + "\r\n";
        const ReceivedMessage m = ReceivedMessage::parse(raw);
        EXPECT_EQ(m.subject(), QString::fromUtf8("Тема в КОИ-8"));
        // The row without a body has nothing to compare; its subject alone is the test.
        if (!c.body.isEmpty()) {
            EXPECT_TRUE(m.body().startsWith(QString::fromUtf8("Текст письма"))) << m.body().toStdString();
        }
    }
}

// saveToFile() writes the content after the transfer encoding is undone, and returns 0 on success
// and 1 when the target cannot be created.
TEST(ReceivedMessage, SavesPartsDecoded)
{
    const ReceivedMessage m = ReceivedMessage::parse(test::mailSample("names.eml"));
    ASSERT_FALSE(m.parts().isEmpty());
    QTemporaryDir dir;
    // The part name goes into the path as it is, which works because parsing has already replaced
    // the path separators in it.
    const QString path = dir.filePath(m.parts()[0].name);
    ASSERT_EQ(m.parts()[0].saveToFile(path), 0);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("%PDF-1.4\n"));
    // The folder does not exist, and saving must report that and not create it.
    EXPECT_EQ(m.parts()[0].saveToFile(dir.filePath("missing/folder/x")), 1);
}

struct CharsetCase
{
    const char* name;
    QByteArray raw;
    QString subject, body;
};

TEST(ReceivedMessage, CyrillicHeadersAndBodiesComeBackByteForByte)
{
    const QString privet = QString::fromUtf8("Привет"), schet = QString::fromUtf8("Счёт готов"),
                  otchet = QString::fromUtf8("отчёт готов");
    // Shared by three rows, with no charset, an unofficial label and a false one, which must all
    // give the same text.
    const QByteArray cp1251Body = QByteArray::fromHex("d1f7b8f220e3eef2eee2");
    // A declared charset is followed when the bytes fit it, so 8-bit bytes under us-ascii have to
    // be recognised by their content. Encoded words that stand side by side are joined as bytes
    // before decoding, since a character may be split between them, and the space between them is
    // dropped. Accented letters among Latin ones must not be taken for Cyrillic.
    const CharsetCase cases[] = {
        {"raw windows-1251, no charset",
         "Subject: \xcf\xf0\xe8\xe2\xe5\xf2\r\n\r\n" + cp1251Body + "\r\n", privet, schet},
        {"raw KOI8-R, no charset",
         "Subject: \xf0\xd2\xc9\xd7\xc5\xd4\r\n\r\n" + QByteArray::fromHex("cfd4dea3d420c7cfd4cfd7") + "\r\n",
         privet, otchet},
        {"a label mailers write",
         "Subject: x\r\nContent-Type: text/plain; charset=\"win-1251\"\r\n\r\n" + cp1251Body + "\r\n",
         "x", schet},
        {"raw windows-1251 under a false us-ascii",
         "Subject: x\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n" + cp1251Body + "\r\n", "x", schet},
        {"encoded words split inside a character",
         "Subject: =?utf-8?B?0J/R?= =?utf-8?B?gNC40LLQtdGC?=\r\n\r\nok\r\n", privet, "ok"},
        {"quoted-printable windows-1251 word",
         "Subject: =?windows-1251?Q?=CF=F0=E8=E2=E5=F2?= 1\r\n\r\nok\r\n", privet + " 1", "ok"},
        {"Western 8-bit text stays Western",
         "Subject: caf\xe9\r\n\r\nna\xefve r\xe9sum\xe9\r\n", QString::fromUtf8("café"),
         QString::fromUtf8("naïve résumé")},
        {"valid UTF-8 without a charset", "Subject: " + privet.toUtf8() + "\r\n\r\n" + schet.toUtf8() + "\r\n",
         privet, schet},
    };
    for (const CharsetCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ReceivedMessage m = ReceivedMessage::parse(c.raw);
        EXPECT_EQ(m.subject(), c.subject);
        // The line end after the text belongs to the body, so it is trimmed before the comparison.
        EXPECT_EQ(m.body().trimmed(), c.body);
    }
}

// What cannot be decoded is kept as it was written: no NUL byte, no text
// cut at one, no charset guessed for bytes the header declared as UTF-8.
TEST(ReceivedMessage, MalformedEncodingsAreKeptAsWrittenWithNothingLost)
{
    struct Case
    {
        const char* name;
        QByteArray raw;
        QString subject, body;
    };
    const QString privet = QString::fromUtf8("Привет");
    // In the first row "=ZZ" and the final "=Z" are no valid escapes and stay, "=3D" becomes "=",
    // and "=" at the line end joins the two lines, which gives "5, end". A bad encoded word stays
    // whole in its raw form, and a good one beside it is still decoded.
    const Case cases[] = {
        {"a bad escape in a quoted-printable body",
         "Subject: s\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
         "price =ZZ 5 =3D 5=\r\n, end =Z\r\n",
         "s", "price =ZZ 5 = 5, end =Z"},
        {"a NUL escape in an encoded word", "Subject: =?utf-8?Q?NUL=00subject?= after\r\n\r\nok\r\n",
         "=?utf-8?Q?NUL=00subject?= after", "ok"},
        {"a bad escape in an encoded word", "Subject: =?utf-8?Q?a=ZZb?=\r\n\r\nok\r\n", "=?utf-8?Q?a=ZZb?=",
         "ok"},
        // "Привет" with its last byte cut off
        {"a truncated UTF-8 encoded word", "Subject: =?utf-8?B?0J/RgNC40LLQtdE=?= x\r\n\r\nok\r\n",
         "=?utf-8?B?0J/RgNC40LLQtdE=?= x", "ok"},
        {"good words beside a bad one keep their text",
         "Subject: =?utf-8?B?0J/RgNC40LLQtdGC?= and =?utf-8?Q?NUL=00?=\r\n\r\nok\r\n",
         privet + " and =?utf-8?Q?NUL=00?=", "ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReceivedMessage m = ReceivedMessage::parse("From: a@example.com\r\n" + c.raw);
        EXPECT_EQ(m.subject(), c.subject);
        EXPECT_EQ(m.body().trimmed(), c.body);
        // A NUL would cut the text short wherever it is handled as a C string, so neither field
        // may contain one.
        EXPECT_FALSE(m.subject().contains(QChar(0)));
        EXPECT_FALSE(m.body().contains(QChar(0)));
    }
}

// A mailer that puts the whole "Name <address>" into one encoded word still
// names its sender: the address is found in the decoded text.
TEST(ReceivedMessage, TheSenderIsFoundInsideOneEncodedWord)
{
    struct Case
    {
        const char* name;
        QByteArray from;
        QString senderName, senderAddress;
    };
    // The first two rows encode the whole mailbox, so it must be split after decoding, and the
    // quotes around a name are not part of it. The last row encodes the name only and must keep
    // working as before.
    const Case cases[] = {
        {"name and address in one word",
         "=?utf-8?B?" + QString::fromUtf8("Иван Петров <ivan@example.ru>").toUtf8().toBase64() + "?=",
         QString::fromUtf8("Иван Петров"), "ivan@example.ru"},
        {"quoted name in one word", "=?utf-8?B?" + QByteArray("\"Anna Smith\" <anna@example.com>").toBase64() + "?=",
         "Anna Smith", "anna@example.com"},
        {"an ordinary mailbox stays as it was", "=?utf-8?Q?Zo=C3=AB?= <zoe@example.com>", QString::fromUtf8("Zoë"),
         "zoe@example.com"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The row supplies just the value of the From field; the rest is the smallest message
        // around it.
        const ReceivedMessage m = ReceivedMessage::parse("From: " + c.from + "\r\nSubject: s\r\n\r\nok\r\n");
        EXPECT_EQ(m.senderAddress(), c.senderAddress);
        EXPECT_EQ(m.senderName(), c.senderName);
    }
}

// Builds `depth` multiparts, each the only part of the one before. The header of a level follows
// directly after the delimiter of the level above. For depth 2 the order is --b0, --b1, the text,
// --b1--, --b0--; closing runs backwards because the innermost has to end first.
QByteArray nested(int depth)
{
    QByteArray raw = "From: deep@example.com\r\nSubject: deep\r\n";
    for (int i = 0; i < depth; ++i)
        raw += "Content-Type: multipart/mixed; boundary=\"b" + QByteArray::number(i) + "\"\r\n\r\n--b"
               + QByteArray::number(i) + "\r\n";
    raw += "Content-Type: text/plain\r\n\r\ninnermost\r\n";
    for (int i = depth - 1; i >= 0; --i)
        raw += "--b" + QByteArray::number(i) + "--\r\n";
    return raw;
}

TEST(ReceivedMessage, MessagesBeyondTheLimitsAreKeptWholeWithANote)
{
    // parse() calls this with the reason when it gives up taking a message apart, and the text
    // returned becomes the body.
    const auto note = [](ReceivedMessage::KeptRaw why) {
        return why == ReceivedMessage::KeptRaw::TooDeep ? QStringLiteral("too deep") : QStringLiteral("too large");
    };
    // within the limit the message is taken apart
    const ReceivedMessage fine = ReceivedMessage::parse(nested(ReceivedMessage::kMaxNesting - 2), note);
    EXPECT_EQ(fine.keptRaw(), ReceivedMessage::KeptRaw::No);
    EXPECT_TRUE(fine.body().contains(QLatin1String("innermost")));

    QByteArray bomb = "From: bomb@example.com\r\nSubject: bomb\r\n";
    const QByteArray field = "X-Filler: " + QByteArray(990, 'x') + "\r\n";
    // Each field has 10 + 990 + 2 = 1002 bytes, so it takes 33,488 of them to reach 32 MiB. No
    // empty line comes before the end, which makes all of it header.
    while (bomb.size() < (32 << 20))
        bomb += field;
    bomb += "\r\nbody\r\n";
    const struct
    {
        const char* name;
        QByteArray raw;
        ReceivedMessage::KeptRaw why;
        QString note;
    } cases[] = {
        {"4,000 nested multiparts", nested(4000), ReceivedMessage::KeptRaw::TooDeep, "too deep"},
        {"32 MB of header", bomb, ReceivedMessage::KeptRaw::HeaderTooLarge, "too large"},
    };
    // Even for a message that is not taken apart the sender must be known, and the raw bytes must
    // be there as a single part named message.eml.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ReceivedMessage m = ReceivedMessage::parse(c.raw, note);
        EXPECT_EQ(m.keptRaw(), c.why);
        EXPECT_EQ(m.body(), c.note);
        // The first character of the row's name selects the expected sender, so a renamed or added
        // row has to keep this in step.
        EXPECT_EQ(m.senderAddress(), QString::fromLatin1(c.name[0] == '4' ? "deep@example.com" : "bomb@example.com"));
        // Fatal, because the next lines read the first part.
        ASSERT_EQ(m.parts().size(), 1);
        EXPECT_EQ(m.parts()[0].name, QStringLiteral("message.eml"));
        EXPECT_EQ(m.parts()[0].data, c.raw); // nothing lost
    }
}

TEST(ReceivedMessage, LongPartNamesAreShortenedKeepingTheirExtension)
{
    // The limit counts UTF-8 bytes and not characters: 300 letters of two bytes and ".pdf" make
    // 604 bytes. Within 255 bytes at most 125 of the letters fit beside the extension (250 + 4).
    const QString longName = QString(300, QChar(0x0416)) + QStringLiteral(".pdf"); // 600 bytes and more
    const QString shortened = ReceivedPart::shortenedName(longName);
    EXPECT_LE(shortened.toUtf8().size(), 255);
    EXPECT_TRUE(shortened.endsWith(QLatin1String(".pdf")));
    EXPECT_TRUE(shortened.startsWith(QString(10, QChar(0x0416))));
    // A name within the limit must come back unchanged.
    EXPECT_EQ(ReceivedPart::shortenedName(QStringLiteral("short.txt")), QStringLiteral("short.txt"));
    // a character outside the BMP is never cut in half
    const QString emoji = QString(200, QChar(0xD83D)).replace(QChar(0xD83D), QString::fromUtf8("\xF0\x9F\x98\x80"));
    // Without the four characters of ".txt", the last unit shows where the name was cut. A high
    // surrogate there would mean that its second half was lost.
    EXPECT_FALSE(ReceivedPart::shortenedName(emoji + QStringLiteral(".txt")).chopped(4).back().isHighSurrogate());
}

// The inputs are nothing at all, empty lines only, 5000 bytes that are not text, and a multipart
// that opens two parts without content and never closes. Each must keep its size and report no
// sender.
TEST(ReceivedMessage, GarbageGivesAnEmptyMessageNotACrash)
{
    for (const QByteArray& raw : {QByteArray(), QByteArray("\r\n\r\n"), QByteArray(5000, '\xff'),
                                  QByteArray("Content-Type: multipart/mixed; boundary=x\r\n\r\n--x\r\n--x\r\n")}) {
        const ReceivedMessage m = ReceivedMessage::parse(raw);
        EXPECT_EQ(m.size(), raw.size());
        EXPECT_TRUE(m.senderAddress().isEmpty());
    }
}

} // namespace
} // namespace vcrm
