/*
 * Packs each row into one contiguous record at the end of the last chunk and keeps a table of rows
 * that point to their records. Changing or removing a row leaves its old bytes behind as garbage,
 * which is counted and squeezed out once it outweighs the live data. Order lives in the row table
 * and its ascending keys, not in the arena, so inserting moves table entries but no values.
 * Changes other than Append take a new generation first.
 */
#include "platform/data/TRecordStore.h"

#include "platform/data/EDatabaseError.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <stdexcept>

namespace {
// Chunks grow from 64 KB to 4 MB, so a small dataset holds little and a large one
// allocates rarely.
constexpr uint32_t FirstChunkSize = 64u << 10;
constexpr uint32_t ChunkSize = 4u << 20;
constexpr uint64_t CompactThreshold = uint64_t(32) << 20;
} // namespace

// FNextId is not reset, so rows loaded afterwards do not take ids handed out before.
void TRecordStore::Reset(int FieldCount) {
    Touch();
    FFieldCount = std::max(0, FieldCount);
    FRows.clear();
    FRows.shrink_to_fit();
    FChunks.clear();
    FLiveBytes = FGarbageBytes = 0;
}

// For the values "AB", null and 300 bytes the record takes 3 + 2 + 0 + (4 + 300) = 309 bytes: the
// marks 2, 254 and 255, then AB, the length 300 and the long value. An empty value gets the mark 0
// and so stays distinct from null.
uint64_t TRecordStore::Write(const db::ValueView* Values, uint32_t& Bytes) {
    const size_t header = size_t(FFieldCount);
    size_t total = header;
    for (int i = 0; i < FFieldCount; ++i)
        if (!Values[i].null)
            total += size_t(Values[i].size) + (Values[i].size > ShortMax ? sizeof(uint32_t) : 0);
    if (total >= 0xFFFFFFFFu) DatabaseErrorFmt(DbConsts::SRecordTooLarge);

    // A record is never split; the rest of a chunk too small for it stays unused. Sizes double
    // from 64 KB, and a record larger than the planned chunk gets one of exactly its own size.
    if (FChunks.empty() || FChunks.back().size - FChunks.back().used < total) {
        const uint32_t grown =
            FChunks.empty() ? FirstChunkSize : std::min(ChunkSize, FChunks.back().size * 2);
        const uint32_t size = std::max<uint32_t>(grown, uint32_t(total));
        FChunks.push_back(Chunk{std::unique_ptr<char[]>(new char[size]), size, 0});
    }
    Chunk& c = FChunks.back();
    char* out = c.data.get() + c.used;
    char* data = out + header;
    for (int i = 0; i < FFieldCount; ++i) {
        const db::ValueView& v = Values[i];
        if (v.null) {
            out[i] = char(NullMark);
            continue;
        }
        if (v.size <= ShortMax) {
            out[i] = char(uint8_t(v.size));
        } else {
            out[i] = char(LongMark);
            const uint32_t len = uint32_t(v.size);
            // Copied bytewise because the length can fall on any address, aligned or not.
            std::memcpy(data, &len, sizeof len);
            data += sizeof len;
        }
        if (v.size > 0) {
            std::memcpy(data, v.data, size_t(v.size));
            data += v.size;
        }
    }
    const uint64_t loc = (uint64_t(FChunks.size() - 1) << 32) | c.used;
    c.used += uint32_t(total);
    Bytes = uint32_t(total);
    FLiveBytes += total;
    return loc;
}

db::ValueView TRecordStore::Value(int Row, int Field) const {
    Q_ASSERT(HasRow(Row));
    Q_ASSERT(Field >= 0 && Field < FFieldCount);
    const char* rec = RecordAt(FRows[size_t(Row)].loc);
    const char* data = rec + FFieldCount;
    // The loop has no end test of its own: it stops only on reaching Field, adding up the lengths
    // of the values before it. The view returned points into the chunk, with nothing copied.
    for (int i = 0;; ++i) {
        const uint8_t mark = uint8_t(rec[i]);
        uint32_t len = mark;
        if (mark == NullMark) {
            if (i == Field) return {};
            continue;
        }
        if (mark == LongMark) {
            std::memcpy(&len, data, sizeof len);
            data += sizeof len;
        }
        if (i == Field) return {data, int(len), false};
        data += len;
    }
}

void TRecordStore::Append(const db::ValueView* Values, bool Trimmed) {
    // The bulk load after Reset, which gave the store its generation: no new one per row.
    Row r{};
    uint32_t bytes = 0;
    r.loc = Write(Values, bytes);
    r.bytes = bytes;
    r.trimmed = Trimmed;
    r.key = FRows.empty() ? KeyStep : FRows.back().key + KeyStep;
    r.id = FNextId++;
    FRows.push_back(r);
}

uint64_t TRecordStore::KeyBefore(int RowIndex, const std::vector<uint64_t*>& OutsideKeys) {
    const auto gap = [&](uint64_t& prev, uint64_t& next) {
        prev = RowIndex > 0 ? FRows[size_t(RowIndex - 1)].key : 0;
        // Past the last row the midpoint below comes to prev + KeyStep, the same spacing Append
        // gives; in an empty store that is KeyStep itself.
        next = RowIndex < Count() ? FRows[size_t(RowIndex)].key : prev + 2 * KeyStep;
        return next - prev;
    };
    uint64_t prev = 0, next = 0;
    if (gap(prev, next) < 2) {
        Renumber(OutsideKeys);
        gap(prev, next);
    }
    // Halving a gap of 2^32 allows 32 inserts before the same row; the next finds a gap of 1 and
    // renumbers first.
    return prev + (next - prev) / 2;
}

