#pragma once
// The changes of a client dataset that the database has not accepted yet: one entry per
// changed row, found by the row's id in the record store, kept in the order the rows
// first changed (the order they are written in). The log owns how a later change of a
// row folds into its entry:
//   insert, then edit           an insert of the edited values
//   insert, then delete         nothing: the row never reached the database
//   edit, then edit back        nothing: the database holds these values already
//   edit, then delete           a delete of the values as last read
// An entry keeps the row's values as last read from (or accepted by) the database, and a
// deleted row's ordering key in the store, so a cancel can put the row back where it was.
//
// The log does not touch the store: Revert() says what to do to it, in the order that
// restores the rows as they were.

#include "platform/data/TUpdateRecord.h"

#include <cstdint>
#include <list>
#include <unordered_map>
#include <vector>

struct TLoggedChange {
    uint32_t Id = 0;  // the row's id in the record store
    uint64_t Key = 0; // a deleted row's ordering key: where it goes back
    TUpdateRecord Change;
};

class TChangeLog {
public:
    bool Empty() const { return FEntries.empty(); }
    int Count() const { return int(FEntries.size()); }
    // The entry of the row with that id; null when the row has no pending change.
    const TLoggedChange* Find(uint32_t Id) const;

    // --- recording (the folds above)
    void Inserted(uint32_t Id, std::vector<db::Param> Values);
    // Before: the row's values before this edit; After: its values now (they differ).
    void Modified(uint32_t Id, std::vector<db::Param> Before, std::vector<db::Param> After);
    // Before: the row's values when it was deleted; Key: its ordering key.
    void Deleted(uint32_t Id, uint64_t Key, std::vector<db::Param> Before);

    // --- writing
    // The entries oldest first, as the provider writes them.
    std::vector<TUpdateRecord> Delta() const;
    std::vector<uint32_t> Ids() const; // the rows of Delta(), in the same order
    // The change of that row is in the database now: it leaves the log.
    void Accept(uint32_t Id);
    // A modify or delete of that row now applies over the values the database holds
    // now (Current): a modify writes Wanted over Current, and leaves the log when
    // Wanted is Current; a delete deletes the row as Current has it.
    void Rebase(uint32_t Id, std::vector<db::Param> Current, std::vector<db::Param> Wanted);
    // The last attempt to write that row's change lost its commit's answer.
    void MarkInDoubt(uint32_t Id);
    // The row is gone from the database: its change becomes an insert of Wanted.
    void Reinsert(uint32_t Id, std::vector<db::Param> Wanted);

    // The ordering keys of the deleted rows, for a store that renumbers its keys.
    std::vector<uint64_t*> DeletedKeys();

    // --- cancelling
    struct TRevert {
        std::vector<uint32_t> Remove;       // inserted rows: take them out
        std::vector<TLoggedChange> Restore; // modified rows: their values as last read
        std::vector<TLoggedChange> PutBack; // deleted rows, in key order
    };
    // Empties the log and says how to undo every entry in the store.
    TRevert Revert();
    void Clear();

private:
    using Entries = std::list<TLoggedChange>;
    Entries::iterator Add(TLoggedChange Entry);
    void Erase(Entries::iterator It);

    Entries FEntries;
    std::unordered_map<uint32_t, Entries::iterator> FById;
};
