#pragma once
// Internal to the Firebird driver: listening for one named event on an attachment.
// The engine delivers an event's counts on a thread of the client library's; a worker
// thread of the subscription's own queues the request again each time and calls the
// handler when the count went up. A lost connection ends the listening quietly.

#include "platform/data/DbDriver.h"

#include <memory>

namespace Firebird {
class IAttachment;
}

namespace fbi {

std::unique_ptr<db::EventSubscription> SubscribeEvent(Firebird::IAttachment* Attachment,
                                                      const QString& Event,
                                                      std::function<void()> Fired);

} // namespace fbi
