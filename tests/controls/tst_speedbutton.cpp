// The speed button as a toolbar button: how the mouse presses, drags off and back,
// and releases it; what it paints in each state; its glyph images; its hint; and the
// control notifications subclasses build on (enabled-changed, caption from name).

#include "platform/controls/TPanel.h"
#include "platform/controls/TSpeedButton.h"

#include <QAccessible>
#include <QBuffer>
#include <QTest>

namespace {

// Records what the hooks see, as a subclass of the button would.
class TRecordingButton : public TSpeedButton {
public:
    using TSpeedButton::TSpeedButton;
    // Counts calls of Click(), whether they come from the mouse or from an accessibility action.
    int clicks = 0;
    int enabledChanges = 0;
    // One entry for each paint, in order, so a test can compare the whole sequence of drawn
    // states.
    std::vector<bool> paintedPressed;
    // The base call has to stay: pressDragAndRelease() expects OnClick to fire as often as this
    // counter rises.
    void Click() override {
        ++clicks;
        TSpeedButton::Click();
    }

protected:
    void EnabledChanged() override {
        ++enabledChanges;
        TSpeedButton::EnabledChanged();
    }
    // The state is noted before the base class paints, so the entry is the state this paint starts
    // from.
    void Paint() override {
        paintedPressed.push_back(IsDrawnPressed());
        TSpeedButton::Paint();
    }
};

// Sends a move with the given buttons held. P is in the widget's coordinates and may lie outside
// it, as in a drag off the button. The event's own button is NoButton, because a move presses
// nothing. sendEvent() delivers before it returns, so the caller can check the state at once.
void Move(QWidget* W, QPoint P, Qt::MouseButtons Buttons) {
    QMouseEvent e(QEvent::MouseMove, QPointF(P), W->mapToGlobal(QPointF(P)), Qt::NoButton, Buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(W, &e);
}

// RGB32 has no alpha channel, so these images fall under the rule that the bottom-left colour is
// transparent.
QImage Solid(int W, int H, QColor C) {
    QImage img(W, H, QImage::Format_RGB32);
    img.fill(C);
    return img;
}

} // namespace

class TstSpeedButton : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs init() and cleanup() around each test function and, in data-driven tests,
    // around each row, so no state of the button carries over.
    void init();
    void cleanup();
    void pressDragAndRelease_data();
    void pressDragAndRelease();
    void paintFollowsDrawnPressed();
    void disabledIgnoresMouse();
    void enabledChangedOnlyOnRealChange();
    void glyphChangeHandlerChains();
    void glyphImagesPerState_data();
    void glyphImagesPerState();
    void bottomLeftColourIsTransparent();
    void glyphDataRoundTrip();
    void glyphLoadFailureKeepsImage();
    void hintShowsWhenEffective();
    void captionFollowsNameOnlyWithStyle();
    void assistiveToolsSeeAPushButton();

private:
    // The panel and the button are created with this owner, and cleanup() deletes only the owner.
    TComponent* owner = nullptr;
    TPanel* panel = nullptr;
    TRecordingButton* button = nullptr;
};

void TstSpeedButton::init() {
    owner = new TComponent;
    panel = new TPanel(owner);
    panel->SetBounds(0, 0, 200, 60);
    button = new TRecordingButton(owner);
    // The tests rely on this size: (20, 20) and (10, 10) lie inside the button, (80, 20) outside
    // it.
    button->SetBounds(3, 1, 45, 45);
    button->SetParent(panel);
    button->SetFlat(true);
    button->SetLayout(TSpeedButton::blGlyphTop);
    button->SetCaption(QStringLiteral("首筆"));
    panel->Widget()->show();
    // Painting needs a window that is on screen. If this check fails, Qt Test skips the test
    // function instead of running it on a hidden button.
    QVERIFY(QTest::qWaitForWindowExposed(panel->Widget()));
}

void TstSpeedButton::cleanup() {
    delete owner;
    owner = nullptr;
}

// Each press starts at (20, 20). The release point repeats the last move, so the button sees a
// consistent path.
void TstSpeedButton::pressDragAndRelease_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QList<QPoint>>("moves"); // positions while held
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<int>("clicks");
    QTest::newRow("press and release inside clicks")
        << int(Qt::LeftButton) << QList<QPoint>{} << QPoint(20, 20) << 1;
    QTest::newRow("released outside does not click")
        << int(Qt::LeftButton) << QList<QPoint>{QPoint(80, 20)} << QPoint(80, 20) << 0;
    // Leaving the button does not end the press: coming back before the release still makes a
    // click.
    QTest::newRow("off and back again clicks")
        << int(Qt::LeftButton) << QList<QPoint>{QPoint(80, 20), QPoint(10, 10)} << QPoint(10, 10)
        << 1;
    QTest::newRow("right button does nothing")
        << int(Qt::RightButton) << QList<QPoint>{} << QPoint(20, 20) << 0;
}

