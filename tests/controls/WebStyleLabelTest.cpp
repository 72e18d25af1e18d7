#include "controls/TWebStyleLabel.h"
#include "controls/ControlsTestUtil.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace vcrm {
namespace {

void enter(QWidget& w)
{
    QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&w, &event);
}

void leave(QWidget& w)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(&w, &event);
}

TEST(WebStyleLabel, AutoSizeFollowsTheCaption)
{
    TWebStyleLabel label;
    label.setAutoSize(true);
    const QFontMetrics metrics(label.font());
    // An empty caption is one blank wide and one line high, plus the margins.
    EXPECT_EQ(label.size(), QSize(metrics.horizontalAdvance(QLatin1Char(' ')) + 2, metrics.height() + 5));

    label.setCaption(QStringLiteral("Add a new company"));
    // Measured text may round its fractional advance up by a pixel.
    EXPECT_NEAR(label.width(), metrics.horizontalAdvance(QStringLiteral("Add a new company")) + 2, 1);
    EXPECT_EQ(label.height(), metrics.height() + 5);

    label.setAutoSize(false);
    label.resize(300, 40);
    EXPECT_EQ(label.size(), QSize(300, 40));
}

// Counts the layout requests a widget receives.
class LayoutRequests : public QObject
{
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            ++count;
        return false;
    }
};

// A wrapping, self-sizing link inside a layout (as on the section panels and
// the home page) once asked for a new layout pass from every pass, keeping a
// core busy for as long as it was shown.
TEST(WebStyleLabel, ALaidOutLabelLetsItsLayoutSettle)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* label = new TWebStyleLabel;
    label->setWordWrap(true);
    label->setAutoSize(true);
    label->setCaption(QStringLiteral("Customize content of the page"));
    layout->addWidget(label);
    layout->addStretch();
    window.resize(60, 300);
    ASSERT_TRUE(test::showActive(window));

    LayoutRequests requests;
    window.installEventFilter(&requests);
    window.resize(240, 300);
    // The resize lays the window out once; after that nothing asks again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.size() == QSize(240, 300) && label->width() > 100; }, 10000));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::sendPostedEvents();
    const int afterResize = requests.count;
    EXPECT_LE(afterResize, 1);
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(requests.count, afterResize);
    // The layout gave the label its width, and its height fits the caption.
    EXPECT_EQ(label->height(), label->heightForWidth(label->width()));
}

TEST(WebStyleLabel, HoverChangesTheColourAndLeavingRestoresTheWholeFont)
{
    QWidget window;
    auto* label = new TWebStyleLabel(&window);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setFontColor(0x000080);
    label->loaded();
    QFont big = bold;
    big.setPointSize(bold.pointSize() + 6);
    big.setBold(false);
    label->setActiveFont(WebFont{big, 0xB0602A});

    enter(*label);
    EXPECT_EQ(label->fontColor(), 0xB0602A);
    EXPECT_TRUE(label->font().bold());
    EXPECT_EQ(label->font().pointSize(), bold.pointSize());

    leave(*label);
    EXPECT_EQ(label->fontColor(), 0x000080);
    EXPECT_EQ(label->font(), bold);
}

TEST(WebStyleLabel, BackgroundStartsAsTheWindowColour)
{
    QWidget window;
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(0xF7, 0xF7, 0xEF));
    window.setPalette(palette);
    TWebStyleLabel label(&window);
    EXPECT_EQ(label.color(), 0xEFF7F7);
    TWebStyleLabel orphan;
    EXPECT_EQ(orphan.color(), WinColors::BtnFace);
}

TEST(WebStyleLabel, ColouredFontGetsATwoColourFocusFrame)
{
    QWidget window;
    window.resize(200, 60);
    auto* label = new TWebStyleLabel(&window);
    label->setGeometry(10, 10, 150, 30);
    label->setCaption(QStringLiteral("Report"));
    label->setColor(WinColors::White);
    label->setFontColor(0x0000FF); // red
    ASSERT_TRUE(test::showActive(window));
    label->setFocus();
    ASSERT_TRUE(label->hasFocus());
    const QImage image = test::render(*label);
    // The frame runs along the text's top edge minus one, inside the label.
    const QRect frameArea(0, 0, 150, 30);
    EXPECT_TRUE(test::containsColor(image, frameArea, QColor(255, 0, 0)));
    EXPECT_TRUE(test::containsColor(image, frameArea, QColor(0, 255, 255))); // red xor white

    label->setFontColor(WinColors::WindowText);
    const QImage plain = test::render(*label);
    EXPECT_FALSE(test::containsColor(plain, frameArea, QColor(0, 255, 255)));
}

TEST(WebStyleLabel, DisabledCaptionIsEmbossed)
{
    TWebStyleLabel label;
    label.setCaption(QStringLiteral("MMMM"));
    label.setColor(0x808080);
    label.setEnabled(false);
    label.resize(75, 25);
    const QImage image = test::render(label);
    // The highlight copy peeks out below and right of the shadow copy
    // (smoothed edges: look for pixels near the highlight's brightness).
    bool highlight = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            highlight = highlight || qGray(image.pixel(x, y)) > qGray(colorFromWin(WinColors::BtnHighlight).rgb()) - 16;
    EXPECT_TRUE(highlight);
    EXPECT_TRUE(test::containsColor(image, label.rect(), colorFromWin(WinColors::BtnShadow)));
}

} // namespace
} // namespace vcrm
