#pragma once
// Internal to the Firebird driver: a forward-only result set delivering UTF-8 text
// values. A value view points into the row buffer and is valid until the next Fetch.

#include "platform/firebird/FbMessage.h"
#include "platform/firebird/FbSession.h"

#include <memory>

namespace fbi {

class FbCursor : public db::Cursor {
public:
    FbCursor(std::shared_ptr<FbSession> session, std::shared_ptr<CursorState> state,
             std::unique_ptr<OutputLayout> layout);
    ~FbCursor() override;

    const std::vector<db::ColumnInfo>& Columns() const override { return FLayout->Columns(); }
    bool Fetch() override;
    db::ValueView Value(int column) const override;
    void Close() override;

private:
    std::shared_ptr<FbSession> FSession;
    std::shared_ptr<CursorState> FState;
    std::unique_ptr<OutputLayout> FLayout;
    std::vector<unsigned char> FRow;
    bool FOnRow = false;
    bool FTrimChar = false;
};

} // namespace fbi
