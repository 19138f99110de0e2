#include "platform/controls/TControl.h"

#include "platform/controls/TApplication.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <climits>
#include <stdexcept>

TControl::TControl(TComponent* AOwner) : TComponent(AOwner), FWidget(new QWidget) {
    Init();
}

TControl::TControl(TComponent* AOwner, QWidget* AWidget) : TComponent(AOwner), FWidget(AWidget) {
    Init();
}

void TControl::Init() {
    RegisterEvent(QStringLiteral("OnClick"), &OnClick);
    FFont = new TFont(this);
    FFont->OnChange = [this](QObject*) {
        if (!FFontFromParent) FParentFont = false;
        ApplyFont();
        FontChanged();
        for (TControl* C : FControls)
            C->ParentFontChanged();
    };
    FWidget->installEventFilter(this);
    FWidget->setFocusPolicy(Qt::NoFocus);
    ApplyFont();
}

TControl::~TControl() {
    Destroying();
    ReleaseWidget();
    if (FParent) FParent->RemoveControl(this);
    FParent = nullptr;
}

void TControl::ReleaseWidget() {
    // Children stay alive (their owner frees them); their widgets must not go down
    // with ours.
    for (TControl* C : std::vector<TControl*>(FControls)) {
        C->FParent = nullptr;
        if (C->FWidget) C->FWidget->setParent(nullptr);
    }
    FControls.clear();
    if (FWidget) {
        FWidget->removeEventFilter(this);
        delete FWidget.data();
    }
}

// --- parent and children ---------------------------------------------------------

void TControl::SetParent(TControl* AParent) {
    if (AParent == FParent) return;
    for (TControl* p = AParent; p; p = p->FParent)
        if (p == this)
            throw std::runtime_error(
                QStringLiteral("Control %1 cannot be its own parent").arg(Name()).toStdString());
    TControl* old = FParent;
    if (old) old->RemoveControl(this);
    FParent = AParent;
    if (!FWidget) return;
    if (FParent) {
        FParent->InsertControl(this);
        FWidget->setParent(FParent->ContainerWidget());
        ApplyGeometry();
        ParentFontChanged();
        ParentColorChanged();
        ParentBiDiChanged();
        ApplyToolTip();
        ApplyVisible();
        FParent->RequestAlign();
    } else {
        FWidget->setParent(nullptr);
    }
    if (old) old->RequestAlign();
}

void TControl::SetParentComponent(TComponent* Value) {
    if (!Value) {
        SetParent(nullptr);
        return;
    }
    if (auto* C = qobject_cast<TControl*>(Value)) SetParent(C);
}

void TControl::InsertControl(TControl* C) {
    FControls.push_back(C);
}

void TControl::RemoveControl(TControl* C) {
    std::erase(FControls, C);
}

// --- geometry and alignment ------------------------------------------------------

namespace {

// A size whose rectangle's own width (right - left + 1) is an int.
int FittingSize(int Size) {
    return std::max(Size, INT_MIN + 1);
}

} // namespace

int TControl::FittingPosition(int Pos, int Size) {
    const qint64 low = std::max<qint64>(INT_MIN, qint64(INT_MIN) + 1 - Size);
    const qint64 high = std::min<qint64>(INT_MAX, qint64(INT_MAX) + 1 - Size);
    return int(std::clamp<qint64>(Pos, low, high));
}

QRect TControl::BoundsRect() const {
    return QRect(FittingPosition(FLeft, FWidth), FittingPosition(FTop, FHeight), FWidth, FHeight);
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // The position is kept as given, whatever the size read before or after it:
    // what is stored reads back the same in any order. Only the rectangle moves in.
    AWidth = FittingSize(AWidth);
    AHeight = FittingSize(AHeight);
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
    const bool resized = AWidth != FWidth || AHeight != FHeight;
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    ApplyGeometry();
    // A control moved by its parent's alignment must not start another one.
    if (FParent && FAlign != alNone && !FParent->FAligning) FParent->RequestAlign();
    if (resized) RequestAlign();
}

void TControl::ApplyGeometry() {
    if (!FWidget) return;
    const QRect g = WidgetGeometry();
    FSettingGeometry = true;
    FWidget->setGeometry(g.x(), g.y(), std::max(0, g.width()), std::max(0, g.height()));
    FSettingGeometry = false;
}

