/*
 * Turns row changes into parameterised SQL for one table and runs them, and reads rows of that
 * table back. A change goes from ApplyUpdates to ApplyUpdate, which gets its SQL from
 * StatementFor, runs it in a new transaction and then decides from the affected row count whether
 * to commit or roll back. The targeted reads all end in the static ReadRows, either inside a
 * transaction the caller holds or in one opened and committed just for the read. Columns, values
 * and result rows are matched purely by position, so one column list must serve for a whole call.
 * The dataset supplies both the connection and the command text from which the table name is
 * taken, so it must be set before anything but the static functions is used.
 */
#include "platform/data/TDataSetProvider.h"

#include "platform/data/DbConsts.h"
#include "platform/data/EDatabaseError.h"

#include "platform/data/SqlText.h"
#include "platform/data/TSQLConnection.h"
#include "platform/data/TSQLDataSet.h"

#include <stdexcept>

namespace {
// Format: SNewValuesMismatch or SOldValuesMismatch.
void checkShape(const QStringList& columns, const std::vector<db::Param>& values,
                const char* Format) {
    // The callers index the values by column position afterwards, so a length mismatch has to stop
    // here, before any SQL is built.
    if (values.size() != size_t(columns.size()))
        DatabaseErrorFmt(Format, values.size(), columns.size());
}

// "c1 = ? AND c2 IS NULL ...": the row as it was last read.
QString whereClause(const QStringList& columns, const std::vector<db::Param>& old,
                    const std::vector<bool>& use, std::vector<db::Param>& params) {
    // Values are appended to params in the order their '?' marks appear. UpdateStatement relies on
    // this: it passes a list that already holds the SET values, and the WHERE values must follow
    // them.
    QStringList terms;
    for (int i = 0; i < columns.size(); ++i) {
        if (!use[size_t(i)]) continue;
        const QString col = sqltext::QuoteIdentifier(columns[i]);
        // In SQL a comparison with NULL is never true, so "c = ?" bound to null would miss the
        // row. A null therefore gets IS NULL, with no mark and no parameter.
        if (old[size_t(i)].null) {
            terms << col + QStringLiteral(" IS NULL");
        } else {
            terms << col + QStringLiteral(" = ?");
            params.push_back(old[size_t(i)]);
        }
    }
    return terms.join(QStringLiteral(" AND "));
}
} // namespace

TDataSetProvider::TDataSetProvider(TComponent* AOwner) : TComponent(AOwner) {}

TDataSetProvider::~TDataSetProvider() {
    Destroying();
}

void TDataSetProvider::SetDataSet(TSQLDataSet* Value) {
    if (Value == FDataSet) return;
    // The dataset is referenced, not owned. The registration moves with the pointer, so that
    // Notification hears of the removal of the current dataset and not of a former one.
    if (FDataSet) RemoveFreeNotification(FDataSet);
    FDataSet = Value;
    if (Value) FreeNotification(Value);
}

void TDataSetProvider::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // Clearing the pointer keeps it from dangling once the dataset is gone; later calls then fail
    // on their null check instead.
    if (Operation == TOperation::opRemove && AComponent == FDataSet) FDataSet = nullptr;
}

void TDataSetProvider::GetRecords(TRecordReceiver& Receiver) {
    if (!FDataSet) DatabaseErrorFmt(DbConsts::SProviderNoDataSet, Name());
    // The dataset is left as it was found: one that was already open stays open, on success and on
    // failure alike.
    const bool wasActive = FDataSet->Active();
    FDataSet->Open();
    try {
        Receiver.BeginRecords(FDataSet->Columns());
        // The same cursor object is handed over for every row and moves on with the next Fetch, so
        // a receiver must take what it needs during AddRecord.
        const db::Cursor& cursor = FDataSet->Cursor();
        while (FDataSet->Fetch())
            Receiver.AddRecord(cursor);
    } catch (...) {
        if (!wasActive) {
            // A failure to close is swallowed so that the rethrow below still carries the error
            // that interrupted the reading.
            try {
                FDataSet->Close();
            } catch (...) {
            }
        }
        throw;
    }
    if (!wasActive) FDataSet->Close();
}

