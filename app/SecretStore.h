#pragma once
// The desktop's secret store: the Secret Service on the clerk's session bus (GNOME
// Keyring, KWallet and the like), reached through QtKeychain. The window's passwords live
// there, so that connections.ini holds none. An entry is filed under the service
// "morvane" and a key naming the connection entry, its user and its database: another
// server or another user is another secret.
//
// Each call waits for the store's answer in a local event loop (the store may show its
// own unlock prompt meanwhile). QtKeychain's plain-text fallback is never switched on: a
// password the store cannot take is kept nowhere.

#include <QString>

struct TSecretAnswer {
    enum class TStatus {
        Done,     // read (Password holds it), written or removed
        NotFound, // the store has no such secret
        NoStore,  // no secret store answers on this desktop
        Failed    // the store answered with an error (Error says which)
    };
    TStatus Status = TStatus::Failed;
    QString Password;
    QString Error;
    bool Ok() const { return Status == TStatus::Done; }
};

namespace SecretStore {
// The key of an entry's password.
QString KeyOf(const QString& Connection, const QString& User, const QString& Database);
TSecretAnswer Read(const QString& Key);
TSecretAnswer Write(const QString& Key, const QString& Password);
TSecretAnswer Remove(const QString& Key);
} // namespace SecretStore
