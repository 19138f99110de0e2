#pragma once
// Internal to the Firebird driver: whether a database name is a server's.

#include <QString>

namespace fbi {

// True when `database` names a server (host:path, host/port:path, inet://...) rather
// than a local file.
bool IsRemoteAddress(const QString& database);

} // namespace fbi
