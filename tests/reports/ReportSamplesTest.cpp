/*
 * Prepares the sample templates over generated tables and compares the result with stored
 * references in two forms: a text dump that must match exactly and page images at 48 dpi with a
 * tolerance. SetUp puts the tables, the logo and the footer parameter in place first, because
 * prepareSample writes the logo's path into the template before preparing it. In an updating run
 * both compare helpers write and return early, so such a run checks nothing against the
 * references. The tests add what the references do not state, such as the page count of the
 * exported PDF.
 */
#include "reports/ReportsFixture.h"

#include "platform/report/ReportExport.h"
#include "platform/i18n/TranslateText.h"
#include "platform/report/ReportTestData.h"
#include "support/BuildPaths.h"
#include <QTemporaryDir>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSqlQuery>

#include <cstdlib>
#include <set>

namespace vcrm {
namespace {

// The sample templates against their stored references: display-list dumps
// and page images. VCRM_UPDATE_REPORT_REFERENCES=1 writes the references anew
// (look at them before committing).
class ReportSamples : public test::ReportsFixture
{
protected:
    void SetUp() override
    {
        ReportsFixture::SetUp();
        test::createReportTables(db());
        QImage logo(24, 24, QImage::Format_RGB32);
        logo.fill(QColor(0x33, 0x66, 0x99));
        // The painter is a temporary that ends with this statement, so the drawing is complete
        // before the image is saved.
        QPainter(&logo).fillRect(6, 6, 12, 12, QColor(0xff, 0xcc, 0x00));
        logoFile = dir.filePath(QStringLiteral("logo.png"));
        ASSERT_TRUE(logo.save(logoFile));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        logo.save(&buffer, "PNG");
        QSqlQuery q(db().database());
        q.prepare(QStringLiteral("update rpt_Orders set Logo = :logo where id in (2, 5)"));
        q.bindValue(QStringLiteral(":logo"), png);
        ASSERT_TRUE(q.exec());
        q.prepare(QStringLiteral("update rpt_Orders set Logo = :logo where id = 6"));
        // The single warning that the orders test expects comes from this row.
        q.bindValue(QStringLiteral(":logo"), QByteArray("\x01\x02", 2)); // two bytes that are no image
        ASSERT_TRUE(q.exec());
        InitReportFooterTitle();
        SetReportParam(QStringLiteral("FooterTitle"), TranslateText(ReportFooterTitle));
    }

    PreparedReport prepareSample(const char* name)
    {
        // The directory differs from run to run, so the template holds a placeholder instead of a
        // path; a template without it passes through unchanged.
        QByteArray body = readSample(name);
        body.replace("@IMAGE@", logoFile.toUtf8());
        return PrepareReportTemplate(body);
    }

    static QString referencePath(const QString& name) { return test::SourcePath(QStringLiteral("tests/reports/reports/reference/") + name); }
    static bool updating() { return qEnvironmentVariableIntValue("VCRM_UPDATE_REPORT_REFERENCES") == 1; }

    void compareDump(const PreparedReport& r, const QString& name)
    {
        const QString dump = dumpReport(r);
        QFile f(referencePath(name));
        if (updating()) {
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(dump.toUtf8());
            return;
        }
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        // Neither open uses QIODevice::Text, so line ends are compared as they are stored.
        EXPECT_EQ(dump.toStdString(), QString::fromUtf8(f.readAll()).toStdString());
    }

    // The page at 48 dpi against its reference: sizes equal, at most 1% of the
    // pixels differ by more than a small amount (font rasterising may vary).
    void compareImage(const PreparedReport& r, int page, const QString& name)
    {
        // RGB32 gives one QRgb for each pixel, which the casts of the scan lines below depend on.
        const QImage image = renderReportPage(r, page, 48).convertToFormat(QImage::Format_RGB32);
        if (updating()) {
            ASSERT_TRUE(image.save(referencePath(name)));
            return;
        }
        QImage reference(referencePath(name));
        ASSERT_FALSE(reference.isNull()) << name.toStdString();
        reference = reference.convertToFormat(QImage::Format_RGB32);
        // This has to stop the helper: the loops index the reference by the size of the rendered
        // image.
        ASSERT_EQ(image.size(), reference.size());
        qint64 different = 0;
        for (int y = 0; y < image.height(); ++y) {
            const auto* a = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            const auto* b = reinterpret_cast<const QRgb*>(reference.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // The sum of the three channel differences, 0 to 765. A pixel off by 16 in each
                // channel gives 48 and still counts as equal; 17, 16 and 16 give 49 and count as
                // different.
                const int d = std::abs(qRed(a[x]) - qRed(b[x])) + std::abs(qGreen(a[x]) - qGreen(b[x]))
                              + std::abs(qBlue(a[x]) - qBlue(b[x]));
                if (d > 48)
                    ++different;
            }
        }
        // A page of 400 by 500 pixels has 200000 and may differ in 2000 of them.
        EXPECT_LE(different, qint64(image.width()) * image.height() / 100) << name.toStdString();
    }

    QTemporaryDir dir;
    QString logoFile;
};

TEST_F(ReportSamples, OrdersUsesEveryBandAndObjectKind)
{
    const PreparedReport r = prepareSample("orders.xml");
    compareDump(r, QStringLiteral("orders.txt"));
    for (int p = 0; p < r.pageCount(); ++p)
        compareImage(r, p, QStringLiteral("orders-%1.png").arg(p + 1));
    // every object kind reached the pages
    std::set<int> kinds;
    for (const auto& page : r.pages)
        for (const auto& it : page.items)
            kinds.insert(it.kind);
    EXPECT_EQ(kinds.size(), 6u);
    // the broken logo of order 6 is reported, the report still prepared
    EXPECT_EQ(r.warnings.size(), 1);
    const QString pdf = dir.filePath(QStringLiteral("orders.pdf"));
    writeReportPdf(r, pdf);
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The first pattern is also the beginning of the second, so the page tree nodes are counted
    // with the pages and taken off again: three pages under one node give 4 - 1 = 3.
    EXPECT_EQ(bytes.count("/Type /Page") - bytes.count("/Type /Pages"), r.pageCount());
}

TEST_F(ReportSamples, MemoWrapsLongNotesOverPages)
{
    const PreparedReport r = prepareSample("memo.xml");
    compareDump(r, QStringLiteral("memo.txt"));
    compareImage(r, 0, QStringLiteral("memo-1.png"));
    EXPECT_GT(r.pageCount(), 1);
}

TEST_F(ReportSamples, FilterNarrowsTheOrders)
{
    SetReportParam(QStringLiteral("Filter"), QStringLiteral("rpt_Orders.Region = 'North'"));
    SetReportParam(QStringLiteral("MinAmount"), 450);
    const PreparedReport r = prepareSample("orders.xml");
    const QString dump = dumpReport(r);
    // The quotes belong to the search, so a text such as "11 orders in North" would not match.
    EXPECT_TRUE(dump.contains(QStringLiteral("\"1 orders in North\"")));
    EXPECT_FALSE(dump.contains(QStringLiteral("East")));
}

} // namespace
} // namespace vcrm
