// The program's entry: the application object, the database driver, the main window.

#include "app/FrmMorvane.h"
#include "platform/controls/TApplication.h"
#include "platform/firebird/FirebirdDriver.h"

int main(int argc, char** argv) {
    TApplication App(argc, argv);
    RegisterFirebirdDriver();
    return RunMorvane(App);
}
