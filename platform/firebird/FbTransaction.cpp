/*
 * Runs statements, opens cursors and ends the work of one transaction on a session. Execute, Open,
 * Commit and Rollback pass their inner step to FbSession::Blocking so that the wait can be
 * cancelled, and library failures leave through FbSession::Fail as DbError. The transaction lives
 * in a shared TransactionState whose pointer turns null once it has ended; Current checks that
 * pointer and the connection before a statement or commit. The same state lists the open cursors,
 * so ending the transaction can close them.
 */
#include "platform/firebird/FbTransaction.h"

#include "platform/firebird/FbConsts.h"

#include "platform/firebird/FbCursor.h"
#include "platform/firebird/FbMessage.h"

namespace fbi {

using namespace Firebird;

FbTransaction::FbTransaction(std::shared_ptr<FbSession> session,
                             std::shared_ptr<TransactionState> state)
    : FSession(std::move(session)), FState(std::move(state)) {}

// Rolls back what was not committed; after a plain commit or a rollback no transaction is left to
// undo.
FbTransaction::~FbTransaction() {
    FState->Abandon();
}

ITransaction* FbTransaction::Current() const {
    FSession->Attachment(); // fails when detached or lost
    if (!FState->transaction)
        throw DriverError(db::DbError::Kind::Other, FbConsts::STransactionEnded);
    return FState->transaction;
}

int64_t FbTransaction::Execute(const QString& sql, const std::vector<db::Param>& params) {
    int64_t affected = 0;
    FSession->Blocking([&] { affected = ExecuteNow(sql, params); });
    return affected;
}

int64_t FbTransaction::ExecuteNow(const QString& sql, const std::vector<db::Param>& params) {
    ITransaction* tra = Current();
    try {
        Status st;
        const std::shared_ptr<PreparedStatement> prepared = FSession->CachedStatement(st, tra, sql);
        IStatement* statement = prepared->statement;
        const unsigned type = prepared->type;
        // The type is known only once the text is prepared. The statement stays cached after the
        // throw, so a later Open of the same text can use it.
        if (type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd)
            throw DriverError(db::DbError::Kind::Other, FbConsts::SQueryReturnsRows);
        InputMessage input(st, *prepared->input, params, FSession->NoneCodec());
        statement->execute(&st, tra, input.Metadata(), input.Buffer(), nullptr, nullptr);
        // Read before ForgetStatements, which after DDL can free this same statement.
        const int64_t affected = int64_t(statement->getAffectedRecords(&st));
        if (type == isc_info_sql_stmt_ddl)
            FSession->ForgetStatements(); // prepared against the schema as it was
        return affected;
    } catch (const FbException& e) {
        FSession->Fail(e);
    }
}

std::unique_ptr<db::Cursor> FbTransaction::Open(const QString& sql,
                                                const std::vector<db::Param>& params) {
    std::unique_ptr<db::Cursor> cursor;
    FSession->Blocking([&] { cursor = OpenNow(sql, params); });
    return cursor;
}

std::unique_ptr<db::Cursor> FbTransaction::OpenNow(const QString& sql,
                                                   const std::vector<db::Param>& params) {
    ITransaction* tra = Current();
    // Created before the steps that can fail: if one throws, the destructor frees an own statement
    // or clears `open` on the cached one.
    auto cursor = std::make_shared<CursorState>();
    try {
        Status st;
        // The statements a program reads with are few and run again and again (a save
        // reads its row back): the session's prepared one serves, with its layouts,
        // unless a cursor of it is still open.
        std::shared_ptr<PreparedStatement> prepared = FSession->CachedStatement(st, tra, sql);
        std::unique_ptr<InputLayout> ownInput;
        const InputLayout* inputLayout = prepared->input.get();
        std::shared_ptr<const OutputLayout> layout;
        // While one cursor is open on a text, a second Open of it gets a statement and layouts of
        // its own; once the first closes, a third takes the cached ones again.
        if (prepared->open) {
            cursor->statement = FSession->Prepare(st, tra, sql);
            ownInput = std::make_unique<InputLayout>(st, cursor->statement);
            inputLayout = ownInput.get();
        } else {
            cursor->statement = prepared->statement;
            cursor->cached = prepared;
            prepared->open = true;
            layout = prepared->output;
        }
        if (!layout) {
            Released<IMessageMetadata> described{cursor->statement->getOutputMetadata(&st)};
            layout = std::make_shared<const OutputLayout>(st, described.p, *FSession, tra);
            if (cursor->cached) prepared->output = layout;
        }
        InputMessage input(st, *inputLayout, params, FSession->NoneCodec());
        cursor->resultSet = cursor->statement->openCursor(&st, tra, input.Metadata(),
                                                          input.Buffer(), layout->Metadata(), 0);
        std::erase_if(FState->cursors, [](const auto& w) { return w.expired(); });
        // Stored as a weak pointer: the FbCursor made below shares ownership of the state, while
        // the transaction can still close it.
        FState->cursors.push_back(cursor);
        return std::make_unique<FbCursor>(FSession, cursor, std::move(layout));
    } catch (const FbException& e) {
        FSession->Fail(e);
    }
}

void FbTransaction::Commit() {
    try {
        FSession->Blocking([this] { CommitNow(); });
    } catch (const db::DbError& e) {
        // The commit may have reached the server before the connection broke (or before
        // the wait for its answer was cancelled): its outcome is unknown, not "nothing".
        if (e.kind != db::DbError::Kind::Lost && e.kind != db::DbError::Kind::Cancelled) throw;
        throw db::DbError(db::DbError::Kind::InDoubt, DbMessage(DbConsts::SCommitInDoubt));
    }
}

// A failed commit leaves the pointer set, so Rollback still acts on the transaction. Without
// commitRetain its cursors are closed by then.
void FbTransaction::CommitNow() {
    ITransaction* tra = Current();
    try {
        Status st;
        if (FSession->Params().commitRetain) {
            // Retaining keeps the transaction and its cursors in use, so neither is touched.
            tra->commitRetaining(&st);
        } else {
            FState->CloseCursors();
            tra->commit(&st); // releases on success
            FState->transaction = nullptr;
        }
    } catch (const FbException& e) {
        FSession->Fail(e);
    }
}

void FbTransaction::Rollback() {
    if (!FState->transaction) return;
    FSession->Blocking([this] { RollbackNow(); });
}

void FbTransaction::RollbackNow() {
    if (!FState->transaction) return;
    if (!FSession->Connected()) {
        // Nothing left to undo on the other side: the server dropped the transaction.
        FState->Abandon();
        return;
    }
    FState->CloseCursors();
    try {
        Status st;
        FState->transaction->rollback(&st); // releases on success
        FState->transaction = nullptr;
    } catch (const FbException& e) {
        // Fail throws, so the state is cleaned up first. Abandon tries the rollback once more and
        // releases the interface if that fails too, which leaves Active false.
        FState->Abandon();
        FSession->Fail(e);
    }
}

// Stays true after a retaining commit, and turns false on a lost connection even before Rollback
// clears the pointer.
bool FbTransaction::Active() const {
    return FState->transaction != nullptr && FSession->Connected();
}

} // namespace fbi
