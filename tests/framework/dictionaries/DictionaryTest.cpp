/*
 * Drives the numbered dictionary windows end to end: a test hands a callback to onDictionary,
 * calls ShowDictionary, and the callback works the open window while that call is still running.
 * The outcome is then read from the returned id, from the caller's row in target and from the
 * database tables. The callback therefore has to be set before the request, and actOnModal follows
 * the same order for edit dialogs. Windows and many of their datasets outlive a request, so tests
 * close or reload a dataset after changing its table with exec, and release the windows before
 * going on under another login.
 */
#include "framework/dictionaries/DictionaryFixture.h"

#include "controls/TWebStyleButton.h"
#include "core/TDatasetsChangeTimes.h"
#include "core/TdmAdmin.h"
#include "core/TdmMain.h"
#include "core/TdmAddInfo.h"
#include "framework/dictionaries/LookupDictionaries.h"
#include "framework/dictionaries/TdictSysInfo.h"
#include "framework/dictionaries/TdictTreeTemplate.h"
#include "framework/groups/TdictSectionFilter.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridModelBase.h"
#include "platform/grid/TreeList.h"
#include "platform/i18n/TranslateText.h"

#include <QAction>
#include <QComboBox>
#include <QTest>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeView>

using namespace vcrm;
using namespace vcrm::test;

