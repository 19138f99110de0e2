#pragma once
// The application object: owns the Qt application and the forms, runs the event loop,
// and is the one place where failures that escape event handling are reported.
//
// Start-up: construct it, CreateForm each form (the first becomes the main form), then
// Run(). A form's creation reads its stored description; a failure there propagates
// out of CreateForm, and the caller reports it (HandleException) and ends the program
// without showing any window.
//
// Failures at the event loop's edge: every entry from Qt into our code (control
// events, timers, menu commands) and QApplication::notify itself catch exceptions and
// call HandleException, which shows the standard error box (MessageDlg, mtError) with
// the exception's message; the program goes on.
//
// Closing the main form ends the event loop; Run() then returns 0. The forms are freed
// with the application object, newest first.
//
// Termination signals (SIGTERM, SIGINT, SIGHUP) are the program's own from the moment
// the application object exists, before any database library is loaded or any box is
// shown: a signal closes the main form as its close box would, ends whatever modal box
// is open, and no further error box is shown; one that arrives before Run() keeps the
// window from showing at all. With SetEndingDeadline, ending is bounded: see there.
//
// Database calls that wait long show the "waiting for the database server" box while
// the application object exists (TDatabaseWait).

#include "platform/classes/TComponent.h"

#include <QString>

#include <exception>
#include <memory>
#include <utility>

class QApplication;
class TDatabaseWait;
class TForm;
namespace db {
class CallWaiter;
}

class TApplication : public TComponent {
    Q_OBJECT
public:
    // Creates the Qt application on argc/argv (which must outlive it).
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    void Initialize() {}
    QString Title() const { return FTitle; }
    void SetTitle(const QString& Value) { FTitle = Value; }

    // Creates a form of class T owned by the application and stores it in Reference.
    // T's constructor reads its stored description. Failures propagate.
    template <class T> void CreateForm(T*& Reference) {
        T* Form = new T(this);
        Reference = Form;
        if (!FMainForm) FMainForm = Form;
    }
    TForm* MainForm() const { return FMainForm; }

    // Shows the main form and runs the event loop until it closes; the exit status
    // (ExitStatus of the loop's, which serves the signal: a later Run starts afresh).
    int Run();
    // The program's end after Run, for main: frees the forms (their connections let go),
    // then gives work still running elsewhere (background::Start) kEndSettleMs to end;
    // what runs after that (a connect to a server that does not answer) does not hold
    // the process up: it ends at once with Status. Returns Status otherwise.
    static constexpr int kEndSettleMs = 100;
    int End(int Status);
    // The process's exit status for Normal: 128 plus the signal's number once a
    // termination signal asked the program to end, whatever it was showing then (the
    // window, an error box, a wait); Normal otherwise.
    static int ExitStatus(int Normal);
    // Ends the event loop.
    void Terminate();
    bool Terminated() const { return FTerminated; }

    // Whatever happens, the process ends at most Seconds after it began to end: after a
    // termination signal, after the event loop of Run() ended, after the application
    // object is freed, or once exit() runs (Qt calls it when the display goes away).
    // Past the deadline the process ends at once (_exit), and so it does on a second
    // termination signal: a shutdown that hangs (a server that no longer answers, the
    // database engine's own shutdown) never keeps the process, and with it the
    // embedded engine's locks, alive. 0 (the default) leaves ending unbounded.
    void SetEndingDeadline(int Seconds);
    // True from a termination signal until the event loop it ended has returned.
    static bool TerminationRequested();

    // Reports the exception currently being handled; call it only inside a catch block.
    void HandleException();
    // Shows the standard error box for E.
    void ShowException(const std::exception& E);

    QApplication* QtApplication() const { return FQtApp.get(); }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void InstallTerminationHandling();
    void EndOnTerminationRequest();

    std::unique_ptr<QApplication> FQtApp;
    std::unique_ptr<TDatabaseWait> FDatabaseWait;
    db::CallWaiter* FPreviousWaiter = nullptr;
    TForm* FMainForm = nullptr;
    QString FTitle;
    bool FTerminated = false;
};

// The application object, or nullptr before it exists and after it is gone.
extern TApplication* Application;

// Reports the exception currently being handled: through Application when there is
// one, else straight to the standard error box. Call it only inside a catch block.
void ApplicationHandleException();

// Runs F; whatever it throws is reported by ApplicationHandleException. Every entry
// point from Qt into our code goes through it.
template <class F> void CallGuarded(F&& Function) {
    try {
        std::forward<F>(Function)();
    } catch (...) {
        ApplicationHandleException();
    }
}
