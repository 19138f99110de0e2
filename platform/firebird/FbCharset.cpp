/*
 * Converts between QString and the bytes of a connection's character set, and looks character sets
 * up in kCharsets. Code pages go through iconv codecs, one for each upper-cased name, made on
 * first use and then kept. The engine's BIG_5 mapping has one codec for the whole process, sought
 * in memory, then in the cache file, then in the engine through SQL. One mutex guards both stores,
 * and codecs handed out are never deleted, so plain pointers to them stay valid.
 */
#include "platform/firebird/FbCharset.h"

#include "platform/firebird/FbConsts.h"

#include "platform/firebird/FbBig5Mapping.h"

#include <QHash>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <iconv.h>

namespace fbi {

using namespace Firebird;

bool IsAscii(const char* data, int size) {
    for (int i = 0; i < size; ++i)
        if (static_cast<unsigned char>(data[i]) >= 0x80u) return false;
    return true;
}

// A surrogate pair starting at i comes back as one code point (D83D DE00 gives U+1F600), an
// unpaired surrogate as its own value. i must lie inside the text.
char32_t CharAt(QStringView text, qsizetype i) {
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(c, text[i + 1]);
    return c.unicode();
}

// Text in a code page glibc's iconv knows. The engine counts a NONE column's
// characters in bytes, and so does Length.
namespace {

// The byte order is spelled out because plain UTF-16 makes glibc's iconv write a byte order mark
// first, which would end up in the text.
const char* Utf16Name() {
    return QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE";
}

// An iconv descriptor keeps conversion state between calls, so Decode and Encode, though const,
// lock the mutex and reset their descriptor before using it.
class IconvCodec : public db::TextCodec {
public:
    IconvCodec(const QString& codePage, unsigned id) : FCodePage(codePage.toUpper()), FId(id) {
        const QByteArray name = FCodePage.toLatin1();
        FDecoder = iconv_open(Utf16Name(), name.constData());
        FEncoder = iconv_open(name.constData(), Utf16Name());
    }
    ~IconvCodec() override {
        if (Valid()) {
            iconv_close(FDecoder);
            iconv_close(FEncoder);
        }
    }
    bool Valid() const { return FDecoder != iconv_t(-1) && FEncoder != iconv_t(-1); }

    QString Name() const override {
        // A NONE column holds bytes of the users' code page: the code page is its set.
        return FCodePage;
    }
    int Id() const override { return int(FId); }
    int Length(const char*, int size) const override { return size; }
    int Prefix(const char*, int size, int chars) const override { return std::min(size, chars); }

