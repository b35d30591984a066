// The running program and its desktop entry name the same program: the entry's file name is the
// desktop file name the window reports, and its StartupWMClass the window's class.
#include "app/program_identity.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QtTest>

#include "support/qt_test_main.h"

class ProgramIdentityTest : public QObject {
    Q_OBJECT

    static QString EntryKey(const QByteArray& entry, const QByteArray& key) {
        for (const QByteArray& line : entry.split('\n')) {
            if (line.startsWith(key + '=')) return QString::fromUtf8(line.mid(key.size() + 1));
        }
        return {};
    }

  private slots:
    void WindowIsNamedAfterItsDesktopEntry() {
        QFile file(QStringLiteral(ROUTEFINDER_DESKTOP_ENTRY));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        const QByteArray entry = file.readAll();

        app::SetProgramIdentity();

        QCOMPARE(QGuiApplication::desktopFileName(), QFileInfo(file).completeBaseName());
        QCOMPARE(QCoreApplication::applicationName(), EntryKey(entry, "StartupWMClass"));
        QCOMPARE(EntryKey(entry, "Icon"), QGuiApplication::desktopFileName());
    }
};

ROUTEFINDER_QTEST_MAIN(ProgramIdentityTest)
#include "program_identity_test.moc"