void TstSpeedButton::pressDragAndRelease() {
    // The local value hides the member of the same name, which is why the control is written
    // this->button below.
    QFETCH(int, button);
    QFETCH(QList<QPoint>, moves);
    QFETCH(QPoint, release);
    QFETCH(int, clicks);
    int onClick = 0;
    this->button->OnClick = [&](QObject* Sender) {
        // Inside the lambda a failed QCOMPARE returns from the lambda only. The counter then stays
        // behind, and the comparison at the end fails too.
        QCOMPARE(Sender, static_cast<QObject*>(this->button));
        ++onClick;
    };
    QWidget* w = this->button->Widget();
    QTest::mousePress(w, Qt::MouseButton(button), {}, QPoint(20, 20));
    QCOMPARE(this->button->IsDrawnPressed(), button == Qt::LeftButton);
    for (QPoint p : moves) {
        Move(w, p, Qt::MouseButton(button));
        // The rectangle covers 0 to 44 both ways, the button's own area in its own coordinates.
        const bool inside = QRect(0, 0, 45, 45).contains(p);
        QCOMPARE(this->button->IsDrawnPressed(), button == Qt::LeftButton && inside);
    }
    QTest::mouseRelease(w, Qt::MouseButton(button), {}, release);
    QVERIFY(!this->button->IsDrawnPressed());
    QCOMPARE(this->button->clicks, clicks);
    // The overridden method and the assigned handler must agree; a click that reached just one of
    // them would show here.
    QCOMPARE(onClick, clicks);
}

void TstSpeedButton::paintFollowsDrawnPressed() {
    QWidget* w = button->Widget();
    // Drops the paints made while init() showed the window.
    button->paintedPressed.clear();
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(20, 20));
    // repaint() paints at once. With update(), several changes could be merged into one paint and
    // states would be missing from the list.
    w->repaint();
    Move(w, QPoint(80, 20), Qt::LeftButton);
    w->repaint();
    Move(w, QPoint(20, 20), Qt::LeftButton);
    w->repaint();
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(20, 20));
    w->repaint();
    // In order: pressed, dragged off, dragged back, released.
    QCOMPARE(button->paintedPressed, (std::vector<bool>{true, false, true, false}));
}

