#pragma once
// Other clerks' saves, shown as they happen. On a database on a server that logs its
// changes (the table NTAX_ITEM_LOG and its trigger, which posts the event
// NTAX_ITEM_CHANGED on every committed change), the window listens on an attachment of
// its own. Each event brings, on the user-interface thread, a read of the log since the
// last entry seen, handed as row changes (codes before and after) to whoever takes
// them (TCategoryWork::TakeOthers), which reads the categories they name. Without the
// log, or on the embedded engine, nothing listens and the window works as before.

#include "app/CategoryWork.h"
#include "platform/data/DbDriver.h"
#include "tools/NtaxShape.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <thread>

class TSQLConnection;

class TLiveUpdates : public QObject {
    Q_OBJECT
public:
    // The event the table's trigger posts on every committed change (NtaxShape.h).
    static constexpr const char* kEvent = ntax::kEvent;
    // Takes the changes a pull read; they count as taken once it returns.
    using TChangesHandler = std::function<void(const std::vector<TLogChange>&)>;

    TLiveUpdates(TSQLConnection* Connection, TChangesHandler Changes, QObject* Parent = nullptr);
    ~TLiveUpdates() override;

    // Starts listening when the connection is a server's; false (and nothing listens)
    // otherwise. The listening attachment is made on a thread of its own, so that the
    // window does not wait for it: Listening() turns true once it is made and the
    // database turned out to log its changes. A failure is not the window's: a
    // listening attachment that could not be made, or was lost (the server restarted),
    // is made again a few seconds later, and what others saved meanwhile is read then.
    bool Start();
    bool Listening() const { return FSubscription != nullptr; }
    // Reads what other users committed since the last pull and hands it over.
    void Pull();

private:
    struct TStart;
    void Begin();
    void Adopt();
    void Watch();
    // Log entry Id is taken: the ids between the highest taken before and it, passed
    // over, are looked for in later pulls (they may commit late).
    void Taken(qint64 Id, qint64 NowMs);

    TSQLConnection* FConnection;
    TChangesHandler FChanges;
    std::unique_ptr<db::Attachment> FListener;
    std::unique_ptr<db::EventSubscription> FSubscription;
    std::shared_ptr<TStart> FStart; // shared with the thread that starts listening
    std::thread FStarter;
    db::ConnectParams FListenParams;
    QString FDriverName;
    bool FListenedBefore = false;
    QTimer* FWatch = nullptr;
    qint64 FLastId = 0;                // the highest log id taken
    std::map<qint64, qint64> FMissing; // log ids passed over, not seen yet: when first missed
    bool FPulling = false;
};