QRect TControl::BoundsFromWidget() const {
    return FWidget ? FWidget->geometry() : BoundsRect();
}

void TControl::WidgetResized() {
    const QRect b = BoundsFromWidget();
    if (b == BoundsRect()) return;
    FLeft = b.x();
    FTop = b.y();
    FWidth = b.width();
    FHeight = b.height();
    RequestAlign();
}

void TControl::SetAlign(TAlign Value) {
    if (Value == FAlign) return;
    FAlign = Value;
    if (FParent) FParent->RequestAlign();
}

bool TControl::AlignLocked() const {
    return IsLoading() || IsDestroying() || (Owner() && Owner()->IsLoading());
}

void TControl::RequestAlign() {
    if (AlignLocked()) return;
    Realign();
}

void TControl::Realign() {
    if (FAligning || FControls.empty()) return;
    FAligning = true;
    QRect r = ClientRect();
    auto collect = [this](TAlign A) {
        std::vector<TControl*> list;
        for (TControl* C : FControls)
            if (C->FAlign == A && C->FVisible) list.push_back(C);
        // The stored positions give the order in which controls stack against an edge.
        std::stable_sort(list.begin(), list.end(), [A](const TControl* a, const TControl* b) {
            switch (A) {
            case alTop:
                return a->FTop < b->FTop;
            case alBottom:
                return a->BoundsRect().bottom() > b->BoundsRect().bottom();
            case alLeft:
                return a->FLeft < b->FLeft;
            case alRight:
                return a->BoundsRect().right() > b->BoundsRect().right();
            default:
                return false;
            }
        });
        return list;
    };
    try {
        for (TControl* C : collect(alTop)) {
            C->SetBounds(r.left(), r.top(), r.width(), C->FHeight);
            r.setTop(r.top() + C->FHeight);
        }
        for (TControl* C : collect(alBottom)) {
            C->SetBounds(r.left(), r.bottom() + 1 - C->FHeight, r.width(), C->FHeight);
            r.setBottom(r.bottom() - C->FHeight);
        }
        for (TControl* C : collect(alLeft)) {
            C->SetBounds(r.left(), r.top(), C->FWidth, std::max(0, r.height()));
            r.setLeft(r.left() + C->FWidth);
        }
        for (TControl* C : collect(alRight)) {
            C->SetBounds(r.right() + 1 - C->FWidth, r.top(), C->FWidth, std::max(0, r.height()));
            r.setRight(r.right() - C->FWidth);
        }
        for (TControl* C : collect(alClient))
            C->SetBounds(r.left(), r.top(), std::max(0, r.width()), std::max(0, r.height()));
    } catch (...) {
        FAligning = false;
        throw;
    }
    FAligning = false;
}

// --- published state ------------------------------------------------------------

void TControl::SetCaption(const QString& Value) {
    if (Value == FCaption) return;
    FCaption = Value;
    TextChanged();
    Invalidate();
}

void TControl::SetName(const QString& NewName) {
    const QString old = Name();
    const bool follow = FControlStyle.testFlag(csSetCaption) && !IsLoading() && !IsReading() &&
                        !(Owner() && Owner()->IsLoading()) && FCaption == old;
    TComponent::SetName(NewName);
    if (follow) SetCaption(NewName);
}

void TControl::SetEnabled(bool Value) {
    if (Value == FEnabled) return;
    FEnabled = Value;
    if (FWidget) FWidget->setEnabled(Value);
    EnabledChanged();
}

void TControl::EnabledChanged() {
    Invalidate();
}

void TControl::SetVisible(bool Value) {
    if (Value == FVisible) return;
    FVisible = Value;
    ApplyVisible();
    if (FParent && FAlign != alNone) FParent->RequestAlign();
}

void TControl::ApplyVisible() {
    if (!FWidget) return;
    // A parentless widget is a window: only a form may show one.
    if (FWidget->parentWidget() || IsWindowControl())
        FWidget->setVisible(FVisible);
    else if (!FVisible)
        FWidget->hide();
}

void TControl::SetHint(const QString& Value) {
    if (Value == FHint) return;
    FHint = Value;
    ApplyToolTip();
}

void TControl::SetShowHint(bool Value) {
    FParentShowHint = false;
    if (Value == FShowHint) {
        ApplyToolTip();
        return;
    }
    FShowHint = Value;
    ApplyToolTip();
    for (TControl* C : FControls)
        C->ParentShowHintChanged();
}

