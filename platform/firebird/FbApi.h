#pragma once
// Internal to the Firebird driver: access to the client library's master interfaces
// and the translation of a status vector into db::DbError. Nothing outside
// platform/firebird includes this header.

#include "platform/data/DbDriver.h"

#include <firebird/Interface.h>

#include <csignal>
#include <cstring>
#include <type_traits>

namespace fbi {

Firebird::IMaster* Master();
Firebird::IUtil* Util();
// The client library's dispatcher; lives as long as the process.
Firebird::IProvider* Provider();

// A status object for one call into the client library: failures throw
// Firebird::FbException, which Translate() turns into db::DbError.
class Status : public Firebird::ThrowStatusWrapper {
public:
    Status() : ThrowStatusWrapper(Master()->getStatus()) {}
    ~Status() { status->dispose(); }
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;
};

// Gives an interface back at the end of a scope (release() or dispose(), as it has).
template <typename T> struct Released {
    T* p = nullptr;
    ~Released() {
        if (!p) return;
        if constexpr (std::is_base_of_v<Firebird::IReferenceCounted, T>)
            p->release();
        else
            p->dispose();
    }
};

// Where an error happened: while attaching, network failures mean the server could not
// be reached; afterwards they mean the connection was lost.
enum class Phase { Attach, Work };

// How the texts inside a status vector (names, key values) are encoded. The engine
// converts them to the connection's character set; over NONE it sends names as UTF-8
// and a value as its column holds it (for NONE columns the users' code page).
struct StatusTexts {
    const db::TextCodec* codec = db::Utf8Codec();
    // Each text that is valid UTF-8 is read as UTF-8, any other in `codec` (a NONE
    // connection, or one the driver has no codec for).
    bool utf8WhenValid = false;
};

// The error's kind and the database's own message, its texts read as `texts` says.
// `context` leads the message when given (it never holds the password).
db::DbError Translate(const Firebird::IStatus* status, Phase phase, const QString& context = {},
                      const StatusTexts& texts = {});
inline db::DbError Translate(const Firebird::FbException& e, Phase phase,
                             const QString& context = {}, const StatusTexts& texts = {}) {
    return Translate(e.getStatus(), phase, context, texts);
}

// Whether `status` holds the error `code` anywhere in its chain.
bool HasError(const Firebird::IStatus* status, ISC_STATUS code);

// A VARCHAR slot of a message buffer: its two-byte length, then its bytes.
inline QByteArrayView VarcharAt(const unsigned char* slot) {
    ISC_USHORT length = 0;
    std::memcpy(&length, slot, sizeof length);
    return QByteArrayView(reinterpret_cast<const char*>(slot + sizeof length), length);
}
// Writes `bytes` (at most the slot's length) into a VARCHAR slot.
inline void PutVarchar(unsigned char* slot, QByteArrayView bytes) {
    const ISC_USHORT length = ISC_USHORT(bytes.size());
    std::memcpy(slot, &length, sizeof length);
    std::memcpy(slot + sizeof length, bytes.data(), length);
}

} // namespace fbi
