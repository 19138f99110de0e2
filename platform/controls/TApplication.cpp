#include "platform/controls/TApplication.h"

#include "platform/controls/Dialogs.h"
#include "platform/controls/TDatabaseWait.h"
#include "platform/controls/TForm.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <thread>

#include <fcntl.h>
#include <semaphore.h>
#include <unistd.h>

TApplication* Application = nullptr;

namespace {

// The event loop's edge: a failure that escapes the handling of any event is reported
// here and the loop goes on.
class TQtApplication : public QApplication {
public:
    TQtApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* Receiver, QEvent* Event) override {
        try {
            return QApplication::notify(Receiver, Event);
        } catch (...) {
            ApplicationHandleException();
            return false;
        }
    }
};

void ShowMessageOf(std::exception_ptr E) {
    try {
        std::rethrow_exception(E);
    } catch (const std::exception& e) {
        MessageDlg(QString::fromUtf8(e.what()), mtError, mbOK, 0);
    } catch (...) {
        MessageDlg(QStringLiteral("Unknown error"), mtError, mbOK, 0);
    }
}

} // namespace

TApplication::TApplication(int& argc, char** argv)
    : FQtApp(QApplication::instance() ? nullptr : std::make_unique<TQtApplication>(argc, argv)) {
    // Only closing the main form ends the program, not closing the last message box.
    QApplication::setQuitOnLastWindowClosed(false);
    Application = this;
    InstallTerminationHandling();
    FDatabaseWait = std::make_unique<TDatabaseWait>();
    FPreviousWaiter = db::SetCallWaiter(FDatabaseWait.get());
}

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
void BeginEnding(int Status) {
    if (endingDeadlineSeconds <= 0 || ending) return;
    endingStatus = Status;
    ending = 1;
    sem_post(&watchdogStart);
}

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

TApplication::~TApplication() {
    BeginEnding(EXIT_FAILURE); // freeing the forms detaches from the database
    Destroying();
    DestroyComponents();
    db::SetCallWaiter(FPreviousWaiter);
    FDatabaseWait.reset();
    if (Application == this) Application = nullptr;
    FQtApp.reset();
}

void TApplication::InstallTerminationHandling() {
    // Before anything else: the database client library puts in its own handlers at its
    // first attach (the driver puts ours back), and a box shown at start-up must already
    // answer to SIGTERM.
    if (terminationPipe[0] < 0 && ::pipe2(terminationPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(terminationPipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        while (::read(terminationPipe[0], buffer, sizeof buffer) > 0) {
        }
        EndOnTerminationRequest();
    });
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &action, nullptr);
}

void TApplication::EndOnTerminationRequest() {
    // A modal box runs an event loop of its own, which closing the main form would not
    // end: end every one, newest first.
    while (QWidget* modal = QApplication::activeModalWidget()) {
        auto* dialog = qobject_cast<QDialog*>(modal);
        if (dialog)
            dialog->reject();
        else
            modal->close();
        if (QApplication::activeModalWidget() == modal) break; // it would not go
    }
    if (FMainForm && FMainForm->IsShowing())
        FMainForm->CloseWithoutAsking();
    else
        Terminate();
}

bool TApplication::TerminationRequested() {
    return terminationSignal != 0;
}

void TApplication::SetEndingDeadline(int Seconds) {
    if (endingDeadlineSeconds > 0 || Seconds <= 0) return; // set once
    if (sem_init(&watchdogStart, 0, 0) != 0) return;
    endingDeadlineSeconds = Seconds;
    std::thread(Watchdog).detach();
    // exit() runs this before the libraries' own clean-up (the database engine's
    // shutdown), which is what may hang once the display is gone.
    std::atexit([] { BeginEnding(EXIT_FAILURE); });
}

int TApplication::Run() {
    FTerminated = false;
    int result = 0;
    if (!TerminationRequested()) {
        if (FMainForm) FMainForm->ShowForm();
        if (!FTerminated && !TerminationRequested()) result = QApplication::exec();
    }
    terminationSignal = 0; // served: the loop it ended has returned
    result = ExitStatus(result);
    endedBySignal = 0;
    BeginEnding(result);
    return result;
}

int TApplication::ExitStatus(int Normal) {
    return endedBySignal ? 128 + endedBySignal : Normal;
}

void TApplication::Terminate() {
    FTerminated = true;
    // exit(), not quit(): quit() first asks every window to close, and a box that waits
    // for the database (or any modal box that declines) would veto the end.
    QCoreApplication::exit(0);
}

void TApplication::HandleException() {
    std::exception_ptr e = std::current_exception();
    // While the program ends on a signal, a box would only hold it up.
    if (e && !TerminationRequested()) ShowMessageOf(e);
}

void TApplication::ShowException(const std::exception& E) {
    if (TerminationRequested()) return;
    MessageDlg(QString::fromUtf8(E.what()), mtError, mbOK, 0);
}

void TApplication::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == FMainForm) FMainForm = nullptr;
}

void ApplicationHandleException() {
    std::exception_ptr e = std::current_exception();
    if (!e) return;
    if (Application) {
        Application->HandleException();
        return;
    }
    ShowMessageOf(e);
}
