#pragma once
// Internal to the Firebird driver: listening for one named event on an attachment.
// The engine delivers an event's counts on a thread of the client library's; a worker
// of the subscription's own (background::Start) queues the request again each time and calls the
// handler when the count went up. A lost connection ends the listening quietly
// (Listening() turns false).

#include "platform/data/DbDriver.h"

#include <functional>
#include <memory>

namespace Firebird {
class IAttachment;
}

namespace fbi {

// Keep holds what the client library may still call after the subscription ended, until
// the attachment is detached.
std::unique_ptr<db::EventSubscription>
SubscribeEvent(Firebird::IAttachment* Attachment, const QString& Event, std::function<void()> Fired,
               std::function<void(std::shared_ptr<void>)> Keep);

} // namespace fbi
