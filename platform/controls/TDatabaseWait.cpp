#include "platform/controls/TDatabaseWait.h"

#include "platform/controls/TApplication.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

namespace {

struct Texts {
    Q_DECLARE_TR_FUNCTIONS(TDatabaseWait)
};

// The box: a line of text, a busy bar and Cancel. Escape and the close box cancel too;
// only the end of the call closes it.
class TWaitBox : public QDialog {
public:
    explicit TWaitBox(bool Cancellable) {
        setWindowTitle(Application ? Application->Title() : QString());
        setWindowModality(Qt::ApplicationModal);
        auto* layout = new QVBoxLayout(this);
        FLabel = new QLabel(Texts::tr("Waiting for the database server…"), this);
        layout->addWidget(FLabel);
        auto* bar = new QProgressBar(this);
        bar->setRange(0, 0); // busy: moves while the call waits
        bar->setTextVisible(false);
        layout->addWidget(bar);
        FButton = new QPushButton(Texts::tr("Cancel"), this);
        FButton->setObjectName(QStringLiteral("cancel"));
        FButton->setEnabled(Cancellable);
        layout->addWidget(FButton, 0, Qt::AlignHCenter);
        connect(FButton, &QPushButton::clicked, this, [this] { reject(); });
    }
    std::function<void()> OnCancel;
    void Cancelling() {
        FLabel->setText(Texts::tr("Cancelling the wait for the database server…"));
        FButton->setEnabled(false);
    }
    void reject() override {
        if (FButton->isEnabled() && OnCancel) OnCancel();
    }
    void Finish() { done(Accepted); }

private:
    QLabel* FLabel = nullptr;
    QPushButton* FButton = nullptr;
};

} // namespace

TDatabaseWait::TDatabaseWait() : FThread([this] { Work(); }) {}

TDatabaseWait::~TDatabaseWait() {
    {
        std::lock_guard lock(FMutex);
        FStop = true;
    }
    FChanged.notify_all();
    FThread.join();
}

void TDatabaseWait::Work() {
    std::unique_lock lock(FMutex);
    for (;;) {
        FChanged.wait(lock, [this] { return FStop || (FCall && !FDone); });
        if (FStop) return;
        const std::function<void()>* call = FCall;
        lock.unlock();
        std::exception_ptr error;
        try {
            (*call)();
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        FError = error;
        FDone = true;
        FChanged.notify_all();
    }
}

bool TDatabaseWait::Done() {
    std::lock_guard lock(FMutex);
    return FDone;
}

void TDatabaseWait::Wait(const std::function<void()>& Call,
                         const std::function<void(db::CancelMode)>& Cancel) {
    if (!QCoreApplication::instance() ||
        QThread::currentThread() != QCoreApplication::instance()->thread()) {
        Call();
        return;
    }
    if (FBusy)
        throw db::DbError(db::DbError::Kind::Other,
                          Texts::tr("The database is still busy with the previous request"));
    FBusy = true;
    struct Release {
        bool& busy;
        ~Release() { busy = false; }
    } release{FBusy};

    std::unique_lock lock(FMutex);
    FCall = &Call;
    FDone = false;
    FError = nullptr;
    FChanged.notify_all();
    const bool quick =
        FChanged.wait_for(lock, std::chrono::milliseconds(kShowAfterMs), [this] { return FDone; });
    lock.unlock();

    if (!quick) {
        TWaitBox box{static_cast<bool>(Cancel)};
        bool cancelled = false, dropped = false;
        QElapsedTimer sinceCancel;
        const auto cancel = [&] {
            if (cancelled || !Cancel) return;
            cancelled = true;
            sinceCancel.start();
            box.Cancelling();
            Cancel(db::CancelMode::Stop);
        };
        const auto drop = [&] {
            if (dropped || !Cancel) return;
            dropped = true;
            Cancel(db::CancelMode::Drop);
        };
        box.OnCancel = cancel;
        QTimer poll;
        poll.setInterval(25);
        QObject::connect(&poll, &QTimer::timeout, &box, [&] {
            if (Done()) {
                box.Finish();
                return;
            }
            if (TApplication::TerminationRequested()) {
                // The program ends: no time to wait for a server.
                cancel();
                drop();
            } else if (cancelled && sinceCancel.elapsed() >= kDropAfterMs) {
                drop(); // the server does not even answer the cancel
            }
        });
        poll.start();
        if (!Done()) box.exec();
        poll.stop();
        if (!Done()) {
            // The box's loop ended while the call still runs: the application is quitting.
            // Nothing can be shown any more; end the call and wait for it.
            cancel();
            drop();
        }
    }
    lock.lock();
    FChanged.wait(lock, [this] { return FDone; });
    FCall = nullptr;
    const std::exception_ptr error = std::exchange(FError, nullptr);
    lock.unlock();
    if (error) std::rethrow_exception(error);
}
