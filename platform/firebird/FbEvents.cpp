#include "platform/firebird/FbEvents.h"

#include "platform/classes/TBackground.h"
#include "platform/firebird/FbApi.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace fbi {

using namespace Firebird;

namespace {

// The event parameter block: a version byte, then per event its name's length, the
// name and a 32-bit count (little-endian). The engine hands back the block with the
// counts now; the first delivery only says where the counts stand.
std::vector<unsigned char> EventBlock(const QByteArray& Name) {
    std::vector<unsigned char> block(size_t(2 + Name.size() + 4), 0);
    block[0] = 1; // EPB_version1
    block[1] = static_cast<unsigned char>(Name.size());
    std::memcpy(block.data() + 2, Name.constData(), size_t(Name.size()));
    return block;
}

uint32_t CountIn(const std::vector<unsigned char>& Block) {
    const size_t at = Block.size() - 4;
    return uint32_t(Block[at]) | uint32_t(Block[at + 1]) << 8 | uint32_t(Block[at + 2]) << 16 |
           uint32_t(Block[at + 3]) << 24;
}

// What the engine's thread hands the worker.
struct Deliveries {
    explicit Deliveries(size_t BlockSize) : Delivered(BlockSize, 0) {}
    std::mutex Mutex;
    std::condition_variable Changed;
    std::vector<unsigned char> Delivered; // the counts as the engine last delivered them
    bool Arrived = false;                 // counts came
    bool Check = false;                   // a delivery without counts came
    bool Stopping = false;
};

// The callback the engine calls. The client library may call a request's callback
// after the request was cancelled and released (as late as the attachment's detach),
// so it lives as long as the attachment does and only touches the deliveries.
class Sink final : public IEventCallbackImpl<Sink, ThrowStatusWrapper> {
public:
    explicit Sink(std::shared_ptr<Deliveries> To) : FTo(std::move(To)) {}
    // A delivery without counts is no event: a request ended, released by the worker or
    // cut off with its connection. Answering it with a new request would start a loop
    // of requests and cancels; the worker only checks whether the connection answers.
    void eventCallbackFunction(unsigned Length, const unsigned char* Events) override {
        std::lock_guard lock(FTo->Mutex);
        if (!Events || Length < FTo->Delivered.size()) {
            FTo->Check = true;
        } else {
            std::memcpy(FTo->Delivered.data(), Events, FTo->Delivered.size());
            FTo->Arrived = true;
        }
        FTo->Changed.notify_all();
    }
    // The sink's life is its owners'; the engine's references do not count.
    void addRef() override {}
    int release() override { return 1; }

private:
    std::shared_ptr<Deliveries> FTo;
};

class Subscription final : public db::EventSubscription {
public:
    Subscription(IAttachment* Att, const QString& Event, std::function<void()> Fired,
                 std::function<void(std::shared_ptr<void>)> Keep)
        : FAttachment(Att), FFired(std::move(Fired)), FKeep(std::move(Keep)),
          FBlock(EventBlock(Event.toUtf8())),
          FDeliveries(std::make_shared<Deliveries>(FBlock.size())),
          FSink(std::make_shared<Sink>(FDeliveries)) {
        Queue();
        FWorker = background::Start([this] { Work(); });
    }

    ~Subscription() override {
        {
            std::lock_guard lock(FDeliveries->Mutex);
            FDeliveries->Stopping = true;
            FDeliveries->Changed.notify_all();
        }
        FWorker->Wait();
        Cancel(); // the worker is gone: FEvents is this thread's now
        if (FKeep) FKeep(FSink);
    }

    bool Listening() const override { return !FEnded; }

private:
    void Queue() {
        Status st;
        try {
            FEvents =
                FAttachment->queEvents(&st, FSink.get(), unsigned(FBlock.size()), FBlock.data());
        } catch (const FbException&) {
            FEvents = nullptr; // the connection is gone: no more events
        }
    }
    void Cancel() {
        if (!FEvents) return;
        try {
            Status st;
            FEvents->cancel(&st);
        } catch (const FbException&) {
        }
        FEvents->release();
        FEvents = nullptr;
    }

    // Never calls the client library with the mutex held: the library's own thread
    // takes it to deliver.
    void Work() {
        bool first = true;
        for (;;) {
            std::vector<unsigned char> delivered;
            bool check = false;
            {
                Deliveries& d = *FDeliveries;
                std::unique_lock lock(d.Mutex);
                d.Changed.wait(lock, [&d] { return d.Stopping || d.Arrived || d.Check; });
                if (d.Stopping) return;
                check = std::exchange(d.Check, false) && !d.Arrived;
                d.Arrived = false;
                delivered = d.Delivered;
            }
            if (check) {
                try {
                    Status st;
                    FAttachment->ping(&st);
                    continue;
                } catch (const FbException&) {
                    FEnded = true; // the connection is gone, and the request with it
                    return;
                }
            }
            const bool fired = !first && CountIn(delivered) != CountIn(FBlock);
            first = false;
            FBlock = std::move(delivered);
            if (IEvents* used = std::exchange(FEvents, nullptr)) used->release();
            Queue();
            if (fired) FFired();
            if (!FEvents) { // the connection is gone
                FEnded = true;
                return;
            }
        }
    }

    IAttachment* FAttachment;
    std::function<void()> FFired;
    std::function<void(std::shared_ptr<void>)> FKeep;
    // FBlock and FEvents belong to the worker (to the constructor before it starts,
    // the destructor after it ended).
    std::vector<unsigned char> FBlock; // the counts as last seen
    std::shared_ptr<Deliveries> FDeliveries;
    std::shared_ptr<Sink> FSink;
    IEvents* FEvents = nullptr;
    std::atomic<bool> FEnded{false};
    std::shared_ptr<background::TTask> FWorker;
};

} // namespace

std::unique_ptr<db::EventSubscription>
SubscribeEvent(IAttachment* Attachment, const QString& Event, std::function<void()> Fired,
               std::function<void(std::shared_ptr<void>)> Keep) {
    return std::make_unique<Subscription>(Attachment, Event, std::move(Fired), std::move(Keep));
}

} // namespace fbi
