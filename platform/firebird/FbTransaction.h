#pragma once
// Internal to the Firebird driver: one transaction of an attachment, started with the
// isolation and lock-wait settings of the connection parameters. Commit ends it, or
// keeps it going (commit retaining) when the parameters ask for that. Destroying an
// active transaction rolls it back.

#include "platform/firebird/FbSession.h"

#include <memory>

namespace fbi {

class FbTransaction : public db::Transaction {
public:
    FbTransaction(std::shared_ptr<FbSession> session, std::shared_ptr<TransactionState> state);
    ~FbTransaction() override;

    int64_t Execute(const QString& sql, const std::vector<db::Param>& params) override;
    std::unique_ptr<db::Cursor> Open(const QString& sql,
                                     const std::vector<db::Param>& params) override;
    void Commit() override;
    void Rollback() override;
    bool Active() const override;

private:
    // The calls themselves, which the public ones run through the session's waiter.
    int64_t ExecuteNow(const QString& sql, const std::vector<db::Param>& params);
    std::unique_ptr<db::Cursor> OpenNow(const QString& sql, const std::vector<db::Param>& params);
    void CommitNow();
    void RollbackNow();
    Firebird::ITransaction* Current() const; // fails when the transaction has ended
    std::shared_ptr<FbSession> FSession;
    std::shared_ptr<TransactionState> FState;
};

} // namespace fbi
