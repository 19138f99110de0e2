#include "app/LiveUpdates.h"

#include "platform/data/TDataSetProvider.h"
#include "platform/data/TSQLConnection.h"

#include <QDateTime>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>

namespace {

// Log entries get their ids as the change is made, so one may commit after entries
// with higher ids were read: an id passed over is looked for in later reads for this
// long (a rolled-back change never fills its id), and at most this many at a time.
constexpr qint64 kMissingMs = 120 * 1000;
constexpr size_t kMostMissing = 1000;
// How many of the newest ids a start point holds.
constexpr int kStartLookBack = 100;
// How long after a listening attachment could not be made, or was lost, it is made
// again; and how often the worker looks whether the one it has still listens.
constexpr int kRetryMs = 3000;
constexpr int kLookMs = 500;
// How long making it may wait for a server that does not answer.
constexpr int kListenerConnectSeconds = 3;
// How many keys one read of rows asks for.
constexpr size_t kKeysPerRead = 100;
// How long the window, as it closes, waits for the worker to let go of its attachment.
constexpr int kStopWaitMs = 100;

QLatin1String Name(const char* N) {
    return QLatin1String(N);
}

// The log's newest ids and how far pruning went, in one statement (no row: no log).
const QString kPointSql =
    QStringLiteral("SELECT L.%1, GEN_ID(%3, 0) FROM RDB$DATABASE LEFT JOIN %2 L "
                   "ON L.%1 > (SELECT MAX(%1) FROM %2) - %4 ORDER BY L.%1")
        .arg(Name(ntax::kLogId), Name(ntax::kLogTable), Name(ntax::kLogPruned));
// The same, for a log set up before it pruned itself.
const QString kOldPointSql =
    QStringLiteral("SELECT %1 FROM %2 WHERE %1 > (SELECT MAX(%1) FROM %2) - %3 ORDER BY %1")
        .arg(Name(ntax::kLogId), Name(ntax::kLogTable));
const QString kPrunedSql =
    QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(Name(ntax::kLogPruned));
const QString kLogSql = QStringLiteral("SELECT %1, %2, %3, %4 FROM %5 WHERE %1 > ? ORDER BY %1")
                            .arg(Name(ntax::kLogId), Name(ntax::kLogOp), Name(ntax::kLogOldKey),
                                 Name(ntax::kLogNewKey), Name(ntax::kLogTable));

} // namespace

TLogReader::TStartPoint TLogReader::ReadStartPoint(db::Transaction& Tr) {
    TStartPoint point;
    try {
        auto c = Tr.Open(kPointSql.arg(kStartLookBack), {});
        while (c->Fetch()) {
            point.Known = true;
            point.Pruned = c->Text(1).toLongLong();
            if (!c->Value(0).null) point.Ids.push_back(c->Text(0).toLongLong());
        }
        c->Close();
        return point;
    } catch (const db::DbError& e) {
        if (db::DbError::Unreached(e.kind)) return {};
    }
    try {
        auto c = Tr.Open(kOldPointSql.arg(kStartLookBack), {});
        point.Known = true;
        while (c->Fetch())
            point.Ids.push_back(c->Text(0).toLongLong());
        c->Close();
    } catch (const db::DbError&) {
        return {}; // no log: nothing listens
    }
    return point;
}

// The worker: listens, reads, and hands the window what it read. The window sets the
// requests (under Mutex); the rest is the worker's own.
struct TLiveUpdates::TWorker {
    std::mutex Mutex;
    std::condition_variable Wake;
    bool Stop = false;
    bool PullAsked = false;
    std::vector<TLogChange> Reread;
    std::atomic<bool> Listening{false};

    db::ConnectParams Params;
    QString Driver;
    TStartPoint From;
    std::optional<TLogReader> Reader;
    background::TReturnPoint::THandle Back;
    TLiveUpdates* Owner = nullptr; // touched on the window's thread only (through Back)

    void Run();
    // Waits at most Ms for a request; false once asked to stop.
    bool Idle(int Ms, bool AnyRequest);
};

void TLogReader::Taken(qint64 Id, qint64 NowMs) {
    FMissing.erase(Id);
    for (qint64 passed = std::max(FLastId, Id - qint64(kMostMissing)) + 1; passed < Id; ++passed)
        FMissing.emplace(passed, NowMs);
    FLastId = std::max(FLastId, Id);
    while (FMissing.size() > kMostMissing)
        FMissing.erase(FMissing.begin());
}

