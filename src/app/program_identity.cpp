#include "app/program_identity.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace app {

void SetProgramIdentity() {
    // The window's class is the application name; left alone it would be the name the program
    // was started by (Project1, or routefinder through the link).
    QCoreApplication::setApplicationName(QString::fromLatin1(kDesktopEntryName));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopEntryName));
    QCoreApplication::setApplicationVersion(QStringLiteral(ROUTEFINDER_VERSION));
}

}  // namespace app
