#pragma once
// The classes the stored form description may name. The reader creates each nested
// object through this registry by its class name (the meta-object's class name, e.g.
// "TPanel"); the writer uses it to make the fresh instance it compares against.
//
// Registration is process-wide and usually happens once at start-up (or in a test's
// initTestCase). Registering a name again replaces the factory. Look-up ignores case,
// as names in the description do. Single-threaded like the rest of the component model.

#include "platform/classes/TComponent.h"

#include <QMetaObject>
#include <QString>

#include <functional>
#include <initializer_list>
#include <type_traits>

class TClassRegistry {
public:
    using Factory = std::function<TComponent*(TComponent* AOwner)>;

    // Registers Class under its class name with Create as its factory.
    static void Register(const QMetaObject& Class, Factory Create);
    // Registers a class through its Q_INVOKABLE constructor (TComponent* AOwner).
    // Fails (std::runtime_error) when the class is no TComponent or has no such
    // constructor.
    static void Register(const QMetaObject& Class);

    // The registered class of that name, case ignored; nullptr when there is none.
    static const QMetaObject* Find(const QString& ClassName);
    // Creates a component of the named class with that owner; nullptr when the class is
    // not registered. Exceptions of the class's constructor propagate.
    static TComponent* Create(const QString& ClassName, TComponent* AOwner);
    // Creates a component of exactly this registered class; nullptr when it is not.
    static TComponent* Create(const QMetaObject& Class, TComponent* AOwner);
    // Removes a registration (tests use it to provoke an unknown class).
    static void Unregister(const QString& ClassName);
};

template <class T> void RegisterClass() {
    static_assert(std::is_base_of_v<TComponent, T>, "only components can be registered");
    TClassRegistry::Register(T::staticMetaObject,
                             [](TComponent* AOwner) -> TComponent* { return new T(AOwner); });
}

template <class... T> void RegisterClasses() {
    (RegisterClass<T>(), ...);
}

// Registers classes given by their meta-objects, each through its invokable constructor.
inline void RegisterClasses(std::initializer_list<const QMetaObject*> Classes) {
    for (const QMetaObject* C : Classes)
        TClassRegistry::Register(*C);
}
