#pragma once
// Reads the rows of its SQL dataset for a client dataset, and writes the client
// dataset's changes back to the table that query reads.
//
// Each change is written as exactly one statement, by one function per kind of
// change, with every value passed as a parameter (never in the SQL text):
//   insert  INSERT INTO t (c1, c2) VALUES (?, ?)
//   modify  UPDATE t SET c2 = ? WHERE c1 = ? AND c2 IS NULL       (changed columns set)
//   delete  DELETE FROM t WHERE c1 = ? AND c2 = ?
// The WHERE clause locates the row by the values it had when last read: every column
// (upWhereAll, the default) or only the changed ones (upWhereChanged); a null value
// is matched with IS NULL. The table is the single table after FROM in the SQL
// dataset's command text; identifiers are quoted only where needed.
//
// Each change runs in a transaction of its own, committed only when the statement
// touched exactly one row. A statement the database refuses, or that touches no row
// or more than one, is rolled back and reported (DbError with the database's message,
// or a Conflict naming what happened); the change was not made.

#include "platform/classes/TComponent.h"
#include "platform/data/DbDriver.h"
#include "platform/data/TUpdateRecord.h"

#include <QStringList>

#include <vector>

Q_MOC_INCLUDE("platform/data/TSQLDataSet.h")

class TSQLDataSet;

// Receives the rows the provider reads: the columns once, then each row while the
// cursor stands on it.
class TRecordReceiver {
public:
    virtual ~TRecordReceiver() = default;
    virtual void BeginRecords(const std::vector<db::ColumnInfo>& Columns) = 0;
    virtual void AddRecord(const db::Cursor& Cursor) = 0;
};

// One statement and its parameter values, in the order of the '?' marks.
struct TSqlStatement {
    QString Sql;
    std::vector<db::Param> Params;
};

// What applying a list of changes did: Applied[i] tells whether change i is now in
// the database; the first refusal's kind and message are kept for the user.
// Written: per change written, the rows under its keys (as read and as written) as its
// own transaction saw them just before it committed (only when the apply was given a key
// column): what the change left in the database, read without a transaction more.
struct TApplyResult {
    std::vector<bool> Applied;
    std::vector<std::vector<std::vector<db::Param>>> Written;
    int ErrorCount = 0;
    int FirstErrorIndex = -1; // the change the first refusal was about
    db::DbError::Kind FirstErrorKind = db::DbError::Kind::Other;
    QString FirstErrorMessage;
};

class TDataSetProvider : public TComponent {
    Q_OBJECT
    Q_PROPERTY(TSQLDataSet* DataSet READ DataSet WRITE SetDataSet)
    Q_PROPERTY(TProviderOptions Options READ Options WRITE SetOptions)
    Q_PROPERTY(TUpdateMode UpdateMode READ UpdateMode WRITE SetUpdateMode)
public:
    enum TProviderOption {
        poReadOnly = 0x01,
        poDisableInserts = 0x02,
        poDisableEdits = 0x04,
        poDisableDeletes = 0x08,
        poAllowCommandText = 0x10,
    };
    Q_DECLARE_FLAGS(TProviderOptions, TProviderOption)
    Q_FLAG(TProviderOptions)
    // upWhereKeyOnly needs key fields, which this provider does not know: it is refused.
    enum TUpdateMode { upWhereAll, upWhereChanged, upWhereKeyOnly };
    Q_ENUM(TUpdateMode)

    Q_INVOKABLE explicit TDataSetProvider(TComponent* AOwner = nullptr);
    ~TDataSetProvider() override;

    TSQLDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TSQLDataSet* Value);
    TProviderOptions Options() const { return FOptions; }
    void SetOptions(TProviderOptions Value) { FOptions = Value; }
    TUpdateMode UpdateMode() const { return FUpdateMode; }
    void SetUpdateMode(TUpdateMode Value) { FUpdateMode = Value; }

    // Opens the SQL dataset, hands every row to Receiver, and closes it again.
    void GetRecords(TRecordReceiver& Receiver);

    // The table changes are written to: the single table of the SQL dataset's query.
    QString TableName() const;

    // The statement for one change, by kind. Columns: the table's column of each
    // value, in order. Fails (EDatabaseError) for an update that changes nothing.
    static TSqlStatement InsertStatement(const QString& Table, const QStringList& Columns,
                                         const TUpdateRecord& Change);
    static TSqlStatement UpdateStatement(const QString& Table, const QStringList& Columns,
                                         const TUpdateRecord& Change,
                                         TUpdateMode Mode = upWhereAll);
    static TSqlStatement DeleteStatement(const QString& Table, const QStringList& Columns,
                                         const TUpdateRecord& Change,
                                         TUpdateMode Mode = upWhereAll);
    // The statement this provider writes for Change (its table, options and mode).
    TSqlStatement StatementFor(const QStringList& Columns, const TUpdateRecord& Change) const;

    // The row whose KeyColumn holds Key, as the database holds it now (one value per
    // column of Columns); empty when there is none. Read in a transaction of its own.
    std::vector<db::Param> ReadRow(const QStringList& Columns, int KeyColumn, const db::Param& Key);

    // The rows whose KeyColumn holds one of Keys, as the database holds them now.
    std::vector<std::vector<db::Param>> ReadRowsIn(const QStringList& Columns, int KeyColumn,
                                                   const std::vector<db::Param>& Keys);
    // The same read in Tr, on Table, for a thread other than the provider's: needs no
    // provider.
    static std::vector<std::vector<db::Param>> ReadRowsIn(db::Transaction& Tr, const QString& Table,
                                                          const QStringList& Columns, int KeyColumn,
                                                          const std::vector<db::Param>& Keys);
    // Every row of Table, in Tr.
    static std::vector<std::vector<db::Param>> ReadAll(db::Transaction& Tr, const QString& Table,
                                                       const QStringList& Columns);
    // The rows whose columns other than KeyColumn hold Values' values (null matched as
    // null), as the database holds them now: where a row whose key is gone may live on
    // under another key. Read in a transaction of its own.
    // Match (when given): which of the other columns count (the others are ignored).
    std::vector<std::vector<db::Param>> ReadRowsLike(const QStringList& Columns, int KeyColumn,
                                                     const std::vector<db::Param>& Values,
                                                     const std::vector<bool>& Match = {});

    // Writes one change in its own transaction; throws db::DbError when it was not made.
    // A change the database turns out to hold already (the same values a modify or an
    // insert writes; for a delete in doubt, the row gone) counts as made: an earlier
    // attempt whose commit answer was lost did write it.
    // KeyColumn (when not -1): the rows under the change's keys are read in its
    // transaction before it commits, into Written.
    void ApplyUpdate(const QStringList& Columns, const TUpdateRecord& Change, int KeyColumn = -1,
                     std::vector<std::vector<db::Param>>* Written = nullptr);
    // Writes the changes in order. MaxErrors: how many refusals to go past before
    // stopping (-1: never stop, 0: stop at the first). Refusals are reported in the
    // result, not thrown. KeyColumn: as for ApplyUpdate.
    TApplyResult ApplyUpdates(const QStringList& Columns, const std::vector<TUpdateRecord>& Delta,
                              int MaxErrors, int KeyColumn = -1);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    // "KEY IN (?, ...)" with Count marks.
    static QString KeyIn(const QStringList& Columns, int KeyColumn, size_t Count);
    // The rows WHERE Where holds (its '?' bound to Params), one value per column of
    // Columns; in Tr, or in a transaction of its own when Tr is null.
    std::vector<std::vector<db::Param>> ReadRows(const QStringList& Columns, const QString& Where,
                                                 const std::vector<db::Param>& Params,
                                                 db::Transaction* Tr = nullptr);
    // Where empty: every row.
    static std::vector<std::vector<db::Param>> ReadRows(db::Transaction& Tr, const QString& Table,
                                                        const QStringList& Columns,
                                                        const QString& Where,
                                                        const std::vector<db::Param>& Params);
    // Whether the database, as Tr sees it, already holds what Change writes.
    bool HoldsAlready(db::Transaction& Tr, const QStringList& Columns, const TUpdateRecord& Change);

    TSQLDataSet* FDataSet = nullptr;
    // TableName's answer and the command text it is for.
    mutable QString FTableOf, FTable;
    TProviderOptions FOptions;
    TUpdateMode FUpdateMode = upWhereAll;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TDataSetProvider::TProviderOptions)
