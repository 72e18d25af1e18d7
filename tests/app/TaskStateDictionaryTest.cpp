// The task states dictionary of the main menu while the Tasks section is
// open: a state renamed in its dialog is saved, and the section's panel of
// states, which reads the same list of states, shows the new name.
#include "ProgramWalk.h"
#include "StarterProgram.h"

#include "controls/TWebStyleLabel.h"
#include "forms/TfrmEditTemplate.h"
#include "framework/dictionaries/TdictTemplate.h"
#include "platform/data/bindings/FieldBinding.h"

#include <QLineEdit>
#include <QMenu>

namespace vcrm::test {
namespace {

// Drives a rename through the real windows and then checks it in two places, the database and the
// labels of a section that stays open throughout. The test body installs a window handler, reads
// the expected first name and triggers the menu action. The handler does the editing as windows
// come up and reports back only through the captured flag. That flag is checked right after the
// trigger with no wait, so the dialogs have to be over when the trigger returns.
class TaskStateDictionary : public WalkedProgram
{
};

TEST_P(TaskStateDictionary, AStateRenamedWhileTheTasksSectionIsOpenIsSavedAndItsLabelFollows)
{
    ModalDriver driver(logIn);
    driver.answerShownAgain = true;
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    frmMain->sectionButton(QStringLiteral("bTask"))->trigger();
    QWidget* tasks = frmMain->CurrentSection();
    ASSERT_NE(tasks, nullptr);

    // the dictionary's first row, its name with a word added, confirmed with OK
    bool confirmed = false;
    driver.onOther = [&](QWidget* window) {
        if (auto* dictionary = qobject_cast<TdictTemplate*>(window)) {
            if (auto* edit = dictionary->findChild<QAbstractButton*>(QStringLiteral("btnEdit")))
                QTest::mouseClick(edit, Qt::LeftButton);
        } else if (auto* dialog = qobject_cast<TfrmEditTemplate*>(window)) {
            for (QLineEdit* box : dialog->pnlControls()->findChildren<QLineEdit*>()) {
                // The box is found by the field it is bound to; line edits with no binding are
                // passed over.
                const FieldBinding* binding = FieldBinding::of(box);
                if (!binding || binding->fieldName() != QLatin1String("Name"))
                    continue;
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 4, box->height() / 2));
                // End puts the cursor after the existing text, so the typing appends: "X" becomes
                // "X renamed".
                QTest::keyClick(box, Qt::Key_End);
                QTest::keyClicks(box, QStringLiteral(" renamed"));
                QTest::mouseClick(dialog->btnOK(), Qt::LeftButton);
                // A dialog still visible after OK did not accept the edit, so the flag stays false
                // and the dismissal below closes it.
                confirmed = !dialog->isVisible();
                break;
            }
        }
        if (window->isVisible())
            dismissWindow(window);
    };
    QAction* states = nullptr;
    // text() returns a copy, so stripping the ampersand leaves the menu itself unchanged.
    for (QMenu* group : frmMain->findChild<QMenu*>(QStringLiteral("mnuLookups"))->findChildren<QMenu*>())
        for (QAction* action : group->actions())
            if (action->text().remove(u'&').startsWith(QLatin1String("Task states")))
                states = action;
    ASSERT_NE(states, nullptr);
    // Read before the trigger, since afterwards the row carries the new name.
    const QString first = [this] {
        QSqlQuery q(m_db.connection().database());
        q.exec(QStringLiteral("select Name from cm_TaskState order by Name"));
        return q.next() ? q.value(0).toString() : QString();
    }();
    states->trigger();

    ASSERT_TRUE(confirmed);
    const QString renamed = first + QStringLiteral(" renamed");
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_TaskState where Name = '%1'").arg(renamed)), 1);
    QStringList labels;
    // These labels belong to the section opened before the rename; nothing here reopens it.
    for (TWebStyleLabel* label : tasks->findChildren<TWebStyleLabel*>())
        if (label->objectName().startsWith(QLatin1String("lblState")))
            labels << label->text();
    EXPECT_TRUE(labels.contains(renamed)) << labels.join(u',').toStdString();
}

// English only, because the menu entry is looked up by its English text.
INSTANTIATE_TEST_SUITE_P(OnANewDatabase, TaskStateDictionary, ::testing::Values(int(Dictionary::English)),
                         [](const ::testing::TestParamInfo<int>&) { return std::string("English"); });

} // namespace
} // namespace vcrm::test