void TLogReader::TakeStartPoint(const TStartPoint& Point) {
    // Taken as seen: the window's first read holds what they logged, and the ids
    // missing among them are looked for in the reads.
    FLastId = Point.Pruned;
    if (!Point.Ids.empty()) FLastId = std::max(FLastId, Point.Ids.front());
    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    for (qint64 id : Point.Ids)
        Taken(id, nowMs);
}

bool TLiveUpdates::TWorker::Idle(int Ms, bool AnyRequest) {
    std::unique_lock lock(Mutex);
    Wake.wait_for(lock, std::chrono::milliseconds(Ms),
                  [&] { return Stop || (AnyRequest && (PullAsked || !Reread.empty())); });
    return !Stop;
}

std::optional<TOthersSaved> TLogReader::Read(db::Attachment& Listener,
                                             std::vector<TLogChange> Again) {
    TOthersSaved out;
    std::vector<qint64> ids;
    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    std::erase_if(FMissing, [nowMs](const auto& m) { return nowMs - m.second > kMissingMs; });
    const qint64 from = FMissing.empty() ? FLastId : std::min(FLastId, FMissing.begin()->first - 1);
    out.ReadAtMs = SteadyMs();
    auto tr = Listener.StartTransaction();
    // Pruned past what was taken: what was missed is not in the log any more.
    qint64 pruned = 0;
    if (FPrunes) {
        try {
            auto c = tr->Open(kPrunedSql, {});
            if (c->Fetch()) pruned = c->Text(0).toLongLong();
            c->Close();
        } catch (const db::DbError& e) {
            if (db::DbError::Unreached(e.kind)) throw;
            FPrunes = false; // a log set up before it pruned itself
        }
    }
    out.Rows.Whole = pruned > FLastId;
    {
        auto c = tr->Open(kLogSql, {db::Param::Text(QString::number(from))});
        while (c->Fetch()) {
            const qint64 id = c->Text(0).toLongLong();
            if (id <= FLastId && !FMissing.count(id)) continue; // taken before
            TLogChange e;
            e.Op = c->Text(1).isEmpty() ? 'U' : char(c->Text(1)[0].unicode());
            for (int col : {2, 3}) {
                const db::ValueView v = c->Value(col);
                if (!v.null)
                    (col == 2 ? e.OldKey : e.NewKey) =
                        db::Param::Bytes(v.data, v.size, c->Columns()[size_t(col)].codec);
            }
            ids.push_back(id);
            out.Changes.push_back(std::move(e));
        }
        c->Close();
    }
    out.Changes.insert(out.Changes.end(), std::make_move_iterator(Again.begin()),
                       std::make_move_iterator(Again.end()));
    if (out.Changes.empty() && !out.Rows.Whole) {
        tr->Commit();
        return std::nullopt;
    }
    // Each key once; read in parts, or with the whole table.
    std::set<QByteArray> seen;
    for (const TLogChange& c : out.Changes)
        for (const db::Param* k : {&c.OldKey, &c.NewKey})
            if (!k->null && seen.insert(k->text).second) out.Rows.Keys.push_back(*k);
    if (out.Rows.Whole) {
        out.Rows.Rows = TDataSetProvider::ReadAll(*tr, FShape.Table, FShape.Columns);
    } else {
        for (size_t at = 0; at < out.Rows.Keys.size(); at += kKeysPerRead) {
            const size_t n = std::min(kKeysPerRead, out.Rows.Keys.size() - at);
            const std::vector<db::Param> part(out.Rows.Keys.begin() + qsizetype(at),
                                              out.Rows.Keys.begin() + qsizetype(at + n));
            for (std::vector<db::Param>& row :
                 TDataSetProvider::ReadRowsIn(*tr, FShape.Table, FShape.Columns, FShape.Key, part))
                out.Rows.Rows.push_back(std::move(row));
        }
    }
    tr->Commit();
    for (qint64 id : ids)
        Taken(id, nowMs);
    if (out.Rows.Whole) {
        // Every id up to the pruning is behind: the whole table was read after it.
        FLastId = std::max(FLastId, pruned);
        std::erase_if(FMissing, [pruned](const auto& m) { return m.first <= pruned; });
    }
    return out;
}

