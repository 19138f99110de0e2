/*
 * Holds the edge settings as plain fields with no cached geometry: ClientRect() and Paint() derive
 * their rectangles from them at each call. The setters are therefore the place where a change is
 * noticed and passed on to the screen and the children.
 */
#pragma once
// A raised (or lowered) rectangle that holds other controls and may show a caption in
// its middle. Children align inside the bevels and the border (ClientRect()).

#include "platform/controls/TControl.h"

class TPanel : public TControl {
    Q_OBJECT
    Q_PROPERTY(TBevelCut BevelInner READ BevelInner WRITE SetBevelInner)
    Q_PROPERTY(TBevelCut BevelOuter READ BevelOuter WRITE SetBevelOuter)
    Q_PROPERTY(int BevelWidth READ BevelWidth WRITE SetBevelWidth)
    Q_PROPERTY(int BorderWidth READ BorderWidth WRITE SetBorderWidth)
    Q_PROPERTY(TAlignment Alignment READ Alignment WRITE SetAlignment)
public:
    // bvSpace draws no lines but still takes BevelWidth pixels; bvNone takes none.
    enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
    Q_ENUM(TBevelCut)
    enum TAlignment { taLeftJustify, taRightJustify, taCenter };
    Q_ENUM(TAlignment)

    Q_INVOKABLE explicit TPanel(TComponent* AOwner = nullptr);

    TBevelCut BevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelCut Value);
    TBevelCut BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut Value);
    int BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int Value);
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int Value);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);

    QRect ClientRect() const override;

protected:
    void Paint() override;

private:
    void Changed();
    TBevelCut FBevelInner = bvNone;
    TBevelCut FBevelOuter = bvRaised;
    // At least 1: SetBevelWidth() ignores smaller values. A panel without a bevel uses bvNone
    // instead.
    int FBevelWidth = 1;
    // Never negative, since SetBorderWidth() ignores such values; it lies between the two bevels.
    int FBorderWidth = 0;
    TAlignment FAlignment = taCenter;
};
