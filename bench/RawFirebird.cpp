/*
 * Works on a database through Firebird's own client interface, without the program's data set
 * classes. The two fetch functions share one loop, FetchEach, and differ in how they pack the rows
 * in memory, reporting the row count and the bytes held. Updater instead keeps one attachment and
 * one prepared statement open across many runs. Every attachment takes its login from one
 * process-wide record, so SetLogin has to come before the calls it is meant for. The library's
 * exceptions leave here as std::runtime_error.
 */
#include "RawFirebird.h"

#include <firebird/Interface.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace rawfb {

using namespace Firebird;

namespace {

IMaster* master() {
    return fb_get_master_interface();
}

// The exception object copies the text, so the local buffer may go; a message longer than the
// buffer is cut.
[[noreturn]] void Rethrow(const FbException& e) {
    char buf[2048];
    master()->getUtilInterface()->formatStatus(buf, sizeof buf, e.getStatus());
    throw std::runtime_error(buf);
}

struct Login {
    QByteArray user = "SYSDBA", password, config;
};
Login& CurrentLogin() {
    static Login login;
    return login;
}

// A forcedWrites of -1 leaves the database's setting as it is, while 0 or 1 stores it. An empty
// password or config is left out of the parameters altogether.
IAttachment* Attach(ThrowStatusWrapper& st, const QString& database, int forcedWrites = -1) {
    IXpbBuilder* dpb =
        master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    const Login& login = CurrentLogin();
    dpb->insertString(&st, isc_dpb_user_name, login.user.constData());
    if (!login.password.isEmpty())
        dpb->insertString(&st, isc_dpb_password, login.password.constData());
    if (!login.config.isEmpty()) dpb->insertString(&st, isc_dpb_config, login.config.constData());
    dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
    if (forcedWrites >= 0) dpb->insertInt(&st, isc_dpb_force_write, forcedWrites);
    IProvider* prov = master()->getDispatcher();
    IAttachment* att = prov->attachDatabase(&st, database.toUtf8().constData(),
                                            dpb->getBufferLength(&st), dpb->getBuffer(&st));
    dpb->dispose();
    prov->release();
    return att;
}

// Reads see the latest committed version of a row even while another transaction is changing it; a
// conflicting update waits for that transaction instead of failing at once.
ITransaction* Start(ThrowStatusWrapper& st, IAttachment* att) {
    static const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                                        isc_tpb_rec_version, isc_tpb_wait};
    return att->startTransaction(&st, sizeof tpb, tpb);
}

// Bytes taken by the first `chars` UTF-8 characters.
unsigned Prefix(const char* p, unsigned bytes, unsigned chars) {
    // Bytes of the form 10xxxxxx continue a character, so only the others are counted. For C3 A9
    // 20 and one character, the third byte starts a second one and the result is 2.
    unsigned i = 0, n = 0;
    for (; i < bytes; ++i)
        if ((static_cast<unsigned char>(p[i]) & 0xC0u) != 0x80u) {
            if (n == chars) break;
            ++n;
        }
    return i;
}

// Where a column lies in the output message. Here length is in bytes, and chars is a quarter of
// it, as a UTF-8 character is given room for four bytes: a CHAR(10) has length 40 and chars 10.
struct Col {
    unsigned offset, nullOffset, length, type, chars;
};

// Runs `sql` over a UTF-8 connection of its own and hands each fetched row, as the
// output message and its column layout, to OnRow. The two loops below differ only in
// how they keep a row.
template <typename OnRow> void FetchEach(const QString& database, const QString& sql, OnRow onRow) {
    ThrowStatusWrapper st(master()->getStatus());
    try {
        IAttachment* att = Attach(st, database);
        ITransaction* tra = Start(st, att);
        const QByteArray text = sql.toUtf8();
        // Length 0 says the text ends at its null byte. Asking for the metadata along with the
        // prepare saves getOutputMetadata a request of its own.
        IStatement* stmt =
            att->prepare(&st, tra, 0, text.constData(), 3, IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata* meta = stmt->getOutputMetadata(&st);
        const unsigned count = meta->getCount(&st);
        std::vector<Col> cols(count);
        // The lowest bit of the type only says that the column may be null; it is cleared so that
        // the type can be compared with SQL_VARYING.
        for (unsigned i = 0; i < count; ++i)
            cols[i] = {meta->getOffset(&st, i), meta->getNullOffset(&st, i),
                       meta->getLength(&st, i), meta->getType(&st, i) & ~1u,
                       meta->getLength(&st, i) / 4};
        std::vector<unsigned char> buffer(meta->getMessageLength(&st));
        IResultSet* rs = stmt->openCursor(&st, tra, nullptr, nullptr, meta, 0);
        // Each fetch overwrites the same buffer, so onRow must copy whatever it keeps.
        while (rs->fetchNext(&st, buffer.data()) == IStatus::RESULT_OK)
            onRow(buffer, cols);
        rs->close(&st);
        stmt->free(&st);
        meta->release();
        tra->commit(&st);
        att->detach(&st);
    } catch (const FbException& e) {
        Rethrow(e);
    }
    st.dispose();
}

} // namespace

