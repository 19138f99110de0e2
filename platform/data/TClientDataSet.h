#pragma once
// A dataset that holds all its rows in memory, compactly (TRecordStore), and logs
// every posted change until it is applied to the database or cancelled.
//
// Rows come from a provider, found by ProviderName among the owner's components when
// the dataset opens (or set directly with SetProvider), or the dataset starts empty
// from its persistent fields with CreateDataSet. Setting Active while the form loads
// opens it in Loaded, after every component, the provider included, exists.
//
// The change log keeps one entry per changed row: the kind (insert, modify, delete),
// the new values and the values as last read from or accepted by the database; later
// changes to the same row fold into its entry. ApplyUpdates hands the log to the
// provider; each change the database accepts leaves the log, each refused one stays
// and ApplyUpdates throws EApplyError: a refusal is never silent, and its message names
// the row it is about and every other change left unwritten with it. CancelUpdates
// reverts everything still in the log: changed rows get their last accepted values
// back, deleted rows return to where they were, inserted rows go.

#include "platform/data/TChangeLog.h"
#include "platform/data/TDataSet.h"
#include "platform/data/TRecordStore.h"
#include "platform/data/TRowConflict.h"
#include "platform/data/TUpdateRecord.h"

#include <QPointer>
#include <QStringList>

#include <unordered_map>

Q_MOC_INCLUDE("platform/data/TDataSetProvider.h")

class TDataSetProvider;

// What an apply left unwritten. Refused is the change the database refused first, with
// the database's words in Reason and their kind in kind; Unwritten holds every other
// change still in the log after the apply (refused too, or not tried because the apply
// stopped), oldest first. The message says all of it in the user's terms: each change
// named by the row's key field (its code), e.g. "the change to Code '02'".
class EApplyError : public db::DbError {
public:
    EApplyError(Kind k, const QString& Message, uint32_t Row, TUpdateRecord RefusedChange,
                QString Why, std::vector<TUpdateRecord> Others)
        : db::DbError(k, Message), RefusedRow(Row), Refused(std::move(RefusedChange)),
          Reason(std::move(Why)), Unwritten(std::move(Others)) {}
    uint32_t RefusedRow; // the row's id in the client dataset (see TRowConflict)
    TUpdateRecord Refused;
    QString Reason;
    std::vector<TUpdateRecord> Unwritten;
};

// What the database holds now under some keys (a category's codes), as read after a
// step that touched them: Keys are every key looked at (a row's old and new key both),
// Rows the rows the database holds under any of them (Whole: every row it holds).
// Renamed: the keys another user changed (old, new), when known.
struct TRowsNow {
    std::vector<db::Param> Keys;
    std::vector<std::vector<db::Param>> Rows;
    std::vector<std::pair<db::Param, db::Param>> Renamed;
    // Rows are the whole table: a row shown under a key they do not hold leaves too.
    bool Whole = false;

    // Under Under, the database holds Now (a later reading of a key wins over an earlier
    // one); Key: the key column.
    void Absorb(const std::vector<db::Param>& Under, const std::vector<std::vector<db::Param>>& Now,
                int Key);
};

// A change's keys: as read and as written (for an insert or a delete, the one it has).
std::vector<db::Param> ChangeKeys(const TUpdateRecord& Change, int Key);

// What taking such rows did to the rows shown.
struct TTakeResult {
    int Updated = 0, Inserted = 0, Removed = 0, Moved = 0;
    bool CurrentRemoved = false; // the current row left; its neighbour is current
    // Keys left alone because a change of this user's pending holds them.
    std::vector<db::Param> KeptPending;
    // Keys of rows that came in or got new values, and of rows that left.
    std::vector<db::Param> Changed, Gone;
};

class TClientDataSet : public TDataSet {
    Q_OBJECT
    Q_PROPERTY(QString ProviderName READ ProviderName WRITE SetProviderName)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
public:
    Q_INVOKABLE explicit TClientDataSet(TComponent* AOwner = nullptr);
    ~TClientDataSet() override;

    QString ProviderName() const { return FProviderName; }
    void SetProviderName(const QString& Value) { FProviderName = Value; }
    // A provider given directly wins over ProviderName (code without a form).
    void SetProvider(TDataSetProvider* Value);
    // The provider in use; fails naming what is missing.
    TDataSetProvider* Provider() const;
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    bool CanModify() const override { return !FReadOnly; }

    // Opens the dataset empty, without a provider, with one column per field.
    void CreateDataSet();