void TControl::SetParentShowHint(bool Value) {
    if (Value == FParentShowHint) return;
    FParentShowHint = Value;
    ParentShowHintChanged();
}

bool TControl::EffectiveShowHint() const {
    if (FParentShowHint && FParent) return FParent->EffectiveShowHint();
    return FShowHint;
}

void TControl::ParentShowHintChanged() {
    ApplyToolTip();
    for (TControl* C : FControls)
        if (C->FParentShowHint) C->ParentShowHintChanged();
}

QString TControl::ToolTipText() const {
    // "short|long": the tool tip is the short part.
    return EffectiveShowHint() ? FHint.section(QLatin1Char('|'), 0, 0) : QString();
}

void TControl::ApplyToolTip() {
    if (!FWidget) return;
    FWidget->setToolTip(ToolTipText());
}

void TControl::SetCursor(TCursor Value) {
    FCursor = Value;
    if (!FWidget) return;
    if (Value == Graphics::crDefault)
        FWidget->unsetCursor();
    else
        FWidget->setCursor(QCursor(Graphics::CursorToShape(Value)));
}

void TControl::SetTabOrder(int Value) {
    if (Value == FTabOrder) return;
    FTabOrder = Value;
    if (AlignLocked()) return;
    TControl* top = this;
    while (top->FParent)
        top = top->FParent;
    top->UpdateTabOrder();
}

void TControl::SetTabStop(bool Value) {
    FTabStop = Value;
    ApplyFocusPolicy();
}

void TControl::ApplyFocusPolicy() {
    if (!FWidget) return;
    if (!CanTakeFocus())
        FWidget->setFocusPolicy(Qt::NoFocus);
    else
        FWidget->setFocusPolicy(FTabStop ? Qt::StrongFocus : Qt::ClickFocus);
}

