#pragma once
// The boundary between the data components and a database client library. A driver
// (registered by name, e.g. "Interbase") attaches to a database; an attachment starts
// transactions; a transaction runs parameterized statements and opens cursors.
//
// Values cross this boundary as bytes (every column the program uses is text): a cursor
// hands out each column's bytes in the column's own character set, as the database
// stores them, with the TextCodec that turns them into text; a parameter is bytes with
// their codec too: UTF-8 text (Utf8Codec) the driver fits to the column, bytes of the
// column's own set it sends as they are, so a value read is sent back exactly. Values
// always travel as parameters, never inside SQL text. Failures throw DbError carrying
// the database's own message; the password never appears in it.

#include "platform/data/EDatabaseError.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QStringView>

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
    // Conflict: the row is no longer as it was read (another user changed or deleted it).
    // Locked: another user's transaction is changing the row at this moment (a lock
    // conflict, or an update that met one); trying again later may well succeed.
    // InDoubt: the connection broke after a commit was sent: the database may or may
    // not hold the change.
    enum class Kind {
        Other,
        NotFound,
        Unreachable,
        Login,
        Conflict,
        Constraint,
        Lost,
        Cancelled,
        Locked,
        InDoubt
    };
    DbError(Kind k, const QString& message) : EDatabaseError(message), kind(k) {}
    Kind kind;
    // The request did not reach the database (no connection, or the wait for it was
    // cancelled): nothing was refused, and the same request may simply be sent again.
    static bool Unreached(Kind k) {
        return k == Kind::Lost || k == Kind::Unreachable || k == Kind::Cancelled;
    }
};

// A message as the user reads it: words in the user's terms first, the database's own
// words on a line of their own (none: the lead alone). Every such message is made here.
inline QString WithDatabaseWords(const QString& Lead, const QString& Words) {
    return Words.isEmpty() ? Lead : Lead + u'\n' + Words;
}
// The database's words of a message WithDatabaseWords made with Lead; the whole message
// when it was not.
inline QString DatabaseWords(const QString& Message, const QString& Lead) {
    return Message.startsWith(Lead + u'\n') ? Message.mid(Lead.size() + 1) : Message;
}
// The failures every part reports alike: the connection lost, a wait cancelled.
inline DbError LostError(const QString& Words) {
    return DbError(DbError::Kind::Lost,
                   WithDatabaseWords(DbMessage(DbConsts::SConnectionLost), Words));
}
inline DbError CancelledError(const QString& Words) {
    return DbError(DbError::Kind::Cancelled,
                   WithDatabaseWords(DbMessage(DbConsts::SCallCancelled), Words));
}

// The code page of Big5 text as iconv names it: the bytes of NONE columns unless the
// settings name another.
inline constexpr char kBig5CodePage[] = "BIG5";

enum class Isolation { ReadCommitted, RepeatableRead, Serializable };

// True when `database` names a server (host:path, host/port:path, inet://...) rather
// than a local file.
bool NamesServer(const QString& database);

// The connection parameters that reach the client library.
struct ConnectParams {
    QString database; // a file path (embedded) or host:path / host/port:path (server)
    QString user;
    QString password; // never logged, never shown
    QString role;
    // Connection character set; empty: the database's default character set.
    QString charset;
    // The code page of the bytes in columns of character set NONE (an iconv name:
    // BIG5, BIG5-HKSCS, ...): how they are shown, and how text written to them is encoded.
    QString noneCodePage = QLatin1String(kBig5CodePage);
    int dialect = 3;
    bool waitOnLocks = true;
    int lockTimeoutSeconds = -1; // with waitOnLocks: -1 waits for ever
    Isolation isolation = Isolation::ReadCommitted;
    bool commitRetain = false;
    bool trimChar = false;          // strip trailing blanks of CHAR values
    int connectTimeoutSeconds = 10; // how long a server may take to answer an attach
    // Encryption of the wire to a server: Required (the default: a server that does not
    // offer it is refused), Enabled (used when the server offers it, for an old server),
    // Disabled.
    enum class WireCrypt { Required, Enabled, Disabled };
    WireCrypt wireCrypt = WireCrypt::Required;
    // Compression of the wire to a server, when the server can (else it is not used):
    // CHAR columns travel padded, and rows of text pack many times smaller.
    bool wireCompression = true;
};

