// Shows a small section assembled from the section frame template over a
// temporary database (the library's items with actions, reports, groups and
// a details page), so it can be looked at as a user sees it (run it under
// tools that take a picture of the screen; it stays open until closed).
#include "controls/TWebPageControl.h"
#include "controls/TWebTabSheet.h"
#include "core/Sections.h"
#include "core/ServiceRoutines.h"
#include "core/TStorage.h"
#include "core/TdmAdmin.h"
#include "core/TdmConnection.h"
#include "core/TdmModify.h"
#include "core/TfrmChangeLogOptions.h"
#include "core/TdmAddInfo.h"
#include "framework/TfmSectionData.h"
#include "framework/templates/DetailPageRegistry.h"
#include "framework/templates/IDetailPage.h"
#include "framework/templates/TDetailsPanel.h"
#include "framework/templates/TfmSectionTemplate.h"
#include "platform/i18n/Dictionary.h"
#include "platform/store/Registry.h"
#include "support/TempDatabase.h"
#include "support/TempDir.h"
#include "support/BuildPaths.h"

#include <QApplication>
#include <QLabel>
#include <QStandardPaths>
#include <QVBoxLayout>

using namespace vcrm;

namespace {

// Seeds the database with plain SQL. The contacts come first because the library items below store
// 5 and 6 as their creator and modifier, and main later makes 5 the current user.
void fill(Connection& c)
{
    // The order of the statements matters: report group 103 names 102 as its parent, and the
    // reports R1 and R2 are put in 102 and 103. Rows that hang below a root find it by IsRoot = 1,
    // so a database without such a row would get no child row and raise no error.
    for (const char* sql : {
             "insert into cm_Contact (id, Name, IsAdmin, isWorker) values (5, 'Anna Berg', 1, 1), (6, 'Olav Lind', 0, 1)",
             "insert into cm_LibraryGroup (Name, Parent_id, IsRoot, IsPrivate, IsFiltered) select 'Manuals', id, 0, 0, 0 "
             "from cm_LibraryGroup where IsRoot = 1",
             "insert into cm_SectionAction (Section_id, Code, Name, Description, PositionIndex, BeginGroup) values "
             "(10, 'SEND', 'Send to a customer', 'Mails the selected items', 1, 0), "
             "(10, 'ARCHIVE', 'Move to the archive', null, 2, 0), "
             "(10, 'CHECK', 'Check the links of the item', null, 3, 1)",
             // below the root group the database comes with
             "insert into cm_ReportGroup (id, Name, Parent_id, IsRoot) select 102, 'Lists', id, 0 "
             "from cm_ReportGroup where IsRoot = 1",
             "insert into cm_ReportGroup (id, Name, Parent_id, IsRoot) values (103, 'Monthly', 102, 0)",
             "insert into cm_Report (Name, Code, ReportGroup_id, Chapter, NeedFilterForm) values "
             "('Library catalogue', 'R1', 102, 10, 0), ('New items of the month', 'R2', 103, 10, 1)",
             "insert into cm_Report (Name, Code, ReportGroup_id, Chapter, NeedFilterForm) select "
             "'Items without an author', 'R3', id, 10, 0 from cm_ReportGroup where IsRoot = 1",
         })
        c.execute(QString::fromLatin1(sql));
    const char* names[] = {"Price list 2026", "Service contract template", "Installation guide", "Product catalogue",
                           "Warranty terms", "Training slides", "Sales presentation", "Delivery checklist",
                           "Support handbook", "Quality manual"};
    int n = 0;
    for (const char* name : names) {
        ++n;
        // The marker %2 stands in three places and one arg call fills them all. For the third name
        // n is 3, which gives the code D3, creator 5 because n is odd, and the creation date
        // 2026-04-13. The month is 1 + n % 9, so it stays between 1 and 9 and the fixed leading
        // zero holds.
        c.execute(QStringLiteral("insert into cm_LibraryItem (Name, Code, RecordCreator_id, CreateDate, "
                                 "RecordModifier_id, EditDate) values ('%1', 'D%2', %3, '2026-0%4-1%2 00:00:00', 6, "
                                 "'2026-11-0%2 00:00:00')")
                      .arg(QString::fromLatin1(name))
                      .arg(n % 10)
                      .arg(n % 2 ? 5 : 6)
                      .arg(1 + n % 9));
    }
}

class LibrarySection : public TfmSectionTemplate
{
public:
    // The 10 is the section number fill writes into the actions and, as Chapter, into the reports.
    LibrarySection(QWidget* owner) : TfmSectionTemplate(owner, QStringLiteral("Library\\5"), 10)
    {
        setObjectName(QStringLiteral("fmLibrary"));
    }
};

// A page another part of the program adds to the library: it names the
// record it was told.
class RecordPage : public QLabel, public IDetailPage
{
public:
    explicit RecordPage(QWidget* parent) : QLabel(parent) {}
    QWidget* Widget() override { return this; }
    // Every call replaces the whole text, so nothing of the previous record remains. Id 3 with
    // Editable set reads "Loans of item 3 (may be changed)".
    void ShowRecord(bool Editable, qint64 Id) override
    {
        setText(QStringLiteral("  Loans of item %1 (%2)")
                    .arg(Id)
                    .arg(Editable ? QStringLiteral("may be changed") : QStringLiteral("read-only")));
    }
};

} // namespace

