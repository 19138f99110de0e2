/*
 * Builds live components from the text of a form description. The text is first parsed into a tree
 * of objects; a Reader then walks that tree depth first, creating children, setting properties and
 * binding events to methods of the root. A property that refers to a component by name is only
 * noted during the walk and resolved afterwards, so it may name a component described further
 * down. Loaded calls come last, the root's first. If a step of the Reader fails, it deletes the
 * components it created, takes the root out of its loading state and rethrows. The functions at
 * the end differ in where the text comes from and in whether the root is given or created.
 */
#include "platform/classes/FormReader.h"

#include "platform/classes/FormSyntax.h"
#include "platform/classes/PropertyAccess.h"
#include "platform/classes/TClassRegistry.h"
#include "platform/classes/TCollection.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaMethod>
#include <QPointer>

#include <climits>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <vector>

using formprops::Kind;
using formsyntax::Object;
using formsyntax::Property;
using formsyntax::Value;

namespace {

QString ClassOf(const QObject* O) {
    return QString::fromLatin1(O->metaObject()->className());
}

// Matches the bare word in any case; a quoted 'nil' is a String value and does not count.
bool IsNil(const Value& V) {
    return V.kind == Value::Kind::Identifier &&
           V.text.compare(QStringLiteral("nil"), Qt::CaseInsensitive) == 0;
}

// Wording for error messages: words and numbers are shown as they are, the other kinds only by
// what they are, so a long string or binary block never lands in a message.
QString DescribeValue(const Value& V) {
    switch (V.kind) {
    case Value::Kind::Identifier:
        return QStringLiteral("'%1'").arg(V.text);
    case Value::Kind::Integer:
        return QString::number(V.integer);
    case Value::Kind::Float:
        return formsyntax::FormatFloat(V.real);
    case Value::Kind::String:
        return QStringLiteral("a string");
    case Value::Kind::Set:
        return QStringLiteral("a set");
    case Value::Kind::List:
        return QStringLiteral("a list");
    case Value::Kind::Binary:
        return QStringLiteral("binary data");
    case Value::Kind::Collection:
        return QStringLiteral("a collection");
    }
    return {};
}

// Serves one Read: the fixups and filers gathered on the way are not emptied afterwards, so each
// description needs a new Reader.
class Reader {
public:
    Reader(TComponent* Root, const QString& Source) : FRoot(Root), FSource(Source) {}

    // References are resolved before the first Loaded, so a component's Loaded can already use the
    // components its properties refer to. An exception thrown by a Loaded is not turned into a
    // read error; it reaches the caller as it is, after the cleanup.
    void Read(const Object& Top) {
        try {
            ReadRoot(Top);
            ResolveReferences();
            FRoot->Loaded();
            // The weak pointers matter here: a component freed by another one's Loaded is skipped.
            for (const QPointer<TComponent>& C : FCreated)
                if (C) C->Loaded();
        } catch (...) {
            CleanUp();
            throw;
        }
    }

private:
    // A reference waiting for its component. The target is held weakly because code run by later
    // lines may free it before the references are resolved; the line is kept so that a late
    // failure still points at the right place.
    struct Fixup {
        QPointer<QObject> Target;
        QMetaProperty Prop;
        QString Name;
        int Line;
    };

    [[noreturn]] void Fail(int Line, const QString& Detail) const {
        throw EReadError(FSource, Line, Detail);
    }

    // Runs F; a failure of the component's own code becomes a read error at Line.
    template <class F> void Guarded(int Line, const QString& What, F&& Function) {
        try {
            Function();
        } catch (const EReadError&) {
            // EReadError is itself a std::exception, so it has to be caught first; the handler
            // below would otherwise put a second source and line in front of its message.
            throw;
        } catch (const std::exception& e) {
            // Something thrown that is not a std::exception passes through unchanged and is still
            // met by the catch-all in Read.
            Fail(Line, What + QStringLiteral(": ") + QString::fromUtf8(e.what()));
        }
    }

