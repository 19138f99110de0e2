#pragma once
// The baselines the benchmarks measure the program's pipeline against: the same work
// done by a plain loop over Firebird's client library, with nothing of ours in
// between. (The one place outside platform/firebird that uses the client library
// directly: the point is to not go through our driver.)

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace rawfb {

// The login the loops use from here on: by default SYSDBA without a password (the
// embedded engine). Config is added to each attachment's configuration (the client's
// settings, "Key = Value" lines).
void SetLogin(const QString& user, const QString& password, const QString& config = {});

struct FetchResult {
    int64_t rows = 0;
    size_t bytesHeld = 0;
};

// Attaches to `database` (embedded path, user SYSDBA, UTF-8), runs `sql` and keeps
// every row in memory as compactly as a careful program would: each value cut to its
// declared length, length-prefixed in one growing arena, plus one offset per row.
FetchResult FetchAll(const QString& database, const QString& sql);

// The reference the pipeline's fetch is measured against: the same loop, packing rows
// as compactly as a careful program would without losing anything. Each value cut to
// its declared length, a CHAR value without its trailing blanks (its declared length
// gives them back), one length byte before it (or a null mark), in fixed chunks that
// never move or get copied; one offset per row.
FetchResult FetchAllCompact(const QString& database, const QString& sql);

// Switches the database's forced writes (each commit waiting for the disk) on or off.
void SetForcedWrites(const QString& database, bool on);

// One parameterized UPDATE, prepared once, each run in a transaction of its own.
class Updater {
public:
    // `sql` takes two text parameters.
    Updater(const QString& database, const QString& sql);
    ~Updater();
    // Starts a transaction, executes the statement with the two values, commits.
    // Returns the number of rows updated.
    int64_t Run(const QByteArray& first, const QByteArray& second);

private:
    struct State;
    std::unique_ptr<State> d;
};

} // namespace rawfb
