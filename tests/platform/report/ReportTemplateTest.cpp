/*
 * Feeds report templates to ReportTemplate::parse and checks both outcomes. A well-formed template
 * is read into its page, bands, objects and aggregates, and one of its texts goes on to
 * splitTextExpressions, which separates literal text from bracketed expressions. A second test
 * gives the splitter harder brackets and text it must refuse. The last one runs a table of damaged
 * templates and compares the line and reason carried by each ReportTemplateError. The tests share
 * no state, so their order does not matter.
 */
#include "platform/report/ReportTemplate.h"

#include <gtest/gtest.h>

namespace vcrm {
namespace {

TEST(ReportTemplate, ReadsBandsObjectsAndReferences)
{
    // D can name M as its master because M is declared above it. Bands may be named ahead of their
    // declaration, as the aggregate does with Rows and G.
    const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<report version="1" name="Список">
  <page size="A5" orientation="landscape" margins="5 6 7 8"/>
  <variable name="Title" value="Всё"/>
  <dataset name="M">select 1 as id</dataset>
  <dataset name="D" master="M">select 2 as x where 1 = :id</dataset>
  <aggregate name="Total" function="avg" expression="M.id" band="Rows" reset="G"/>
  <band type="masterData" name="Rows" dataset="M" height="18">
    <text name="T" x="1" y="2" width="30" height="10" font="DejaVu Serif" size="12" style="bold italic"
          align="right" valign="center" wordWrap="true" autoHeight="true" format="0.00" frame="left bottom"
          color="#ff0000" fill="yellow">a [[b] [M.id]</text>
    <rect x="0" y="0" width="10" height="10" radius="3"/>
    <checkbox x="0" y="0" width="10" height="10" expression="M.id = 1"/>
    <image x="0" y="0" width="10" height="10" expression="M.id"/>
  </band>
  <band type="groupHeader" name="G" group="Rows" condition="M.id" height="10"/>
  <band type="groupFooter" group="G" height="10"/>
  <band type="detailData" name="Det" master="Rows" dataset="D" height="10"/>
</report>)";
    const ReportTemplate t = ReportTemplate::parse(xml);
    EXPECT_EQ(t.name, QStringLiteral("Список"));
    // The margins "5 6 7 8" hold the left and right values in first and third place, so the width
    // below loses 5 + 7 = 12 mm of the 210 mm long side: 198 mm, or about 748.3 units.
    EXPECT_EQ(t.pageLayout.orientation(), QPageLayout::Landscape);
    // A5 landscape less the margins, in 96 dpi units
    EXPECT_NEAR(t.pageSize().width(), (210 - 12) * 96 / 25.4, 0.5);
    // A wrong count ends the test here, because the checks below index into the bands.
    ASSERT_EQ(t.bands.size(), 4u);
    const ReportObject& text = t.bands[0].objects[0];
    EXPECT_EQ(text.name, QStringLiteral("T"));
    EXPECT_TRUE(text.font.bold() && text.font.italic());
    EXPECT_EQ(text.align, Qt::AlignRight | Qt::AlignVCenter);
    // Sides are bits in one mask, so the two words of frame="left bottom" give 1 | 8 = 9.
    EXPECT_EQ(text.frameSides, 1 | 8);
    EXPECT_EQ(t.bands[0].objects[1].radius, 3);
    EXPECT_EQ(t.aggregates[0].function, AggregateFunction::Avg);
    // The made-up name is the band type followed by the band's one-based place: index 2 gives 3.
    EXPECT_EQ(t.bands[2].name, QStringLiteral("groupFooter3")); // unnamed bands get a name
    // A doubled "[[" stands for one literal bracket, and a "]" outside an expression is plain
    // text. So "a [[b] [M.id]" gives the literal "a [b] " and then the expression "M.id", without
    // its brackets.
    const auto parts = splitTextExpressions(text.text);
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0].text, QStringLiteral("a [b] "));
    EXPECT_TRUE(parts[1].isExpression);
    EXPECT_EQ(parts[1].text, QStringLiteral("M.id"));
}

TEST(ReportTemplate, SplitsExpressionsWithBracketsInsideQuotesAndIndexes)
{
    // A "]" inside quotes does not end the expression, and inner brackets must be paired before
    // the outer one closes. The parts are "x", "Copy(']', 1, 1)", "y" and "A[1]".
    const auto parts = splitTextExpressions(QStringLiteral("x[Copy(']', 1, 1)]y[A[1]]"));
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts[1].text, QStringLiteral("Copy(']', 1, 1)"));
    EXPECT_EQ(parts[3].text, QStringLiteral("A[1]"));
    // An expression left open and one holding just a blank are both errors, not literal text.
    EXPECT_THROW(splitTextExpressions(QStringLiteral("total [Sum")), ReportTemplateError);
    EXPECT_THROW(splitTextExpressions(QStringLiteral("[ ]")), ReportTemplateError);
}

