#pragma once
// The whole window in a benchmark: opened as the program opens it, on the connection
// MORVANE_CONNECTIONS names.

#include "app/FrmMorvane.h"
#include "platform/controls/TApplication.h"
#include "platform/controls/TDBEdit.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

namespace bench {

// Opens the main window and waits until it shows the first row, a generated database's
// first category (G000000001).
inline void OpenWindow() {
    RegisterMorvaneClasses();
    Application->CreateForm(FormMorvane);
    FormMorvane->ShowForm();
    QWidget* w = FormMorvane->Widget();
    while (!w->windowHandle() || !w->windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    w->repaint();
    if (FormMorvane->DBEdit7->EditWidget()->text().trimmed() != QLatin1String("G000000001")) {
        std::fprintf(stderr, "the window shows '%s', not the first category\n",
                     qPrintable(FormMorvane->DBEdit7->EditWidget()->text()));
        std::_Exit(1);
    }
}

} // namespace bench
