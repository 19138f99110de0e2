#pragma once
// A bar between two aligned controls that the user drags to resize the control it
// sits against: for a left splitter, the sibling aligned left whose right edge touches
// it (top, bottom and right alike). The resized control never gets smaller than
// MinSize, and neither does the room left for the controls beyond the splitter.
// OnMoved fires after each drag that changed the size.

#include "platform/controls/TControl.h"

#include <algorithm>

class TSplitter : public TControl {
    Q_OBJECT
    Q_PROPERTY(int MinSize READ MinSize WRITE SetMinSize)
    Q_PROPERTY(bool Beveled READ Beveled WRITE SetBeveled)
    Q_PROPERTY(TResizeStyle ResizeStyle READ ResizeStyle WRITE SetResizeStyle)
    Q_PROPERTY(bool AutoSnap READ AutoSnap WRITE SetAutoSnap)
public:
    enum TResizeStyle { rsNone, rsLine, rsUpdate, rsPattern };
    Q_ENUM(TResizeStyle)

    Q_INVOKABLE explicit TSplitter(TComponent* AOwner = nullptr);

    int MinSize() const { return FMinSize; }
    void SetMinSize(int Value) { FMinSize = std::max(1, Value); }
    bool Beveled() const { return FBeveled; }
    void SetBeveled(bool Value);
    // Every style but rsNone resizes live while dragging.
    TResizeStyle ResizeStyle() const { return FResizeStyle; }
    void SetResizeStyle(TResizeStyle Value) { FResizeStyle = Value; }
    // Stored for compatibility; the resized control never snaps shut.
    bool AutoSnap() const { return FAutoSnap; }
    void SetAutoSnap(bool Value) { FAutoSnap = Value; }

    // The sibling this splitter resizes now; nullptr when none touches it.
    TControl* ResizeControl() const;
    // Sets the resized control's size (width or height) as a drag would, within limits.
    void SetSplitSize(int Value);

    TNotifyEvent OnMoved;

protected:
    void MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) override;
    void MouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift, int X, int Y) override;
    void MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) override;
    void Paint() override;

private:
    bool Horizontal() const { return Align() == alLeft || Align() == alRight; }
    int MaxSize(const TControl* Target) const;
    int Along(int X, int Y) const; // the drag coordinate in the parent's space

    int FMinSize = 30;
    bool FBeveled = false;
    TResizeStyle FResizeStyle = rsPattern;
    bool FAutoSnap = true;
    TControl* FDragControl = nullptr;
    int FDownPos = 0;
    int FStartSize = 0;
    bool FMoved = false;
};
