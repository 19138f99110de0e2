#include "platform/classes/TBackground.h"

#include <QMetaObject>

#include <chrono>
#include <deque>
#include <thread>

namespace background {

namespace {
// The tasks of kind Work still running, for the program's end, and the threads kept for
// the next piece of work. Never destroyed: threads still wait on them while the process
// exits (destroying a condition variable with waiters blocks).
struct TState {
    std::mutex RunningMutex;
    std::condition_variable RunningChanged;
    int Running = 0; // under RunningMutex
    std::mutex PoolMutex;
    std::condition_variable PoolWork;
    std::deque<std::function<void()>> PoolJobs; // under PoolMutex
    int PoolIdle = 0; // threads waiting for a job and not promised one; under PoolMutex
};
TState& State() {
    static TState* state = new TState;
    return *state;
}
} // namespace

bool TTask::Done() const {
    std::lock_guard lock(FMutex);
    return FDone;
}

bool TTask::WaitFor(int Ms) const {
    std::unique_lock lock(FMutex);
    return FEnded.wait_for(lock, std::chrono::milliseconds(Ms), [this] { return FDone; });
}

void TTask::Wait() const {
    std::unique_lock lock(FMutex);
    FEnded.wait(lock, [this] { return FDone; });
}

std::exception_ptr TTask::Error() const {
    std::lock_guard lock(FMutex);
    return FError;
}

class TRunner {
public:
    static void Run(const std::shared_ptr<TTask>& Task, const std::function<void()>& Work) {
        std::exception_ptr error;
        try {
            Work();
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard lock(Task->FMutex);
        Task->FError = error;
        Task->FDone = true;
        Task->FEnded.notify_all();
    }
};

namespace {
// Threads that ended their work wait a while for more before they end: a database call
// of the window's does not pay for a new thread each time.
constexpr int kIdleSeconds = 30;

void PoolThread(std::function<void()> Job) {
    for (;;) {
        Job();
        TState& st = State();
        std::unique_lock lock(st.PoolMutex);
        ++st.PoolIdle;
        if (!st.PoolWork.wait_for(lock, std::chrono::seconds(kIdleSeconds),
                                  [&st] { return !st.PoolJobs.empty(); })) {
            --st.PoolIdle; // nobody promised it a job: it ends
            return;
        }
        Job = std::move(st.PoolJobs.front()); // promised by Start, which counted it
        st.PoolJobs.pop_front();
    }
}
} // namespace

std::shared_ptr<TTask> Start(std::function<void()> Work, TKind Kind) {
    auto task = std::make_shared<TTask>();
    if (Kind == TKind::Watcher) {
        std::thread([task, Work = std::move(Work)] { TRunner::Run(task, Work); }).detach();
        return task;
    }
    TState& st = State();
    {
        std::lock_guard lock(st.RunningMutex);
        ++st.Running;
    }
    std::function<void()> job = [task, Work = std::move(Work)] {
        TRunner::Run(task, Work);
        TState& st = State();
        std::lock_guard lock(st.RunningMutex);
        --st.Running;
        st.RunningChanged.notify_all();
    };
    {
        std::lock_guard lock(st.PoolMutex);
        if (st.PoolIdle > 0) {
            --st.PoolIdle;
            st.PoolJobs.push_back(std::move(job));
            st.PoolWork.notify_one();
            return task;
        }
    }
    // Nobody joins the thread: whoever waits, waits for the task.
    std::thread(PoolThread, std::move(job)).detach();
    return task;
}

int Running() {
    TState& st = State();
    std::lock_guard lock(st.RunningMutex);
    return st.Running;
}

bool Settle(int Ms) {
    TState& st = State();
    std::unique_lock lock(st.RunningMutex);
    return st.RunningChanged.wait_for(lock, std::chrono::milliseconds(Ms),
                                      [&st] { return st.Running == 0; });
}

struct TReturnPoint::TShared {
    std::mutex Mutex;
    QObject* Receiver = nullptr; // null once closed
};

bool TReturnPoint::THandle::Post(std::function<void()> F) const {
    std::lock_guard lock(FShared->Mutex);
    if (!FShared->Receiver) return false;
    // Posted while the receiver is known to live (it closes the point before it goes);
    // run only if the point is still open when the receiver's thread gets to it.
    QMetaObject::invokeMethod(
        FShared->Receiver,
        [shared = FShared, F = std::move(F)] {
            {
                std::lock_guard lock(shared->Mutex);
                if (!shared->Receiver) return;
            }
            F();
        },
        Qt::QueuedConnection);
    return true;
}

bool TReturnPoint::THandle::Open() const {
    std::lock_guard lock(FShared->Mutex);
    return FShared->Receiver != nullptr;
}

TReturnPoint::TReturnPoint(QObject* Receiver) {
    FHandle.FShared = std::make_shared<TShared>();
    FHandle.FShared->Receiver = Receiver;
}

TReturnPoint::~TReturnPoint() {
    Close();
}

TReturnPoint::THandle TReturnPoint::Handle() const {
    return FHandle;
}

void TReturnPoint::Close() {
    std::lock_guard lock(FHandle.FShared->Mutex);
    FHandle.FShared->Receiver = nullptr;
}

} // namespace background
