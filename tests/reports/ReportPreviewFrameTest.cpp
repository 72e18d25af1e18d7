// The preview frame as the user meets it: page number and buttons, the
// mouse wheel, the page keys, the chosen export type, the print range and
// the warnings of a report.
#include "reports/ReportsFixture.h"

#include "framework/templates/TMessageStrip.h"
#include "platform/report/ReportExport.h"

#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

namespace vcrm {
namespace {

using ReportPreviewFrame = test::ReportsFixture;

// One page per row of a five-row list, and a text too wide for its frame.
QByteArray fivePages()
{
    return QByteArrayLiteral(
        "<report version=\"1\"><dataset name=\"N\">select 1 as n union all select 2 union all select 3 "
        "union all select 4 union all select 5</dataset>"
        "<band type=\"masterData\" name=\"Rows\" dataset=\"N\" height=\"20\" startNewPage=\"true\">"
        "<text name=\"Wide\" width=\"40\" height=\"16\">Row number [N.n] of the list</text></band></report>");
}

class ReportPreviewFrameShown : public ReportPreviewFrame
{
protected:
    void SetUp() override
    {
        ReportPreviewFrame::SetUp();
        CurrentUserIsAdmin = true;
        addReport(QStringLiteral("FIVE"), fivePages());
        reportRunnerHooks().showPreview = {};
        m_main->resize(900, 700);
        m_main->show();
        RunReport(QStringLiteral("FIVE"), false);
        ASSERT_TRUE(fmReportPreview);
        frame = fmReportPreview;
        frame->resize(900, 700);
        ASSERT_EQ(frame->frPreview->pageCount(), 5);
    }
    TfmReportPreview* frame = nullptr;
};

TEST_F(ReportPreviewFrameShown, PageNumberButtonsAndPageKeysMoveThroughThePages)
{
    EXPECT_EQ(frame->lblPage->text(), QStringLiteral("Page 1 of 5"));
    EXPECT_FALSE(frame->btnPriorPage->isEnabled());
    frame->btnNextPage->click();
    frame->btnNextPage->click();
    EXPECT_EQ(frame->lblPage->text(), QStringLiteral("Page 3 of 5"));
    frame->btnLastPage->click();
    EXPECT_EQ(frame->frPreview->pageIndex(), 4);
    EXPECT_FALSE(frame->btnNextPage->isEnabled());
    frame->btnFirstPage->click();
    EXPECT_EQ(frame->frPreview->pageIndex(), 0);
    // the page keys the main window hands over
    frame->LastPage();
    EXPECT_EQ(frame->lblPage->text(), QStringLiteral("Page 5 of 5"));
    frame->PriorPage();
    EXPECT_EQ(frame->frPreview->pageIndex(), 3);
    frame->FirstPage();
    frame->NextPage();
    EXPECT_EQ(frame->frPreview->pageIndex(), 1);
}

TEST_F(ReportPreviewFrameShown, TheMouseWheelTurnsThePagesOfAFittedView)
{
    frame->OnePage();
    ReportPreview* preview = frame->frPreview;
    auto wheel = [&](int delta) {
        const QPointF at(preview->viewport()->rect().center());
        QWheelEvent event(at, preview->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(preview->viewport(), &event);
    };
    wheel(-120);
    EXPECT_EQ(preview->pageIndex(), 1);
    wheel(-120);
    wheel(120);
    EXPECT_EQ(preview->pageIndex(), 1);
    // a page taller than the view scrolls first and turns at its end
    frame->PageWidth();
    QCoreApplication::processEvents();
    QScrollBar* bar = preview->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    wheel(-120);
    EXPECT_EQ(preview->pageIndex(), 1);
    EXPECT_GT(bar->value(), 0);
    bar->setValue(bar->maximum());
    wheel(-120);
    EXPECT_EQ(preview->pageIndex(), 2);
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(ReportPreviewFrameShown, WhatWasCutIsSaidAboveThePages)
{
    EXPECT_TRUE(frame->pnlWarnings->isVisibleTo(frame));
    EXPECT_TRUE(frame->pnlWarnings->MessageText().contains(QStringLiteral("\"Wide\"")))
        << frame->pnlWarnings->MessageText().toStdString();
}

TEST_F(ReportPreviewFrameShown, ExportAndSaveAddTheExtensionOfTheChosenType)
{
    QTemporaryDir dir;
    struct Case
    {
        const char* typed;
        const char* filter;
        const char* written;
    };
    const Case cases[] = {
        {"Report FIVE", "Adobe PDF (*.pdf)", "Report FIVE.pdf"},
        {"Report FIVE", "Microsoft Word (*.rtf)", "Report FIVE.rtf"},
        {"sales.2024", "CSV file (*.csv)", "sales.2024.csv"},
        {"typed.TXT", "Adobe PDF (*.pdf)", "typed.TXT"}, // a type of the list stands as typed
    };
    frame->setQuestion([](const QString&) { return false; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        frame->setSaveFileChooser([&](const QString&, const QString&, const QString& filter) {
            EXPECT_TRUE(filter.contains(QLatin1String(c.filter)));
            return TfmReportPreview::ChosenFile(dir.filePath(QLatin1String(c.typed)), QLatin1String(c.filter));
        });
        frame->WebStyleLabel6Click();
        EXPECT_TRUE(QFile::exists(dir.filePath(QLatin1String(c.written))));
    }
    QFile pdf(dir.filePath(QStringLiteral("Report FIVE.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");

    frame->setSaveFileChooser([&](const QString&, const QString&, const QString& filter) {
        return TfmReportPreview::ChosenFile(dir.filePath(QStringLiteral("kept")), filter);
    });
    frame->SaveToFile();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("kept.vrp"))));
}

TEST_F(ReportPreviewFrameShown, PrintingPrintsThePagesChosenInThePrintDialog)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("printed.pdf"));
    int offered = 0;
    frame->setPrintDialog([&](QPrinter& printer, int pageCount) {
        offered = pageCount;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(2, 4);
        return true;
    });
    frame->PrintReport();
    EXPECT_EQ(offered, 5);
    QFile printed(file);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    const QByteArray data = printed.readAll();
    EXPECT_EQ(data.count("/Type /Page") - data.count("/Type /Pages"), 3);
}

// The worked example of the template reference runs as printed there.
TEST_F(ReportPreviewFrame, TheWorkedExampleOfTheTemplateReferenceRuns)
{
    QFile doc(QStringLiteral(VCRM_DOCS_DIR "/report-templates.md"));
    ASSERT_TRUE(doc.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(doc.readAll());
    const qsizetype section = text.indexOf(QStringLiteral("## A worked example"));
    const qsizetype start = text.indexOf(QStringLiteral("```xml\n"), section) + 7;
    const qsizetype end = text.indexOf(QStringLiteral("```"), start);
    ASSERT_TRUE(section > 0 && start > 7 && end > start);
    exec(QStringLiteral("insert into cm_Country (id, Name) values (30, 'France')"));
    exec(QStringLiteral("insert into cm_City (id, Name, Country_id) values (31, 'Lyon', 30)"));
    exec(QStringLiteral("insert into cm_Company (id, Name, City_id, CreateDate) values "
                        "(41, 'Alpha', 31, '2024-03-01 10:15:00'), (42, 'Beta', 31, '2024-03-02 09:00:00'), "
                        "(43, 'Gamma', null, '2024-03-03 08:00:00')"));
    exec(QStringLiteral("update cm_Contact set Company_id = 41 where id in (7, 8)"));
    CurrentUserIsAdmin = true;
    addReport(QStringLiteral("DOC"), text.mid(start, end - start).toUtf8());
    SetReportParam(QStringLiteral("Filter"), QStringLiteral("c.id in (41, 42, 43)"));
    RunReport(QStringLiteral("DOC"), false);
    ASSERT_TRUE(shown);
    QStringList texts;
    for (const DisplayItem& it : shown->pages[0].items)
        if (it.kind == DisplayItem::Text)
            texts << it.text;
    const QString all = texts.join(u'|');
    for (const char* expected : {"|Gamma|03.03.2024|0|", "|Lyon|Alpha|01.03.2024|2|Beta|02.03.2024|0|2|",
                                 "3 companies, 2 contacts", "Page 1 of 1"})
        EXPECT_TRUE(all.contains(QLatin1String(expected))) << expected << " in " << all.toStdString();
}

} // namespace
} // namespace vcrm
