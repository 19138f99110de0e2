#pragma once
// A visible part of a form, backed by one QWidget that the control owns.
//
// Parent and owner differ: the owner (the form) frees the control; the parent is the
// control it sits in (SetParent, or SetParentComponent while the stored description
// nests it). A control's widget lives inside its parent's ContainerWidget(). Child
// controls are laid out by their Align (top, bottom, left, right, client, in that
// order, within the parent's ClientRect()) whenever the parent's size, a child's size,
// Align or Visible changes; while the form loads, alignment waits for Loaded().
//
// Notifications: EnabledChanged() runs after Enabled actually changed (never for an
// equal value); FontChanged()/ColorChanged() after the font or colour changed, also
// when inherited from the parent (ParentFont, ParentColor). MouseDown/MouseUp/
// MouseMove run from the widget's mouse events, before the widget handles them;
// Paint() runs from the widget's paint event for controls that draw themselves
// (SetCustomPaint), with Canvas() valid during the call. A failure thrown by any of
// these, or by Click(), is reported by the application's error handling (the
// standard error box) and does not reach Qt. A handler may free the control: the
// event then goes no further.
//
// Persistent sub-objects (Font) are QObjects that the control owns; the stored
// description addresses their properties as Font.Name etc.

#include "platform/classes/TComponent.h"
#include "platform/classes/TEvent.h"
#include "platform/controls/Graphics.h"
#include "platform/controls/TFont.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <vector>

class QPainter;

class TControl : public TComponent {
    Q_OBJECT
    Q_PROPERTY(int Left READ Left WRITE SetLeft)
    Q_PROPERTY(int Top READ Top WRITE SetTop)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(TAlign Align READ Align WRITE SetAlign)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
    Q_PROPERTY(bool ShowHint READ ShowHint WRITE SetShowHint)
    Q_PROPERTY(bool ParentShowHint READ ParentShowHint WRITE SetParentShowHint)
    Q_PROPERTY(Graphics::TCursor Cursor READ Cursor WRITE SetCursor)
    Q_PROPERTY(int TabOrder READ TabOrder WRITE SetTabOrder)
    Q_PROPERTY(bool TabStop READ TabStop WRITE SetTabStop)
    Q_PROPERTY(Graphics::TColor Color READ Color WRITE SetColor)
    Q_PROPERTY(bool ParentColor READ ParentColor WRITE SetParentColor)
    Q_PROPERTY(TFont* Font READ Font)
    Q_PROPERTY(bool ParentFont READ ParentFont WRITE SetParentFont)
    Q_PROPERTY(TBiDiMode BiDiMode READ BiDiMode WRITE SetBiDiMode)
    Q_PROPERTY(bool ParentBiDiMode READ ParentBiDiMode WRITE SetParentBiDiMode)
public:
    enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
    Q_ENUM(TAlign)
    enum TBiDiMode { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };
    Q_ENUM(TBiDiMode)
    enum TControlStyleFlag {
        csAcceptsControls = 0x01, // other controls may sit in it
        csCaptureMouse = 0x02,
        csClickEvents = 0x04, // a press and release over it is a click
        csSetCaption = 0x08,  // renaming copies the name into a caption equal to the old name
        csOpaque = 0x10,
    };
    Q_DECLARE_FLAGS(TControlStyle, TControlStyleFlag)
    Q_FLAG(TControlStyle)

    // A control on a plain widget (a container without drawing of its own).
    Q_INVOKABLE explicit TControl(TComponent* AOwner = nullptr);
    ~TControl() override;

    QWidget* Widget() const { return FWidget; }
    // Where child controls' widgets go; the widget itself unless a subclass says otherwise.
    virtual QWidget* ContainerWidget() const { return FWidget; }

    // --- parent and children
    TControl* Parent() const { return FParent; }
    void SetParent(TControl* AParent);
    void SetParentComponent(TComponent* Value) override;
    TComponent* GetParentComponent() const override { return FParent; }
    int ControlCount() const { return int(FControls.size()); }
    TControl* Controls(int Index) const { return FControls.at(size_t(Index)); }

    // --- geometry, in the parent's client coordinates. Left and Top are kept as set;
    // a size is above INT_MIN. Every edge of BoundsRect() (and of the widget) is an
    // int: where Left + Width - 1 or Top + Height - 1 would pass the edge of int, the
    // rectangle keeps its size and moves in until it does not.
    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetLeft(int Value) { SetBounds(Value, FTop, FWidth, FHeight); }
    void SetTop(int Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
    void SetWidth(int Value) { SetBounds(FLeft, FTop, Value, FHeight); }
    void SetHeight(int Value) { SetBounds(FLeft, FTop, FWidth, Value); }
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    QRect BoundsRect() const;
    // The position nearest to Pos at which a rectangle of Size has its far edge
    // (Pos + Size - 1) within int.
    static int FittingPosition(int Pos, int Size);
    // The area children are aligned in, in this control's coordinates.
    virtual QRect ClientRect() const { return QRect(0, 0, FWidth, FHeight); }
    int ClientWidth() const { return ClientRect().width(); }
    int ClientHeight() const { return ClientRect().height(); }
    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign Value);
    // Lays the child controls out by their Align.
    void Realign();