    // Goes backwards through the creation order, so nested components go before the ones they were
    // placed in. One that is already gone reads as null, which delete accepts. Values already
    // written to the root are not restored here.
    void CleanUp() {
        for (auto it = FCreated.rbegin(); it != FCreated.rend(); ++it)
            delete it->data();
        FCreated.clear();
        // This can run before BeginLoading was called, when the description's class does not fit
        // the root, and after reading broke off halfway. CancelLoading has to cope with both.
        FRoot->CancelLoading();
    }

    // The description may name the root's own class or one of its base classes, in any case: a
    // description of a base form reads into a derived form, but not the other way round. This is
    // checked before the root is changed at all.
    void ReadRoot(const Object& Top) {
        bool fits = false;
        for (const QMetaObject* m = FRoot->metaObject(); m && !fits; m = m->superClass())
            fits = Top.className.compare(QString::fromLatin1(m->className()),
                                         Qt::CaseInsensitive) == 0;
        if (!fits)
            Fail(Top.line, QStringLiteral("the description is of a %1, not of a %2")
                               .arg(Top.className, FRoot->ClassName()));
        FRoot->BeginLoading();
        FRoot->SetReading(true);
        if (!Top.name.isEmpty() && Top.name != FRoot->Name())
            Guarded(Top.line, QStringLiteral("cannot name the form %1").arg(Top.name),
                    [&] { FRoot->SetName(Top.name); });
        ReadBody(FRoot, Top);
        // Skipped when ReadBody throws; ending the reading state is then left to CancelLoading in
        // CleanUp.
        FRoot->SetReading(false);
    }

    // The component's own properties come first, in the order of the text, so they are set by the
    // time a child is created and placed in it.
    void ReadBody(TComponent* C, const Object& O) {
        for (const Property& P : O.properties)
            ReadProperty(C, P);
        for (const Object& Child : O.children)
            ReadChild(Child, C);
    }

    // The form owns the new component however deeply it is nested; Parent only says where it is
    // placed. The component is named and placed before its body is read, so property setters
    // already run with a name and a parent.
    void ReadChild(const Object& O, TComponent* Parent) {
        TComponent* C = nullptr;
        Guarded(O.line, QStringLiteral("cannot create a %1").arg(O.className),
                [&] { C = TClassRegistry::Create(O.className, FRoot); });
        if (!C) Fail(O.line, QStringLiteral("unknown class '%1'").arg(O.className));
        // Recorded before the next step that can fail; from here on CleanUp frees it.
        FCreated.emplace_back(C);
        // A class may ignore the owner handed to its constructor. The component is already in
        // FCreated, so refusing it here also deletes it.
        if (C->Owner() != FRoot)
            Fail(
                O.line,
                QStringLiteral("the class %1 did not take the form as its owner").arg(O.className));
        C->BeginLoading();
        if (!O.name.isEmpty())
            Guarded(O.line, QStringLiteral("cannot name the %1").arg(O.className),
                    [&] { C->SetName(O.name); });
        Guarded(O.line, QStringLiteral("cannot place %1 in %2").arg(Label(C), Label(Parent)),
                [&] { C->SetParentComponent(Parent); });
        C->SetReading(true);
        ReadBody(C, O);
        C->SetReading(false);
    }

    // Unnamed components are allowed, so messages fall back to the class name.
    static QString Label(const TComponent* C) {
        return C->Name().isEmpty() ? C->ClassName() : C->Name();
    }

    // A property line of a component: a published property, possibly dotted into its
    // sub-objects, an event, or an extra stored property.
    void ReadProperty(TComponent* C, const Property& P) {
        // The order of the lookups decides a clash of names: a published property hides an event
        // of the same name, and both hide an extra stored property.
        if (P.path.size() == 1) {
            const QString& name = P.path.front();
            const QMetaProperty prop = formprops::Find(C->metaObject(), name);
            if (prop.isValid()) return SetValue(C, prop, P.value, P.line);
            if (TEventBase* ev = C->FindEvent(name)) return BindEvent(C, ev, name, P.value, P.line);
            if (const TFiler::Definition* def = Defined(C, name)) return ReadDefined(C, *def, P);
            Fail(P.line, QStringLiteral("unknown property '%1' of %2").arg(name, C->ClassName()));
        }
        // A dotted path knows only published properties; events and extra stored properties are
        // not looked up below the component itself.
        SetPath(C, P);
    }

