// Shows the statistics page, the description editor, the files page, the
// additional-information page (with its value dialog) or the types window
// over a temporary database, to be looked at as a user sees them (tools/shot).
//   addinfo_showcase graph|description|files|addinfo|value|inner|types|types-default|types-access
#include "core/ServiceRoutines.h"
#include "core/TdmConnection.h"
#include "core/Sections.h"
#include "core/TdmAddInfo.h"
#include "framework/addinfo/TdictAddInfoType.h"
#include "framework/addinfo/TfmAddInfo.h"
#include "framework/addinfo/TfmAddInfoInner.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/MemTable.h"
#include "framework/addinfo/TfmFile.h"
#include "framework/addinfo/TfmGraphTemplate.h"
#include "framework/addinfo/TfrmRich.h"
#include "platform/db/Connection.h"
#include "platform/i18n/Dictionary.h"
#include "platform/richtext/RtfWriter.h"
#include "support/TempDatabase.h"

#include <QApplication>
#include <QTimer>
#include "controls/TWebPageControl.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "support/BuildPaths.h"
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

// Fills the countries and companies that the statistics page counts. The companies refer to
// countries 1 to 5, which relies on the country table being empty, so that its ids start at 1 in
// the order of insertion.
void fillCompanies(Connection& c)
{
    const char* countries[] = {"Norway", "Sweden", "Denmark", "Finland", "Iceland"};
    for (const char* country : countries)
        c.execute(QStringLiteral("insert into cm_Country (Name) values ('%1')").arg(QLatin1String(country)));
    int n = 0;
    // The bound falls by 1.5 per country, so the groups shrink: 8, 6, 5, 3 and 2 companies, 24 in
    // all. For country 1 the bound is 7.5, and i runs from 0 to 7.
    for (int country = 1; country <= 5; ++country)
        for (int i = 0; i < 9 - country * 1.5; ++i)
            c.execute(QStringLiteral("insert into cm_Company (Name, Country_id) values ('Company %1', %2)")
                          .arg(++n)
                          .arg(country));
    // These two have no country, so the chart also has companies to show that belong to none.
    c.execute(QStringLiteral("insert into cm_Company (Name) values ('Nowhere Ltd'), ('Unknown AS')"));
}

// Builds a document with a title, mixed character formats, a bullet list and a centred link, and
// returns it as RTF text, the form in which main stores it in the company's Description.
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
    // The empty character format ends the title's look; without it the new paragraph would go on
    // in large bold blue.
    c.insertBlock(body, QTextCharFormat());
    c.insertText(QStringLiteral("Buys "));
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    c.insertText(QStringLiteral("service contracts"), bold);
    // A plain format is passed on purpose, as text inserted without one would take over the bold
    // of the words before.
    c.insertText(QStringLiteral(" every spring; prefers "), QTextCharFormat());
    QTextCharFormat italic;
    italic.setFontItalic(true);
    italic.setBackground(QColor(255, 255, 0));
    c.insertText(QStringLiteral("written offers"), italic);
    c.insertText(QStringLiteral(". Контакт: Ирина Петрова."), QTextCharFormat());
    c.insertBlock(QTextBlockFormat(), QTextCharFormat());
    QTextListFormat list;
    list.setStyle(QTextListFormat::ListDisc);
    // Turns the paragraph the cursor stands in into the first item of a new list.
    c.createList(list);
    c.insertText(QStringLiteral("Annual review in March"));
    // Without a format the new paragraph copies the current one, and so stays in the list as its
    // second item.
    c.insertBlock();
    c.insertText(QStringLiteral("Invoices to the Oslo office"));
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    c.insertBlock(centred, QTextCharFormat()); // a block format of its own: out of the list
    QTextCharFormat link;
    // An anchor gets no look of its own from setAnchor, so the underline and the colour are set by
    // hand.
    link.setAnchor(true);
    link.setAnchorHref(QStringLiteral("https://example.org"));
    link.setFontUnderline(true);
    link.setForeground(QColor(0, 0, 255));
    c.insertText(QStringLiteral("example.org"), link);
    // fromLatin1 turns each byte into one character, so the RTF passes through unchanged.
    return QString::fromLatin1(RtfWriter::write(doc));
}

