/*
 * Drives TWebStyleButton with synthetic hover, mouse and key events and checks its colours,
 * frames, caption and effect on a dialog. Colours are checked in two ways: through getters such as
 * faceColor(), or by rendering the button to an image and reading pixels. The dialog tests share a
 * fixture with a line edit, a default button and a cancel button, and judge the outcome by the
 * dialog's visibility and result.
 */
#include "controls/TWebStyleButton.h"
#include "controls/ControlsTestUtil.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEnterEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace vcrm {
namespace {

// Pixels are compared as QRgb, so the WinColor values are converted once here. kFace is the same
// 0xCDD9DD that the table below expects for a normal button.
const QRgb kFace = colorFromWin(0xCDD9DD).rgb();
const QRgb kGrey = colorFromWin(0x8E949E).rgb();

// Sends the event straight to the widget, so hover depends neither on the real cursor position nor
// on the window being shown.
void enter(QWidget& w)
{
    QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&w, &event);
}

TEST(WebStyleButton, FaceFollowsHoverAndPressOnlyWhileEnabled)
{
    // The expected faces are shifts of the normal one: hover adds 0x0C to each channel (CD to D9)
    // and pressing subtracts 0x10 (CD to BD).
    struct Case { const char* name; bool inside, pressed, enabled; WinColor face; };
    const Case cases[] = {
        {"normal", false, false, true, 0xCDD9DD},
        {"under the mouse", true, false, true, 0xD9E5E9},
        {"held down", true, true, true, 0xBDC9CD},
        {"disabled under the mouse", true, false, false, 0xCDD9DD},
        {"disabled while held", true, true, false, 0xCDD9DD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto* button = new TWebStyleButton(&window);
        button->setCaption(QStringLiteral("Go"));
        button->loaded();
        if (c.inside)
            enter(*button);
        if (c.pressed)
            QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
        // Disabling comes last because a disabled widget does not accept the mouse press. It also
        // shows that the button still knows the mouse is inside while its face returns to normal.
        button->setEnabled(c.enabled);
        EXPECT_EQ(button->faceColor(), c.face);
        EXPECT_EQ(button->isMouseInside(), c.inside);
    }
}

TEST(WebStyleButton, LookIsFixedWhenLoadingCompletes)
{
    TWebStyleButton button;
    button.setColor(0x00FF00);
    button.loaded();
    button.setColor(0x0000FF); // after loading: stored, not painted
    EXPECT_EQ(button.color(), 0x0000FF);
    EXPECT_EQ(button.faceColor(), 0x00FF00);
}

// The active font is bold and has its own colour, so the test can see that hovering takes over the
// colour but not the weight. Leaving brings the normal colour back.
TEST(WebStyleButton, HoverTakesTheActiveFontColourOnly)
{
    TWebStyleButton button;
    QFont bold = button.font();
    bold.setBold(true);
    button.setActiveFont(WebFont{bold, 0x0000FF});
    button.loaded();
    enter(button);
    EXPECT_EQ(button.paintFont().color, 0x0000FF);
    EXPECT_FALSE(button.paintFont().font.bold());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&button, &leave);
    EXPECT_EQ(button.paintFont().color, WinColors::WindowText);
}

TEST(WebStyleButton, DefaultButtonWithFocusShowsThreeFrames)
{
    QDialog dialog;
    dialog.resize(200, 100);
    auto* button = new TWebStyleButton(&dialog);
    button->setGeometry(10, 10, 75, 25);
    button->setDefaultButton(true);
    // Focus needs an active window, so the test stops here if the dialog does not become active.
    ASSERT_TRUE(test::showActive(dialog));
    button->setFocus();
    ASSERT_TRUE(button->hasFocus());
    // Row 12 is the middle of the 25 pixel height, so reading from x=0 inwards crosses only the
    // left-hand frame lines. Pixel (74, 24) is the bottom right corner of the 75 x 25 button.
    const QImage image = test::render(*button);
    EXPECT_EQ(test::pixel(image, 0, 12), QColor(Qt::black).rgb()); // outer frame
    EXPECT_EQ(test::pixel(image, 1, 12), QColor(Qt::black).rgb()); // default frame
    EXPECT_EQ(test::pixel(image, 2, 12), kFace);
    EXPECT_EQ(test::pixel(image, 3, 12), kGrey); // focus frame
    EXPECT_EQ(test::pixel(image, 74, 24), QColor(Qt::black).rgb());
}

TEST(WebStyleButton, WithoutBorderNoFrameLineIsVisible)
{
    TWebStyleButton button;
    button.setDrawBorder(false);
    button.setDefaultButton(true);
    button.resize(75, 25);
    const QImage image = test::render(button);
    // These are the columns that carry frame lines in the test above. Column 2 shows the face
    // there too, so it would prove nothing.
    for (int x : {0, 1, 3})
        EXPECT_EQ(test::pixel(image, x, 12), kFace) << "x=" << x;
}

