// The application object and message dialogs: every failure that reaches the event
// loop's edge shows the standard error box through the replaceable dialog function and
// the program goes on; a failure while the main form is created leaves nothing behind;
// closing the main form ends the event loop.

#include "platform/controls/ControlClasses.h"
#include "platform/controls/Dialogs.h"
#include "platform/controls/TApplication.h"
#include "platform/controls/TForm.h"
#include "platform/controls/TMenuItem.h"
#include "platform/controls/TPanel.h"
#include "platform/controls/TSpeedButton.h"
#include "platform/controls/TTimer.h"
#include "tests/DialogKit.h"

#include <QAction>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>

#include <stdexcept>

namespace {

// Throws from the handling of any event it gets, outside every control.
class TThrowingObject : public QObject {
public:
    // Only the User event throws; other events go to the base class, so the object otherwise
    // behaves as a plain QObject.
    bool event(QEvent* E) override {
        if (E->type() == QEvent::User) throw std::runtime_error("failed in an event");
        return QObject::event(E);
    }
};

// CreateForm() is given nothing but the form pointer, so the path reaches the form's constructor
// through this variable. It must be set before a TBrokenForm is created.
QString BrokenPath;

} // namespace

class TSimpleForm : public TForm {
    Q_OBJECT
public:
    // Q_INVOKABLE makes the constructor callable through the meta-object, which a plain C++
    // constructor is not.
    Q_INVOKABLE explicit TSimpleForm(TComponent* AOwner = nullptr) : TForm(AOwner) {
        SetClientWidth(300);
        SetClientHeight(200);
    }
};

// A form whose stored description cannot be read.
class TBrokenForm : public TForm {
    Q_OBJECT
public:
    // The exception leaves the constructor, so by the language's rules ~TBrokenForm() never runs
    // and only the already built TForm part is destroyed. Cleaning up a half-read form therefore
    // rests on the base class.
    Q_INVOKABLE explicit TBrokenForm(TComponent* AOwner = nullptr) : TForm(AOwner) {
        ReadDescription(BrokenPath);
    }
};

// The tests share the one Application object and the one dialog handler. A test that creates a
// main form or replaces the handler has to put things back for those after it.
class TstApplication : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void handlerIsReplaceable();
    void handlerReceivesTheCall_data();
    void handlerReceivesTheCall();
    void failureInClickShowsErrorAndGoesOn();
    void failureInAnyEventShowsError();
    void failureInTimerShowsErrorAndTimerGoesOn();
    void menuItemClick();
    void failedFormCreationLeavesNothing();
    void closingMainFormEndsTheLoop_data();
    void closingMainFormEndsTheLoop();
};

void TstApplication::initTestCase() {
    QVERIFY(Application);
    QCOMPARE(Application->QtApplication(), QApplication::instance());
    // Qt Test runs this slot before the others, so the control classes are registered by the time
    // a description naming TPanel is read.
    RegisterControlClasses();
}

void TstApplication::handlerIsReplaceable() {
    int first = 0, second = 0;
    // The comma expression counts the call and then answers mrYes. The second handler answers
    // mrNo, so the result alone shows which of them ran.
    TMessageDlgHandler original = SetMessageDlgHandler(
        [&](const QString&, TMsgDlgType, TMsgDlgButtons, int) { return ++first, mrYes; });
    TMessageDlgHandler previous = SetMessageDlgHandler(
        [&](const QString&, TMsgDlgType, TMsgDlgButtons, int) { return ++second, mrNo; });
    QCOMPARE(MessageDlg(QStringLiteral("?"), mtConfirmation, mbYes | mbNo, 0), mrNo);
    QVERIFY(previous);
    // Setting a handler returns the one it replaces, so this reinstates the first lambda and the
    // next call must answer mrYes.
    SetMessageDlgHandler(previous);
    QCOMPARE(MessageDlg(QStringLiteral("?"), mtConfirmation, mbYes | mbNo, 0), mrYes);
    QCOMPARE(first, 1);
    QCOMPARE(second, 1);
    // The lambdas refer to local counters, so the original handler goes back before those go out
    // of scope.
    SetMessageDlgHandler(original);
}

