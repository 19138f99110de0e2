#pragma once
// Internal to the Firebird driver: the layouts of the messages exchanged with a
// prepared statement. Every value travels as UTF-8 text: the output layout asks the
// engine to deliver each column as UTF-8 CHAR/VARCHAR (numbers and dates as their text),
// the input message sends each parameter as a UTF-8 VARCHAR and lets the engine convert
// it to the column's type and character set.

#include "platform/firebird/FbApi.h"

#include <vector>

namespace fbi {

class OutputLayout {
public:
    // Builds the UTF-8 layout for what the statement describes. Throws FbException, or
    // DbError for a column the driver cannot deliver as text (BLOB).
    OutputLayout(Status& status, Firebird::IMessageMetadata* described);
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
    };
    Firebird::IMessageMetadata* FMetadata = nullptr;
    unsigned FMessageLength = 0;
    std::vector<Slot> FSlots;
    std::vector<db::ColumnInfo> FColumns;
};

// How a prepared statement takes its parameters: each as a UTF-8 VARCHAR with room
// for the longest value its column can hold, so one layout serves every run.
class InputLayout {
public:
    InputLayout(Status& status, Firebird::IStatement* statement);
    ~InputLayout();
    InputLayout(const InputLayout&) = delete;
    InputLayout& operator=(const InputLayout&) = delete;

    unsigned Count() const { return unsigned(FSlots.size()); }
    // Every value fits its slot.
    bool Fits(const std::vector<db::Param>& params) const;
    Firebird::IMessageMetadata* Metadata() const { return FMetadata; }
    unsigned MessageLength() const { return FMessageLength; }
    void Fill(unsigned char* message, const std::vector<db::Param>& params) const;

private:
    struct Slot {
        unsigned offset = 0;
        unsigned nullOffset = 0;
        unsigned capacity = 0;
    };
    Firebird::IMessageMetadata* FMetadata = nullptr;
    unsigned FMessageLength = 0;
    std::vector<Slot> FSlots;
};

// The parameters of one run.
class InputMessage {
public:
    // Uses `layout` when the values fit it; otherwise lays them out exactly as they
    // are, so that the engine itself reports a value too long for its column. Fails
    // with DbError when the count differs from the statement's parameters or a value
    // is longer than a VARCHAR can carry.
    InputMessage(Status& status, const InputLayout& layout, const std::vector<db::Param>& params);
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
