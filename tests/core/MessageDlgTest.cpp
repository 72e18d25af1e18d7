/*
 * Tests the message box at three levels: the rules that pick its default and cancel buttons, the
 * form built from them, and the modal call that returns a result. The rule and layout tests build
 * a form with CreateMessageFormEx and inspect it without entering a modal loop. The ShowMessageDlg
 * tests block in that loop, so each first queues an action through whenShown, which then drives
 * the box from inside. Help handler, override cursor and application display name are process-wide
 * state that the tests set themselves.
 */
#include "controls/TWebStyleButton.h"
#include "core/MessageDlg.h"
#include "core/TMessageFormEx.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScrollBar>
#include <QScrollArea>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace vcrm {
namespace {

// Acts on the message box once it is up (inside its modal loop), the way a
// user would, so ShowMessageDlg runs for real without waiting for a person.
void whenShown(std::function<void(TMessageFormEx&)> act)
{
    // A zero timer fires only once an event loop runs, so whenShown has to be called before the
    // blocking ShowMessageDlg. The action is captured by copy because whenShown has returned by
    // the time it runs.
    QTimer::singleShot(0, [act] {
        auto* form = qobject_cast<TMessageFormEx*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        // Key presses need an active window. A failure here is recorded without returning, since
        // act is what closes the box and the modal loop would otherwise go on.
        if (!QTest::qWaitForWindowActive(form))
            ADD_FAILURE() << "message box never became active";
        act(*form);
    });
}

// Lies outside the button values, which count up from 0, so a comparison with a real button never
// matches it.
constexpr int kNone = -1;

// One button set with the default asked for and the two buttons expected. The expected ones are
// int rather than TMsgDlgBtn so that they can also hold kNone.
struct RuleCase
{
    const char* name;
    TMsgDlgButtons buttons;
    // The default the caller asks for; it may be missing from the set, which is what triggers the
    // fallback.
    TMsgDlgBtn given;
    int defaultButton; // kNone: no button is the default
    int cancelButton;  // kNone: Escape does nothing
};

// Together the rows fix the order of the fallbacks. For a default missing from the set, OK goes
// before Yes, and Retry serves when neither is there. For cancel, Cancel goes first, then No or a
// lone OK. Example: {Yes, OK} with Ignore asked for gives OK as default, and OK as cancel too,
// since the set has neither Cancel nor No.
const RuleCase kRuleCases[] = {
    {"Yes/No, default not in the set: Yes", MsgButtons::YesNo, mbOK, mbYes, mbNo},
    {"Yes/No/Cancel, default No", MsgButtons::YesNoCancel, mbNo, mbNo, mbCancel},
    {"OK alone is default and cancel", MsgButtons::OK, mbOK, mbOK, mbOK},
    {"OK/Cancel, default Cancel", MsgButtons::OKCancel, mbCancel, mbCancel, mbCancel},
    {"OK/Cancel, default absent: OK", MsgButtons::OKCancel, mbYes, mbOK, mbCancel},
    {"OK beats Yes as fallback", msgButtons({mbYes, mbOK}), mbIgnore, mbOK, mbOK},
    {"Abort/Retry/Ignore: Retry, no cancel", MsgButtons::AbortRetryIgnore, mbOK, mbRetry, kNone},
    {"Abort/Ignore: neither default nor cancel", msgButtons({mbAbort, mbIgnore}), mbHelp, kNone, kNone},
    {"Yes to all / No to all / Cancel", msgButtons({mbYesToAll, mbNoToAll, mbCancel}), mbNoToAll, mbNoToAll, mbCancel},
    {"no buttons at all", 0, mbOK, kNone, kNone},
};

// Checks each row twice, first on the bare rule functions and then on a built form, so the form
// cannot drift from the rules.
TEST(MessageDlgRules, DefaultAndCancelButtonsFollowTheFallbacks)
{
    for (const RuleCase& c : kRuleCases) {
        SCOPED_TRACE(c.name);
        const TMsgDlgBtn def = msgDlgDefaultButton(c.buttons, c.given);
        const TMsgDlgBtn cancel = msgDlgCancelButton(c.buttons);
        // The rule functions return a button value even when nothing fits, so a result outside the
        // set is read as kNone.
        EXPECT_EQ(hasButton(c.buttons, def) ? int(def) : kNone, c.defaultButton);
        EXPECT_EQ(hasButton(c.buttons, cancel) ? int(cancel) : kNone, c.cancelButton);

        const auto form = CreateMessageFormEx(QStringLiteral("Text"), mtConfirmation, c.buttons, c.given);
        // Maps kNone to a null pointer, which is what the form must report when it has no such
        // button.
        const auto buttonOf = [&](int kind) { return kind == kNone ? nullptr : form->button(TMsgDlgBtn(kind)); };
        EXPECT_EQ(form->defaultButton(), buttonOf(c.defaultButton));
        EXPECT_EQ(form->cancelButton(), buttonOf(c.cancelButton));
        for (int b = 0; b < kMsgDlgButtonCount; ++b) {
            TWebStyleButton* button = form->button(TMsgDlgBtn(b));
            // A button exists exactly when its bit is in the set. The check is fatal because the
            // lines below rely on it.
            ASSERT_EQ(button != nullptr, hasButton(c.buttons, TMsgDlgBtn(b)));
            if (!button)
                continue;
            // With kNone as the expected value no b is equal to it, so every button has to deny
            // being the default.
            EXPECT_EQ(button->isDefaultButton(), b == c.defaultButton);
            EXPECT_EQ(button->isCancelButton(), b == c.cancelButton);
        }
    }
}

TEST(MessageDlgForm, ButtonsStandInTableOrderWithTheirNamesAndResults)
{
    // Sets one bit per button: a count of 11 gives 2048 - 1 = 2047, the full set.
    const TMsgDlgButtons all = (1u << kMsgDlgButtonCount) - 1;
    const auto form = CreateMessageFormEx(QStringLiteral("Text"), mtWarning, all, mbOK);
    // Indexed by button value. ShowMessageDlg returns the same numbers in the tests further down,
    // such as 7 for No and 4 for Retry.
    const int expectedResults[kMsgDlgButtonCount] = {6, 7, 1, 2, 3, 4, 5, 8, 9, 10, 0};
    int previousRight = -1;
    for (int b = 0; b < kMsgDlgButtonCount; ++b) {
        TWebStyleButton* button = form->button(TMsgDlgBtn(b));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->objectName(), msgDlgButtonName(TMsgDlgBtn(b)));
        EXPECT_EQ(button->modalResult(), expectedResults[b]);
        // QRect::right() is the last pixel inside, so a button at x 10 with width 75 ends at 84
        // and the next may start at 85. Starting from -1 lets the first button stand at 0.
        EXPECT_GT(button->x(), previousRight);
        previousRight = button->geometry().right();
    }
    EXPECT_EQ(form->button(mbNoToAll)->caption(), QStringLiteral("N&o to All"));
}