QString TDataSetProvider::TableName() const {
    if (!FDataSet) DatabaseErrorFmt(DbConsts::SProviderNoDataSet, Name());
    // Parsed once per command text: every change written asks for it.
    const QString& text = FDataSet->CommandText();
    // A null and an empty QString compare equal, so the isNull test is what forces the first parse
    // when the command text is empty. FTableOf is set last: if the parse throws, the cache still
    // holds its previous matching pair.
    if (FTableOf.isNull() || text != FTableOf) {
        FTable = sqltext::SingleTableName(text);
        FTableOf = text;
    }
    return FTable;
}

TSqlStatement TDataSetProvider::InsertStatement(const QString& Table, const QStringList& Columns,
                                                const TUpdateRecord& Change) {
    checkShape(Columns, Change.NewValues, DbConsts::SNewValuesMismatch);
    QStringList cols, marks;
    for (const QString& c : Columns) {
        cols << sqltext::QuoteIdentifier(c);
        marks << QStringLiteral("?");
    }
    TSqlStatement st;
    // The multi-argument arg() fills all placeholders in one pass, so a name that itself contains
    // "%2" is not substituted again. The UPDATE and DELETE texts depend on this too.
    st.Sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                 .arg(sqltext::QuoteIdentifier(Table), cols.join(QStringLiteral(", ")),
                      marks.join(QStringLiteral(", ")));
    st.Params = Change.NewValues;
    return st;
}

TSqlStatement TDataSetProvider::UpdateStatement(const QString& Table, const QStringList& Columns,
                                                const TUpdateRecord& Change, TUpdateMode Mode) {
    checkShape(Columns, Change.NewValues, DbConsts::SNewValuesMismatch);
    checkShape(Columns, Change.OldValues, DbConsts::SOldValuesMismatch);
    if (Mode == upWhereKeyOnly) DatabaseErrorFmt(DbConsts::SKeyFieldsUnknown);
    std::vector<bool> changed(size_t(Columns.size()));
    TSqlStatement st;
    QStringList sets;
    for (int i = 0; i < Columns.size(); ++i) {
        // These flags choose the SET columns and, under upWhereChanged, the WHERE columns as well.
        changed[size_t(i)] = !SameParam(Change.NewValues[size_t(i)], Change.OldValues[size_t(i)]);
        if (!changed[size_t(i)]) continue;
        sets << sqltext::QuoteIdentifier(Columns[i]) + QStringLiteral(" = ?");
        st.Params.push_back(Change.NewValues[size_t(i)]);
    }
    // Besides refusing an empty SET list, this guarantees at least one WHERE term in either mode,
    // so the statement can't apply to the whole table.
    if (sets.isEmpty()) DatabaseErrorFmt(DbConsts::SUpdateChangesNothing);
    const std::vector<bool> all(size_t(Columns.size()), true);
    // With columns a, b, c, old values 1, 2, null and new values 1, 5, null, upWhereAll gives "SET
    // b = ? WHERE a = ? AND b = ? AND c IS NULL" with parameters 5, 1, 2. Under upWhereChanged it
    // is "SET b = ? WHERE b = ?" with 5, 2.
    const QString where =
        whereClause(Columns, Change.OldValues, Mode == upWhereAll ? all : changed, st.Params);
    st.Sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                 .arg(sqltext::QuoteIdentifier(Table), sets.join(QStringLiteral(", ")), where);
    return st;
}

TSqlStatement TDataSetProvider::DeleteStatement(const QString& Table, const QStringList& Columns,
                                                const TUpdateRecord& Change, TUpdateMode Mode) {
    checkShape(Columns, Change.OldValues, DbConsts::SOldValuesMismatch);
    if (Mode == upWhereKeyOnly) DatabaseErrorFmt(DbConsts::SKeyFieldsUnknown);
    // Two empty lists pass the shape check, but they would leave the WHERE clause without a term.
    if (Columns.isEmpty()) DatabaseErrorFmt(DbConsts::SDeleteNoColumns);
    TSqlStatement st;
    // A delete has no changed columns to go by, so upWhereChanged also matches on every column
    // here.
    const std::vector<bool> all(size_t(Columns.size()), true);
    const QString where = whereClause(Columns, Change.OldValues, all, st.Params);
    st.Sql = QStringLiteral("DELETE FROM %1 WHERE %2").arg(sqltext::QuoteIdentifier(Table), where);
    return st;
}