    // Font.Name = ...: walks sub-objects, then sets the last property on the last one.
    void SetPath(QObject* Target, const Property& P) {
        QObject* obj = Target;
        // For Font.Name the first pass finds Font, reads the object it points to and steps into
        // it; the second finds Name, the last part, and sets it there.
        for (qsizetype i = 0; i < P.path.size(); ++i) {
            const QMetaProperty prop = formprops::Find(obj->metaObject(), P.path.at(i));
            if (!prop.isValid())
                Fail(P.line, QStringLiteral("unknown property '%1' of %2")
                                 .arg(P.path.join(u'.'), ClassOf(Target)));
            if (i + 1 == P.path.size()) return SetValue(obj, prop, P.value, P.line);
            QObject* sub = formprops::KindOf(prop) == Kind::Object
                               ? formprops::ObjectOf(prop.read(obj))
                               : nullptr;
            // A component or a collection ends the walk although it has properties: a component is
            // filled through its own object block, a collection through its list of items.
            if (!sub || qobject_cast<TComponent*>(sub) || qobject_cast<TCollection*>(sub))
                Fail(P.line, QStringLiteral("'%1' of %2 has no properties of its own")
                                 .arg(P.path.mid(0, i + 1).join(u'.'), ClassOf(Target)));
            obj = sub;
        }
    }

    // It does not return, so the cases in SetValue can end with a call to it and never fall into
    // the next case.
    [[noreturn]] void BadValue(QObject* Target, const QMetaProperty& Prop, const Value& V, int Line,
                               const QString& Wanted) const {
        Fail(Line,
             QStringLiteral("bad value %1 for property '%2' of %3: %4 expected")
                 .arg(DescribeValue(V), QString::fromLatin1(Prop.name()), ClassOf(Target), Wanted));
    }

    // A write fails in two ways: the setter throws, and its text is added to the message, or Qt
    // refuses the value and write returns false, which would go unnoticed without the test.
    void Write(QObject* Target, const QMetaProperty& Prop, const QVariant& V, int Line) {
        const QString what = QStringLiteral("cannot set %1 of %2")
                                 .arg(QString::fromLatin1(Prop.name()), ClassOf(Target));
        bool written = false;
        Guarded(Line, what, [&] { written = Prop.write(Target, V); });
        if (!written) Fail(Line, what);
    }

