/*
 * Lets the user resize a neighbouring control by dragging a thin bar. MouseDown() finds the
 * neighbour and notes the start position and size, MouseMove() turns the pointer's travel into a
 * new size through SetSplitSize(), and MouseUp() ends the drag and fires OnMoved if a size
 * changed. The drag sets the neighbour's size and never the splitter's own position.
 */
#include "platform/controls/TSplitter.h"

#include <QPainter>

#include <algorithm>

TSplitter::TSplitter(TComponent* AOwner) : TControl(AOwner) {
    SetCustomPaint(true);
    SetAlign(alLeft);
    SetBounds(0, 0, 3, 100);
    SetCursor(Graphics::crHSplit);
    RegisterEvent(QStringLiteral("OnMoved"), &OnMoved);
}

void TSplitter::SetBeveled(bool Value) {
    FBeveled = Value;
    Invalidate();
}

// The neighbour must be visible, have the splitter's alignment and touch it exactly. With alLeft,
// a control at left 0 and width 100 matches a splitter at 100; a gap of one pixel gives no match.
TControl* TSplitter::ResizeControl() const {
    TControl* P = Parent();
    if (!P) return nullptr;
    for (int i = 0; i < P->ControlCount(); ++i) {
        TControl* C = P->Controls(i);
        if (C == this || !C->Visible() || C->Align() != Align()) continue;
        const QRect b = C->BoundsRect();
        switch (Align()) {
        case alLeft:
            if (b.left() + b.width() == Left()) return C;
            break;
        case alRight:
            if (b.left() == Left() + Width()) return C;
            break;
        case alTop:
            if (b.top() + b.height() == Top()) return C;
            break;
        case alBottom:
            if (b.top() == Top() + Height()) return C;
            break;
        default:
            break;
        }
    }
    return nullptr;
}

// Needs a parent; SetSplitSize() ensures one by finding the neighbour first. Example: client width
// 400, this splitter 3, a right-aligned panel 97 and FMinSize 30 leave room 300, so the limit is
// 270.
int TSplitter::MaxSize(const TControl* Target) const {
    const TControl* P = Parent();
    int room = Horizontal() ? P->ClientWidth() : P->ClientHeight();
    // Everything else stacked along the same axis keeps its size; what remains beyond
    // the splitter (the client control) keeps at least MinSize.
    for (int i = 0; i < P->ControlCount(); ++i) {
        const TControl* C = P->Controls(i);
        if (C == Target || !C->Visible()) continue;
        if (Horizontal() && (C->Align() == alLeft || C->Align() == alRight)) room -= C->Width();
        if (!Horizontal() && (C->Align() == alTop || C->Align() == alBottom)) room -= C->Height();
    }
    // Never below FMinSize, even in a cramped parent, because std::clamp needs its lower bound not
    // to exceed the upper.
    return std::max(FMinSize, room - FMinSize);
}

void TSplitter::SetSplitSize(int Value) {
    TControl* C = ResizeControl();
    if (!C) return;
    Value = std::clamp(Value, FMinSize, MaxSize(C));
    if (Horizontal())
        C->SetWidth(Value);
    else
        C->SetHeight(Value);
}

// Mouse positions are relative to the splitter, which shifts as its neighbour is resized. Adding
// its own offset gives a parent position that stays comparable during the drag.
int TSplitter::Along(int X, int Y) const {
    return Horizontal() ? X + Left() : Y + Top();
}

void TSplitter::MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) {
    TControl::MouseDown(Button, Shift, X, Y);
    if (Button != Qt::LeftButton) return;
    FDragControl = ResizeControl();
    if (!FDragControl) return;
    FDownPos = Along(X, Y);
    FStartSize = Horizontal() ? FDragControl->Width() : FDragControl->Height();
    FMoved = false;
}

void TSplitter::MouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift, int X, int Y) {
    TControl::MouseMove(Buttons, Shift, X, Y);
    if (!FDragControl || !(Buttons & Qt::LeftButton) || FResizeStyle == rsNone) return;
    int delta = Along(X, Y) - FDownPos;
    // On these sides the neighbour lies beyond the splitter, so moving towards larger coordinates
    // shrinks it.
    if (Align() == alRight || Align() == alBottom) delta = -delta;
    const int before = Horizontal() ? FDragControl->Width() : FDragControl->Height();
    // Counts from the size at the press, so travel past a limit does not add up.
    SetSplitSize(FStartSize + delta);
    const int after = Horizontal() ? FDragControl->Width() : FDragControl->Height();
    // Stays set even if the drag later returns to the starting size.
    if (after != before) FMoved = true;
}

void TSplitter::MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) {
    TControl::MouseUp(Button, Shift, X, Y);
    if (Button != Qt::LeftButton || !FDragControl) return;
    // Cleared before OnMoved, so the handler runs with the drag already over.
    FDragControl = nullptr;
    if (FMoved) OnMoved(this);
}

void TSplitter::Paint() {
    if (!FBeveled) return;
    QPainter& p = *Canvas();
    p.setPen(Graphics::ColorToQColor(Graphics::clBtnHighlight));
    if (Horizontal())
        p.drawLine(0, 0, 0, Height() - 1);
    else
        p.drawLine(0, 0, Width() - 1, 0);
    p.setPen(Graphics::ColorToQColor(Graphics::clBtnShadow));
    if (Horizontal())
        p.drawLine(Width() - 1, 0, Width() - 1, Height() - 1);
    else
        p.drawLine(0, Height() - 1, Width() - 1, Height() - 1);
}
