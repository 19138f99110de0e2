#include "platform/controls/TProgramEnd.h"

#include "platform/classes/TBackground.h"

#include <csignal>
#include <cstdlib>
#include <ctime>

#include <fcntl.h>
#include <semaphore.h>
#include <unistd.h>

namespace programend {

namespace {

// Everything here is touched by the signal handler, so it is plain data.
int terminationPipe[2] = {-1, -1};
volatile sig_atomic_t terminationSignal = 0; // the signal that asked to end, not yet served
volatile sig_atomic_t endedBySignal = 0;     // the first signal that asked to end, kept
volatile sig_atomic_t ending = 0;            // the watchdog counts down
volatile sig_atomic_t endingStatus = 1;      // the exit status if the watchdog fires
int endingDeadlineSeconds = 0;               // set once, before the watchdog starts
sem_t watchdogStart;

// Only async-signal-safe calls from here on.
void OnTerminationSignal(int Signal) {
    if (ending) _exit(128 + Signal); // asked again while ending: now
    terminationSignal = Signal;
    if (!endedBySignal) endedBySignal = Signal;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(terminationPipe[1], &byte, 1);
    BeginEnding(128 + Signal);
}

void Watchdog() {
    while (sem_wait(&watchdogStart) != 0) {
    }
    timespec left{endingDeadlineSeconds, 0};
    while (nanosleep(&left, &left) != 0) {
    }
    _exit(endingStatus);
}

} // namespace

void BeginEnding(int Status) {
    if (endingDeadlineSeconds <= 0 || ending) return;
    endingStatus = Status;
    ending = 1;
    sem_post(&watchdogStart);
}

int InstallSignalHandlers() {
    if (terminationPipe[0] < 0 && ::pipe2(terminationPipe, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &action, nullptr);
    return terminationPipe[0];
}

void DrainSignals() {
    char buffer[16];
    while (::read(terminationPipe[0], buffer, sizeof buffer) > 0) {
    }
}

bool SignalPending() {
    return terminationSignal != 0;
}

void SignalServed() {
    terminationSignal = 0;
}

int EndingSignal() {
    return endedBySignal;
}

void ForgetEndingSignal() {
    endedBySignal = 0;
}

void StartWatchdog(int Seconds) {
    if (endingDeadlineSeconds > 0 || Seconds <= 0) return; // set once
    if (sem_init(&watchdogStart, 0, 0) != 0) return;
    endingDeadlineSeconds = Seconds;
    background::Start(Watchdog, background::TKind::Watcher);
    // exit() runs this before the libraries' own clean-up (the database engine's
    // shutdown), which is what may hang once the display is gone.
    std::atexit([] { BeginEnding(EXIT_FAILURE); });
}

} // namespace programend