TEST(WebStyleButton, DisabledCaptionIsGrey)
{
    TWebStyleButton button;
    button.setCaption(QStringLiteral("MMMM"));
    button.setEnabled(false);
    button.resize(75, 25);
    const QImage image = test::render(button);
    // Covers x 5 to 64 and y 2 to 21, which leaves out the black outer frame at the edges;
    // otherwise the search for black would hit the frame instead of the text.
    const QRect textArea(5, 2, 60, 20);
    EXPECT_FALSE(test::containsColor(image, textArea, QColor(Qt::black).rgb()));
    EXPECT_TRUE(test::containsColor(image, textArea, QColor(kGrey)));
}

// "&&" is a literal ampersand and "&C" marks the access key. With accelerator characters off the
// shortcut goes away, but caption() still returns the text exactly as it was set.
TEST(WebStyleButton, LiteralCaptionRegistersNoAccessKey)
{
    TWebStyleButton button;
    button.setCaption(QStringLiteral("Save && &Close"));
    EXPECT_FALSE(button.shortcut().isEmpty());
    button.setShowAccelChar(false);
    EXPECT_TRUE(button.shortcut().isEmpty());
    EXPECT_EQ(button.caption(), QStringLiteral("Save && &Close"));
}

// The dialog must stay the first member, because members are initialised in order and the widgets
// take it as their parent. It also deletes them, so the raw pointers need no cleanup.
struct DialogFixture
{
    QDialog dialog;
    QLineEdit* edit = new QLineEdit(&dialog);
    TWebStyleButton* ok = new TWebStyleButton(&dialog);
    TWebStyleButton* cancel = new TWebStyleButton(&dialog);

    DialogFixture()
    {
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(edit);
        layout->addWidget(ok);
        layout->addWidget(cancel);
        ok->setModalResult(ModalResult::mrOk);
        ok->setDefaultButton(true);
        cancel->setModalResult(ModalResult::mrCancel);
        cancel->setCancelButton(true);
    }
};

TEST(WebStyleButton, ClickHandsTheModalResultToTheDialog)
{
    DialogFixture f;
    // open() returns at once, whereas exec() would block before the click.
    f.dialog.open();
    f.cancel->click();
    EXPECT_FALSE(f.dialog.isVisible());
    EXPECT_EQ(f.dialog.result(), ModalResult::mrCancel);
}

TEST(WebStyleButton, ButtonWithoutModalResultLeavesTheDialogOpen)
{
    DialogFixture f;
    f.ok->setModalResult(ModalResult::mrNone);
    f.dialog.open();
    f.ok->click();
    EXPECT_TRUE(f.dialog.isVisible());
}

TEST(WebStyleButton, EnterPressesTheDefaultAndEscapeTheCancelButton)
{
    {
        DialogFixture f;
        ASSERT_TRUE(test::showActive(f.dialog));
        // The key goes to the line edit, so the default button has to answer without having focus
        // itself.
        f.edit->setFocus();
        QTest::keyClick(f.edit, Qt::Key_Return);
        EXPECT_EQ(f.dialog.result(), ModalResult::mrOk);
    }
    {
        DialogFixture f;
        ASSERT_TRUE(test::showActive(f.dialog));
        f.edit->setFocus();
        QTest::keyClick(f.edit, Qt::Key_Escape);
        EXPECT_FALSE(f.dialog.isVisible());
        EXPECT_EQ(f.dialog.result(), ModalResult::mrCancel);
    }
    {
        // A disabled cancel button does not answer Escape.
        DialogFixture f;
        f.cancel->setEnabled(false);
        // QDialog may reject on Escape by itself, so a closed dialog would prove nothing. mrAbort
        // could come only from this button, which makes its absence the real check.
        f.cancel->setModalResult(ModalResult::mrAbort);
        ASSERT_TRUE(test::showActive(f.dialog));
        f.edit->setFocus();
        QTest::keyClick(f.edit, Qt::Key_Escape);
        EXPECT_NE(f.dialog.result(), ModalResult::mrAbort);
    }
}

TEST(WebStyleButton, EscapeClosesAnOpenDropDownListBeforeTheDialog)
{
    DialogFixture f;
    auto* combo = new QComboBox(&f.dialog);
    combo->addItems({QStringLiteral("one"), QStringLiteral("two")});
    f.dialog.layout()->addWidget(combo);
    ASSERT_TRUE(test::showActive(f.dialog));
    combo->setFocus();
    combo->showPopup();
    // The key is sent to the popup window itself, since a synthetic key goes to the widget it is
    // given. The null check keeps keyClick from running without a target.
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    QTest::keyClick(popup, Qt::Key_Escape);
    EXPECT_TRUE(f.dialog.isVisible()) << "the list closes, not the dialog";
    EXPECT_FALSE(combo->view()->isVisible());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    // the same Escape with no popup open cancels
    QTest::keyClick(combo, Qt::Key_Escape);
    EXPECT_FALSE(f.dialog.isVisible());
    EXPECT_EQ(f.dialog.result(), ModalResult::mrCancel);
}

} // namespace
} // namespace vcrm
