// The filter panel wired to the section's record list and group tree:
// applied filters narrow the list, dynamic groups load and store their
// filters, the plain groups' last filter comes back, stored filters that
// cannot be trusted are refused.
#include "GroupsFixture.h"

#include "framework/dictionaries/DictionaryFixture.h"
#include "framework/groups/TSectionFilter.h"
#include "framework/groups/TSectionFilters.h"
#include "platform/filter/FilterStream.h"

#include <QPushButton>

namespace vcrm::test {
namespace {

// Sets up the library section with a root, plain groups below it and two dynamic groups, Recent
// and Foreign, which differ in their owner. Rows needed at the start are written before assemble()
// builds the panel; later additions need a refresh.
class FilterPanel : public GroupsFixture
{
protected:
    void SetUp() override
    {
        GroupsFixture::SetUp();
        // Removed so that 'All' can serve as the one root under which the next update hangs the
        // other groups.
        exec("delete from cm_LibraryGroup where Name = 'All library items'");
        root = idOf("cm_LibraryGroup", "All");
        exec(QStringLiteral("update cm_LibraryGroup set Parent_id = %1 where IsRoot = 0").arg(root));
        // Both have IsFiltered set, which makes them dynamic: their content comes from a stored
        // filter. Recent belongs to user 15, Foreign to 16. The single arg() call fills in both
        // places of %1.
        exec(QStringLiteral("insert into cm_LibraryGroup (Name, Parent_id, IsRoot, IsPrivate, Owner_id, IsFiltered) "
                            "values ('Recent', %1, 0, 0, 15, 1), ('Foreign', %1, 0, 0, 16, 1)")
                 .arg(root));
        recent = idOf("cm_LibraryGroup", "Recent");
        foreign = idOf("cm_LibraryGroup", "Foreign");
        // an administrator's definition: items by the length of their name
        exec(QStringLiteral("insert into cm_SectionFilter (Section_id, Code, DisplayName, SystemType, FilterString) "
                            "values (10, 'NameLength', 'Name length', 1, 'length(cm_LibraryItem.Name) #SIGNVALUE#')"));
        // Comes last, so that the tree and the panel read the groups and the definition inserted
        // above.
        assemble();
    }

    void TearDown() override
    {
        // "Configure filters" leaves the dispatcher's kept window behind
        ReleaseDictionaryWindows();
        GroupsFixture::TearDown();
    }

    qint64 root = 0, recent = 0, foreign = 0;
};

// Stored definitions come first and the section's standard filters after them. The standard ones
// have no table row and get negative ids, -1 and -2, which also go into their codes.
TEST_F(FilterPanel, OffersStoredAndStandardFilters)
{
    QStringList captions;
    for (const FilterField& f : panel->Box().model().fields())
        captions << f.caption;
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Name length"), QStringLiteral("Library: Pages"),
                                     QStringLiteral("Library: Author")}));
    EXPECT_EQ(panel->Filters().GetFilter(1).id, -1);
    EXPECT_EQ(panel->Filters().GetFilter(1).Code, QStringLiteral("~STANDARDFILTER_-1~"));
    EXPECT_EQ(panel->Filters().GetFilter(2).id, -2);
}

// Opens the definitions dictionary from the panel and checks both directions: the list holds this
// section's rows only, and a definition added meanwhile is offered afterwards.
TEST_F(FilterPanel, ConfigureFiltersShowsTheSectionsDefinitionsAndOffersWhatWasAddedThere)
{
    // Belongs to section 12, so that there is a row the list has to leave out.
    exec("insert into cm_SectionFilter (Section_id, Code, DisplayName, SystemType, FilterString) values "
         "(12, 'Other', 'Other', 1, 'y #SIGNVALUE#')");
    login(5, true);
    int rows = -1;
    onDictionary([&](TdictTemplate& window) {
        // Counted before the insert that follows, so only 'Name length' is expected.
        rows = window.grdData()->dataSet()->recordCount();
        // as the administrator adds one in the list
        exec("insert into cm_SectionFilter (Section_id, Code, DisplayName, SystemType, FilterString) values "
             "(10, 'Short', 'Short name', 1, 'length(cm_LibraryItem.Name) #SIGNVALUE#')");
    });
    panel->ConfigureFilters();
    EXPECT_EQ(rows, 1) << "only the library's definitions";
    QStringList captions;
    // Nothing refreshes the panel here, so the new caption can only come from ConfigureFilters
    // itself.
    for (const FilterField& f : panel->Box().model().fields())
        captions << f.caption;
    EXPECT_TRUE(captions.contains(QStringLiteral("Short name"))) << captions.join(u'|').toStdString();
}

