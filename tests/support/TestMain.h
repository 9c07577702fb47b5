#pragma once

#include "tests/support/TestHome.h"

#include <QApplication>
#include <QTest>

// main() of a QtTest program: the private home, then one application object for the whole run.
#define ORVANE_QTEST_MAIN(TestClass)                                                               \
    int main(int argc, char** argv) {                                                              \
        TestHome home;                                                                             \
        QApplication app(argc, argv);                                                              \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