void TstSpeedButton::disabledIgnoresMouse() {
    button->SetEnabled(false);
    QTest::mouseClick(button->Widget(), Qt::LeftButton, {}, QPoint(20, 20));
    QVERIFY(!button->IsDrawnPressed());
    QCOMPARE(button->clicks, 0);
    // Disabled while held: the press is dropped and the release clicks nothing.
    button->SetEnabled(true);
    QTest::mousePress(button->Widget(), Qt::LeftButton, {}, QPoint(20, 20));
    button->SetEnabled(false);
    // Enabled again before the release, so the release reaches a button that would accept it. No
    // click may follow, because disabling has ended the press.
    button->SetEnabled(true);
    QTest::mouseRelease(button->Widget(), Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(button->clicks, 0);
}

void TstSpeedButton::enabledChangedOnlyOnRealChange() {
    QCOMPARE(button->enabledChanges, 0);
    // The button is enabled from the start, so this sets the value it already has and must not
    // notify.
    button->SetEnabled(true);
    QCOMPARE(button->enabledChanges, 0);
    button->SetEnabled(false);
    QCOMPARE(button->enabledChanges, 1);
    // The Qt widget has to follow the control's setting.
    QVERIFY(!button->Widget()->isEnabled());
    button->SetEnabled(false);
    QCOMPARE(button->enabledChanges, 1);
    button->SetEnabled(true);
    QCOMPARE(button->enabledChanges, 2);
}

void TstSpeedButton::glyphChangeHandlerChains() {
    // A subclass keeps the button's own handler and calls it after its own.
    const TNotifyEvent::Function saved = button->Glyph()->OnChange.function();
    // The button must already have a handler of its own on the glyph, or there would be nothing to
    // pass the change on to.
    QVERIFY(saved);
    std::vector<QObject*> senders;
    // The saved handler is captured by value because this assignment replaces the one in OnChange.
    // Without the call to it the button would no longer hear of changes to its glyph.
    button->Glyph()->OnChange = [&, saved](QObject* Sender) {
        senders.push_back(Sender);
        saved(Sender);
    };
    button->Glyph()->SetImage(Solid(16, 16, Qt::red));
    button->Glyph()->Clear();
    // One notification for SetImage() and one for Clear().
    QCOMPARE(senders.size(), size_t(2));
    QCOMPARE(senders.front(), static_cast<QObject*>(button->Glyph()));
    QVERIFY(button->Glyph()->Empty());
}

void TstSpeedButton::glyphImagesPerState_data() {
    QTest::addColumn<int>("numGlyphs");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("one image, enabled: the image") << 1 << true << QColor(Qt::blue);
    QTest::newRow("two images, enabled: the first") << 2 << true << QColor(Qt::blue);
    QTest::newRow("two images, disabled: the second") << 2 << false << QColor(Qt::green);
    // An invalid colour stands for "some grey", since the exact shade is not fixed by this test.
    QTest::newRow("one image, disabled: a grey copy") << 1 << false << QColor();
}

void TstSpeedButton::glyphImagesPerState() {
    QFETCH(int, numGlyphs);
    QFETCH(bool, enabled);
    QFETCH(QColor, expected);
    // Normal image blue, disabled image green; a red bottom-left pixel marks the background.
    QImage img(32, 16, QImage::Format_RGB32);
    img.fill(Qt::red);
    // Stops at row 14, so row 15 stays red across the full width and supplies the bottom-left
    // pixel of both images.
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 32; ++x)
            img.setPixelColor(x, y, x < 16 ? Qt::blue : Qt::green);
    // Keeps the left half, giving a blue image that still has its red bottom row.
    if (numGlyphs == 1) img = img.copy(0, 0, 16, 16);
    button->Glyph()->SetImage(img);
    button->SetNumGlyphs(numGlyphs);
    button->SetEnabled(enabled);
    const QImage shown = button->CurrentGlyphImage();
    // The result is one image, 16 wide, even when it was taken from a strip of 32.
    QCOMPARE(shown.size(), QSize(16, 16));
    const QColor c = shown.pixelColor(3, 3);
    if (expected.isValid()) {
        QCOMPARE(c.rgb(), expected.rgb());
    } else {
        // Equal red, green and blue is what makes a colour grey.
        QCOMPARE(c.red(), c.green());
        QCOMPARE(c.green(), c.blue());
    }
    // Row 15 has the background colour, which must be transparent in all four cases, the grey copy
    // included.
    QCOMPARE(shown.pixelColor(3, 15).alpha(), 0);
}

// The bottom-left pixel sets the colour, but every pixel of that colour is affected: (0, 0) turns
// transparent although the corner that counts is (0, 14).
void TstSpeedButton::bottomLeftColourIsTransparent() {
    QImage img = Solid(15, 15, QColor(0xC0, 0xC0, 0xC0));
    img.setPixelColor(7, 7, Qt::black);
    button->Glyph()->SetImage(img);
    const QImage shown = button->CurrentGlyphImage();
    QCOMPARE(shown.pixelColor(0, 0).alpha(), 0);
    QCOMPARE(shown.pixelColor(7, 7), QColor(Qt::black));
    // An image with its own alpha keeps every pixel.
    QImage alpha(15, 15, QImage::Format_ARGB32);
    // Same grey as above and fully opaque, so the only difference that matters is that this format
    // has an alpha channel.
    alpha.fill(QColor(0xC0, 0xC0, 0xC0));
    button->Glyph()->SetImage(alpha);
    QCOMPARE(button->CurrentGlyphImage().pixelColor(0, 0).alpha(), 255);
}

void TstSpeedButton::glyphDataRoundTrip() {
    QImage img = Solid(20, 16, Qt::darkCyan);
    img.setPixelColor(1, 2, Qt::yellow);
    button->Glyph()->SetImage(img);
    const QByteArray data = button->Glyph()->Data();
    // The eight-bit escape ends before the P, which is not a hex digit, so this matches the first
    // four bytes of a PNG file.
    QVERIFY(data.startsWith("\x89PNG"));
    TBitmap copy;
    int changes = 0;
    copy.OnChange = [&](QObject*) { ++changes; };
    copy.SetData(data);
    // Loading counts as one change, not as a clear followed by a set.
    QCOMPARE(changes, 1);
    QCOMPARE(copy.Image().convertToFormat(QImage::Format_RGB32), img);
    // Empty data clears the bitmap and is not an error, unlike bytes that cannot be read as an
    // image.
    copy.SetData({});
    QVERIFY(copy.Empty());
    QVERIFY(copy.Data().isEmpty());
}

