/*
 * Checks the reading of vCard text into properties, the writing of a card and changes to one in
 * memory. The reading tests feed literal bytes to ReadVCards and compare decoded values, or expect
 * an error with no card. The writing test sends a built card through WriteVCard and back through
 * ReadVCards, so a fault in the reader can fail it as well.
 */
#include "sync/VCard.h"

#include <gtest/gtest.h>

using namespace vcrm;

TEST(VCardRead, FoldingEscapesParametersGroupsAndUtf8)
{
    // folded inside a two-byte UTF-8 sequence ("ü" = C3 BC), LF-only line ends on one line,
    // a bare 3.0 type, a quoted parameter value with a colon, a group
    const QByteArray text = "BEGIN:VCARD\r\nVERSION:3.0\r\n"
                            "FN:J\xC3\r\n \xBCrgen M\xC3\xBCller\r\n"
                            "N:M\xC3\xBCller;J\xC3\xBCrgen;;Dr.\\, med.;\r\n"
                            "NOTE:line one\\nline two\\; with\\, marks \\\\ end\n"
                            "TEL;WORK;VOICE:+49 30 1\r\n"
                            "item1.ADR;TYPE=work;LABEL=\"Hall 2: left\":;;Main St 1;Berlin;;10115;Germany\r\n"
                            "item1.X-ABLABEL:office\r\n"
                            "END:VCARD\r\n";
    const VCardReadResult r = ReadVCards(text);
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    ASSERT_EQ(r.cards.size(), 1);
    const VCard& c = r.cards.first();
    EXPECT_EQ(c.version, u"3.0");
    EXPECT_EQ(c.text("FN"), QString::fromUtf8("J\xC3\xBCrgen M\xC3\xBCller"));
    // Four semicolons give five components, the last one empty. The escaped comma is decoded and
    // does not split the fourth.
    EXPECT_EQ(c.find("N")->components(),
              (QStringList{QString::fromUtf8("M\xC3\xBCller"), QString::fromUtf8("J\xC3\xBCrgen"), "", "Dr., med.", ""}));
    // The lower-case name finds NOTE, as names are matched without regard to case.
    EXPECT_EQ(c.text("note"), "line one\nline two; with, marks \\ end");
    const VCardProperty* tel = c.find("TEL");
    // WORK and VOICE stand without TYPE= and still count as types, in either case.
    EXPECT_TRUE(tel->hasType("work"));
    EXPECT_TRUE(tel->hasType("VOICE"));
    const VCardProperty* adr = c.find("ADR");
    EXPECT_EQ(adr->group, "item1");
    EXPECT_EQ(adr->param("label"), QStringList{"Hall 2: left"});
    // Empty components keep their places: two empty ones and the street come before Berlin, which
    // makes it index 3.
    EXPECT_EQ(adr->components().value(3), "Berlin");
}

TEST(VCardRead, Version4CaretEncodingAndSeveralCards)
{
    const QByteArray text = "BEGIN:VCARD\nVERSION:4.0\nFN:A\nADR;LABEL=\"a^nb ^'q^' ^^\":;;x;;;;\nEND:VCARD\n"
                            "BEGIN:VCARD\nVERSION:3.0\nFN:B\nEND:VCARD\n";
    const VCardReadResult r = ReadVCards(text);
    ASSERT_EQ(r.cards.size(), 2) << r.error.toStdString();
    // Caret encoding writes a line break as ^n, a double quote as ^' and a caret as ^^.
    EXPECT_EQ(r.cards[0].find("ADR")->param("LABEL"), QStringList{"a\nb \"q\" ^"});
    EXPECT_EQ(r.cards[1].text("FN"), "B");
}