TSqlStatement TDataSetProvider::StatementFor(const QStringList& Columns,
                                             const TUpdateRecord& Change) const {
    // Refusals are thrown as DbError, so ApplyUpdates records their kind and message through the
    // same handler as the database's own errors.
    const auto refuse = [&](const char* Format) {
        throw db::DbError(db::DbError::Kind::Other, DbMessage(Format, Name()));
    };
    if (FOptions.testFlag(poReadOnly)) refuse(DbConsts::SProviderNoChanges);
    switch (Change.Kind) {
    case TUpdateKind::ukInsert:
        if (FOptions.testFlag(poDisableInserts)) refuse(DbConsts::SProviderNoInserts);
        return InsertStatement(TableName(), Columns, Change);
    case TUpdateKind::ukModify: {
        if (FOptions.testFlag(poDisableEdits)) refuse(DbConsts::SProviderNoEdits);
        bool changed = false;
        // The shape is checked only later, in UpdateStatement, so the loop must stop at the
        // shorter list.
        for (size_t i = 0; i < Change.NewValues.size() && i < Change.OldValues.size(); ++i)
            changed = changed || !SameParam(Change.NewValues[i], Change.OldValues[i]);
        // An empty statement tells ApplyUpdate that there is nothing to write. UpdateStatement
        // would raise an error for the same change.
        if (!changed) return {};
        return UpdateStatement(TableName(), Columns, Change, FUpdateMode);
    }
    case TUpdateKind::ukDelete:
        if (FOptions.testFlag(poDisableDeletes)) refuse(DbConsts::SProviderNoDeletes);
        return DeleteStatement(TableName(), Columns, Change, FUpdateMode);
    }
    return {};
}

std::vector<std::vector<db::Param>> TDataSetProvider::ReadRows(const QStringList& Columns,
                                                               const QString& Where,
                                                               const std::vector<db::Param>& Params,
                                                               db::Transaction* Tr) {
    if (!FDataSet || !FDataSet->SQLConnection())
        DatabaseErrorFmt(DbConsts::SProviderNoReadConnection, Name());
    // Stays null when the caller brought a transaction; Tr is only borrowed then.
    std::unique_ptr<db::Transaction> own;
    if (!Tr) {
        own = FDataSet->SQLConnection()->StartTransaction();
        Tr = own.get();
    }
    std::vector<std::vector<db::Param>> rows = ReadRows(*Tr, TableName(), Columns, Where, Params);
    // A borrowed transaction is left open, because ApplyUpdate still has to commit or roll back
    // the change it is reading about.
    if (own) own->Commit();
    return rows;
}

std::vector<std::vector<db::Param>>
TDataSetProvider::ReadRows(db::Transaction& Tr, const QString& Table, const QStringList& Columns,
                           const QString& Where, const std::vector<db::Param>& Params) {
    QStringList cols;
    for (const QString& c : Columns)
        cols << sqltext::QuoteIdentifier(c);
    QString sql = QStringLiteral("SELECT %1 FROM %2")
                      .arg(cols.join(QStringLiteral(", ")), sqltext::QuoteIdentifier(Table));
    if (!Where.isEmpty()) sql += QStringLiteral(" WHERE ") + Where;
    std::vector<std::vector<db::Param>> rows;
    std::unique_ptr<db::Cursor> cursor = Tr.Open(sql, Params);
    while (cursor->Fetch()) {
        // Each row starts with default Params and only non-null columns are filled in, so a null
        // in the database shows up as a default Param.
        std::vector<db::Param>& row = rows.emplace_back(size_t(Columns.size()));
        for (int i = 0; i < Columns.size(); ++i) {
            const db::ValueView v = cursor->Value(i);
            if (!v.null)
                row[size_t(i)] =
                    db::Param::Bytes(v.data, v.size, cursor->Columns()[size_t(i)].codec);
        }
    }
    cursor->Close();
    return rows;
}

std::vector<db::Param> TDataSetProvider::ReadRow(const QStringList& Columns, int KeyColumn,
                                                 const db::Param& Key) {
    std::vector<db::Param> params;
    // A null key adds no parameter because its condition becomes IS NULL, which has no mark.
    if (!Key.null) params.push_back(Key);
    std::vector<std::vector<db::Param>> rows =
        ReadRows(Columns,
                 sqltext::QuoteIdentifier(Columns.at(KeyColumn)) +
                     (Key.null ? QStringLiteral(" IS NULL") : QStringLiteral(" = ?")),
                 params);
    // Without an ORDER BY, which row comes first is up to the database if several share the key.
    return rows.empty() ? std::vector<db::Param>{} : std::move(rows.front());
}