    void SetValue(QObject* Target, const QMetaProperty& Prop, const Value& V, int Line) {
        const Kind kind = formprops::KindOf(Prop);
        const QMetaType type = Prop.metaType();
        // Comes before the writable test because a collection is filled in place through the
        // pointer the property returns, so its property needs no setter.
        if (kind == Kind::Object) return SetObject(Target, Prop, V, Line);
        if (!Prop.isWritable())
            Fail(Line, QStringLiteral("property '%1' of %2 is read-only")
                           .arg(QString::fromLatin1(Prop.name()), ClassOf(Target)));
        switch (kind) {
        case Kind::Bool: {
            if (V.kind != Value::Kind::Identifier)
                BadValue(Target, Prop, V, Line, QStringLiteral("True or False"));
            if (V.text.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
                return Write(Target, Prop, true, Line);
            if (V.text.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0)
                return Write(Target, Prop, false, Line);
            BadValue(Target, Prop, V, Line, QStringLiteral("True or False"));
        }
        case Kind::Integer: {
            qint64 min = 0, max = 0;
            // The limits follow from the property's own type, so a number that does not fit is
            // refused instead of wrapped: 3000000000 is an error for a 32-bit int.
            formprops::IntegerRange(type, min, max);
            if (V.kind != Value::Kind::Integer || V.integer < min || V.integer > max)
                BadValue(Target, Prop, V, Line,
                         QStringLiteral("an integer from %1 to %2").arg(min).arg(max));
            QVariant v(V.integer);
            v.convert(type);
            return Write(Target, Prop, v, Line);
        }
        case Kind::Float: {
            double d = 0;
            if (V.kind == Value::Kind::Float)
                d = V.real;
            else if (V.kind == Value::Kind::Integer)
                d = double(V.integer);
            else
                BadValue(Target, Prop, V, Line, QStringLiteral("a number"));
            // Narrowing a double beyond float's range, about 3.4e38, would not keep the value:
            // 1e39 is refused here.
            if (type.id() == QMetaType::Float &&
                std::abs(d) > double(std::numeric_limits<float>::max()))
                BadValue(Target, Prop, V, Line,
                         QStringLiteral("a number within the range of float"));
            QVariant v(d);
            v.convert(type);
            return Write(Target, Prop, v, Line);
        }
        case Kind::String:
            if (V.kind != Value::Kind::String)
                BadValue(Target, Prop, V, Line, QStringLiteral("a quoted string"));
            return Write(Target, Prop, V.text, Line);
        case Kind::StringList: {
            if (V.kind != Value::Kind::List)
                BadValue(Target, Prop, V, Line, QStringLiteral("a list of strings ( ... )"));
            QStringList list;
            for (const Value& item : V.items) {
                // The error carries the item's own line, which in a list over several lines may
                // differ from the property's.
                if (item.kind != Value::Kind::String)
                    BadValue(Target, Prop, item, item.line,
                             QStringLiteral("a quoted string in the list"));
                list << item.text;
            }
            return Write(Target, Prop, list, Line);
        }
        case Kind::Bytes:
            if (V.kind == Value::Kind::Binary) return Write(Target, Prop, V.bytes, Line);
            // Text stands for its UTF-8 bytes, so 'é' is written as the two bytes C3 A9.
            if (V.kind == Value::Kind::String) return Write(Target, Prop, V.text.toUtf8(), Line);
            BadValue(Target, Prop, V, Line, QStringLiteral("binary data { ... }"));
        case Kind::Enum: {
            const QMetaEnum e = Prop.enumerator();
            int bits = 0;
            if (V.kind == Value::Kind::Identifier) {
                if (!formprops::KeyValue(e, V.text, bits))
                    BadValue(Target, Prop, V, Line,
                             QStringLiteral("a value of %1").arg(QString::fromLatin1(e.name())));
            } else if (V.kind == Value::Kind::Integer && V.integer >= INT_MIN &&
                       V.integer <= INT_MAX && formprops::EnumHolds(e, V.integer)) {
                // Values without a name are valid too (a colour given as RGB).
                bits = int(V.integer);
            } else {
                BadValue(Target, Prop, V, Line,
                         QStringLiteral("a value of %1").arg(QString::fromLatin1(e.name())));
            }
            return Write(Target, Prop, formprops::EnumVariant(type, bits), Line);
        }
        // The elements' values are combined with OR: elements worth 1 and 4 give 5, a repeated
        // element changes nothing, and an empty set gives 0.
        case Kind::Flags: {
            const QMetaEnum e = Prop.enumerator();
            int bits = 0;
            if (V.kind == Value::Kind::Set) {
                for (const QString& name : V.names) {
                    int bit = 0;
                    if (!formprops::KeyValue(e, name, bit))
                        Fail(Line, QStringLiteral("bad set element '%1' for property '%2' of %3: a "
                                                  "value of %4 expected")
                                       .arg(name, QString::fromLatin1(Prop.name()), ClassOf(Target),
                                            QString::fromLatin1(e.name())));
                    bits |= bit;
                }
            } else if (V.kind == Value::Kind::Integer && V.integer >= INT_MIN &&
                       V.integer <= INT_MAX) {
                bits = int(V.integer); // what the writer stores for bits without names
            } else {
                BadValue(Target, Prop, V, Line, QStringLiteral("a set [ ... ]"));
            }
            return Write(Target, Prop, formprops::EnumVariant(type, bits), Line);
        }
        // A type without a kind of its own can still be stored as text if Qt converts strings to
        // it. canConvert only says that such a conversion exists; the convert below can still
        // refuse this particular text.
        case Kind::Unsupported: {
            if (!QMetaType::canConvert(QMetaType::fromType<QString>(), type))
                Fail(Line, QStringLiteral(
                               "property '%1' of %2 has a type (%3) the description cannot hold")
                               .arg(QString::fromLatin1(Prop.name()), ClassOf(Target),
                                    QString::fromLatin1(type.name())));
            QVariant v(V.text);
            if (V.kind != Value::Kind::String || !v.convert(type))
                BadValue(Target, Prop, V, Line,
                         QStringLiteral("a %1 as a quoted string")
                             .arg(QString::fromLatin1(type.name())));
            return Write(Target, Prop, v, Line);
        }
        // Already dealt with before the switch.
        case Kind::Object:
            break;
        }
    }

    // A QObject pointer property: a collection's items, or a reference to a component,
    // resolved once everything is read.
    void SetObject(QObject* Target, const QMetaProperty& Prop, const Value& V, int Line) {
        const QString prop = QString::fromLatin1(Prop.name());
        if (V.kind == Value::Kind::Collection) {
            // The collection must already exist in the target. A null pointer and an object of
            // another class both end in the error below.
            auto* coll = qobject_cast<TCollection*>(formprops::ObjectOf(Prop.read(Target)));
            if (!coll)
                Fail(Line, QStringLiteral("property '%1' of %2 is not a collection")
                               .arg(prop, ClassOf(Target)));
            return ReadCollection(coll, V);
        }
        if (V.kind != Value::Kind::Identifier)
            BadValue(Target, Prop, V, Line, QStringLiteral("a component name"));
        // SetValue sends objects here before its own writable test, so a reference has to be
        // tested here.
        if (!Prop.isWritable())
            Fail(Line,
                 QStringLiteral("property '%1' of %2 is read-only").arg(prop, ClassOf(Target)));
        // A variant made from the type alone holds that type's default value, for a pointer null.
        // It needs no lookup and is written at once.
        if (IsNil(V)) return Write(Target, Prop, QVariant(Prop.metaType()), Line);
        FFixups.push_back({Target, Prop, V.text, Line});
    }

    // The description's items replace those the collection already has. BeginUpdate is matched by
    // one EndUpdate whether reading succeeds or fails.
    void ReadCollection(TCollection* Coll, const Value& V) {
        Coll->BeginUpdate();
        try {
            Coll->Clear();
            for (const std::vector<Property>& item : V.collection) {
                TCollectionItem* it = nullptr;
                Guarded(V.line, QStringLiteral("cannot add an item to %1").arg(ClassOf(Coll)),
                        [&] { it = Coll->Add(); });
                // Items are not components, so even an undotted name goes through SetPath and can
                // only be a published property.
                for (const Property& P : item)
                    SetPath(it, P);
            }
        } catch (...) {
            // A second failure while ending the update is dropped, so that the first one, with its
            // line, is what the caller sees.
            try {
                Coll->EndUpdate();
            } catch (...) {
            }
            throw;
        }
        // Kept outside the try block: if this EndUpdate throws, the handler above must not call it
        // again.
        Guarded(V.line, QStringLiteral("cannot update %1").arg(ClassOf(Coll)),
                [&] { Coll->EndUpdate(); });
    }

    // Handlers are looked up on the root only, also for the events of nested components.
    void BindEvent(TComponent* C, TEventBase* Event, const QString& Name, const Value& V,
                   int Line) {
        if (V.kind != Value::Kind::Identifier)
            Fail(Line, QStringLiteral("event '%1' of %2 takes the name of a method of the form")
                           .arg(Name, C->ClassName()));
        if (IsNil(V)) return Event->Clear();
        const QMetaObject* form = FRoot->metaObject();
        QMetaMethod found;
        int sameName = 0;
        // The first pass compares names exactly, the second ignores case and runs only if the
        // first met no method of that name. Given btnok and a method BtnOk, the second pass finds
        // it. If the exact name exists with another number of parameters, sameName is 1, the
        // second pass is skipped and the error speaks of parameters instead of a missing method.
        for (int pass = 0; pass < 2 && !found.isValid() && sameName == 0; ++pass) {
            const Qt::CaseSensitivity cs = pass == 0 ? Qt::CaseSensitive : Qt::CaseInsensitive;
            for (int i = 0; i < form->methodCount(); ++i) {
                const QMetaMethod m = form->method(i);
                if (m.methodType() != QMetaMethod::Method && m.methodType() != QMetaMethod::Slot)
                    continue;
                if (QString::fromLatin1(m.name()).compare(V.text, cs) != 0) continue;
                ++sameName;
                // Overloads are tried until one has the right number of parameters. Their types
                // are not compared here, only the count.
                if (m.parameterCount() == Event->ParameterCount()) {
                    found = m;
                    break;
                }
            }
        }
        if (!found.isValid()) {
            if (sameName == 0)
                Fail(Line, QStringLiteral("the form %1 has no method '%2' for event '%3' of %4")
                               .arg(FRoot->ClassName(), V.text, Name, Label(C)));
            Fail(Line,
                 QStringLiteral("method '%1' of %2 does not take the %3 parameter(s) of event '%4'")
                     .arg(V.text, FRoot->ClassName())
                     .arg(Event->ParameterCount())
                     .arg(Name));
        }
        Guarded(Line, QStringLiteral("cannot bind event '%1' of %2").arg(Name, Label(C)),
                [&] { Event->BindMethod(FRoot, found); });
    }

    // DefineProperties runs once per component, at its first name that is neither a property nor
    // an event. The filer stays in FFilers because the returned pointer refers into its list.
    const TFiler::Definition* Defined(TComponent* C, const QString& Name) {
        auto it = FFilers.find(C);
        if (it == FFilers.end()) {
            auto filer = std::make_unique<TFiler>();
            C->DefineProperties(*filer);
            it = FFilers.emplace(C, std::move(filer)).first;
        }
        for (const TFiler::Definition& d : it->second->defs)
            if (d.name.compare(Name, Qt::CaseInsensitive) == 0) return &d;
        return nullptr;
    }

    // An extra stored property has no declared type to convert to, so the value's form alone
    // decides the variant. True and False become bool; another bare word becomes a string, no
    // longer distinguishable from a quoted one.
    QVariant Plain(const Value& V) const {
        switch (V.kind) {
        case Value::Kind::Identifier:
            if (V.text.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0) return true;
            if (V.text.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0) return false;
            return V.text;
        case Value::Kind::Integer:
            // Numbers that fit are handed over as int, larger ones as 64-bit: 5 arrives as int,
            // 3000000000 does not.
            if (V.integer >= INT_MIN && V.integer <= INT_MAX) return int(V.integer);
            return V.integer;
        case Value::Kind::Float:
            return V.real;
        case Value::Kind::String:
            return V.text;
        case Value::Kind::Set:
            return V.names;
        case Value::Kind::Binary:
            return V.bytes;
        // A list made only of strings becomes a QStringList, and so does an empty one, since
        // nothing clears the flag. One item of another kind, as in ('a' 1), makes the whole list a
        // QVariantList.
        case Value::Kind::List: {
            bool strings = true;
            QVariantList list;
            for (const Value& item : V.items) {
                strings = strings && item.kind == Value::Kind::String;
                list << Plain(item);
            }
            if (!strings) return list;
            QStringList names;
            for (const Value& item : V.items)
                names << item.text;
            return names;
        }
        case Value::Kind::Collection:
            break;
        }
        Fail(V.line, QStringLiteral("a collection cannot be stored here"));
    }

    void ReadDefined(TComponent* C, const TFiler::Definition& Def, const Property& P) {
        // A definition may come without a read function; a description that sets such a property
        // is refused.
        if (!Def.read)
            Fail(
                P.line,
                QStringLiteral("property '%1' of %2 cannot be read").arg(Def.name, C->ClassName()));
        const QVariant v = Plain(P.value);
        Guarded(P.line, QStringLiteral("cannot set %1 of %2").arg(Def.name, Label(C)),
                [&] { Def.read(v); });
    }

    // Runs when the whole tree exists. The setters called here find the components no longer
    // marked as reading, but Loaded has not been called yet.
    void ResolveReferences() {
        for (const Fixup& F : FFixups) {
            if (!F.Target) continue;
            // The root can be referred to by its own name as well, so it is compared before the
            // components are searched.
            TComponent* found =
                F.Name.compare(FRoot->Name(), Qt::CaseInsensitive) == 0 && !FRoot->Name().isEmpty()
                    ? FRoot
                    : FRoot->FindComponent(F.Name);
            if (!found) Fail(F.Line, QStringLiteral("unknown component '%1'").arg(F.Name));
            const QMetaObject* wanted = F.Prop.metaType().metaObject();
            // Tested ahead of the conversion so that the message can name both classes. If the
            // property's type offers no meta-object, the conversion below decides alone.
            if (wanted && !found->metaObject()->inherits(wanted))
                Fail(F.Line,
                     QStringLiteral("'%1' is a %2, but property '%3' of %4 takes a %5")
                         .arg(F.Name, found->ClassName(), QString::fromLatin1(F.Prop.name()),
                              ClassOf(F.Target), QString::fromLatin1(wanted->className())));
            // The variant starts as a plain QObject pointer and has to be converted to the
            // property's own pointer type before it is written.
            QVariant v = QVariant::fromValue(static_cast<QObject*>(found));
            if (!v.convert(F.Prop.metaType()))
                Fail(F.Line, QStringLiteral("cannot set %1 of %2")
                                 .arg(QString::fromLatin1(F.Prop.name()), ClassOf(F.Target)));
            Write(F.Target, F.Prop, v, F.Line);
        }
    }

    TComponent* FRoot;
    QString FSource;
    // In order of creation, a parent before what it nests; both CleanUp and the Loaded calls go by
    // this order.
    std::vector<QPointer<TComponent>> FCreated;
    std::vector<Fixup> FFixups;
    std::map<TComponent*, std::unique_ptr<TFiler>> FFilers;
};

// A file that cannot be opened has no line to report, so this is a plain runtime_error with the
// full file name, not an EReadError.
QByteArray ReadBytes(const QString& FileName) {
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Cannot open form description %1: %2")
                                     .arg(FileName, file.errorString())
                                     .toStdString());
    return file.readAll();
}

} // namespace