TEST(VCardRead, BrokenInputIsAnErrorNotACard)
{
    struct Case { const char* name; QByteArray text; };
    const Case cases[] = {
        {"no end", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:A\r\n"},
        {"no value", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN\r\nEND:VCARD\r\n"},
        {"line outside", "FN:A\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nEND:VCARD\r\n"},
        {"nested", "BEGIN:VCARD\r\nVERSION:3.0\r\nBEGIN:VCARD\r\nEND:VCARD\r\nEND:VCARD\r\n"},
        {"version 2.1", "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:A\r\nEND:VCARD\r\n"},
        {"bad name", "BEGIN:VCARD\r\nVERSION:3.0\r\nF N:A\r\nEND:VCARD\r\n"},
        {"not a card", "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n"},
        {"too large", "BEGIN:VCARD\r\nVERSION:3.0\r\nNOTE:" + QByteArray(9 * 1024 * 1024, 'x') + "\r\nEND:VCARD\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VCardReadResult r = ReadVCards(c.text);
        EXPECT_FALSE(r.error.isEmpty());
        // One fault rejects the whole text: in "line outside" a closed card follows the stray line
        // and is still not returned.
        EXPECT_TRUE(r.cards.isEmpty());
    }
}

TEST(VCardWrite, FoldsAt75OctetsWithoutSplittingCharactersAndReadsBack)
{
    for (const char* version : {"3.0", "4.0"}) {
        SCOPED_TRACE(version);
        VCard card;
        card.version = QString::fromLatin1(version);
        // A hundred two-byte characters make 200 octets, so the line has to be folded more than
        // once; the tail adds the characters that need escaping.
        const QString longName = QString::fromUtf8("\xC3\xBC").repeated(100) + " ; , \\ x";
        card.add("FN", longName);
        card.add("NOTE", "two\nlines");
        // add returns a reference into the card, so the components, group and label set through it
        // are written too.
        VCardProperty& adr = card.add("ADR", QString(), {"work", "pref"});
        adr.setComponents({"", "", "Street 1; back", "City", "", "1", "Land"});
        adr.group = "item2";
        adr.params.append(qMakePair(QString("LABEL"), QStringList{"a:b \"c\"\nd"}));
        const QByteArray out = WriteVCard(card);
        for (const QByteArray& line : out.split('\n')) {
            EXPECT_LE(line.size(), 76); // 75 octets and the CR
            // Lines are decoded one by one, so a character cut by a fold would show up as a
            // replacement character.
            EXPECT_FALSE(QString::fromUtf8(line).contains(QChar::ReplacementCharacter));
        }
        EXPECT_TRUE(out.endsWith("END:VCARD\r\n"));
        const VCardReadResult back = ReadVCards(out);
        ASSERT_EQ(back.cards.size(), 1) << back.error.toStdString();
        const VCard& b = back.cards.first();
        EXPECT_EQ(b.version, card.version);
        EXPECT_EQ(b.text("FN"), longName);
        EXPECT_EQ(b.text("NOTE"), "two\nlines");
        EXPECT_EQ(b.find("ADR")->components().value(2), "Street 1; back");
        EXPECT_EQ(b.find("ADR")->group, "item2");
        EXPECT_TRUE(b.find("ADR")->hasType("pref"));
        const QString label = b.find("ADR")->param("LABEL").value(0);
        // Version 4.0 keeps quotes and line breaks by caret encoding. In 3.0 the quotes turn into
        // apostrophes and the break into a space.
        EXPECT_EQ(label, card.version == u"4.0" ? QString("a:b \"c\"\nd") : QString("a:b 'c' d"));
    }
}

TEST(VCardEdit, SetTextReplacesOrRemoves)
{
    VCard card;
    card.add("EMAIL", "a@x.org");
    card.add("EMAIL", "b@x.org");
    // Only the first of several properties gets the new text; the second address stays.
    card.setText("email", "c@x.org");
    EXPECT_EQ(card.findAll("EMAIL").size(), 2);
    EXPECT_EQ(card.text("EMAIL"), "c@x.org");
    // A null text removes both remaining addresses, not just the first.
    card.setText("EMAIL", QString());
    EXPECT_EQ(card.find("EMAIL"), nullptr);
}