    QString Decode(const char* data, int size) const override {
        if (IsAscii(data, size)) return QString::fromLatin1(data, size);
        QString out(size, Qt::Uninitialized); // no code page gives more units than bytes
        std::lock_guard lock(FMutex);
        iconv(FDecoder, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(data);
        size_t inLeft = size_t(size);
        char* outPtr = reinterpret_cast<char*>(out.data());
        size_t outLeft = size_t(out.size()) * 2;
        while (inLeft > 0) {
            // iconv moves both pointers past what it converted before stopping, so after a
            // replacement the loop goes on from there. In a single-byte page 41 xx 42, with xx
            // undefined, becomes A, U+FFFD, B.
            if (iconv(FDecoder, &in, &inLeft, &outPtr, &outLeft) != size_t(-1)) break;
            if (errno == E2BIG || outLeft < 2) break;
            // A byte sequence the code page does not define: shown as U+FFFD.
            const char16_t replacement = 0xFFFD;
            std::memcpy(outPtr, &replacement, 2);
            outPtr += 2;
            outLeft -= 2;
            ++in;
            --inLeft;
        }
        out.truncate((outPtr - reinterpret_cast<char*>(out.data())) / 2);
        return out;
    }

    bool Encode(QStringView text, QByteArray& out, char32_t& bad) const override {
        const qsizetype start = out.size();
        // Four bytes for each UTF-16 unit and four to spare for the closing flush: three units get
        // 16. Bytes already in out are kept, and a failure cuts back to start.
        out.resize(start + text.size() * 4 + 4);
        std::lock_guard lock(FMutex);
        iconv(FEncoder, nullptr, nullptr, nullptr, nullptr);
        char* in = reinterpret_cast<char*>(const_cast<QChar*>(text.data()));
        size_t inLeft = size_t(text.size()) * 2;
        char* outPtr = out.data() + start;
        size_t outLeft = size_t(out.size() - start);
        const bool ok = iconv(FEncoder, &in, &inLeft, &outPtr, &outLeft) != size_t(-1) &&
                        iconv(FEncoder, nullptr, nullptr, &outPtr, &outLeft) != size_t(-1);
        if (!ok) {
            // in stops at the character that could not be converted, so a byte offset of 4 means
            // unit 2. If only the flush failed, in is at the end and U+FFFD is reported.
            const qsizetype at = (in - reinterpret_cast<const char*>(text.data())) / 2;
            bad = at < text.size() ? CharAt(text, at) : U'\uFFFD';
            out.resize(start);
            return false;
        }
        out.resize(outPtr - out.data());
        return true;
    }

private:
    QString FCodePage;
    unsigned FId;
    iconv_t FDecoder = iconv_t(-1);
    iconv_t FEncoder = iconv_t(-1);
    mutable std::mutex FMutex;
};

std::mutex& RegistryMutex() {
    static std::mutex m;
    return m;
}

} // namespace

const db::TextCodec* NoneCodec(const QString& codePage) {
    // Never destroyed, like the codecs: a value may still point at one while the
    // process ends.
    static QHash<QString, IconvCodec*>& codecs = *new QHash<QString, IconvCodec*>;
    const QString key = codePage.trimmed().toUpper();
    std::lock_guard lock(RegistryMutex());
    if (IconvCodec* c = codecs.value(key)) return c;
    // Owned here until it proves valid, so the throw frees it and an unknown name leaves no entry
    // behind.
    auto codec = std::make_unique<IconvCodec>(key, CS_NONE);
    if (key.isEmpty() || !codec->Valid())
        throw DriverError(db::DbError::Kind::Other, FbConsts::SUnknownCodePage, codePage);
    return codecs[key] = codec.release();
}

namespace {
const db::TextCodec* engineBig5 = nullptr; // under RegistryMutex()
} // namespace

namespace {
// Two threads may each have read the mapping: the first to get here wins and the other's copy is
// freed on return, so pointers already given out stay good.
const db::TextCodec* KeepBig5(std::unique_ptr<EngineBig5> read) {
    std::lock_guard lock(RegistryMutex());
    if (!engineBig5) engineBig5 = read.release();
    return engineBig5;
}
} // namespace

const db::TextCodec* Big5CodecIfKept(Status& st, IAttachment* att) {
    if (const db::TextCodec* codec = Big5CodecIfRead()) return codec;
    std::unique_ptr<EngineBig5> kept = LoadBig5(EngineVersion(st, att));
    return kept ? KeepBig5(std::move(kept)) : nullptr;
}

// The lock is not held while the mapping is read: the helpers take it themselves, and it is not
// recursive. With an empty version nothing is loaded or saved, so the engine is asked.
const db::TextCodec* Big5Codec(Status& st, IAttachment* att, ITransaction* tra) {
    if (const db::TextCodec* codec = Big5CodecIfRead()) return codec;
    const QString version = EngineVersion(st, att);
    std::unique_ptr<EngineBig5> read = LoadBig5(version);
    if (!read) {
        read = ReadBig5(st, att, tra);
        SaveBig5(version, *read);
    }
    return KeepBig5(std::move(read));
}

const db::TextCodec* Big5CodecIfRead() {
    std::lock_guard lock(RegistryMutex());
    return engineBig5;
}

const CharsetInfo* ConnectionCharset(QStringView name) {
    return name.trimmed().isEmpty() ? CharsetById(CS_NONE) : CharsetByName(name);
}

StatusTexts ConnectionStatusTexts(const CharsetInfo* charset, const db::TextCodec* none) {
    // A null charset counts as a code page here but as Converted in CodecOf, so its texts that are
    // not valid UTF-8 are read with `none`.
    switch (charset ? charset->codec : CharsetCodec::CodePage) {
    case CharsetCodec::Utf8:
    case CharsetCodec::Utf8Alias:
        return {};
    case CharsetCodec::EngineBig5: {
        const db::TextCodec* big5 = Big5CodecIfRead();
        return {big5 ? big5 : NoneCodec(QLatin1String(db::kBig5CodePage)), false};
    }
    case CharsetCodec::CodePage:
    case CharsetCodec::Converted:
        break;
    }
    return {none, true};
}

const db::TextCodec* SqlCodec(const CharsetInfo* charset, const db::TextCodec* none) {
    switch (CodecOf(charset)) {
    case CharsetCodec::CodePage:
        return none;
    case CharsetCodec::EngineBig5:
        return NoneCodec(QLatin1String(db::kBig5CodePage));
    case CharsetCodec::Utf8:
    case CharsetCodec::Utf8Alias:
    case CharsetCodec::Converted:
        break;
    }
    return db::Utf8Codec();
}

QByteArray EncodeSql(const QString& sql, const db::TextCodec* codec, const QString& charsetName) {
    bool ascii = true;
    for (QChar c : sql)
        if (c.unicode() >= 0x80u) {
            ascii = false;
            break;
        }
    // Plain ASCII never reaches the codec, which must be non-null for anything else.
    if (ascii) return sql.toLatin1();
    QByteArray out;
    char32_t bad = 0;
    if (!codec->Encode(sql, out, bad))
        throw DriverError(db::DbError::Kind::Other, FbConsts::SStatementCharacter,
                          QString::fromUcs4(&bad, 1), charsetName);
    return out;
}

// Only the low byte counts, as Firebird keeps the collation in the high one: 0x0304 looks for id
// 4.
const CharsetInfo* CharsetById(unsigned id) {
    for (const CharsetInfo& c : kCharsets)
        if (c.id == (id & 0xFFu)) return &c;
    return nullptr;
}

const CharsetInfo* CharsetByName(QStringView name) {
    const QStringView n = name.trimmed();
    for (const CharsetInfo& c : kCharsets)
        if (n.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

// Unlike CharsetById, this compares the whole id, so one with a collation in its high byte does
// not match.
bool NamesCharset(QStringView name, unsigned id) {
    const CharsetInfo* c = CharsetByName(name);
    return c && c->id == id;
}

unsigned MaxBytesPerChar(unsigned charsetId) {
    const CharsetInfo* c = CharsetById(charsetId);
    return c ? c->maxBytesPerChar : 1;
}

CharsetCodec CodecOf(const CharsetInfo* charset) {
    return charset ? charset->codec : CharsetCodec::Converted;
}

CharsetCodec CodecOf(unsigned charsetId) {
    return CodecOf(CharsetById(charsetId));
}

// An id missing from the table counts as Converted, so it gives CS_UTF8 too. An id that keeps its
// own set loses its high byte.
unsigned TravelsAs(unsigned charsetId) {
    switch (CodecOf(charsetId)) {
    case CharsetCodec::CodePage:
    case CharsetCodec::Utf8:
    case CharsetCodec::EngineBig5:
        return charsetId & 0xFFu;
    case CharsetCodec::Utf8Alias:
    case CharsetCodec::Converted:
        break;
    }
    return CS_UTF8;
}

} // namespace fbi
