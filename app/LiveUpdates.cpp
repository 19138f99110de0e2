#include "app/LiveUpdates.h"

#include "platform/data/TSQLConnection.h"

#include <QDateTime>
#include <QMetaObject>
#include <QScopeGuard>

#include <algorithm>
#include <map>
#include <mutex>
#include <thread>

namespace {

// Log entries get their ids as the change is made, so one may commit after entries
// with higher ids were read: an id passed over is looked for in later pulls for this
// long (a rolled-back change never fills its id), and at most this many at a time.
constexpr qint64 kMissingMs = 120 * 1000;
constexpr size_t kMostMissing = 1000;
// How many of the newest ids the listener looks at as it starts.
constexpr int kStartLookBack = 100;
// How often a listening attachment that could not be made or was lost is made again.
constexpr int kWatchMs = 3000;
// How long making it may wait for a server that does not answer: closing the window
// waits for a start under way.
constexpr int kListenerConnectSeconds = 3;

} // namespace

TLiveUpdates::TLiveUpdates(TSQLConnection* Connection, TChangesHandler Changes, QObject* Parent)
    : QObject(Parent), FConnection(Connection), FChanges(std::move(Changes)) {}

// What the starting thread hands over to the window's thread. When the window is
// closing (Owner null) the thread lets go of what it made itself; the window waits for
// it (FStarter).
struct TLiveUpdates::TStart {
    std::mutex Mutex;
    TLiveUpdates* Owner = nullptr; // null once the object is gone, or a newer start began
    std::unique_ptr<db::Attachment> Listener;
    std::unique_ptr<db::EventSubscription> Subscription;
    std::vector<qint64> Ids; // the newest ids of the log, in order, as it started
    // How the start ended: made (and adopted), no log to listen to, or failed.
    enum class TOutcome { Pending, Made, NoLog, Failed } Outcome = TOutcome::Pending;
};

namespace {
// No event is delivered once the subscription is gone; then the attachment goes.
void LetGo(std::unique_ptr<db::EventSubscription>& Subscription,
           std::unique_ptr<db::Attachment>& Listener) {
    Subscription.reset();
    if (Listener) {
        try {
            Listener->Detach();
        } catch (const std::exception&) {
        }
        Listener.reset();
    }
}
} // namespace

TLiveUpdates::~TLiveUpdates() {
    if (FStart) {
        std::lock_guard lock(FStart->Mutex);
        FStart->Owner = nullptr;
        // Made but not adopted yet: let go of here, not on the driver's thread.
        FSubscription = std::move(FStart->Subscription);
        FListener = std::move(FStart->Listener);
    }
    // A start still under way ends before the window does (its attach is bounded by
    // kListenerConnectSeconds): the program must not end under a thread that is still
    // in the client library.
    if (FStarter.joinable()) FStarter.join();
    LetGo(FSubscription, FListener);
}

bool TLiveUpdates::Start() {
    try {
        const QStringList params = FConnection->ParamsInUse();
        FListenParams = TSQLConnection::ConnectParamsFrom(params);
        FDriverName = FConnection->DriverName();
        if (FDriverName.isEmpty())
            FDriverName = TSQLConnection::ParamValue(params, QStringLiteral("DriverName"));
    } catch (const std::exception&) {
        return false;
    }
    if (!db::NamesServer(FListenParams.database) || FStart) return false;
    FWatch = new QTimer(this);
    connect(FWatch, &QTimer::timeout, this, &TLiveUpdates::Watch);
    FWatch->start(kWatchMs);
    Begin();
    return true;
}

