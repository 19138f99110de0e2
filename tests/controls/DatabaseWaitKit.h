#pragma once
// For tests of a database call that waits (TDatabaseWait): watching for its "waiting
// for the database server" box and acting on it, as a user at the window would.

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace waittest {

// Watches for the waiting box while a database call waits, and acts on it once.
class TBoxWatcher {
public:
    explicit TBoxWatcher(std::function<void(QWidget* Box)> OnBox) : FOnBox(std::move(OnBox)) {
        FClock.start();
        FTimer.setInterval(20);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box || !box->findChild<QPushButton*>(QStringLiteral("cancel"))) return;
            if (shownAfterMs < 0) {
                shownAfterMs = FClock.elapsed();
                visible = box->isVisible();
                FOnBox(box);
            }
        });
        FTimer.start();
    }
    qint64 shownAfterMs = -1;
    bool visible = false;

private:
    std::function<void(QWidget*)> FOnBox;
    QElapsedTimer FClock;
    QTimer FTimer;
};

// Clicks the box's cancel button.
inline void ClickCancel(QWidget* Box) {
    Box->findChild<QPushButton*>(QStringLiteral("cancel"))->click();
}

} // namespace waittest
