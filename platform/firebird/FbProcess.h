#pragma once
// Internal to the Firebird driver: what the client library and the embedded engine need
// of the process: a lock folder of the user's own, the program's signal handlers kept
// across an attach, and the folder kept between runs.

#include <QString>

#include <csignal>

namespace fbi {

// Points the embedded engine at a lock folder the current user owns (see
// FirebirdDriver.h); done once, before the engine starts.
void PrepareEnvironment();

// The client library puts in handlers for SIGINT and SIGTERM at its first attach: they
// shut the engine down under the program's feet and leave the program running on dead
// connections. Held around an attach, this puts back whatever the program had (its own
// handlers, or the default that ends it).
class KeepSignalHandlers {
public:
    KeepSignalHandlers();
    ~KeepSignalHandlers();
    KeepSignalHandlers(const KeepSignalHandlers&) = delete;
    KeepSignalHandlers& operator=(const KeepSignalHandlers&) = delete;

private:
    struct sigaction FSaved[2];
};

// The folder kept between runs: $MORVANE_CACHE_DIR, else the desktop's cache folder.
QString CacheFolder();

} // namespace fbi
