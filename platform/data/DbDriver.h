#pragma once
// The boundary between the data components and a database client library. A driver
// (registered by name, e.g. "Interbase") attaches to a database; an attachment starts
// transactions; a transaction runs parameterized statements and opens cursors.
//
// Values cross this boundary as UTF-8 text views (every column the program uses is
// text). Values always travel as parameters, never inside SQL text. Failures throw
// DbError carrying the database's own message; the password never appears in it.

#include "platform/data/EDatabaseError.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace db {

// A failure of the database or of reaching it: the data layer's error, with its kind.
class DbError : public EDatabaseError {
public:
    // Lost: the connection to the database went away (server stopped, network down, the
    // file's disk gone); the next use of the connection attaches again.
    // Cancelled: the user cancelled a call that was waiting; nothing of it was done.
    enum class Kind { Other, NotFound, Unreachable, Login, Conflict, Constraint, Lost, Cancelled };
    DbError(Kind k, const QString& message) : EDatabaseError(message), kind(k) {}
    Kind kind;
    QString message() const { return Message(); }
};

// The words a user reads when the connection is gone or a wait was cancelled; the
// database's own words follow on a line of their own.
inline constexpr const char* kConnectionLost = QT_TRANSLATE_NOOP(
    "db", "The connection to the database server is lost (the server stopped or cannot be "
          "reached). Nothing was written; the next save or delete connects again.");
inline constexpr const char* kCallCancelled =
    QT_TRANSLATE_NOOP("db", "The wait for the database server was cancelled. Nothing was written.");
// One of the texts above in the user's language.
inline QString UserText(const char* Text) {
    return QCoreApplication::translate("db", Text);
}

enum class Isolation { ReadCommitted, RepeatableRead, Serializable };

// The connection parameters that reach the client library.
struct ConnectParams {
    QString database; // a file path (embedded) or host:path / host/port:path (server)
    QString user;
    QString password; // never logged, never shown
    QString role;
    QString charset = QStringLiteral("UTF8"); // connection character set; empty: server default
    int dialect = 3;
    bool waitOnLocks = true;
    int lockTimeoutSeconds = -1; // with waitOnLocks: -1 waits for ever
    Isolation isolation = Isolation::ReadCommitted;
    bool commitRetain = false;
    bool trimChar = false;          // strip trailing blanks of CHAR values
    int connectTimeoutSeconds = 10; // how long a server may take to answer an attach
};

// A parameter value: null, or UTF-8 text.
struct Param {
    bool null = true;
    QByteArray text;
    static Param Null() { return {}; }
    static Param Text(const QString& s) { return {false, s.toUtf8()}; }
};

struct ColumnInfo {
    QString name;
    int charLength = 0;       // declared length in characters (CHAR/VARCHAR)
    bool fixedLength = false; // CHAR: values come back padded with blanks
    bool nullable = true;
};

// A view of one column of the current row; valid until the next Fetch().
struct ValueView {
    const char* data = nullptr;
    int size = 0;
    bool null = true;
    std::string_view utf8() const { return {data, size_t(size)}; }
};

class Cursor {
public:
    virtual ~Cursor() = default;
    virtual const std::vector<ColumnInfo>& Columns() const = 0;
    // Moves to the next row; false at the end.
    virtual bool Fetch() = 0;
    virtual ValueView Value(int column) const = 0;
    virtual void Close() = 0;
};

class Transaction {
public:
    virtual ~Transaction() = default;
    // Runs a statement; returns how many rows it inserted, updated or deleted.
    virtual int64_t Execute(const QString& sql, const std::vector<Param>& params) = 0;
    virtual std::unique_ptr<Cursor> Open(const QString& sql, const std::vector<Param>& params) = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    virtual bool Active() const = 0;
};

class Attachment {
public:
    virtual ~Attachment() = default;
    virtual std::unique_ptr<Transaction> StartTransaction() = 0;
    virtual void Detach() = 0;
    // False once detached, or once a call found the connection lost.
    virtual bool Connected() const = 0;
};

// How a wait is cancelled: Stop asks the database to stop the request; Drop closes
// the connection from this side, for a server that does not answer at all.
enum class CancelMode { Stop, Drop };

// Calls into the database that may wait long (a server that is slow or gone, a lock
// another user holds) go through the program's call waiter. Without one they run in
// place and block the caller. A program with a window installs one that keeps the
// window painted meanwhile and lets the user cancel.
class CallWaiter {
public:
    virtual ~CallWaiter() = default;
    // Runs Call and returns once it has ended, passing on whatever it threw: the caller
    // goes on only after the call, as if it had run in place. Cancel (may be empty) can
    // be called meanwhile from the waiting thread to end the call early; the call then
    // fails with DbError(Cancelled).
    virtual void Wait(const std::function<void()>& Call,
                      const std::function<void(CancelMode)>& Cancel) = 0;
};
// Installs Waiter (not owned; nullptr: run in place) and returns the one it replaces.
CallWaiter* SetCallWaiter(CallWaiter* Waiter);
CallWaiter* CurrentCallWaiter();

class Driver {
public:
    virtual ~Driver() = default;
    virtual std::unique_ptr<Attachment> Attach(const ConnectParams& params) = 0;

    // Drivers register themselves by name (case ignored); the connection looks them up.
    static void Register(const QString& name, std::function<std::unique_ptr<Driver>()> factory);
    // Throws DbError(NotFound) naming the driver when none is registered under that name.
    static std::unique_ptr<Driver> Create(const QString& name);
    static QStringList Names();
};

} // namespace db
