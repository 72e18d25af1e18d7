#include "platform/mail/ReceivedMessage.h"

#include "MailServers.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace vcrm {
namespace {

struct PartExpect
{
    int kind;
    QString name, contentId, mimeType;
};

struct SampleCase
{
    const char* file;
    QString senderName, senderAddress, subject, dateText, contentType, priority, charset;
    bool html;
    QString bodyContains;
    QStringList recipients; // "type:address"
    QList<PartExpect> parts;
};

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
        // the line without a colon is skipped; what follows it still counts
        {"malformed.eml", "", "broken@example.com", "Still here", "", "multipart", "", "", false,
         "an unterminated part", {"1:anna@example.com"}, {}},
    };
    return cases;
}

class ReceivedMessageSamples : public ::testing::TestWithParam<SampleCase>
{
};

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
    if (!c.charset.isEmpty())
        EXPECT_EQ(m.charset(), c.charset);
    EXPECT_EQ(m.bodyIsHtml(), c.html);
    EXPECT_TRUE(m.body().contains(c.bodyContains)) << m.body().toStdString();
    EXPECT_EQ(m.size(), raw.size());

    QStringList recipients;
    for (const ReceivedRecipient& r : m.recipients())
        recipients << QString::number(r.type) + ':' + r.address;
    EXPECT_EQ(recipients, c.recipients);

    ASSERT_EQ(m.parts().size(), c.parts.size());
    int files = 0;
    for (qsizetype i = 0; i < c.parts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m.parts()[i].kind, c.parts[i].kind);
        EXPECT_EQ(m.parts()[i].name, c.parts[i].name);
        EXPECT_EQ(m.parts()[i].contentId, c.parts[i].contentId);
        EXPECT_TRUE(m.parts()[i].mimeType.startsWith(c.parts[i].mimeType)) << m.parts()[i].mimeType.toStdString();
        EXPECT_FALSE(m.parts()[i].data.isEmpty());
        files += c.parts[i].kind == ReceivedPart::File ? 1 : 0;
    }
    EXPECT_EQ(m.attachmentCount(), files);
}

INSTANTIATE_TEST_SUITE_P(Samples, ReceivedMessageSamples, ::testing::ValuesIn(samples()),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });

TEST(ReceivedMessage, SavesPartsDecoded)
{
    const ReceivedMessage m = ReceivedMessage::parse(test::mailSample("names.eml"));
    ASSERT_FALSE(m.parts().isEmpty());
    QTemporaryDir dir;
    const QString path = dir.filePath(m.parts()[0].name);
    ASSERT_EQ(m.parts()[0].saveToFile(path), 0);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("%PDF-1.4\n"));
    EXPECT_EQ(m.parts()[0].saveToFile(dir.filePath("missing/folder/x")), 1);
}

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
