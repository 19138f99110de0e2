#pragma once
// Internal to the Firebird driver: the engine's own BIG_5 mapping (see FbCharset.h for
// why the engine's and no other), read from the engine through SQL, and the copy of it
// kept between runs per engine version.

#include "platform/firebird/FbCharset.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace fbi {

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
    int Prefix(const char* data, int size, int chars) const override {
        int i = 0;
        for (int n = 0; i < size && n < chars; ++n)
            i += static_cast<unsigned char>(data[i]) >= 0x80u ? 2 : 1;
        return std::min(i, size);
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

// The engine's version as the attachment reports it ("LI-V3.0.11.33703 ..."); empty
// when it does not say.
QString EngineVersion(Status& status, Firebird::IAttachment* attachment);
// The copy kept for that version; null when there is none, or it does not read back
// whole and exact.
std::unique_ptr<EngineBig5> LoadBig5(const QString& engineVersion);
// Keeps a copy for that version (nothing when the cache folder cannot be written).
void SaveBig5(const QString& engineVersion, const EngineBig5& codec);
// Reads the whole mapping from the engine.
std::unique_ptr<EngineBig5> ReadBig5(Status& status, Firebird::IAttachment* attachment,
                                     Firebird::ITransaction* transaction);

} // namespace fbi
