#include "platform/controls/TDatabaseWait.h"

#include "platform/classes/TBackground.h"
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

    // Call outlives the task: this waits for the task's end before it returns.
    const std::shared_ptr<background::TTask> task = background::Start([&Call] { Call(); });
    const bool quick = task->WaitFor(kShowAfterMs);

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
            if (task->Done()) {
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
        if (!task->Done()) box.exec();
        poll.stop();
        if (!task->Done()) {
            // The box's loop ended while the call still runs: the application is quitting.
            // Nothing can be shown any more; end the call and wait for it.
            cancel();
            drop();
        }
    }
    task->Wait();
    if (const std::exception_ptr error = task->Error()) std::rethrow_exception(error);
}
