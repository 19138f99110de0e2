/*
 * Keeps one Firebird attachment together with the transactions, cursors and prepared statements
 * that live on it, and ends them in order. Transaction and cursor states are owned by their users
 * and listed here through weak pointers, so ending the session can still close what is open.
 * Statement texts go through CachedStatement and Prepare; library failures go through Fail, which
 * marks a lost connection so that Attachment refuses later calls. Blocking wraps calls that may
 * wait and lets another thread cancel them.
 */
#include "platform/firebird/FbSession.h"

#include "platform/firebird/FbConsts.h"

#include "platform/firebird/FbCharset.h"

#include <algorithm>
#include <cstring>

namespace fbi {

using namespace Firebird;

namespace {

// Most texts a program runs again and again are a handful of INSERT/UPDATE/DELETE
// statements; past this many something generates texts, and keeping them costs memory
// on the server for nothing.
constexpr int kMaxCachedStatements = 64;

// close, free and rollback release the interface themselves when they succeed; after a failure the
// reference is still held, so release drops it. The pointer is cleared either way, which makes a
// second call do nothing.
template <typename T> void FreeOrRelease(T*& p, bool (*tryFree)(T*)) {
    if (!p) return;
    if (!tryFree(p)) p->release();
    p = nullptr;
}

} // namespace

// Can run twice, explicitly and from the destructor: the pointers are null after the first pass.
// The result set goes before the statement it was opened on.
void CursorState::Close() {
    FreeOrRelease<IResultSet>(resultSet, [](IResultSet* rs) {
        try {
            Status st;
            rs->close(&st); // releases on success
            return true;
        } catch (const FbException&) {
            return false;
        }
    });
    if (cached) {
        cached->open = false;
        // Still the cache's to free, unless the cache let go of it meanwhile.
        if (!cached->forgotten) statement = nullptr;
        cached.reset();
    }
    FreeOrRelease<IStatement>(statement, [](IStatement* s) {
        try {
            Status st;
            s->free(&st);
            return true;
        } catch (const FbException&) {
            return false;
        }
    });
}

void TransactionState::CloseCursors() {
    for (auto& weak : cursors)
        if (auto cursor = weak.lock()) cursor->Close();
    cursors.clear();
}

void TransactionState::Abandon() {
    CloseCursors();
    FreeOrRelease<ITransaction>(transaction, [](ITransaction* t) {
        try {
            Status st;
            t->rollback(&st); // releases on success
            return true;
        } catch (const FbException&) {
            return false;
        }
    });
}

// FSqlCodec and FMessageTexts are built from FCharset and FNoneCodec, and members are initialised
// in the order the class declares them, so those two must stay declared first.
FbSession::FbSession(IAttachment* attachment, const db::ConnectParams& params)
    : FAttachment(attachment), FParams(params), FCharset(ConnectionCharset(params.charset)),
      FNoneCodec(fbi::NoneCodec(params.noneCodePage)), FSqlCodec(SqlCodec(FCharset, FNoneCodec)),
      FMessageTexts(ConnectionStatusTexts(FCharset, FNoneCodec)) {
    FParams.password.clear();
}

// Loads all columns of a relation at the first question and answers later ones from
// FColumnCharsets. A relation without rows is stored as an empty map, so it too answers -1 without
// another query until ForgetStatements clears the cache.
int FbSession::ColumnCharset(Status& st, ITransaction* tra, const QString& relation,
                             const QString& field) {
    auto found = FColumnCharsets.constFind(relation);
    if (found == FColumnCharsets.constEnd()) {
        // One look-up per table: the columns of a query mostly come from one.
        static const char* sql =
            "SELECT RF.RDB$FIELD_NAME, COALESCE(F.RDB$CHARACTER_SET_ID, 0) "
            "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = "
            "RF.RDB$FIELD_SOURCE WHERE RF.RDB$RELATION_NAME = ?";
        Released<IStatement> statement{Attachment()->prepare(&st, tra, 0, sql, 3, 0)};
        Released<IMetadataBuilder> in{Master()->getMetadataBuilder(&st, 1)};
        in.p->setType(&st, 0, SQL_VARYING);
        in.p->setCharSet(&st, 0, CS_UTF8);
        in.p->setLength(&st, 0, 252);
        Released<IMessageMetadata> inMeta{in.p->getMetadata(&st)};
        Released<IMetadataBuilder> out{Master()->getMetadataBuilder(&st, 2)};
        out.p->setType(&st, 0, SQL_VARYING);
        out.p->setCharSet(&st, 0, CS_UTF8);
        out.p->setLength(&st, 0, 252);
        out.p->setType(&st, 1, SQL_LONG);
        out.p->setScale(&st, 1, 0);
        Released<IMessageMetadata> outMeta{out.p->getMetadata(&st)};
        std::vector<unsigned char> inBuffer(inMeta.p->getMessageLength(&st), 0);
        PutVarchar(&inBuffer[inMeta.p->getOffset(&st, 0)], relation.toUtf8().left(252));
        Released<IResultSet> rows{
            statement.p->openCursor(&st, tra, inMeta.p, inBuffer.data(), outMeta.p, 0)};
        std::vector<unsigned char> row(outMeta.p->getMessageLength(&st), 0);
        QHash<QString, int> columns;
        while (rows.p->fetchNext(&st, row.data()) == IStatus::RESULT_OK) {
            // System names can come back padded with blanks, which must go for the look-up by
            // `field` to match.
            const QString column =
                QString::fromUtf8(VarcharAt(&row[outMeta.p->getOffset(&st, 0)])).trimmed();
            ISC_LONG id = 0;
            std::memcpy(&id, &row[outMeta.p->getOffset(&st, 1)], sizeof id);
            columns.insert(column, int(id));
        }
        // close and free release on success, so each pointer is cleared at once to keep Released
        // from releasing it again. If a call throws, Released still holds the interface.
        rows.p->close(&st);
        rows.p = nullptr;
        statement.p->free(&st);
        statement.p = nullptr;
        found = FColumnCharsets.insert(relation, columns);
    }
    return found->value(field, -1);
}

const db::TextCodec* FbSession::Codec(Status& st, ITransaction* tra, unsigned charsetId) {
    switch (CodecOf(charsetId)) {
    case CharsetCodec::CodePage:
        return FNoneCodec;
    case CharsetCodec::EngineBig5:
        return Big5Codec(st, Attachment(), tra);
    // Text of these sets reaches the program as UTF-8, so one codec serves them all.
    case CharsetCodec::Utf8:
    case CharsetCodec::Utf8Alias:
    case CharsetCodec::Converted:
        break;
    }
    return db::Utf8Codec();
}

FbSession::~FbSession() {
    Detach();
}

IAttachment* FbSession::Attachment() const {
    // Tested first because FAttachment stays set after a loss, until Detach or Forget clears it.
    if (FLost) throw db::LostError({});
    if (!FAttachment) throw DriverError(db::DbError::Kind::Other, FbConsts::SConnectionClosed);
    return FAttachment;
}

std::shared_ptr<TransactionState> FbSession::StartTransaction(Status& st) {
    IAttachment* att = Attachment();
    Released<IXpbBuilder> tpb{Util()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0)};
    tpb.p->insertTag(&st, isc_tpb_write);
    // Read committed with rec_version sees the newest committed version of a row, concurrency
    // works on a snapshot, and consistency locks whole tables.
    switch (FParams.isolation) {
    case db::Isolation::ReadCommitted:
        tpb.p->insertTag(&st, isc_tpb_read_committed);
        tpb.p->insertTag(&st, isc_tpb_rec_version);
        break;
    case db::Isolation::RepeatableRead:
        tpb.p->insertTag(&st, isc_tpb_concurrency);
        break;
    case db::Isolation::Serializable:
        tpb.p->insertTag(&st, isc_tpb_consistency);
        break;
    }
    // With waitOnLocks and a timeout of 10, a lock conflict fails after 10 seconds; with 0 no
    // limit is sent. Without waitOnLocks the timeout is ignored and a conflict fails at once.
    if (FParams.waitOnLocks) {
        tpb.p->insertTag(&st, isc_tpb_wait);
        if (FParams.lockTimeoutSeconds > 0)
            tpb.p->insertInt(&st, isc_tpb_lock_timeout, FParams.lockTimeoutSeconds);
    } else {
        tpb.p->insertTag(&st, isc_tpb_nowait);
    }
    auto state = std::make_shared<TransactionState>();
    state->transaction =
        att->startTransaction(&st, tpb.p->getBufferLength(&st), tpb.p->getBuffer(&st));
    std::erase_if(FTransactions, [](const auto& w) { return w.expired(); });
    FTransactions.push_back(state);
    return state;
}