TEST(MessageDlgForm, LongTextWrapsAtHalfTheScreen)
{
    const int halfScreen = QGuiApplication::primaryScreen()->geometry().width() / 2;
    const auto shortForm = CreateMessageFormEx(QStringLiteral("Short."), mtInformation, MsgButtons::OK, mbOK);
    const QString longText = QStringLiteral("A long message that goes on and on. ").repeated(40);
    const auto longForm = CreateMessageFormEx(longText, mtInformation, MsgButtons::OK, mbOK);

    const QLabel* shortLabel = shortForm->findChild<QLabel*>(QStringLiteral("Message"));
    const QLabel* longLabel = longForm->findChild<QLabel*>(QStringLiteral("Message"));
    ASSERT_TRUE(shortLabel && longLabel);
    EXPECT_LE(longLabel->width(), halfScreen);
    // The lower bound shows that the text fills the width allowed. On a screen 1920 wide, half is
    // 960 and the label must be 721 to 960 wide.
    EXPECT_GT(longLabel->width(), halfScreen * 3 / 4);
    EXPECT_GT(longLabel->height(), 3 * QFontMetrics(longLabel->font()).height());
    // The form is as tall as the text needs, and no taller.
    EXPECT_EQ(longForm->height() - longLabel->geometry().bottom(),
              shortForm->height() - shortForm->findChild<QLabel*>(QStringLiteral("Image"))->geometry().bottom());
    EXPECT_LT(longForm->height(), QGuiApplication::primaryScreen()->geometry().height());
    EXPECT_LT(shortForm->width(), longForm->width());
}

