#include "platform/firebird/FbCharset.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStandardPaths>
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

namespace {

const char* Utf16Name() {
    return QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE";
}

bool IsAscii(const char* data, int size) {
    for (int i = 0; i < size; ++i)
        if (static_cast<unsigned char>(data[i]) >= 0x80u) return false;
    return true;
}

char32_t CharAt(QStringView text, qsizetype i) {
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(c, text[i + 1]);
    return c.unicode();
}

// Text in a code page glibc's iconv knows. The engine counts a NONE column's
// characters in bytes, and so does Length.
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

// The engine's BIG_5: a lead byte A1-FE and a trail byte make one character.
class EngineBig5 : public db::TextCodec {
public:
    EngineBig5(std::vector<char16_t> decode, std::unordered_map<char16_t, uint16_t> encode)
        : FDecode(std::move(decode)), FEncode(std::move(encode)) {}

    QString Name() const override { return QStringLiteral("BIG_5"); }
    int Id() const override { return int(CS_BIG_5); }

    int Length(const char* data, int size) const override {
        int n = 0;
        for (int i = 0; i < size; ++n)
            i += static_cast<unsigned char>(data[i]) >= 0x80u && i + 1 < size ? 2 : 1;
        return n;
    }

    QString Decode(const char* data, int size) const override {
        if (IsAscii(data, size)) return QString::fromLatin1(data, size);
        QString out(size, Qt::Uninitialized);
        char16_t* o = reinterpret_cast<char16_t*>(out.data());
        const auto* p = reinterpret_cast<const unsigned char*>(data);
        int i = 0;
        while (i < size) {
            if (p[i] < 0x80u) {
                *o++ = p[i++];
            } else if (i + 1 < size) {
                const char16_t c = FDecode[size_t(p[i]) << 8 | p[i + 1]];
                *o++ = c ? c : char16_t(0xFFFD);
                i += 2;
            } else {
                *o++ = 0xFFFD;
                ++i;
            }
        }
        out.truncate(o - reinterpret_cast<char16_t*>(out.data()));
        return out;
    }

    bool Encode(QStringView text, QByteArray& out, char32_t& bad) const override {
        const qsizetype start = out.size();
        out.reserve(start + text.size() * 2);
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            if (c < 0x80u) {
                out.append(char(c));
                continue;
            }
            const auto found = FEncode.find(c);
            if (found == FEncode.end() || text[i].isSurrogate()) {
                bad = CharAt(text, i);
                out.resize(start);
                return false;
            }
            out.append(char(found->second >> 8));
            out.append(char(found->second & 0xFF));
        }
        return true;
    }

    // The mapping as a file keeps it: see SaveBig5 and LoadBig5.
    const std::vector<char16_t>& DecodeTable() const { return FDecode; }
    const std::unordered_map<char16_t, uint16_t>& EncodeTable() const { return FEncode; }

private:
    std::vector<char16_t> FDecode; // by code; 0: not a character
    std::unordered_map<char16_t, uint16_t> FEncode;
};

// --- the mapping kept between runs
// Reading the engine's BIG_5 takes a few hundred kilobytes over the wire; over a slow
// office line that is seconds at every start. The mapping is the engine's, so a copy
// kept per engine version (the same version maps the same) in the user's cache folder
// ($MORVANE_CACHE_DIR, else the desktop's cache folder) serves every later start. A
// copy that does not read back whole and exact (its digest) is read anew from the
// engine.

constexpr char kBig5Magic[] = "morvane engine BIG_5 mapping 1";

QString Big5CacheFile(const QString& engineVersion) {
    const QString dir = CacheFolder();
    QString key = engineVersion;
    for (QChar& c : key)
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80u) && c != u'.' && c != u'-') c = u'_';
    return dir + QStringLiteral("/big5-") + key.left(80) + QStringLiteral(".map");
}

