#pragma once
// A toolbar button that draws a glyph and a caption and takes no focus.
//
// Mouse: a left press draws it pressed; moving off draws it up again and moving back
// draws it pressed; a left release while drawn pressed runs Click() (from MouseUp, so
// a subclass's MouseUp override that calls the base first sees the click done). A
// disabled button ignores the mouse. Flat buttons draw a border only under the mouse.
// A press whose release can no longer reach the button ends at once, without a
// click: the button (itself or through a parent) is hidden or disabled, or a modal
// window blocks its window; PressLost() then runs.
//
// Glyph: an owned TBitmap holding NumGlyphs images side by side: normal, then
// disabled (a disabled button without its own disabled image draws a greyed copy).
// Images without an alpha channel treat the colour of their bottom-left pixel as
// transparent. The glyph's OnChange is set to this button's redraw; a subclass that
// replaces it keeps the previous handler and calls it.
//
// The hint shows as a tool tip when EffectiveShowHint() is true.

#include "platform/controls/TBitmap.h"
#include "platform/controls/TControl.h"

class TSpeedButton : public TControl {
    Q_OBJECT
    Q_PROPERTY(bool Flat READ Flat WRITE SetFlat)
    Q_PROPERTY(TBitmap* Glyph READ Glyph)
    Q_PROPERTY(TButtonLayout Layout READ Layout WRITE SetLayout)
    Q_PROPERTY(int Margin READ Margin WRITE SetMargin)
    Q_PROPERTY(int NumGlyphs READ NumGlyphs WRITE SetNumGlyphs)
    Q_PROPERTY(int Spacing READ Spacing WRITE SetSpacing)
public:
    enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
    Q_ENUM(TButtonLayout)

    Q_INVOKABLE explicit TSpeedButton(TComponent* AOwner = nullptr);
    ~TSpeedButton() override;

    bool Flat() const { return FFlat; }
    void SetFlat(bool Value);
    TBitmap* Glyph() const { return FGlyph; }
    void SetGlyph(const TBitmap* Value) { FGlyph->Assign(Value); }
    TButtonLayout Layout() const { return FLayout; }
    void SetLayout(TButtonLayout Value);
    // Pixels between the edge and the glyph; -1 centres glyph and caption together.
    int Margin() const { return FMargin; }
    void SetMargin(int Value);
    // How many images the glyph holds side by side (1 to 4).
    int NumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(int Value);
    // Pixels between glyph and caption.
    int Spacing() const { return FSpacing; }
    void SetSpacing(int Value);

    // The button is drawn pressed: the left button went down on it and the mouse is
    // over it now.
    bool IsDrawnPressed() const { return FPressed && FMouseOver; }
    bool MouseInControl() const { return FMouseOver; }

    // The image drawn for the current state (normal or disabled), transparency applied.
    QImage CurrentGlyphImage() const;

protected:
    // Ends a press without a click (a subclass that learns the release cannot come),
    // then PressLost(); nothing when the button is not pressed.
    void EndPress();
    // The press ended without a release (see above).
    virtual void PressLost() {}
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) override;
    void MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) override;
    void MouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift, int X, int Y) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void Paint() override;
    void EnabledChanged() override;
    void TextChanged() override;

private:
    void GlyphChanged();
    QImage GlyphPart(int Index) const;
    // Starts or ends a press; while it lasts the button's window is watched for a
    // modal window that takes the mouse.
    void SetPressed(bool Value);
    bool EndsPress(QObject* Watched, QEvent* Event) const;

    TBitmap* FGlyph = nullptr;
    bool FFlat = false;
    TButtonLayout FLayout = blGlyphLeft;
    int FMargin = -1;
    int FNumGlyphs = 1;
    int FSpacing = 4;
    bool FPressed = false;          // left button held since a press on the button
    bool FMouseOver = false;        // the pointer is inside the button
    QPointer<QWidget> FPressWindow; // the window watched during a press
};