// Enum and flag values travel as int, which needs no metatype registration, and are cast back at
// the call.
void TstApplication::handlerReceivesTheCall_data() {
    QTest::addColumn<QString>("msg");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("helpCtx");
    QTest::newRow("confirmation OK/Cancel")
        << QStringLiteral("Delete record?") << int(mtConfirmation) << int(mbOK | mbCancel) << 0;
    QTest::newRow("error OK with help context")
        << QStringLiteral("稅類別代號") << int(mtError) << int(mbOK) << 42;
}

void TstApplication::handlerReceivesTheCall() {
    QFETCH(QString, msg);
    QFETCH(int, type);
    QFETCH(int, buttons);
    QFETCH(int, helpCtx);
    // The recorder takes the place of the real box and answers mrCancel, so no window waits for a
    // user.
    TRecordedDialogs dialogs(mrCancel);
    QCOMPARE(MessageDlg(msg, TMsgDlgType(type), TMsgDlgButtons(buttons), helpCtx), mrCancel);
    QCOMPARE(dialogs.shown.size(), size_t(1));
    QCOMPARE(dialogs.shown[0].Msg, msg);
    QCOMPARE(int(dialogs.shown[0].Type), type);
    QCOMPARE(int(dialogs.shown[0].Buttons), buttons);
    QCOMPARE(dialogs.shown[0].HelpCtx, helpCtx);
}