// The character set of a column's bytes: turns them into text and back, and counts
// characters the way the column counts them (the one rule an edit's limit, a field's
// check and the driver's check all follow). Codecs live as long as the process, so a
// pointer to one stays valid after its connection ends.
class TextCodec {
public:
    virtual ~TextCodec() = default;
    // The character set as the database names it ("BIG_5", "UTF8"), or for the bytes of
    // a NONE column the code page they are read in ("BIG5", "CP950").
    virtual QString Name() const = 0;
    virtual QString Decode(const char* data, int size) const = 0;
    // Appends the bytes of Text to Out. False when the set cannot hold a character:
    // Bad is then that character, and Out is left as it was.
    virtual bool Encode(QStringView Text, QByteArray& Out, char32_t& Bad) const = 0;
    // Characters in the bytes, as the column counts them (a NONE column: bytes).
    virtual int Length(const char* data, int size) const = 0;
    // How many of the bytes its first `chars` characters take (all of them when fewer).
    virtual int Prefix(const char* data, int size, int chars) const = 0;
    // The character set's number in the driver that made the codec; -1 for Utf8Codec(),
    // which is every driver's UTF-8.
    virtual int Id() const = 0;
    // Characters the text takes in this set. Text the set cannot hold counts its
    // characters (the character itself is refused when the value is saved).
    int TextLength(QStringView Text) const;
};

// UTF-8: the character set of every value whose column names no other, and of text
// given as a parameter.
const TextCodec* Utf8Codec();

// A parameter value: null, or bytes in the codec's set (UTF-8 text: Utf8Codec()).
// Bytes of the column's own set are sent as they are; UTF-8 text the driver fits to
// the column's set.
struct Param {
    bool null = true;
    QByteArray text;
    const TextCodec* codec = Utf8Codec();
    static Param Null() { return {}; }
    static Param Text(const QString& s) { return {false, s.toUtf8(), Utf8Codec()}; }
    static Param Bytes(const char* data, int size, const TextCodec* codec) {
        return {false, QByteArray(data, size), codec};
    }
};

struct ColumnInfo {
    QString name;
    int charLength = 0;     // declared length in characters (CHAR/VARCHAR)
    bool fixedChar = false; // a CHAR column (fixed length)
    bool nullable = true;
    // The values' character set.
    const TextCodec* codec = Utf8Codec();
    // Its values come padded with blanks to charLength characters (a CHAR column read
    // without "Trim Char").
    bool valuesPadded = false;
};

// A value as text (null: the empty text), in the character set it carries.
inline QString ValueText(const Param& Value) {
    return Value.null ? QString()
                      : Value.codec->Decode(Value.text.constData(), int(Value.text.size()));
}

// A view of one column of the current row; valid until the next Fetch().
struct ValueView {
    const char* data = nullptr;
    int size = 0;
    bool null = true;
    std::string_view bytes() const { return {data, size_t(size)}; }
};

class Cursor {
public:
    virtual ~Cursor() = default;
    virtual const std::vector<ColumnInfo>& Columns() const = 0;
    // Moves to the next row; false at the end.
    virtual bool Fetch() = 0;
    // The column's bytes, in Columns()[column].codec's character set.
    virtual ValueView Value(int column) const = 0;
    // The column's value as text; a null QString for null.
    QString Text(int column) const {
        const ValueView v = Value(column);
        if (v.null) return {};
        return Columns()[size_t(column)].codec->Decode(v.data, v.size);
    }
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

// Listening for a named event the database posts (a trigger's POST_EVENT), delivered
// when the transaction that posted it commits. Freeing it stops the listening; no call
// of its handler runs or starts after that.
class EventSubscription {
public:
    virtual ~EventSubscription() = default;
    // False once the listening ended by itself: its connection was lost.
    virtual bool Listening() const { return true; }
};

class Attachment {
public:
    virtual ~Attachment() = default;
    // Calls Fired, on a thread of the driver's (never the caller's), once after each
    // commit that posted Event (several such commits may come as one call). Null when
    // the database cannot announce events. The attachment must outlive the subscription.
    virtual std::unique_ptr<EventSubscription> Subscribe(const QString& Event,
                                                         std::function<void()> Fired) {
        (void)Event;
        (void)Fired;
        return nullptr;
    }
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
// Installs Waiter (not owned; nullptr: run in place) for the calling thread's calls and
// returns the one it replaces. Calls on other threads run in place: a waiter keeps one
// thread's window alive, and a thread of its own has no window to keep.
CallWaiter* SetCallWaiter(CallWaiter* Waiter);
// The waiter of the calling thread's calls; null on any other thread than the one that
// installed it.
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
