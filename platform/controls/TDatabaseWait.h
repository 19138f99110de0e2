#pragma once
// The call waiter of a program with a window (db::CallWaiter): a database call runs on
// a worker thread of its own while the user-interface thread waits for it, so the
// caller still goes on only after the call. A call that takes longer than
// kShowAfterMs brings up a small modal box, "waiting for the database server", which
// keeps the windows painted and offers to cancel: the request is stopped, and when
// the server does not answer within kDropAfterMs the connection is dropped. A
// termination signal (TApplication) drops it at once.
//
// One call at a time: a database call asked for while one is waiting (from an event
// the box's event loop delivered) fails with DbError. A call from any thread but the
// user-interface thread runs in place.

#include "platform/data/DbDriver.h"

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

class TDatabaseWait : public db::CallWaiter {
public:
    static constexpr int kShowAfterMs = 500;
    static constexpr int kDropAfterMs = 2000;

    TDatabaseWait();
    ~TDatabaseWait() override;
    TDatabaseWait(const TDatabaseWait&) = delete;
    TDatabaseWait& operator=(const TDatabaseWait&) = delete;

    void Wait(const std::function<void()>& Call,
              const std::function<void(db::CancelMode)>& Cancel) override;

private:
    void Work();
    bool Done();

    std::mutex FMutex;
    std::condition_variable FChanged;
    const std::function<void()>* FCall = nullptr; // the call to run, while it runs
    bool FDone = false;
    bool FStop = false;
    bool FBusy = false; // touched by the user-interface thread only
    std::exception_ptr FError;
    std::thread FThread; // last: it starts once the rest is ready
};
