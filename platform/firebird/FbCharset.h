#pragma once
// Internal to the Firebird driver: the codecs of the character sets whose bytes the
// driver hands out as they are stored.
//
//   UTF8      Qt's UTF-8 conversion (UNICODE_FSS is fetched as UTF8 too).
//   BIG_5     the engine's own BIG_5 mapping, read from the engine once per process:
//             the maintained converters (glibc's BIG5, ICU's Big5 and CP950) disagree
//             with it on more than a thousand codes (glibc maps 粧 to F9DB, which the
//             engine reads as U+FFFD; it maps A145 to U+2027 where the engine has
//             U+2022), and the bytes written must be exactly those the engine writes,
//             or programs reading through the engine see other text.
//   NONE      the bytes are the users' code page (BIG5 by default, CP950, ...), which
//             the engine does not know: converted by glibc's iconv.
//
// Every other character set is fetched and sent as UTF-8, the engine converting.
// Codecs are never freed: values keep pointers to them beyond their connection.

#include "platform/firebird/FbApi.h"

namespace fbi {

// Which codec a character set's values take, and so how they travel.
enum class CharsetCodec {
    CodePage,   // as stored; the users' code page (the connection's codec of NONE)
    Utf8,       // as stored; Qt's UTF-8
    EngineBig5, // as stored; the engine's own BIG_5 mapping (SQL text: glibc's BIG5)
    Utf8Alias,  // fetched and sent as UTF-8, the engine converting; its messages UTF-8
    Converted,  // fetched and sent as UTF-8, the engine converting; its messages in the
                // users' code page
};

// The character sets the driver knows, as the engine numbers and names them, with the
// most bytes one character takes and the codec their values take: the one table a
// connection's character set (by name) and a column's (by id) are looked up in.
struct CharsetInfo {
    unsigned id;
    const char* name;
    unsigned maxBytesPerChar;
    CharsetCodec codec;
};
inline constexpr CharsetInfo kCharsets[] = {
    {0, "NONE", 1, CharsetCodec::CodePage},       {1, "OCTETS", 1, CharsetCodec::CodePage},
    {2, "ASCII", 1, CharsetCodec::Converted},     {3, "UNICODE_FSS", 3, CharsetCodec::Utf8Alias},
    {4, "UTF8", 4, CharsetCodec::Utf8},           {5, "SJIS_0208", 2, CharsetCodec::Converted},
    {6, "EUCJ_0208", 2, CharsetCodec::Converted}, {44, "KSC_5601", 2, CharsetCodec::Converted},
    {56, "BIG_5", 2, CharsetCodec::EngineBig5},   {57, "GB_2312", 2, CharsetCodec::Converted},
    {67, "GBK", 2, CharsetCodec::Converted},      {68, "CP943C", 2, CharsetCodec::Converted},
    {69, "GB18030", 4, CharsetCodec::Converted},
};
// The ids the driver names in its code.
constexpr unsigned CS_NONE = 0;
constexpr unsigned CS_OCTETS = 1;
constexpr unsigned CS_UTF8 = 4;
constexpr unsigned CS_BIG_5 = 56;

// The entry of an id (its low byte; the high one is the collation), or of a name (case
// and surrounding blanks aside); null for one the table does not hold (a single-byte
// set, for MaxBytesPerChar).
const CharsetInfo* CharsetById(unsigned id);
const CharsetInfo* CharsetByName(QStringView name);
// Whether Name names the character set Id ("big_5 " names BIG_5).
bool NamesCharset(QStringView name, unsigned id);
// The most bytes one character takes in the given character set.
unsigned MaxBytesPerChar(unsigned charsetId);
// The codec of the given character set (Converted for one the table does not hold).
CharsetCodec CodecOf(unsigned charsetId);
CharsetCodec CodecOf(const CharsetInfo* charset);
// The character set a value of the given set is fetched and sent in: its own when the
// driver hands its bytes out as they are stored, else UTF8.
unsigned TravelsAs(unsigned charsetId);

// Text helpers the codecs share: whether bytes are all ASCII; the character (a
// surrogate pair taken whole) at i.
bool IsAscii(const char* data, int size);
char32_t CharAt(QStringView text, qsizetype i);

// The codec for columns of character set NONE holding text of `codePage` (an iconv
// name). Throws DbError when iconv does not know it.
const db::TextCodec* NoneCodec(const QString& codePage);

// The engine's BIG_5, read through `attachment` the first time it is asked for.
const db::TextCodec* Big5Codec(Status& status, Firebird::IAttachment* attachment,
                               Firebird::ITransaction* transaction);
// The engine's BIG_5 when this process has read it, else null.
const db::TextCodec* Big5CodecIfRead();
// The engine's BIG_5 when it is read already or kept from an earlier run for this
// engine's version (one question to the server, no transaction); null otherwise.
const db::TextCodec* Big5CodecIfKept(Status& status, Firebird::IAttachment* attachment);

// A connection's character set as its settings name it (an empty name: NONE), parsed
// once when it attaches; null for a set the table does not hold.
const CharsetInfo* ConnectionCharset(QStringView name);

// How the engine's messages on a connection of character set `charset` hold their
// texts (see StatusTexts); `none` is the connection's codec of NONE columns. A BIG_5
// connection reads them with the engine's BIG_5 once it was read (the driver reads
// it when such a connection attaches), else with glibc's BIG5.
StatusTexts ConnectionStatusTexts(const CharsetInfo* charset, const db::TextCodec* none);

// The codec SQL text is sent in on a connection of character set `charset`: NONE's
// code page (`none`), glibc's BIG5 on BIG_5, UTF-8 on every other (the engine converts).
const db::TextCodec* SqlCodec(const CharsetInfo* charset, const db::TextCodec* none);

// Encodes SQL text in `codec`, the SQL codec of a connection of character set
// `charsetName`. Throws DbError naming a character the set cannot hold.
QByteArray EncodeSql(const QString& sql, const db::TextCodec* codec, const QString& charsetName);

} // namespace fbi
