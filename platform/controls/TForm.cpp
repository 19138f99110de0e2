#include "platform/controls/TForm.h"

#include "platform/classes/FormReader.h"
#include "platform/controls/TApplication.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <climits>

namespace {

void RealignTree(TControl* C) {
    C->Realign();
    for (int i = 0; i < C->ControlCount(); ++i)
        RealignTree(C->Controls(i));
}

} // namespace

TForm::TForm(TComponent* AOwner) : TControl(AOwner, new QWidget) {
    SetFillsBackground(true);
    SetColor(Graphics::clBtnFace);
    SetVisible(false);
    SetBounds(0, 0, 320 + FrameWidth, 240 + FrameHeight);
}

TForm::~TForm() {
    Destroying();
    // The components go first: they still refer to the window's widgets.
    DestroyComponents();
}

QRect TForm::ClientRect() const {
    return QRect(0, 0, std::max(0, Width() - FrameWidth), std::max(0, Height() - FrameHeight));
}

void TForm::SetClientWidth(int Value) {
    SetWidth(std::min(Value, INT_MAX - FrameWidth) + FrameWidth);
}

void TForm::SetClientHeight(int Value) {
    SetHeight(std::min(Value, INT_MAX - FrameHeight) + FrameHeight);
}

void TForm::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // A window is never smaller than its frame: the client area is then empty, and
    // the stored client size reads back to the same window.
    TControl::SetBounds(ALeft, ATop, std::max(AWidth, FrameWidth), std::max(AHeight, FrameHeight));
}

QRect TForm::WidgetGeometry() const {
    const QRect c = ClientRect();
    // The client area is no wider than the window, so the window's fitted place
    // keeps its edges within int too.
    const QRect b = BoundsRect();
    return QRect(b.left(), b.top(), c.width(), c.height());
}

QRect TForm::BoundsFromWidget() const {
    const QWidget* w = Widget();
    if (!w) return BoundsRect();
    return QRect(w->x(), w->y(), w->width() + FrameWidth, w->height() + FrameHeight);
}

void TForm::TextChanged() {
    if (Widget()) Widget()->setWindowTitle(Caption());
}

void TForm::Loaded() {
    TControl::Loaded();
    RealignTree(this);
    UpdateTabOrder();
}

void TForm::ShowForm() {
    QWidget* w = Widget();
    RealignTree(this);
    UpdateTabOrder();
    if (FPosition == poScreenCenter || FPosition == poDesktopCenter ||
        FPosition == poMainFormCenter || FPosition == poOwnerFormCenter) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect avail = screen->availableGeometry();
            // The outer window (frame included) is centred; Qt places a window by its frame.
            SetBounds(avail.x() + (avail.width() - Width()) / 2,
                      avail.y() + (avail.height() - Height()) / 2, Width(), Height());
            w->move(Left(), Top());
        }
    }
    SetVisible(true);
    w->activateWindow();
    // The first control in tab order takes the focus, as when the window is activated.
    if (!w->focusWidget()) {
        for (QWidget* n = w->nextInFocusChain(); n && n != w; n = n->nextInFocusChain())
            if ((n->focusPolicy() & Qt::TabFocus) && n->isEnabled() && n->isVisibleTo(w)) {
                n->setFocus(Qt::TabFocusReason);
                break;
            }
    }
}

void TForm::Close() {
    if (Widget()) Widget()->close();
}

void TForm::CloseWithoutAsking() {
    FClosingWithoutAsking = true;
    Close();
    FClosingWithoutAsking = false;
}

bool TForm::IsShowing() const {
    return Widget() && Widget()->isVisible();
}

void TForm::WindowClosed() {
    if (Application && Application->MainForm() == this) Application->Terminate();
}

bool TForm::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == Widget() && Event->type() == QEvent::Close && !IsDestroying()) {
        bool mayClose = true;
        if (!FClosingWithoutAsking) CallGuarded([this, &mayClose] { mayClose = CloseQuery(); });
        if (!mayClose) {
            Event->ignore();
            return true;
        }
        CallGuarded([this] { WindowClosed(); });
    }
    return TControl::eventFilter(Watched, Event);
}

void TForm::ReadDescription(const QString& ResourcePath) {
    ReadComponentFile(this, ResourcePath);
}
