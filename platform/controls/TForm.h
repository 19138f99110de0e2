#pragma once
// A window and the root of its components: it owns every component of its stored
// description, which its subclass reads in its constructor (ReadDescription). Its
// widget is a top-level window whose size is the client area (ClientWidth ×
// ClientHeight); Width and Height are the outer size with a standard frame.
//
// ShowForm() lays out the controls, links the tab chain, places the window (centred on
// the screen for poScreenCenter) and focuses the first control in tab order. Close()
// hides it, as does the window's close box; closing the application's main form
// ends the event loop. Freeing the form frees its components newest first, then the
// window.

#include "platform/controls/TControl.h"

#include <QString>

class TForm : public TControl {
    Q_OBJECT
    Q_PROPERTY(int ClientWidth READ ClientWidth WRITE SetClientWidth)
    Q_PROPERTY(int ClientHeight READ ClientHeight WRITE SetClientHeight)
    Q_PROPERTY(TPosition Position READ Position WRITE SetPosition)
    Q_PROPERTY(int PixelsPerInch READ PixelsPerInch WRITE SetPixelsPerInch)
    Q_PROPERTY(int TextHeight READ TextHeight WRITE SetTextHeight)
    Q_PROPERTY(bool KeyPreview READ KeyPreview WRITE SetKeyPreview)
    Q_PROPERTY(bool OldCreateOrder READ OldCreateOrder WRITE SetOldCreateOrder)
public:
    enum TPosition {
        poDesigned,
        poDefault,
        poDefaultPosOnly,
        poDefaultSizeOnly,
        poScreenCenter,
        poDesktopCenter,
        poMainFormCenter,
        poOwnerFormCenter,
    };
    Q_ENUM(TPosition)

    // The outer size exceeds the client area by this frame (a standard sizeable window).
    static constexpr int FrameWidth = 8;
    static constexpr int FrameHeight = 34;

    Q_INVOKABLE explicit TForm(TComponent* AOwner = nullptr);
    ~TForm() override;

    QRect ClientRect() const override;
    void SetClientWidth(int Value);
    void SetClientHeight(int Value);
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition Value) { FPosition = Value; }
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int Value) { FPixelsPerInch = Value; }
    int TextHeight() const { return FTextHeight; }
    void SetTextHeight(int Value) { FTextHeight = Value; }
    bool KeyPreview() const { return FKeyPreview; }
    void SetKeyPreview(bool Value) { FKeyPreview = Value; }
    bool OldCreateOrder() const { return FOldCreateOrder; }
    void SetOldCreateOrder(bool Value) { FOldCreateOrder = Value; }

    // Lays out, links the tab chain, places and shows the window.
    void ShowForm();
    // Closes the window unless CloseQuery() says no (the close box asks the same way).
    void Close();
    // Closes the window without asking (the program is being ended from outside).
    void CloseWithoutAsking();
    // Whether the window may close now; a subclass may ask the user. The default: yes.
    virtual bool CloseQuery() { return true; }
    bool IsShowing() const;
    void Loaded() override;

protected:
    // Reads the stored description at ResourcePath (a Qt resource or file path) into
    // this form: creates the components, sets their properties, binds events to this
    // form's invokable methods, completes loading. Failures propagate.
    void ReadDescription(const QString& ResourcePath);
    QRect WidgetGeometry() const override;
    QRect BoundsFromWidget() const override;
    bool IsWindowControl() const override { return true; }
    void TextChanged() override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void WindowClosed();

    TPosition FPosition = poDesigned;
    int FPixelsPerInch = 96;
    int FTextHeight = 13;
    bool FKeyPreview = false;
    bool FOldCreateOrder = false;
    bool FClosingWithoutAsking = false;
};
