/*
 * An owed update and a queued event are tracked by separate flags, so an event arriving after an
 * early Flush finds nothing left to run.
 */
#include "platform/controls/TDeferredUpdate.h"

#include "platform/controls/TApplication.h"

#include <QCoreApplication>
#include <QEvent>

namespace {
const QEvent::Type kUpdateEvent = QEvent::Type(QEvent::registerEventType());
} // namespace

TDeferredUpdate::TDeferredUpdate(QObject* Owner, std::function<void()> Update)
    : QObject(Owner), FUpdate(std::move(Update)) {}

void TDeferredUpdate::Request() {
    FRequested = true;
    if (FPosted) return;
    FPosted = true;
    QCoreApplication::postEvent(this, new QEvent(kUpdateEvent), Qt::HighEventPriority);
}

void TDeferredUpdate::Flush() {
    if (!FRequested) return;
    // Cleared before the call, so a Request made inside FUpdate stays outstanding.
    FRequested = false;
    FUpdate();
}

void TDeferredUpdate::customEvent(QEvent* Event) {
    if (Event->type() != kUpdateEvent) return;
    FPosted = false;
    CallGuarded([this] { Flush(); });
}
