#pragma once
// A text on a form. With a FocusControl, its accelerator (the character after '&')
// moves the focus there. It refers to the focus control without owning it and forgets
// it when that control is freed.

#include "platform/controls/TControl.h"

class QLabel;

class TLabel : public TControl {
    Q_OBJECT
    Q_PROPERTY(TControl* FocusControl READ FocusControl WRITE SetFocusControl)
    Q_PROPERTY(TAlignment Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(TTextLayout Layout READ Layout WRITE SetLayout)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    Q_PROPERTY(bool ShowAccelChar READ ShowAccelChar WRITE SetShowAccelChar)
public:
    enum TAlignment { taLeftJustify, taRightJustify, taCenter };
    Q_ENUM(TAlignment)
    enum TTextLayout { tlTop, tlCenter, tlBottom };
    Q_ENUM(TTextLayout)

    Q_INVOKABLE explicit TLabel(TComponent* AOwner = nullptr);
    ~TLabel() override;

    TControl* FocusControl() const { return FFocusControl; }
    void SetFocusControl(TControl* Value);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    TTextLayout Layout() const { return FLayout; }
    void SetLayout(TTextLayout Value);
    // Kept as stored: the label's stored size is the laid-out one.
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value) { FAutoSize = Value; }
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    bool ShowAccelChar() const { return FShowAccelChar; }
    void SetShowAccelChar(bool Value);

    QLabel* LabelWidget() const;

protected:
    void TextChanged() override;
    void ColorChanged() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void ApplyAlignment();
    TControl* FFocusControl = nullptr;
    TAlignment FAlignment = taLeftJustify;
    TTextLayout FLayout = tlTop;
    bool FAutoSize = true;
    bool FTransparent = true;
    bool FWordWrap = false;
    bool FShowAccelChar = true;
};
