// The filter box as the user drives it: typing values, refused text never
// reaching the conditions, lines added, regrouped and deleted.
#include "FilterTestTable.h"

#include "platform/filter/FilterBox.h"
#include "platform/filter/FilterOperators.h"

#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace vcrm {
namespace {

using Op = FilterOperator;

QWidget* editorOf(FilterBox& box, int row, const char* name)
{
    // lines are built afresh on structural changes; the old ones are hidden
    // until they are deleted, the current ones come in line order
    QList<QWidget*> current;
    for (QWidget* w : box.findChildren<QWidget*>(QString::fromLatin1(name))) {
        if (w->parentWidget() && !w->parentWidget()->isHidden())
            current << w;
    }
    return current.value(row);
}

class FilterBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        box.setFields(test::filterTestFields());
        box.resize(320, 400);
        box.show();
    }
    FilterBox box;
};

TEST_F(FilterBoxTest, AValueThatDoesNotParseStaysInItsEditor)
{
    QSignalSpy changed(&box, &FilterBox::changed);
    const int row = box.addCondition(QStringLiteral("Qty"));
    auto* edit = qobject_cast<QLineEdit*>(editorOf(box, row, "value0"));
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("12"));
    EXPECT_EQ(box.model().at(row).values, QVariantList{qlonglong(12)});
    EXPECT_TRUE(box.invalidValueMessage().isEmpty());
    QTest::keyClicks(edit, QStringLiteral("x"));
    EXPECT_EQ(box.model().at(row).values, QVariantList{qlonglong(12)});
    EXPECT_TRUE(box.invalidValueMessage().contains(QStringLiteral("12x")));
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_TRUE(box.invalidValueMessage().isEmpty());
    EXPECT_GE(changed.count(), 3);
}

TEST_F(FilterBoxTest, OperatorsFollowTheFieldAndValuesTheOperator)
{
    const int row = box.addCondition(QStringLiteral("Name"));
    auto* field = qobject_cast<QComboBox*>(editorOf(box, row, "field"));
    ASSERT_NE(field, nullptr);
    field->setCurrentIndex(field->findData(QStringLiteral("Day")));
    Q_EMIT field->activated(field->currentIndex());
    EXPECT_EQ(box.model().at(row).field, QStringLiteral("Day"));
    auto* op = qobject_cast<QComboBox*>(editorOf(box, row, "operator"));
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->count(), FilterOperatorsOf(FilterDataType::Date).size());
    op->setCurrentIndex(op->findData(int(Op::Between)));
    Q_EMIT op->activated(op->currentIndex());
    EXPECT_EQ(box.model().at(row).op, Op::Between);
    EXPECT_NE(editorOf(box, row, "value1"), nullptr);
    // an "in" list of a lookup is picked from the choices
    const int kind = box.addCondition(QStringLiteral("Kind_id"));
    box.setOperator(kind, Op::In);
    auto* pick = qobject_cast<QToolButton*>(editorOf(box, kind, "value0"));
    ASSERT_NE(pick, nullptr);
    QList<QAction*> choices = pick->menu()->actions();
    ASSERT_EQ(choices.size(), 3);
    choices[2]->setChecked(true);
    EXPECT_EQ(box.model().at(kind).values, (QVariantList{qlonglong(1), qlonglong(3)}));
    EXPECT_EQ(box.model().at(kind).captions, (QStringList{QStringLiteral("Book"), QStringLiteral("Game")}));
}

// A stored filter whose lookup value the list no longer offers (a state or
// kind deleted or renamed since) shows that value by its stored caption, and
// a choice the user makes beside it keeps it rather than dropping it unseen.
TEST_F(FilterBoxTest, AStoredValueTheListNoLongerOffersIsShownAndKept)
{
    FilterCondition one;
    one.field = QStringLiteral("Kind_id");
    one.values = {qlonglong(7)};
    one.captions = {QStringLiteral("Comic")};
    FilterCondition list;
    list.field = QStringLiteral("Kind_id");
    list.op = Op::In;
    list.values = {qlonglong(1), qlonglong(9)};
    list.captions = {QStringLiteral("Book"), QStringLiteral("Magazine")};
    box.setConditions({one, list});

    auto* value = qobject_cast<QComboBox*>(editorOf(box, 0, "value0"));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentText(), QStringLiteral("Comic"));
    EXPECT_EQ(box.model().at(0).values, QVariantList{qlonglong(7)});
    QTest::keyClick(value, Qt::Key_Home);
    EXPECT_EQ(box.model().at(0).values, QVariantList{qlonglong(1)});
    EXPECT_EQ(box.model().at(0).captions, QStringList{QStringLiteral("Book")});

    auto* pick = qobject_cast<QToolButton*>(editorOf(box, 1, "value0"));
    ASSERT_NE(pick, nullptr);
    EXPECT_EQ(pick->text(), QStringLiteral("Book, Magazine"));
    // the choices come up under the button; "Game" is clicked in them
    bool clicked = false;
    QTimer::singleShot(0, &box, [&clicked] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* a : menu->actions()) {
            if (a->text() == QStringLiteral("Game")) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                clicked = true;
            }
        }
        if (QApplication::activePopupWidget() == menu)
            menu->close();
    });
    QTest::mouseClick(pick, Qt::LeftButton, {}, pick->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&clicked] { return clicked; }, 10000));
    EXPECT_EQ(box.model().at(1).values, (QVariantList{qlonglong(1), qlonglong(3), qlonglong(9)}));
    EXPECT_EQ(box.model().at(1).captions,
              (QStringList{QStringLiteral("Book"), QStringLiteral("Game"), QStringLiteral("Magazine")}));
    EXPECT_EQ(pick->text(), QStringLiteral("Book, Game, Magazine"));
}

