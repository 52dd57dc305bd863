// The main of the test programs that need widgets: Qt's offscreen platform
// unless the caller chose another, the window's font as the program gets it,
// and one QApplication for every test.

#include "app/Fonts.h"

#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    app::provideTahoma();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
