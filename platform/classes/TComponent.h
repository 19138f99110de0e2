#pragma once
// A named, owned part of a form: the unit the stored form description creates,
// names and wires together.
//
// Ownership: a component's owner (normally the form) deletes it. Components are
// deleted in reverse creation order when the owner goes. A component that refers to
// a component owned elsewhere asks it for a free notification (FreeNotification) and
// drops the reference in Notification(..., opRemove); a reference is never left
// dangling.
//
// State: csReading while the stored description sets its properties, csLoading from
// its creation by the reader until Loaded() runs, csDesigning while a designer (or a
// test) edits the form, csDestroying from the start of its destruction on.

#include "platform/classes/TEvent.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

class TComponent;

enum class TOperation { opInsert, opRemove };

// Extra stored properties: a component lists them in DefineProperties; the reader
// hands each stored value to the matching reader function and the writer stores the
// value of each whose hasData is true.
class TFiler {
public:
    struct Definition {
        QString name;
        std::function<void(const QVariant&)> read;
        std::function<QVariant()> write;
        bool hasData = true;
    };
    void DefineProperty(const QString& name, std::function<void(const QVariant&)> read,
                        std::function<QVariant()> write, bool hasData) {
        defs.push_back({name, std::move(read), std::move(write), hasData});
    }
    std::vector<Definition> defs;
};

class TComponent : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(int Tag READ Tag WRITE SetTag)
public:
    enum StateFlag {
        csReading = 0x01,
        csLoading = 0x02,
        csDesigning = 0x04,
        csDestroying = 0x08,
    };
    Q_DECLARE_FLAGS(TComponentState, StateFlag)
    Q_FLAG(TComponentState)

    Q_INVOKABLE explicit TComponent(TComponent* AOwner = nullptr);
    ~TComponent() override;

    TComponent* Owner() const { return FOwner; }
    QString Name() const { return FName; }
    // Renames the component; fails (std::runtime_error) when the owner already holds
    // another component of that name, case ignored, or the name is not an identifier.
    virtual void SetName(const QString& NewName);
    int Tag() const { return FTag; }
    void SetTag(int v) { FTag = v; }
    QString ClassName() const;

    int ComponentCount() const { return int(FComponents.size()); }
    TComponent* Components(int Index) const { return FComponents.at(size_t(Index)); }
    // The owned component of that name, case ignored; nullptr when there is none.
    TComponent* FindComponent(const QString& AName) const;

    TComponentState ComponentState() const { return FState; }
    bool IsReading() const { return FState.testFlag(csReading); }
    bool IsLoading() const { return FState.testFlag(csLoading); }
    bool IsDesigning() const { return FState.testFlag(csDesigning); }
    bool IsDestroying() const { return FState.testFlag(csDestroying); }
    // Switches design mode on or off for this component and every component it owns.
    void SetDesigning(bool Value);

    // The reader's protocol: BeginLoading when created from a stored description,
    // SetReading around its property lines, Loaded once every component is read.
    // CancelLoading is the way out of a failed read: it ends both states without the
    // completion of loading.
    void BeginLoading() { FState |= csLoading; }
    void SetReading(bool Value) { FState.setFlag(csReading, Value); }
    void CancelLoading() { FState &= ~TComponentState(csLoading | csReading); }
    // Completion of loading. Overrides call the base first: it ends csLoading.
    virtual void Loaded();

    // The parent in the stored description's nesting (a control's parent control,
    // a field's dataset). The reader hands every component the object it is nested
    // in, the root for top-level ones; a component ignores a parent it cannot take.
    // The default ignores it.
    virtual void SetParentComponent(TComponent* Value);
    virtual TComponent* GetParentComponent() const { return nullptr; }
    // The components that the description nests inside this one, in stored order.
    // The default: the components Root owns whose parent component is this one, and,
    // when this is Root, also those with no parent component; in creation order.
    virtual std::vector<TComponent*> GetChildren(TComponent* Root) const;

    // Extra stored properties and storing rules.
    virtual void DefineProperties(TFiler& Filer);
    virtual bool IsPropertyStored(const QString& Property) const;
    // The value a property is stored against, when it is not a fresh instance's (a
    // property whose fresh value follows process-wide state). Invalid: compare with a
    // fresh instance.
    virtual QVariant StoredDefault(const QString& Property) const;

    // Events that the stored description binds by the root's method name.
    const std::vector<std::pair<QString, TEventBase*>>& Events() const { return FEvents; }
    TEventBase* FindEvent(const QString& AName) const;

    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);

    // Takes C, one of the components this one owns, out of its ownership: C is then
    // owned by no one and freeing it is up to the caller. Every owned component hears
    // of the removal (Notification, opRemove). Does nothing for a C owned elsewhere.
    void RemoveComponent(TComponent* C);

    // Marks the component as being destroyed. Destructors of subclasses call it first
    // so that their own teardown already sees csDestroying.
    void Destroying();
    // Deletes every owned component, newest first. Subclasses whose owned components
    // depend on their own members (a form's window) call it in their destructor.
    void DestroyComponents();

protected:
    virtual void Notification(TComponent* AComponent, TOperation Operation);
    void RegisterEvent(const QString& AName, TEventBase* Event);

private:
    void InsertComponent(TComponent* C);
    void SendRemoval();

    TComponent* FOwner = nullptr;
    QString FName;
    int FTag = 0;
    TComponentState FState;
    std::vector<TComponent*> FComponents;
    std::vector<TComponent*> FFreeNotifies;
    std::vector<std::pair<QString, TEventBase*>> FEvents;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TComponent::TComponentState)