void TControl::UpdateTabOrder() {
    std::vector<QWidget*> chain;
    auto visit = [&chain](auto&& self, const TControl* Parent) -> void {
        std::vector<TControl*> kids = Parent->FControls;
        std::stable_sort(kids.begin(), kids.end(), [](const TControl* a, const TControl* b) {
            return a->FTabOrder < b->FTabOrder;
        });
        for (TControl* C : kids) {
            if (C->FWidget && (C->FWidget->focusPolicy() & Qt::TabFocus))
                chain.push_back(C->FWidget);
            self(self, C);
        }
    };
    visit(visit, this);
    for (size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void TControl::SetColor(TColor Value) {
    FParentColor = false;
    if (Value == FColor) return;
    FColor = Value;
    ApplyColor();
    ColorChanged();
    for (TControl* C : FControls)
        if (C->FParentColor) C->ParentColorChanged();
}

void TControl::SetParentColor(bool Value) {
    if (Value == FParentColor) return;
    FParentColor = Value;
    ParentColorChanged();
}

void TControl::ParentColorChanged() {
    if (!FParentColor || !FParent || FParent->FColor == FColor) return;
    FColor = FParent->FColor;
    ApplyColor();
    ColorChanged();
    for (TControl* C : FControls)
        if (C->FParentColor) C->ParentColorChanged();
}

void TControl::ColorChanged() {
    Invalidate();
}

void TControl::SetFillsBackground(bool Value) {
    FFillsBackground = Value;
    ApplyColor();
}

void TControl::ApplyColor() {
    if (!FWidget || !FFillsBackground) return;
    QPalette p = FWidget->palette();
    p.setColor(QPalette::Window, Graphics::ColorToQColor(FColor));
    FWidget->setPalette(p);
    FWidget->setAutoFillBackground(true);
}

void TControl::SetParentFont(bool Value) {
    if (Value == FParentFont) return;
    FParentFont = Value;
    ParentFontChanged();
}

void TControl::ParentFontChanged() {
    if (!FParentFont || !FParent) return;
    FFontFromParent = true;
    FFont->Assign(FParent->FFont); // fires OnChange only when it differs
    FFontFromParent = false;
}

void TControl::ApplyFont() {
    if (!FWidget) return;
    FWidget->setFont(FFont->ToQFont());
    QPalette p = FWidget->palette();
    const QColor c = FFont->ToQColor();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    p.setColor(QPalette::ButtonText, c);
    FWidget->setPalette(p);
}

void TControl::FontChanged() {
    Invalidate();
}

void TControl::SetBiDiMode(TBiDiMode Value) {
    FParentBiDiMode = false;
    if (Value == FBiDiMode) return;
    FBiDiMode = Value;
    ApplyBiDi();
    for (TControl* C : FControls)
        if (C->FParentBiDiMode) C->ParentBiDiChanged();
}

void TControl::SetParentBiDiMode(bool Value) {
    if (Value == FParentBiDiMode) return;
    FParentBiDiMode = Value;
    ParentBiDiChanged();
}

void TControl::ParentBiDiChanged() {
    if (!FParentBiDiMode || !FParent || FParent->FBiDiMode == FBiDiMode) return;
    FBiDiMode = FParent->FBiDiMode;
    ApplyBiDi();
    for (TControl* C : FControls)
        if (C->FParentBiDiMode) C->ParentBiDiChanged();
}

void TControl::ApplyBiDi() {
    if (FWidget)
        FWidget->setLayoutDirection(FBiDiMode == bdLeftToRight ? Qt::LeftToRight : Qt::RightToLeft);
}

bool TControl::IsPropertyStored(const QString& Property) const {
    if (Property == QLatin1String("Font")) return !FParentFont;
    if (Property == QLatin1String("Color")) return !FParentColor;
    if (Property == QLatin1String("ShowHint")) return !FParentShowHint;
    if (Property == QLatin1String("BiDiMode")) return !FParentBiDiMode;
    return TComponent::IsPropertyStored(Property);
}

void TControl::Loaded() {
    TComponent::Loaded();
    if (FParent) FParent->RequestAlign();
    RequestAlign();
}

// --- focus, drawing, events ------------------------------------------------------

bool TControl::Focused() const {
    return FWidget && FWidget->hasFocus();
}

bool TControl::CanFocus() const {
    if (!FWidget || FWidget->focusPolicy() == Qt::NoFocus) return false;
    for (const TControl* c = this; c; c = c->FParent)
        if (!c->FEnabled || !c->FVisible) return false;
    return true;
}

void TControl::SetFocus() {
    if (FWidget) FWidget->setFocus(Qt::OtherFocusReason);
}

void TControl::Invalidate() {
    if (FWidget) FWidget->update();
}

void TControl::Repaint() {
    if (FWidget) FWidget->repaint();
}

void TControl::Click() {
    OnClick(this);
}

void TControl::MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int, int) {}
void TControl::MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int, int) {}
void TControl::MouseMove(Qt::MouseButtons, Qt::KeyboardModifiers, int, int) {}

bool TControl::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched != FWidget || IsDestroying()) return false;
    // A handler may free this control (a click that closes its form): its widget goes
    // with it, and the event must not go on to the freed widget.
    const QPointer<QWidget> Target = FWidget;
    switch (Event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        if (!FWidget->isEnabled()) break;
        auto* me = static_cast<QMouseEvent*>(Event);
        const QPoint p = me->position().toPoint();
        CallGuarded([&] { MouseDown(me->button(), me->modifiers(), p.x(), p.y()); });
        break;
    }
    case QEvent::MouseButtonRelease: {
        if (!FWidget->isEnabled()) break;
        auto* me = static_cast<QMouseEvent*>(Event);
        const QPoint p = me->position().toPoint();
        CallGuarded([&] { MouseUp(me->button(), me->modifiers(), p.x(), p.y()); });
        break;
    }
    case QEvent::MouseMove: {
        if (!FWidget->isEnabled()) break;
        auto* me = static_cast<QMouseEvent*>(Event);
        const QPoint p = me->position().toPoint();
        CallGuarded([&] { MouseMove(me->buttons(), me->modifiers(), p.x(), p.y()); });
        break;
    }
    case QEvent::Enter:
        CallGuarded([this] { MouseEnter(); });
        break;
    case QEvent::Leave:
        CallGuarded([this] { MouseLeave(); });
        break;
    case QEvent::Resize:
    case QEvent::Move:
        if (!FSettingGeometry) CallGuarded([this] { WidgetResized(); });
        break;
    case QEvent::Paint:
        if (FCustomPaint) {
            QPainter painter(FWidget);
            FCanvas = &painter;
            CallGuarded([this] { Paint(); });
            FCanvas = nullptr;
            return true;
        }
        break;
    default:
        break;
    }
    return !Target;
}