// Seeds additional-field types, their bindings, rights and values for company 1, which
// fillCompanies must have inserted before. The fixed ids from 901 on let main pick rows by number.
void fillAddInfo(Connection& c)
{
    // The order matters: each row comes after the ones whose ids it uses. For company 1 taken as a
    // partner (901), Tier applies through its binding, Staff and the note through IsDefault 1,
    // while Credit limit is bound to suppliers (902) only. Founded has a value with ShowInEdit 0,
    // which keeps it out of the edit form. Hobby and Remark belong to other sections.
    for (const char* sql : {
             "insert into cm_CompanyType (id, Name) values (901, 'Partner'), (902, 'Supplier'), (903, 'Customer')",
             "insert into cm_CustomDictionary (id, Name) values (901, 'Tiers')",
             "insert into cm_CustomDictionaryValue (id, DictionaryValue, CustomDictionary_id) values "
             "(901, 'Gold', 901), (902, 'Silver', 901), (903, 'Bronze', 901)",
             "insert into cm_AddInfoType (id, Name, Code, DataType, FieldDataType, CustomDictionary_id, XPos, YPos, "
             "IsDefault) values (901, 'Tier', 'Tier', 1, 5, 901, 1, 1, 0), (902, 'Staff', 'Staff', 1, 2, null, 1, 2, 1), "
             "(903, 'Founded', 'Founded', 1, 4, null, 2, 1, 1), (904, 'Credit limit', 'Credit', 1, 3, null, 2, 2, 0), "
             "(905, 'Hobby', 'Hobby', 2, 1, null, 1, 1, 1), (906, 'Remark', 'Remark', 8, 1, null, 1, 1, 0), "
             "(907, 'Account manager note', 'Note', 1, 1, null, 1, 3, 1)",
             "insert into cm_AddInfoCompanyType (AddInfoType_id, SubjType_id) values (901, 901), (901, 903), (904, 902)",
             "insert into cm_Contact (id, Name, IsAdmin, isWorker) values (905, 'Anna Berg', 0, 1)",
             "insert into cm_Group (id, Name, IsRoot, IsPrivate) values (907, 'Sales', 0, 0)",
             "insert into cm_admAddInfoTypeRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) values "
             "(901, 905, null, 1, 1), (901, null, 907, 1, 0)",
             "insert into cm_CompanyInfo (Subj_id, InfoType_id, StringValue, IntValue, FloatValue, DateValue, "
             "DictValue_id, ShowInEdit) values (1, 901, null, 901, null, null, 901, 1), "
             "(1, 902, null, 120, null, null, null, 1), (1, 903, null, null, null, '2004-05-17 00:00:00', null, 0), "
             "(1, 904, null, null, 25000.5, null, null, 1), (1, 907, 'Prefers calls before noon', null, null, null, null, 1)",
         })
        c.execute(QString::fromLatin1(sql));
}

} // namespace