    // --- published state
    QString Caption() const { return FCaption; }
    void SetCaption(const QString& Value);
    bool Enabled() const { return FEnabled; }
    // Virtual: a control may take the call itself as a word from code, also when the
    // value does not change (EnabledChanged() runs only when it does).
    virtual void SetEnabled(bool Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    QString Hint() const { return FHint; }
    void SetHint(const QString& Value);
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool Value); // clears ParentShowHint
    bool ParentShowHint() const { return FParentShowHint; }
    void SetParentShowHint(bool Value);
    // Whether the hint shows as a tool tip: ShowHint, or the parent's when ParentShowHint.
    bool EffectiveShowHint() const;
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor Value);
    int TabOrder() const { return FTabOrder; }
    void SetTabOrder(int Value);
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value); // clears ParentColor
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool Value);
    TFont* Font() const { return FFont; }
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool Value);
    TBiDiMode BiDiMode() const { return FBiDiMode; }
    void SetBiDiMode(TBiDiMode Value); // clears ParentBiDiMode
    bool ParentBiDiMode() const { return FParentBiDiMode; }
    void SetParentBiDiMode(bool Value);

    TControlStyle ControlStyle() const { return FControlStyle; }
    void SetControlStyle(TControlStyle Value) { FControlStyle = Value; }

    // Renames; with csSetCaption, outside loading, a caption equal to the old name follows.
    void SetName(const QString& NewName) override;
    void Loaded() override;
    // Inherited settings are not stored: Font, Color, ShowHint and BiDiMode only when
    // the control does not take them from its parent. Overrides ask the base first.
    bool IsPropertyStored(const QString& Property) const override;

    // --- focus and drawing
    bool Focused() const;
    bool CanFocus() const;
    void SetFocus();
    void Invalidate();
    void Repaint();

    // Fires OnClick with this control as sender.
    virtual void Click();
    TNotifyEvent OnClick;

protected:
    // For subclasses built on their own widget; the control takes ownership of it.
    TControl(TComponent* AOwner, QWidget* AWidget);

    virtual void EnabledChanged();
    virtual void FontChanged();
    virtual void ColorChanged();
    virtual void TextChanged() {}
    virtual void MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    virtual void MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    virtual void MouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift, int X, int Y);
    virtual void MouseEnter() {}
    virtual void MouseLeave() {}
    virtual void Paint() {}
    // The widget was resized by Qt (a top-level window, a splitter); the bounds follow.
    virtual void WidgetResized();
    // Where the widget goes for the control's bounds, and back (a form's window is its
    // client area, without the frame).
    virtual QRect WidgetGeometry() const { return BoundsRect(); }
    virtual QRect BoundsFromWidget() const;
    // A top-level window shows itself when Visible; other controls only inside a parent.
    virtual bool IsWindowControl() const { return false; }
    // Whether the control takes the focus at all; TabStop then decides Tab versus click.
    virtual bool CanTakeFocus() const { return false; }
    void ApplyFocusPolicy();
    // Deletes the widget now. Subclasses whose widget signals reach their own members
    // call it first thing in their destructor.
    void ReleaseWidget();

    // Controls that draw themselves get Paint() calls and a Canvas() during them.
    void SetCustomPaint(bool Value) { FCustomPaint = Value; }
    QPainter* Canvas() const { return FCanvas; }
    // Fills the widget background with Color (panels, forms).
    void SetFillsBackground(bool Value);

    bool eventFilter(QObject* Watched, QEvent* Event) override;
    // Re-links the tab chain of the child controls by TabOrder (recursively).
    void UpdateTabOrder();
    // The tool tip the widget shows: the short part of Hint ("short|long") when hints
    // are shown. A control that has more to say overrides it and calls ApplyToolTip
    // when that changes.
    virtual QString ToolTipText() const;
    void ApplyToolTip();

private:
    void Init();
    void ApplyGeometry();
    void ApplyVisible();
    void ApplyFont();
    void ApplyColor();
    void ApplyBiDi();
    void ParentFontChanged();
    void ParentColorChanged();
    void ParentShowHintChanged();
    void ParentBiDiChanged();
    void RequestAlign();
    void InsertControl(TControl* C);
    void RemoveControl(TControl* C);
    bool AlignLocked() const;

    QPointer<QWidget> FWidget;
    TControl* FParent = nullptr;
    std::vector<TControl*> FControls;
    int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
    TAlign FAlign = alNone;
    QString FCaption;
    bool FEnabled = true;
    bool FVisible = true;
    QString FHint;
    bool FShowHint = false;
    bool FParentShowHint = true;
    TCursor FCursor = Graphics::crDefault;
    int FTabOrder = -1;
    bool FTabStop = false;
    TColor FColor = Graphics::clBtnFace;
    bool FParentColor = false;
    TFont* FFont = nullptr;
    bool FParentFont = true;
    bool FFontFromParent = false;
    TBiDiMode FBiDiMode = bdLeftToRight;
    bool FParentBiDiMode = true;
    TControlStyle FControlStyle = TControlStyle(csCaptureMouse | csClickEvents | csSetCaption);
    bool FCustomPaint = false;
    bool FFillsBackground = false;
    bool FAligning = false;
    bool FSettingGeometry = false;
    QPainter* FCanvas = nullptr;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TControl::TControlStyle)