IStatement* FbSession::Prepare(Status& st, ITransaction* tra, const QString& sql) {
    const QByteArray text = EncodeSql(sql, FSqlCodec, FParams.charset);
    // The length is counted in bytes after encoding. The prefetch flag brings the type and
    // metadata along with the prepare, which saves CachedStatement further round trips.
    return Attachment()->prepare(&st, tra, unsigned(text.size()), text.constData(),
                                 unsigned(FParams.dialect), IStatement::PREPARE_PREFETCH_METADATA);
}

// The key is the exact text, so an extra blank makes another entry. With 64 entries present, a
// 65th text empties the whole cache before it is added.
std::shared_ptr<PreparedStatement> FbSession::CachedStatement(Status& st, ITransaction* tra,
                                                              const QString& sql) {
    if (auto it = FStatements.constFind(sql); it != FStatements.constEnd()) return *it;
    if (FStatements.size() >= kMaxCachedStatements) ForgetStatements();
    auto prepared = std::make_shared<PreparedStatement>();
    prepared->statement = Prepare(st, tra, sql);
    try {
        prepared->type = prepared->statement->getType(&st);
        prepared->input = std::make_unique<InputLayout>(st, prepared->statement);
    } catch (...) {
        // Not in the map yet, so nothing else would let go of it.
        prepared->statement->release();
        throw;
    }
    FStatements.insert(sql, prepared);
    return prepared;
}

