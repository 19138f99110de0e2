// The program's entry: the application object, the database driver, the main window.

#include "app/AppIcon.h"
#include "app/FrmMorvane.h"
#include "app/Translations.h"
#include "platform/controls/TApplication.h"
#include "platform/firebird/FirebirdDriver.h"

#include <QGuiApplication>

int main(int argc, char** argv) {
    TApplication App(argc, argv);
    // A few seconds after SIGTERM, a closed window or a lost display, the process is gone,
    // and with it the embedded database engine's locks.
    App.SetEndingDeadline(4);
    // Desktops match the window to the installed morvane.desktop (its name and icon).
    QGuiApplication::setDesktopFileName(QStringLiteral("morvane"));
    InstallMorvaneIcon();
    InstallMorvaneTranslations();
    RegisterFirebirdDriver();
    return App.End(RunMorvane(App));
}
