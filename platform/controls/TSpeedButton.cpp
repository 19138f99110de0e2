/*
 * Runs a push button that is painted by hand and offers it to assistive tools. The mouse methods
 * keep two flags, FPressed and FMouseOver; together they decide whether the button is drawn down
 * and whether a release clicks. SetPressed() also watches the button's window during a press, so
 * that eventFilter() can end a press whose release will not come. Paint() builds its picture from
 * these flags, the glyph part for the current state and the caption.
 */
#include "platform/controls/TSpeedButton.h"

#include "platform/controls/TApplication.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <mutex>

namespace {

// Name of the dynamic property that leads from the plain widget back to its button: the
// constructor sets it and the accessibility factory reads it.
constexpr char kButtonProperty[] = "speedButton";

// What assistive tools (a screen reader, through the desktop's accessibility bus) see
// of a speed button: a push button with the widget's accessible name and description,
// disabled when the button is, pressed while drawn pressed, and a press action that
// clicks it as the mouse would.
class TSpeedButtonAccessible : public QAccessibleWidget {
public:
    TSpeedButtonAccessible(QWidget* W, TSpeedButton* B)
        : QAccessibleWidget(W, QAccessible::Button), FButton(B) {}

    QString text(QAccessible::Text T) const override {
        const QString own = QAccessibleWidget::text(T);
        if (T == QAccessible::Name && own.isEmpty() && FButton)
            return FButton->Caption(); // no name given: the caption names it
        return own;
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        // Needs both a held button and the pointer over it, so dragging off the button reports it
        // as not pressed.
        s.pressed = FButton && FButton->IsDrawnPressed();
        return s;
    }
    QStringList actionNames() const override {
        return widget()->isEnabled() ? QStringList{pressAction()} : QStringList{};
    }
    // Other action names, a destroyed button and a disabled widget are ignored. Click() is called
    // directly, so no press state is set or drawn.
    void doAction(const QString& Name) override {
        if (Name != pressAction() || !FButton || !widget()->isEnabled()) return;
        TSpeedButton* button = FButton;
        CallGuarded([button] { button->Click(); });
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Turns null when the button is destroyed, which is why the methods test it before use.
    QPointer<TSpeedButton> FButton;
};

// Returns null for objects without the button property, which leaves them to Qt's other factories.
// A missing property yields a null QObject, and qobject_cast passes that null on.
QAccessibleInterface* SpeedButtonAccessible(const QString& ClassName, QObject* Object) {
    if (ClassName != QLatin1String("QWidget") || !Object || !Object->isWidgetType()) return nullptr;
    auto* button = qobject_cast<TSpeedButton*>(Object->property(kButtonProperty).value<QObject*>());
    return button ? new TSpeedButtonAccessible(static_cast<QWidget*>(Object), button) : nullptr;
}

} // namespace

TSpeedButton::TSpeedButton(TComponent* AOwner) : TControl(AOwner) {
    SetCustomPaint(true);
    FGlyph = new TBitmap(this);
    // A change inside the bitmap does not pass through a setter of the button, so this handler is
    // what triggers the redraw.
    FGlyph->OnChange = [this](QObject*) { GlyphChanged(); };
    SetBounds(0, 0, 23, 22);
    Widget()->setAttribute(Qt::WA_Hover);
    Widget()->setProperty(kButtonProperty, QVariant::fromValue<QObject*>(this));
    // The factory list belongs to the whole process, so the first button constructed installs the
    // factory for all later ones.
    static std::once_flag accessible;
    std::call_once(accessible, [] { QAccessible::installFactory(SpeedButtonAccessible); });
}

TSpeedButton::~TSpeedButton() {
    Destroying();
    SetPressed(false);
}

void TSpeedButton::SetFlat(bool Value) {
    if (Value == FFlat) return;
    FFlat = Value;
    Invalidate();
}

void TSpeedButton::SetLayout(TButtonLayout Value) {
    if (Value == FLayout) return;
    FLayout = Value;
    Invalidate();
}

void TSpeedButton::SetMargin(int Value) {
    // -1 is a valid value here, meaning centred, so the limit lies below it.
    if (Value == FMargin || Value < -1) return;
    FMargin = Value;
    Invalidate();
}

void TSpeedButton::SetNumGlyphs(int Value) {
    // Clamped before the comparison, so 9 counts as 4 and setting it again changes nothing. The
    // lower limit also keeps the division in GlyphPart() from dividing by zero.
    Value = std::clamp(Value, 1, 4);
    if (Value == FNumGlyphs) return;
    FNumGlyphs = Value;
    Invalidate();
}

void TSpeedButton::SetSpacing(int Value) {
    if (Value == FSpacing) return;
    FSpacing = Value;
    Invalidate();
}

void TSpeedButton::GlyphChanged() {
    Invalidate();
}

void TSpeedButton::TextChanged() {
    Invalidate();
}

void TSpeedButton::EnabledChanged() {
    if (!Enabled()) SetPressed(false);
    TControl::EnabledChanged();
}

void TSpeedButton::SetPressed(bool Value) {
    FPressed = Value;
    // The old filter goes first in every case, so a press never leaves an earlier window watched.
    // FPressWindow is a QPointer and is null if that window has been destroyed.
    if (FPressWindow) FPressWindow->removeEventFilter(this);
    FPressWindow = nullptr;
    if (!Value || !Widget()) return;
    // A button widget that is itself the top-level window has no separate window to watch.
    if (QWidget* Window = Widget()->window(); Window != Widget()) {
        FPressWindow = Window;
        Window->installEventFilter(this);
    }
}

// Qt sends Hide and EnabledChange to the widget also when a parent causes them. EnabledChange
// arrives for enabling too, hence the extra test. WindowBlocked goes to the window, which is why
// SetPressed() puts a filter there.
bool TSpeedButton::EndsPress(QObject* Watched, QEvent* Event) const {
    if (Watched == Widget())
        return Event->type() == QEvent::Hide ||
               (Event->type() == QEvent::EnabledChange && !Widget()->isEnabled());
    return Watched == FPressWindow && Event->type() == QEvent::WindowBlocked;
}

bool TSpeedButton::eventFilter(QObject* Watched, QEvent* Event) {
    if (FPressed && !IsDestroying() && EndsPress(Watched, Event))
        CallGuarded([this] { EndPress(); });
    // Ending the press does not consume the event; the base class still decides its result.
    return TControl::eventFilter(Watched, Event);
}

void TSpeedButton::EndPress() {
    if (!FPressed) return;
    // The state is cleared before PressLost(), so an override sees a released button, and a nested
    // EndPress() returns at once.
    SetPressed(false);
    FMouseOver = false;
    Invalidate();
    PressLost();
}

// --- mouse ----------------------------------------------------------------------

void TSpeedButton::MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) {
    TControl::MouseDown(Button, Shift, X, Y);
    // Enabled() is read after the base call, so a handler run there that disables the button also
    // prevents the press.
    if (Button != Qt::LeftButton || !Enabled()) return;
    SetPressed(true);
    FMouseOver = true;
    Invalidate();
}

