// Rows and columns as the user sees them. Every edit form of the program
// with a record's type and additional fields below its own rows, met on a
// walk through every section, detail page and dictionary: the type's box and
// the fields' editors begin where the form's own editors do, and the type's
// label and the fields' captions end where the form's labels do, in each
// language. The group tree of every section fills its panel, however narrow,
// with no scroll bar for names that fit.
#include "ProgramWalk.h"
#include "StarterProgram.h"

#include "framework/addinfo/TfmAddInfoInner.h"
#include "framework/groups/TfmGroupsTemplate.h"
#include "platform/grid/TreeList.h"
#include "framework/dictionaries/TdictTemplate.h"
#include "forms/TfrmEditTemplate.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSet>
#include <QSplitter>
#include <QTreeView>

#include <iostream>

namespace vcrm::test {
namespace {

class AlignedTypeRows : public WalkedProgram
{
protected:
    // Where a widget begins and ends across its window.
    static int leftIn(const QWidget* widget, const QWidget* window) { return widget->mapTo(window, QPoint(0, 0)).x(); }
    static int rightIn(const QWidget* widget, const QWidget* window) { return leftIn(widget, window) + widget->width(); }

    // An editor the user types into or chooses in (not the line of a list
    // box or of a number box, which is its box's).
    static bool isEditor(const QWidget* widget)
    {
        if (qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget)
            || qobject_cast<const QPlainTextEdit*>(widget))
            return true;
        return qobject_cast<const QLineEdit*>(widget) && !qobject_cast<QComboBox*>(widget->parentWidget())
               && !qobject_cast<QAbstractSpinBox*>(widget->parentWidget());
    }

    // Checks the type and fields of every form in Window against the
    // form's own rows.
    void checkWindow(QWidget* window)
    {
        for (TfmAddInfoInner* frame : window->findChildren<TfmAddInfoInner*>()) {
            if (!frame->isVisible() || frame->Vertical)
                continue;
            const QString name = QString::fromLatin1(window->metaObject()->className());
            SCOPED_TRACE(name.toStdString());
            auto* typeBox = frame->findChild<QComboBox*>(QStringLiteral("edtSubjectType"));
            auto* typeLabel = frame->findChild<QLabel*>(QStringLiteral("lblSubjectType"));
            ASSERT_TRUE(typeBox && typeLabel);
            // where the form's own editors begin and its labels end
            QSet<int> editorsBegin, labelsEnd;
            for (QWidget* widget : window->findChildren<QWidget*>()) {
                if (!widget->isVisible() || frame->isAncestorOf(widget))
                    continue;
                if (isEditor(widget))
                    editorsBegin << leftIn(widget, window);
                else if (qobject_cast<QLabel*>(widget) && !static_cast<QLabel*>(widget)->text().isEmpty())
                    labelsEnd << rightIn(widget, window);
            }
            const int typeBegins = leftIn(typeBox, window);
            const int typeLabelEnds = rightIn(typeLabel, window);
            EXPECT_TRUE(editorsBegin.contains(typeBegins)) << "the type's box begins at " << typeBegins;
            EXPECT_TRUE(labelsEnd.contains(typeLabelEnds)) << "the type's label ends at " << typeLabelEnds;
            // the fields of the first column: their captions end where the
            // type's label does, their editors begin where its box does
            for (QLabel* caption : frame->findChildren<QLabel*>()) {
                if (caption == typeLabel || !caption->isVisible() || leftIn(caption, window) >= typeBegins)
                    continue;
                SCOPED_TRACE(caption->text().toStdString());
                ++m_captions;
                EXPECT_EQ(rightIn(caption, window), typeLabelEnds);
            }
            for (QWidget* editor : frame->findChildren<QWidget*>())
                if (editor->isVisible() && isEditor(editor) && editor != typeBox
                    && leftIn(editor, window) < typeBegins + typeBox->width() / 2) {
                    EXPECT_EQ(leftIn(editor, window), typeBegins) << editor->objectName().toStdString();
                }
            m_forms << name;
        }
    }