// Damaged and foreign templates: a clear message with the position.
TEST(ReportTemplate, RefusesBadTemplatesWithLineAndColumn)
{
    struct Case
    {
        // Handed over as a NUL-terminated string, so an input ends at its first zero byte.
        const char* xml;
        int line;
        // Fragment that must occur in the reason; the rest of the wording is free to change.
        const char* message;
    };
    // Some rows pin down finer rules: dataset names differing just in case ("A" and "a") clash, a
    // dataset that is its own master is "not found" while a later one must be "declared before",
    // and 1e400, too large for a double, is no number.
    const Case cases[] = {
        {"", 1, "root"},
        {"<report version=\"1\">\n<band type=\"summary\">\n<text>x</text>\n", 4, "end of the document"},
        {"<html><body/></html>", 1, "not a report template"},
        {"<report version=\"2\"/>", 1, "version 2"},
        {"<report version=\"x\"/>", 1, "version"},
        {"<report version=\"1\">\n  <chart/>\n</report>", 2, "unknown element <chart>"},
        {"<report version=\"1\">\n<band type=\"sideBar\"/>\n</report>", 2, "unknown band type"},
        {"<report version=\"1\">\n<band type=\"summary\">\n<text colour=\"red\">x</text></band></report>", 3,
         "unknown attribute \"colour\""},
        {"<report version=\"1\">\n<band type=\"summary\">\n<text x=\"-5\">x</text></band></report>", 3,
         "must be a number"},
        {"<report version=\"1\">\n<band type=\"summary\">\n<text x=\"1e400\">x</text></band></report>", 3,
         "must be a number"},
        {"<report version=\"1\">\n<band type=\"summary\">\n<text color=\"bluish\">x</text></band></report>", 3,
         "not a colour"},
        {"<report version=\"1\">\n<band type=\"summary\">\n<text>[Sum</text></band></report>", 3, "not closed"},
        {"<report version=\"1\">\n<band type=\"summary\">\n<line>x</line></band></report>", 3, "takes no text"},
        {"<report version=\"1\">\n<band type=\"summary\">\n<checkbox/></band></report>", 3, "needs an expression"},
        {"<report version=\"1\">\n<band type=\"summary\">\n<image/></band></report>", 3, "either a file"},
        {"<report version=\"1\">\n<band type=\"masterData\" dataset=\"Nope\"/>\n</report>", 2,
         "dataset \"Nope\" not found"},
        {"<report version=\"1\">\n<dataset name=\"A\">select 1</dataset>\n<dataset name=\"a\">select 2</dataset>\n"
         "</report>",
         3, "used twice"},
        {"<report version=\"1\">\n<dataset name=\"A\" master=\"B\">select 1</dataset>\n"
         "<dataset name=\"B\">select 2</dataset></report>",
         2, "declared before"},
        {"<report version=\"1\">\n<dataset name=\"A\" master=\"A\">select 1</dataset></report>", 2, "not found"},
        {"<report version=\"1\">\n<dataset name=\"A\"></dataset></report>", 2, "no SQL"},
        {"<report version=\"1\">\n<band type=\"groupFooter\" group=\"X\"/></report>", 2, "group header \"X\""},
        {"<report version=\"1\"><dataset name=\"A\">select 1</dataset>\n<band type=\"masterData\" name=\"M\" "
         "dataset=\"A\"/>\n<band type=\"groupHeader\" group=\"M\"/></report>",
         3, "needs a condition"},
        {"<report version=\"1\">\n<aggregate name=\"S\" function=\"median\" expression=\"1\" band=\"x\"/></report>",
         2, "sum, count, min, max or avg"},
        {"<report version=\"1\">\n<page margins=\"150 150 0 0\"/></report>", 2, "margin"},
        {"<report version=\"1\">\n<page size=\"A0\"/></report>", 2, "unknown page size"},
        {"<report version=\"1\">\nstray text</report>", 2, "unexpected text"},
        {"<report version=\"1\"/><report version=\"1\"/>", 1, ""},
        {"<!DOCTYPE r [<!ENTITY a \"aaaa\">]><report version=\"1\"/>", 1, "document type"},
        {"<report version=\"1\"><band type=\"summary\"><text>&amp;&bogus;</text></band></report>", 1, ""},
        {"\xff\xfe<\x00r\x00", 1, ""},
    };
    for (const Case& c : cases) {
        // Adds the input to any failure in this round, as the loop alone would not tell which row
        // failed.
        SCOPED_TRACE(c.xml);
        try {
            ReportTemplate::parse(QByteArray(c.xml));
            // Does not end the loop, so the remaining rows still run.
            ADD_FAILURE() << "accepted";
        } catch (const ReportTemplateError& e) {
            EXPECT_EQ(e.line(), c.line) << e.message().toStdString();
            EXPECT_GT(e.column(), 0);
            // The reason is the bare cause, while message() must also carry the position.
            EXPECT_TRUE(e.reason().contains(QLatin1String(c.message))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("line %1, column").arg(e.line())));
        }
    }
}

} // namespace
} // namespace vcrm
