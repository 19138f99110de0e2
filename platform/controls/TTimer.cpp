/*
 * Drives OnTimer from a QTimer owned by the component. The constructor, the setters and Loaded all
 * go through Update, which alone decides whether the timer counts, so a changed state takes effect
 * at once.
 */
#include "platform/controls/TTimer.h"

#include "platform/controls/TApplication.h"

#include <QTimer>

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner), FTimer(new QTimer(this)) {
    RegisterEvent(QStringLiteral("OnTimer"), &OnTimer);
    FTimer->setTimerType(Qt::PreciseTimer);
    QObject::connect(FTimer, &QTimer::timeout, this, [this] { CallGuarded([this] { Tick(); }); });
    Update();
}

TTimer::~TTimer() {
    Destroying();
    FTimer->stop();
}

void TTimer::SetEnabled(bool Value) {
    if (Value == FEnabled) return;
    FEnabled = Value;
    Update();
}

void TTimer::SetInterval(int Value) {
    if (Value == FInterval) return;
    FInterval = Value;
    Update();
}

void TTimer::Loaded() {
    TComponent::Loaded();
    Update();
}

bool TTimer::Running() const {
    return FTimer->isActive();
}

void TTimer::Update() {
    FTimer->stop();
    // An interval of 0 stays stopped here, whereas QTimer itself would accept it and fire on every
    // pass of the event loop.
    if (FEnabled && FInterval > 0 && !IsLoading() && !IsDesigning()) FTimer->start(FInterval);
}

void TTimer::Tick() {
    if (IsDestroying()) return;
    OnTimer(this);
}