    // The child of Splitter that Widget lies in.
    static QWidget* enclosingChildOf(QSplitter* splitter, QWidget* widget)
    {
        for (QWidget* w = widget; w; w = w->parentWidget())
            if (w->parentWidget() == splitter)
                return w;
        return nullptr;
    }

    QSet<QString> m_forms; // the kinds of window checked
    int m_captions = 0;    // the captions of fields checked
};

TEST_P(AlignedTypeRows, TheTypeAndFieldsOfEveryEditFormLineUpWithItsRows)
{
    addWalkedRecords();
    ModalDriver driver(logIn);
    driver.answerShownAgain = true;
    driver.onOther = [&](QWidget* window) {
        // a dictionary: the dialogs of a new row and of its pages' rows
        if (qobject_cast<TdictTemplate*>(window))
            clickAddButtons(window);
        checkWindow(window);
        dismissWindow(window);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    // a card a section shows where it stands (a campaign's) is checked there
    walkProgramCards([this](QWidget* card) { checkWindow(card); });

    std::cout << "forms checked: " << QStringList(m_forms.cbegin(), m_forms.cend()).join(u' ').toStdString()
              << std::endl;
    for (const char* form : {"vcrm::TfrmDocumentEdit", "vcrm::TfrmCompanyEdit", "vcrm::TfrmContactEdit",
                             "vcrm::TfrmTaskEdit", "vcrm::TfrmMarketingEdit", "vcrm::TfrmProductEdit",
                             "vcrm::TfrmLibraryEdit"})
        EXPECT_TRUE(m_forms.contains(QLatin1String(form))) << form;
    EXPECT_GT(m_captions, 0) << "fields of a type shown below a form";
}

// The group tree of every section that has one, shown as the section opens
// and with its panel made narrower than before (as a drag of the splitter
// beside it does): its one column is as wide as the tree, and no scroll bar
// shows for names that fit.
TEST_P(AlignedTypeRows, EverySectionsGroupTreeFillsItsPanel)
{
    ModalDriver driver(logIn);
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    QStringList trees;
    for (const QString& button : sectionOpenerButtons()) {
        frmMain->sectionButton(button)->trigger();
        QWidget* section = frmMain->CurrentSection();
        if (!section)
            continue;
        for (TfmGroupsTemplate* groups : section->findChildren<TfmGroupsTemplate*>()) {
            QTreeView* view = groups->Tree().view();
            if (!view->isVisible())
                continue;
            SCOPED_TRACE(button.toStdString());
            trees << button;
            const auto fills = [view] {
                const int visible = view->header()->count() - view->header()->hiddenSectionCount();
                return visible == 1 && view->header()->length() == view->viewport()->width()
                       && !view->horizontalScrollBar()->isVisible();
            };
            EXPECT_TRUE(QTest::qWaitFor(fills, 10000))
                << "the column " << view->header()->length() << " wide in a tree " << view->viewport()->width();
            // the panel narrower: a tree of 150 pixels
            QSplitter* splitter = nullptr;
            for (QWidget* w = groups; w && !splitter; w = w->parentWidget())
                if (auto* found = qobject_cast<QSplitter*>(w); found && found->orientation() == Qt::Horizontal)
                    splitter = found;
            ASSERT_NE(splitter, nullptr);
            QList<int> sizes = splitter->sizes();
            const int at = splitter->indexOf(enclosingChildOf(splitter, groups));
            ASSERT_GE(at, 0);
            const int narrower = sizes[at] - (view->viewport()->width() - 150);
            sizes[at + (at + 1 < sizes.size() ? 1 : -1)] += sizes[at] - narrower;
            sizes[at] = narrower;
            splitter->setSizes(sizes);
            EXPECT_TRUE(QTest::qWaitFor(fills, 10000))
                << "the column " << view->header()->length() << " wide in a tree " << view->viewport()->width();
        }
    }
    EXPECT_GT(trees.size(), 3) << trees.join(u',').toStdString();
}

INSTANTIATE_TEST_SUITE_P(InEachLanguage, AlignedTypeRows, ::testing::Values(int(Dictionary::English), int(Dictionary::Russian)),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == Dictionary::Russian ? std::string("Russian") : std::string("English");
                         });

} // namespace
} // namespace vcrm::test