    // Writes the logged changes, oldest first (a pending edit is posted first).
    // MaxErrors as the provider takes it. Returns the number of refused changes, which
    // is 0: any refusal throws EApplyError.
    int ApplyUpdates(int MaxErrors);
    // What the last ApplyUpdates left in the database: the keys of every change it
    // wrote (as read and as written) and the rows under them, read in each change's
    // own transaction before it committed (a later change's reading of a key wins).
    const TRowsNow& Written() const { return FWritten; }
    // Cancels a pending edit, then reverts every logged change. A no-op when nothing
    // is logged: no notification is sent.
    void CancelUpdates();
    // Accepts the logged changes as they are, without writing them anywhere.
    void MergeChangeLog();
    int ChangeCount() const { return FLog.Count(); }
    const TChangeLog& ChangeLog() const { return FLog; }
    bool RowHasPendingChange(int Row) const override;

    // --- a refused change met another user's change (Kind Conflict)
    // Reads the refused row as the database holds it now, found by the value its key
    // field had when it was read (the code), or, when no row has that key any more, by
    // all its other values under a key this dataset does not show (the row renamed);
    // the choices start at their defaults. Without a key field it throws the refusal
    // itself: nothing finds the row again.
    TRowConflict ReadConflict(const EApplyError& Refusal);
    // Per field: whether it tells a row besides its key (the required fields).
    std::vector<bool> IdentityFields() const;
    // The rows the database holds now with every value of Read but the key, else with
    // at least the identifying ones, under another key than Read's (Excluded: nor one
    // shown here): where a row whose key is gone may live on. Read in a transaction of
    // its own.
    enum class TShown { Excluded, Included };
    std::vector<std::vector<db::Param>> ReadLookAlikes(const std::vector<db::Param>& Read,
                                                       TShown Shown) const;
    // Carries out the user's decision on the log and the rows; nothing is written
    // until the next ApplyUpdates.
    void Resolve(const TRowConflict& Conflict, TConflictAnswer Answer);
    // --- taking back a change this user saved
    // Saved is a change as it was written. A modify's row (found by its key as saved,
    // or by ShownUnder when another user gave it another key since) gets its values
    // before; a deleted row comes back where its key sorts; an inserted row goes. The
    // change is logged against the values as saved, so writing it meets a change
    // another user made since as any save does. False (and nothing done) when the row
    // to take back is not shown (a deleted one: when its key is shown already), or
    // changes are pending. IfNotShown ShowAgain: a modify's row that is not shown comes
    // back as saved, so that writing the take-back asks what to do about its absence.
    enum class TIfNotShown { Refuse, ShowAgain };
    bool TakeBack(const TUpdateRecord& Saved, const db::Param& ShownUnder = db::Param::Null(),
                  TIfNotShown IfNotShown = TIfNotShown::Refuse);

    // --- the rows as the database holds them
    // The one way rows shown change after a write, a decision, a discard or another
    // user's save: while browsing, every row shown under one of Now's keys without a
    // pending change of this user's takes the database's values and the place its key
    // sorts to, or leaves when the database holds no row under its key; a row the
    // database holds that is not shown comes in once, where its key sorts; a row shown
    // under a key another user renamed takes the new key's row. Among rows without a
    // pending change a key is shown at most once. A row the database holds under a key
    // a pending modify or delete of this user's was read with stays out: the pending
    // change stands for it (a pending insert does not: the row it clashes with shows).
    // Rows that came in or changed are marked as changed elsewhere for MarkSeconds
    // (0: not marked). While editing nothing changes and nothing is taken.
    TTakeResult TakeRows(const TRowsNow& Now, int MarkSeconds);
    // A row's value as the dataset holds it, not as an edit of it shows it.
    QVariant StoredValue(int Row, int FieldIndex) const {
        return Row >= 0 && Row < FStore.Count() ? InternalValue(Row, FieldIndex) : QVariant();
    }
    // Whether a row (among RowCount()) was changed by another user in the last seconds.
    bool RowChangedElsewhere(int Row) const override;
    quint64 DataGeneration() const override { return FStore.Generation(); }

    // The logged changes, oldest first.
    std::vector<TUpdateRecord> Delta() const;
    // How the messages name a change: "the new Code '05'", "the change to Code '01'",
    // "the deletion of Code '02'" (the key field's label and value; "(empty)" without one).
    QString DescribeChange(const TUpdateRecord& Change) const;
    // Several changes named so, joined by "; ".
    QString DescribeChanges(const std::vector<TUpdateRecord>& Changes) const;
    // The database column behind each field, in field order.
    QStringList ColumnNames() const { return FColumnNames; }
    // In the column's own character set: a column of character set NONE counts the
    // bytes of its code page, so a Big5 character takes two.
    int TextLength(const TField* Field, const QString& Text) const override;
    // Bytes held for the rows (row table and arena).
    size_t MemoryUsed() const { return FStore.MemoryUsed(); }

protected:
    void InternalOpen() override;
    void InternalClose() override;
    int InternalRowCount() const override { return FStore.Count(); }
    QVariant InternalValue(int Row, int FieldIndex) const override;
    void InternalInsertRow(int Row, const std::vector<QVariant>& Values) override;
    void InternalUpdateRow(int Row, const std::vector<QVariant>& Values) override;
    void InternalDeleteRow(int Row) override;
    TBookmark InternalBookmark(int Row) const override;
    int InternalBookmarkRow(const TBookmark& B) const override;
    void InternalRefresh() override;

private:
    class Fetcher;