// Sets up the database, the globals and the sample data first, then builds the one page named by
// the argument and runs the event loop over it.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Sends the standard folders to their test locations, so a run does not touch the user's own
    // settings.
    QStandardPaths::setTestModeEnabled(true);
    Dictionary::instance().load(test::BuiltDictionary());
    Dictionary::instance().setLanguage(Dictionary::English);
    // Declared before the connection, so it is destroyed after it: the database is removed only
    // once the connection is gone.
    test::TempDatabase database;
    TdmConnection connection;
    connection.ADOConnection().open(database.connectionString());
    // The pages reach the connection and the current user through these globals, so they are set
    // before any page is created. No login takes place; user 1 simply counts as an administrator.
    dmConnection = &connection;
    CurrentUserID = 1;
    CurrentUserIsAdmin = true;
    Connection& c = connection.ADOConnection();
    fillCompanies(c);
    QSqlQuery q(c.database());
    // The RTF is bound as a parameter, so no character in it needs quoting inside the SQL.
    q.prepare(QStringLiteral("update cm_Company set Description = :d where id = 1"));
    q.bindValue(QStringLiteral(":d"), description());
    q.exec();

    // Without an argument the statistics page is shown.
    const QString what = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("graph");
    // Declared after the connection, so the window and the pages inside it are destroyed while the
    // connection still exists.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // Kept at this level because the directory is deleted with its owner; inside the branch the
    // sample files would vanish before the event loop starts.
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
    } else if (what == QLatin1String("addinfo") || what == QLatin1String("value")) {
        window.setWindowTitle(QStringLiteral("Additional information"));
        InitSections();
        fillAddInfo(c);
        // Static, because the page goes on using it from the event loop, after this block has
        // ended.
        static TdmAddInfo addInfo;
        dmAddInfo = &addInfo;
        auto* frame = new TfmAddInfo(&window);
        layout->addWidget(frame);
        // The table and its section come first, then the company whose values are listed.
        frame->SetInfoTable(QStringLiteral("cm_CompanyInfo"), 1);
        frame->SetSubjectId(1);
        // The dialog is opened from a timer, once the event loop is running and the page behind it
        // is visible. The current row is set to Tier before UpdateButtons and EditRecord, since
        // both work on that row. Passing the frame as context drops the timer if the frame goes
        // first.
        if (what == QLatin1String("value"))
            QTimer::singleShot(300, frame, [frame] {
                frame->cdAddInfo()->locate(QStringLiteral("Name"), QStringLiteral("Tier"));
                frame->UpdateButtons();
                frame->EditRecord();
            });
    } else if (what == QLatin1String("inner")) {
        // the additional fields of a company's edit form, a partner
        window.setWindowTitle(QStringLiteral("Company fields"));
        InitSections();
        fillAddInfo(c);
        static TdmAddInfo addInfo;
        dmAddInfo = &addInfo;
        static MemTable record;
        // Stands for the company record of an edit form, with just the two fields the frame is
        // told about: the type's id and its name.
        record.createDataSet({{QStringLiteral("CompanyType_id"), FieldType::Integer},
                              {QStringLiteral("CompanyTypeName"), FieldType::String, 100}});
        record.append();
        // Partner is bound to Tier, so that field appears beside those meant for every type.
        record.fieldByName(QStringLiteral("CompanyType_id")).setAsInteger(901);
        record.fieldByName(QStringLiteral("CompanyTypeName")).setAsString(QStringLiteral("Partner"));
        static DataSource source(&record);
        auto* inner = new TfmAddInfoInner(&window);
        // All of these properties are in place before Bind, after which the record is chosen and
        // the editors are built.
        inner->SectionCode = 1;
        inner->InfoTable = QStringLiteral("cm_CompanyInfo");
        inner->SubjTypeLinkTable = QStringLiteral("cm_AddInfoCompanyType");
        inner->RecordSource = &source;
        inner->SubjTypeField = QStringLiteral("CompanyType_id");
        inner->SubjTypeNameField = QStringLiteral("CompanyTypeName");
        inner->SubjTypeDictionary = 30;
        inner->setSubjectTypes({{901, QStringLiteral("Partner")}, {902, QStringLiteral("Supplier")},
                                {903, QStringLiteral("Customer")}});
        inner->Bind();
        inner->SetRecordId(1);
        inner->BuildFieldEditors();
        layout->addWidget(inner);
        window.resize(620, 260);
    } else if (what.startsWith(QLatin1String("types"))) {
        InitSections();
        fillAddInfo(c);
        static TdmAddInfo addInfo;
        dmAddInfo = &addInfo;
        // A window of its own rather than a page: it works on the data module's type list, is
        // shown directly and runs the event loop itself, so the shared window below stays unseen.
        auto* types = new TdictAddInfoType(addInfo.AddInfoType().cd);
        types->FormCreate();
        // Tier (901) is used here because the seeded rights belong to it, one row for a person and
        // one for a group, so the access page has something to show.
        if (what == QLatin1String("types-access"))
            QTimer::singleShot(300, types, [types] {
                types->grdData()->locateKey(901);
                types->pcAdditional()->setActivePage(types->tsAccess());
            });
        else
            QTimer::singleShot(300, types, [types, what] {
                // 902 applies to all company types and so shows the message strip; 901 shows the
                // list of its bindings instead.
                types->grdData()->locateKey(what == QLatin1String("types-default") ? 902 : 901);
            });
        types->show();
        return app.exec();
    } else {
        // Takes every other word, so "files", "files-large" and an unknown argument all end here.
        window.setWindowTitle(QStringLiteral("Files"));
        files = std::make_unique<QTemporaryDir>();
        auto* frame = new TfmFile(&window);
        layout->addWidget(frame);
        frame->SetLinkTable(QStringLiteral("cm_FileInCompany"));
        frame->SetSubjectId(1);
        QStringList paths;
        // Small real files, since AddFiles is given paths on disk to store. The last argument is
        // false for files and true for the web address added after them.
        for (const char* name : {"Contract 2026.odt", "Price list.ods", "Site photo.jpg"}) {
            QFile f(files->filePath(QLatin1String(name)));
            f.open(QIODevice::WriteOnly);
            f.write("content");
            paths << f.fileName();
        }
        frame->AddFiles(paths, false);
        frame->AddFiles({QStringLiteral("https://example.org/offer")}, true);
        if (what == QLatin1String("files-large")) {
            // a file big enough to show the progress of storing it
            QFile big(files->filePath(QStringLiteral("Site video.mp4")));
            big.open(QIODevice::WriteOnly);
            // 400 MiB, or 419,430,400 bytes, reached by setting the size without writing any
            // content.
            big.resize(qint64(400) * 1024 * 1024);
            big.close();
            // Started half a second later so that the window is already on screen when storing
            // begins. The path is copied into the lambda because the QFile is gone by then.
            QTimer::singleShot(500, frame, [frame, path = big.fileName()] { frame->AddFiles({path}, false); });
        }
    }
    // The edit-form branch has already chosen its own smaller size.
    if (what != QLatin1String("inner"))
        window.resize(820, 520);
    window.show();
    return app.exec();
}
