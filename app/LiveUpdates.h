#pragma once
// Other clerks' saves, shown as they happen. On a database on a server that logs its
// changes (the table NTAX_ITEM_LOG and its trigger, which posts the event
// NTAX_ITEM_CHANGED on every committed change), a worker of the window's listens on an
// attachment of its own. Each event brings, on that worker, a read of the log since
// the last entry taken and of the rows the entries name, in one transaction; the
// window's thread only gets the prepared rows (TOthersSaved), for whoever takes them
// (TCategoryWork::TakeOthers) to place. Without the log, or on the embedded engine,
// nothing listens and the window works as before.
//
// The log prunes itself (entries older than a day go); a window that was away longer
// than the log holds (a server stopped for a weekend, a sleeping machine) finds the log
// pruned past the last entry it took, and reads the whole table again.

#include "app/CategoryWork.h"
#include "platform/classes/TBackground.h"
#include "platform/data/DbDriver.h"
#include "platform/data/TClientDataSet.h"
#include "tools/NtaxShape.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class TSQLConnection;

// What the worker prepared for the window: other clerks' changes, and the rows under
// every key they name as the table held them right after the log was read.
struct TOthersSaved {
    std::vector<TLogChange> Changes;
    TRowsNow Rows;       // Rows.Whole: the log lost what was missed; these are all the rows
    qint64 ReadAtMs = 0; // when the read's transaction began (SteadyMs)
};

// Reads the change log beyond what it took before, and the rows the new entries name,
// in one transaction. The live updates' worker owns one; it is a plain object, used
// on one thread at a time.
class TLogReader {
public:
    // What the rows are: the table, its columns in the window's order and the key's.
    struct TShape {
        QString Table;
        QStringList Columns;
        int Key = -1;
    };
    // Where the log stood at a moment: its newest ids then (the ids missing among
    // them were not committed yet, and are looked for later), and how far pruning had
    // gone. Read in the transaction of the window's first read, before its rows, it
    // makes the two one moment: every change the first read may have missed is after
    // it.
    struct TStartPoint {
        bool Known = false; // false: the database has no log, or it was not read
        std::vector<qint64> Ids;
        qint64 Pruned = 0;
    };
    static TStartPoint ReadStartPoint(db::Transaction& Tr);

    explicit TLogReader(TShape Shape) : FShape(std::move(Shape)) {}
    // Takes what the log held at Point as seen.
    void TakeStartPoint(const TStartPoint& Point);
    // What the log holds beyond what was taken, with the rows it names (and those of
    // Again, changes taken before that are to be read again); nothing when nothing
    // came. Pruned past what was taken: the whole table. Throws db::DbError, and
    // then takes nothing.
    std::optional<TOthersSaved> Read(db::Attachment& Attachment,
                                     std::vector<TLogChange> Again = {});

private:
    // Log entry Id is taken: the ids between the highest taken before and it, passed
    // over, are looked for in later reads (they may commit late).
    void Taken(qint64 Id, qint64 NowMs);

    TShape FShape;
    qint64 FLastId = 0;                // the highest log id taken
    std::map<qint64, qint64> FMissing; // log ids passed over, not seen yet: when first missed
    bool FPrunes = true;               // the log prunes itself (and says how far)
};

class TLiveUpdates : public QObject {
    Q_OBJECT
public:
    // The event the table's trigger posts on every committed change (NtaxShape.h).
    static constexpr const char* kEvent = ntax::kEvent;
    // Takes what a read prepared; it counts as taken once it returns.
    using TTaker = std::function<void(TOthersSaved)>;

    using TStartPoint = TLogReader::TStartPoint;
    using TShape = TLogReader::TShape;

    TLiveUpdates(TSQLConnection* Connection, TTaker Taker, QObject* Parent = nullptr);
    // Stops the worker; waits for it only briefly (a connect to a server that does not
    // answer ends by itself, and delivers nothing).
    ~TLiveUpdates() override;

    // Starts listening when the connection is a server's; false (and nothing listens)
    // otherwise. The listening attachment is made by the worker, so that the window
    // does not wait for it: Listening() turns true once it is made and the database
    // turned out to log its changes. A failure is not the window's: a listening
    // attachment that could not be made, or was lost (the server restarted), is made
    // again a few seconds later, and what others saved meanwhile is read then.
    // From: the window's first read's point; unknown: the log's newest entries as the
    // worker first reads them.
    bool Start(const TShape& Shape, const TStartPoint& From);
    bool Listening() const;
    // Asks the worker to read what others committed since the last read.
    void Pull();
    // Asks the worker to read the rows of changes taken before again (they waited for
    // the clerk's edit); they come back with the next read.
    void Reread(std::vector<TLogChange> Changes);

private:
    struct TWorker;
    TSQLConnection* FConnection;
    TTaker FTaker;
    std::shared_ptr<TWorker> FWorker;
    std::shared_ptr<background::TTask> FTask;
    background::TReturnPoint FBack{this};
};
