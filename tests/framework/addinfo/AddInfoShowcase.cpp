// Shows the statistics page, the description editor or the files page over a
// temporary database, to be looked at as a user sees them (tools/shot).
//   addinfo_showcase graph|description|files
#include "core/ServiceRoutines.h"
#include "core/TdmConnection.h"
#include "framework/addinfo/TfmFile.h"
#include "framework/addinfo/TfmGraphTemplate.h"
#include "framework/addinfo/TfrmRich.h"
#include "platform/db/Connection.h"
#include "platform/i18n/Dictionary.h"
#include "platform/richtext/RtfWriter.h"
#include "support/TempDatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QVBoxLayout>

using namespace vcrm;

namespace {

void fillCompanies(Connection& c)
{
    const char* countries[] = {"Norway", "Sweden", "Denmark", "Finland", "Iceland"};
    for (const char* country : countries)
        c.execute(QStringLiteral("insert into cm_Country (Name) values ('%1')").arg(QLatin1String(country)));
    int n = 0;
    for (int country = 1; country <= 5; ++country)
        for (int i = 0; i < 9 - country * 1.5; ++i)
            c.execute(QStringLiteral("insert into cm_Company (Name, Country_id) values ('Company %1', %2)")
                          .arg(++n)
                          .arg(country));
    c.execute(QStringLiteral("insert into cm_Company (Name) values ('Nowhere Ltd'), ('Unknown AS')"));
}

QString description()
{
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat title;
    title.setFontPointSize(14);
    title.setFontWeight(QFont::Bold);
    title.setForeground(QColor(0, 0, 128));
    c.insertText(QStringLiteral("Key account since 2019"), title);
    QTextBlockFormat body;
    body.setTopMargin(6);
    c.insertBlock(body, QTextCharFormat());
    c.insertText(QStringLiteral("Buys "));
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    c.insertText(QStringLiteral("service contracts"), bold);
    c.insertText(QStringLiteral(" every spring; prefers "), QTextCharFormat());
    QTextCharFormat italic;
    italic.setFontItalic(true);
    italic.setBackground(QColor(255, 255, 0));
    c.insertText(QStringLiteral("written offers"), italic);
    c.insertText(QStringLiteral(". Контакт: Ирина Петрова."), QTextCharFormat());
    c.insertBlock(QTextBlockFormat(), QTextCharFormat());
    QTextListFormat list;
    list.setStyle(QTextListFormat::ListDisc);
    c.createList(list);
    c.insertText(QStringLiteral("Annual review in March"));
    c.insertBlock();
    c.insertText(QStringLiteral("Invoices to the Oslo office"));
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    c.insertBlock(centred, QTextCharFormat()); // a block format of its own: out of the list
    QTextCharFormat link;
    link.setAnchor(true);
    link.setAnchorHref(QStringLiteral("https://example.org"));
    link.setFontUnderline(true);
    link.setForeground(QColor(0, 0, 255));
    c.insertText(QStringLiteral("example.org"), link);
    return QString::fromLatin1(RtfWriter::write(doc));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    Dictionary::instance().load(QStringLiteral(VCRM_DICTIONARY));
    Dictionary::instance().setLanguage(Dictionary::English);
    test::TempDatabase database;
    TdmConnection connection;
    connection.ADOConnection().open(database.connectionString());
    dmConnection = &connection;
    CurrentUserID = 1;
    CurrentUserIsAdmin = true;
    Connection& c = connection.ADOConnection();
    fillCompanies(c);
    QSqlQuery q(c.database());
    q.prepare(QStringLiteral("update cm_Company set Description = :d where id = 1"));
    q.bindValue(QStringLiteral(":d"), description());
    q.exec();

    const QString what = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("graph");
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    std::unique_ptr<QTemporaryDir> files;
    if (what == QLatin1String("graph")) {
        window.setWindowTitle(QStringLiteral("Statistics"));
        auto* graph = new TfmCompanyGraph(&window);
        layout->addWidget(graph);
        graph->RefreshChart();
    } else if (what == QLatin1String("description")) {
        window.setWindowTitle(QStringLiteral("Description"));
        auto* sheet = new QWidget(&window);
        layout->addWidget(sheet);
        ShowRichText(sheet, QStringLiteral("cm_Company"), 1, false);
    } else {
        window.setWindowTitle(QStringLiteral("Files"));
        files = std::make_unique<QTemporaryDir>();
        auto* frame = new TfmFile(&window);
        layout->addWidget(frame);
        frame->SetLinkTable(QStringLiteral("cm_FileInCompany"));
        frame->SetSubjectId(1);
        QStringList paths;
        for (const char* name : {"Contract 2026.odt", "Price list.ods", "Site photo.jpg"}) {
            QFile f(files->filePath(QLatin1String(name)));
            f.open(QIODevice::WriteOnly);
            f.write("content");
            paths << f.fileName();
        }
        frame->AddFiles(paths, false);
        frame->AddFiles({QStringLiteral("https://example.org/offer")}, true);
    }
    window.resize(820, 520);
    window.show();
    return app.exec();
}
