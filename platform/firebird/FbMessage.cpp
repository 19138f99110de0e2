/*
 * Translates between the engine's message buffers and the values the data layer sees. OutputLayout
 * asks for columns as text, each in the character set it travels in, and Value then picks a
 * column's bytes out of a fetched row. InputLayout prepares one parameter layout per statement;
 * InputMessage uses it when the given values fit, and otherwise describes a layout of its own for
 * those values. In each case the offsets are read from the finished metadata, because they depend
 * on the types and lengths set before.
 */
#include "platform/firebird/FbMessage.h"

#include "platform/firebird/FbConsts.h"

#include "platform/firebird/FbCharset.h"
#include "platform/firebird/FbSession.h"

#include "platform/data/FixedText.h"

#include <algorithm>
#include <cstring>

namespace fbi {

using namespace Firebird;

namespace {

// Numbers, dates and booleans come back as their text; this is room enough for any.
constexpr unsigned kOtherTextLength = 64;
// The longest VARCHAR a message can carry.
constexpr size_t kMaxVarchar = 32765;

} // namespace

// Starts from the statement's own description and overrides type, character set and length per
// column, so that the engine converts while fetching. Needs the session and transaction because a
// column's declared character set may have to be looked up in the database.
OutputLayout::OutputLayout(Status& st, IMessageMetadata* described, FbSession& session,
                           ITransaction* tra) {
    const bool trimChar = session.Params().trimChar;
    const unsigned count = described->getCount(&st);
    Released<IMetadataBuilder> builder{described->getBuilder(&st)};
    FSlots.resize(count);
    FColumns.resize(count);
    for (unsigned i = 0; i < count; ++i) {
        // The low bit of an SQL type only says that the column may be null; it is masked off here
        // and in InputLayout so that the type compares equal to the SQL_ constants.
        const unsigned type = described->getType(&st, i) & ~1u;
        db::ColumnInfo& info = FColumns[i];
        info.name = QString::fromUtf8(described->getAlias(&st, i));
        info.nullable = described->isNullable(&st, i);
        switch (type) {
        case SQL_TEXT:
        case SQL_VARYING: {
            const unsigned bytes = described->getLength(&st, i);
            const unsigned describedSet = described->getCharSet(&st, i) & 0xFFu;
            // The described length is in bytes of the described set: a CHAR(10) seen through a
            // UTF8 connection has 40 bytes, so 10 characters. If the table says BIG_5, the column
            // travels in that set and line length becomes 10 * 2 = 20 bytes.
            const unsigned chars = bytes / MaxBytesPerChar(describedSet);
            // The engine describes a column in the connection's character set (NONE
            // and OCTETS stay as they are); the table says what the column holds.
            unsigned own = describedSet;
            const char* relation = described->getRelation(&st, i);
            const char* field = described->getField(&st, i);
            if (CodecOf(own) != CharsetCodec::CodePage && relation && *relation && field &&
                *field) {
                // A negative answer leaves the described set in force. Expressions have no
                // relation or field to look up and keep it too.
                const int declared = session.ColumnCharset(st, tra, QString::fromUtf8(relation),
                                                           QString::fromUtf8(field));
                if (declared >= 0) own = unsigned(declared);
            }
            own = TravelsAs(own);
            info.codec = session.Codec(st, tra, own);
            FSlots[i].codec = info.codec;
            info.charLength = int(chars);
            info.fixedChar = type == SQL_TEXT;
            info.valuesPadded = type == SQL_TEXT && !trimChar;
            FSlots[i].fixed = type == SQL_TEXT;
            FSlots[i].charLength = int(chars);
            builder.p->setType(&st, i, type);
            builder.p->setCharSet(&st, i, own);
            // A column of zero characters still gets room for one.
            builder.p->setLength(&st, i, std::max(chars, 1u) * MaxBytesPerChar(own));
            break;
        }
        case SQL_BLOB:
        case SQL_ARRAY:
            throw DriverError(db::DbError::Kind::Other, FbConsts::SBlobColumn, info.name);
        default:
            // Scale and subtype are cleared because the target is now plain text, no longer the
            // scaled number or other type described.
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

// The view points into the message, so it lasts no longer than the row's buffer. A null column
// returns the default view. For a CHAR(3) in UTF8 holding "ab", the slot is 12 bytes, Prefix keeps
// "ab" and one blank, and trimChar drops that blank. A VARCHAR carries its own length and is never
// trimmed.
db::ValueView OutputLayout::Value(const unsigned char* message, int column, bool trimChar) const {
    const Slot& slot = FSlots.at(size_t(column));
    db::ValueView v;
    if (*reinterpret_cast<const ISC_SHORT*>(message + slot.nullOffset) != 0) return v;
    v.null = false;
    if (slot.fixed) {
        v.data = reinterpret_cast<const char*>(message + slot.offset);
        // The engine pads a CHAR(n) to n times the most bytes a character takes; the
        // value is its first n characters.
        v.size = slot.codec->Prefix(v.data, int(slot.length), slot.charLength);
        if (trimChar) v.size = int(TFixedText::Unpadded(v.bytes()).size());
    } else {
        const QByteArrayView text = VarcharAt(message + slot.offset);
        v.data = text.data();
        v.size = int(text.size());
    }
    return v;
}

namespace {

// Writes one parameter into its slots of a message.
void Put(unsigned char* message, unsigned offset, unsigned nullOffset, const db::Param& p) {
    const ISC_SHORT nullFlag = p.null ? -1 : 0;
    std::memcpy(message + nullOffset, &nullFlag, sizeof nullFlag);
    if (p.null) return;
    PutVarchar(message + offset, p.text);
}

} // namespace

// Declares each parameter as VARCHAR, whatever its real type, and leaves the conversion to the
// engine. Without parameters no metadata is built.
InputLayout::InputLayout(Status& st, IStatement* statement) {
    Released<IMessageMetadata> described{statement->getInputMetadata(&st)};
    const unsigned count = described.p->getCount(&st);
    FSlots.resize(count);
    if (count == 0) return;
    Released<IMetadataBuilder> builder{Master()->getMetadataBuilder(&st, count)};
    for (unsigned i = 0; i < count; ++i) {
        const unsigned type = described.p->getType(&st, i) & ~1u;
        unsigned capacity = kOtherTextLength;
        unsigned charset = CS_UTF8;
        if (type == SQL_TEXT || type == SQL_VARYING) {
            const unsigned describedSet = described.p->getCharSet(&st, i) & 0xFFu;
            // NONE and OCTETS keep their set, since their bytes must arrive unconverted; other
            // text is declared UTF8. A VARCHAR(10) described in BIG_5 as 20 bytes has 10
            // characters and gets a capacity of 40.
            if (CodecOf(describedSet) == CharsetCodec::CodePage) charset = describedSet;
            const unsigned chars = described.p->getLength(&st, i) / MaxBytesPerChar(describedSet);
            FSlots[i].chars = int(chars);
            capacity = chars * MaxBytesPerChar(charset);
        }
        // A text of 10000 characters would need 40000 bytes in UTF8 and is cut to 32765 here. A
        // zero length is raised to 1.
        capacity = std::clamp<unsigned>(capacity, 1u, unsigned(kMaxVarchar));
        FSlots[i].capacity = capacity;
        FSlots[i].charset = charset;
        builder.p->setType(&st, i, SQL_VARYING);
        builder.p->setCharSet(&st, i, charset);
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

// The character set must match as well as the size, because the prepared metadata tells the engine
// how to read the bytes. Nulls fit any slot. Both vectors must have one entry per slot.
bool InputLayout::Fits(const std::vector<db::Param>& params,
                       const std::vector<unsigned>& charsets) const {
    for (size_t i = 0; i < params.size(); ++i)
        if (!params[i].null && (unsigned(params[i].text.size()) > FSlots[i].capacity ||
                                charsets[i] != FSlots[i].charset))
            return false;
    return true;
}

void InputLayout::Fill(unsigned char* message, const std::vector<db::Param>& params) const {
    for (size_t i = 0; i < params.size(); ++i)
        Put(message, FSlots[i].offset, FSlots[i].nullOffset, params[i]);
}

// Settles the character set of each value, checks lengths in characters, then writes the buffer by
// one of two ways. The count is compared first, as the loops below index the layout and the values
// together.
InputMessage::InputMessage(Status& st, const InputLayout& layout,
                           const std::vector<db::Param>& given, const db::TextCodec* noneCodec) {
    const unsigned expected = layout.Count();
    if (expected != given.size())
        throw DriverError(db::DbError::Kind::Other, FbConsts::SParamCount, expected, given.size());
    if (given.empty()) return;
    // The character set of each value; text for a NONE column in the code page.
    std::vector<unsigned> charsets(expected, CS_UTF8);
    std::vector<db::Param> encoded;
    for (unsigned i = 0; i < expected; ++i) {
        const db::Param& p = given[i];
        if (p.null) {
            charsets[i] = layout.Charset(i);
        } else if (p.codec->Id() >= 0) { // bytes of a set of this driver's, sent as they are
            charsets[i] = unsigned(p.codec->Id());
        } else if (layout.Charset(i) != CS_UTF8) {
            // The values are copied only when the first one needs converting. The source text is
            // still read from the given list, so clearing the copy loses nothing.
            if (encoded.empty()) encoded = given;
            db::Param& e = encoded[i];
            e.text.clear();
            e.codec = noneCodec;
            char32_t bad = 0;
            if (!noneCodec->Encode(QString::fromUtf8(p.text), e.text, bad))
                throw DriverError(db::DbError::Kind::Other, FbConsts::SParamCharacter, i + 1,
                                  QString::fromUcs4(&bad, 1), noneCodec->Name());
            charsets[i] = layout.Charset(i);
        }
    }
    const std::vector<db::Param>& params = encoded.empty() ? given : encoded;
    // The engine counts a parameter of a multi-byte set in bytes, so that a value of
    // more characters than its column holds could pass when they are narrow ones.
    for (unsigned i = 0; i < expected; ++i) {
        const db::Param& p = params[i];
        if (p.null || layout.Chars(i) <= 0) continue;
        // A VARCHAR(3) in UTF8 has room for 12 bytes, so "abcde" would pass by bytes, but its 5
        // characters are more than 3 and it is refused here.
        const int length = p.codec->Length(p.text.constData(), int(p.text.size()));
        if (length > layout.Chars(i))
            throw DriverError(db::DbError::Kind::Other, FbConsts::SParamTooLong, i + 1, length,
                              layout.Chars(i));
    }
    if (layout.Fits(params, charsets)) {
        // Borrowed from the layout: FOwned stays unset and the destructor releases nothing, so the
        // layout must outlive the use of this message.
        FMetadata = layout.Metadata();
        FBuffer.assign(layout.MessageLength(), 0);
        layout.Fill(FBuffer.data(), params);
        return;
    }
    // Reached when a value is larger than its slot or in another character set, such as BIG_5
    // bytes for a slot declared UTF8. Each parameter is then declared with the value's own set and
    // size, and the engine converts it to the target.
    Released<IMetadataBuilder> builder{Master()->getMetadataBuilder(&st, expected)};
    for (unsigned i = 0; i < expected; ++i) {
        const db::Param& p = params[i];
        if (size_t(p.text.size()) > kMaxVarchar)
            throw DriverError(db::DbError::Kind::Other, FbConsts::SParamTooManyBytes, i + 1,
                              p.text.size(), kMaxVarchar);
        builder.p->setType(&st, i, SQL_VARYING);
        builder.p->setCharSet(&st, i, charsets[i]);
        // An empty or null value is declared one byte long.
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
