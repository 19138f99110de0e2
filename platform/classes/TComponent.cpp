/*
 * Maintains a tree of owned components and the links between components that refer to each other.
 * FComponents keeps creation order, which lookup, nesting and teardown rely on, while
 * FFreeNotifies records a link on both sides. Destruction marks the component, deletes what it
 * owns, tells its partners and only then leaves its owner.
 */
#include "platform/classes/TComponent.h"

#include <QRegularExpression>

#include <algorithm>
#include <stdexcept>

TComponent::TComponent(TComponent* AOwner) {
    if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
    // The subclass parts are already gone here, so a Notification that reaches this object from
    // now on runs the base version. A subclass that must react to its owned components' removal
    // has to call DestroyComponents in its own destructor.
    Destroying();
    DestroyComponents();
    SendRemoval();
    if (FOwner) FOwner->RemoveComponent(this);
}

void TComponent::Destroying() {
    FState |= csDestroying;
}

void TComponent::DestroyComponents() {
    // Newest first, so each component still finds what it was created after.
    while (!FComponents.empty()) {
        TComponent* C = FComponents.back();
        // Marked before the delete, so that even the most derived destructor of C already sees
        // csDestroying.
        C->Destroying();
        delete C; // removes itself from FComponents
    }
}

QString TComponent::ClassName() const {
    return QString::fromLatin1(metaObject()->className());
}

void TComponent::SetName(const QString& NewName) {
    if (NewName == FName) return;
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!NewName.isEmpty() && !ident.match(NewName).hasMatch())
        throw std::runtime_error(
            QStringLiteral("'%1' is not a valid component name").arg(NewName).toStdString());
    if (FOwner && !NewName.isEmpty()) {
        TComponent* other = FOwner->FindComponent(NewName);
        // The search ignores case, so renaming Button1 to BUTTON1 finds this very component, which
        // is no clash. Empty names skip the check: any number of unnamed components may share an
        // owner.
        if (other && other != this)
            throw std::runtime_error(
                QStringLiteral("A component named %1 already exists").arg(NewName).toStdString());
    }
    // Reached only after the checks passed, so a refused name leaves the old one in place.
    FName = NewName;
    setObjectName(NewName);
}

TComponent* TComponent::FindComponent(const QString& AName) const {
    if (AName.isEmpty()) return nullptr;
    for (TComponent* C : FComponents)
        if (C->FName.compare(AName, Qt::CaseInsensitive) == 0) return C;
    return nullptr;
}

void TComponent::SetDesigning(bool Value) {
    FState.setFlag(csDesigning, Value);
    for (TComponent* C : FComponents)
        C->SetDesigning(Value);
}

void TComponent::Loaded() {
    FState &= ~TComponentState(csLoading);
}

void TComponent::SetParentComponent(TComponent*) {}

std::vector<TComponent*> TComponent::GetChildren(TComponent* Root) const {
    std::vector<TComponent*> children;
    if (!Root) return children;
    for (TComponent* C : Root->FComponents) {
        TComponent* parent = C->GetParentComponent();
        // If Root owns a panel without a parent and a button whose parent is that panel, Root
        // yields the panel and the panel yields the button.
        if (parent == this || (this == Root && parent == nullptr)) children.push_back(C);
    }
    return children;
}

void TComponent::DefineProperties(TFiler&) {}

bool TComponent::IsPropertyStored(const QString&) const {
    return true;
}

QVariant TComponent::StoredDefault(const QString&) const {
    return {};
}

TEventBase* TComponent::FindEvent(const QString& AName) const {
    for (const auto& [name, ev] : FEvents)
        if (name.compare(AName, Qt::CaseInsensitive) == 0) return ev;
    return nullptr;
}

void TComponent::RegisterEvent(const QString& AName, TEventBase* Event) {
    // Only the pointer is kept and nothing here deletes the event, so it must stay valid as long
    // as it can be looked up.
    FEvents.emplace_back(AName, Event);
}

void TComponent::FreeNotification(TComponent* AComponent) {
    if (!AComponent || AComponent == this) return;
    // Each side lists the other, so whichever is destroyed first can tell the one that remains.
    // Asking twice still leaves one entry per side.
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end())
        FFreeNotifies.push_back(AComponent);
    if (std::find(AComponent->FFreeNotifies.begin(), AComponent->FFreeNotifies.end(), this) ==
        AComponent->FFreeNotifies.end())
        AComponent->FFreeNotifies.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
    if (!AComponent) return;
    std::erase(FFreeNotifies, AComponent);
    std::erase(AComponent->FFreeNotifies, this);
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == TOperation::opRemove) std::erase(FFreeNotifies, AComponent);
}

void TComponent::InsertComponent(TComponent* C) {
    C->FOwner = this;
    FComponents.push_back(C);
    // A component added to a form being designed is designed too.
    if (IsDesigning()) C->SetDesigning(true);
}

void TComponent::RemoveComponent(TComponent* C) {
    if (!C || C->FOwner != this) return;
    // C leaves the list before anyone is told, so it does not hear of its own removal and a
    // handler searching by name no longer finds it. A sibling that is also a partner of a
    // destroyed C hears twice, first from SendRemoval, so handlers must bear a repeat.
    std::erase(FComponents, C);
    C->FOwner = nullptr;
    // Everything the owner holds hears of the removal, as do those that asked.
    for (TComponent* Other : std::vector<TComponent*>(FComponents))
        Other->Notification(C, TOperation::opRemove);
    Notification(C, TOperation::opRemove);
}

void TComponent::SendRemoval() {
    // Each partner drops us from its list and forgets any reference it holds.
    std::vector<TComponent*> partners;
    // The list is emptied before the walk: a partner that calls RemoveFreeNotification from its
    // handler then changes the member, not the vector being iterated.
    partners.swap(FFreeNotifies);
    for (TComponent* P : partners) {
        std::erase(P->FFreeNotifies, this);
        P->Notification(this, TOperation::opRemove);
    }
}
