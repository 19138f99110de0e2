#pragma once
// Brings a control's view up to date once per event-loop turn instead of on every
// data notification: a run of moves in one turn (a loop over the rows, a held
// button's tick) costs one view update, not one per move.
//
// Request() is O(1) and may come any number of times in a turn; the first one posts
// an event of high priority, which Qt delivers before the turn's repaint, and the
// update runs once when it arrives. Flush() runs a requested update at once: the
// control calls it wherever its view is read or used before the turn ends (user
// input, accessors). A failure of the update reaches the application's error box.
// The owner owns this object; a request outstanding when it goes is dropped.

#include <QObject>

#include <functional>

class TDeferredUpdate : public QObject {
public:
    TDeferredUpdate(QObject* Owner, std::function<void()> Update);

    void Request();
    void Flush();
    // Forgets a request: the owner has brought its view up to date itself.
    void Done() { FRequested = false; }
    bool Requested() const { return FRequested; }

protected:
    void customEvent(QEvent* Event) override;

private:
    std::function<void()> FUpdate;
    bool FRequested = false;
    bool FPosted = false; // an event is on its way
};