void TSpeedButton::MouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift, int X, int Y) {
    TControl::MouseMove(Buttons, Shift, X, Y);
    // While the button is held Qt sends no enter/leave; the position decides.
    const bool over = X >= 0 && X < Width() && Y >= 0 && Y < Height();
    if (over == FMouseOver) return;
    FMouseOver = over;
    Invalidate();
}

void TSpeedButton::MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) {
    TControl::MouseUp(Button, Shift, X, Y);
    // A release without a press that began here, or one whose press was already ended, does not
    // click.
    if (Button != Qt::LeftButton || !FPressed) return;
    SetPressed(false);
    // Decided from the release position rather than the last move. The right and bottom edges are
    // exclusive: at width 23, X 22 is inside and 23 is outside.
    FMouseOver = X >= 0 && X < Width() && Y >= 0 && Y < Height();
    Invalidate();
    // Comes last, after the press has ended and a repaint is requested, so the click handler finds
    // the button already up.
    if (FMouseOver) Click();
}

void TSpeedButton::MouseEnter() {
    if (FMouseOver) return;
    FMouseOver = true;
    Invalidate();
}

void TSpeedButton::MouseLeave() {
    // During a press MouseMove() decides from the position, so a leave is ignored until the
    // release.
    if (!FMouseOver || FPressed) return;
    FMouseOver = false;
    Invalidate();
}

// --- drawing --------------------------------------------------------------------

QImage TSpeedButton::GlyphPart(int Index) const {
    const QImage& all = FGlyph->Image();
    if (all.isNull()) return {};
    // Example: a 32 pixel wide image with NumGlyphs 2 gives parts of 16, and Index 1 copies
    // columns 16 to 31. A remainder is dropped, and an image narrower than the count gives 0 and
    // thus no glyph.
    const int w = all.width() / FNumGlyphs;
    if (w <= 0) return {};
    // The 32-bit format lets the loop below treat each scan line as an array of QRgb and gives the
    // copy an alpha channel to clear.
    QImage part = all.copy(Index * w, 0, w, all.height()).convertToFormat(QImage::Format_ARGB32);
    if (!all.hasAlphaChannel()) {
        // Images without alpha mark their background with the bottom-left pixel's colour.
        const QRgb key = all.pixel(0, all.height() - 1) | 0xFF000000u;
        for (int y = 0; y < part.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(part.scanLine(y));
            for (int x = 0; x < part.width(); ++x)
                if ((line[x] | 0xFF000000u) == key) line[x] = 0;
        }
    }
    return part;
}

QImage TSpeedButton::CurrentGlyphImage() const {
    if (FGlyph->Empty()) return {};
    if (Enabled()) return GlyphPart(0);
    // The second image, when there is one, is taken as the disabled one.
    if (FNumGlyphs > 1) return GlyphPart(1);
    // No disabled image of its own: a light grey copy of the normal one.
    QImage img = GlyphPart(0);
    const QColor face = Graphics::ColorToQColor(Graphics::clBtnShadow);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const int a = qAlpha(line[x]);
            if (!a) continue;
            // One part the pixel's grey, two parts the shadow colour, which flattens contrast.
            // With a shadow red of 128, black becomes 256 / 3 = 85 and white 511 / 3 = 170. Alpha
            // is kept, so soft edges stay soft.
            const int g = (qGray(line[x]) + 2 * face.red()) / 3;
            line[x] = qRgba(g, g, g, a);
        }
    }
    return img;
}

