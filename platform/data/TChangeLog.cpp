/*
 * Keeps the pending changes in a list, in the order the rows first changed, and a map from row id
 * to place in that list, so that an entry is found without a walk. The recording methods look a
 * row up and either add an entry or fold the change into the one there. Add, Erase and Clear are
 * where the two containers change, and they keep them in step. The map can hold iterators because
 * erasing from a std::list leaves those of the other entries valid.
 */
#include "platform/data/TChangeLog.h"

#include <algorithm>

// The pointer is good only until that entry leaves the log.
const TLoggedChange* TChangeLog::Find(uint32_t Id) const {
    const auto found = FById.find(Id);
    return found == FById.end() ? nullptr : &*found->second;
}

TChangeLog::Entries::iterator TChangeLog::Add(TLoggedChange Entry) {
    const uint32_t id = Entry.Id;
    FEntries.push_back(std::move(Entry));
    const auto it = std::prev(FEntries.end());
    FById[id] = it;
    return it;
}

void TChangeLog::Erase(Entries::iterator It) {
    // The map goes first: It->Id cannot be read once the list has dropped the entry.
    FById.erase(It->Id);
    FEntries.erase(It);
}

// Makes no lookup, so Id must have no entry yet: an older one would stay in the list but could no
// longer be found.
void TChangeLog::Inserted(uint32_t Id, std::vector<db::Param> Values) {
    Add({Id, 0, {TUpdateKind::ukInsert, std::move(Values), {}}});
}

void TChangeLog::Modified(uint32_t Id, std::vector<db::Param> Before,
                          std::vector<db::Param> After) {
    const auto found = FById.find(Id);
    if (found == FById.end()) {
        Add({Id, 0, {TUpdateKind::ukModify, std::move(After), std::move(Before)}});
        return;
    }
    // Before is ignored from here on, because OldValues must stay as last read. Editing 5 to 6 and
    // then back to 5 leaves 5 on both sides, and the entry goes. An insert has no old values and
    // stays.
    TUpdateRecord& c = found->second->Change;
    c.NewValues = std::move(After);
    if (c.Kind == TUpdateKind::ukModify && SameParams(c.NewValues, c.OldValues))
        Erase(found->second);
}

void TChangeLog::Deleted(uint32_t Id, uint64_t Key, std::vector<db::Param> Before) {
    const auto found = FById.find(Id);
    if (found == FById.end()) {
        Add({Id, Key, {TUpdateKind::ukDelete, {}, std::move(Before)}});
        return;
    }
    TLoggedChange& e = *found->second;
    if (e.Change.Kind == TUpdateKind::ukInsert) {
        Erase(found->second);
        return;
    }
    // The entry keeps its place, so changes are still written in the order the rows
    // first changed; the database still holds the values last read.
    e.Change.Kind = TUpdateKind::ukDelete;
    // Before is dropped here too: after an edit from 5 to 6, the delete still carries 5.
    e.Change.NewValues.clear();
    e.Key = Key;
}

std::vector<TUpdateRecord> TChangeLog::Delta() const {
    std::vector<TUpdateRecord> delta;
    delta.reserve(FEntries.size());
    for (const TLoggedChange& e : FEntries)
        delta.push_back(e.Change);
    return delta;
}

// Position i matches Delta()[i] only while the log is unchanged between the two calls.
std::vector<uint32_t> TChangeLog::Ids() const {
    std::vector<uint32_t> ids;
    ids.reserve(FEntries.size());
    for (const TLoggedChange& e : FEntries)
        ids.push_back(e.Id);
    return ids;
}

void TChangeLog::Accept(uint32_t Id) {
    const auto found = FById.find(Id);
    if (found != FById.end()) Erase(found->second);
}

void TChangeLog::Rebase(uint32_t Id, std::vector<db::Param> Current,
                        std::vector<db::Param> Wanted) {
    const auto found = FById.find(Id);
    if (found == FById.end()) return;
    TUpdateRecord& c = found->second->Change;
    // Compared before either vector is moved from. A delete stays even when both are equal, since
    // the row still has to go.
    if (c.Kind != TUpdateKind::ukDelete && SameParams(Wanted, Current)) {
        Erase(found->second);
        return;
    }
    c.OldValues = std::move(Current);
    if (c.Kind != TUpdateKind::ukDelete) c.NewValues = std::move(Wanted);
}

void TChangeLog::MarkInDoubt(uint32_t Id) {
    if (const auto found = FById.find(Id); found != FById.end())
        found->second->Change.InDoubt = true;
}

void TChangeLog::Reinsert(uint32_t Id, std::vector<db::Param> Wanted) {
    const auto found = FById.find(Id);
    if (found == FById.end()) return;
    TUpdateRecord& c = found->second->Change;
    c.InDoubt = false;
    c.Kind = TUpdateKind::ukInsert;
    c.NewValues = std::move(Wanted);
    // With no row left in the database there is nothing to compare against. The entry keeps its
    // place in the order.
    c.OldValues.clear();
}

// The pointers lead into the entries, so a new key written through them is what Revert sorts by
// later.
std::vector<uint64_t*> TChangeLog::DeletedKeys() {
    std::vector<uint64_t*> keys;
    for (TLoggedChange& e : FEntries)
        if (e.Change.Kind == TUpdateKind::ukDelete) keys.push_back(&e.Key);
    return keys;
}

TChangeLog::TRevert TChangeLog::Revert() {
    TRevert r;
    for (TLoggedChange& e : FEntries) {
        switch (e.Change.Kind) {
        case TUpdateKind::ukInsert:
            r.Remove.push_back(e.Id);
            break;
        case TUpdateKind::ukModify:
            // Moving out leaves a hollow entry in the list, which is why Clear must follow before
            // anyone reads the log.
            r.Restore.push_back(std::move(e));
            break;
        case TUpdateKind::ukDelete:
            r.PutBack.push_back(std::move(e));
            break;
        }
    }
    // Put back in key order: each row then lands between the rows it was between.
    std::sort(r.PutBack.begin(), r.PutBack.end(),
              [](const TLoggedChange& a, const TLoggedChange& b) { return a.Key < b.Key; });
    Clear();
    return r;
}

void TChangeLog::Clear() {
    FEntries.clear();
    FById.clear();
}
