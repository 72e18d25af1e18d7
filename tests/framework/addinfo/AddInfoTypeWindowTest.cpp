/*
 * Tests the window in which additional-field types are kept, together with the dialogs and forms
 * that use those types. The fixture seeds three types and opens the window over the shared type
 * list; a test makes one of them current and reads the strip, the bindings, the buttons or the
 * rights that follow from it. Dialogs are modal, so the answers for a picker, a message box or an
 * edit form are queued before the call that opens it. Later tests leave the window aside and work
 * with the value list and the edit-form frame on the same seeded rows.
 */
#include "framework/addinfo/AddInfoTypeDictionary.h"
#include "framework/addinfo/TdictAddInfoType.h"
#include "framework/addinfo/TfmAddInfo.h"

#include "controls/TWebPageControl.h"
#include "controls/TWebStyleButton.h"
#include "core/CommandGuard.h"
#include "core/SystemDictionaries.h"
#include "forms/TfmSubjectRights.h"
#include "core/TdmAddInfo.h"
#include "framework/dictionaries/DictionaryFixture.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace vcrm {
namespace {

// Three types of companies: Tier for the partners, Global for every company
// type, and one of the reports section, which has no record types.
class AddInfoTypeWindowTest : public test::DictionaryFixture
{
protected:
    // Logs in as an administrator and seeds the rows before the window is created, so that its
    // list already holds them. 852 has a binding although it applies to all types; it is ignored
    // until IsDefault is cleared, which one test relies on.
    void SetUp() override
    {
        DictionaryFixture::SetUp();
        login(5, true);
        exec("insert into cm_CompanyType (id, Name) values (502, 'Supplier')");
        exec("insert into cm_AddInfoType (id, Name, Code, DataType, FieldDataType, IsDefault) values "
             "(851, 'Tier', 'Tier', 1, 1, 0), (852, 'Global', 'Global', 1, 1, 1), (853, 'Remark', 'Remark', 8, 1, 0)");
        exec("insert into cm_AddInfoCompanyType (AddInfoType_id, SubjType_id) values (851, 501), (852, 502)");
        exec("insert into cm_admAddInfoTypeRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) values "
             "(851, 15, null, 1, 0)");
        // The rows above were inserted with ids of their own. The counters are moved past them, so
        // that rows added later through the window do not collide.
        SchemaInstaller::moveIdentitiesPastRows(db());
        window = std::make_unique<TdictAddInfoType>(dmAddInfo->AddInfoType().cd);
        window->FormCreate();
        window->UpdateReadOnly();
    }

    void TearDown() override
    {
        // The window works on the data module's type list, so it goes before the fixture takes
        // that down.
        window.reset();
        DictionaryFixture::TearDown();
    }

    // Makes a type current and loads its bindings at once. A failed ASSERT ends only this helper,
    // not the test.
    void current(int typeId)
    {
        ASSERT_TRUE(window->grdData()->locateKey(typeId));
        window->LoadSubjectTypes();
    }

    // Lists the subject types bound to the current type, in the order of the dataset. A closed
    // dataset gives "<closed>", which keeps "does not apply here" apart from an open list with no
    // rows. The walk leaves the cursor at the end.
    QStringList bindings()
    {
        QStringList names;
        ClientDataSet& d = *window->cdAddInfoSubjType();
        if (!d.isActive())
            return {QStringLiteral("<closed>")};
        for (d.first(); !d.eof(); d.next())
            names << d.fieldByName(QStringLiteral("SubjTypeName")).asString();
        return names;
    }