// The link's wrapped text asks for the height it takes at the panel's width
// as a plain label of its text and font does: after its text or its font
// changed too, however often the layout asks.
TEST_F(FilterBoxTest, TheLinkIsAsHighAsItsTextWrapsAtTheWidthGiven)
{
    auto* link = box.findChild<QLabel*>(QStringLiteral("addLink"));
    ASSERT_NE(link, nullptr);
    const auto plainHeight = [&](int width) {
        QLabel plain;
        plain.setFont(link->font());
        plain.setWordWrap(true);
        plain.setText(link->text());
        return plain.heightForWidth(width);
    };
    const int widths[] = {60, 120, 60, 300, 120};
    const auto expectAsPlain = [&](const char* what) {
        SCOPED_TRACE(what);
        for (int w : widths)
            EXPECT_EQ(link->heightForWidth(w), plainHeight(w)) << w;
    };
    expectAsPlain("the link");
    box.setFields({}); // nothing to filter by: a longer notice
    expectAsPlain("the notice");
    EXPECT_GT(link->heightForWidth(60), link->fontMetrics().height()) << "wrapped";
    QFont larger = link->font();
    larger.setPointSize(larger.pointSize() * 2);
    link->setFont(larger);
    expectAsPlain("a larger font");
    box.setAddText(QStringLiteral("Add"));
    box.setFields(test::filterTestFields());
    expectAsPlain("a short link");
}

TEST_F(FilterBoxTest, LinesAreAddedRegroupedAndDeleted)
{
    auto* link = box.findChild<QLabel*>(QStringLiteral("addLink"));
    ASSERT_NE(link, nullptr);
    Q_EMIT link->linkActivated(QStringLiteral("add"));
    Q_EMIT link->linkActivated(QStringLiteral("add"));
    Q_EMIT link->linkActivated(QStringLiteral("add"));
    ASSERT_EQ(box.model().count(), 3);
    EXPECT_EQ(box.currentIndex(), 2);
    box.indent();
    EXPECT_EQ(box.model().at(2).level, 1);
    box.moveUp();
    EXPECT_EQ(box.currentIndex(), 1);
    EXPECT_EQ(box.model().at(1).level, 1);
    box.outdent();
    EXPECT_EQ(box.model().at(1).level, 0);
    box.setCurrentIndex(0);
    box.deleteCondition();
    EXPECT_EQ(box.model().count(), 2);
    box.saveToMemory();
    box.clear();
    EXPECT_TRUE(box.model().isEmpty());
    box.loadFromMemory();
    EXPECT_EQ(box.model().count(), 2);
    box.setReadOnly(true);
    Q_EMIT link->linkActivated(QStringLiteral("add"));
    EXPECT_EQ(box.model().count(), 2);
}

// The link's measures (which the panel's layout lays the box out by) are
// those of a label of the same text and font, however many boxes measured
// which texts before: another text, another font, another width.
TEST(FilterBoxLink, MeasuresFollowTheTextFontAndWidthAcrossBoxes)
{
    const auto sameAsALabel = [](const QLabel& link) {
        QLabel reference;
        reference.setTextFormat(Qt::PlainText);
        reference.setWordWrap(true);
        reference.setFont(link.font());
        reference.setText(link.text());
        EXPECT_EQ(link.sizeHint(), reference.sizeHint()) << qPrintable(link.text());
        EXPECT_EQ(link.minimumSizeHint(), reference.minimumSizeHint()) << qPrintable(link.text());
        for (const int width : {40, 90, 300})
            EXPECT_EQ(link.heightForWidth(width), reference.heightForWidth(width)) << width;
    };
    const QString longText = QStringLiteral("Click here to add a condition to the list of conditions");
    FilterBox first;
    FilterBox second;
    auto* firstLink = first.findChild<QLabel*>(QStringLiteral("addLink"));
    auto* secondLink = second.findChild<QLabel*>(QStringLiteral("addLink"));
    ASSERT_NE(firstLink, nullptr);
    ASSERT_NE(secondLink, nullptr);
    sameAsALabel(*firstLink); // no fields: the notice
    first.setFields(test::filterTestFields());
    sameAsALabel(*firstLink);
    first.setAddText(longText);
    sameAsALabel(*firstLink);
    second.setFields(test::filterTestFields());
    second.setAddText(longText);
    QFont larger = second.font();
    larger.setPointSize(larger.pointSize() * 2);
    second.setFont(larger);
    sameAsALabel(*secondLink);
    EXPECT_GT(secondLink->heightForWidth(90), firstLink->heightForWidth(90));
    first.setAddText(QStringLiteral("Add"));
    sameAsALabel(*firstLink);
}

} // namespace
} // namespace vcrm