namespace {

// Gives the list that dmMain holds under this name, so a pointer comparison shows whether a window
// works on that very dataset or on one of its own.
DataSet* mainList(const char* name)
{
    return dmMain->Chain(QLatin1String(name)).cd;
}

// A TdictLookup is asked for the name it carries itself, because the meta-object could only give
// the C++ class. For other windows the namespace is cut off: "vcrm::TdictSysInfo" becomes
// "TdictSysInfo".
QString classOf(TdictTemplate& window)
{
    if (auto* lookup = qobject_cast<TdictLookup*>(&window))
        return lookup->ClassName();
    return QString::fromLatin1(window.metaObject()->className()).section(QStringLiteral("::"), -1);
}

// Selects these dataset rows of a grid (by key) as a user's Ctrl+clicks would.
void selectKeys(CustomGrid& grid, const QVariantList& keys)
{
    // Start from nothing selected; the loop below only adds, so rows selected earlier would
    // otherwise stay in.
    grid.clearSelection();
    DataSet* data = grid.dataSet();
    for (int row = 0; row < data->recordCount(); ++row) {
        if (!keys.contains(grid.keyValueAt(row)))
            continue;
        // The loop counts dataset rows while the selection model works with view indexes, so each
        // row has to be translated first.
        const QModelIndex index = grid.gridModel()->indexOfSourceRow(row);
        // Select without Clear lets the rows add up. It also leaves the current index where it is,
        // so the focused row and the selected rows can differ, which the deletion test relies on.
        grid.view()->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

} // namespace

// --- the dispatcher's codes ----------------------------------------------------

class DictionaryCodes : public DictionaryFixture
{
public:
    using DictionaryFixture::scalar;
    using DictionaryFixture::exec;
};

// One dictionary code with what its window must look like and what picking a row in it must return
// and write.
struct CodeCase
{
    int code;
    const char* className;
    const char* editForm;   // object name of the edit dialog, "" for none
    // A function rather than a pointer because it is called after the request: for code 57 the
    // dataset belongs to the window, which has to exist by then.
    std::function<DataSet*()> list;
    // Called before the window opens, so it may also insert the rows that are to be picked.
    std::function<qint64(DictionaryCodes&)> pick; // the id the user picks
    const char* name;       // its name ("" when the list has no name column)
};


// Runs the same request for each code in the table: open in picking mode, locate the row, press
// OK, then compare the window, the result and the two fields written to target.
TEST_F(DictionaryCodes, EveryCodeOpensItsWindowInPickingModeAndWritesThePickBack)
{
    login(5, true); // every company and contact readable
    // Wraps a known id in the signature of pick, for lists whose ids the fixture's data fixes in
    // advance.
    const auto fixed = [](qint64 id) { return [id](DictionaryCodes&) { return id; }; };
    const QList<CodeCase> cases = {
        {1, "TdictCompany", "", [] { return &dmMain->cdCompanyLookup(); }, fixed(101), "Beta"},
        {2, "TdictIndustry", "frmIndustryEdit", [] { return mainList("Industry"); }, fixed(501), "Mining"},
        {3, "TdictCountry", "frmCountryEdit", [] { return mainList("Country"); }, fixed(502), "Chile"},
        {4, "TdictRegion", "frmRegionEdit", [] { return mainList("Region"); }, fixed(501), "North"},
        {5, "TdictPhoneType", "frmPhoneTypeEdit", [] { return mainList("PhoneType"); }, fixed(501), "Mobile"},
        {6, "TdictCity", "frmCityEdit", [] { return mainList("City"); }, fixed(503), "Santiago"},
        {7, "TdictDepartment", "frmDepartmentEdit", [] { return mainList("Department"); }, fixed(501), "Sales"},
        {8, "TdictPosition", "frmPositionEdit", [] { return mainList("Position"); }, fixed(501), "Manager"},
        {9, "TdictPersonType", "frmPersonTypeEdit", [] { return mainList("ContactType"); }, fixed(501), "Customer"},
        {10, "TdictSource", "frmSourceEdit", [] { return mainList("Source"); }, fixed(501), "Fair"},
        {11, "TdictPersonDateType", "frmPersonDateTypeEdit", [] { return mainList("ContactDateType"); }, fixed(501),
         "Birthday"},
        {14, "TdictContact", "", [] { return &dmMain->cdContactLookup(); }, fixed(16), "Other"},
        {26, "TdictContactAndGroup", "", [] { return static_cast<DataSet*>(&dmAdmin->qrAdmUserAndGroup()); },
         fixed(7), "Sales"},
        {30, "TdictCompanyType", "frmCompanyTypeEdit", [] { return mainList("CompanyType"); }, fixed(501), "Partner"},
        {31, "TdictBank", "frmBankEdit", [] { return mainList("Bank"); }, fixed(501), "First Bank"},
        {33, "TdictSysInfo", "frmSysInfoEdit", [] { return static_cast<DataSet*>(dmAddInfo->SysInfo().cd); },
         [](DictionaryCodes& f) {
             // The id of this row is looked up by its code instead of being written into the table
             // as a number.
             return f.scalar(QStringLiteral("select id from cm_SysInfo where Code = 'UserCanPrintData'")).toLongLong();
         },
         ""},
        {41, "TdictLoyaltyType", "frmLoyaltyTypeEdit", [] { return static_cast<DataSet*>(dmAddInfo->LoyaltyType().cd); },
         fixed(501), "Price"},
        {42, "TdictActivityType", "frmActivityTypeEdit", [] { return mainList("ActivityType"); }, fixed(501), "Trade"},
        {63, "TdictAssRole", "frmAssRoleEdit", [] { return mainList("AssRole"); }, fixed(501), "Parent"},
        // the filter definitions: no edit dialog of the template, no name column
        {57, "TdictSectionFilter", "",
         [] { return static_cast<DataSet*>(&qobject_cast<TdictSectionFilter*>(DictionaryWindow(57))->GetDataSet()); },
         [](DictionaryCodes& f) {
             // The two definitions belong to different sections, 10 and 12, and the pick is the
             // one of section 12.
             f.exec("insert into cm_SectionFilter (Section_id, Code, DisplayName, SystemType, FilterString) values "
                    "(10, 'Big', 'Big items', 1, 'x #SIGNVALUE#'), (12, 'Late', 'Late', 1, 'y #SIGNVALUE#')");
             return f.scalar(QStringLiteral("select id from cm_SectionFilter where Code = 'Late'")).toLongLong();
         },
         ""},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_TRUE(IsDictionaryRegistered(c.code));
        // Many cases pick id 501. Without emptying both fields, a code that wrote nothing back
        // would still pass on the value left by the case before it.
        target.edit();
        target.fieldByName(QStringLiteral("Ref_id")).clear();
        target.fieldByName(QStringLiteral("RefName")).clear();
        target.post();
        // Must come before ShowDictionary, since for code 57 this call also creates the rows.
        const qint64 id = c.pick(*this);
        QString seenClass;
        QString seenEditForm;
        bool okEnabled = false;
        bool multi = true;
        DataSet* shown = nullptr;
        // Runs inside the ShowDictionary call below. What it sees is copied into the locals and
        // compared afterwards, when the request is over.
        onDictionary([&](TdictTemplate& window) {
            seenClass = classOf(window);
            seenEditForm = window.EditForm ? window.EditForm->objectName() : QString();
            okEnabled = window.btnOK()->isEnabled();
            multi = window.grdData()->multiSelect();
            shown = window.grdData()->dataSet();
            // A failed ASSERT returns from this lambda only; the test itself goes on with the
            // checks after the request.
            ASSERT_TRUE(shown && shown->isActive());
            shown->setFiltered(false); // the system parameters show a group of them
            ASSERT_TRUE(shown->locate(QStringLiteral("id"), id));
            window.btnOK()->click();
        });
        // A case without a name passes an empty field name, so RefName should stay as cleared
        // above and read as an empty text. The fifth argument asks for picking mode, and the last
        // is the id to start on, 0 for none.
        const int result = ShowDictionary(c.code, &target, QStringLiteral("Ref_id"),
                                          QLatin1String(c.name).isEmpty() ? QString() : QStringLiteral("RefName"),
                                          true, false, true, 0);
        EXPECT_EQ(seenClass, QLatin1String(c.className));
        EXPECT_EQ(seenEditForm, QLatin1String(c.editForm));
        EXPECT_TRUE(okEnabled);
        EXPECT_FALSE(multi);
        // Compares pointers: the grid must show this very dataset, not another one with equal
        // rows.
        EXPECT_EQ(shown, c.list());
        EXPECT_EQ(result, id);
        EXPECT_EQ(target.fieldByName(QStringLiteral("Ref_id")).value().toLongLong(), id);
        EXPECT_EQ(target.fieldByName(QStringLiteral("RefName")).asString(), QLatin1String(c.name));
        // The pick may leave target in edit state; it is posted so that the next case can start
        // with edit() on a settled row.
        if (target.isEditing())
            target.post();
        // detached after the request
        ASSERT_TRUE(DictionaryWindow(c.code));
        // Only the data is detached. The window itself is still held by the dispatcher, which the
        // assertion above checks.
        EXPECT_EQ(DictionaryWindow(c.code)->grdData()->dataSet(), nullptr);
    }
}

// The users-and-groups list mixes two kinds of rows whose ids may meet: the
// group "Partners" (15) and the user "User" (15) are both listed and each is
// the one picked when clicked.
TEST_F(DictionaryCodes, TheRightsListKeepsAGroupAndAUserWithTheSameId)
{
    login(5, true);
    exec("insert into cm_Group (id, Name, IsRoot, IsPrivate, Owner_id, IsFiltered) values "
         "(15, 'Partners', 0, 0, null, 0)");
    DatasetsChangeTimes->DatasetChanged(&dmMain->cdContact()); // the list is read again
    // Both cases must return 15, so the name and the isUser flag are what tells the two rows
    // apart.
    const struct
    {
        const char* name;
        const char* isUser;
    } cases[] = {{"Partners", "0"}, {"User", "1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList listed;
        bool clicked = false;
        onDictionary([&](TdictTemplate& window) {
            QTreeView* view = window.grdData()->view();
            // Looked up by field name, so the test does not depend on the order of the grid's
            // columns.
            const int nameColumn = window.grdData()->columnOfField(QStringLiteral("Name"));
            // The loop goes on after the click, because listed has to hold all the names for the
            // two contains checks below.
            for (int r = 0; r < view->model()->rowCount(); ++r) {
                const QModelIndex cell = view->model()->index(r, nameColumn);
                listed << cell.data().toString();
                if (cell.data().toString() == QLatin1String(c.name)) {
                    // visualRect is relative to the viewport, so the row has to be scrolled into
                    // view before its centre can be clicked.
                    view->scrollTo(cell);
                    // A real click instead of locate: a search for id 15 could not say which of
                    // the two rows is meant.
                    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
                    clicked = true;
                }
            }
            window.btnOK()->click();
        });
        const int result = ShowDictionary(26, nullptr, QString(), QString(), true, false, false, 0);
        EXPECT_TRUE(clicked);
        EXPECT_TRUE(listed.contains(QStringLiteral("Partners"))) << listed.join(u',').toStdString();
        EXPECT_TRUE(listed.contains(QStringLiteral("User"))) << listed.join(u',').toStdString();
        EXPECT_EQ(result, 15);
        // The returned id is the same for the group and the user, so the row on which the dataset
        // stands after the request is checked as well.
        SqlQuery& list = dmAdmin->qrAdmUserAndGroup();
        EXPECT_EQ(list.fieldByName(QStringLiteral("Name")).asString(), QLatin1String(c.name));
        EXPECT_EQ(list.fieldByName(QStringLiteral("isUser")).asString(), QLatin1String(c.isUser));
    }
}

// An unregistered code answers -1, the same value as a cancelled request, creates no window and
// raises no message box.
TEST_F(DictionaryCodes, NumbersOutsideTheTableShowNothing)
{
    for (int code : {-1, 0, 16, 20, 21, 22, 29, 39, 40, 43, 49, 59, 68, 1000}) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(IsDictionaryRegistered(code));
        EXPECT_EQ(ShowDictionary(code, &target, QStringLiteral("Ref_id"), QString(), true, false, true, 0), -1);
        EXPECT_EQ(DictionaryWindow(code), nullptr);
    }
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

// Tells apart the two results that pick nothing: -1 when the user cancels and 0 when OK is pressed
// with no row to take.
TEST_F(DictionaryCodes, EditingModeCancelAndEmptyList)
{
    // editing: OK off, several rows selectable; cancel gives -1 and leaves the target
    bool okEnabled = true;
    // Starts with the opposite of the expected value, as okEnabled does, so a callback that never
    // ran would fail the checks.
    bool multi = false;
    onDictionary([&](TdictTemplate& window) {
        okEnabled = window.btnOK()->isEnabled();
        multi = window.grdData()->multiSelect();
        window.btnCancel()->click();
    });
    EXPECT_EQ(ShowDictionary(3, nullptr, QString(), QString(), false, true, false, 0), -1);
    EXPECT_FALSE(okEnabled);
    EXPECT_TRUE(multi);
    EXPECT_NE(DictionaryWindow(3)->grdData()->dataSet(), nullptr); // not detached

    // OK on an empty list: 0, the target untouched
    exec("delete from cm_Region");
    // The rows were deleted past the dataset. Closing it makes the next request read the table,
    // which is empty now.
    mainList("Region")->close();
    target.edit();
    // A recognisable value: if OK wrote 0 or null for the missing row, the 77 would be gone.
    target.fieldByName(QStringLiteral("Ref_id")).setAsInteger(77);
    target.post();
    onDictionary([](TdictTemplate& window) { window.btnOK()->click(); });
    // 0 means accepted without a row, as opposed to the -1 of the cancelled request above.
    EXPECT_EQ(ShowDictionary(4, &target, QStringLiteral("Ref_id"), QStringLiteral("RefName"), true, false, true, 0), 0);
    EXPECT_EQ(target.fieldByName(QStringLiteral("Ref_id")).asInteger(), 77);
}

// The last argument of ShowDictionary is the id to start on; the callbacks only read which row is
// current when the window is up.
TEST_F(DictionaryCodes, InitialIdPositionsAndAnUnknownOneLeavesThePosition)
{
    QString current;
    onDictionary([&](TdictTemplate& window) {
        current = window.MainDataSet()->fieldByName(QStringLiteral("Name")).asString();
    });
    ShowDictionary(3, nullptr, QString(), QString(), true, false, false, 502);
    EXPECT_EQ(current, QStringLiteral("Chile"));
    onDictionary([&](TdictTemplate& window) {
        current = window.MainDataSet()->fieldByName(QStringLiteral("Name")).asString();
    });
    // Depends on the request before it, which left the kept window on Chile (502). No row has id
    // 999, so the search must fail without moving to the first row or to none.
    ShowDictionary(3, nullptr, QString(), QString(), true, false, false, 999);
    EXPECT_EQ(current, QStringLiteral("Chile"));
}

// While a window is open, a second ShowDictionary is refused with -1 and a message, and the first
// request has to finish as if nothing had been asked.
TEST_F(DictionaryCodes, ANestedRequestChangesNothingOfTheOpenWindow)
{
    MemTable other;
    other.createDataSet({{QStringLiteral("X_id"), FieldType::Integer}});
    // Gives the nested request a row it could write to, so that the null check at the end means
    // something.
    other.append();
    int nested = 0;
    QString idField;
    bool okEnabled = false;
    bool multi = true;
    onDictionary([&](TdictTemplate& window) {
        // Same code, but another dataset, another field and editing instead of picking mode. Had
        // any of this reached the open window, IdFieldName, the OK button or the multiple
        // selection read below would show it.
        nested = ShowDictionary(3, &other, QStringLiteral("X_id"), QString(), false, true, true, 502);
        idField = window.IdFieldName;
        okEnabled = window.btnOK()->isEnabled();
        multi = window.grdData()->multiSelect();
        // Moves to 501 while the nested request asked for 502, so the result shows whose position
        // counted.
        window.MainDataSet()->locate(QStringLiteral("id"), 501);
        window.btnOK()->click();
    });
    const int result = ShowDictionary(3, &target, QStringLiteral("Ref_id"), QStringLiteral("RefName"), true, false,
                                      false, 0);
    EXPECT_EQ(nested, -1);
    ASSERT_EQ(boxes.texts(), QStringList{QStringLiteral("Can't show nested lookups.")});
    EXPECT_EQ(idField, QStringLiteral("Ref_id"));
    EXPECT_TRUE(okEnabled);
    EXPECT_FALSE(multi);
    EXPECT_EQ(result, 501);
    EXPECT_EQ(target.fieldByName(QStringLiteral("Ref_id")).asInteger(), 501);
    EXPECT_TRUE(other.fieldByName(QStringLiteral("X_id")).isNull());
}

// Window and edit dialog are created once per code and kept: the pointers taken after the first
// request must be the same after the second, with the dialog still attached and the texts still
// set.
TEST_F(DictionaryCodes, ASecondRequestReusesTheWindowAndItsDialog)
{
    onDictionary([](TdictTemplate& window) { window.btnCancel()->click(); });
    ShowDictionary(6, nullptr, QString(), QString(), false, false, false, 0);
    TdictTemplate* first = DictionaryWindow(6);
    TfrmEditTemplate* dialog = DictionaryEditForm(6);
    onDictionary([](TdictTemplate& window) { window.btnCancel()->click(); });
    ShowDictionary(6, nullptr, QString(), QString(), false, false, false, 0);
    EXPECT_EQ(DictionaryWindow(6), first);
    EXPECT_EQ(DictionaryEditForm(6), dialog);
    EXPECT_EQ(first->EditForm, dialog);
    EXPECT_EQ(first->AddCaption, TranslateText(QStringLiteral("msgAddCity")));
    EXPECT_EQ(first->DeleteText, TranslateText(QStringLiteral("msgDelCity")));
}

// --- read-only and administrator rules, in the write path -------------------------

class DictionaryRights : public DictionaryFixture
{
protected:
    // Shows the window in editing mode, cancels at once and returns the kept window, so a test can
    // call its methods without a modal loop around them. The reference is to the dispatcher's
    // window; after ReleaseDictionaryWindows it has to be fetched anew with another call.
    TdictTemplate& open(int code)
    {
        onDictionary([](TdictTemplate& window) { window.btnCancel()->click(); });
        ShowDictionary(code, nullptr, QString(), QString(), false, true, false, 0);
        TdictTemplate* window = DictionaryWindow(code);
        // The request is already over here, so the source is enabled by hand, and only then are
        // the buttons worked out, so that they reflect an active list.
        window->SetSourceEnabled(true);
        window->UpdateButtons();
        return *window;
    }
};

// Goes through the rule for who may write. A plain user is refused only when the parameter is 0;
// with 1, or with the parameter missing, he may write, and an administrator may even with 0.
TEST_F(DictionaryRights, UserCanChangeDictionaryDecidesForUsersAndTheWritePathObeys)
{
    struct Case
    {
        bool admin;
        int parameter; // -1: the parameter is missing
        bool readOnly;
    };
    for (const Case c : {Case{false, 0, true}, Case{false, 1, false}, Case{false, -1, false}, Case{true, 0, false}}) {
        SCOPED_TRACE(testing::Message() << "admin " << c.admin << " parameter " << c.parameter);
        login(c.admin ? 5 : 15, c.admin);
        if (c.parameter < 0)
            exec("delete from cm_SysInfo where Code = 'UserCanChangeDictionary'");
        else
            setParameter("UserCanChangeDictionary", c.parameter);
        TdictTemplate& window = open(2);
        EXPECT_EQ(window.ReadOnly(), c.readOnly);
        // Checked together because the four writing buttons must follow ReadOnly as one, while
        // Refresh stays available in both states.
        for (TWebStyleButton* b : {window.btnNew(), window.btnEdit(), window.btnCopy(), window.btnDelete()})
            EXPECT_EQ(b->isEnabled(), !c.readOnly) << b->objectName().toStdString();
        EXPECT_TRUE(window.btnRefresh()->isEnabled());
        if (c.readOnly) {
            // called directly (a script, the automation connector): still refused
            boxes.clear();
            // Puts the window on an existing record, so that deleting, editing and copying have
            // something to work on and the refusal is what stops them.
            window.MainDataSet()->locate(QStringLiteral("id"), 501);
            window.DeleteRecord();
            window.AddRecord();
            window.EditRecord();
            window.CopyRecord();
            EXPECT_EQ(count(QStringLiteral("cm_Industry")), 1);
            // One message for each of the four refused calls; a call that returned silently would
            // leave the count short.
            EXPECT_EQ(boxes.texts().size(), 4);
            EXPECT_EQ(boxes.texts().value(0), TranslateText(QStringLiteral("msgDictionaryIsReadOnly")));
            EXPECT_EQ(window.MainDataSet()->state(), DataSet::State::Browse);
        }
        // The window was opened under this case's login and parameter, so it is released and the
        // next case starts with a new one.
        ReleaseDictionaryWindows();
        // Deleting first makes the insert fit each case: whether the parameter was changed or
        // removed, exactly one row with value 1 is left.
        exec("delete from cm_SysInfo where Code = 'UserCanChangeDictionary'");
        exec("insert into cm_SysInfo (Group_id, Code, FieldDataType, IntValue) values (1, 'UserCanChangeDictionary', 5, 1)");
    }
}

// The system parameters ignore the parameter that opens the other dictionaries to users. The calls
// are made directly on the window, so disabled buttons alone would not pass.
TEST_F(DictionaryRights, SystemParametersAreForAdministratorsOnlyWhereverOpened)
{
    setParameter("UserCanChangeDictionary", 1); // users may change other dictionaries
    // The cast holds because code 33 creates a TdictSysInfo, which the test of all codes checks by
    // class name.
    auto& window = static_cast<TdictSysInfo&>(open(33));
    EXPECT_TRUE(window.ReadOnly());
    EXPECT_FALSE(window.btnDelete()->isEnabled());
    EXPECT_FALSE(window.miNewGroup()->isEnabled());
    const int params = count(QStringLiteral("cm_SysInfo"));
    // Counted before 'Mail' is inserted by hand below. The later groups + 1 is that one row, which
    // means miNewGroupClick added none.
    const int groups = count(QStringLiteral("cm_SysInfoGroup"));
    const qint64 code = scalar(QStringLiteral("select id from cm_SysInfo where Code = 'PhoneMask'")).toLongLong();
    exec("insert into cm_SysInfoGroup (id, Name, IsRoot, Parent_id) values (40, 'Mail', 0, 1)");
    window.MainDataSet()->locate(QStringLiteral("id"), code);
    window.DeleteRecord();
    window.miNewGroupClick();
    // Group 40 exists in the table, so the parameter staying in group 1 is due to the refusal and
    // not to a missing target.
    window.MoveItemToGroup(code, 40);
    EXPECT_EQ(count(QStringLiteral("cm_SysInfo")), params);
    EXPECT_EQ(count(QStringLiteral("cm_SysInfoGroup")), groups + 1);
    EXPECT_EQ(scalar(QStringLiteral("select Group_id from cm_SysInfo where Code = 'PhoneMask'")).toInt(), 1);
    // nothing is dropped on the tree, neither items nor groups
    TreeDropInfo drop;
    drop.source = window.grdData();
    drop.targetRow = 0;
    EXPECT_FALSE(window.tlGroupDragOver(drop));
    drop.source = window.tlGroup();
    drop.fromSelf = true;
    drop.draggedRow = 0;
    EXPECT_FALSE(window.tlGroupDragOver(drop));

    // an administrator changes them
    ReleaseDictionaryWindows();
    login(5, true);
    auto& admin = static_cast<TdictSysInfo&>(open(33));
    EXPECT_FALSE(admin.ReadOnly());
    // Group 40 was inserted past the dataset, so the tree is closed and read again before
    // something is moved into that group.
    admin.TreeDataSet()->close();
    admin.OpenTree();
    admin.MoveItemToGroup(code, 40);
    EXPECT_EQ(scalar(QStringLiteral("select Group_id from cm_SysInfo where Code = 'PhoneMask'")).toInt(), 40);
}

// Deletes in two steps from a picking window: first a row the caller does not refer to, then a
// selection that contains his row. Only the second may empty his fields.
TEST_F(DictionaryRights, DeletingClearsTheCallersFieldWhenItsRowIsAmongTheDeleted)
{
    login(5, true);
    // Together with the existing 501 this makes three regions, and the two deletions below must
    // bring the count to 0.
    exec("insert into cm_Region (id, Name) values (502, 'South'), (503, 'West')");
    target.edit();
    target.fieldByName(QStringLiteral("Ref_id")).setAsInteger(503);
    target.fieldByName(QStringLiteral("RefName")).setAsString(QStringLiteral("West"));
    bool cleared = false;
    onDictionary([&](TdictTemplate& window) {
        window.MainDataSet()->locate(QStringLiteral("id"), 501); // the focused row is another one
        // With nothing selected, the deletion applies to the focused row, 501.
        window.grdData()->clearSelection();
        // The answer has to be waiting before DeleteRecord is called, because the question is
        // asked inside that call.
        boxes.answerWith({mbYes});
        window.DeleteRecord();
        // Read between the two deletions: at this point the caller's 503 must still be in his
        // field.
        cleared = target.fieldByName(QStringLiteral("Ref_id")).isNull(); // 503 still there
        // the caller's row is among several selected, not the focused one
        window.MainDataSet()->locate(QStringLiteral("id"), 502);
        // Selects 502 and 503 while the focus stays on 502, so code that looked at the focused row
        // alone would miss the caller's 503.
        selectKeys(*window.grdData(), {502, 503});
        boxes.answerWith({mbYes});
        window.DeleteRecord();
        // The request ends in a cancel, yet the fields must be empty afterwards: the clearing
        // belongs to the deletion, not to a pick.
        window.btnCancel()->click();
    });
    ShowDictionary(4, &target, QStringLiteral("Ref_id"), QStringLiteral("RefName"), true, true, false, 0);
    EXPECT_FALSE(cleared);
    EXPECT_EQ(count(QStringLiteral("cm_Region")), 0);
    EXPECT_TRUE(target.fieldByName(QStringLiteral("Ref_id")).isNull());
    EXPECT_TRUE(target.fieldByName(QStringLiteral("RefName")).isNull());
}

// --- the tree template over the system parameters ---------------------------------

class DictionaryTree : public DictionaryRights
{
protected:
    // Builds a chain three levels deep, root 1, then Mail (40), then Inbox (41), which the tests
    // need for dropping a group into its own subtree. The administrator logs in first, as others
    // may not write here.
    void SetUp() override
    {
        DictionaryRights::SetUp();
        login(5, true);
        exec("insert into cm_SysInfoGroup (id, Name, IsRoot, Parent_id) values (40, 'Mail', 0, 1), "
             "(41, 'Inbox', 0, 40)");
    }
    // A TreeDropInfo names its places by row, while the tests know the groups by id. Returns -1
    // when the id is not in the tree.
    int rowOf(TreeList& tree, qint64 id)
    {
        for (int row = 0; row < tree.dataSet()->recordCount(); ++row)
            if (tree.keyValueAt(row).toLongLong() == id)
                return row;
        return -1;
    }
};

// A new group is confirmed through a dialog: Cancel must leave the table as it was, and OK adds
// one row under the current node.
TEST_F(DictionaryTree, CancellingANewGroupLeavesNoRowAndTheRootIsNotEditable)
{
    auto& window = static_cast<TdictSysInfo&>(open(33));
    // Puts the tree on the root, which allows new groups below it but no editing or deleting of
    // itself.
    window.TreeDataSet()->locate(QStringLiteral("id"), 1);
    window.UpdateButtons();
    EXPECT_FALSE(window.miEditGroup()->isEnabled());
    EXPECT_FALSE(window.miDeleteGroup()->isEnabled());
    EXPECT_TRUE(window.miNewGroup()->isEnabled());
    const int groups = count(QStringLiteral("cm_SysInfoGroup"));
    // Set up before miNewGroupClick, because that call does not return until the dialog is closed.
    actOnModal(*window.GroupEditForm, [&] { window.GroupEditForm->btnCancel()->click(); }, [] {});
    window.miNewGroupClick();
    EXPECT_EQ(count(QStringLiteral("cm_SysInfoGroup")), groups);
    // OK is pressed without typing anything, so the row gets the name offered by the dialog, 'New
    // group', by which it is found below.
    actOnModal(*window.GroupEditForm, [&] { window.GroupEditForm->btnOK()->click(); }, [] {});
    window.miNewGroupClick();
    EXPECT_EQ(count(QStringLiteral("cm_SysInfoGroup")), groups + 1);
    EXPECT_EQ(scalar(QStringLiteral("select Parent_id from cm_SysInfoGroup where Name = 'New group'")).toInt(), 1);
}

// The current tree node decides where a new parameter goes, and drops change the group of existing
// ones. The second half asks which groups may be dragged where.
TEST_F(DictionaryTree, AParameterAddedInAGroupBelongsToItAndDropsMoveParameters)
{
    auto& window = static_cast<TdictSysInfo&>(open(33));
    window.TreeDataSet()->locate(QStringLiteral("id"), 40);
    // Called by hand after the locate, so that the parameter list follows the new node before it
    // is checked.
    window.tlGroupChangeNode();
    EXPECT_TRUE(window.MainDataSet()->isEmpty()); // the group's own parameters only
    EXPECT_TRUE(window.btnNew()->isEnabled());
    TfrmEditTemplate* dialog = window.EditForm;
    ASSERT_TRUE(dialog);
    actOnModal(*dialog, [&] {
        // Typed as keystrokes into the field, so the text takes the same path as a user's input
        // before OK stores it.
        QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("edtCode")), QStringLiteral("MailServer"));
        dialog->btnOK()->click();
    }, [&] { dialog->btnCancel()->click(); });
    window.AddRecord();
    // The dialog was given only a code; the 40 comes from the node the tree stood on.
    EXPECT_EQ(scalar(QStringLiteral("select Group_id from cm_SysInfo where Code = 'MailServer'")).toInt(), 40);

    // rows dropped on a group: each moves; the root takes them too here
    const qint64 mask = scalar(QStringLiteral("select id from cm_SysInfo where Code = 'PhoneMask'")).toLongLong();
    const qint64 print = scalar(QStringLiteral("select id from cm_SysInfo where Code = 'UserCanPrintData'")).toLongLong();
    TreeDropInfo drop;
    drop.source = window.grdData();
    // Two keys in one drop: both parameters must arrive in group 41, which held none, hence the
    // count of 2.
    drop.draggedKeys = {mask, print};
    drop.targetRow = rowOf(*window.tlGroup(), 41);
    // Goes back to the root, since the list was narrowed to group 40 and did not show the two
    // dragged parameters.
    window.TreeDataSet()->locate(QStringLiteral("id"), 1);
    window.tlGroupChangeNode();
    // The handler is asked first whether the drop is allowed, and the drop follows only then, as
    // in a real drag.
    ASSERT_TRUE(window.tlGroupDragOver(drop));
    window.tlGroupDragDrop(drop);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from cm_SysInfo where Group_id = 41")).toInt(), 2);
    drop.targetRow = rowOf(*window.tlGroup(), 1);
    drop.draggedKeys = {mask};
    EXPECT_TRUE(window.tlGroupDragOver(drop));
    window.tlGroupDragDrop(drop);
    EXPECT_EQ(scalar(QStringLiteral("select Group_id from cm_SysInfo where Code = 'PhoneMask'")).toInt(), 1);

    // a group is never dropped into its own subtree, the root never dragged
    TreeDropInfo move;
    move.source = window.tlGroup();
    move.fromSelf = true;
    move.draggedRow = rowOf(*window.tlGroup(), 1);
    move.targetRow = rowOf(*window.tlGroup(), 41);
    EXPECT_FALSE(window.tlGroupDragOver(move));
    // The allowed direction: 41 may leave 40 and move up to the root.
    move.draggedRow = rowOf(*window.tlGroup(), 41);
    move.targetRow = rowOf(*window.tlGroup(), 1);
    EXPECT_TRUE(window.tlGroupDragOver(move));
    // Dropping 40 on its child 41 would make each the ancestor of the other. This time the tree's
    // own canDrop is asked instead of the window's handler.
    move.draggedRow = rowOf(*window.tlGroup(), 40);
    move.targetRow = rowOf(*window.tlGroup(), 41);
    EXPECT_FALSE(window.tlGroup()->canDrop(move));
}

// The title of the values window is the name of the dictionary chosen in the query parameter, and
// an id without a dictionary must give an empty title and one message.
TEST_F(DictionaryCodes, UserDictionaryValuesAreNamedByTheChosenDictionaryOnly)
{
    exec("insert into cm_CustomDictionary (id, Name) values (61, 'Hobbies'), (62, 'Colours')");
    TDictionaryEntry entry; // the values window stands in for its own class here
    entry.ClassName = QStringLiteral("TdictCustomDictValue");
    entry.CreateWindow = [](QWidget* owner) {
        auto* window = new TdictTemplate(owner);
        window->setObjectName(QStringLiteral("dictCustomDictValueTest"));
        return window;
    };
    // The step under test: it runs before each request and sets the title from the chosen
    // dictionary.
    entry.BeforeRequest = PrepareCustomDictValueWindow;
    const TDictionaryEntry* kept = FindDictionary(48);
    // A copy is taken because registering 48 again may replace what kept points to. After that,
    // kept only tells whether there was an entry to restore.
    const TDictionaryEntry saved = kept ? *kept : TDictionaryEntry{};
    RegisterDictionary(48, entry);
    // A reference to the live parameter, so each setValue below changes the choice that the next
    // request sees.
    Param& id = dmAddInfo->DictValue().qr->paramByName(QStringLiteral("CustomDictionary_id"));
    QString caption;
    const auto look = [&] {
        onDictionary([&](TdictTemplate& window) { caption = window.windowTitle(); });
        ShowDictionary(48, nullptr, QString(), QString(), false, false, false, 0);
    };
    // 62 is the second of the two inserted dictionaries, so a title taken from the first row would
    // read 'Hobbies' and fail.
    id.setValue(62);
    look();
    EXPECT_EQ(caption, QStringLiteral("Colours"));
    // There is no dictionary 99. The title must be emptied, not keep the 'Colours' of the request
    // before.
    id.setValue(99);
    look();
    EXPECT_EQ(caption, QString());
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_TRUE(boxes.texts().value(0).contains(QStringLiteral("99")));
    UnregisterDictionary(48);
    if (kept)
        RegisterDictionary(48, saved);
}

// Choosing a country in the bank dialog narrows the cities offered there. The shared city list
// must keep all its rows meanwhile and carry no filter afterwards.
TEST_F(DictionaryRights, TheBankDialogNarrowsItsOwnCityListNeverTheSharedOne)
{
    login(5, true);
    TdictTemplate& window = open(31);
    auto* dialog = qobject_cast<TfrmBankEdit*>(window.EditForm.data());
    ASSERT_TRUE(dialog);
    DataSet* cities = mainList("City");
    cities->open();
    int norway = -1;
    int chile = -1;
    int sharedWhileOpen = -1;
    actOnModal(*dialog, [&] {
        norway = dialog->CityView()->recordCount();
        auto* country = qobject_cast<QComboBox*>(dialog->Editor(QStringLiteral("Country_id")));
        // Qt emits activated only when a user chooses an entry, not when code sets the index, so
        // the signal is sent by hand with the index of Chile.
        Q_EMIT country->activated(country->findText(QStringLiteral("Chile"))); // the user's choice
        chile = dialog->CityView()->recordCount();
        // Read while the dialog is still narrowed to one city, which is when a filter set on the
        // shared list would show.
        sharedWhileOpen = cities->recordCount();
        dialog->btnCancel()->click();
    }, [&] { dialog->btnCancel()->click(); });
    window.MainDataSet()->locate(QStringLiteral("id"), 501);
    // Returns once the callback has closed the dialog, so the three counts are filled in when they
    // are compared: 2 for Norway and 1 for Chile out of 3.
    window.EditRecord();
    EXPECT_EQ(norway, 2);
    EXPECT_EQ(chile, 1);
    EXPECT_EQ(sharedWhileOpen, 3);
    EXPECT_FALSE(cities->isFiltered());
    // The dialog was cancelled after the switch to Chile, so the stored country is still 501.
    EXPECT_EQ(scalar(QStringLiteral("select Country_id from cm_Bank where id = 501")).toInt(), 501);
}

// The company picker has no edit dialog of its own: New calls a function supplied by the section,
// and the id it returns decides whether the list moves.
TEST_F(DictionaryRights, ThePickersAddThroughTheSectionAndFollowOnlyAConfirmedAdd)
{
    login(5, true);
    TdictTemplate& window = open(1);
    EXPECT_FALSE(window.btnNew()->isVisible() && window.btnNew()->isEnabled()); // no section offers its Add yet
    // Captured by reference in the function below, so the test changes the answer by assigning: 0
    // stands for a cancelled add, 130 for a confirmed one.
    qint64 added = 0;
    TdictSectionPicker::SetCompanyAdd([&] { return added; });
    window.UpdateButtons();
    EXPECT_TRUE(window.btnNew()->isEnabled());
    EXPECT_FALSE(window.btnEdit()->isEnabled());
    window.MainDataSet()->locate(QStringLiteral("id"), 100);
    window.btnNewClick(); // cancelled in the section: the position stays
    EXPECT_EQ(window.MainDataSet()->fieldByName(QStringLiteral("id")).asInteger(), 100);
    // Plays the section's part in a confirmed add: the company is stored and its list reported as
    // changed, so that the picker can find 130 when it looks for it.
    exec("insert into cm_Company (id, Name) values (130, 'Delta')");
    dmMain->cdCompany().open();
    DatasetsChangeTimes->DatasetChanged(&dmMain->cdCompany());
    added = 130;
    window.btnNewClick();
    EXPECT_EQ(window.MainDataSet()->fieldByName(QStringLiteral("id")).asInteger(), 130);
    // The function is static and refers to the local variable added, so it has to be removed
    // before the test returns.
    TdictSectionPicker::SetCompanyAdd({});
}

// Three levels are open here: the city list's edit dialog, and from it a country window in picking
// mode. The pick must land in the dialog's row, both the id and the country's name shown beside
// it.
TEST_F(DictionaryRights, APickFromAnEditDialogWritesTheDialogsRowAndItsNameMirror)
{
    login(5, true);
    TdictTemplate& cities = open(6);
    auto* dialog = qobject_cast<TfrmLookupEdit*>(cities.EditForm.data());
    ASSERT_TRUE(dialog);
    QVariant picked;
    QString mirrored;
    actOnModal(*dialog, [&] {
        // Set inside the dialog's own callback, just before PickLookup opens the country window
        // that it answers.
        onDictionary([](TdictTemplate& countries) {
            countries.MainDataSet()->locate(QStringLiteral("id"), 501);
            countries.btnOK()->click();
        });
        dialog->PickLookup(QStringLiteral("Country_id"));
        // Both fields are read before OK, which shows that the pick itself filled them and not the
        // saving.
        picked = dialog->MainDataSet()->fieldByName(QStringLiteral("Country_id")).value();
        mirrored = dialog->MainDataSet()->fieldByName(QStringLiteral("CountryName")).asString();
        dialog->btnOK()->click();
    }, [&] { dialog->btnCancel()->click(); });
    cities.MainDataSet()->locate(QStringLiteral("id"), 503);
    cities.EditRecord();
    EXPECT_EQ(picked.toInt(), 501);
    EXPECT_EQ(mirrored, QStringLiteral("Norway"));
    EXPECT_EQ(scalar(QStringLiteral("select Country_id from cm_City where id = 503")).toInt(), 501);
    // The city list must show the new country name too, not only the stored id.
    EXPECT_EQ(cities.MainDataSet()->fieldByName(QStringLiteral("CountryName")).asString(), QStringLiteral("Norway"));
}

// Keys that would write are swallowed without a message, F5 still works, and Return is passed on.
TEST_F(DictionaryRights, KeysInAReadOnlyDictionaryRefreshButNeverWrite)
{
    setParameter("UserCanChangeDictionary", 0);
    TdictTemplate& window = open(3);
    ASSERT_TRUE(window.ReadOnly());
    // Inserted past the open dataset, so locating 503 can succeed only after F5 has read the table
    // again.
    exec("insert into cm_Country (id, Name) values (503, 'Peru')");
    EXPECT_TRUE(window.grdDataKeyDown(Qt::Key_F5, Qt::NoModifier));
    EXPECT_TRUE(window.MainDataSet()->locate(QStringLiteral("id"), 503)); // F5 refreshed
    boxes.clear();
    for (int key : {int(Qt::Key_Insert), int(Qt::Key_Delete), int(Qt::Key_F2)})
        EXPECT_TRUE(window.grdDataKeyDown(key, Qt::NoModifier)); // taken, and nothing happens
    window.grdDataDblClick(); // would edit; never picks
    EXPECT_TRUE(boxes.boxes().isEmpty());
    // The two countries of the fixture and Peru: nothing was added by Insert and nothing removed
    // by Delete.
    EXPECT_EQ(count(QStringLiteral("cm_Country")), 3);
    EXPECT_EQ(window.MainDataSet()->state(), DataSet::State::Browse);
    // False means not handled here, so the key goes on to the form.
    EXPECT_FALSE(window.grdDataKeyDown(Qt::Key_Return, Qt::NoModifier)); // left to the form: OK
}