void TLiveUpdates::Begin() {
    if (FStart) {
        std::lock_guard lock(FStart->Mutex);
        FStart->Owner = nullptr; // an earlier start: its thread has ended, or lets go itself
    }
    if (FStarter.joinable()) FStarter.join(); // it has ended: its outcome is known
    FStart = std::make_shared<TStart>();
    FStart->Owner = this;
    db::ConnectParams listen = FListenParams;
    listen.connectTimeoutSeconds = std::min(listen.connectTimeoutSeconds, kListenerConnectSeconds);
    FStarter = std::thread([start = FStart, cp = listen, driver = FDriverName] {
        std::unique_ptr<db::Attachment> listener;
        std::unique_ptr<db::EventSubscription> subscription;
        std::vector<qint64> ids;
        auto outcome = TStart::TOutcome::Failed;
        try {
            listener = db::Driver::Create(driver)->Attach(cp);
            {
                // One statement: a database without the log refuses it. The newest ids,
                // so that those among them not committed yet are looked for later: the
                // window's first read did not see them either.
                auto tr = listener->StartTransaction();
                std::unique_ptr<db::Cursor> last;
                try {
                    last = tr->Open(
                        QStringLiteral("SELECT %1 FROM %2 WHERE %1 > "
                                       "(SELECT MAX(%1) FROM %2) - %3 "
                                       "ORDER BY %1")
                            .arg(QLatin1String(ntax::kLogId), QLatin1String(ntax::kLogTable))
                            .arg(kStartLookBack),
                        {});
                } catch (const db::DbError& e) {
                    if (e.kind != db::DbError::Kind::Lost) outcome = TStart::TOutcome::NoLog;
                    throw;
                }
                while (last->Fetch())
                    ids.push_back(last->Text(0).toLongLong());
                last->Close();
                tr->Commit();
            }
            // The driver's thread only asks for a pull; the pull runs on the window's.
            const std::weak_ptr<TStart> weak = start;
            subscription = listener->Subscribe(QString::fromLatin1(kEvent), [weak] {
                if (const auto s = weak.lock()) {
                    std::lock_guard lock(s->Mutex);
                    if (s->Owner)
                        QMetaObject::invokeMethod(s->Owner, &TLiveUpdates::Pull,
                                                  Qt::QueuedConnection);
                }
            });
            if (subscription) outcome = TStart::TOutcome::Made;
        } catch (const std::exception&) {
        }
        {
            std::lock_guard lock(start->Mutex);
            start->Outcome = outcome;
            if (start->Owner && subscription) {
                start->Listener = std::move(listener);
                start->Subscription = std::move(subscription);
                start->Ids = std::move(ids);
                QMetaObject::invokeMethod(start->Owner, &TLiveUpdates::Adopt, Qt::QueuedConnection);
                return;
            }
        }
        LetGo(subscription, listener); // nothing to listen for, or nobody to tell
    });
}

void TLiveUpdates::Adopt() {
    {
        std::lock_guard lock(FStart->Mutex);
        if (!FStart->Subscription) return;
        FListener = std::move(FStart->Listener);
        FSubscription = std::move(FStart->Subscription);
        if (!FListenedBefore && !FStart->Ids.empty()) {
            // Taken as seen: the window's first read holds what they logged, and the
            // ids missing among them are looked for in the pulls.
            FLastId = FStart->Ids.front();
            const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
            for (qint64 id : FStart->Ids)
                Taken(id, nowMs);
        }
    }
    // Listening again after a loss: what others saved meanwhile is read now.
    if (std::exchange(FListenedBefore, true)) Pull();
}

void TLiveUpdates::Taken(qint64 Id, qint64 NowMs) {
    FMissing.erase(Id);
    for (qint64 passed = std::max(FLastId, Id - qint64(kMostMissing)) + 1; passed < Id; ++passed)
        FMissing.emplace(passed, NowMs);
    FLastId = std::max(FLastId, Id);
    while (FMissing.size() > kMostMissing)
        FMissing.erase(FMissing.begin());
}

void TLiveUpdates::Watch() {
    if (FSubscription && !FSubscription->Listening()) LetGo(FSubscription, FListener);
    if (FSubscription) return;
    TStart::TOutcome outcome;
    {
        std::lock_guard lock(FStart->Mutex);
        if (FStart->Subscription) return; // made, Adopt on its way
        outcome = FStart->Outcome;
    }
    // Lost after it was made, or never made for a failure: again. A database without
    // the log is not asked again.
    if (outcome == TStart::TOutcome::Made || outcome == TStart::TOutcome::Failed) Begin();
}

void TLiveUpdates::Pull() {
    if (FPulling) return;
    FPulling = true;
    const auto done = qScopeGuard([this] { FPulling = false; });
    std::vector<qint64> ids;
    std::vector<TLogChange> changes;
    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    std::erase_if(FMissing, [nowMs](const auto& m) { return nowMs - m.second > kMissingMs; });
    const qint64 from = FMissing.empty() ? FLastId : std::min(FLastId, FMissing.begin()->first - 1);
    try {
        auto tr = FConnection->StartTransaction();
        auto c = tr->Open(QStringLiteral("SELECT %1, %2, %3, %4 FROM %5 WHERE %1 > ? ORDER BY %1")
                              .arg(QLatin1String(ntax::kLogId), QLatin1String(ntax::kLogOp),
                                   QLatin1String(ntax::kLogOldKey), QLatin1String(ntax::kLogNewKey),
                                   QLatin1String(ntax::kLogTable)),
                          {db::Param::Text(QString::number(from))});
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
            changes.push_back(std::move(e));
        }
        c->Close();
        tr->Commit();
    } catch (const std::exception&) {
        return; // the next event, or the next browse, tries again from the same entry
    }
    if (changes.empty()) return;
    // Whoever takes them now owns them: what it cannot take yet it keeps.
    FChanges(changes);
    for (qint64 id : ids)
        Taken(id, nowMs);
}