    std::unique_ptr<TdictAddInfoType> window;
};

TEST_F(AddInfoTypeWindowTest, TheStripAndTheBindingsFollowTheCurrentType)
{
    struct Case
    {
        int type;
        const char* message;
        QStringList bindings;
        bool gridEnabled, canAdd, canDelete;
    };
    // One case for each way a type can apply: bound to single company types, used for all of them,
    // or in a section without record types. Only the first has an open list that can be changed.
    const Case cases[] = {
        {851, "", {QStringLiteral("Partner")}, true, true, true},
        {852, "Property will used for all types", {QStringLiteral("<closed>")}, false, false, false},
        {853, "Not use for this section", {QStringLiteral("<closed>")}, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        current(c.type);
        // An empty text means that the strip is hidden, so it is not sent through the translation.
        const QString message = c.message[0] ? TranslateText(QString::fromLatin1(c.message)) : QString();
        EXPECT_EQ(window->pnlMessage()->isHidden(), message.isEmpty());
        if (!message.isEmpty()) {
            EXPECT_EQ(window->pnlMessage()->text(), message);
        }
        EXPECT_EQ(bindings(), c.bindings);
        EXPECT_EQ(window->grdSubjectTypes()->isEnabled(), c.gridEnabled);
        EXPECT_EQ(window->btnNewType()->isEnabled(), c.canAdd);
        EXPECT_EQ(window->btnDeleteType()->isEnabled(), c.canDelete);
    }
    // sections and data types are shown by their captions, the list grouped by section
    const GridColumn& section = window->grdData()->column(window->grdData()->columnOfField(QStringLiteral("DataType")));
    // Group index 0 makes the section the outermost grouping of the list.
    EXPECT_EQ(section.groupIndex, 0);
    // Looks for section 1 among the column's values under the very caption that FindSection gives,
    // wherever it stands in the list.
    bool companies = false;
    for (const ValueListItem& item : section.valueList)
        companies = companies || (item.value.toInt() == 1 && item.caption == FindSection(1).Caption);
    EXPECT_TRUE(companies);
    EXPECT_EQ(window->grdData()->column(window->grdData()->columnOfField(QStringLiteral("FieldDataType"))).valueList.size(),
              6u);
}

TEST_F(AddInfoTypeWindowTest, BindingsAreAddedThroughThePickerAndDeleted)
{
    current(851);
    // The picker is answered from this callback, which has to be in place before the button's
    // handler opens it.
    test::onDictionary([](TdictTemplate& picker) {
        ASSERT_TRUE(picker.grdData()->locateKey(502));
        picker.btnOK()->click();
    });
    window->btnNewTypeClick();
    EXPECT_EQ(column(QStringLiteral("select SubjType_id from cm_AddInfoCompanyType where AddInfoType_id = 851 "
                                    "order by SubjType_id")),
              (QStringList{QStringLiteral("501"), QStringLiteral("502")}));
    // a cancelled pick adds nothing
    test::onDictionary([](TdictTemplate& picker) { picker.btnCancel()->click(); });
    window->btnNewTypeClick();
    // Two bindings of 851 and the seeded one of 852.
    EXPECT_EQ(count(QStringLiteral("cm_AddInfoCompanyType")), 3);
    // Cancelling must also leave no half-inserted row waiting in the dataset.
    EXPECT_FALSE(window->cdAddInfoSubjType()->isEditing());

    // The grid's key is the id of the binding row, not that of the company type, so it is looked
    // up first.
    ASSERT_TRUE(window->grdSubjectTypes()->locateKey(
        scalar(QStringLiteral("select id from cm_AddInfoCompanyType where AddInfoType_id = 851 and SubjType_id = 501"))));
    // Brings the buttons in line with the row just chosen, before the delete handler is called.
    window->UpdateButtons();
    // Deleting asks first; the Yes is queued here, as nobody is there to click.
    boxes.answerWith({mbYes});
    window->btnDeleteTypeClick();
    EXPECT_EQ(column(QStringLiteral("select SubjType_id from cm_AddInfoCompanyType where AddInfoType_id = 851")),
              QStringList{QStringLiteral("502")});
    EXPECT_EQ(bindings(), QStringList{QStringLiteral("Supplier")});
}

TEST_F(AddInfoTypeWindowTest, AfterEditingATypeItsSubjectTypesReload)
{
    TfrmAddInfoTypeEdit dialog;
    // The window then edits in this dialog, so the test can reach its controls.
    window->EditForm = &dialog;
    current(852);
    // The binding to 502 exists in the table, but the list stays closed while the type is used for
    // all.
    EXPECT_EQ(bindings(), QStringList{QStringLiteral("<closed>")});
    test::actOnModal(
        dialog,
        [&] {
            auto* allTypes = dialog.findChild<QCheckBox*>(QStringLiteral("chkIsDefault"));
            ASSERT_TRUE(allTypes->isChecked());
            allTypes->click(); // as the user unticks it
            dialog.btnOK()->click();
        },
        [&] { dialog.reject(); });
    // Opens the dialog, and the steps queued above run inside it until OK saves the type.
    window->EditRecord();
    // Any message box would mean that the save was refused or questioned; its text is printed if
    // so.
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'|').toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select IsDefault from cm_AddInfoType where id = 852")).toInt(), 0);
    // the same type stays current, yet its record types show at once
    EXPECT_EQ(bindings(), QStringList{QStringLiteral("Supplier")});
    // The strip has to go too, since the type no longer applies to every company type.
    EXPECT_TRUE(window->pnlMessage()->isHidden());
}

TEST_F(AddInfoTypeWindowTest, TheAccessPageShowsTheTypesRightsEditableForAdministratorsOnly)
{
    current(851);
    window->pcAdditional()->setActivePage(window->tsAccess());
    // The rights frame is looked at only after the access page has been made active.
    ASSERT_NE(window->RightsFrame(), nullptr);
    EXPECT_EQ(window->RightsFrame()->RightsTableName(), QStringLiteral("cm_admAddInfoTypeRight"));
    EXPECT_EQ(window->RightsFrame()->cdRights().recordCount(), 1);
    EXPECT_TRUE(window->RightsFrame()->Editable);
    current(852); // following the list
    // 852 has no rights rows, so the frame must not keep showing the one of 851.
    EXPECT_EQ(window->RightsFrame()->cdRights().recordCount(), 0);
    // The user changes while the window is open, so the rights are shown again to have Editable
    // worked out for the new user.
    login(15, false);
    current(851);
    window->ShowTypeRights();
    EXPECT_FALSE(window->RightsFrame()->Editable);
    EXPECT_FALSE(window->RightsFrame()->btnAdd().isEnabled());
    // his own write right on the type changes nothing of its rights, even
    // where the page were left editable: they are asked where they are written
    exec("update cm_admAddInfoTypeRight set CanWrite = 1 where Subj_id = 851 and Contact_id = 15");
    // Forces the page open to get past its disabled state, so that the refusal can only come from
    // the place where the right is written.
    window->RightsFrame()->Editable = true;
    boxes.clear();
    // Run as a command, the refusal ends up as a message box, where the test can read it, and does
    // not escape as an exception.
    runCommand(window.get(), [&] { window->RightsFrame()->ToggleRight(0, QStringLiteral("CanRead")); });
    EXPECT_EQ(boxes.texts(), QStringList{TranslateText(QStringLiteral("msgCantChangeAccessRightsOf"), QStringLiteral("Tier"))});
    // The row reads "1/1" because CanWrite was set by hand above; had the toggle gone through, it
    // would read "0/1".
    EXPECT_EQ(column("select CanRead || '/' || CanWrite from cm_admAddInfoTypeRight where Subj_id = 851"),
              QStringList{QStringLiteral("1/1")});
    // every grid keeps a layout key of its own
    EXPECT_NE(TfmAddInfo::LayoutKey(), window->LayoutKey());
    EXPECT_FALSE(TfmAddInfo::LayoutKey().contains(QStringLiteral("fmSubjectRights")));
}

// The value dialog's type "..." opens the types window (32) to pick one.
TEST_F(AddInfoTypeWindowTest, TheValueDialogPicksItsTypeFromTheTypesWindow)
{
    TfmAddInfo frame;
    frame.SetInfoTable(QStringLiteral("cm_CompanyInfo"), 1);
    frame.SetSubjectId(100);
    // The dialog is fetched beforehand so that the steps can be attached to it; AddRecord then
    // opens this same one.
    TfrmAddInfoEdit* dialog = frame.CreateEditForm();
    // Records which window answered the pick. It stays empty if another dictionary opened, and
    // here it hides the fixture's member of the same name.
    QString window;
    test::actOnModal(
        *dialog,
        [&] {
            // A second dialog opens on top of the first, so its answer is queued from within the
            // steps of the outer one.
            test::onDictionary([&](TdictTemplate& types) {
                window = qobject_cast<TdictAddInfoType*>(&types) ? QStringLiteral("types") : QString();
                ASSERT_TRUE(types.grdData()->locateKey(851));
                types.btnOK()->click();
            });
            dialog->PickType();
            EXPECT_EQ(dialog->edtInfoType()->currentData().toInt(), 851);
            // 851 holds text, so the choice of type has to bring up the text editor before a value
            // can be entered.
            EXPECT_FALSE(dialog->edtString()->isHidden());
            dialog->edtString()->setText(QStringLiteral("gold"));
            dialog->btnOK()->click();
        },
        [&] { dialog->reject(); });
    frame.AddRecord();
    EXPECT_EQ(window, QStringLiteral("types"));
    EXPECT_EQ(scalar(QStringLiteral("select StringValue from cm_CompanyInfo where Subj_id = 100 and InfoType_id = 851"))
                  .toString(),
              QStringLiteral("gold"));
}

// The user dictionary's "..." in the type dialog picks from the user
// dictionaries (47) into the type, with the dictionary's name.
TEST_F(AddInfoTypeWindowTest, TheUserDictionaryOfATypeIsPickedFromTheUserDictionaries)
{
    exec("insert into cm_CustomDictionary (id, Name) values (701, 'Colours'), (702, 'Sizes')");
    // The type dialog works on this shared list, so the test puts the current row into edit mode
    // itself and calls the pick without showing the dialog.
    ClientDataSet& types = *dmAddInfo->AddInfoType().cd;
    ASSERT_TRUE(types.locate(QStringLiteral("id"), 851));
    TfrmAddInfoTypeEdit dialog;
    types.edit();
    // Type 5 takes its values from a user dictionary, which is what gives the pick its meaning.
    types.fieldByName(QStringLiteral("FieldDataType")).setAsInteger(5);
    test::onDictionary([](TdictTemplate& dictionaries) {
        ASSERT_TRUE(dictionaries.grdData()->locateKey(702));
        dictionaries.btnOK()->click();
    });
    dialog.PickLookup(QStringLiteral("CustomDictionary_id"));
    EXPECT_EQ(types.fieldByName(QStringLiteral("CustomDictionary_id")).asInteger(), 702);
    EXPECT_EQ(types.fieldByName(QStringLiteral("DictionaryName")).asString(), QStringLiteral("Sizes"));
    // Drops the pending change, so the shared list is not left in edit mode for the tear-down.
    types.cancel();
}

} // namespace
} // namespace vcrm

