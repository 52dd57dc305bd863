// The main of the test programs without widgets that need Qt's event loop
// (a program run and waited for): one QCoreApplication for every test.

#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
