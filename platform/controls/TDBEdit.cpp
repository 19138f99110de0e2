#include "platform/controls/TDBEdit.h"

#include "platform/controls/TApplication.h"
#include "platform/controls/TDeferredUpdate.h"
#include "platform/data/FixedText.h"
#include "platform/data/TDataSet.h"
#include "platform/data/TDataSource.h"
#include "platform/data/TField.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolTip>

TDBEdit::TDBEdit(TComponent* AOwner)
    : TControl(AOwner, new QLineEdit),
      FShowValue(new TDeferredUpdate(this, [this] { ShowField(); })) {
    SetColor(Graphics::clWindow);
    SetTabStop(true);
    SetCursor(Graphics::crIBeam);
    SetBounds(0, 0, 121, 21);
    FDataLink.OnDataChange = [this] { FShowValue->Request(); };
    FDataLink.OnActiveChange = [this] { FShowValue->Request(); };
    FDataLink.OnUpdateData = [this] { UpdateData(); };
    FDataLink.OnFocusControl = [this] {
        if (CanFocus()) SetFocus();
    };
    QLineEdit* e = LineEdit();
    e->setFrame(true);
    QObject::connect(e, &QLineEdit::textEdited, this,
                     [this](const QString& t) { CallGuarded([&] { UserEdited(t); }); });
}

TDBEdit::~TDBEdit() {
    Destroying();
    FDataLink.OnDataChange = nullptr;
    FDataLink.OnActiveChange = nullptr;
    FDataLink.OnUpdateData = nullptr;
    FDataLink.OnFocusControl = nullptr;
    ReleaseWidget();
}

QLineEdit* TDBEdit::EditWidget() const {
    FShowValue->Flush();
    return LineEdit();
}

QLineEdit* TDBEdit::LineEdit() const {
    return static_cast<QLineEdit*>(Widget());
}

void TDBEdit::SetDataSource(TDataSource* Value) {
    if (Value == FDataLink.DataSource()) return;
    if (TDataSource* old = FDataLink.DataSource()) RemoveFreeNotification(old);
    FDataLink.SetDataSource(Value);
    if (Value) FreeNotification(Value);
    ShowField();
}

void TDBEdit::SetDataField(const QString& Value) {
    FDataLink.SetFieldName(Value);
    ShowField();
}

void TDBEdit::Notification(TComponent* AComponent, TOperation Operation) {
    TControl::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == FDataLink.DataSource())
        FDataLink.SetDataSource(nullptr);
}

void TDBEdit::SetMaxLength(int Value) {
    FMaxLength = std::max(0, Value);
}

void TDBEdit::SetReadOnly(bool Value) {
    FDataLink.SetReadOnly(Value);
}

void TDBEdit::SetCharCase(TEditCharCase Value) {
    FCharCase = Value;
    ShowField();
}

QString TDBEdit::Cased(const QString& Value) const {
    switch (FCharCase) {
    case ecUpperCase:
        return Value.toUpper();
    case ecLowerCase:
        return Value.toLower();
    case ecNormal:
        break;
    }
    return Value;
}

int TDBEdit::Limit() const {
    if (FMaxLength > 0) return FMaxLength;
    return FDataLink.Field() ? FDataLink.Field()->Size() : 0;
}

int TDBEdit::TextLength(const QString& Text) const {
    return FMaxLength == 0 && FDataLink.Field() ? FDataLink.Field()->TextLength(Text)
                                                : int(Text.size());
}

void TDBEdit::ShowText(const QString& Value, int Cursor) {
    QLineEdit* e = LineEdit();
    FShowValue->Done(); // what is shown now supersedes a value still waiting
    FShowing = true;
    // Laying out a text is most of an edit's cost: an unchanged one is left alone.
    if (e->text() != Value) e->setText(Value);
    Cursor = std::clamp(Cursor, 0, int(Value.size()));
    if (e->cursorPosition() != Cursor || e->hasSelectedText()) e->setCursorPosition(Cursor);
    FShowing = false;
    FAccepted = Value;
}

QString TDBEdit::Text() const {
    FShowValue->Flush();
    return LineEdit() ? LineEdit()->text() : QString();
}

void TDBEdit::SetText(const QString& Value) {
    if (!LineEdit()) return;
    FShowValue->Flush();
    LineEdit()->setText(Value);
    UserEdited(LineEdit()->text());
}

void TDBEdit::ShowField() {
    QLineEdit* e = LineEdit();
    if (!e || IsDestroying()) return;
    const QString value = FDataLink.Field() ? Cased(FDataLink.Field()->AsString()) : QString();
    // From its start, as a value is read: a padded fixed-length value would otherwise
    // show only its blanks.
    ShowText(value, 0);
}

