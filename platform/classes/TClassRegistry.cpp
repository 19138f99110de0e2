/*
 * Keeps one hash from lower-cased class name to meta-object and factory, and creates components
 * from it. Registration checks the class before it touches the hash, so a refused class leaves the
 * earlier entries as they were. Both ways of creating look up the entry and call its factory.
 */
#include "platform/classes/TClassRegistry.h"

#include <QHash>

#include <stdexcept>

namespace {

struct Entry {
    const QMetaObject* Class = nullptr;
    TClassRegistry::Factory Create;
};

// Built on first use, so a registration made while static objects are still being initialised
// finds it ready.
QHash<QString, Entry>& Classes() {
    static QHash<QString, Entry> classes;
    return classes;
}

QString Key(const QString& ClassName) {
    return ClassName.toLower();
}

} // namespace

void TClassRegistry::Register(const QMetaObject& Class, Factory Create) {
    if (!Class.inherits(&TComponent::staticMetaObject))
        throw std::runtime_error(QStringLiteral("Class %1 is not a component")
                                     .arg(QString::fromLatin1(Class.className()))
                                     .toStdString());
    Classes().insert(Key(QString::fromLatin1(Class.className())), Entry{&Class, std::move(Create)});
}

void TClassRegistry::Register(const QMetaObject& Class) {
    const QString name = QString::fromLatin1(Class.className());
    const QByteArray signature = QByteArray(Class.className()) + "(TComponent*)";
    // The text must match the meta-object's normalised signature exactly: for a class TPanel it is
    // "TPanel(TComponent*)", and -1 means that no invokable constructor has that form.
    if (Class.indexOfConstructor(signature.constData()) < 0)
        throw std::runtime_error(
            QStringLiteral("Class %1 has no invokable constructor taking its owner")
                .arg(name)
                .toStdString());
    const QMetaObject* cls = &Class;
    Register(Class, [cls](TComponent* AOwner) -> TComponent* {
        QObject* made = cls->newInstance(Q_ARG(TComponent*, AOwner));
        return qobject_cast<TComponent*>(made);
    });
}

const QMetaObject* TClassRegistry::Find(const QString& ClassName) {
    auto it = Classes().constFind(Key(ClassName));
    return it == Classes().constEnd() ? nullptr : it->Class;
}

TComponent* TClassRegistry::Create(const QString& ClassName, TComponent* AOwner) {
    auto it = Classes().constFind(Key(ClassName));
    if (it == Classes().constEnd()) return nullptr;
    // Copy the factory: a constructor may register further classes.
    Factory create = it->Create;
    return create(AOwner);
}

TComponent* TClassRegistry::Create(const QMetaObject& Class, TComponent* AOwner) {
    auto it = Classes().constFind(Key(QString::fromLatin1(Class.className())));
    // The address decides, not the name: two classes whose names differ only in case share one
    // key, and the one registered earlier gets nullptr here.
    if (it == Classes().constEnd() || it->Class != &Class) return nullptr;
    Factory create = it->Create;
    return create(AOwner);
}

void TClassRegistry::Unregister(const QString& ClassName) {
    Classes().remove(Key(ClassName));
}