void SetLogin(const QString& user, const QString& password, const QString& config) {
    CurrentLogin() = {user.toUtf8(), password.toUtf8(), config.toUtf8()};
}

// Keeps the rows back to back in one growing array: for each column a two-byte length and then the
// bytes, with trailing blanks kept. A null is the length 0xFFFF with nothing after it.
FetchResult FetchAll(const QString& database, const QString& sql) {
    std::vector<char> arena;
    std::vector<uint64_t> rowOffsets;
    FetchEach(database, sql,
              [&](const std::vector<unsigned char>& buffer, const std::vector<Col>& cols) {
                  rowOffsets.push_back(arena.size());
                  for (const Col& c : cols) {
                      uint16_t len = 0xFFFF; // null
                      const char* data = nullptr;
                      if (*reinterpret_cast<const ISC_SHORT*>(&buffer[c.nullOffset]) == 0) {
                          data = reinterpret_cast<const char*>(&buffer[c.offset]);
                          if (c.type == SQL_VARYING) {
                              std::memcpy(&len, data, 2);
                              data += 2;
                          } else {
                              // A CHAR fills its whole length with blanks, beyond its declared
                              // characters. Ten ASCII characters of a CHAR(10) come as 40 bytes,
                              // of which 10 are kept.
                              len = uint16_t(Prefix(data, c.length, c.chars));
                          }
                      }
                      const char* l = reinterpret_cast<const char*>(&len);
                      arena.insert(arena.end(), l, l + 2);
                      if (data) arena.insert(arena.end(), data, data + len);
                  }
              });
    FetchResult result;
    result.rows = int64_t(rowOffsets.size());
    // Capacity, not size: the room the arrays have reserved counts as held.
    result.bytesHeld = arena.capacity() + rowOffsets.capacity() * sizeof(uint64_t);
    return result;
}

// Keeps the rows in fixed chunks that never move, so growing copies no row data. Each column takes
// a one-byte length and its bytes, without a CHAR's trailing blanks; a null is the single byte
// 0xFF.
FetchResult FetchAllCompact(const QString& database, const QString& sql) {
    constexpr size_t kChunk = 1u << 20;
    std::vector<std::unique_ptr<char[]>> chunks;
    // Starting as if a chunk were full makes the first row allocate one.
    size_t used = kChunk;
    std::vector<uint64_t> rowOffsets;
    std::vector<char> row;
    FetchEach(database, sql,
              [&](const std::vector<unsigned char>& buffer, const std::vector<Col>& cols) {
                  row.clear();
                  for (const Col& c : cols) {
                      if (*reinterpret_cast<const ISC_SHORT*>(&buffer[c.nullOffset]) != 0) {
                          row.push_back(char(0xFF));
                          continue;
                      }
                      const char* data = reinterpret_cast<const char*>(&buffer[c.offset]);
                      unsigned len = 0;
                      if (c.type == SQL_VARYING) {
                          uint16_t l = 0;
                          std::memcpy(&l, data, 2);
                          data += 2;
                          len = l;
                      } else {
                          len = Prefix(data, c.length, c.chars);
                          while (len > 0 && data[len - 1] == ' ')
                              --len;
                      }
                      // 255 is the null mark, so lengths stop at 254 and a longer value keeps its
                      // first 254 bytes.
                      row.push_back(char(std::min(len, 254u)));
                      row.insert(row.end(), data, data + std::min(len, 254u));
                  }
                  // A row is not split: if it does not fit, the rest of the chunk stays unused.
                  if (used + row.size() > kChunk) {
                      chunks.push_back(std::unique_ptr<char[]>(new char[kChunk]));
                      used = 0;
                  }
                  std::memcpy(chunks.back().get() + used, row.data(), row.size());
                  // The chunk's index goes in the upper 32 bits and the place within it in the
                  // lower: chunk 2, byte 100 becomes 2 * 2^32 + 100.
                  rowOffsets.push_back(uint64_t(chunks.size() - 1) << 32 | used);
                  used += row.size();
              });
    FetchResult result;
    result.rows = int64_t(rowOffsets.size());
    result.bytesHeld = chunks.size() * kChunk + rowOffsets.capacity() * sizeof(uint64_t);
    return result;
}

