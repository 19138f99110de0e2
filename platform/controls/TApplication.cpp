#include "platform/controls/TApplication.h"

#include "platform/controls/Dialogs.h"
#include "platform/controls/TForm.h"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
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
}

TApplication::~TApplication() {
    Destroying();
    DestroyComponents();
    if (Application == this) Application = nullptr;
    FQtApp.reset();
}

namespace {

int terminationPipe[2] = {-1, -1};

void OnTerminationSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(terminationPipe[1], &byte, 1);
}

} // namespace

void TApplication::CloseOnTerminationSignals() {
    // Installed when the loop starts, after the form has connected: the database client
    // library catches SIGTERM and SIGINT itself once loaded, shuts its engine down and
    // leaves the program running on a dead connection. Ours replaces it and closes the
    // main form on the event loop, as its close box would.
    if (terminationPipe[0] < 0) {
        if (::pipe2(terminationPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
        auto* notifier = new QSocketNotifier(terminationPipe[0], QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this] {
            char buffer[16];
            while (::read(terminationPipe[0], buffer, sizeof buffer) > 0) {
            }
            if (FMainForm)
                FMainForm->Close();
            else
                Terminate();
        });
    }
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &action, nullptr);
}

int TApplication::Run() {
    FTerminated = false;
    CloseOnTerminationSignals();
    if (FMainForm) FMainForm->ShowForm();
    if (FTerminated) return 0;
    return QApplication::exec();
}

void TApplication::Terminate() {
    FTerminated = true;
    QCoreApplication::quit();
}

void TApplication::HandleException() {
    std::exception_ptr e = std::current_exception();
    if (e) ShowMessageOf(e);
}

void TApplication::ShowException(const std::exception& E) {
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
