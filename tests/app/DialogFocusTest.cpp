// Every section's edit and add dialog, every detail page's and every
// dictionary's, opened with the mouse from a list just read: the keys the
// user types first go into a box of the dialog, never into a button (Enter
// on the focused OK closed the dialog, letters went nowhere) nor, where the
// list's first column has a box, into a box that picks a reference that
// column does not show (they went into a phone type or a company box: the
// list's hidden key column was taken for the column the user stood on).
#include "ProgramWalk.h"
#include "StarterProgram.h"

#include "controls/TWebStyleButton.h"
#include "forms/TfrmEditTemplate.h"
#include "framework/dictionaries/TdictTemplate.h"
#include "platform/data/DataSet.h"
#include "platform/data/bindings/FieldBinding.h"
#include "platform/grid/CustomGrid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QRadioButton>

#include <iostream>

namespace vcrm::test {
namespace {

// The field of the first column a list shows; empty without a list.
QString firstShownField(const CustomGrid* grid)
{
    if (!grid)
        return QString();
    const std::vector<int> shown = grid->visibleColumnsInOrder();
    return shown.empty() ? QString() : grid->column(shown.front()).fieldName;
}

// The list shown in `window` (a detail page, a dictionary) that a button of
// it acts on.
const CustomGrid* shownList(const QWidget* window)
{
    for (const CustomGrid* grid : window ? window->findChildren<CustomGrid*>() : QList<CustomGrid*>())
        if (grid->isVisible())
            return grid;
    return nullptr;
}

// A field and a column's field that name one another, as a dialog matches
// the list's column to its boxes (in either direction, any case).
bool namesOneAnother(const QString& field, const QString& column)
{
    return !field.isEmpty() && !column.isEmpty()
           && (field.contains(column, Qt::CaseInsensitive) || column.contains(field, Qt::CaseInsensitive));
}

class DialogFocus : public WalkedProgram
{
protected:
    // Where the keys go in `dialog`, opened from a list whose first column
    // shows `column`; what is wrong goes into `faults`.
    static void checkFocus(TfrmEditTemplate& dialog, const QString& where, const QString& column, QStringList& faults)
    {
        QWidget* focus = QApplication::focusWidget();
        const QString at = focus ? QString::fromLatin1(focus->metaObject()->className()) + u' ' + focus->objectName()
                                 : QStringLiteral("nothing");
        const bool aButton = qobject_cast<QAbstractButton*>(focus) && !qobject_cast<QCheckBox*>(focus)
                             && !qobject_cast<QRadioButton*>(focus);
        if (!focus || !dialog.pnlControls()->isAncestorOf(focus) || aButton) {
            faults << QStringLiteral("%1: the keys go to %2").arg(where, at);
            return;
        }
        // a list takes them in its rows, not in the frame around them
        if (qobject_cast<CustomGrid*>(focus)) {
            faults << QStringLiteral("%1: the keys go to the frame of the list %2").arg(where, at);
            return;
        }
        // a box that picks a reference takes the keys only for the list's
        // column that shows that reference
        const FieldBinding* focused = nullptr;
        for (QWidget* w = focus; !focused && w && w != &dialog; w = w->parentWidget())
            focused = FieldBinding::of(w);
        const QString field = focused ? focused->fieldName() : QString();
        // (a list whose first column no box shows leaves the box to the dialog)
        bool aBoxForTheColumn = false;
        for (QWidget* box : dialog.pnlControls()->findChildren<QWidget*>())
            if (const FieldBinding* binding = FieldBinding::of(box); binding && box->isVisible())
                aBoxForTheColumn = aBoxForTheColumn || namesOneAnother(binding->fieldName(), column);
        if (aBoxForTheColumn && field.endsWith(QLatin1String("_id"), Qt::CaseInsensitive)
            && !namesOneAnother(field.chopped(3), column))
            faults << QStringLiteral("%1: the list's first column shows %2, the keys go to %3 (%4)")
                          .arg(where, column, at, field);
    }
};

TEST_P(DialogFocus, TheFirstKeysGoIntoTheBoxOfTheListsColumnOrTheFirstBox)
{
    addEditedRecords();
    ModalDriver driver(logIn);
    driver.answerShownAgain = true; // the section's dialog is kept for the next record
    QStringList faults;
    QStringList walked;
    QString where;
    QString column;
    bool adding = false;
    driver.onOther = [&](QWidget* window) {
        // a dictionary of the main menu: its first row edited, then a row added
        if (auto* dictionary = qobject_cast<TdictTemplate*>(window)) {
            where = dictionary->windowTitle();
            column = firstShownField(shownList(dictionary));
            for (const char* name : {"btnEdit", "btnNew"}) {
                adding = QLatin1String(name) == QLatin1String("btnNew");
                auto* button = dictionary->findChild<TWebStyleButton*>(QLatin1String(name));
                if (button && button->isVisible() && button->isEnabled())
                    QTest::mouseClick(button, Qt::LeftButton);
            }
        }
        if (auto* dialog = qobject_cast<TfrmEditTemplate*>(window)) {
            const QString name = where + (adding ? QStringLiteral(" (add): ") : QStringLiteral(": "))
                                 + QLatin1String(window->metaObject()->className());
            checkFocus(*dialog, name, column, faults);
            walked << name;
        }
        if (window->isVisible())
            dismissWindow(window);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();

    // every section's edit button and its detail pages', then the dictionaries
    clickEditButtons([&](QWidget* edit, const QString& at) {
        where = at;
        adding = false;
        column = firstShownField(at.contains(u'.') ? shownList(enclosing<TWebTabSheet>(edit))
                                                   : sectionList(frmMain->CurrentSection()));
        QTest::mouseClick(edit, Qt::LeftButton);
    });
    // every section's add button, on its list read afresh
    for (const QString& button : sectionOpenerButtons()) {
        SCOPED_TRACE(button.toStdString());
        frmMain->sectionButton(button)->trigger();
        QWidget* current = frmMain->CurrentSection();
        QWidget* add = sectionAddButton(current);
        if (!add || !add->isVisible() || !add->isEnabled())
            continue;
        where = button;
        adding = true;
        column = firstShownField(sectionList(current));
        QTest::mouseClick(add, Qt::LeftButton);
        // the add buttons of its detail pages, on the record the list stands on
        TWebPageControl* details = sectionDetails(current);
        for (int i = 0; details && i < details->pageCount(); ++i) {
            details->setActivePage(details->page(i));
            for (QAbstractButton* pageAdd : addButtons(details->page(i))) {
                where = button + u'.' + details->page(i)->objectName();
                column = firstShownField(shownList(details->page(i)));
                QTest::mouseClick(pageAdd, Qt::LeftButton);
            }
        }
    }

    std::cout << "walked: " << walked.join(u' ').toStdString() << std::endl;
    for (const char* dialog : {"vcrm::TfrmCompanyEdit", "vcrm::TfrmContactEdit", "vcrm::TfrmTaskEdit",
                               "vcrm::TfrmSaleEdit", "vcrm::TfrmMarketingEdit", "vcrm::TfrmProductEdit",
                               "vcrm::TfrmDocumentEdit", "vcrm::TfrmLookupEdit"})
        EXPECT_GE(walked.filter(QLatin1String(dialog)).size(), 2) << dialog << ": edited and added";
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

// Every dictionary of the main menu, opened as the user opens it: the keys
// he types first go into its list, and Down moves to the next row.
TEST_P(DialogFocus, EveryDictionaryTakesTheFirstKeysInItsList)
{
    addEditedRecords();
    ModalDriver driver(logIn);
    QStringList faults;
    QStringList walked;
    QStringList moved; // dictionaries of two rows or more, moved through with Down
    driver.onOther = [&](QWidget* window) {
        auto* dictionary = qobject_cast<TdictTemplate*>(window);
        if (!dictionary) {
            dismissWindow(window);
            return;
        }
        const QString where = dictionary->windowTitle();
        walked << where;
        if (!QTest::qWaitForWindowActive(dictionary))
            faults << where + QStringLiteral(": never active");
        const CustomGrid* list = dictionary->grdData(); // its own list, above a list of its details
        QWidget* focus = QApplication::focusWidget();
        if (!list || focus != list->view()) {
            faults << where + QStringLiteral(": the keys go to ")
                          + (focus ? QLatin1String(focus->metaObject()->className()) + u' ' + focus->objectName()
                                   : QStringLiteral("nothing"));
        } else if (list->view()->model()->rowCount() > 1) {
            // as typed: the key goes where the keyboard's focus is
            const QModelIndex before = list->view()->currentIndex();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            QCoreApplication::processEvents(); // what the move sets off, posted
            const QModelIndex after = list->view()->currentIndex();
            if (!after.isValid() || (before.isValid() && after.row() == before.row()))
                faults << where + QStringLiteral(": Down moved to no other row");
            // and Up back to the row above, the only one chosen
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
            QCoreApplication::processEvents();
            const QModelIndex back = list->view()->currentIndex();
            if (!back.isValid() || back.row() != after.row() - 1)
                faults << where + QStringLiteral(": Up moved to row %1 from %2").arg(back.row()).arg(after.row());
            else if (const DataSet* rows = dictionary->grdData()->dataSet();
                     rows && rows->recNo() - 1 != list->focusedSourceRow())
                faults << where + QStringLiteral(": the list stands on row %1, its rows' cursor on %2")
                                      .arg(list->focusedSourceRow())
                                      .arg(rows->recNo() - 1);
            else if (list->view()->selectionModel()->selectedRows().size() != 1)
                faults << where + QStringLiteral(": %1 rows chosen after Down and Up")
                                      .arg(list->view()->selectionModel()->selectedRows().size());
            moved << where;
        }
        dismissWindow(dictionary);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    openEveryDictionary();

    std::cout << "walked: " << walked.join(u'|').toStdString() << "\nmoved through: " << moved.join(u'|').toStdString()
              << std::endl;
    EXPECT_GE(walked.size(), 30);
    EXPECT_GE(moved.size(), 10);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(OnANewDatabase, DialogFocus, ::testing::Values(int(Dictionary::English)),
                         [](const ::testing::TestParamInfo<int>&) { return std::string("English"); });

} // namespace
} // namespace vcrm::test