std::unique_ptr<EngineBig5> LoadBig5(const QString& engineVersion) {
    if (engineVersion.isEmpty()) return nullptr;
    QFile file(Big5CacheFile(engineVersion));
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    const QByteArray all = file.readAll();
    const qsizetype digestSize = QCryptographicHash::hashLength(QCryptographicHash::Sha256);
    if (all.size() <= digestSize) return nullptr;
    const QByteArray body = all.left(all.size() - digestSize);
    if (QCryptographicHash::hash(body, QCryptographicHash::Sha256) != all.right(digestSize))
        return nullptr;
    QDataStream in(body);
    QByteArray magic;
    QString version;
    quint32 decodeCount = 0, encodeCount = 0;
    in >> magic >> version >> decodeCount;
    if (magic != kBig5Magic || version != engineVersion || decodeCount != 0x10000u) return nullptr;
    std::vector<char16_t> decode(decodeCount);
    for (char16_t& c : decode) {
        quint16 v = 0;
        in >> v;
        c = v;
    }
    in >> encodeCount;
    if (encodeCount > 0x10000u) return nullptr;
    std::unordered_map<char16_t, uint16_t> encode;
    for (quint32 i = 0; i < encodeCount; ++i) {
        quint16 c = 0, code = 0;
        in >> c >> code;
        encode[c] = code;
    }
    if (in.status() != QDataStream::Ok || !in.atEnd()) return nullptr;
    return std::make_unique<EngineBig5>(std::move(decode), std::move(encode));
}

