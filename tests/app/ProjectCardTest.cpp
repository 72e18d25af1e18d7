// The project card through the program: a new project's type is chosen on
// its first page, whose additional fields then offer their boxes; what is
// typed there is stored with the project, and the project's type with it.
#include "ProgramWalk.h"
#include "StarterProgram.h"

#include "sales/TfrmSaleEdit.h"

#include <QComboBox>
#include <QLineEdit>

namespace vcrm::test {
namespace {

// Walks one new project card from the Sales section's New button to the database. The database
// rows go in first, then start-up runs with a ModalDriver answering its windows. The card is
// filled in inside the driver's onOther callback, which runs while the click on New is still being
// handled. The callback and the test body share the flag filled, and a query at the end checks
// what was stored.
class ProjectCard : public WalkedProgram
{
};

TEST_P(ProjectCard, ANewProjectStoresItsTypeAndTheAdditionalValueTypedOnIt)
{
    addWalkedRecords();
    exec(QStringLiteral("insert into cm_AddInfoType (Code, Name, FieldDataType, DataType, IsDefault) "
                        "values ('TERMS', 'Terms', 1, 3, 1)"));
    // The right is selected by Code because the new type's id is known only to the database.
    exec(QStringLiteral("insert into cm_admAddInfoTypeRight (Subj_id, Contact_id, CanRead, CanWrite) "
                        "select id, %1, 1, 1 from cm_AddInfoType where Code = 'TERMS'")
             .arg(m_adminId));
    ModalDriver driver(logIn);
    bool filled = false;
    // An ASSERT that fails in here leaves only this callback, not the test.
    driver.onOther = [&](QWidget* window) {
        auto* card = qobject_cast<TfrmSaleEdit*>(window);
        if (!card) {
            dismissWindow(window);
            return;
        }
        QTest::keyClicks(card->edtName, QStringLiteral("Pump deal"));
        auto* type = card->findChild<QComboBox*>(QStringLiteral("edtSubjectType"));
        ASSERT_NE(type, nullptr);
        ASSERT_TRUE(type->isVisible()) << "the type is chosen on the card's first page";
        type->setFocus();
        QTest::keyClick(type, Qt::Key_Down);
        QLineEdit* terms = nullptr;
        auto* frame = dynamic_cast<QWidget*>(card->TypeFrame());
        ASSERT_NE(frame, nullptr);
        // Visible, writable boxes count, but not the line edit inside a combo box; with several
        // matches the last one wins.
        for (QLineEdit* box : frame->findChildren<QLineEdit*>())
            if (box->isVisible() && !box->isReadOnly() && !enclosing<QComboBox>(box))
                terms = box;
        ASSERT_NE(terms, nullptr) << "the additional field's box";
        QTest::mouseClick(terms, Qt::LeftButton);
        QTest::keyClicks(terms, QStringLiteral("Paid in advance"));
        // Set only after every ASSERT above has passed, so the test body can tell a finished card
        // from one abandoned half-way.
        filled = true;
        QTest::mouseClick(card->btnOK(), Qt::LeftButton);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    frmMain->sectionButton(QStringLiteral("bSales"))->trigger();
    auto* section = qobject_cast<TfmInnerTemplate*>(frmMain->CurrentSection());
    ASSERT_NE(section, nullptr);
    QTest::mouseClick(section->btnNew(), Qt::LeftButton);
    ASSERT_TRUE(filled);
    // The inner joins give 0 if the project, its value or the type link is missing, and 2 if the
    // value was stored twice.
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_Sale s join cm_SaleInfo i on i.Subj_id = s.id "
                                   "join cm_AddInfoType t on t.id = i.InfoType_id where s.Name = 'Pump deal' "
                                   "and t.Code = 'TERMS' and i.StringValue = 'Paid in advance' "
                                   "and s.SaleType_id is not null")),
              1);
    EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();
}

// The name generator ignores its parameter, so a second dictionary here would need its own name:
// GoogleTest requires unique ones.
INSTANTIATE_TEST_SUITE_P(OnANewDatabase, ProjectCard, ::testing::Values(int(Dictionary::English)),
                         [](const ::testing::TestParamInfo<int>&) { return std::string("English"); });

} // namespace
} // namespace vcrm::test
