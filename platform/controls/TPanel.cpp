/*
 * Draws a bevelled rectangle with a caption and reports the area left inside its edges. Paint()
 * and ClientRect() both work inwards through outer bevel, border and inner bevel, so a change to
 * how one counts the edges must be made in the other. Setters that alter the edges go through
 * Changed().
 */
#include "platform/controls/TPanel.h"

#include <QPainter>

TPanel::TPanel(TComponent* AOwner) : TControl(AOwner) {
    SetControlStyle(ControlStyle() | csAcceptsControls | csOpaque);
    SetCustomPaint(true);
    SetFillsBackground(true);
    SetColor(Graphics::clBtnFace);
    SetBounds(0, 0, 185, 41);
}

// The edges decide both the picture and the client area, so a repaint alone would leave the
// children at their old inset.
void TPanel::Changed() {
    Invalidate();
    Realign();
}

void TPanel::SetBevelInner(TBevelCut Value) {
    if (Value == FBevelInner) return;
    FBevelInner = Value;
    Changed();
}

void TPanel::SetBevelOuter(TBevelCut Value) {
    if (Value == FBevelOuter) return;
    FBevelOuter = Value;
    Changed();
}

void TPanel::SetBevelWidth(int Value) {
    if (Value == FBevelWidth || Value < 1) return;
    FBevelWidth = Value;
    Changed();
}

void TPanel::SetBorderWidth(int Value) {
    if (Value == FBorderWidth || Value < 0) return;
    FBorderWidth = Value;
    Changed();
}

// Moves the caption alone; the client area stays the same, so no realign is needed.
void TPanel::SetAlignment(TAlignment Value) {
    if (Value == FAlignment) return;
    FAlignment = Value;
    Invalidate();
}

// Example: BorderWidth 2 with both bevels on and BevelWidth 1 gives an inset of 4, so width and
// height each shrink by 8. bvSpace counts like a drawn bevel.
QRect TPanel::ClientRect() const {
    int inset = FBorderWidth;
    if (FBevelOuter != bvNone) inset += FBevelWidth;
    if (FBevelInner != bvNone) inset += FBevelWidth;
    return TControl::ClientRect().adjusted(inset, inset, -inset, -inset);
}

void TPanel::Paint() {
    QPainter& p = *Canvas();
    QRect r(0, 0, Width(), Height());
    const QColor light = Graphics::ColorToQColor(Graphics::clBtnHighlight);
    const QColor shadow = Graphics::ColorToQColor(Graphics::clBtnShadow);
    auto bevel = [&](TBevelCut Cut) {
        if (Cut == bvNone) return;
        if (Cut != bvSpace) {
            const QColor tl = Cut == bvRaised ? light : shadow;
            const QColor br = Cut == bvRaised ? shadow : light;
            for (int i = 0; i < FBevelWidth; ++i) {
                const QRect b = r.adjusted(i, i, -i, -i);
                p.setPen(tl);
                p.drawLine(b.left(), b.bottom(), b.left(), b.top());
                p.drawLine(b.left(), b.top(), b.right(), b.top());
                p.setPen(br);
                p.drawLine(b.right(), b.top(), b.right(), b.bottom());
                p.drawLine(b.right(), b.bottom(), b.left(), b.bottom());
            }
        }
        // Shrinks the shared r, so whatever is drawn next starts inside this bevel. bvSpace gets
        // here without drawing; bvNone returned earlier and takes no room.
        r.adjust(FBevelWidth, FBevelWidth, -FBevelWidth, -FBevelWidth);
    };
    bevel(FBevelOuter);
    r.adjust(FBorderWidth, FBorderWidth, -FBorderWidth, -FBorderWidth);
    bevel(FBevelInner);
    if (Caption().isEmpty()) return;
    int align = Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
    align |= FAlignment == taLeftJustify    ? Qt::AlignLeft
             : FAlignment == taRightJustify ? Qt::AlignRight
                                            : Qt::AlignHCenter;
    p.setFont(Font()->ToQFont());
    p.setPen(Enabled() ? Font()->ToQColor() : Graphics::ColorToQColor(Graphics::clGrayText));
    p.drawText(r, align, Caption());
}
