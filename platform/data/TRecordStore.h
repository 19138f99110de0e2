#pragma once
// The rows of a client dataset, stored compactly. Every row is one record in a
// chunked arena: a length byte per field (or a null mark; a longer value keeps its
// length before its bytes) followed by the bytes of the values, as the caller gives
// them (the client dataset keeps each column's bytes as the database sent them).
// Chunks never move, so filling the store never copies what is already
// stored; a view of a value stays valid until the store is next changed (a change may
// compact the arena once most of it is garbage). The row table holds 24 bytes per row; reading any
// value is O(fields).
//
// Each row carries a stable id (for bookmarks and the change log) and an ordering
// key: keys grow along the rows, so a row removed earlier can be put back where it
// was without remembering how the rows around it moved since.

#include "platform/data/DbDriver.h"

#include <QtGlobal>

#include <cstdint>
#include <memory>
#include <vector>

class TRecordStore {
public:
    explicit TRecordStore(int FieldCount = 0) { Reset(FieldCount); }
    TRecordStore(TRecordStore&&) noexcept = default;
    TRecordStore& operator=(TRecordStore&&) noexcept = default;

    void Reset(int FieldCount);
    int FieldCount() const { return FFieldCount; }
    int Count() const { return int(FRows.size()); }

    // REQUIRES (every Row argument below but Insert's): 0 <= Row < Count().
    db::ValueView Value(int Row, int Field) const; // REQUIRES: 0 <= Field < FieldCount()
    uint32_t Id(int Row) const {
        Q_ASSERT(HasRow(Row));
        return FRows[size_t(Row)].id;
    }
    uint64_t Key(int Row) const {
        Q_ASSERT(HasRow(Row));
        return FRows[size_t(Row)].key;
    }

    // Values: FieldCount() views. Append is the bulk path used while fetching; a row
    // appended as Trimmed tells that its values lack padding the reader gives back.
    void Append(const db::ValueView* Values, bool Trimmed = false);
    bool Trimmed(int Row) const { return FRows[size_t(Row)].trimmed; }
    // Inserts a new row before Row (Row == Count() appends); returns its id. When the
    // gap between two neighbouring keys has run out, the store renumbers every key,
    // OutsideKeys included (keys of removed rows that may come back), in one order.
    // REQUIRES: 0 <= Row <= Count().
    uint32_t Insert(int Row, const db::ValueView* Values,
                    const std::vector<uint64_t*>& OutsideKeys = {});
    // Puts a row back with its former id and key, at the place its key says.
    int Restore(uint32_t Id, uint64_t Key, const db::ValueView* Values);
    void Update(int Row, const db::ValueView* Values);
    void Remove(int Row);

    // The row of that id; Hint is where it was last seen. -1 when gone.
    int FindId(uint32_t Id, int Hint = -1) const;
    // The first row whose key is not less than Key.
    int LowerBound(uint64_t Key) const;

    size_t MemoryUsed() const;

    // Changes with every change of the rows (and differs between stores): what was read
    // from a store of the same generation is still what it holds. Rows appended while
    // a store is loaded after Reset keep the generation Reset gave it.
    quint64 Generation() const { return FGeneration; }

private:
    void Touch();
    struct Row {
        uint64_t loc; // chunk index << 32 | offset in the chunk
        uint64_t key;
        uint32_t id;
        uint32_t bytes : 31; // size of the record
        uint32_t trimmed : 1;
    };
    struct Chunk {
        std::unique_ptr<char[]> data;
        uint32_t size = 0;
        uint32_t used = 0;
    };
    bool HasRow(int Row) const { return Row >= 0 && Row < Count(); }

    // The length byte of a field: a length up to ShortMax, or one of these marks.
    static constexpr uint8_t ShortMax = 253;
    static constexpr uint8_t NullMark = 254;
    static constexpr uint8_t LongMark = 255; // a uint32 length leads the value's bytes
    static constexpr uint64_t KeyStep = uint64_t(1) << 32;

    uint64_t Write(const db::ValueView* Values, uint32_t& Bytes);
    const char* RecordAt(uint64_t Loc) const {
        return FChunks[size_t(Loc >> 32)].data.get() + (Loc & 0xFFFFFFFFu);
    }
    uint64_t KeyBefore(int Row, const std::vector<uint64_t*>& OutsideKeys);
    void Renumber(std::vector<uint64_t*> OutsideKeys);
    void Forget(const Row& R);
    void CompactIfWasteful();

    int FFieldCount = 0;
    uint32_t FNextId = 1;
    quint64 FGeneration = 0;
    std::vector<Row> FRows;
    std::vector<Chunk> FChunks;
    uint64_t FLiveBytes = 0;
    uint64_t FGarbageBytes = 0;
};
