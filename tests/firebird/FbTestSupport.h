#pragma once
// Shared by the Firebird tests: fresh databases, embedded or on the loopback server that
// scripts/test.sh starts.
//
// The server tests read MORVANE_FB_SERVER ("host/port"), MORVANE_FB_USER,
// MORVANE_FB_PASSWORD and MORVANE_FB_DATADIR (a folder the server may create files in);
// MORVANE_FB_STOP and MORVANE_FB_START are shell commands that stop and start that
// server. Without MORVANE_FB_SERVER the server tests skip.

#include "platform/data/DbDriver.h"
#include "platform/firebird/FirebirdDriver.h"
#include "tests/TestKit.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <memory>

#include <signal.h>

namespace fbtest {

using testkit::Describe;

// A scratch folder removed when the test is done.
inline std::unique_ptr<QTemporaryDir> ScratchDir() {
    return testkit::ScratchDir("fbtest");
}

inline db::ConnectParams EmbeddedParams(const QString& path) {
    db::ConnectParams p;
    p.database = path;
    p.user = QStringLiteral("SYSDBA");
    return p;
}

inline bool HaveServer() {
    return !qEnvironmentVariable("MORVANE_FB_SERVER").isEmpty();
}

// Parameters for a new, uniquely named database file on the test server.
inline db::ConnectParams ServerParams() {
    db::ConnectParams p;
    const QString dir = qEnvironmentVariable("MORVANE_FB_DATADIR", QStringLiteral("/tmp"));
    p.database = qEnvironmentVariable("MORVANE_FB_SERVER") + QLatin1Char(':') + dir +
                 QStringLiteral("/t-%1.fdb").arg(QUuid::createUuid().toString(QUuid::Id128));
    p.user = qEnvironmentVariable("MORVANE_FB_USER", QStringLiteral("SYSDBA"));
    p.password = qEnvironmentVariable("MORVANE_FB_PASSWORD");
    return p;
}

// Runs one of the server control commands; true when it succeeded.
inline bool RunServerCommand(const char* variable) {
    const QString command = qEnvironmentVariable(variable);
    if (command.isEmpty()) return false;
    return QProcess::execute(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command}) == 0;
}

// The server process scripts/fbserver.sh started (its pid file lies beside the data);
// 0 when there is none.
inline pid_t ServerPid() {
    QFile f(qEnvironmentVariable("MORVANE_FB_DATADIR") + QStringLiteral("/../server.pid"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    return pid_t(f.readAll().trimmed().toLongLong());
}

// Whether the test server can be killed, stopped and started again.
inline bool HaveServerControl() {
    return qEnvironmentVariableIsSet("MORVANE_FB_STOP") &&
           qEnvironmentVariableIsSet("MORVANE_FB_START") && ServerPid() > 0;
}

// Skip the calling test function (from initTestCase: the whole test) without the test
// server scripts/test.sh starts, or without the means to stop and start it.
#define SKIP_WITHOUT_SERVER()                                                                      \
    do {                                                                                           \
        if (!fbtest::HaveServer())                                                                 \
            QSKIP("MORVANE_FB_SERVER is not set: no test server (scripts/test.sh starts one)");    \
    } while (false)
#define SKIP_WITHOUT_SERVER_CONTROL()                                                              \
    do {                                                                                           \
        SKIP_WITHOUT_SERVER();                                                                     \
        if (!fbtest::HaveServerControl())                                                          \
            QSKIP("the test server cannot be stopped and started here");                           \
    } while (false)

// Kills the server outright (a crash, a power cut) and waits until it is gone. Run
// MORVANE_FB_STOP after it to clear what it left behind.
inline bool KillServer() {
    const pid_t pid = ServerPid();
    if (pid <= 0 || ::kill(pid, SIGKILL) != 0) return false;
    for (int i = 0; i < 100; ++i) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly) || stat.readAll().contains(") Z ")) return true;
        QTest::qWait(50);
    }
    return false;
}

// Stops the server process where it stands (SIGSTOP): it keeps its connections but
// answers nothing until ThawServer. Returns what ThawServer takes.
inline pid_t FreezeServer() {
    const pid_t pid = ServerPid();
    if (pid > 0) ::kill(pid, SIGSTOP);
    return pid;
}
inline void ThawServer(pid_t Frozen) {
    if (Frozen > 0) ::kill(Frozen, SIGCONT);
}

// Runs `body`; a failure fails the test with the database's words (TestKit.h).
#define FB_TRY(body) TRY_OR_FAIL(body)

// Reads the first column of every row of a query as text ("<null>" for null).
inline QStringList Column(db::Transaction& tra, const QString& sql,
                          const std::vector<db::Param>& params = {}) {
    QStringList out;
    auto cursor = tra.Open(sql, params);
    while (cursor->Fetch()) {
        out << (cursor->Value(0).null ? QStringLiteral("<null>") : cursor->Text(0));
    }
    return out;
}

// Runs one statement in its own committed transaction; returns the rows it touched.
inline int64_t ExecCommit(db::Attachment& att, const QString& sql,
                          const std::vector<db::Param>& params = {}) {
    auto tra = att.StartTransaction();
    const int64_t n = tra->Execute(sql, params);
    tra->Commit();
    return n;
}

} // namespace fbtest
