#pragma once
// Internal to the Firebird driver: the state one attachment shares with its transactions
// and cursors. The db:: objects the driver hands out hold it by shared_ptr, so whatever
// order the caller destroys them in, nothing dangles: ending the attachment rolls back
// its open transactions and closes their cursors, and a later call on any of them fails
// with DbError instead of touching a released interface.
//
// After the connection is lost (the server went away), every call fails with
// DbError(Lost) and the interfaces are only released, never used again.

#include "platform/firebird/FbApi.h"
#include "platform/firebird/FbCharset.h"
#include "platform/firebird/FbMessage.h"

#include <QHash>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace fbi {

// A statement prepared for reuse, with what every run needs of it. A statement has at
// most one open result set: while one is open (`open`) a cursor on the same text is
// prepared afresh. Dropped from the cache while open, it is freed by its cursor.
struct PreparedStatement {
    Firebird::IStatement* statement = nullptr;
    unsigned type = 0; // isc_info_sql_stmt_...
    std::unique_ptr<InputLayout> input;
    std::shared_ptr<const OutputLayout> output; // made when a cursor first opens it
    bool open = false;
    bool forgotten = false;
};

// One open result set, on a statement of its own or on a cached one (`cached`).
struct CursorState {
    Firebird::IResultSet* resultSet = nullptr;
    Firebird::IStatement* statement = nullptr; // freed on Close unless cached
    std::shared_ptr<PreparedStatement> cached;
    void Close(); // releases the result set (and an own statement), ignoring errors
    ~CursorState() { Close(); }
};

// One running transaction.
struct TransactionState {
    Firebird::ITransaction* transaction = nullptr;
    std::vector<std::weak_ptr<CursorState>> cursors;
    void CloseCursors();
    void Abandon(); // closes cursors, rolls back (errors ignored), releases
    ~TransactionState() { Abandon(); }
};

class FbSession {
public:
    FbSession(Firebird::IAttachment* attachment, const db::ConnectParams& params);
    ~FbSession();
    FbSession(const FbSession&) = delete;
    FbSession& operator=(const FbSession&) = delete;

    // The parameters in use; charset is the connection character set in effect.
    const db::ConnectParams& Params() const { return FParams; }
    // The codec of columns of character set NONE (the connection's code page).
    const db::TextCodec* NoneCodec() const { return FNoneCodec; }
    // The codec of values that travel in the given character set (see TravelsAs): the
    // one look-up of the table's codec column for values. Reads the engine's BIG_5
    // through tra the first time it is needed.
    const db::TextCodec* Codec(Status& status, Firebird::ITransaction* tra, unsigned charsetId);
    // How the engine's messages on this connection hold their texts.
    const StatusTexts& MessageTexts() const { return FMessageTexts; }
    // The declared character set of a table's (or view's) column, -1 when unknown.
    int ColumnCharset(Status& status, Firebird::ITransaction* tra, const QString& relation,
                      const QString& field);
    bool Connected() const { return FAttachment != nullptr && !FLost; }
    // The attachment; fails with DbError when it was detached or lost.
    Firebird::IAttachment* Attachment() const;

    std::shared_ptr<TransactionState> StartTransaction(Status& status);
    // A prepared statement kept for reuse by its text (statements that change rows are
    // run again and again by the same few texts).
    std::shared_ptr<PreparedStatement> CachedStatement(Status& status, Firebird::ITransaction* tra,
                                                       const QString& sql);
    // Frees the cached statements, e.g. after the schema changed.
    void ForgetStatements();
    Firebird::IStatement* Prepare(Status& status, Firebird::ITransaction* tra, const QString& sql);

    // Turns a failure of the client library into DbError and throws it; remembers a
    // lost connection.
    [[noreturn]] void Fail(const Firebird::FbException& e);
    void Detach();
    // Rolls back open transactions and frees cached statements, keeping the attachment.
    void EndWork();
    // Lets go of the attachment without detaching (it was dropped).
    void Forget() { FAttachment = nullptr; }
    // Keeps Object until the attachment is detached or let go: what the client library
    // may still call into until then (an event request's callback).
    void KeepUntilDetached(std::shared_ptr<void> Object);

    // Runs Call, a call into the client library on this session that may wait on the
    // server, through the program's call waiter when there is one (db::CallWaiter),
    // else in place. A cancel asked for meanwhile stops the request (fb_cancel_raise)
    // or drops the connection (fb_cancel_abort); Call then fails with
    // DbError(Cancelled), and a dropped connection counts as lost.
    void Blocking(const std::function<void()>& Call);

private:
    void Cancel(db::CancelMode Mode);

    Firebird::IAttachment* FAttachment = nullptr;
    db::ConnectParams FParams; // without the password
    std::atomic<bool> FLost{false};
    std::atomic<bool> FCancelled{false}; // set from the waiting thread
    std::mutex FKeptMutex;
    std::vector<std::shared_ptr<void>> FKept; // under FKeptMutex
    // The connection's character set, parsed once; the codecs it implies.
    const CharsetInfo* FCharset = nullptr;
    const db::TextCodec* FNoneCodec = nullptr;
    const db::TextCodec* FSqlCodec = nullptr;
    StatusTexts FMessageTexts;
    QHash<QString, std::shared_ptr<PreparedStatement>> FStatements;
    QHash<QString, QHash<QString, int>> FColumnCharsets; // relation -> column -> id
    std::vector<std::weak_ptr<TransactionState>> FTransactions;
};

} // namespace fbi
