// Shows the library section's record list over a temporary database, so the
// frame can be looked at as a user sees it (run it under tools that take a
// picture of the screen; it stays open until closed).
#include "core/Sections.h"
#include "core/ServiceRoutines.h"
#include "core/TdmAdmin.h"
#include "core/TdmConnection.h"
#include "core/TdmModify.h"
#include "core/TfrmChangeLogOptions.h"
#include "framework/TfrmSectionEditItemTemplate.h"
#include "framework/ISectionParts.h"
#include "core/TdmAddInfo.h"
#include "framework/TfmSectionData.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/Dictionary.h"
#include "support/TempDatabase.h"
#include "support/BuildPaths.h"

#include <QApplication>
#include <QStandardPaths>
#include <QVBoxLayout>

using namespace vcrm;

namespace {

// The frame lists nothing while it has no filter panel, so this one stands in for it: its empty
// condition adds no restriction and there is nothing to clear.
class NoFilter : public ISectionFilterPanel
{
public:
    TSectionFilterCondition GetFilterCondition() const override { return {}; }
    void ClearConditions() override {}
};

// Needs an open connection with the tables already made. The contacts go in first because the
// items name them as creator and modifier.
void fill(Connection& c)
{
    c.execute(QStringLiteral("insert into cm_Contact (id, Name, IsAdmin, isWorker) values (5, 'Anna Berg', 1, 1), "
                             "(6, 'Olav Lind', 0, 1)"));
    c.execute(QStringLiteral("insert into cm_AddInfoType (Name, Code, DataType, FieldDataType, IsDefault) values "
                             "('Pages', 'Pages', 10, 2, 1), ('Author', 'Author', 10, 1, 1)"));
    const char* names[] = {"Price list 2026", "Service contract template", "Installation guide", "Product catalogue",
                           "Warranty terms", "Training slides", "Sales presentation", "Delivery checklist",
                           "Support handbook", "Quality manual", "Safety instructions", "Release notes 4.2"};
    // n counts from 1 and drives the varied values. For item 12 the code is D2, the creator 6 and
    // the creation date 2026-04-12; n % 10 and 1 + n % 9 stay single digits, which the date
    // pattern needs.
    int n = 0;
    for (const char* name : names) {
        ++n;
        c.execute(QStringLiteral("insert into cm_LibraryItem (Name, Code, RecordCreator_id, CreateDate, "
                                 "RecordModifier_id, EditDate) values ('%1', 'D%2', %3, '2026-0%4-1%2 00:00:00', 6, "
                                 "'2026-11-0%2 00:00:00')")
                      .arg(QString::fromLatin1(name))
                      .arg(n % 10)
                      .arg(n % 2 ? 5 : 6)
                      .arg(1 + n % 9));
        // Relies on the item just inserted having the highest id. Each half yields one row, pages
        // as a number and author as text: item 3 gets 39 pages and Anna Berg.
        c.execute(QStringLiteral("insert into cm_LibraryInfo (Subj_id, InfoType_id, IntValue, StringValue) "
                                 "select max(id), (select id from cm_AddInfoType where Code = 'Pages'), %1, null "
                                 "from cm_LibraryItem union all "
                                 "select max(id), (select id from cm_AddInfoType where Code = 'Author'), null, '%2' "
                                 "from cm_LibraryItem")
                      .arg(n * 13)
                      .arg(n % 2 ? QStringLiteral("Anna Berg") : QStringLiteral("Olav Lind")));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Sends the standard writable locations to test folders, so the user's own settings are left
    // alone.
    QStandardPaths::setTestModeEnabled(true);
    Dictionary::instance().load(test::BuiltDictionary());
    Dictionary::instance().setLanguage(Dictionary::English);
    // Declared before the connection and so destroyed after it.
    test::TempDatabase database;
    TdmConnection connection;
    connection.ADOConnection().open(database.connectionString());
    // The globals point at locals of main, which outlive the frame because it is declared after
    // them and goes first.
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
    fill(connection.ADOConnection());
    // This is the administrator fill() created. He needs no rights rows, and fill() writes none.
    CurrentUserID = 5;
    CurrentUserIsAdmin = true;
    CurrentUserName = QStringLiteral("Anna Berg");

    QWidget window;
    window.setWindowTitle(QStringLiteral("Library"));
    new QVBoxLayout(&window);
    window.layout()->setContentsMargins(0, 0, 0, 0);
    NoFilter filter;
    // The frame is a child of the window but declared later, so it is destroyed first and leaves
    // the window's children before the window deletes them.
    TfmSectionData frame(&window, QStringLiteral("Library\\5\\Grid"), 10);
    frame.FilterFrame = &filter;
    // the buttons as a section with an edit dialog shows them
    frame.EditFormClass = [](QWidget* owner) { return std::make_unique<TfrmSectionEditItemTemplate>(owner); };
    frame.Initialize();
    DataGrid& grid = frame.GetGrid();
    // Hidden additional information columns are left out of the statement, so they are shown
    // before Activate() reads the list.
    for (const char* alias : {"AddInfo1", "AddInfo2", "CreateDate", "CreatorName"})
        grid.setColumnVisible(grid.columnOfField(QString::fromLatin1(alias)), true);
    // Only an administrator gets this button, so the user has to be set before.
    frame.SetScriptButtonVisible(true);
    frame.Activate();
    // Needs the rows that Activate() has read.
    frame.LocateId(3);
    window.resize(1000, 520);
    window.show();
    return app.exec();
}