void TDBEdit::UserEdited(const QString& Typed) {
    if (FShowing) return;
    QLineEdit* e = LineEdit();
    QString text = Typed;
    int cursor = e->cursorPosition();
    const int limit = Limit();
    if (limit > 0 && TextLength(text) > limit) {
        // Blanks after the cursor (the padding of a fixed-length value) make room for
        // what was typed; anything longer is refused as a too long text would be.
        const qsizetype padding = TFixedText::PaddingFrom(text, cursor);
        qsizetype end = text.size();
        while (end > padding && TextLength(text.left(end)) > limit)
            --end;
        const qsizetype typed = Typed.size() - FAccepted.size();
        const qsizetype at = cursor - typed; // where the typing went in
        if (TextLength(text.left(end)) > limit && typed > 0 && at >= 0 &&
            Typed.left(at) == FAccepted.left(at) && Typed.mid(cursor) == FAccepted.mid(at) &&
            Typed.mid(cursor).trimmed().isEmpty()) {
            // Typed after the padding, at the end: it follows the visible text instead.
            const qsizetype visible = TFixedText::PaddingFrom(QStringView(Typed).left(at), 0);
            if (visible < at && TextLength(Typed.left(visible) + Typed.mid(at, typed)) <= limit) {
                text = Typed.left(visible) + Typed.mid(at, typed);
                cursor = int(visible + typed);
                end = text.size();
            }
        }
        if (TextLength(text.left(end)) > limit) {
            // Refused as a full edit refuses a key: with the desktop's beep, and in
            // words beside the edit (a beep may not be heard; a paste must not vanish).
            QApplication::beep();
            ShowText(FAccepted, cursor - int(Typed.size() - FAccepted.size()));
            const TField* field = FDataLink.Field();
            QToolTip::showText(
                e->mapToGlobal(QPoint(0, e->height())),
                tr("Not taken: %1 holds no more.").arg(field ? field->DisplayLabel() : Name()), e);
            return;
        }
        text.truncate(end);
    }
    if (!FDataLink.Editing()) {
        // The first change starts an edit; starting it shows the record again, so the
        // user's text is put back afterwards.
        bool editing = false;
        try {
            editing = FDataLink.Field() && FDataLink.Edit();
        } catch (...) {
            FDataLink.Reset();
            FShowValue->Flush();
            throw;
        }
        if (!editing) {
            FDataLink.Reset();
            FShowValue->Flush();
            return;
        }
    }
    ShowText(text, cursor);
    FDataLink.SetModified();
}

void TDBEdit::UpdateData() {
    if (TField* f = FDataLink.Field()) f->SetAsString(Cased(Text()));
}

void TDBEdit::FocusLost() {
    if (!FDataLink.Modified()) return;
    try {
        FDataLink.UpdateRecord();
    } catch (...) {
        // Back into the edit once the focus change that got us here is over.
        if (QLineEdit* e = LineEdit())
            QMetaObject::invokeMethod(
                e,
                [e] {
                    e->setFocus(Qt::OtherFocusReason);
                    e->selectAll();
                },
                Qt::QueuedConnection);
        throw;
    }
}

void TDBEdit::ColorChanged() {
    if (QLineEdit* e = LineEdit()) {
        QPalette p = e->palette();
        p.setColor(QPalette::Base, Graphics::ColorToQColor(Color()));
        e->setPalette(p);
    }
    TControl::ColorChanged();
}

bool TDBEdit::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == Widget() && !IsDestroying()) {
        // Whatever reaches the edit (a key, the focus, a paint) meets the current value.
        FShowValue->Flush();
        if (Event->type() == QEvent::FocusOut) {
            // Another window taking over (a message box) is no leaving of the edit.
            const auto reason = static_cast<QFocusEvent*>(Event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                CallGuarded([this] { FocusLost(); });
        } else if (Event->type() == QEvent::FocusIn) {
            // Selected from the end back to the start: the edit shows the text's start, not
            // the blanks that pad a fixed-length value.
            if (FAutoSelect && LineEdit())
                LineEdit()->setSelection(int(LineEdit()->text().size()),
                                         -int(LineEdit()->text().size()));
        } else if (Event->type() == QEvent::KeyPress) {
            auto* ke = static_cast<QKeyEvent*>(Event);
            if (ke->key() == Qt::Key_Escape && ke->modifiers() == Qt::NoModifier &&
                FDataLink.Modified()) {
                FDataLink.Reset();
                FShowValue->Flush();
                if (LineEdit()) LineEdit()->selectAll();
                return true;
            }
        }
    }
    return TControl::eventFilter(Watched, Event);
}
