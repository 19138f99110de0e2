// The program's entry: the application object, the database driver, the main window.

#include "app/FrmMorvane.h"
#include "platform/controls/TApplication.h"
#include "platform/firebird/FirebirdDriver.h"

#include <QGuiApplication>

int main(int argc, char** argv) {
    TApplication App(argc, argv);
    // Desktops match the window to the installed morvane.desktop (its name and icon).
    QGuiApplication::setDesktopFileName(QStringLiteral("morvane"));
    RegisterFirebirdDriver();
    return RunMorvane(App);
}
