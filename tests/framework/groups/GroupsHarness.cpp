// Shows the library section's group tree and filter box beside its record
// list over a temporary database, so they can be looked at as a user sees
// them (run it under tools that take a picture of the screen; it stays open
// until closed). With "--dictionary" it shows the filter definitions list,
// with "--editor" a definition's edit dialog, with "--companies" the tree over
// the shared company group list as user 6 sees it.
#include "core/IEventsListener.h"
#include "core/SectionEventCode.h"
#include "core/Sections.h"
#include "core/ServiceRoutines.h"
#include "core/TEventsDispatcher.h"
#include "core/TdmAdmin.h"
#include "core/TdmConnection.h"
#include "core/TdmModify.h"
#include "core/TfrmChangeLogOptions.h"
#include "core/TdmAddInfo.h"
#include "core/TdmMain.h"
#include "framework/groups/TGroupTreeRules.h"
#include "framework/TfmSectionData.h"
#include "framework/groups/TSectionFilter.h"
#include "framework/groups/TdictSectionFilter.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "framework/groups/TfmGroupsTemplate.h"
#include "framework/groups/TfmSectionFilterTemplate.h"
#include "framework/groups/TfrmSectionFilterEdit.h"
#include "platform/filter/FilterBox.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/Dictionary.h"
#include "support/TempDatabase.h"
#include "support/BuildPaths.h"

#include <QApplication>
#include <QDate>
#include <QHBoxLayout>
#include <QTimer>
#include <QLabel>
#include <QSplitter>
#include <QStandardPaths>
#include <QVBoxLayout>

using namespace vcrm;

namespace {

// Fills a temporary database with sample records and opens one of several windows on it, chosen by
// a command line argument. main first creates the connection and the data modules and sets the
// global pointers to them, because the forms work through these, then adds the rows and sets the
// current user. Each argument's branch runs its own event loop and returns; without one, the full
// library window is built. There, Wiring carries events from the group tree and the filter box to
// the record list. The rows use fixed ids and captions that main relies on later.
void fill(Connection& c)
{
    c.execute(QStringLiteral("insert into cm_Contact (id, Name, IsAdmin, isWorker) values (5, 'Anna Berg', 1, 1), "
                             "(6, 'Olav Lind', 0, 1)"));
    c.execute(QStringLiteral("insert into cm_AddInfoType (Name, Code, DataType, FieldDataType, IsDefault) values "
                             "('Pages', 'Pages', 10, 2, 1), ('Author', 'Author', 10, 1, 1)"));
    // The order matters, because the group links further down name records by number: 3 is the
    // third name, Installation guide, and 12 the last.
    const char* names[] = {"Price list 2026", "Service contract template", "Installation guide", "Product catalogue",
                           "Warranty terms", "Training slides", "Sales presentation", "Delivery checklist",
                           "Support handbook", "Quality manual", "Safety instructions", "Release notes 4.2"};
    int n = 0;
    for (const char* name : names) {
        ++n;
        // The twelfth name gets code D2, month 1 + 12 % 9 = 04 and day 12. Days run from 10 to 19
        // and months from 01 to 09, so every date is valid; codes repeat, as the second name is D2
        // too.
        c.execute(QStringLiteral("insert into cm_LibraryItem (Name, Code, RecordCreator_id, CreateDate) values "
                                 "('%1', 'D%2', 5, '2026-%3-1%2 00:00:00')")
                      .arg(QString::fromLatin1(name))
                      .arg(n % 10)
                      .arg(1 + n % 9, 2, 10, QLatin1Char('0')));
        // max(id) is the record inserted just before, so this has to stay inside the loop. One row
        // holds a number and the other a text, each leaving the other column null. Pages grow by
        // 13, so the fourth record, with 52, is the first to reach the 50 that main filters by.
        c.execute(QStringLiteral("insert into cm_LibraryInfo (Subj_id, InfoType_id, IntValue, StringValue) "
                                 "select max(id), (select id from cm_AddInfoType where Code = 'Pages'), %1, null "
                                 "from cm_LibraryItem union all "
                                 "select max(id), (select id from cm_AddInfoType where Code = 'Author'), null, '%2' "
                                 "from cm_LibraryItem")
                      .arg(n * 13)
                      .arg(n % 2 ? QStringLiteral("Anna Berg") : QStringLiteral("Olav Lind")));
    }
    // Clears the groups already in the table, so that the fixed ids below are free and there is a
    // single root.
    c.execute(QStringLiteral("delete from cm_LibraryGroup"));
    c.execute(QStringLiteral(
        "insert into cm_LibraryGroup (id, Name, Parent_id, IsRoot, IsPrivate, Owner_id, IsFiltered, Description) values "
        "(1, 'Library', null, 1, 0, null, 0, null), (2, 'Manuals', 1, 0, 0, 5, 0, 'Guides for customers'), "
        "(3, 'Contracts', 1, 0, 0, 5, 0, null), (4, 'Drafts', 1, 0, 1, 5, 0, null), "
        "(5, 'Long documents', 1, 0, 0, 5, 1, 'More than 100 pages'), (6, 'Templates', 3, 0, 0, 5, 0, null)"));
    // Group 5 is dynamic and gets no links. Record 2 is in both Contracts and its subgroup
    // Templates.
    c.execute(QStringLiteral("insert into cm_LibraryItemInGroup (Group_id, Item_id) values (2, 3), (2, 9), (2, 10), "
                             "(3, 2), (6, 2), (4, 12)"));
    // main looks this definition up by its caption, Created, so the two texts must stay the same.
    c.execute(QStringLiteral("insert into cm_SectionFilter (Section_id, Code, DisplayName, SystemType, FilterString) "
                             "values (10, 'Created', 'Created', 4, 'cm_LibraryItem.CreateDate #SIGNVALUE#')"));
}

// One object listens to both the group tree and the filter box and tells the events apart by their
// code alone.
class Wiring : public IEventsListener
{
public:
    void HandleEvent(int Code, const QVariant& Value, QObject*) override
    {
        // The filter may be applied while the window is still being put together; until the record
        // list is initialized there is nothing to read again.
        if (Code == seFilterApplied && data->Initialized())
            data->Refresh();
        if (Code == seItemsDropped)
            data->PutSelectedInGroup(Value.toLongLong());
    }
    // Not owned, and used without a null check, so it has to be set before the object is added to
    // a dispatcher.
    TfmSectionData* data = nullptr;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Switches the standard paths to test locations, which keeps the harness away from the user's
    // own settings.
    QStandardPaths::setTestModeEnabled(true);
    Dictionary::instance().load(test::BuiltDictionary());
    Dictionary::instance().setLanguage(Dictionary::English);
    // Declared before the connection and so destroyed after it: the connection is gone before the
    // database it was open on.
    test::TempDatabase database;
    TdmConnection connection;
    connection.ADOConnection().open(database.connectionString());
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
    // User 5 owns the sample groups, so the private Drafts is visible as well.
    CurrentUserID = 5;
    CurrentUserIsAdmin = true;
    CurrentUserName = QStringLiteral("Anna Berg");
    const QStringList args = app.arguments();

