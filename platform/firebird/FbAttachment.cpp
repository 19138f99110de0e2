#include "platform/firebird/FbAttachment.h"

#include "platform/firebird/FbTransaction.h"

namespace fbi {

FbAttachment::~FbAttachment() { FSession->Detach(); }

std::unique_ptr<db::Transaction> FbAttachment::StartTransaction() {
    try {
        Status st;
        return std::make_unique<FbTransaction>(FSession, FSession->StartTransaction(st));
    } catch (const Firebird::FbException& e) {
        FSession->Fail(e);
    }
}

void FbAttachment::Detach() { FSession->Detach(); }

} // namespace fbi
