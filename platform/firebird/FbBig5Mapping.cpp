#include "platform/firebird/FbBig5Mapping.h"

#include "platform/firebird/FbConsts.h"

#include "platform/firebird/FbProcess.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cstring>

namespace fbi {

using namespace Firebird;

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
    const auto name = [](unsigned cs) -> QByteArray { return CharsetById(cs)->name; };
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
    const auto fail = [] { return DriverError(db::DbError::Kind::Other, FbConsts::SBig5NotRead); };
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

} // namespace fbi