void TstSpeedButton::glyphLoadFailureKeepsImage() {
    button->Glyph()->SetImage(Solid(4, 4, Qt::red));
    int changes = 0;
    const auto saved = button->Glyph()->OnChange.function();
    // Installed after the first image is set, so the counter sees only what the failed loads do.
    button->Glyph()->OnChange = [&](QObject* S) {
        ++changes;
        saved(S);
    };
    QVERIFY_THROWS_EXCEPTION(
        std::runtime_error, button->Glyph()->LoadFromResourceName(QStringLiteral("no_such_glyph")));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, button->Glyph()->SetData("not an image"));
    // A failed load must throw before it touches the bitmap: no notification, and the 4 x 4 image
    // is still there.
    QCOMPARE(changes, 0);
    QCOMPARE(button->Glyph()->Width(), 4);
}

void TstSpeedButton::hintShowsWhenEffective() {
    // The bar splits the hint: the tooltip shows the part before it, and the English text after it
    // must not appear.
    button->SetHint(QStringLiteral("首筆記錄|Moves to the first record"));
    QCOMPARE(button->Widget()->toolTip(), QString()); // follows the panel, which shows none
    panel->SetShowHint(true);
    QCOMPARE(button->Widget()->toolTip(), QStringLiteral("首筆記錄"));
    panel->SetShowHint(false);
    // Setting the value directly also ends the link to the parent, as the ParentShowHint() check
    // confirms.
    button->SetShowHint(true); // its own setting now, whatever the panel says
    QVERIFY(!button->ParentShowHint());
    QCOMPARE(button->Widget()->toolTip(), QStringLiteral("首筆記錄"));
    panel->SetShowHint(false);
    QCOMPARE(button->Widget()->toolTip(), QStringLiteral("首筆記錄"));
}

// The caption follows the name for as long as it still equals it. The second rename carries it
// along; after SetCaption() a rename leaves it alone.
void TstSpeedButton::captionFollowsNameOnlyWithStyle() {
    auto* b = new TSpeedButton(owner);
    b->SetName(QStringLiteral("SpeedButton1"));
    QCOMPARE(b->Caption(), QStringLiteral("SpeedButton1"));
    b->SetName(QStringLiteral("SpeedButtonN"));
    QCOMPARE(b->Caption(), QStringLiteral("SpeedButtonN"));
    b->SetCaption(QStringLiteral("關閉F3"));
    b->SetName(QStringLiteral("Other"));
    QCOMPARE(b->Caption(), QStringLiteral("關閉F3"));

    auto* c = new TSpeedButton(owner);
    // Clears this one style and keeps the others. Wrapping the value in the flags type lets ~ work
    // on a set of flags and not on a bare enum value.
    c->SetControlStyle(c->ControlStyle() & ~TControl::TControlStyle(TControl::csSetCaption));
    c->SetName(QStringLiteral("dbSBtnFirst"));
    QCOMPARE(c->Caption(), QString());
}

// A screen reader meets a push button named by its caption, disabled when the button is,
// whose press action clicks it as the mouse does.
void TstSpeedButton::assistiveToolsSeeAPushButton() {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(button->Widget());
    QVERIFY(a);
    QCOMPARE(a->role(), QAccessible::Button);
    QCOMPARE(a->text(QAccessible::Name), QStringLiteral("首筆"));
    // A name set on the widget itself takes precedence over the caption.
    button->Widget()->setAccessibleName(QStringLiteral("first"));
    QCOMPARE(a->text(QAccessible::Name), QStringLiteral("first"));
    QAccessibleActionInterface* actions = a->actionInterface();
    QVERIFY(actions);
    QCOMPARE(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(button->clicks, 1);

    button->SetEnabled(false);
    // The interface was fetched before the button was disabled, so it must report the present
    // state and not a copy from then.
    QVERIFY(a->state().disabled);
    QVERIFY(actions->actionNames().isEmpty());
    // The action is no longer offered, but a caller can still ask for it by name; the count must
    // stay at 1.
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(button->clicks, 1);
}

// Supplies main() for the test. The .moc include must follow the class, since it defines the
// meta-object of a class declared here.
QTEST_MAIN(TstSpeedButton)
#include "tst_speedbutton.moc"