TEST_F(FilterPanel, AnAppliedFilterNarrowsTheListThroughBoundValues)
{
    EXPECT_EQ(listedNames(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Delta")}));
    addCondition(QStringLiteral("Library: Pages"), FilterOperator::MoreThan, {qlonglong(100)});
    EXPECT_TRUE(panel->IsModified());
    EXPECT_TRUE(panel->btnApply().isEnabled());
    // Drops the events caused by building the condition, so that exactly one, the 400 of Apply, is
    // counted.
    panelEvents.events.clear();
    ASSERT_TRUE(panel->Apply());
    EXPECT_EQ(listedNames(), QStringList{QStringLiteral("Alpha")});
    ASSERT_EQ(panelEvents.events.size(), 1);
    EXPECT_TRUE(panelEvents.events[0].startsWith(QStringLiteral("400:(")));
    EXPECT_FALSE(panel->btnApply().isEnabled());
    // a stored definition's SQL, or-joined, with a quote in a text value
    const int row = addCondition(QStringLiteral("Library: Author"), FilterOperator::Equal, {QStringLiteral("O'Neil")});
    panel->Box().setOrJoin(row, true);
    addCondition(QStringLiteral("Name length"), FilterOperator::Equal, {qlonglong(4)});
    // Index 2 is the third condition. Joined by "or", the filter takes Alpha for its pages and
    // Beta for its four letters; Delta has five and stays out.
    panel->Box().setOrJoin(2, true);
    ASSERT_TRUE(panel->Apply());
    EXPECT_EQ(listedNames(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));
    // The text must not hold the value itself: it is passed as a parameter, so its quote cannot
    // end up inside the SQL.
    EXPECT_FALSE(panel->GetFilterText().contains(QStringLiteral("O'Neil")));
    // the user's rights still narrow the list under any filter
    panel->ClearConditions();
    addCondition(QStringLiteral("Name length"), FilterOperator::Equal, {qlonglong(5)});
    panel->Apply();
    EXPECT_EQ(listedNames(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Delta")}));
    // Clear applies the empty box at once
    panelEvents.events.clear();
    // One click both empties the box and applies it: the event carries an empty filter text and
    // the three items are back.
    panel->btnClear().click();
    EXPECT_EQ(panelEvents.events, QStringList{QStringLiteral("400:")});
    EXPECT_EQ(listedNames().size(), 3);
}

// A dynamic group owns its filter: selecting the group loads and applies it, and its owner can
// store a changed one. Save is enabled only while the box differs from what was loaded or saved.
TEST_F(FilterPanel, ADynamicGroupLoadsItsFilterAndTheOwnerSavesIt)
{
    tree->LocateId(recent);
    EXPECT_TRUE(panel->IsDynamicGroupSelected());
    EXPECT_EQ(panel->GetConditionCount(), 0);
    EXPECT_TRUE(listedNames().isEmpty()) << "a dynamic group without a filter lists nothing";
    EXPECT_FALSE(panel->btnSaveForGroup().isEnabled()) << "nothing to save right after loading";
    addCondition(QStringLiteral("Name length"), FilterOperator::LessThan, {qlonglong(5)});
    EXPECT_TRUE(panel->btnSaveForGroup().isEnabled());
    // There is no Apply before the list is checked, so saving must apply the condition as well: of
    // the three names only Beta is shorter than 5.
    panel->SaveGroupFilter();
    EXPECT_FALSE(panel->btnSaveForGroup().isEnabled());
    EXPECT_EQ(listedNames(), QStringList{QStringLiteral("Beta")});
    // Read from the table itself, to see that the definition's code was stored and not merely kept
    // in the panel.
    const QByteArray stored =
        scalar(QStringLiteral("select Filter from cm_LibraryGroup where id = %1").arg(recent)).toByteArray();
    EXPECT_TRUE(stored.contains("NameLength"));
    // away and back: the stored filter is loaded and applied again
    tree->LocateId(manuals);
    EXPECT_EQ(panel->GetConditionCount(), 0) << "a dynamic group's filter is not carried to plain groups";
    EXPECT_EQ(listedNames(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));
    panelEvents.events.clear();
    tree->LocateId(recent);
    EXPECT_EQ(panel->GetConditionCount(), 1);
    EXPECT_EQ(listedNames(), QStringList{QStringLiteral("Beta")});
    EXPECT_EQ(panelEvents.events.size(), 2); // 401 loaded, 400 applied
    EXPECT_TRUE(panelEvents.events[0].startsWith(QStringLiteral("401:")));
    // saving an empty box leaves the group's filter empty
    panel->ClearConditions();
    // Stored as null, not as a filter document without conditions.
    panel->SaveGroupFilter();
    EXPECT_TRUE(scalar(QStringLiteral("select Filter from cm_LibraryGroup where id = %1").arg(recent)).isNull());
}

// The panel remembers the filter last used on plain groups and restores it after a visit to a
// dynamic group.
TEST_F(FilterPanel, ThePlainGroupsLastFilterComesBack)
{
    // A readable filter with no conditions. If it were loaded for Foreign by mistake, the count
    // would drop to 0 instead of staying 1.
    const QByteArray theirs = QByteArray("{\"format\":\"vcrm-filter\",\"version\":1,\"conditions\":[]}");
    SqlQuery put(&db());
    put.setSql(QStringLiteral("update cm_LibraryGroup set Filter = :f where id = :id"));
    put.paramByName(QStringLiteral("f")).setValue(theirs);
    put.paramByName(QStringLiteral("id")).setValue(foreign);
    put.execSql();
    addCondition(QStringLiteral("Name length"), FilterOperator::Equal, {qlonglong(5)});
    panel->Apply();
    tree->LocateId(manuals);
    EXPECT_EQ(panel->GetConditionCount(), 1);
    // The filter of length 5 is kept and combined with the group: Manuals holds Alpha and Beta,
    // and only Alpha fits.
    EXPECT_EQ(listedNames(), QStringList{QStringLiteral("Alpha")});
    // another user's dynamic group: not his filter, the plain groups' last one
    tree->LocateId(foreign);
    EXPECT_FALSE(panel->CanLoadFromGroup());
    EXPECT_EQ(panel->GetConditionCount(), 1);
    tree->LocateId(recent);
    // Recent has no stored filter, so the box is empty here, and the plain groups' condition has
    // to be remembered elsewhere to come back at the root.
    EXPECT_EQ(panel->GetConditionCount(), 0);
    tree->LocateId(root);
    EXPECT_EQ(panel->GetConditionCount(), 1) << "back from a dynamic group";
    EXPECT_EQ(listedNames(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Delta")}));
}

TEST_F(FilterPanel, AStoredFilterThatCannotBeTrustedIsIgnoredWithAMessage)
{
    SqlQuery put(&db());
    put.setSql(QStringLiteral("update cm_LibraryGroup set Filter = :f where id = :id"));
    // The format name is the known one but the version is 7, where the readable filter in the
    // previous test has 1, so the version alone is the reason to refuse.
    put.paramByName(QStringLiteral("f")).setValue(QByteArray("{\"format\":\"vcrm-filter\",\"version\":7}"));
    put.paramByName(QStringLiteral("id")).setValue(recent);
    put.execSql();
    tree->Refresh(); // the tree reads the stored filter with the groups
    // Created just before the group is selected, so the one message it holds comes from loading
    // the filter.
    MessageBoxRecorder boxes;
    tree->LocateId(recent);
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts()[0].contains(QStringLiteral("another version")));
    EXPECT_EQ(panel->GetConditionCount(), 0);
    EXPECT_TRUE(listedNames().isEmpty());
}

// A row marked invalid stops Apply: it returns false and shows the text attached to the row.
TEST_F(FilterPanel, AValueThatDoesNotParseIsNotApplied)
{
    const int row = addCondition(QStringLiteral("Name length"), FilterOperator::Equal, {qlonglong(5)});
    panel->Apply();
    panel->Box().setOrJoin(row, true); // a change, so there is something to apply
    panel->Box().setRowInvalid(row, QStringLiteral("\"five\" is not a whole number"));
    MessageBoxRecorder boxes;
    EXPECT_FALSE(panel->Apply());
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("\"five\" is not a whole number")});
}

// An error from the database reaches the caller of Apply, and list and box stay usable: the old
// rows remain, and so do both conditions for the user to correct.
TEST_F(FilterPanel, ADefinitionWhoseSqlFailsLeavesThePreviousRows)
{
    exec("insert into cm_SectionFilter (Section_id, Code, DisplayName, SystemType, FilterString) values "
         "(10, 'Broken', 'Broken', 1, 'cm_LibraryItem.NoSuchColumn #SIGNVALUE#')");
    // The definition was inserted after the panel was built, so the fields are read again before a
    // condition can name it.
    panel->RefreshProperties();
    addCondition(QStringLiteral("Name length"), FilterOperator::Equal, {qlonglong(5)});
    ASSERT_TRUE(panel->Apply());
    ASSERT_EQ(listedNames(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Delta")}));
    addCondition(QStringLiteral("Broken"), FilterOperator::Equal, {qlonglong(1)});
    EXPECT_THROW(panel->Apply(), Error);
    EXPECT_EQ(listedNames(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Delta")}));
    EXPECT_TRUE(panel->IsModified()) << "the box still holds what was not applied";
    EXPECT_EQ(panel->GetConditionCount(), 2);
}

// Going to a record must make it visible, so whatever could hide it gives way, here a filter and a
// group.
TEST_F(FilterPanel, GoingToARecordClearsTheFilter)
{
    addCondition(QStringLiteral("Name length"), FilterOperator::Equal, {qlonglong(4)});
    panel->Apply();
    tree->LocateId(manuals);
    // Delta has five letters and the filter asks for four, and it is not in Manuals either. Both
    // the condition and the group selection have to go.
    m_frame->GoToRecord(delta);
    EXPECT_EQ(panel->GetConditionCount(), 0);
    EXPECT_EQ(tree->GetGroupId(), root) << "Delta is in no group";
    EXPECT_TRUE(listedNames().contains(QStringLiteral("Delta")));
}

} // namespace
} // namespace vcrm::test
