/*
 * Passes the work of one database attachment on to its shared session, which is also handed to the
 * transactions started here. Client library errors in starting or dropping go to the session's
 * Fail.
 */
#include "platform/firebird/FbAttachment.h"

#include "platform/firebird/FbEvents.h"

#include "platform/firebird/FbTransaction.h"

namespace fbi {

FbAttachment::~FbAttachment() {
    FSession->Detach();
}

std::unique_ptr<db::Transaction> FbAttachment::StartTransaction() {
    std::shared_ptr<TransactionState> state;
    FSession->Blocking([&] {
        try {
            Status st;
            state = FSession->StartTransaction(st);
        } catch (const Firebird::FbException& e) {
            FSession->Fail(e);
        }
    });
    return std::make_unique<FbTransaction>(FSession, std::move(state));
}

std::unique_ptr<db::EventSubscription> FbAttachment::Subscribe(const QString& Event,
                                                               std::function<void()> Fired) {
    // The callback holds its own reference, so the session object lives at least as long as the
    // callback does.
    return SubscribeEvent(FSession->Attachment(), Event, std::move(Fired),
                          [session = FSession](std::shared_ptr<void> Object) {
                              session->KeepUntilDetached(std::move(Object));
                          });
}

void FbAttachment::Detach() {
    FSession->Detach();
}

} // namespace fbi

namespace fbi {

void FbAttachment::Drop() {
    Firebird::IAttachment* att = FSession->Attachment();
    FSession->EndWork();
    try {
        Status st;
        att->dropDatabase(&st); // releases on success
        // Reached only after a successful drop, which has already released the interface; a throw
        // skips it.
        FSession->Forget();
    } catch (const Firebird::FbException& e) {
        FSession->Fail(e);
    }
}

} // namespace fbi