#include "framework/addinfo/TfmAddInfoInner.h"
#include "platform/data/DataSource.h"
#include "platform/data/MemTable.h"

#include <QComboBox>

namespace vcrm {
namespace {

// The record's edit form: the subject type is the record's, written when
// the user picks one; lookups and the subject type have their "..." picks.
TEST_F(AddInfoTypeWindowTest, TheRuntimeEditorWritesTheRecordsSubjectTypeAndPicksValues)
{
    exec("insert into cm_CustomDictionary (id, Name) values (701, 'Colours')");
    exec("insert into cm_CustomDictionaryValue (id, DictionaryValue, CustomDictionary_id) values "
         "(711, 'Red', 701), (712, 'Blue', 701)");
    // IsDefault 0 with a binding to 501 makes Level a field for partners only, like Tier.
    exec("insert into cm_AddInfoType (id, Name, Code, DataType, FieldDataType, CustomDictionary_id, IsDefault) values "
         "(861, 'Level', 'Level', 1, 5, 701, 0)");
    exec("insert into cm_AddInfoCompanyType (AddInfoType_id, SubjType_id) values (861, 501)");
    MemTable record;
    record.createDataSet({{QStringLiteral("CompanyType_id"), FieldType::Integer},
                          {QStringLiteral("CompanyTypeName"), FieldType::String, 100}});
    // The new record has no company type yet, which is the starting point of the test.
    record.append();
    DataSource source(&record);
    TfmAddInfoInner frame;
    // The frame is told where the record keeps its type and the type's name, and which dictionary
    // to open for picking one. The type names are handed over before Bind.
    frame.SectionCode = 1;
    frame.InfoTable = QStringLiteral("cm_CompanyInfo");
    frame.SubjTypeLinkTable = QStringLiteral("cm_AddInfoCompanyType");
    frame.RecordSource = &source;
    frame.SubjTypeField = QStringLiteral("CompanyType_id");
    frame.SubjTypeNameField = QStringLiteral("CompanyTypeName");
    frame.SubjTypeDictionary = 30;
    int typeChanges = 0;
    // Counts the notifications, to show that each change of type is announced once.
    frame.OnSubjectTypeChange = [&] { ++typeChanges; };
    frame.setSubjectTypes({{501, QStringLiteral("Partner")}, {502, QStringLiteral("Supplier")}});
    frame.Bind();
    frame.SetRecordId(100);
    // Sorted, so that the comparisons do not depend on the order in which the fields are laid out.
    const auto codes = [&] {
        QStringList list;
        for (const AddInfoField& f : frame.FieldRows())
            list << f.code;
        list.sort();
        return list;
    };
    frame.BuildFieldEditors();
    EXPECT_EQ(codes(), QStringList{QStringLiteral("Global")}); // for every type

    auto* type = frame.findChild<QComboBox*>(QStringLiteral("edtSubjectType"));
    // Changing the combo box alone has to write id and name into the record and rebuild the
    // fields; the test does not call BuildFieldEditors again.
    type->setCurrentIndex(type->findData(501));
    EXPECT_EQ(record.fieldByName(QStringLiteral("CompanyType_id")).asInteger(), 501);
    EXPECT_EQ(record.fieldByName(QStringLiteral("CompanyTypeName")).asString(), QStringLiteral("Partner"));
    EXPECT_EQ(codes(), (QStringList{QStringLiteral("Global"), QStringLiteral("Level"), QStringLiteral("Tier")}));
    EXPECT_EQ(typeChanges, 1);

    // the lookup's "...": the user dictionary's values, chosen there
    test::onDictionary([](TdictTemplate& values) {
        ASSERT_TRUE(values.grdData()->locateKey(712));
        values.btnOK()->click();
    });
    // PickValue takes a position in FieldRows, so Level is searched by its code.
    size_t level = 0;
    while (level < frame.FieldRows().size() && frame.FieldRows()[level].code != u"Level")
        ++level;
    frame.PickValue(level);
    // The pick stores the id of the dictionary value, and the Caption name follows with its text.
    EXPECT_EQ(frame.GetFieldValue(QStringLiteral("rLevel")).toLongLong(), 712);
    EXPECT_EQ(frame.GetFieldValue(QStringLiteral("rLevelCaption")).toString(), QStringLiteral("Blue"));

    // the subject type's "...": the company types, written into the record
    test::onDictionary([](TdictTemplate& types) {
        ASSERT_TRUE(types.grdData()->locateKey(502));
        types.btnOK()->click();
    });
    frame.PickSubjectType();
    EXPECT_EQ(record.fieldByName(QStringLiteral("CompanyType_id")).asInteger(), 502);
    // The record and the combo box have to agree after a pick as well, although this time the
    // choice did not start in the box.
    EXPECT_EQ(type->currentData().toInt(), 502);
    EXPECT_EQ(codes(), QStringList{QStringLiteral("Global")}); // Level and Tier are for partners
    EXPECT_EQ(typeChanges, 2);
}

// A system-lookup value: the list shows the row's name, the edit form offers
// the system dictionary's rows.
TEST_F(AddInfoTypeWindowTest, ASystemLookupValueShowsItsNameInTheListAndTheEditForm)
{
    // The system dictionaries are a global table, filled here because the value's name is looked
    // up through it.
    FillSystemDictionaries();
    // Emptied by a destructor, so that this also happens when a failed ASSERT leaves the test
    // early.
    struct Clear
    {
        ~Clear() { SystemDictionaries = {}; } // they point into this test's modules
    } clear;
    // Field type 6 takes its values from a system dictionary, here number 3, in which row 502 is
    // Chile.
    exec("insert into cm_AddInfoType (id, Name, Code, DataType, FieldDataType, SystemDictionary, IsDefault) values "
         "(871, 'Home country', 'Home', 1, 6, 3, 1)");
    // Only the number 502 is stored; both the list and the form have to turn it into the name.
    exec("insert into cm_CompanyInfo (Subj_id, InfoType_id, IntValue, ShowInEdit) values (100, 871, 502, 1)");
    TfmAddInfo list;
    list.SetInfoTable(QStringLiteral("cm_CompanyInfo"), 1);
    list.SetSubjectId(100);
    ASSERT_TRUE(list.cdAddInfo()->locate(QStringLiteral("Name"), QStringLiteral("Home country")));
    EXPECT_EQ(list.cdAddInfo()->fieldByName(QStringLiteral("AValue")).asString(), QStringLiteral("Chile"));

    TfmAddInfoInner form;
    // No record source or subject types are given: the type has IsDefault 1, so it is offered
    // without them.
    form.SectionCode = 1;
    form.InfoTable = QStringLiteral("cm_CompanyInfo");
    form.SubjTypeLinkTable = QStringLiteral("cm_AddInfoCompanyType");
    form.Bind();
    form.SetRecordId(100);
    form.BuildFieldEditors();
    auto* home = qobject_cast<QComboBox*>(form.GetFieldControl(QStringLiteral("Home")));
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->currentText(), QStringLiteral("Chile"));
    // A country other than the stored one must be on offer too, so the box holds the dictionary's
    // rows and not just the current value.
    EXPECT_NE(home->findText(QStringLiteral("Norway")), -1);
}

} // namespace
} // namespace vcrm
