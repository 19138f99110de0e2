#pragma once
// Internal to the Firebird driver: one attachment to a database. Destroying it detaches,
// rolling back whatever transactions are still open.

#include "platform/firebird/FbSession.h"

#include <memory>

namespace fbi {

class FbAttachment : public db::Attachment {
public:
    explicit FbAttachment(std::shared_ptr<FbSession> session) : FSession(std::move(session)) {}
    ~FbAttachment() override;

    std::unique_ptr<db::Transaction> StartTransaction() override;
    void Detach() override;
    bool Connected() const override { return FSession->Connected(); }
    std::unique_ptr<db::EventSubscription> Subscribe(const QString& Event,
                                                     std::function<void()> Fired) override;
    // Deletes the database file and ends the attachment.
    void Drop();

private:
    std::shared_ptr<FbSession> FSession;
};

} // namespace fbi
