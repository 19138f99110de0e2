// Align layout and the splitter: children stack against the parent's edges in the
// order of their stored positions, the client-aligned one takes the rest, and the
// splitter resizes the control it touches within its limits.

#include "platform/controls/TPanel.h"
#include "platform/controls/TSplitter.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// These tests build small trees of panels and a splitter in code, let the platform's alignment
// place them, and compare the resulting bounds in pixels. The helper gives a control its bounds
// before its parent and its alignment, because those stored bounds decide both its size across the
// edge and its place among its siblings. Most roots switch the outer bevel off so that the client
// area equals the full bounds; where it stays on, expected positions are inset by its one pixel.
// The splitter is driven through real mouse events on its widget, or directly through its size
// setter.
TPanel* Child(TComponent* Owner, TControl* Parent, TControl::TAlign Align, QRect Bounds) {
    auto* c = new TPanel(Owner);
    c->SetBounds(Bounds.x(), Bounds.y(), Bounds.width(), Bounds.height());
    c->SetParent(Parent);
    c->SetAlign(Align);
    return c;
}

} // namespace

// Each test builds its own owner and control tree and shares no fields, so tests can be run singly
// or in another order. Qt Test calls a slot ending in _data first and then runs its partner once
// for each row.
class TstAlign : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void windowLayout();
    void resizeKeepsEdgeSizes();
    void stackingOrderFollowsPositions_data();
    void stackingOrderFollowsPositions();
    void hiddenControlsLeaveNoGap();
    void panelAlignsInsideItsBevels();
    void loadingDefersAlignment();
    void widgetFollowsBounds();
    void splitterResizesTheGrid();
    void splitterLimits_data();
    void splitterLimits();
    void splitterWithoutMoveFiresNothing();
};

// The main window's arrangement: toolbar on top, grid left, splitter, detail panel in
// the client area, bottom panel.
void TstAlign::windowLayout() {
    TComponent owner;
    auto* root = new TPanel(&owner);
    // With the outer bevel off the client area starts at (0, 0), so children can use the form's
    // own coordinates.
    root->SetBevelOuter(TPanel::bvNone);
    root->SetBounds(0, 0, 767, 445);
    // The stored bounds already tile the root exactly: 281 + 4 + 482 = 767 across and 55 + 349 +
    // 41 = 445 down. Alignment must therefore leave each of them as it was, even though it runs
    // again as controls are added.
    auto* top = Child(&owner, root, TControl::alTop, {0, 0, 767, 55});
    auto* grid = Child(&owner, root, TControl::alLeft, {0, 55, 281, 349});
    // The splitter is given no alignment here; the test relies on the one it starts with, which
    // keeps it against the right edge of the left-aligned grid.
    auto* split = new TSplitter(&owner);
    split->SetBounds(281, 55, 4, 349);
    split->SetParent(root);
    auto* detail = Child(&owner, root, TControl::alClient, {285, 55, 482, 349});
    auto* bottom = Child(&owner, root, TControl::alBottom, {0, 404, 767, 41});

    QCOMPARE(top->BoundsRect(), QRect(0, 0, 767, 55));
    QCOMPARE(grid->BoundsRect(), QRect(0, 55, 281, 349));
    QCOMPARE(split->BoundsRect(), QRect(281, 55, 4, 349));
    QCOMPARE(detail->BoundsRect(), QRect(285, 55, 482, 349));
    QCOMPARE(bottom->BoundsRect(), QRect(0, 404, 767, 41));
}

void TstAlign::resizeKeepsEdgeSizes() {
    TComponent owner;
    auto* root = new TPanel(&owner);
    root->SetBevelOuter(TPanel::bvNone);
    root->SetBounds(0, 0, 767, 445);
    auto* top = Child(&owner, root, TControl::alTop, {0, 0, 767, 55});
    auto* left = Child(&owner, root, TControl::alLeft, {0, 55, 281, 349});
    auto* client = Child(&owner, root, TControl::alClient, {281, 55, 486, 349});
    auto* bottom = Child(&owner, root, TControl::alBottom, {0, 404, 767, 41});

    // Edge controls keep their thickness and stretch along the edge. The bottom panel moves to 600
    // - 41 = 559, the middle band becomes 600 - 55 - 41 = 504 high, and the client gets 1000 - 281
    // = 719 of the width.
    root->SetBounds(0, 0, 1000, 600);
    QCOMPARE(top->BoundsRect(), QRect(0, 0, 1000, 55));
    QCOMPARE(bottom->BoundsRect(), QRect(0, 559, 1000, 41));
    QCOMPARE(left->BoundsRect(), QRect(0, 55, 281, 504));
    QCOMPARE(client->BoundsRect(), QRect(281, 55, 719, 504));

    // Smaller than the edges need: the client area shrinks to nothing, never negative.
    root->SetBounds(0, 0, 200, 90);
    // The left panel alone wants 281 of the 200 pixels available, and top and bottom together want
    // 96 of 90, so the remainder is negative in both directions before clamping.
    QCOMPARE(client->Width(), 0);
    QVERIFY(client->Height() >= 0);
}

