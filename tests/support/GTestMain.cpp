// main() of a GoogleTest program whose tests need Qt: the private home, then one application
// object for the whole run (as a QtTest program has).
#include "tests/support/TestHome.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    TestHome home;
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
