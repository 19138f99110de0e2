#include "platform/firebird/FbAttachment.h"

#include "platform/firebird/FbTransaction.h"

namespace fbi {

FbAttachment::~FbAttachment() {
    FSession->Detach();
}

std::unique_ptr<db::Transaction> FbAttachment::StartTransaction() {
    try {
        Status st;
        return std::make_unique<FbTransaction>(FSession, FSession->StartTransaction(st));
    } catch (const Firebird::FbException& e) {
        FSession->Fail(e);
    }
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
        FSession->Forget();
    } catch (const Firebird::FbException& e) {
        FSession->Fail(e);
    }
}

} // namespace fbi