// In each row the control created second belongs at the edge and the first one next to it, so
// stacking by creation order would fail all four. The parent is 100 by 100 throughout.
void TstAlign::stackingOrderFollowsPositions_data() {
    QTest::addColumn<int>("align");
    QTest::addColumn<QRect>("first"); // stored bounds of the control created first
    QTest::addColumn<QRect>("second");
    QTest::addColumn<QRect>("firstAfter");
    QTest::addColumn<QRect>("secondAfter");
    QTest::newRow("top: lower stored Top sits higher")
        << int(TControl::alTop) << QRect(0, 50, 10, 20) << QRect(0, 0, 10, 30)
        << QRect(0, 30, 100, 20) << QRect(0, 0, 100, 30);
    // For the bottom edge the lower edges are compared: 0 + 20 = 20 against 90 + 10 = 100. The
    // second control takes 90 to 100 and the first sits on top of it at 90 - 20 = 70.
    QTest::newRow("bottom: lower stored bottom sits lower")
        << int(TControl::alBottom) << QRect(0, 0, 10, 20) << QRect(0, 90, 10, 10)
        << QRect(0, 70, 100, 20) << QRect(0, 90, 100, 10);
    QTest::newRow("left: smaller Left is leftmost")
        << int(TControl::alLeft) << QRect(60, 0, 20, 5) << QRect(0, 0, 30, 5)
        << QRect(30, 0, 20, 100) << QRect(0, 0, 30, 100);
    // The right edges are 20 and 100, so the second control is placed at 90 and the first at 90 -
    // 20 = 70.
    QTest::newRow("right: larger right edge is rightmost")
        << int(TControl::alRight) << QRect(0, 0, 20, 5) << QRect(90, 0, 10, 5)
        << QRect(70, 0, 20, 100) << QRect(90, 0, 10, 100);
}

void TstAlign::stackingOrderFollowsPositions() {
    QFETCH(int, align);
    QFETCH(QRect, first);
    QFETCH(QRect, second);
    QFETCH(QRect, firstAfter);
    QFETCH(QRect, secondAfter);
    // As when a form is read: the order comes from the stored positions, whatever
    // the order of creation.
    TComponent owner;
    // Loading has to begin before the children exist. Otherwise the first one would be moved to
    // the edge as soon as it was aligned, and its stored position would be lost for the
    // comparison.
    owner.BeginLoading();
    auto* root = new TPanel(&owner);
    root->SetBevelOuter(TPanel::bvNone);
    root->SetBounds(0, 0, 100, 100);
    auto* a = Child(&owner, root, TControl::TAlign(align), first);
    auto* b = Child(&owner, root, TControl::TAlign(align), second);
    // Still at its stored bounds, which shows that nothing was aligned during loading.
    QCOMPARE(a->BoundsRect(), first);
    owner.Loaded();
    // The owner's Loaded() is followed by one call for each control, since the controls were
    // created while the owner was loading.
    for (TControl* c :
         {static_cast<TControl*>(root), static_cast<TControl*>(a), static_cast<TControl*>(b)})
        c->Loaded();
    QCOMPARE(a->BoundsRect(), firstAfter);
    QCOMPARE(b->BoundsRect(), secondAfter);
}

void TstAlign::hiddenControlsLeaveNoGap() {
    TComponent owner;
    auto* root = new TPanel(&owner);
    root->SetBevelOuter(TPanel::bvNone);
    root->SetBounds(0, 0, 100, 100);
    auto* top = Child(&owner, root, TControl::alTop, {0, 0, 100, 30});
    auto* client = Child(&owner, root, TControl::alClient, {0, 30, 100, 70});
    // The hidden panel keeps its own height of 30, so showing it again restores the earlier layout
    // exactly.
    top->SetVisible(false);
    QCOMPARE(client->BoundsRect(), QRect(0, 0, 100, 100));
    top->SetVisible(true);
    QCOMPARE(client->BoundsRect(), QRect(0, 30, 100, 70));
}

void TstAlign::panelAlignsInsideItsBevels() {
    TComponent owner;
    auto* root = new TPanel(&owner);
    root->SetBounds(0, 0, 100, 100);
    root->SetBevelInner(TPanel::bvLowered);
    root->SetBorderWidth(2);
    // The inset is 1 for the outer bevel left on, 1 for the inner bevel and 2 for the border
    // width: 4 on each side, leaving 100 - 8 = 92.
    QCOMPARE(root->ClientRect(), QRect(4, 4, 92, 92));
    auto* client = Child(&owner, root, TControl::alClient, {0, 0, 10, 10});
    QCOMPARE(client->BoundsRect(), QRect(4, 4, 92, 92));
}

void TstAlign::loadingDefersAlignment() {
    TComponent owner;
    owner.BeginLoading();
    auto* root = new TPanel(&owner);
    root->SetBevelOuter(TPanel::bvNone);
    root->SetBounds(0, 0, 100, 100);
    auto* c = new TPanel(&owner);
    c->BeginLoading();
    c->SetBounds(5, 5, 10, 10);
    c->SetParent(root);
    c->SetAlign(TControl::alClient);
    // The parent is resized during loading so that the final check tells the cases apart: a width
    // of 120 can only come from aligning against the parent's latest size.
    root->SetBounds(0, 0, 120, 100);
    QCOMPARE(c->BoundsRect(), QRect(5, 5, 10, 10));
    owner.Loaded();
    c->Loaded();
    QCOMPARE(c->BoundsRect(), QRect(0, 0, 120, 100));
}