// Merges two sorted sequences, writing the new outside keys through the caller's pointers. Rows
// with keys 10 and 30 and an outside key 20 become 1, 3 and 2 times KeyStep, so the removed row
// still belongs between them.
void TRecordStore::Renumber(std::vector<uint64_t*> outside) {
    std::sort(outside.begin(), outside.end(),
              [](const uint64_t* a, const uint64_t* b) { return *a < *b; });
    uint64_t k = KeyStep;
    size_t j = 0;
    for (Row& r : FRows) {
        while (j < outside.size() && *outside[j] < r.key) {
            *outside[j++] = k;
            k += KeyStep;
        }
        r.key = k;
        k += KeyStep;
    }
    for (; j < outside.size(); ++j, k += KeyStep)
        *outside[j] = k;
}

uint32_t TRecordStore::Insert(int RowIndex, const db::ValueView* Values,
                              const std::vector<uint64_t*>& OutsideKeys) {
    Touch();
    Q_ASSERT(RowIndex >= 0 && RowIndex <= Count());
    RowIndex = std::clamp(RowIndex, 0, Count());
    Row r{};
    r.key = KeyBefore(RowIndex, OutsideKeys);
    uint32_t bytes = 0;
    r.loc = Write(Values, bytes);
    r.bytes = bytes;
    r.id = FNextId++;
    FRows.insert(FRows.begin() + RowIndex, r);
    return r.id;
}

int TRecordStore::Restore(uint32_t Id, uint64_t Key, const db::ValueView* Values) {
    Touch();
    // Key must have been kept current through OutsideKeys: after a renumbering, a stale one would
    // point to another place.
    const int pos = LowerBound(Key);
    Row r{};
    uint32_t bytes = 0;
    r.loc = Write(Values, bytes);
    r.bytes = bytes;
    r.key = Key;
    r.id = Id;
    FRows.insert(FRows.begin() + pos, r);
    return pos;
}

void TRecordStore::Update(int RowIndex, const db::ValueView* Values) {
    Touch();
    Q_ASSERT(HasRow(RowIndex));
    Row& r = FRows[size_t(RowIndex)];
    const Row old = r;
    uint32_t bytes = 0;
    // The new record is written before the old is given up, and Write leaves existing bytes in
    // place, so Values may be views into the record being replaced.
    r.loc = Write(Values, bytes);
    r.bytes = bytes;
    r.trimmed = false;
    Forget(old);
    CompactIfWasteful();
}

void TRecordStore::Remove(int RowIndex) {
    Touch();
    Q_ASSERT(HasRow(RowIndex));
    Forget(FRows[size_t(RowIndex)]);
    FRows.erase(FRows.begin() + RowIndex);
    CompactIfWasteful();
}

void TRecordStore::Forget(const Row& R) {
    FLiveBytes -= R.bytes;
    FGarbageBytes += R.bytes;
}

void TRecordStore::CompactIfWasteful() {
    // Both limits must be met: 40 MB of garbage beside 60 MB of live data stays, beside 30 MB it
    // is compacted. Records are copied whole and only loc changes, so ids and keys hold.
    if (FGarbageBytes < CompactThreshold || FGarbageBytes < FLiveBytes) return;
    std::vector<Chunk> old;
    old.swap(FChunks);
    FLiveBytes = FGarbageBytes = 0;
    for (Row& r : FRows) {
        const char* src = old[size_t(r.loc >> 32)].data.get() + (r.loc & 0xFFFFFFFFu);
        if (FChunks.empty() || FChunks.back().size - FChunks.back().used < r.bytes) {
            const uint32_t size = std::max<uint32_t>(ChunkSize, r.bytes);
            FChunks.push_back(Chunk{std::unique_ptr<char[]>(new char[size]), size, 0});
        }
        Chunk& c = FChunks.back();
        std::memcpy(c.data.get() + c.used, src, r.bytes);
        r.loc = (uint64_t(FChunks.size() - 1) << 32) | c.used;
        c.used += r.bytes;
        FLiveBytes += r.bytes;
    }
}

int TRecordStore::FindId(uint32_t Id, int Hint) const {
    const int n = Count();
    if (n == 0) return -1;
    // Outward from the hint: a row is mostly found a few places from where it was seen
    // last (rows before it came or went), so a large store is not walked for it.
    const int from = std::clamp(Hint, 0, n - 1);
    // With a hint of 10 the order is 10, 11, 9, 12, 8 and so on; the default hint of -1 becomes 0,
    // a plain forward search.
    for (int d = 0; from - d >= 0 || from + d < n; ++d) {
        if (from + d < n && FRows[size_t(from + d)].id == Id) return from + d;
        if (d > 0 && from - d >= 0 && FRows[size_t(from - d)].id == Id) return from - d;
    }
    return -1;
}

int TRecordStore::LowerBound(uint64_t Key) const {
    auto it = std::lower_bound(FRows.begin(), FRows.end(), Key,
                               [](const Row& r, uint64_t k) { return r.key < k; });
    return int(it - FRows.begin());
}

size_t TRecordStore::MemoryUsed() const {
    // Counts what is reserved, so spare table capacity, unused chunk ends and garbage are
    // included.
    size_t bytes = FRows.capacity() * sizeof(Row);
    for (const Chunk& c : FChunks)
        bytes += c.size;
    return bytes;
}

void TRecordStore::Touch() {
    // One counter shared by all stores; being atomic, it gives distinct numbers even to stores
    // changed on different threads.
    static std::atomic<quint64> generations{0};
    FGeneration = ++generations;
}
