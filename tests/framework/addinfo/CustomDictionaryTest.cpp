/*
 * Drives the custom dictionary window and the add-info type dialog through their own click
 * handlers, against rows inserted for the test. The first test works by callbacks: one receives
 * the dictionary window, presses its values button, and a nested one reads the list that opens.
 * What they see is copied into locals and checked once the outer call returns. The second test
 * fills one appended dataset row per case, presses OK and reads the same row back.
 */
#include "framework/addinfo/CustomDictionaries.h"

#include "controls/TWebStyleButton.h"
#include "framework/dictionaries/DictionaryFixture.h"
#include "platform/data/DataSet.h"
#include "platform/grid/DataGrid.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace vcrm {
namespace {

class CustomDictionaryTest : public test::DictionaryFixture
{
};

TEST_F(CustomDictionaryTest, TheValuesButtonOpensTheChosenListsValuesUnderItsName)
{
    login(5, true);
    exec("insert into cm_CustomDictionary (id, Name) values (701, 'Colours'), (702, 'Sizes')");
    exec("insert into cm_CustomDictionaryValue (DictionaryValue, CustomDictionary_id) values "
         "('Red', 701), ('Blue', 701), ('Large', 702)");
    QString title;
    // Stays -1 if the list never opens or has no dataset, which an empty list's 0 would not show.
    int values = -1;
    bool valuesEnabled = false;
    // Must be set before ShowDictionary runs. A failed ASSERT inside leaves only the lambda, so
    // the checks at the end still run, on the initial values.
    test::onDictionary([&](TdictTemplate& window) {
        auto* custom = qobject_cast<TdictCustom*>(&window);
        ASSERT_NE(custom, nullptr);
        ASSERT_TRUE(custom->grdData()->locateKey(701));
        custom->UpdateButtons();
        valuesEnabled = custom->btnValues()->isEnabled();
        // Registered before the click, since the click is what opens the second window.
        test::onDictionary([&](TdictTemplate& list) {
            title = list.lblTitle()->text().trimmed();
            values = list.MainDataSet() ? list.MainDataSet()->recordCount() : -1;
        });
        custom->btnValuesClick();
    });
    ShowDictionary(47, nullptr, QString(), QString(), false, false, false, 0);
    EXPECT_TRUE(valuesEnabled);
    EXPECT_EQ(title, QStringLiteral("Colours"));
    // Red and Blue belong to 701; Large belongs to 702 and must not be counted.
    EXPECT_EQ(values, 2);
}

} // namespace
} // namespace vcrm

#include "core/MessageBoxRecorder.h"
#include "core/TdmAddInfo.h"
#include "framework/addinfo/AddInfoTypeDictionary.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"

namespace vcrm {
namespace {

// The OK rules of a type: a lookup needs its dictionary, and the other kind
// of dictionary is cleared; other data types keep both columns.
TEST_F(CustomDictionaryTest, ATypeIsSavedOnlyWithTheDictionaryItsDataTypeNeeds)
{
    login(5, true);
    exec("insert into cm_CustomDictionary (id, Name) values (701, 'Colours')");
    ClientDataSet& types = *dmAddInfo->AddInfoType().cd;
    if (!types.isActive())
        types.open();
    TfrmAddInfoTypeEdit dialog;
    struct Case
    {
        const char* name;
        int dataType;
        QVariant custom, system;
        bool accepted;
        bool customKept, systemKept;
    };
    // A refusal can still change the row: type 5 with no custom dictionary loses system value 3,
    // while type 6 with no system one keeps 701.
    const Case cases[] = {
        {"lookup without dictionary", 5, QVariant(), 3, false, false, false},
        {"lookup clears the system lookup", 5, 701, 3, true, true, false},
        {"system lookup without one", 6, 701, QVariant(), false, true, false},
        {"system lookup clears the user dictionary", 6, 701, 3, true, false, true},
        {"an integer keeps both", 2, 701, 3, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        types.append();
        types.fieldByName(QStringLiteral("Name")).setAsString(QString::fromLatin1(c.name));
        types.fieldByName(QStringLiteral("DataType")).setAsInteger(1);
        // The case's dataType goes here; DataType is 1 throughout.
        types.fieldByName(QStringLiteral("FieldDataType")).setAsInteger(c.dataType);
        types.fieldByName(QStringLiteral("CustomDictionary_id")).setValue(c.custom);
        types.fieldByName(QStringLiteral("SystemDictionary")).setValue(c.system);
        // One dialog serves all cases, so the previous result is reset.
        dialog.SetModalResult(0);
        dialog.btnOKClick();
        // A refusal shows exactly one message, an accepted type none.
        EXPECT_EQ(boxes.texts().size(), c.accepted ? 0 : 1);
        EXPECT_EQ(types.fieldByName(QStringLiteral("CustomDictionary_id")).isNull(), !c.customKept);
        EXPECT_EQ(types.fieldByName(QStringLiteral("SystemDictionary")).isNull(), !c.systemKept);
        types.cancel();
    }
}

} // namespace
} // namespace vcrm