    void Fetch(TRecordStore& Store);
    // Where a row with this key goes among the rows shown: before the first landmark
    // whose key sorts after it.
    int SortedPosition(QByteArrayView Key) const;
    // A row that stands where its key sorts: a key, no pending change, and no change
    // written since the last TakeRows (FSettled).
    bool Landmark(int Row) const;
    QByteArrayView KeyAt(int Row) const; // the key field's bytes, unpadded
    // Whether the landmarks are known to stand in key order (FKeyOrder), finding out
    // once when not known.
    bool KeysOrdered();
    // With the landmarks in key order: the first row at or after which every landmark's
    // key is not less than Key (After: sorts after Key).
    int KeyBound(QByteArrayView Key, bool After) const;
    // Takes the rows of Ids out and puts each back where its key sorts (CurrentId follows
    // the current row; marks go along).
    void MoveToKeyOrder(const std::vector<uint32_t>& Ids, uint32_t& CurrentId);
    // Moves rows without a pending change that are out of key order to where their
    // keys sort (CurrentId follows the current row); returns how many moved.
    int PlaceInKeyOrder(uint32_t& CurrentId);
    // Whether a row without a pending change is in key order between the nearest such
    // rows around it.
    bool InKeyOrder(int Row) const;
    // The row (index in the store) whose key field holds Key, padding aside, other than
    // the row ExceptId; -1 when there is none.
    int FindKey(QByteArrayView Key, uint32_t ExceptId) const;
    // The values as the database holds them (each column's bytes, padding included).
    std::vector<db::Param> RowParams(int Row) const;
    // The blanks a stored value of a fetched CHAR column lacks (none for a value the
    // user typed, which is held as typed).
    int MissingBlanks(int Row, int FieldIndex, const db::ValueView& Value) const;
    // After rows changed behind the state machine: back to the row that was current
    // (Row, with its id and key), or to where it stood when it is gone.
    void Reposition(int Row, uint32_t Id, uint64_t Key);
    // The current row, to go back to after the rows change behind the state machine.
    struct TCurrentMark {
        int Row;
        uint32_t Id;
        uint64_t Key;
    };
    TCurrentMark MarkCurrent() const;
    void Reposition(const TCurrentMark& Mark);
    // Edited values in each column's character set; fails naming the field and the
    // character when a column cannot hold one. A value left as Row shows it keeps the
    // bytes Row holds (Old: RowParams(Row)), so that bytes its character set cannot
    // show (a cut-off character, shown as U+FFFD) go back as they were read.
    std::vector<db::Param> ToParams(const std::vector<QVariant>& Values, int Row = -1,
                                    const std::vector<db::Param>& Old = {}) const;

    QString FProviderName;
    QPointer<TDataSetProvider> FProvider;
    bool FReadOnly = false;
    bool FCreating = false;
    QStringList FColumnNames;
    // Per field: the column's codec. Values a field gets padded (TField::PaddedTo) are
    // kept without the padding.
    std::vector<const db::TextCodec*> FCodecs;
    TRecordStore FStore;
    TChangeLog FLog;
    TRowsNow FWritten;
    // Rows may be out of key order (put back by a cancel or a decision): the next
    // TakeRows looks at the whole order.
    bool FOrderUnsure = false;
    // Whether the landmarks (see Landmark) stand in key order: then TakeRows finds the
    // rows under a key by halving instead of walking every row, so that a save costs
    // the same in a large table as in a small one.
    enum class TKeyOrder { Unknown, Ordered, Unordered };
    TKeyOrder FKeyOrder = TKeyOrder::Unknown;
    // Rows whose change ApplyUpdates wrote since the last TakeRows (id, where last
    // seen): a key written may stand out of order until TakeRows places it.
    std::vector<std::pair<uint32_t, int>> FSettled;
    // Rows other users changed lately: the id and until when (ms since the epoch).
    std::unordered_map<uint32_t, qint64> FChangedElsewhere;
};
