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
    int values = -1;
    bool valuesEnabled = false;
    test::onDictionary([&](TdictTemplate& window) {
        auto* custom = qobject_cast<TdictCustom*>(&window);
        ASSERT_NE(custom, nullptr);
        ASSERT_TRUE(custom->grdData()->locateKey(701));
        custom->UpdateButtons();
        valuesEnabled = custom->btnValues()->isEnabled();
        test::onDictionary([&](TdictTemplate& list) {
            title = list.lblTitle()->text().trimmed();
            values = list.MainDataSet() ? list.MainDataSet()->recordCount() : -1;
        });
        custom->btnValuesClick();
    });
    ShowDictionary(47, nullptr, QString(), QString(), false, false, false, 0);
    EXPECT_TRUE(valuesEnabled);
    EXPECT_EQ(title, QStringLiteral("Colours"));
    EXPECT_EQ(values, 2);
}

} // namespace
} // namespace vcrm
