#pragma once
// The call waiter of a program with a window (db::CallWaiter): a database call runs
// elsewhere (background::Start) while the user-interface thread waits for it, so the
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

#include <functional>

class TDatabaseWait : public db::CallWaiter {
public:
    static constexpr int kShowAfterMs = 500;
    // A server that answers stops a request at once; one that does not (stopped, or cut
    // off) has its connection dropped this long after Cancel, so that Cancel ends any
    // wait within a second.
    static constexpr int kDropAfterMs = 600;

    TDatabaseWait() = default;
    TDatabaseWait(const TDatabaseWait&) = delete;
    TDatabaseWait& operator=(const TDatabaseWait&) = delete;

    void Wait(const std::function<void()>& Call,
              const std::function<void(db::CancelMode)>& Cancel) override;

private:
    bool FBusy = false; // touched by the user-interface thread only
};