void ReadComponent(TComponent* Root, const QString& Text, const QString& Source) {
    // Parsing is finished before the Reader touches Root, so a syntax error leaves Root as it was.
    const Object top = formsyntax::Parse(Text, Source);
    Reader(Root, Source).Read(top);
}

void ReadComponentFile(TComponent* Root, const QString& FileName) {
    // Messages get the file name without its folders: forms/Main.form is reported as Main.form.
    const QString source = QFileInfo(FileName).fileName();
    ReadComponent(Root, DecodeFormText(ReadBytes(FileName), source), source);
}

TComponent* ReadRootComponent(const QString& Text, TComponent* Owner, const QString& Source) {
    const Object top = formsyntax::Parse(Text, Source);
    // Holds the new root until reading succeeds. On a failure the Reader first deletes the
    // components it created, then this frees the root.
    std::unique_ptr<TComponent> root;
    try {
        root.reset(TClassRegistry::Create(top.className, Owner));
    } catch (const std::exception& e) {
        // There is no Reader yet to wrap the failure, so the line of the outer object is added by
        // hand.
        throw EReadError(Source, top.line,
                         QStringLiteral("cannot create a %1: %2")
                             .arg(top.className, QString::fromUtf8(e.what())));
    }
    if (!root)
        throw EReadError(Source, top.line, QStringLiteral("unknown class '%1'").arg(top.className));
    Reader(root.get(), Source).Read(top);
    return root.release();
}

TComponent* ReadRootComponentFile(const QString& FileName, TComponent* Owner) {
    const QString source = QFileInfo(FileName).fileName();
    return ReadRootComponent(DecodeFormText(ReadBytes(FileName), source), Owner, source);
}

// Lets a caller that holds bytes instead of a file decode them as ReadComponentFile does. Decoding
// can fail with an exception too, so it belongs inside the caller's error handling together with
// the reading.
QString DecodeFormText(const QByteArray& Bytes, const QString& Source) {
    return formsyntax::DecodeUtf8(Bytes, Source);
}
