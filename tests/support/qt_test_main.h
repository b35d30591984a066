// main() for the QtTest executables: real widgets on the offscreen platform, unless the
// environment has chosen another platform. Brings the printers, so a failed QCOMPARE of standard
// strings shows their text.
#pragma once

#include <QApplication>
#include <QtTest>

#include "support/qt_printers.h"

#define ROUTEFINDER_QTEST_MAIN(TestClass)                   \
    int main(int argc, char** argv) {                       \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) \
            qputenv("QT_QPA_PLATFORM", "offscreen");        \
        QApplication app(argc, argv);                       \
        TestClass test;                                     \
        return QTest::qExec(&test, argc, argv);             \
    }
