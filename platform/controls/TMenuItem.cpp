/*
 * Keeps a menu command's caption, state and tips in its own fields and mirrors them into a QAction
 * that Qt menus can show. Control runs the other way for a click: the action's triggered signal
 * calls the virtual Click(), so a subclass override is reached from the menu as well as from code.
 */
#include "platform/controls/TMenuItem.h"

#include "platform/controls/TApplication.h"

#include <QAction>

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner), FAction(new QAction(this)) {
    RegisterEvent(QStringLiteral("OnClick"), &OnClick);
    QObject::connect(FAction, &QAction::triggered, this,
                     [this] { CallGuarded([this] { Click(); }); });
}

TMenuItem::~TMenuItem() {
    Destroying();
}

void TMenuItem::SetCaption(const QString& Value) {
    FCaption = Value;
    FAction->setText(Value);
}

void TMenuItem::SetEnabled(bool Value) {
    FEnabled = Value;
    FAction->setEnabled(Value);
}

void TMenuItem::SetHint(const QString& Value) {
    FHint = Value;
    ApplyTips();
}

void TMenuItem::SetDisabledReason(const QString& Value) {
    FDisabledReason = Value;
    ApplyTips();
}

void TMenuItem::ApplyTips() {
    // A disabled command says why where a menu shows its tips; an empty tool tip
    // falls back to the item's text.
    const QString tip = FDisabledReason.isEmpty() ? FHint : FDisabledReason;
    FAction->setStatusTip(tip);
    FAction->setToolTip(tip);
}

void TMenuItem::SetVisible(bool Value) {
    FVisible = Value;
    FAction->setVisible(Value);
}

// A direct call reaches this without passing the action, so the enabled state is tested here too.
// Visibility is not tested.
void TMenuItem::Click() {
    if (!FEnabled) return;
    OnClick(this);
}