QString TDataSetProvider::KeyIn(const QStringList& Columns, int KeyColumn, size_t Count) {
    QStringList marks;
    for (size_t i = 0; i < Count; ++i)
        marks << QStringLiteral("?");
    return sqltext::QuoteIdentifier(Columns.at(KeyColumn)) + QStringLiteral(" IN (") +
           marks.join(QStringLiteral(", ")) + u')';
}

std::vector<std::vector<db::Param>>
TDataSetProvider::ReadRowsIn(const QStringList& Columns, int KeyColumn,
                             const std::vector<db::Param>& Keys) {
    // Null keys are dropped, since IN never matches a null. Keys 7, null, 9 become "IN (?, ?)"
    // with 7 and 9; the mark count must come from this filtered list, not from Keys.
    std::vector<db::Param> params;
    for (const db::Param& k : Keys)
        if (!k.null) params.push_back(k);
    // With no usable key the list would be "IN ()", which standard SQL does not accept, so the
    // answer is no rows and the database is not asked.
    if (params.empty()) return {};
    return ReadRows(Columns, KeyIn(Columns, KeyColumn, params.size()), params);
}

std::vector<std::vector<db::Param>>
TDataSetProvider::ReadRowsIn(db::Transaction& Tr, const QString& Table, const QStringList& Columns,
                             int KeyColumn, const std::vector<db::Param>& Keys) {
    // Works from its arguments alone. In particular it stays away from TableName, whose cache is
    // written without a lock even though the method is const.
    std::vector<db::Param> params;
    for (const db::Param& k : Keys)
        if (!k.null) params.push_back(k);
    if (params.empty()) return {};
    return ReadRows(Tr, Table, Columns, KeyIn(Columns, KeyColumn, params.size()), params);
}

std::vector<std::vector<db::Param>>
TDataSetProvider::ReadAll(db::Transaction& Tr, const QString& Table, const QStringList& Columns) {
    return ReadRows(Tr, Table, Columns, {}, {});
}

std::vector<std::vector<db::Param>>
TDataSetProvider::ReadRowsLike(const QStringList& Columns, int KeyColumn,
                               const std::vector<db::Param>& Values,
                               const std::vector<bool>& Match) {
    checkShape(Columns, Values, DbConsts::SOldValuesMismatch);
    // A Match of any other length, including the default empty one, counts as not given, and every
    // column but the key is compared.
    std::vector<bool> use = Match.size() == size_t(Columns.size())
                                ? Match
                                : std::vector<bool>(size_t(Columns.size()), true);
    // Values still needs an entry for the key column, though it is ignored. The checked at()
    // throws for a KeyColumn out of range, -1 included.
    use.at(size_t(KeyColumn)) = false;
    std::vector<db::Param> params;
    const QString where = whereClause(Columns, Values, use, params);
    // ReadRows takes an empty condition to mean every row, so having nothing to compare must end
    // here with no rows.
    if (where.isEmpty()) return {};
    return ReadRows(Columns, where, params);
}

bool TDataSetProvider::HoldsAlready(db::Transaction& Tr, const QStringList& Columns,
                                    const TUpdateRecord& Change) {
    // A delete found nothing to delete: that is the outcome sought only when an earlier
    // attempt may have made it; otherwise someone else's doing, for the caller to tell.
    if (Change.Kind == TUpdateKind::ukDelete) return Change.InDoubt;
    std::vector<db::Param> params;
    // All columns are compared whatever the update mode is, so a row that differs from the new
    // values in any column does not count as this change. NewValues has the right length by now,
    // because building the statement checked it.
    const std::vector<bool> all(size_t(Columns.size()), true);
    return !ReadRows(Columns, whereClause(Columns, Change.NewValues, all, params), params, &Tr)
                .empty();
}