// A server may send an error of tens of thousands of characters: the box
// stays on the screen with its OK in reach, and the text scrolls inside it.
TEST(MessageDlgForm, AHugeTextScrollsInsideABoxThatFitsTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QString huge;
    for (int i = 0; huge.size() < 35000; ++i)
        huge += QStringLiteral("Line#101 fault %1 at the exchange; ").arg(i);
    const auto form = CreateMessageFormEx(huge, mtError, MsgButtons::OK, mbOK);
    form->show();
    EXPECT_TRUE(screen.contains(form->frameGeometry().topLeft()));
    EXPECT_LE(form->height(), screen.height());
    const QWidget* ok = form->button(mbOK);
    ASSERT_NE(ok, nullptr);
    // A child's geometry is relative to its parent, so it is compared with a rectangle starting at
    // 0,0 and not with the form's place on the screen.
    EXPECT_TRUE(QRect(QPoint(0, 0), form->size()).contains(ok->geometry()));
    const auto* scroll = form->findChild<QScrollArea*>(QStringLiteral("MessageScroll"));
    ASSERT_NE(scroll, nullptr);
    const QLabel* label = form->findChild<QLabel*>(QStringLiteral("Message"));
    ASSERT_NE(label, nullptr);
    EXPECT_GT(label->height(), scroll->height());
    // The box adds line breaks of its own; simplified() turns each run of white space into one
    // space, so only the words are compared.
    EXPECT_EQ(label->text().simplified(), huge.simplified()) << "nothing of it is lost";
    // the end of the text is reached by scrolling
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
}

// The text is wrapped by one rule and shown as wrapped: every line fits the
// label, no line could have taken the first word of the next, and the label
// is as tall as its lines.
TEST(MessageDlgForm, TextIsShownInTheLinesItWasMeasuredIn)
{
    const QString message = QStringLiteral("The record could not be saved because another user changed it "
                                           "while you were editing; reopen it and make your changes again. ")
                                .repeated(6)
                                .trimmed();
    const int halfScreen = QGuiApplication::primaryScreen()->geometry().width() / 2;
    const auto form = CreateMessageFormEx(message, mtWarning, MsgButtons::OK, mbOK);
    const QLabel* label = form->findChild<QLabel*>(QStringLiteral("Message"));
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->wordWrap()) << "the box wraps, the label does not wrap again";
    const QFontMetrics metrics(label->font());
    const QStringList lines = label->text().split(QLatin1Char('\n'));
    // At least three lines are needed for the check of neighbouring lines below to cover more than
    // one pair.
    ASSERT_GT(lines.size(), 2);
    EXPECT_EQ(lines.join(QLatin1Char(' ')).simplified(), message.simplified()) << "no word lost";
    for (qsizetype i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i].toStdString());
        EXPECT_LE(metrics.horizontalAdvance(lines[i]), label->width());
        if (i + 1 < lines.size()) {
            // Rebuilds the line as it would be with the next line's first word added, to prove
            // that the break was not made too early.
            const QString longer = lines[i] + QLatin1Char(' ') + lines[i + 1].section(QLatin1Char(' '), 0, 0);
            // The 2 pixels are tolerance: with half a screen of 960, the longer line must measure
            // more than 958.
            EXPECT_GT(metrics.horizontalAdvance(longer), halfScreen - 2);
        }
    }
    EXPECT_GE(label->height(), lines.size() * metrics.lineSpacing());
}

TEST(MessageDlgForm, TypeGivesCaptionAndIcon)
{
    // A custom box has no caption of its own and takes this name, so it must be set before the
    // forms are created.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Vantorell CRM"));
    struct Case { TMsgDlgType type; QString caption; bool icon; };
    const Case cases[] = {
        {mtWarning, QStringLiteral("Warning"), true},
        {mtError, QStringLiteral("Error"), true},
        {mtInformation, QStringLiteral("Information"), true},
        {mtConfirmation, QStringLiteral("Confirm"), true},
        {mtCustom, QStringLiteral("Vantorell CRM"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        const auto form = CreateMessageFormEx(QStringLiteral("Text & more"), c.type, MsgButtons::OK, mbOK);
        EXPECT_EQ(form->windowTitle(), c.caption);
        EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("Image")) != nullptr, c.icon);
        // The text is shown as it stands, '&' included.
        EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("Message"))->text(), QStringLiteral("Text & more"));
    }
}

// One run of ShowMessageDlg. The act has to end with the box closed, or the call never returns;
// result is the number the call must then give.
struct ShowCase
{
    const char* name;
    TMsgDlgButtons buttons;
    TMsgDlgBtn defaultButton;
    std::function<void(TMessageFormEx&)> act;
    int result;
};

