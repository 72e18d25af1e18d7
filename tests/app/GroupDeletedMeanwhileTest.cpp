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
// no longer shows it, and nothing went wrong on the way.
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
        if (!tryExec(QStringLiteral("insert into %1 (Name, %2, IsPrivate) select 'Gone', id, 0 from %1 where IsRoot = 1")
                         .arg(rules.GroupsTable, rules.ParentField)))
            continue;
        // Refresh tree, from the tree's own menu
        QMenu* menu = rightClickMenu(tree->viewport(), tree->visualRect(tree->model()->index(0, 0)).center());
        ASSERT_NE(menu, nullptr);
        QAction* refresh = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == TranslateText(QStringLiteral("Refresh tree")))
                refresh = action;
        ASSERT_NE(refresh, nullptr);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(refresh).center());
        const QModelIndexList found = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole,
                                                           QStringLiteral("Gone"), 1, Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1) << "the group added by the other program is not in the tree";
        tree->scrollTo(found.first());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(found.first()).center());
        ASSERT_EQ(groups->GetGroupName(), QStringLiteral("Gone"));
        exec(QStringLiteral("delete from %1 where Name = 'Gone'").arg(rules.GroupsTable));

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
