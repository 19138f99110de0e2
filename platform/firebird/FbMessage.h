#pragma once
// Internal to the Firebird driver: the layouts of the messages exchanged with a
// prepared statement. The output layout asks the engine for each text column in the
// column's own character set where the driver has its codec (FbCharset.h), so its
// bytes come as stored, with no conversion; other text as UTF-8, numbers and dates as
// their UTF-8 text. The input message sends each parameter as a VARCHAR: UTF-8 text as
// UTF-8 (the engine converts it to the column's set; for a NONE column the driver
// encodes it in the connection's code page), bytes with a codec in that codec's set.

#include "platform/firebird/FbApi.h"

#include <vector>

namespace fbi {

class FbSession;

class OutputLayout {
public:
    // Builds the layout for what the statement describes, looking up the declared
    // character set of table columns through `tra`. Throws FbException, or DbError for
    // a column the driver cannot deliver as text (BLOB).
    OutputLayout(Status& status, Firebird::IMessageMetadata* described, FbSession& session,
                 Firebird::ITransaction* tra);
    ~OutputLayout();
    OutputLayout(const OutputLayout&) = delete;
    OutputLayout& operator=(const OutputLayout&) = delete;

    Firebird::IMessageMetadata* Metadata() const { return FMetadata; }
    unsigned MessageLength() const { return FMessageLength; }
    const std::vector<db::ColumnInfo>& Columns() const { return FColumns; }
    // The value of `column` in a fetched message. A CHAR value is cut to its declared
    // number of characters, then stripped of trailing blanks when trimChar is set.
    db::ValueView Value(const unsigned char* message, int column, bool trimChar) const;

private:
    struct Slot {
        unsigned offset = 0;
        unsigned nullOffset = 0;
        unsigned length = 0; // bytes
        bool fixed = false;  // CHAR: padded to `length`
        int charLength = 0;
        const db::TextCodec* codec = nullptr; // counts the characters of a CHAR value
    };
    Firebird::IMessageMetadata* FMetadata = nullptr;
    unsigned FMessageLength = 0;
    std::vector<Slot> FSlots;
    std::vector<db::ColumnInfo> FColumns;
};

// How a prepared statement takes its parameters: each text parameter as a VARCHAR of
// UTF-8 (NONE for a NONE column), the others as UTF-8 text, with room for the longest
// value its column can hold, so one layout serves every run whose values fit it.
class InputLayout {
public:
    InputLayout(Status& status, Firebird::IStatement* statement);
    ~InputLayout();
    InputLayout(const InputLayout&) = delete;
    InputLayout& operator=(const InputLayout&) = delete;

    unsigned Count() const { return unsigned(FSlots.size()); }
    // The character set parameter `i` is sent in when given as UTF-8 text.
    unsigned Charset(unsigned i) const { return FSlots[i].charset; }
    // The most characters parameter `i` takes (0: not text).
    int Chars(unsigned i) const { return FSlots[i].chars; }
    // Every value fits its slot: the same character set, and room enough.
    bool Fits(const std::vector<db::Param>& params, const std::vector<unsigned>& charsets) const;
    Firebird::IMessageMetadata* Metadata() const { return FMetadata; }
    unsigned MessageLength() const { return FMessageLength; }
    void Fill(unsigned char* message, const std::vector<db::Param>& params) const;

private:
    struct Slot {
        unsigned offset = 0;
        unsigned nullOffset = 0;
        unsigned capacity = 0;
        unsigned charset = 0;
        int chars = 0;
    };
    Firebird::IMessageMetadata* FMetadata = nullptr;
    unsigned FMessageLength = 0;
    std::vector<Slot> FSlots;
};

// The parameters of one run.
class InputMessage {
public:
    // Uses `layout` when the values fit it; otherwise lays them out exactly as they
    // are, so that the engine itself reports a value too long for its column. Text for
    // a NONE parameter is encoded by `noneCodec`. Fails with DbError when the count
    // differs from the statement's parameters, a value is longer than a VARCHAR can
    // carry, or text holds a character the code page cannot.
    InputMessage(Status& status, const InputLayout& layout, const std::vector<db::Param>& params,
                 const db::TextCodec* noneCodec);
    ~InputMessage();
    InputMessage(const InputMessage&) = delete;
    InputMessage& operator=(const InputMessage&) = delete;

    Firebird::IMessageMetadata* Metadata() const { return FMetadata; }
    void* Buffer() { return FBuffer.empty() ? nullptr : FBuffer.data(); }

private:
    Firebird::IMessageMetadata* FMetadata = nullptr; // borrowed from the layout, or FOwned
    Firebird::IMessageMetadata* FOwned = nullptr;
    std::vector<unsigned char> FBuffer;
};

} // namespace fbi