void TstAlign::widgetFollowsBounds() {
    TComponent owner;
    auto* root = new TPanel(&owner);
    root->SetBounds(0, 0, 200, 100);
    auto* c = Child(&owner, root, TControl::alLeft, {0, 0, 40, 10});
    QCOMPARE(c->Widget()->parentWidget(), root->Widget());
    // The root keeps its one-pixel outer bevel, so the child starts at (1, 1) and is 100 - 2 = 98
    // high. The geometry is relative to the parent's widget, which is why the parentage is checked
    // first.
    QCOMPARE(c->Widget()->geometry(), QRect(1, 1, 40, 98));
}

void TstAlign::splitterResizesTheGrid() {
    TComponent owner;
    auto* root = new TPanel(&owner);
    root->SetBevelOuter(TPanel::bvNone);
    root->SetBounds(0, 0, 767, 349);
    auto* grid = Child(&owner, root, TControl::alLeft, {0, 0, 281, 349});
    auto* split = new TSplitter(&owner);
    split->SetBounds(281, 0, 4, 349);
    split->SetParent(root);
    auto* detail = Child(&owner, root, TControl::alClient, {285, 0, 482, 349});
    // The grid is found by position: its right edge at 281 is where the splitter begins.
    QCOMPARE(split->ResizeControl(), grid);
    root->Widget()->show();
    QVERIFY(QTest::qWaitForWindowExposed(root->Widget()));

    int moved = 0;
    split->OnMoved = [&](QObject*) { ++moved; };
    QWidget* w = split->Widget();
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(2, 100));
    // The event is built by hand so that it names the left button as held while no button changes
    // state. Moving from x = 2 to x = 52 is a drag of 50, giving 281 + 50 = 331.
    QMouseEvent move(QEvent::MouseMove, QPointF(52, 100), w->mapToGlobal(QPointF(52, 100)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    QCOMPARE(grid->Width(), 331);
    QCOMPARE(split->Left(), 331);
    QCOMPARE(detail->BoundsRect(), QRect(335, 0, 432, 349));
    // The splitter moved with the grid: positions are taken relative to its new place
    // (-48 there is where the drag began).
    QMouseEvent back(QEvent::MouseMove, QPointF(-40, 100), w->mapToGlobal(QPointF(-40, 100)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &back);
    // The splitter now starts at 331, so local x = -40 is 291 in the parent. The drag began at 281
    // + 2 = 283, a net move of 8, hence 281 + 8 = 289.
    QCOMPARE(grid->Width(), 289);
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(-40, 100));
    // Two moves were sent, but the handler ran once for the whole drag.
    QCOMPARE(moved, 1);
}

void TstAlign::splitterLimits_data() {
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("expected");
    QTest::newRow("within limits") << 200 << 200;
    QTest::newRow("below MinSize stops at MinSize") << 5 << 30;
    // The largest size is the parent's width less the splitter's 4 pixels and the 30 kept for the
    // client, that is 733.
    QTest::newRow("past the room leaves MinSize to the client") << 2000 << 767 - 4 - 30;
}

void TstAlign::splitterLimits() {
    QFETCH(int, requested);
    QFETCH(int, expected);
    TComponent owner;
    auto* root = new TPanel(&owner);
    root->SetBevelOuter(TPanel::bvNone);
    root->SetBounds(0, 0, 767, 349);
    auto* grid = Child(&owner, root, TControl::alLeft, {0, 0, 281, 349});
    auto* split = new TSplitter(&owner);
    split->SetBounds(281, 0, 4, 349);
    split->SetParent(root);
    Child(&owner, root, TControl::alClient, {285, 0, 482, 349});
    // The limits apply to this direct call too, without any mouse drag.
    split->SetSplitSize(requested);
    QCOMPARE(grid->Width(), expected);
}

void TstAlign::splitterWithoutMoveFiresNothing() {
    TComponent owner;
    auto* root = new TPanel(&owner);
    root->SetBounds(0, 0, 300, 100);
    Child(&owner, root, TControl::alLeft, {0, 0, 100, 100});
    auto* split = new TSplitter(&owner);
    // The root's bevel shifts the left panel to x = 1, so its right edge is at 101 and the
    // splitter touches it there.
    split->SetBounds(101, 0, 4, 100);
    split->SetParent(root);
    int moved = 0;
    split->OnMoved = [&](QObject*) { ++moved; };
    // Press and release at the same point leave the size unchanged, and an unchanged size must not
    // be reported as a move.
    QTest::mouseClick(split->Widget(), Qt::LeftButton, {}, QPoint(1, 10));
    QCOMPARE(moved, 0);
}

QTEST_MAIN(TstAlign)
#include "tst_align.moc"
