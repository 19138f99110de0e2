#include "platform/firebird/FbCursor.h"

namespace fbi {

using namespace Firebird;

FbCursor::FbCursor(std::shared_ptr<FbSession> session, std::shared_ptr<CursorState> state,
                   std::unique_ptr<OutputLayout> layout)
    : FSession(std::move(session)), FState(std::move(state)), FLayout(std::move(layout)),
      FRow(FLayout->MessageLength(), 0), FTrimChar(FSession->Params().trimChar) {}

FbCursor::~FbCursor() {
    Close();
}

bool FbCursor::Fetch() {
    FOnRow = false;
    if (!FState->resultSet)
        throw db::DbError(db::DbError::Kind::Other,
                          QStringLiteral("The query's result is closed (its transaction ended)"));
    try {
        Status st;
        FOnRow = FState->resultSet->fetchNext(&st, FRow.data()) == IStatus::RESULT_OK;
    } catch (const FbException& e) {
        FSession->Fail(e);
    }
    return FOnRow;
}

db::ValueView FbCursor::Value(int column) const {
    if (!FOnRow) return {};
    return FLayout->Value(FRow.data(), column, FTrimChar);
}

void FbCursor::Close() {
    FOnRow = false;
    FState->Close();
}

} // namespace fbi