void FbSession::ForgetStatements() {
    FColumnCharsets.clear(); // the schema may have changed
    for (const auto& prepared : std::as_const(FStatements)) {
        if (prepared->open) {
            prepared->forgotten = true; // its open cursor frees it
            continue;
        }
        IStatement* s = prepared->statement;
        // A lost connection cannot carry the free request, so only the local interface is
        // released.
        if (FLost) {
            s->release();
            continue;
        }
        try {
            Status st;
            s->free(&st);
        } catch (const FbException&) {
            s->release();
        }
    }
    FStatements.clear();
}

void FbSession::Fail(const FbException& e) {
    db::DbError error = Translate(e, Phase::Work, {}, FMessageTexts);
    if (error.kind == db::DbError::Kind::Lost) FLost = true;
    throw error;
}

// Without a waiter the call runs in place and offers no way to cancel it. A call that finishes
// despite a cancel returns normally; only a DbError thrown after one becomes a CancelledError.
void FbSession::Blocking(const std::function<void()>& Call) {
    db::CallWaiter* waiter = db::CurrentCallWaiter();
    if (!waiter) {
        Call();
        return;
    }
    // Cleared for each call, so an earlier cancel cannot relabel this call's failure.
    FCancelled = false;
    try {
        waiter->Wait(Call, [this](db::CancelMode mode) { Cancel(mode); });
    } catch (const db::DbError& e) {
        if (!FCancelled) throw;
        // A wait cancelled by dropping the connection fails as a lost one: the user
        // hears of the cancel, with the engine's words, not of a loss as well.
        throw db::CancelledError(
            e.kind == db::DbError::Kind::Lost
                ? db::DatabaseWords(e.Message(), DbMessage(DbConsts::SConnectionLost))
                : e.Message());
    }
}

void FbSession::Cancel(db::CancelMode Mode) {
    IAttachment* att = FAttachment;
    if (!att || FLost) return;
    // Set before the request, since the running call may fail before cancelOperation returns.
    FCancelled = true;
    try {
        Status st;
        att->cancelOperation(&st, Mode == db::CancelMode::Stop ? fb_cancel_raise : fb_cancel_abort);
    } catch (const FbException&) {
        // Nothing running to cancel any more.
    }
}

// Abandoning the transactions closes their cursors and clears `open`, so ForgetStatements can then
// free those statements itself instead of leaving them to a cursor.
void FbSession::EndWork() {
    for (auto& weak : FTransactions)
        if (auto tra = weak.lock()) tra->Abandon();
    FTransactions.clear();
    ForgetStatements();
}

void FbSession::Detach() {
    EndWork();
    if (FAttachment) {
        bool detached = false;
        if (!FLost) {
            try {
                Status st;
                FAttachment->detach(&st); // releases on success
                detached = true;
            } catch (const FbException&) {
                // The server may have gone; the interface is released below either way.
            }
        }
        if (!detached) FAttachment->release();
        FAttachment = nullptr;
    }
    // Comes after the detach, because the library may call into these objects until the attachment
    // is gone.
    std::lock_guard lock(FKeptMutex);
    FKept.clear();
}

void FbSession::KeepUntilDetached(std::shared_ptr<void> Object) {
    std::lock_guard lock(FKeptMutex);
    FKept.push_back(std::move(Object));
}

} // namespace fbi
