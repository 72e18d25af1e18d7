// A group another program deletes while this one shows it in a section's
// group tree: a record added while it is the current group is offered to
// join it, and the user's Yes puts the record nowhere and says why.

#include "FillAsUser.h"
#include "ModalDriver.h"
#include "ProgramWalk.h"
#include "StarterProgram.h"
#include "support/PopupMenus.h"

#include "core/TMessageFormEx.h"
#include "controls/TWebStyleButton.h"
#include "forms/TfrmEditTemplate.h"
#include "framework/groups/TGroupTreeRules.h"
#include "framework/groups/TfmGroupsTemplate.h"
#include "framework/templates/TfmInnerTemplate.h"
#include "platform/i18n/TranslateText.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QMenu>
#include <QSqlQuery>
#include <QTreeView>

#include <iostream>

namespace vcrm::test {
namespace {

class GroupDeletedMeanwhile : public WalkedProgram
{
protected:
    // The other program's statement; false when the table has not the
    // columns it names (a section whose groups are kept otherwise).
    bool tryExec(const QString& sql)
    {
        QSqlQuery q(m_db.connection().database());
        return q.exec(sql);
    }
};

// Every section whose list has a group tree: another program adds a shared
// group, the user refreshes the tree with Ctrl+F5 and clicks the group; the
// other program deletes it; the user adds a record, fills its dialog and
// answers Yes to joining the group. He is told the group is gone, the tree
// no longer shows it, and nothing went wrong on the way. So is he when he
// adds a subgroup under a group deleted meanwhile.
TEST_P(GroupDeletedMeanwhile, ARecordAddedIntoAGroupAnotherProgramDeletedIsPutNowhereAndTheUserIsTold)
{
    addWalkedRecords();
    ModalDriver driver(logIn);
    driver.answerShownAgain = true;
    QStringList asked;
    driver.onMessage = [&asked](TMessageFormEx& box) {
        TWebStyleButton* yes = box.button(mbYes);
        if (!yes)
            return false;
        asked << box.message();
        yes->click();
        return true;
    };
    driver.onOther = [](QWidget* window) {
        auto* dialog = qobject_cast<TfrmEditTemplate*>(window);
        if (dialog && dialog->isVisible() && dialog->btnOK()->isEnabled()) {
            // the new record's boxes filled as the user fills them
            fillAsUser(*dialog);
            QTest::mouseClick(dialog->btnOK(), Qt::LeftButton);
        }
        if (window->isVisible())
            dismissWindow(window);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    const QString gone = TranslateText(QStringLiteral("msgGroupDeletedMeanwhile"));
    ASSERT_NE(gone, QStringLiteral("msgGroupDeletedMeanwhile")) << "the message is not in the dictionary";
    QStringList told;
    for (const QString& button : sectionOpenerButtons()) {
        SCOPED_TRACE(button.toStdString());
        frmMain->sectionButton(button)->trigger();
        auto* section = qobject_cast<TfmInnerTemplate*>(frmMain->CurrentSection());
        auto* groups = section ? section->findChild<TfmGroupsTemplate*>() : nullptr;
        auto* tree = groups ? groups->findChild<QTreeView*>() : nullptr;
        if (!tree || !tree->isVisible() || !section->btnNew()->isVisible())
            continue;
        const TGroupTreeRules& rules = groups->Rules();
        // another program adds a shared group, the user shows it with the
        // tree's Refresh tree and clicks it, the other program deletes it
        const auto clickGroupGoneMeanwhile = [&](const QString& name) {
            if (!tryExec(QStringLiteral("insert into %1 (Name, %2, IsPrivate) select '%3', id, 0 from %1 where IsRoot = 1")
                             .arg(rules.GroupsTable, rules.ParentField, name)))
                return false;
            QMenu* menu = rightClickMenu(tree->viewport(), tree->visualRect(tree->model()->index(0, 0)).center());
            EXPECT_NE(menu, nullptr);
            if (!menu)
                return false;
            chooseFromMenu(menu, "Refresh tree");
            const QModelIndexList found = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, name, 1,
                                                               Qt::MatchRecursive);
            EXPECT_EQ(found.size(), 1) << "the group added by the other program is not in the tree";
            if (found.size() != 1)
                return false;
            tree->scrollTo(found.first());
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(found.first()).center());
            EXPECT_EQ(groups->GetGroupName(), name);
            exec(QStringLiteral("delete from %1 where Name = '%2'").arg(rules.GroupsTable, name));
            return true;
        };
        if (!clickGroupGoneMeanwhile(QStringLiteral("Gone")))
            continue;
        const qsizetype askedBefore = asked.size(), saidBefore = driver.messages.size();
        const int reportsBefore = driver.reports;
        QTest::mouseClick(section->btnNew(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 20000));
        EXPECT_EQ(driver.reports, reportsBefore) << driver.messages.mid(saidBefore).join(u'\n').toStdString();
        if (asked.size() == askedBefore)
            continue; // a section that offers no group to the new record
        EXPECT_TRUE(driver.messages.mid(saidBefore).contains(gone))
            << "after Yes: " << driver.messages.mid(saidBefore).join(u'\n').toStdString();
        EXPECT_TRUE(tree->model()
                        ->match(tree->model()->index(0, 0), Qt::DisplayRole, QStringLiteral("Gone"), 1,
                                Qt::MatchRecursive)
                        .isEmpty())
            << "the tree still shows the deleted group";
        told << button;

        // a subgroup added under a group deleted meanwhile: said before its
        // dialog is filled in vain
        ASSERT_TRUE(clickGroupGoneMeanwhile(QStringLiteral("Gone too")));
        const qint64 groupsBefore = count(QStringLiteral("select count(*) from %1").arg(rules.GroupsTable));
        const qsizetype saidThen = driver.messages.size();
        QMenu* menu = rightClickMenu(tree->viewport(), tree->visualRect(tree->currentIndex()).center());
        ASSERT_NE(menu, nullptr);
        chooseFromMenu(menu, "Add group...");
        ASSERT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 20000));
        EXPECT_EQ(driver.messages.mid(saidThen).join(u'\n').toStdString(), gone.toStdString());
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(rules.GroupsTable)), groupsBefore);
    }
    std::cout << "sections that offered the deleted group: " << told.join(u' ').toStdString() << std::endl;
    for (const char* section : {"bCompany", "bContact", "bMarketing"})
        EXPECT_TRUE(told.contains(QLatin1String(section))) << section;
    EXPECT_TRUE(driver.messages.filter(QStringLiteral("left open")).isEmpty()) << driver.messages.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(OnANewDatabase, GroupDeletedMeanwhile, ::testing::Values(int(Dictionary::English)),
                         [](const ::testing::TestParamInfo<int>&) { return std::string("English"); });

} // namespace
} // namespace vcrm::test
