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

void TMenuItem::SetVisible(bool Value) {
    FVisible = Value;
    FAction->setVisible(Value);
}

void TMenuItem::Click() {
    if (!FEnabled) return;
    OnClick(this);
}
