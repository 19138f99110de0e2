#pragma once
// A message-based timer on the user-interface thread: OnTimer fires every Interval
// milliseconds while Enabled (and Interval > 0). Changing Interval or Enabled restarts
// the count. A failure thrown by OnTimer goes to the application's error handling; the
// timer keeps running unless the handler changed it. While the form loads, the timer
// starts only when loading completes.

#include "platform/classes/TComponent.h"
#include "platform/classes/TEvent.h"

class QTimer;

class TTimer : public TComponent {
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(int Interval READ Interval WRITE SetInterval)
public:
    Q_INVOKABLE explicit TTimer(TComponent* AOwner = nullptr);
    ~TTimer() override;

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    int Interval() const { return FInterval; }
    void SetInterval(int Value);
    void Loaded() override;
    // Whether the underlying timer is counting now.
    bool Running() const;

    TNotifyEvent OnTimer;

private:
    void Update();
    void Tick();

    QTimer* FTimer = nullptr;
    bool FEnabled = true;
    int FInterval = 1000;
};