// With the argument "pages": a registered details page is shown and the
// message strip says something.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Set before any path is asked for, so standard locations lead to Qt's test directories and
    // not to the user's own.
    QStandardPaths::setTestModeEnabled(true);
    Dictionary::instance().load(test::BuiltDictionary());
    Dictionary::instance().setLanguage(Dictionary::English);
    test::TempAppDir dir;
    Registry::setDefaultFileName(dir.filePath(QStringLiteral("registry.ini")));
    test::TempDatabase database;
    TdmConnection connection;
    connection.ADOConnection().open(database.connectionString());
    // The global pointers refer to locals of main. These live until exec returns, and the section,
    // declared after them, is destroyed before them.
    dmConnection = &connection;
    TdmModify modify;
    dmModify = &modify;
    TfrmChangeLogOptions options;
    frmChangeLogOptions = &options;
    TdmAdmin admin;
    dmAdmin = &admin;
    TdmAddInfo addInfo;
    dmAddInfo = &addInfo;
    InitSections();
    // Needs the connection opened above, as its statements run at once.
    fill(connection.ADOConnection());
    CurrentUserID = 5;
    CurrentUserIsAdmin = true;
    CurrentUserName = QStringLiteral("Anna Berg");
    TStorage storage(TStorage::defaultRoot());
    Storage = &storage;

    QWidget window;
    window.setWindowTitle(QStringLiteral("Library"));
    // A layout constructed with a widget installs itself there, so no pointer is kept and layout()
    // returns it below.
    new QVBoxLayout(&window);
    window.layout()->setContentsMargins(0, 0, 0, 0);
    const bool pages = app.arguments().contains(QStringLiteral("pages"));
    // Registered before the section is constructed. The factory gives the page its sheet as Qt
    // parent, and the name tsLoans is what the section is asked for further down.
    if (pages)
        RegisterDetailPage({10, QStringLiteral("tsLoans"), QStringLiteral("Loans"), 10,
                            [](TWebTabSheet& sheet) { return new RecordPage(&sheet); }});
    // Declared after the window, so it is destroyed first and the window does not delete a child
    // that lives on the stack.
    LibrarySection section(&window);
    auto* history = new TWebTabSheet(section.pcDetails(), QStringLiteral("History"));
    new QVBoxLayout(history);
    history->layout()->addWidget(new QLabel(QStringLiteral("  Created by Anna Berg, changed by Olav Lind")));
    section.Initialize();
    section.SetCaption(QStringLiteral("Library"));
    section.Activate();
    section.ShowIn(&window);
    if (pages) {
        section.SetActiveDetailsPage(section.DetailsPanel()->Page(QStringLiteral("tsLoans")));
        section.SetMessageText(QStringLiteral("Only the items you may read are listed"));
        section.SetMessageType(1);
    }
    section.Data()->LocateId(3);
    window.resize(1100, 640);
    window.show();
    // Blocks until the window is closed, which keeps the locals behind the global pointers alive
    // meanwhile.
    return app.exec();
}