    if (args.contains(QStringLiteral("--dictionary"))) {
        // as the program opens it: through the dispatcher (number 57), or
        // narrowed to the library as "Configure filters" does
        const bool narrowed = args.contains(QStringLiteral("--library"));
        // One definition belongs to the library and one to another section, so the narrowed list
        // differs visibly from the full one.
        connection.ADOConnection().execute(QStringLiteral(
            "insert into cm_SectionFilter (Section_id, Code, DisplayName, SystemType, FilterString) values "
            "(10, 'Pages', 'Pages', 1, 'cm_LibraryItem.Pages #SIGNVALUE#'), "
            "(12, 'Signed', 'Signed on', 4, 'cm_Document.SignDate #SIGNVALUE#')"));
        // The zero timer fires once the event loop is running. Called directly, the quit at the
        // end would come before exec and have no effect.
        QTimer::singleShot(0, &app, [narrowed] {
            if (narrowed)
                ShowSectionFilterDictionary(10);
            else
                ShowDictionary(57, nullptr, QString(), QString(), false, true, true, 0);
            ReleaseDictionaryWindows();
            QCoreApplication::quit();
        });
        return app.exec();
    }
    if (args.contains(QStringLiteral("--editor"))) {
        // Declared before the dialog that is built on it, so it outlives the dialog.
        TSectionFilter filter;
        filter.Section_id = 10;
        TfrmSectionFilterEdit dialog(filter);
        dialog.Prepare();
        dialog.setWindowTitle(QStringLiteral("Add section filter"));
        dialog.show();
        return app.exec();
    }

    if (args.contains(QStringLiteral("--companies"))) {
        Connection& c = connection.ADOConnection();
        c.execute(QStringLiteral("insert into cm_Company (id, Name) values (100, 'Nordlys AS'), (101, 'Fjord Trading'), "
                                 "(102, 'Kvarts Labs')"));
        // The root's id is not fixed here, so it is selected and used as the parent. Hot takes 21
        // as its parent and needs the select only to get one row. The statement relies on a single
        // root: a second one would insert each id twice.
        c.execute(QStringLiteral(
            "insert into cm_CompanyGroup (id, Name, parent_id, IsRoot, IsPrivate, Owner_id, IsFiltered, Description) "
            "select 20, 'Customers', id, 0, 0, null, 0, 'Buying this year' from cm_CompanyGroup where IsRoot = 1 "
            "union all select 21, 'My prospects', id, 0, 1, 6, 0, null from cm_CompanyGroup where IsRoot = 1 "
            "union all select 22, 'Hot', 21, 0, 1, 6, 0, null from cm_CompanyGroup where IsRoot = 1 "
            "union all select 23, 'Anna''s list', id, 0, 1, 5, 0, null from cm_CompanyGroup where IsRoot = 1 "
            "union all select 24, 'Large companies', id, 0, 0, null, 1, null from cm_CompanyGroup where IsRoot = 1"));
        c.execute(QStringLiteral("insert into cm_CompanyInGroup (Company_id, CompanyGroup_id) values (100, 20), "
                                 "(101, 20), (102, 21), (102, 22), (100, 23)"));
        // Switched before the data module and the tree are created, so both start as user 6. That
        // user owns My prospects and Hot, while the private list of user 5 puts the privacy rule
        // to the test.
        CurrentUserID = 6;
        CurrentUserIsAdmin = false;
        TdmMain main;
        dmMain = &main;
        QWidget window;
        window.setWindowTitle(QStringLiteral("Company groups"));
        auto* column = new QVBoxLayout(&window);
        column->addWidget(new QLabel(QStringLiteral("<b>Groups</b>"), &window));
        auto* panel = new QWidget(&window);
        column->addWidget(panel, 1);
        // A local with a parent widget: it is declared after the window and so destroyed first,
        // which takes it out of the parent before the parent deletes its children.
        TfmGroupsTemplate groups(panel);
        groups.SetGroupList(main.cdCompanyGroup(), TSharedGroupListRules::ForCompanyGroups(), 1);
        window.resize(320, 360);
        window.show();
        const int code = app.exec();
        // main is a local of this branch, so the global pointer is cleared before it goes out of
        // scope.
        dmMain = nullptr;
        return code;
    }

