#include <QApplication>
#include <QLoggingCategory>

#include <gtest/gtest.h>

// Every test executable runs with a real, offscreen QApplication so widget and
// model tests need no display.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vcrm-tests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