// Runs the real modal call for clicks, keys and closing. Two kinds of closing differ: reject()
// gives 0, while Escape or the close box on a box without buttons gives 2, the result of Cancel.
TEST(ShowMessageDlg, ReturnsTheModalResultOfThePressedButton)
{
    const ShowCase cases[] = {
        {"click No", MsgButtons::YesNo, mbYes, [](TMessageFormEx& f) { f.button(mbNo)->click(); }, 7},
        {"mouse on Retry", MsgButtons::AbortRetryIgnore, mbAbort,
         [](TMessageFormEx& f) { QTest::mouseClick(f.button(mbRetry), Qt::LeftButton); }, 4},
        {"Enter takes the default", MsgButtons::YesNoCancel, mbNo,
         [](TMessageFormEx& f) { QTest::keyClick(&f, Qt::Key_Return); }, 7},
        {"Escape on Yes/No answers No", MsgButtons::YesNo, mbYes,
         [](TMessageFormEx& f) { QTest::keyClick(&f, Qt::Key_Escape); }, 7},
        {"Escape on Yes/No/Cancel answers Cancel", MsgButtons::YesNoCancel, mbNo,
         [](TMessageFormEx& f) { QTest::keyClick(&f, Qt::Key_Escape); }, 2},
        {"Escape on OK answers OK", MsgButtons::OK, mbOK,
         [](TMessageFormEx& f) { QTest::keyClick(&f, Qt::Key_Escape); }, 1},
        {"Escape without a cancel button does nothing", MsgButtons::AbortRetryIgnore, mbRetry,
         [](TMessageFormEx& f) {
             QTest::keyClick(&f, Qt::Key_Escape);
             // Proves that Escape left the box open. The click on Ignore then ends the loop, so
             // the expected 5 can only come from that button.
             EXPECT_TRUE(f.isVisible());
             f.button(mbIgnore)->click();
         },
         5},
        {"closed otherwise", MsgButtons::YesNo, mbYes, [](TMessageFormEx& f) { f.reject(); }, 0},
        {"Escape closes a box without buttons with Cancel's result", 0, mbOK,
         [](TMessageFormEx& f) { QTest::keyClick(&f, Qt::Key_Escape); }, 2},
        {"Escape closes a box with Help alone with Cancel's result", msgButtons({mbHelp}), mbOK,
         [](TMessageFormEx& f) { QTest::keyClick(&f, Qt::Key_Escape); }, 2},
        {"its close box answers Cancel too", 0, mbOK,
         [](TMessageFormEx& f) {
             EXPECT_TRUE(f.windowFlags().testFlag(Qt::WindowCloseButtonHint));
             f.close();
         },
         2},
    };
    for (const ShowCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Queued first, because the next call blocks until the act has closed the box.
        whenShown(c.act);
        EXPECT_EQ(ShowMessageDlg(QStringLiteral("Question?"), mtConfirmation, c.buttons, 0, c.defaultButton),
                  c.result);
    }
}

TEST(ShowMessageDlg, HelpShowsHelpAndKeepsTheBoxOpen)
{
    // Starts at a value other than the 1234 passed below, so a handler that is never called fails
    // the test.
    int shownContext = -1;
    setMessageDlgHelpHandler([&](int context) { shownContext = context; });
    whenShown([](TMessageFormEx& f) {
        // Help calls the handler without ending the modal loop, so OK must still be clicked, and
        // the call returns OK's 1.
        f.button(mbHelp)->click();
        EXPECT_TRUE(f.isVisible());
        f.button(mbOK)->click();
    });
    EXPECT_EQ(ShowMessageDlg(QStringLiteral("Text"), mtError, msgButtons({mbOK, mbHelp}), 1234, mbOK), 1);
    EXPECT_EQ(shownContext, 1234);
    // The handler holds a reference to the local shownContext, so it is removed before that
    // variable goes out of scope.
    setMessageDlgHelpHandler({});
}

TEST(ShowMessageDlg, ShowsTheArrowAndRestoresTheBusyCursor)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Neither the arrow nor the wait cursor, so the check below fails if the action never ran.
    Qt::CursorShape during = Qt::BlankCursor;
    whenShown([&](TMessageFormEx& f) {
        during = QGuiApplication::overrideCursor()->shape();
        f.button(mbOK)->click();
    });
    ShowMessageDlg(QStringLiteral("Text"), mtInformation, MsgButtons::OK, 0, mbOK);
    EXPECT_EQ(during, Qt::ArrowCursor);
    // Fatal, because the next line dereferences the pointer, which is null when no override cursor
    // is left.
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Takes off the wait cursor this test pushed, so the tests that follow start without an
    // override.
    QGuiApplication::restoreOverrideCursor();
}

} // namespace
} // namespace vcrm
