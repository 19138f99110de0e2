/*
 * Delivers a result set row by row out of a buffer of raw engine messages. Fetch steps FRow
 * through the buffer and has FetchBatch refill it when it runs out; Value reads the current row's
 * columns through the shared OutputLayout. The result set itself sits in the shared CursorState,
 * so Fetch looks there each time before it goes on.
 */
#include "platform/firebird/FbCursor.h"

#include "platform/firebird/FbConsts.h"

#include <algorithm>

namespace fbi {

using namespace Firebird;

// The stride is the message length rounded up to a multiple of 8: 13 gives 16, and 0 gives 8, so
// FetchBatch can divide by it.
FbCursor::FbCursor(std::shared_ptr<FbSession> session, std::shared_ptr<CursorState> state,
                   std::shared_ptr<const OutputLayout> layout)
    : FSession(std::move(session)), FState(std::move(state)), FLayout(std::move(layout)),
      // Rows of the batch stay aligned as the message layout expects of its buffer.
      FStride((std::max<size_t>(FLayout->MessageLength(), 1) + 7) & ~size_t(7)),
      FTrimChar(FSession->Params().trimChar) {}

FbCursor::~FbCursor() {
    Close();
}

bool FbCursor::Fetch() {
    FRow = nullptr;
    if (!FState->resultSet) throw DriverError(db::DbError::Kind::Other, FbConsts::SResultClosed);
    if (FNext == FRows && (FExhausted || !FetchBatch())) return false;
    FRow = FBatch.get() + FNext++ * FStride;
    return true;
}

bool FbCursor::FetchBatch() {
    FRows = FNext = 0;
    // Twice the rows of the last batch, up to the bytes allowed; the first batch is small.
    const size_t most = std::max<size_t>(1, kBatchBytes / FStride);
    // With a stride of 100 the batches run 16, 32, 64 and so on to 2048 rows, then stay at 2621.
    const size_t want = std::min(most, FCapacity == 0 ? kFirstBatchRows : FCapacity * 2);
    if (want > FCapacity) {
        FBatch.reset(new unsigned char[want * FStride]);
        FCapacity = want;
    }
    IResultSet* rs = FState->resultSet;
    size_t rows = 0;
    FSession->Blocking([&] {
        try {
            Status st;
            while (rows < want) {
                if (rs->fetchNext(&st, FBatch.get() + rows * FStride) != IStatus::RESULT_OK) {
                    // Remembered so that Fetch, after delivering the rows already read, does not
                    // ask past the end.
                    FExhausted = true;
                    break;
                }
                ++rows;
            }
        } catch (const FbException& e) {
            FSession->Fail(e);
        }
    });
    FRows = rows;
    return FRows > 0;
}

db::ValueView FbCursor::Value(int column) const {
    if (!FRow) return {};
    return FLayout->Value(FRow, column, FTrimChar);
}

void FbCursor::Close() {
    FRow = nullptr;
    FRows = FNext = 0;
    FState->Close();
}

} // namespace fbi
