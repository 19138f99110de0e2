#pragma once
// Internal to the Firebird driver: a forward-only result set delivering each column's
// bytes. Rows are fetched from the client library in batches, each batch in one call
// through the session's call waiter (FbSession::Blocking), so a server that stops
// answering while rows arrive brings up the program's waiting box instead of freezing
// the window, without a thread hand-off per row. A batch starts small (a one-row read
// stays cheap) and grows up to kBatchBytes. A failure while fetching a batch fails the
// Fetch that asked for it; rows of that batch are not delivered. A value view points
// into the batch and is valid until the next Fetch.

#include "platform/firebird/FbMessage.h"
#include "platform/firebird/FbSession.h"

#include <memory>

namespace fbi {

class FbCursor : public db::Cursor {
public:
    FbCursor(std::shared_ptr<FbSession> session, std::shared_ptr<CursorState> state,
             std::shared_ptr<const OutputLayout> layout);
    ~FbCursor() override;

    const std::vector<db::ColumnInfo>& Columns() const override { return FLayout->Columns(); }
    bool Fetch() override;
    db::ValueView Value(int column) const override;
    void Close() override;

    static constexpr size_t kBatchBytes = 256 * 1024;
    static constexpr size_t kFirstBatchRows = 16;

private:
    // Fetches the next batch; false when the result set had no more rows.
    bool FetchBatch();

    std::shared_ptr<FbSession> FSession;
    std::shared_ptr<CursorState> FState;
    std::shared_ptr<const OutputLayout> FLayout;
    size_t FStride = 0;   // bytes from one row of the batch to the next (aligned)
    size_t FCapacity = 0; // rows the batch buffer holds
    std::unique_ptr<unsigned char[]> FBatch;
    size_t FRows = 0;                    // rows in the batch
    size_t FNext = 0;                    // the batch row the next Fetch delivers
    bool FExhausted = false;             // the result set has delivered its last row
    const unsigned char* FRow = nullptr; // the current row, or none
    bool FTrimChar = false;
};

} // namespace fbi
