/*
 * Prepares the process for the Firebird client library: chooses and checks a lock folder, saves
 * and restores two signal handlers, and names the cache folder. PrepareEnvironment reaches the
 * engine only through the FIREBIRD_LOCK variable, so it has to run before the engine reads it.
 */
#include "platform/firebird/FbProcess.h"

#include "platform/firebird/FbConsts.h"

#include "platform/data/DbDriver.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

namespace fbi {

namespace {

// Only builds the name. The uid keeps users apart in /tmp: uid 1000 gets a folder ending in -1000.
QString LockFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        const QFileInfo info(runtime);
        if (info.isDir() && info.isWritable()) return runtime + QStringLiteral("/morvane-firebird");
    }
    return QStringLiteral("/tmp/morvane-firebird-%1").arg(getuid());
}

} // namespace

void PrepareEnvironment() {
    static std::once_flag once;
    static QString failure;
    // The lambda records a failure instead of throwing, so call_once does not run it again and
    // each later call throws the same message.
    std::call_once(once, [] {
        if (qEnvironmentVariableIsSet("FIREBIRD_LOCK")) return;
        const QString dir = LockFolder();
        const QByteArray path = QFile::encodeName(dir);
        if (mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
            failure = DriverMessage(FbConsts::SLockFolderNotMade, dir,
                                    QString::fromLocal8Bit(strerror(errno)));
            return;
        }
        struct stat st {};
        // An entry that already existed passes the mkdir test, so it is checked here. lstat does
        // not follow a symbolic link, which therefore fails the directory test.
        if (lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) {
            // Somebody else's folder under a predictable name: the engine's locks must not
            // live there.
            failure = DriverMessage(FbConsts::SLockFolderNotOwn, dir);
            return;
        }
        qputenv("FIREBIRD_LOCK", path);
    });
    if (!failure.isEmpty()) throw db::DbError(db::DbError::Kind::Other, failure);
}

namespace {
// Index i here matches FSaved[i], so a third signal also needs a larger FSaved and new bounds in
// both loops.
constexpr int kKeptSignals[2] = {SIGINT, SIGTERM};
} // namespace

KeepSignalHandlers::KeepSignalHandlers() {
    for (int i = 0; i < 2; ++i)
        sigaction(kKeptSignals[i], nullptr, &FSaved[i]);
}

KeepSignalHandlers::~KeepSignalHandlers() {
    for (int i = 0; i < 2; ++i)
        sigaction(kKeptSignals[i], &FSaved[i], nullptr);
}

QString CacheFolder() {
    // An empty variable counts as unset.
    const QString dir = qEnvironmentVariable("MORVANE_CACHE_DIR");
    return !dir.isEmpty() ? dir
                          : QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                                QStringLiteral("/morvane");
}

} // namespace fbi