void TDataSetProvider::ApplyUpdate(const QStringList& Columns, const TUpdateRecord& Change,
                                   int KeyColumn, std::vector<std::vector<db::Param>>* Written) {
    // Built before the transaction starts, so a change refused by the options or by its shape
    // never opens one.
    const TSqlStatement st = StatementFor(Columns, Change);
    if (st.Sql.isEmpty()) return; // nothing differs from what the database holds
    if (!FDataSet || !FDataSet->SQLConnection())
        DatabaseErrorFmt(DbConsts::SProviderNoWriteConnection, Name());
    std::unique_ptr<db::Transaction> tr = FDataSet->SQLConnection()->StartTransaction();
    try {
        // Becomes the count from Execute, or -1 when a refused insert proves to be in the table
        // already.
        int64_t rows = 0;
        try {
            rows = tr->Execute(st.Sql, st.Params);
        } catch (const db::DbError& e) {
            // An insert refused for its key may be this very row, written before.
            if (e.kind != db::DbError::Kind::Constraint || Change.Kind != TUpdateKind::ukInsert ||
                !HoldsAlready(*tr, Columns, Change))
                throw;
            rows = -1;
        }
        // One row is the normal success, and -1 was verified above, so neither needs another look.
        // For 0, HoldsAlready decides: if a modify from b = 2 to b = 5 was committed earlier, its
        // WHERE on b = 2 finds nothing, but the row with 5 is there and the change counts as made.
        // Two or more rows go on to the conflict below.
        if (rows == 1 || (rows <= 0 && (rows < 0 || HoldsAlready(*tr, Columns, Change)))) {
            if (Written && KeyColumn >= 0 && KeyColumn < Columns.size() &&
                !(Change.OldValues.empty() && Change.NewValues.empty())) {
                // Both keys are looked up because a modify may change the key itself: going from 3
                // to 4, the read covers whatever is now under either. An unchanged key is listed
                // twice, which does not duplicate rows in an IN. As this runs before Commit, an
                // error in the read rolls the write back as well.
                std::vector<db::Param> keys;
                for (const std::vector<db::Param>* values : {&Change.OldValues, &Change.NewValues})
                    if (size_t(KeyColumn) < values->size() && !(*values)[size_t(KeyColumn)].null)
                        keys.push_back((*values)[size_t(KeyColumn)]);
                *Written =
                    ReadRows(Columns, KeyIn(Columns, KeyColumn, keys.size()), keys, tr.get());
            }
            tr->Commit();
            return;
        }
        // Reached with 0 only after HoldsAlready has said no, so the row is either altered or
        // gone.
        if (rows == 0)
            throw db::DbError(db::DbError::Kind::Conflict,
                              Change.Kind == TUpdateKind::ukInsert
                                  ? DbMessage(DbConsts::SInsertedNoRow)
                                  : DbMessage(DbConsts::SRowChangedElsewhere));
        throw db::DbError(db::DbError::Kind::Conflict, DbMessage(DbConsts::SManyRowsMatch, rows));
    } catch (...) {
        try {
            // The exception may come from Commit as well as from the statement, so the transaction
            // is rolled back only if it is still active.
            if (tr->Active()) tr->Rollback();
        } catch (...) {
            // The refusal is what the user needs to hear about, not the rollback.
        }
        throw;
    }
}

TApplyResult TDataSetProvider::ApplyUpdates(const QStringList& Columns,
                                            const std::vector<TUpdateRecord>& Delta, int MaxErrors,
                                            int KeyColumn) {
    TApplyResult result;
    // Both lists are sized up front so that index i always refers to Delta[i]; changes not reached
    // after an early stop stay false and empty.
    result.Applied.assign(Delta.size(), false);
    result.Written.resize(Delta.size());
    for (size_t i = 0; i < Delta.size(); ++i) {
        db::DbError::Kind kind = db::DbError::Kind::Other;
        QString message;
        try {
            // Written[i] is meaningful only where Applied[i] is true, as it is filled before the
            // commit, which can still fail. A modify that changes nothing counts as applied with
            // Written[i] left empty.
            ApplyUpdate(Columns, Delta[i], KeyColumn, &result.Written[i]);
            result.Applied[i] = true;
            continue;
        } catch (const db::DbError& e) {
            kind = e.kind;
            message = e.Message();
        } catch (const std::exception& e) {
            message = QString::fromUtf8(e.what());
        }
        // The increment comes after the comparison, so only the first refusal fills these fields,
        // while later ones are just counted.
        if (result.ErrorCount++ == 0) {
            result.FirstErrorIndex = int(i);
            result.FirstErrorKind = kind;
            result.FirstErrorMessage = message;
        }
        // With MaxErrors 2 the third refusal stops the loop. Changes made before that stay in the
        // database, since each has committed on its own.
        if (MaxErrors >= 0 && result.ErrorCount > MaxErrors) break;
    }
    return result;
}
