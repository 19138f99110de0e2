#pragma once
// Shared by the button kit's tests: a form-like owner with a shown panel for the
// buttons, an in-memory client dataset of tax categories and its data source; and a
// dialog handler that answers every message box at once and records it.

#include "dbbuttons/DBSBtn.h"
#include "platform/classes/TComponent.h"
#include "platform/controls/Dialogs.h"
#include "platform/controls/TPanel.h"
#include "platform/controls/TTimer.h"
#include "platform/data/TClientDataSet.h"
#include "platform/data/TDataSource.h"
#include "platform/data/TField.h"
#include "tests/DialogKit.h"
#include "tests/data/DataTestKit.h"

#include <QApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QStringList>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

// The data tests' in-memory categories (CDS with CODE and NAME, rows "R1".."Rn",
// current on the first; DS on it) plus Panel, shown, for the buttons.
struct TButtonBench : CategoryData {
    TPanel* panel = nullptr;

    explicit TButtonBench(int Rows = 5) : CategoryData(Rows) {
        panel = new TPanel(owner.get());
        panel->SetName(QStringLiteral("Panel"));
        panel->SetBounds(0, 0, 400, 40);
        panel->Widget()->show();
        // Painting (which pauses a held button's repetition) needs an exposed window.
        if (!QTest::qWaitForWindowExposed(panel->Widget())) qWarning("the panel was not exposed");
    }

    // A button of that type on the panel, linked to DS unless Linked is false.
    TDBSpeedButton* Button(TDBButtonType Type, bool Linked = true) {
        auto* b = new TDBSpeedButton(owner.get());
        b->SetBounds(panel->ControlCount() * 30, 0, 25, 25);
        b->SetParent(panel);
        b->SetDataButtonType(Type);
        if (Linked) b->SetDataSource(ds);
        return b;
    }
};

// The repeat timer a button owns while its mouse button is held; nullptr when none.
inline TTimer* RepeatTimerOf(TComponent* Button) {
    for (int i = 0; i < Button->ComponentCount(); ++i)
        if (auto* t = qobject_cast<TTimer*>(Button->Components(i))) return t;
    return nullptr;
}

// Runs F inside an event loop of its own, as a modal dialog's runs what arrives
// while it is open, and returns when F has run and the loop has handled what F left
// queued (deferred deletions included).
template <class F> void InNestedEventLoop(F&& Function) {
    QEventLoop loop;
    QMetaObject::invokeMethod(
        &loop,
        [&] {
            Function();
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    loop.exec();
}

// Frees objects whose deletion was deferred (a timer freed from its own handler).
inline void ProcessDeferredDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A mouse move with buttons held: QTest's own moves carry no buttons.
inline void MoveHeld(QWidget* W, QPoint P, Qt::MouseButtons Buttons = Qt::LeftButton) {
    QMouseEvent e(QEvent::MouseMove, QPointF(P), W->mapToGlobal(QPointF(P)), Qt::NoButton, Buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(W, &e);
}
