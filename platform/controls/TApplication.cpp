#include "platform/controls/TApplication.h"

#include "platform/classes/TBackground.h"

#include "platform/controls/Dialogs.h"
#include "platform/controls/TDatabaseWait.h"
#include "platform/controls/TForm.h"
#include "platform/controls/TProgramEnd.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>

#include <cstdio>
#include <cstdlib>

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

TApplication::~TApplication() {
    programend::BeginEnding(EXIT_FAILURE); // freeing the forms detaches from the database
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
    const int signalled = programend::InstallSignalHandlers();
    if (signalled < 0) return;
    auto* notifier = new QSocketNotifier(signalled, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        programend::DrainSignals();
        EndOnTerminationRequest();
    });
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
    return programend::SignalPending();
}

void TApplication::SetEndingDeadline(int Seconds) {
    programend::StartWatchdog(Seconds);
}

int TApplication::Run() {
    FTerminated = false;
    int result = 0;
    if (!TerminationRequested()) {
        if (FMainForm) FMainForm->ShowForm();
        if (!FTerminated && !TerminationRequested()) result = QApplication::exec();
    }
    programend::SignalServed(); // the loop it ended has returned
    result = ExitStatus(result);
    programend::ForgetEndingSignal();
    programend::BeginEnding(result);
    return result;
}

int TApplication::End(int Status) {
    programend::BeginEnding(Status);
    Destroying();
    DestroyComponents();
    if (!background::Settle(kEndSettleMs)) {
        // Only reads run elsewhere by now, and what the forms wrote is committed.
        std::fflush(nullptr);
        ::_exit(Status);
    }
    return Status;
}

int TApplication::ExitStatus(int Normal) {
    const int signal = programend::EndingSignal();
    return signal ? 128 + signal : Normal;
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