    QWidget window;
    window.setWindowTitle(QStringLiteral("Library"));
    auto* row = new QHBoxLayout(&window);
    auto* left = new QWidget(&window);
    left->setFixedWidth(300);
    auto* column = new QVBoxLayout(left);
    column->setContentsMargins(4, 4, 4, 4);
    auto* groupsCaption = new QLabel(QStringLiteral("<b>Groups</b>"), left);
    auto* groupsPanel = new QWidget(left);
    auto* filterCaption = new QLabel(QStringLiteral("<b>Filter</b>"), left);
    auto* filterPanel = new QWidget(left);
    column->addWidget(groupsCaption);
    column->addWidget(groupsPanel, 1);
    column->addWidget(filterCaption);
    column->addWidget(filterPanel, 1);
    row->addWidget(left);
    auto* right = new QWidget(&window);
    new QVBoxLayout(right);
    right->layout()->setContentsMargins(0, 0, 0, 0);
    row->addWidget(right, 1);

    // The tree, the filter and the record list are declared in the order in which they refer to
    // each other, so each is destroyed before those it points to.
    TfmGroupsTemplate groups(groupsPanel);
    TfmSectionFilterTemplate filter(filterPanel, &groups);
    TfmSectionData frame(right, QStringLiteral("Library\\5\\Grid"), 10);
    // Both panels are handed over before Initialize and Activate, so the record list knows them
    // from its first load.
    frame.GroupsFrame = &groups;
    frame.FilterFrame = &filter;
    Wiring wiring;
    wiring.data = &frame;
    groups.GetDispatcher().AddListener(&wiring);
    filter.GetDispatcher().AddListener(&wiring);
    groups.SetDropSource(&frame.GetGrid());
    groups.SetSectionId(10);
    filter.SetSectionId(10);
    filter.SetupFilterBox();
    frame.Initialize();
    DataGrid& grid = frame.GetGrid();
    // Columns are found by field name, which is possible only after Initialize has set up the
    // grid; they are shown before Activate.
    for (const char* alias : {"AddInfo1", "AddInfo2", "CreateDate"})
        grid.setColumnVisible(grid.columnOfField(QString::fromLatin1(alias)), true);
    frame.Activate();
    // a filter being built: a standard filter and a stored definition, grouped
    FilterBox& box = filter.Box();
    const QList<FilterField> fields = box.model().fields();
    // Turns a caption into the field name that the box expects. An unknown caption gives an empty
    // string, so a renamed field shows up here as a condition without a field.
    const auto nameOf = [&](const QString& caption) {
        for (const FilterField& f : fields) {
            if (f.caption == caption)
                return f.name;
        }
        return QString();
    };
    // addCondition returns the new line's number, and the operator and values are then set on that
    // line.
    int line = box.addCondition(nameOf(QStringLiteral("Library: Pages")));
    box.setOperator(line, FilterOperator::MoreOrEqual);
    box.setValues(line, {qlonglong(50)});
    line = box.addCondition(nameOf(QStringLiteral("Library: Author")));
    box.setOperator(line, FilterOperator::Contains);
    box.setValues(line, {QStringLiteral("Anna")});
    box.indent();
    line = box.addCondition(nameOf(QStringLiteral("Created")));
    box.setOperator(line, FilterOperator::Between);
    // Between takes two values, the first and the last day. Of the sample records six were created
    // from March to June, for example the second on 12 March.
    box.setValues(line, {QDate(2026, 3, 1), QDate(2026, 6, 30)});
    box.setOrJoin(line, true);
    // Setting up the conditions is followed by an explicit Apply. The record list is initialized
    // by now, so Wiring lets the refresh through and the window opens filtered.
    filter.Apply();
    window.resize(1100, 620);
    window.show();
    const int code = app.exec();
    // wiring is destroyed before the two panels, so their dispatchers must let go of it first.
    groups.GetDispatcher().RemoveListener(&wiring);
    filter.GetDispatcher().RemoveListener(&wiring);
    return code;
}
