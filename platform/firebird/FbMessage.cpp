#include "platform/firebird/FbMessage.h"

#include <algorithm>
#include <cstring>

namespace fbi {

using namespace Firebird;

namespace {

// Numbers, dates and booleans come back as their text; this is room enough for any.
constexpr unsigned kOtherTextLength = 64;
// The longest VARCHAR a message can carry.
constexpr size_t kMaxVarchar = 32765;

// Bytes taken by the first `chars` UTF-8 characters of p[0..bytes).
int Utf8Prefix(const char* p, int bytes, int chars) {
    int i = 0;
    int n = 0;
    for (; i < bytes; ++i) {
        if ((static_cast<unsigned char>(p[i]) & 0xC0u) != 0x80u) {
            if (n == chars) break;
            ++n;
        }
    }
    return i;
}

} // namespace

OutputLayout::OutputLayout(Status& st, IMessageMetadata* described) {
    const unsigned count = described->getCount(&st);
    Released<IMetadataBuilder> builder{described->getBuilder(&st)};
    FSlots.resize(count);
    FColumns.resize(count);
    for (unsigned i = 0; i < count; ++i) {
        const unsigned type = described->getType(&st, i) & ~1u;
        db::ColumnInfo& info = FColumns[i];
        info.name = QString::fromUtf8(described->getAlias(&st, i));
        info.nullable = described->isNullable(&st, i);
        switch (type) {
        case SQL_TEXT:
        case SQL_VARYING: {
            const unsigned bytes = described->getLength(&st, i);
            const unsigned chars = bytes / MaxBytesPerChar(described->getCharSet(&st, i));
            info.charLength = int(chars);
            info.fixedLength = type == SQL_TEXT;
            FSlots[i].fixed = type == SQL_TEXT;
            FSlots[i].charLength = int(chars);
            builder.p->setType(&st, i, type);
            builder.p->setCharSet(&st, i, CS_UTF8);
            builder.p->setLength(&st, i, std::max(chars, 1u) * MaxBytesPerChar(CS_UTF8));
            break;
        }
        case SQL_BLOB:
        case SQL_ARRAY:
            throw db::DbError(db::DbError::Kind::Other,
                              QStringLiteral("Column %1 is a BLOB or array, which this program "
                                             "cannot read")
                                  .arg(info.name));
        default:
            builder.p->setType(&st, i, SQL_VARYING);
            builder.p->setSubType(&st, i, 0);
            builder.p->setScale(&st, i, 0);
            builder.p->setCharSet(&st, i, CS_UTF8);
            builder.p->setLength(&st, i, kOtherTextLength);
            break;
        }
    }
    FMetadata = builder.p->getMetadata(&st);
    FMessageLength = FMetadata->getMessageLength(&st);
    for (unsigned i = 0; i < count; ++i) {
        FSlots[i].offset = FMetadata->getOffset(&st, i);
        FSlots[i].nullOffset = FMetadata->getNullOffset(&st, i);
        FSlots[i].length = FMetadata->getLength(&st, i);
    }
}

OutputLayout::~OutputLayout() {
    if (FMetadata) FMetadata->release();
}

db::ValueView OutputLayout::Value(const unsigned char* message, int column, bool trimChar) const {
    const Slot& slot = FSlots.at(size_t(column));
    db::ValueView v;
    if (*reinterpret_cast<const ISC_SHORT*>(message + slot.nullOffset) != 0) return v;
    v.null = false;
    if (slot.fixed) {
        v.data = reinterpret_cast<const char*>(message + slot.offset);
        // The engine pads a UTF-8 CHAR(n) to 4n bytes; the value is its first n characters.
        v.size = Utf8Prefix(v.data, int(slot.length), slot.charLength);
        if (trimChar)
            while (v.size > 0 && v.data[v.size - 1] == ' ')
                --v.size;
    } else {
        ISC_USHORT length;
        std::memcpy(&length, message + slot.offset, sizeof length);
        v.data = reinterpret_cast<const char*>(message + slot.offset + sizeof length);
        v.size = length;
    }
    return v;
}

namespace {

// Writes one parameter into its slots of a message.
void Put(unsigned char* message, unsigned offset, unsigned nullOffset, const db::Param& p) {
    const ISC_SHORT nullFlag = p.null ? -1 : 0;
    std::memcpy(message + nullOffset, &nullFlag, sizeof nullFlag);
    if (p.null) return;
    const ISC_USHORT length = ISC_USHORT(p.text.size());
    std::memcpy(message + offset, &length, sizeof length);
    std::memcpy(message + offset + sizeof length, p.text.constData(), length);
}

} // namespace

InputLayout::InputLayout(Status& st, IStatement* statement) {
    Released<IMessageMetadata> described{statement->getInputMetadata(&st)};
    const unsigned count = described.p->getCount(&st);
    FSlots.resize(count);
    if (count == 0) return;
    Released<IMetadataBuilder> builder{Master()->getMetadataBuilder(&st, count)};
    for (unsigned i = 0; i < count; ++i) {
        const unsigned type = described.p->getType(&st, i) & ~1u;
        unsigned capacity = kOtherTextLength;
        if (type == SQL_TEXT || type == SQL_VARYING)
            capacity = described.p->getLength(&st, i) /
                       MaxBytesPerChar(described.p->getCharSet(&st, i)) * MaxBytesPerChar(CS_UTF8);
        capacity = std::clamp<unsigned>(capacity, 1u, unsigned(kMaxVarchar));
        FSlots[i].capacity = capacity;
        builder.p->setType(&st, i, SQL_VARYING);
        builder.p->setCharSet(&st, i, CS_UTF8);
        builder.p->setLength(&st, i, capacity);
    }
    FMetadata = builder.p->getMetadata(&st);
    FMessageLength = FMetadata->getMessageLength(&st);
    for (unsigned i = 0; i < count; ++i) {
        FSlots[i].offset = FMetadata->getOffset(&st, i);
        FSlots[i].nullOffset = FMetadata->getNullOffset(&st, i);
    }
}

InputLayout::~InputLayout() {
    if (FMetadata) FMetadata->release();
}

bool InputLayout::Fits(const std::vector<db::Param>& params) const {
    for (size_t i = 0; i < params.size(); ++i)
        if (!params[i].null && unsigned(params[i].text.size()) > FSlots[i].capacity) return false;
    return true;
}

void InputLayout::Fill(unsigned char* message, const std::vector<db::Param>& params) const {
    for (size_t i = 0; i < params.size(); ++i)
        Put(message, FSlots[i].offset, FSlots[i].nullOffset, params[i]);
}

InputMessage::InputMessage(Status& st, const InputLayout& layout,
                           const std::vector<db::Param>& params) {
    const unsigned expected = layout.Count();
    if (expected != params.size())
        throw db::DbError(db::DbError::Kind::Other,
                          QStringLiteral("The statement takes %1 parameter(s) but %2 were given")
                              .arg(expected)
                              .arg(params.size()));
    if (params.empty()) return;
    if (layout.Fits(params)) {
        FMetadata = layout.Metadata();
        FBuffer.assign(layout.MessageLength(), 0);
        layout.Fill(FBuffer.data(), params);
        return;
    }
    Released<IMetadataBuilder> builder{Master()->getMetadataBuilder(&st, expected)};
    for (unsigned i = 0; i < expected; ++i) {
        const db::Param& p = params[i];
        if (size_t(p.text.size()) > kMaxVarchar)
            throw db::DbError(db::DbError::Kind::Other,
                              QStringLiteral("Parameter %1 is %2 bytes long; at most %3 are "
                                             "possible")
                                  .arg(i + 1)
                                  .arg(p.text.size())
                                  .arg(kMaxVarchar));
        builder.p->setType(&st, i, SQL_VARYING);
        builder.p->setCharSet(&st, i, CS_UTF8);
        builder.p->setLength(&st, i, std::max<unsigned>(1u, unsigned(p.text.size())));
    }
    FOwned = builder.p->getMetadata(&st);
    FMetadata = FOwned;
    FBuffer.assign(FOwned->getMessageLength(&st), 0);
    for (unsigned i = 0; i < expected; ++i)
        Put(FBuffer.data(), FOwned->getOffset(&st, i), FOwned->getNullOffset(&st, i), params[i]);
}

InputMessage::~InputMessage() {
    if (FOwned) FOwned->release();
}

} // namespace fbi