void SaveBig5(const QString& engineVersion, const EngineBig5& codec) {
    if (engineVersion.isEmpty()) return;
    const QString path = Big5CacheFile(engineVersion);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QByteArray body;
    {
        QDataStream out(&body, QIODevice::WriteOnly);
        out << QByteArray(kBig5Magic) << engineVersion << quint32(codec.DecodeTable().size());
        for (char16_t c : codec.DecodeTable())
            out << quint16(c);
        std::vector<std::pair<char16_t, uint16_t>> pairs(codec.EncodeTable().begin(),
                                                         codec.EncodeTable().end());
        std::sort(pairs.begin(), pairs.end());
        out << quint32(pairs.size());
        for (const auto& [c, code] : pairs)
            out << quint16(c) << quint16(code);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return; // no cache: read from the engine next time
    file.write(body);
    file.write(QCryptographicHash::hash(body, QCryptographicHash::Sha256));
    file.commit();
}

// The engine's version as the attachment reports it ("LI-V3.0.11.33703 ..."); empty
// when it does not say.
QString EngineVersion(Status& st, IAttachment* att) {
    const unsigned char items[] = {isc_info_firebird_version, isc_info_end};
    unsigned char buffer[512] = {};
    att->getInfo(&st, sizeof items, items, sizeof buffer, buffer);
    if (buffer[0] != isc_info_firebird_version) return {};
    // item, length (2 bytes), count of strings, then each string: its length, its bytes.
    const unsigned length = unsigned(buffer[1]) | unsigned(buffer[2]) << 8;
    if (length < 2 || length + 3 > sizeof buffer) return {};
    const unsigned first = buffer[4];
    if (first + 5 > length + 3) return {};
    return QString::fromLatin1(reinterpret_cast<const char*>(buffer + 5), int(first));
}

// Asks the engine to convert `input`, `chars` characters, between BIG_5 and UTF-8
// (inCs to outCs). Both sides travel as OCTETS, so that the bytes are exactly the
// engine's and the connection's character set converts nothing on the way.
QByteArray Convert(Status& st, IAttachment* att, ITransaction* tra, unsigned inCs,
                   const QByteArray& input, unsigned chars, unsigned outCs) {
    const auto name = [](unsigned cs) -> QByteArray { return cs == CS_BIG_5 ? "BIG_5" : "UTF8"; };
    const QByteArray n = QByteArray::number(chars);
    const auto bytes = [&](unsigned cs) { return QByteArray::number(chars * MaxBytesPerChar(cs)); };
    const QByteArray sql = "SELECT CAST(CAST(CAST(CAST(? AS VARCHAR(" + bytes(inCs) +
                           ") CHARACTER SET OCTETS) AS VARCHAR(" + n + ") CHARACTER SET " +
                           name(inCs) + ") AS VARCHAR(" + n + ") CHARACTER SET " + name(outCs) +
                           ") AS VARCHAR(" + bytes(outCs) +
                           ") CHARACTER SET OCTETS) FROM RDB$DATABASE";
    Released<IStatement> statement{att->prepare(&st, tra, 0, sql.constData(), 3, 0)};
    Released<IMetadataBuilder> in{Master()->getMetadataBuilder(&st, 1)};
    in.p->setType(&st, 0, SQL_VARYING + 1);
    in.p->setCharSet(&st, 0, CS_OCTETS);
    in.p->setLength(&st, 0, unsigned(input.size()));
    Released<IMessageMetadata> inMeta{in.p->getMetadata(&st)};
    Released<IMetadataBuilder> out{Master()->getMetadataBuilder(&st, 1)};
    out.p->setType(&st, 0, SQL_VARYING + 1);
    out.p->setCharSet(&st, 0, CS_OCTETS);
    out.p->setLength(&st, 0, chars * MaxBytesPerChar(outCs));
    Released<IMessageMetadata> outMeta{out.p->getMetadata(&st)};

    std::vector<unsigned char> inBuffer(inMeta.p->getMessageLength(&st), 0);
    PutVarchar(&inBuffer[inMeta.p->getOffset(&st, 0)], input);
    std::vector<unsigned char> outBuffer(outMeta.p->getMessageLength(&st), 0);
    statement.p->execute(&st, tra, inMeta.p, inBuffer.data(), outMeta.p, outBuffer.data());
    return VarcharAt(&outBuffer[outMeta.p->getOffset(&st, 0)]).toByteArray();
}

std::unique_ptr<EngineBig5> ReadBig5(Status& st, IAttachment* att, ITransaction* tra) {
    const auto fail = [] {
        return db::DbError(db::DbError::Kind::Other,
                           QStringLiteral("The database engine's BIG_5 mapping could not be "
                                          "read"));
    };
    // Every lead byte the engine accepts, with every trail byte: decoded in two halves
    // to stay within the longest VARCHAR.
    std::vector<char16_t> decode(0x10000, 0);
    std::vector<char16_t> chars;
    for (const auto& [first, last] : {std::pair{0xA1, 0xCF}, std::pair{0xD0, 0xFE}}) {
        QByteArray codes;
        std::vector<uint16_t> order;
        for (int lead = first; lead <= last; ++lead)
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                if (trail > 0x7E && trail < 0xA1) continue;
                codes.append(char(lead));
                codes.append(char(trail));
                order.push_back(uint16_t(lead << 8 | trail));
            }
        const QString text = QString::fromUtf8(
            Convert(st, att, tra, CS_BIG_5, codes, unsigned(order.size()), CS_UTF8));
        if (text.size() != qsizetype(order.size())) throw fail();
        for (size_t i = 0; i < order.size(); ++i) {
            const char16_t c = text[qsizetype(i)].unicode();
            if (c == 0xFFFD) continue;
            if (decode[order[i]] == 0 && c != 0) {
                decode[order[i]] = c;
                chars.push_back(c);
            }
        }
    }
    // What the engine writes for each character it reads: where two codes read as one
    // character, only the engine knows which of them it writes.
    std::sort(chars.begin(), chars.end());
    chars.erase(std::unique(chars.begin(), chars.end()), chars.end());
    std::unordered_map<char16_t, uint16_t> encode;
    // A run the engine refuses holds characters it reads but does not write: halved
    // until they are found, and left out.
    std::function<void(size_t, size_t)> writeRun = [&](size_t at, size_t n) {
        const QString text = QString::fromUtf16(&chars[at], qsizetype(n));
        QByteArray bytes;
        try {
            bytes = Convert(st, att, tra, CS_UTF8, text.toUtf8(), unsigned(n), CS_BIG_5);
        } catch (const FbException& e) {
            if (!HasError(e.getStatus(), isc_transliteration_failed)) throw;
            if (n > 1) {
                writeRun(at, n / 2);
                writeRun(at + n / 2, n - n / 2);
            }
            return;
        }
        if (bytes.size() != qsizetype(n * 2)) throw fail();
        for (size_t i = 0; i < n; ++i)
            encode[chars[at + i]] = uint16_t(uint8_t(bytes[qsizetype(2 * i)]) << 8 |
                                             uint8_t(bytes[qsizetype(2 * i + 1)]));
    };
    constexpr size_t kPerCall = 7000;
    for (size_t at = 0; at < chars.size(); at += kPerCall)
        writeRun(at, std::min(kPerCall, chars.size() - at));
    return std::make_unique<EngineBig5>(std::move(decode), std::move(encode));
}