void TLiveUpdates::TWorker::Run() {
    bool listenedBefore = false;
    for (;;) {
        std::unique_ptr<db::Attachment> listener;
        std::unique_ptr<db::EventSubscription> subscription;
        bool noLog = false;
        try {
            listener = db::Driver::Create(Driver)->Attach(Params);
            if (!listenedBefore) {
                if (!From.Known) {
                    // Not read with the window's first read: the log as it is now.
                    auto tr = listener->StartTransaction();
                    From = TLogReader::ReadStartPoint(*tr);
                    tr->Commit();
                    if (!From.Known) {
                        noLog = true;
                        throw db::DbError(db::DbError::Kind::NotFound, {});
                    }
                }
                Reader->TakeStartPoint(From);
            }
            // The driver's thread only asks for a read; the read is this worker's.
            subscription = listener->Subscribe(QString::fromLatin1(kEvent), [this] {
                std::lock_guard lock(Mutex);
                PullAsked = true;
                Wake.notify_all();
            });
            if (!subscription) {
                noLog = true;
                throw db::DbError(db::DbError::Kind::NotFound, {});
            }
            listenedBefore = true;
            Listening = true;
            {
                // What was committed since the start point, or while it was not listening.
                std::lock_guard lock(Mutex);
                PullAsked = true;
            }
            while (Idle(kLookMs, true)) {
                if (!subscription->Listening()) break; // lost: made again
                std::vector<TLogChange> again;
                bool asked = false;
                {
                    std::lock_guard lock(Mutex);
                    asked = std::exchange(PullAsked, false) || !Reread.empty();
                    again = std::move(Reread);
                    Reread.clear();
                }
                if (!asked) continue;
                std::optional<TOthersSaved> read;
                try {
                    read = Reader->Read(*listener, again);
                } catch (const std::exception&) {
                    // Read again with the next event, or after listening again.
                    std::lock_guard lock(Mutex);
                    PullAsked = true;
                    Reread.insert(Reread.end(), again.begin(), again.end());
                    if (!listener->Connected()) break;
                    continue;
                }
                if (read)
                    Back.Post([owner = Owner, r = std::make_shared<TOthersSaved>(std::move(
                                                  *read))] { owner->FTaker(std::move(*r)); });
            }
        } catch (const std::exception&) {
        }
        Listening = false;
        subscription.reset(); // no event is delivered once it is gone
        if (listener) {
            try {
                listener->Detach();
            } catch (const std::exception&) {
            }
            listener.reset();
        }
        // A database without the log is not asked again.
        if (noLog || !Idle(kRetryMs, false)) return;
    }
}

TLiveUpdates::TLiveUpdates(TSQLConnection* Connection, TTaker Taker, QObject* Parent)
    : QObject(Parent), FConnection(Connection), FTaker(std::move(Taker)) {}

TLiveUpdates::~TLiveUpdates() {
    FBack.Close();
    if (!FWorker) return;
    {
        std::lock_guard lock(FWorker->Mutex);
        FWorker->Stop = true;
        FWorker->Wake.notify_all();
    }
    // Its attachment goes with it; a connect under way ends by itself.
    FTask->WaitFor(kStopWaitMs);
}

bool TLiveUpdates::Start(const TShape& Shape, const TStartPoint& From) {
    if (FWorker) return false;
    auto worker = std::make_shared<TWorker>();
    try {
        const QStringList params = FConnection->ParamsInUse();
        worker->Params = TSQLConnection::ConnectParamsFrom(params);
        worker->Driver = FConnection->DriverName();
        if (worker->Driver.isEmpty())
            worker->Driver = TSQLConnection::ParamValue(params, QStringLiteral("DriverName"));
    } catch (const std::exception&) {
        return false;
    }
    if (!db::NamesServer(worker->Params.database)) return false;
    worker->Params.connectTimeoutSeconds =
        std::min(worker->Params.connectTimeoutSeconds, kListenerConnectSeconds);
    worker->Reader.emplace(Shape);
    worker->From = From;
    worker->Back = FBack.Handle();
    worker->Owner = this;
    FWorker = worker;
    FTask = background::Start([worker] { worker->Run(); });
    return true;
}

bool TLiveUpdates::Listening() const {
    return FWorker && FWorker->Listening;
}

void TLiveUpdates::Pull() {
    if (!FWorker) return;
    std::lock_guard lock(FWorker->Mutex);
    FWorker->PullAsked = true;
    FWorker->Wake.notify_all();
}

void TLiveUpdates::Reread(std::vector<TLogChange> Changes) {
    if (!FWorker || Changes.empty()) return;
    std::lock_guard lock(FWorker->Mutex);
    FWorker->Reread.insert(FWorker->Reread.end(), std::make_move_iterator(Changes.begin()),
                           std::make_move_iterator(Changes.end()));
    FWorker->Wake.notify_all();
}