void TSpeedButton::Paint() {
    QPainter& p = *Canvas();
    const QRect r(0, 0, Width(), Height());
    const bool down = IsDrawnPressed();
    const QColor light = Graphics::ColorToQColor(Graphics::clBtnHighlight);
    const QColor shadow = Graphics::ColorToQColor(Graphics::clBtnShadow);
    const QColor dark = Graphics::ColorToQColor(Graphics::cl3DDkShadow);

    // The second colour is drawn last and so owns the top-right and bottom-left corner pixels.
    auto frame = [&](const QColor& topLeft, const QColor& bottomRight, const QRect& rc) {
        p.setPen(topLeft);
        p.drawLine(rc.left(), rc.bottom(), rc.left(), rc.top());
        p.drawLine(rc.left(), rc.top(), rc.right(), rc.top());
        p.setPen(bottomRight);
        p.drawLine(rc.right(), rc.top(), rc.right(), rc.bottom());
        p.drawLine(rc.right(), rc.bottom(), rc.left(), rc.bottom());
    };

    if (!FFlat) {
        p.fillRect(r, Graphics::ColorToQColor(Color()));
        if (down) {
            frame(dark, light, r);
            frame(shadow, Graphics::ColorToQColor(Graphics::cl3DLight), r.adjusted(1, 1, -1, -1));
        } else {
            frame(light, dark, r);
            frame(Graphics::ColorToQColor(Graphics::cl3DLight), shadow, r.adjusted(1, 1, -1, -1));
        }
    } else if (Enabled() && (down || FMouseOver)) {
        // Flat buttons show their edge only under the mouse.
        if (down)
            frame(shadow, light, r);
        else
            frame(light, shadow, r);
    }

    // Glyph and caption, placed as one block.
    const QImage glyph = CurrentGlyphImage();
    const QSize gs = glyph.isNull() ? QSize(0, 0) : glyph.size();
    p.setFont(Font()->ToQFont());
    const QFontMetrics fm(p.font());
    const QString text = Caption();
    const QSize ts = text.isEmpty() ? QSize(0, 0) : QSize(fm.horizontalAdvance(text), fm.height());
    const bool horizontal = FLayout == blGlyphLeft || FLayout == blGlyphRight;
    int spacing = FSpacing;
    // Spacing separates two things; with the glyph or the caption missing it would push the other
    // off centre.
    if (gs.isEmpty() || ts.isEmpty()) spacing = 0;
    const int client = horizontal ? r.width() : r.height();
    const int total =
        horizontal ? gs.width() + spacing + ts.width() : gs.height() + spacing + ts.height();
    // Example: width 23, a 16 pixel glyph and no caption give (23 - 16 + 1) / 2 = 4. The added 1
    // rounds an odd remainder up.
    const int margin = FMargin == -1 ? (client - total + 1) / 2 : FMargin;

    QPoint gp, tp;
    // Centres both parts across the layout axis; the switch then sets the other coordinate.
    if (horizontal) {
        gp.setY((r.height() - gs.height() + 1) / 2);
        tp.setY((r.height() - ts.height() + 1) / 2);
    } else {
        gp.setX((r.width() - gs.width() + 1) / 2);
        tp.setX((r.width() - ts.width() + 1) / 2);
    }
    switch (FLayout) {
    case blGlyphLeft:
        gp.setX(margin);
        tp.setX(gp.x() + gs.width() + spacing);
        break;
    case blGlyphRight:
        // Here the margin counts from the right edge, and the caption is placed leftwards from the
        // glyph.
        gp.setX(r.width() - margin - gs.width());
        tp.setX(gp.x() - spacing - ts.width());
        break;
    case blGlyphTop:
        gp.setY(margin);
        tp.setY(gp.y() + gs.height() + spacing);
        break;
    case blGlyphBottom:
        gp.setY(r.height() - margin - gs.height());
        tp.setY(gp.y() - spacing - ts.height());
        break;
    }
    // Glyph and caption shift together, so the block seems to sink with the frame.
    if (down) {
        gp += QPoint(1, 1);
        tp += QPoint(1, 1);
    }
    if (!glyph.isNull()) p.drawImage(gp, glyph);
    if (!text.isEmpty()) {
        const QRect tr(tp, ts);
        const int flags = Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
        if (Enabled()) {
            p.setPen(Font()->ToQColor());
            p.drawText(tr, flags, text);
        } else {
            // An etched look: the light copy, one pixel down and right, must come first so that
            // the shadow-coloured text lies over it.
            p.setPen(light);
            p.drawText(tr.translated(1, 1), flags, text);
            p.setPen(shadow);
            p.drawText(tr, flags, text);
        }
    }
}
