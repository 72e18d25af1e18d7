// A small program that shows the report preview frame or the template
// designer over the sample orders report, for looking at them:
//   report_showcase preview|designer
#include "core/ServiceRoutines.h"
#include "core/TdmConnection.h"
#include "reports/ServiceReportRoutines.h"
#include "reports/TdmReport.h"
#include "reports/TfmReportPreview.h"
#include "platform/db/SchemaInstaller.h"
#include "platform/report/ReportDesigner.h"
#include "platform/report/ReportTestData.h"
#include "support/BuildPaths.h"

#include <QApplication>
#include <QVBoxLayout>
#include <QFile>
#include <QImage>
#include <QPlainTextEdit>
#include <QPainter>
#include <QTemporaryDir>

using namespace vcrm;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("preview");
    // Declared before the connection and therefore destroyed after it: the database file is closed
    // before its directory is removed.
    QTemporaryDir dir;
    Connection connection;
    connection.open(Connection::sqliteConnectionString(dir.filePath(QStringLiteral("showcase.db"))),
                    OpenMode::CreateIfMissing);
    test::createReportTables(connection, 40);
    QImage logo(24, 24, QImage::Format_RGB32);
    logo.fill(QColor(0x33, 0x66, 0x99));
    QPainter(&logo).fillRect(6, 6, 12, 12, QColor(0xff, 0xcc, 0x00));
    const QString logoFile = dir.filePath(QStringLiteral("logo.png"));
    logo.save(logoFile);

    QFile f(test::SourcePath(QStringLiteral("tests/reports/reports/orders.xml")));
    f.open(QIODevice::ReadOnly);
    QByteArray body = f.readAll();
    body.replace("@IMAGE@", logoFile.toUtf8());

    QWidget main;
    main.resize(1100, 760);
    main.setWindowTitle(QStringLiteral("Vantorell CRM"));
    // Declared after the connection and the window it is given, so it is destroyed before both of
    // them when main returns.
    TdmReport module(connection, &main);
    dmReport = &module;
    InitReportFooterTitle();
    SetReportParam(QStringLiteral("FooterTitle"), ReportFooterTitle);
    auto layout = new QVBoxLayout(&main);
    layout->setContentsMargins(0, 0, 0, 0);
    // Any word other than exactly "designer" shows the preview.
    if (mode == u"designer") {
        auto* designer = new ReportDesigner;
        designer->setPreparer([](const QByteArray& xml) { return PrepareReportTemplate(xml); });
        designer->setTemplateText(body);
        layout->addWidget(designer);
        // Comes after the preparer and the template are set, since the preview is made from both.
        designer->refreshPreview();
        // A third argument of any text turns this on. The height becomes a word where a number
        // belongs, and the save that follows makes the designer check the template; the sample
        // file itself is not touched.
        if (argc > 2) { // show a template fault
            designer->editor()->setPlainText(designer->editor()->toPlainText().replace(
                QStringLiteral("height=\"18\">"), QStringLiteral("height=\"eighteen\">")));
            designer->save();
        }
    } else {
        layout->addWidget(fmReportPreview);
        // The report is prepared once here and handed over as a shared pointer, so the frame can
        // keep it after this statement.
        fmReportPreview->ShowReport(QStringLiteral("Orders by region"),
                                    std::make_shared<PreparedReport>(PrepareReportTemplate(body)));
        fmReportPreview->show();
        // In preview mode the same third argument switches to the view of two pages.
        if (argc > 2)
            fmReportPreview->TwoPages();
    }
    main.show();
    return app.exec();
}