std::mutex& RegistryMutex() {
    static std::mutex m;
    return m;
}

} // namespace

const db::TextCodec* NoneCodec(const QString& codePage) {
    static QHash<QString, IconvCodec*> codecs;
    const QString key = codePage.trimmed().toUpper();
    std::lock_guard lock(RegistryMutex());
    if (IconvCodec* c = codecs.value(key)) return c;
    auto codec = std::make_unique<IconvCodec>(key, CS_NONE);
    if (key.isEmpty() || !codec->Valid())
        throw db::DbError(db::DbError::Kind::Other,
                          QStringLiteral("The code page '%1' for text in columns of character "
                                         "set NONE is not known (try BIG5 or CP950)")
                              .arg(codePage));
    return codecs[key] = codec.release();
}

namespace {
const db::TextCodec* engineBig5 = nullptr; // under RegistryMutex()
} // namespace

namespace {
const db::TextCodec* KeepBig5(std::unique_ptr<EngineBig5> read) {
    std::lock_guard lock(RegistryMutex());
    if (!engineBig5) engineBig5 = read.release();
    return engineBig5;
}
} // namespace

QString CacheFolder() {
    const QString dir = qEnvironmentVariable("MORVANE_CACHE_DIR");
    return !dir.isEmpty() ? dir
                          : QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                                QStringLiteral("/morvane");
}

const db::TextCodec* Big5CodecIfKept(Status& st, IAttachment* att) {
    if (const db::TextCodec* codec = Big5CodecIfRead()) return codec;
    std::unique_ptr<EngineBig5> kept = LoadBig5(EngineVersion(st, att));
    return kept ? KeepBig5(std::move(kept)) : nullptr;
}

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

StatusTexts ConnectionStatusTexts(const QString& charset, const db::TextCodec* none) {
    const QString cs = charset.trimmed().toUpper();
    if (cs == QLatin1String("UTF8") || cs == QLatin1String("UNICODE_FSS")) return {};
    if (cs == QLatin1String("BIG_5")) {
        const db::TextCodec* big5 = Big5CodecIfRead();
        return {big5 ? big5 : NoneCodec(QStringLiteral("BIG5")), false};
    }
    return {none, true};
}

QByteArray EncodeSql(const QString& sql, const QString& charset, const QString& noneCodePage) {
    const QString cs = charset.trimmed().toUpper();
    bool ascii = true;
    for (QChar c : sql)
        if (c.unicode() >= 0x80u) {
            ascii = false;
            break;
        }
    if (ascii) return sql.toLatin1();
    const db::TextCodec* codec = nullptr;
    if (cs == QLatin1String("NONE") || cs.isEmpty())
        codec = NoneCodec(noneCodePage);
    else if (cs == QLatin1String("BIG_5"))
        codec = NoneCodec(QStringLiteral("BIG5"));
    else
        return sql.toUtf8();
    QByteArray out;
    char32_t bad = 0;
    if (!codec->Encode(sql, out, bad))
        throw db::DbError(db::DbError::Kind::Other,
                          QStringLiteral("The statement holds the character '%1', which the "
                                         "connection's character set %2 cannot hold")
                              .arg(QString::fromUcs4(&bad, 1), charset));
    return out;
}

} // namespace fbi