// The setting is stored in the database and outlasts the attachment, so attaching with it and
// detaching is all there is to do.
void SetForcedWrites(const QString& database, bool on) {
    ThrowStatusWrapper st(master()->getStatus());
    try {
        Attach(st, database, on ? 1 : 0)->detach(&st);
    } catch (const FbException& e) {
        Rethrow(e);
    }
    st.dispose();
}

struct Updater::State {
    // Declared before st, which wraps it and is initialised after it.
    IStatus* status = master()->getStatus();
    ThrowStatusWrapper st{status};
    IAttachment* att = nullptr;
    IStatement* stmt = nullptr;
    IMessageMetadata* meta = nullptr;
    std::vector<unsigned char> buffer;
};

Updater::Updater(const QString& database, const QString& sql) : d(std::make_unique<State>()) {
    try {
        d->att = Attach(d->st, database);
        ITransaction* tra = Start(d->st, d->att);
        const QByteArray text = sql.toUtf8();
        d->stmt = d->att->prepare(&d->st, tra, 0, text.constData(), 3,
                                  IStatement::PREPARE_PREFETCH_METADATA);
        // The statement belongs to the attachment and outlives this transaction; Run starts a new
        // one for each execution.
        tra->commit(&d->st);
        IMetadataBuilder* b = master()->getMetadataBuilder(&d->st, 2);
        // Both parameters are described as VARCHAR of up to 128 bytes, whatever the columns'
        // types; the server converts them.
        for (unsigned i = 0; i < 2; ++i) {
            b->setType(&d->st, i, SQL_VARYING);
            b->setCharSet(&d->st, i, 4);
            b->setLength(&d->st, i, 128);
        }
        d->meta = b->getMetadata(&d->st);
        b->release();
        d->buffer.assign(d->meta->getMessageLength(&d->st), 0);
    } catch (const FbException& e) {
        Rethrow(e);
    }
}

// Releases only what the constructor obtained. Exceptions stop here because a destructor must not
// throw, and the status goes last since the calls before it report through it.
Updater::~Updater() {
    try {
        if (d->meta) d->meta->release();
        if (d->stmt) d->stmt->free(&d->st);
        if (d->att) d->att->detach(&d->st);
    } catch (const FbException&) {
    }
    d->status->dispose();
}

// Each call is a whole transaction, from start to commit, and returns the number of records the
// statement touched.
int64_t Updater::Run(const QByteArray& first, const QByteArray& second) {
    try {
        const QByteArray* values[] = {&first, &second};
        for (unsigned i = 0; i < 2; ++i) {
            const uint16_t len = uint16_t(values[i]->size());
            // A slot is a two-byte length followed by the bytes: "AB" is stored as length 2, then
            // A and B.
            unsigned char* slot = &d->buffer[d->meta->getOffset(&d->st, i)];
            std::memcpy(slot, &len, 2);
            std::memcpy(slot + 2, values[i]->constData(), len);
            // Zero means not null, so an empty value is sent as an empty string.
            std::memset(&d->buffer[d->meta->getNullOffset(&d->st, i)], 0, 2);
        }
        ITransaction* tra = Start(d->st, d->att);
        d->stmt->execute(&d->st, tra, d->meta, d->buffer.data(), nullptr, nullptr);
        const int64_t n = int64_t(d->stmt->getAffectedRecords(&d->st));
        tra->commit(&d->st);
        return n;
    } catch (const FbException& e) {
        Rethrow(e);
    }
}

} // namespace rawfb
