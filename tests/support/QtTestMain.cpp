// main() for tests that need a running QApplication (windows, timers, events).
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Windows are real but never reach a screen in tests.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