void TstApplication::failureInClickShowsErrorAndGoesOn() {
    TRecordedDialogs dialogs;
    TComponent owner;
    auto* panel = new TPanel(&owner);
    panel->SetBounds(0, 0, 100, 50);
    auto* b = new TSpeedButton(&owner);
    b->SetBounds(0, 0, 45, 45);
    b->SetParent(panel);
    int clicks = 0;
    // Only the first click throws; the second shows whether the button still works afterwards.
    b->OnClick = [&](QObject*) {
        if (++clicks == 1) throw std::runtime_error("Field '稅類別代號' must have a value");
    };
    panel->Widget()->show();
    QTest::mouseClick(b->Widget(), Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(dialogs.shown.size(), size_t(1));
    // The text has to survive the trip through the exception's byte string unchanged, Chinese
    // characters included.
    QCOMPARE(dialogs.shown[0].Msg, QStringLiteral("Field '稅類別代號' must have a value"));
    QCOMPARE(dialogs.shown[0].Type, mtError);
    QCOMPARE(dialogs.shown[0].Buttons, TMsgDlgButtons(mbOK));
    // The exception came out of the click handler while the mouse release was being processed; the
    // button must not stay drawn as held down.
    QVERIFY(!b->IsDrawnPressed());
    QTest::mouseClick(b->Widget(), Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(clicks, 2);
    // Still one box: the second click succeeded and added none.
    QCOMPARE(dialogs.shown.size(), size_t(1));
}

void TstApplication::failureInAnyEventShowsError() {
    TRecordedDialogs dialogs;
    TThrowingObject target;
    // postEvent() takes ownership of the event, so it is created on the heap and not deleted here.
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    // Delivers the posted event at once without starting an event loop. The exception must be
    // caught on the way, since nothing here would catch it.
    QCoreApplication::sendPostedEvents(&target, QEvent::User);
    QCOMPARE(dialogs.shown.size(), size_t(1));
    QCOMPARE(dialogs.shown[0].Msg, QStringLiteral("failed in an event"));
    QCOMPARE(dialogs.shown[0].Type, mtError);
}

void TstApplication::failureInTimerShowsErrorAndTimerGoesOn() {
    TRecordedDialogs dialogs;
    TTimer timer;
    int ticks = 0;
    timer.SetInterval(5);
    timer.OnTimer = [&](QObject*) {
        ++ticks;
        throw std::runtime_error("tick failed");
    };
    // Waiting for a second tick proves that the exception from the first did not stop the timer.
    QTRY_VERIFY(ticks >= 2);
    // Stopped before counting, so that no further tick can come between the two numbers compared:
    // one box for each tick.
    timer.SetEnabled(false);
    QVERIFY(!timer.Running());
    QCOMPARE(dialogs.shown.size(), size_t(ticks));
    QCOMPARE(dialogs.shown.back().Msg, QStringLiteral("tick failed"));
}

void TstApplication::menuItemClick() {
    TRecordedDialogs dialogs;
    TMenuItem item;
    std::vector<QObject*> senders;
    item.OnClick = [&](QObject* S) { senders.push_back(S); };
    item.Action()->trigger();
    // The sender is the menu item itself, not the QAction that was triggered.
    QCOMPARE(senders, std::vector<QObject*>{&item});
    item.SetEnabled(false);
    // Click() is called directly because a disabled QAction would already ignore trigger(); the
    // item has to refuse by itself.
    item.Click();
    QCOMPARE(senders.size(), size_t(1));
    item.SetEnabled(true);
    item.OnClick = [](QObject*) { throw std::runtime_error("menu failed"); };
    item.Action()->trigger();
    QCOMPARE(dialogs.shown.size(), size_t(1));
    QCOMPARE(dialogs.shown[0].Msg, QStringLiteral("menu failed"));
}

void TstApplication::failedFormCreationLeavesNothing() {
    QTemporaryDir dir;
    BrokenPath = dir.filePath(QStringLiteral("Broken.form"));
    QFile f(BrokenPath);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("object BrokenForm: TBrokenForm\n"
            "  Caption = 'x'\n"
            "  object Panel1: TPanel\n"
            "    Left = 0\n"
            "    NoSuchProperty = 1\n"
            "  end\n"
            "end\n");
    // Closing writes out the buffered text, which the form's constructor is about to read by path.
    f.close();
    const int before = Application->ComponentCount();
    TBrokenForm* form = nullptr;
    try {
        Application->CreateForm(form);
        QFAIL("reading a broken description succeeded");
    } catch (const std::exception& e) {
        const QString msg = QString::fromUtf8(e.what());
        QVERIFY2(msg.contains(QStringLiteral("line 5")), qPrintable(msg));
    }
    // The caller's pointer stays null, and the application keeps neither a main form nor an extra
    // component.
    QCOMPARE(form, static_cast<TBrokenForm*>(nullptr));
    QCOMPARE(Application->MainForm(), static_cast<TForm*>(nullptr));
    QCOMPARE(Application->ComponentCount(), before);
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY(!w->isVisible());
}

void TstApplication::closingMainFormEndsTheLoop_data() {
    QTest::addColumn<int>("signal"); // 0: the window's own close box
    QTest::newRow("close box") << 0;
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TstApplication::closingMainFormEndsTheLoop() {
    QFETCH(int, signal);
    TSimpleForm* form = nullptr;
    Application->CreateForm(form);
    QCOMPARE(Application->MainForm(), static_cast<TForm*>(form));
    bool shownWhileRunning = false;
    // Queued before Run(), this fires once the loop is turning, so the form is checked and closed
    // from inside it.
    QTimer::singleShot(0, [&] {
        shownWhileRunning = form->IsShowing();
        if (signal)
            ::raise(signal);
        else
            form->Widget()->close(); // as the user would
    });
    // A signal ends the loop with 128 plus its number, for example 128 + 15 = 143 for SIGTERM; the
    // close box gives 0.
    QCOMPARE(Application->Run(), signal ? 128 + signal : 0);
    QVERIFY(shownWhileRunning);
    QVERIFY(!form->IsShowing());
    // Closing only hides the form. Deleting it clears MainForm(), which lets the next data row's
    // form become the main one.
    delete form;
    QCOMPARE(Application->MainForm(), static_cast<TForm*>(nullptr));
}

// QTEST_MAIN would construct a plain QApplication. The tests reach the program through
// Application, so a TApplication is built instead, and before the test object so that it outlives
// it.
int main(int argc, char** argv) {
    TApplication app(argc, argv);
    TstApplication tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_application.moc"
