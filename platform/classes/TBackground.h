#pragma once
// The program's one way to run work beside the user-interface thread and to bring its
// outcome back there.
//
// background::Start runs a function on a thread of its own and returns its task: the
// starter may wait for the task's end (bounded or not) and learns what it threw. A
// task nobody waits for is let go: it ends by itself.
//
// A TReturnPoint is where outcomes come back to, owned beside their receiver: a worker
// posts through its handle, which queues a function to the receiver's thread. Closing
// the point (or destroying it) stops every delivery not made yet; a worker that
// outlives its receiver finds the point closed and drops its outcome.
// background::Run joins the two: work elsewhere, then its result on the receiver's
// thread.
//
// At the program's end, Settle waits a bounded time for the tasks still running; what
// is still running after it (a connect to a server that does not answer) is no reason
// for the process to stay.

#include <QObject>

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

namespace background {

class TTask {
public:
    bool Done() const;
    // True once the task ended, waiting at most Ms for it.
    bool WaitFor(int Ms) const;
    // Waits for the task's end.
    void Wait() const;
    // What the work threw; null when it returned. Known once Done.
    std::exception_ptr Error() const;

private:
    friend class TRunner;
    mutable std::mutex FMutex;
    mutable std::condition_variable FEnded;
    bool FDone = false;
    std::exception_ptr FError;
};

enum class TKind {
    Work,    // the program's end waits for it (Settle)
    Watcher, // runs as long as the process does: the program's end does not wait for it
};

// Runs Work on a thread of its own.
std::shared_ptr<TTask> Start(std::function<void()> Work, TKind Kind = TKind::Work);

// Tasks of kind Work that have not ended yet.
int Running();
// Waits at most Ms for every task of kind Work to end; true when none runs any more.
bool Settle(int Ms);

class TReturnPoint {
    struct TShared;

public:
    // What a worker holds: posts while the point is open. Any thread.
    class THandle {
    public:
        // Queues F to the receiver's thread; false (F dropped) once the point is closed.
        // F runs only while the point is still open then.
        bool Post(std::function<void()> F) const;
        bool Open() const;

    private:
        friend class TReturnPoint;
        std::shared_ptr<TShared> FShared;
    };

    // Receiver: lives on the thread outcomes come back to, and outlives this point.
    explicit TReturnPoint(QObject* Receiver);
    ~TReturnPoint();
    TReturnPoint(const TReturnPoint&) = delete;
    TReturnPoint& operator=(const TReturnPoint&) = delete;

    THandle Handle() const;
    // No delivery from now on, including those queued and not run yet. The receiver's
    // thread.
    void Close();

private:
    THandle FHandle;
};

// Runs Work elsewhere; its result is handed to Then on Back's receiver's thread, unless
// Back was closed meanwhile. What Work throws is handed to Failed there (may be empty).
template <class R>
std::shared_ptr<TTask> Run(const TReturnPoint& Back, std::function<R()> Work,
                           std::function<void(R)> Then,
                           std::function<void(std::exception_ptr)> Failed = {}) {
    return Start([Back = Back.Handle(), Work = std::move(Work), Then = std::move(Then),
                  Failed = std::move(Failed)]() mutable {
        std::shared_ptr<R> result;
        std::exception_ptr error;
        try {
            result = std::make_shared<R>(Work());
        } catch (...) {
            error = std::current_exception();
        }
        if (result)
            Back.Post([Then = std::move(Then), result] { Then(std::move(*result)); });
        else if (Failed)
            Back.Post([Failed = std::move(Failed), error] { Failed(error); });
    });
}

} // namespace background
