/*
 * Wraps a QLabel as a form control: each look setter stores its value and then pushes it to the
 * widget. The focus control is kept twice, as a plain pointer and as the QLabel's buddy, and both
 * change together.
 */
#include "platform/controls/TLabel.h"

#include <QLabel>

TLabel::TLabel(TComponent* AOwner) : TControl(AOwner, new QLabel) {
    SetParentColor(true);
    SetBounds(0, 0, 65, 17);
    // Without this Qt guesses the format and would render a caption holding HTML tags as rich
    // text.
    LabelWidget()->setTextFormat(Qt::PlainText);
    ApplyAlignment();
}

TLabel::~TLabel() {
    Destroying();
    // Withdraws the free notification from the focus control, which may outlive this label.
    SetFocusControl(nullptr);
}

QLabel* TLabel::LabelWidget() const {
    return static_cast<QLabel*>(Widget());
}

void TLabel::SetFocusControl(TControl* Value) {
    if (Value == FFocusControl) return;
    if (FFocusControl) RemoveFreeNotification(FFocusControl);
    FFocusControl = Value;
    if (Value) FreeNotification(Value);
    if (QLabel* l = LabelWidget()) l->setBuddy(Value ? Value->Widget() : nullptr);
}

void TLabel::Notification(TComponent* AComponent, TOperation Operation) {
    TControl::Notification(AComponent, Operation);
    // The control is being freed, so both references are cleared directly, without going through
    // SetFocusControl.
    if (Operation == TOperation::opRemove && AComponent == FFocusControl) {
        FFocusControl = nullptr;
        if (QLabel* l = LabelWidget()) l->setBuddy(nullptr);
    }
}

void TLabel::SetAlignment(TAlignment Value) {
    FAlignment = Value;
    ApplyAlignment();
}

void TLabel::SetLayout(TTextLayout Value) {
    FLayout = Value;
    ApplyAlignment();
}

void TLabel::SetTransparent(bool Value) {
    FTransparent = Value;
    ColorChanged();
}

void TLabel::SetWordWrap(bool Value) {
    FWordWrap = Value;
    LabelWidget()->setWordWrap(Value);
}

void TLabel::SetShowAccelChar(bool Value) {
    FShowAccelChar = Value;
    TextChanged();
}

// Joins one horizontal and one vertical flag; the last choice of each is the fallback, so taCenter
// with tlBottom gives AlignHCenter | AlignBottom.
void TLabel::ApplyAlignment() {
    Qt::Alignment a = FAlignment == taLeftJustify    ? Qt::AlignLeft
                      : FAlignment == taRightJustify ? Qt::AlignRight
                                                     : Qt::AlignHCenter;
    a |= FLayout == tlTop ? Qt::AlignTop : FLayout == tlCenter ? Qt::AlignVCenter : Qt::AlignBottom;
    LabelWidget()->setAlignment(a);
}

void TLabel::TextChanged() {
    QLabel* l = LabelWidget();
    if (!l) return;
    // '&' marks the accelerator only where the label shows accelerators.
    QString text = Caption();
    if (FShowAccelChar) {
        l->setTextFormat(Qt::PlainText);
        l->setText(text);
    } else {
        l->setText(text.replace(QLatin1Char('&'), QStringLiteral("&&")));
    }
}

void TLabel::ColorChanged() {
    SetFillsBackground(!FTransparent);
    TControl::ColorChanged();
}
