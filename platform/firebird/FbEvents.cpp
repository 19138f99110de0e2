#include "platform/firebird/FbEvents.h"

#include "platform/firebird/FbApi.h"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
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

class Subscription final : public db::EventSubscription,
                           public IEventCallbackImpl<Subscription, ThrowStatusWrapper> {
public:
    Subscription(IAttachment* Att, const QString& Event, std::function<void()> Fired)
        : FAttachment(Att), FFired(std::move(Fired)), FBlock(EventBlock(Event.toUtf8())),
          FDelivered(FBlock) {
        Queue();
        FWorker = std::thread([this] { Work(); });
    }

    ~Subscription() override {
        {
            std::unique_lock lock(FMutex);
            FStopping = true;
            FChanged.notify_all();
        }
        FWorker.join();
        Cancel(); // the worker is gone: FEvents is this thread's now
    }

    // The engine's thread: keep the counts and let the worker go on. A delivery without
    // counts is the engine saying a request ended (cancelled or released), not an event:
    // answering it with a new request would start a loop of requests and cancels.
    void eventCallbackFunction(unsigned Length, const unsigned char* Events) override {
        if (!Events || Length < FDelivered.size()) return;
        std::lock_guard lock(FMutex);
        std::memcpy(FDelivered.data(), Events, FDelivered.size());
        FArrived = true;
        FChanged.notify_all();
    }
    // The subscription's life is its owner's; the engine's references do not count.
    void addRef() override {}
    int release() override { return 1; }

private:
    void Queue() {
        Status st;
        try {
            FEvents = FAttachment->queEvents(&st, this, unsigned(FBlock.size()), FBlock.data());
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
            {
                std::unique_lock lock(FMutex);
                FChanged.wait(lock, [this] { return FStopping || FArrived; });
                if (FStopping) return;
                FArrived = false;
                delivered = FDelivered;
            }
            const bool fired = !first && CountIn(delivered) != CountIn(FBlock);
            first = false;
            FBlock = std::move(delivered);
            if (IEvents* used = std::exchange(FEvents, nullptr)) used->release();
            Queue();
            if (fired) FFired();
            if (!FEvents) return; // the connection is gone
        }
    }

    IAttachment* FAttachment;
    std::function<void()> FFired;
    // FBlock and FEvents belong to the worker (to the constructor before it starts,
    // the destructor after it ended); FDelivered, FArrived and FStopping to the mutex.
    std::vector<unsigned char> FBlock;     // the counts as last seen
    std::vector<unsigned char> FDelivered; // the counts as the engine last delivered them
    IEvents* FEvents = nullptr;
    std::mutex FMutex;
    std::condition_variable FChanged;
    bool FArrived = false;
    bool FStopping = false;
    std::thread FWorker;
};

} // namespace

std::unique_ptr<db::EventSubscription> SubscribeEvent(IAttachment* Attachment, const QString& Event,
                                                      std::function<void()> Fired) {
    return std::make_unique<Subscription>(Attachment, Event, std::move(Fired));
}

} // namespace fbi
