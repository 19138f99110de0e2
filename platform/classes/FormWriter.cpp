/*
 * Turns a component tree into form text in one recursive walk. WriteComponent hands the root to a
 * Writer, which puts each object's properties, events and extra stored properties between "object"
 * and "end" and nests the child objects last. What to leave out is decided by reading each
 * published property twice, from the live object and from a fresh instance of its class that is
 * cached for the run. Formatters return a null string for a value that has no stored form, and the
 * callers then drop the whole line. WriteComponentFile opens its file after the complete text
 * exists, so a failed walk leaves the file as it was.
 */
#include "platform/classes/FormWriter.h"

#include "platform/classes/FormSyntax.h"
#include "platform/classes/PropertyAccess.h"
#include "platform/classes/TClassRegistry.h"
#include "platform/classes/TCollection.h"

#include <QSaveFile>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

using formprops::Kind;

namespace {

QString Indent(int Level) {
    return QString(Level * 2, u' ');
}

// Strings with line breaks are split after each break, one piece per line.
QString FormatString(const QString& S, int Level) {
    QStringList pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i < S.size(); ++i)
        if (S.at(i) == u'\n') {
            pieces << S.mid(start, i + 1 - start);
            start = i + 1;
        }
    // A text that ends in a break gets no empty last piece, while an empty text still gets one
    // piece, so it is written as a quoted empty string. "a\n" is one piece and stays on the
    // property's line; "a\nb" becomes two.
    if (start < S.size() || pieces.isEmpty()) pieces << S.mid(start);
    if (pieces.size() == 1) return formsyntax::QuoteString(S);
    // The leading line break puts the first piece on its own line below the property name, and
    // Assign looks for it. Pieces are joined with " +" on all but the last, which marks the end of
    // the string.
    QString out;
    for (qsizetype i = 0; i < pieces.size(); ++i)
        out += u'\n' + Indent(Level + 1) + formsyntax::QuoteString(pieces.at(i)) +
               (i + 1 < pieces.size() ? QStringLiteral(" +") : QString());
    return out;
}

QString FormatStringList(const QStringList& List, int Level) {
    QString out = QStringLiteral("(");
    for (const QString& s : List)
        out += u'\n' + Indent(Level + 1) + formsyntax::QuoteString(s);
    return out + u')';
}

// Each line takes up to 32 bytes, so 40 bytes give one line of 64 hex digits and one of 16. Empty
// data gives "{}".
QString FormatBinary(const QByteArray& Bytes, int Level) {
    QString out = QStringLiteral("{");
    constexpr qsizetype perLine = 32;
    for (qsizetype i = 0; i < Bytes.size(); i += perLine)
        out += u'\n' + Indent(Level + 1) +
               QString::fromLatin1(Bytes.mid(i, perLine).toHex().toUpper());
    return out + u'}';
}

// One Writer makes one text: FOut and FWritten are never reset, so a second Write on the same
// instance would append to the first.
class Writer {
public:
    explicit Writer(TComponent* Root) : FRoot(Root) {}

    QString Write() {
        WriteObject(FRoot, 0);
        return FOut;
    }

private:
    void WriteObject(TComponent* C, int Level) {
        // Marked before the children are visited, so a component that GetChildren yields again
        // further down is neither repeated nor followed in a circle.
        FWritten.insert(C);
        FOut += Indent(Level) + QStringLiteral("object ");
        if (!C->Name().isEmpty()) FOut += C->Name() + QStringLiteral(": ");
        FOut += C->ClassName() + u'\n';
        QObject* fresh = C == FRoot ? FreshRoot(C->metaObject()) : FreshComponent(C);
        WriteProperties(FOut, C, fresh, QString(), Level + 1, C, 0);
        // Events are stored by method name, so a handler assigned without one has nothing to write
        // and is skipped. IsPropertyStored can refuse an event just as it refuses a property.
        for (const auto& [name, event] : C->Events())
            if (event && event->Assigned() && !event->MethodName().isEmpty() &&
                C->IsPropertyStored(name))
                FOut +=
                    Indent(Level + 1) + name + QStringLiteral(" = ") + event->MethodName() + u'\n';
        // The filer collects definitions from the component. Only those that report data and have
        // a write function are asked for a value, and these are not compared with a fresh
        // instance: hasData alone decides.
        TFiler filer;
        C->DefineProperties(filer);
        for (const TFiler::Definition& d : filer.defs) {
            if (!d.hasData || !d.write) continue;
            const QString text = FormatPlain(d.write(), Level + 1);
            if (!text.isNull()) FOut += Indent(Level + 1) + d.name + Assign(text) + u'\n';
        }
        // A child with another owner is skipped together with everything beneath it, because the
        // recursion starts from the child itself.
        for (TComponent* child : C->GetChildren(FRoot))
            if (child && child != FRoot && child->Owner() == FRoot && !FWritten.count(child))
                WriteObject(child, Level + 1);
        FOut += Indent(Level) + QStringLiteral("end\n");
    }

    // Text that begins on the next line gets " =" without a trailing space; everything else
    // follows " = " on the same line.
    static QString Assign(const QString& Text) {
        return Text.startsWith(u'\n') ? QStringLiteral(" =") + Text : QStringLiteral(" = ") + Text;
    }

    // The registry must lead from the class name back to this very meta object. A class that
    // merely inherits its name from a registered base would be read back as that base, so it fails
    // here, and the exception discards the text built so far.
    QObject* FreshComponent(TComponent* C) {
        const QMetaObject* cls = C->metaObject();
        if (QObject* f = Cached(cls)) return f;
        if (TClassRegistry::Find(C->ClassName()) != cls)
            throw std::runtime_error(QStringLiteral("Cannot store %1: class %2 is not registered")
                                         .arg(C->Name(), C->ClassName())
                                         .toStdString());
        return Keep(cls, TClassRegistry::Create(*cls, nullptr));
    }

    // The root's own class when registered, else its nearest registered base class.
    QObject* FreshRoot(const QMetaObject* Class) {
        for (const QMetaObject* m = Class; m; m = m->superClass()) {
            if (QObject* f = Cached(m)) return f;
            if (TClassRegistry::Find(QString::fromLatin1(m->className())) == m)
                return Keep(m, TClassRegistry::Create(*m, nullptr));
            // TComponent ends the search and is made directly, so a root with no registered class
            // still has something to be compared with.
            if (m == &TComponent::staticMetaObject) return Keep(m, new TComponent(nullptr));
        }
        return nullptr;
    }

    // newInstance looks for an invokable constructor that takes a TCollection pointer, hence the
    // typed null. If there is none it returns null, and the items are then written with all their
    // storable properties.
    QObject* FreshItem(const QMetaObject* Class) {
        if (QObject* f = Cached(Class)) return f;
        TCollection* none = nullptr;
        return Keep(Class, Class->newInstance(Q_ARG(TCollection*, none)));
    }

    QObject* Cached(const QMetaObject* Class) const {
        auto it = FFresh.find(Class);
        return it == FFresh.end() ? nullptr : it->second.get();
    }
    // Takes ownership: the instance lives as long as the Writer. Callers ask Cached first, since
    // storing a second instance for the same class would delete the one already in use. Null is
    // passed on and not cached.
    QObject* Keep(const QMetaObject* Class, QObject* Fresh) {
        if (!Fresh) return nullptr;
        FFresh[Class].reset(Fresh);
        return Fresh;
    }

    // The name a reference is stored as; empty when it cannot be stored.
    QString ReferenceName(QObject* O) const {
        auto* c = qobject_cast<TComponent*>(O);
        if (!c || (c != FRoot && c->Owner() != FRoot)) return {};
        return c->Name();
    }

    // Storer is the component when its own properties are written and null for sub-objects and
    // collection items, so IsPropertyStored, StoredDefault and the skipping of Name apply at the
    // component's level alone. Prefix carries the path so far, such as "Font.", and Out is a
    // parameter because collections are first built in a separate string.
    void WriteProperties(QString& Out, QObject* Obj, QObject* Fresh, const QString& Prefix,
                         int Level, TComponent* Storer, int Depth) {
        if (Depth > formsyntax::MaxDepth) return;
        const QMetaObject* mo = Obj->metaObject();
        const int freshCount = Fresh ? Fresh->metaObject()->propertyCount() : 0;
        for (int i = formprops::FirstPublished(); i < mo->propertyCount(); ++i) {
            const QMetaProperty p = mo->property(i);
            const QString name = QString::fromLatin1(p.name());
            // The name already stands in the object's header line.
            if (Storer && name == QStringLiteral("Name")) continue;
            if (!p.isReadable() || !p.isStored()) continue;
            if (Storer && !Storer->IsPropertyStored(name)) continue;
            const Kind kind = formprops::KindOf(p);
            const QVariant v = p.read(Obj);
            const QVariant declared = Storer ? Storer->StoredDefault(name) : QVariant();
            // A default declared by the component wins over the fresh instance. Otherwise values
            // are paired by index, which works because Qt numbers inherited properties first: with
            // 12 properties here and 9 in the fresh base class, indexes up to 8 are compared and 9
            // to 11 are written without comparison.
            const bool compare = declared.isValid() || i < freshCount;
            const QVariant fv = declared.isValid() ? declared
                                : compare          ? Fresh->metaObject()->property(i).read(Fresh)
                                                   : QVariant();
            const QString key = Prefix + name;
            // Must come before the writable test: a sub-object or collection behind a read-only
            // pointer still has contents to store.
            if (kind == Kind::Object) {
                WriteObjectProperty(Out, p, formprops::ObjectOf(v),
                                    compare ? formprops::ObjectOf(fv) : nullptr, key, Level, Depth);
                continue;
            }
            if (!p.isWritable()) continue;
            if (compare && Same(kind, v, fv)) continue;
            const QString text = FormatValue(p, kind, v, Level);
            if (!text.isNull()) Out += Indent(Level) + key + Assign(text) + u'\n';
        }
    }

    void WriteObjectProperty(QString& Out, const QMetaProperty& P, QObject* O, QObject* FreshO,
                             const QString& Key, int Level, int Depth) {
        // Collections are compared as text, so both sides are formatted at the same level to get
        // equal indentation. Without a fresh collection the yardstick is "<>", which leaves an
        // empty one out; an emptied collection whose fresh one has items is written as "<>".
        if (auto* coll = qobject_cast<TCollection*>(O)) {
            const QString text = FormatCollection(coll, Level, Depth + 1);
            auto* freshColl = qobject_cast<TCollection*>(FreshO);
            const QString freshText =
                freshColl ? FormatCollection(freshColl, Level, Depth + 1) : QStringLiteral("<>");
            if (text != freshText) Out += Indent(Level) + Key + Assign(text) + u'\n';
            return;
        }
        if (!O || qobject_cast<TComponent*>(O)) {
            if (!P.isWritable()) return;
            // Null is the usual starting value, so nil is written only when the fresh object holds
            // something that reading has to clear.
            if (!O) {
                if (FreshO) Out += Indent(Level) + Key + QStringLiteral(" = nil\n");
                return;
            }
            const QString name = ReferenceName(O);
            if (!name.isEmpty() && O != FreshO)
                Out += Indent(Level) + Key + QStringLiteral(" = ") + name + u'\n';
            return;
        }
        if (FInside.count(O)) return; // a sub-object that leads back to itself
        FInside.insert(O);
        // Pairing by index needs the same class on both sides. If they differ, the sub-object is
        // written without comparison.
        QObject* freshSub = FreshO && FreshO->metaObject() == O->metaObject() ? FreshO : nullptr;
        WriteProperties(Out, O, freshSub, Key + u'.', Level, nullptr, Depth + 1);
        // Removed again so that a second property holding the same sub-object still writes it;
        // only objects on the current path are refused.
        FInside.erase(O);
    }

    QString FormatCollection(TCollection* Coll, int Level, int Depth) {
        if (Coll->Count() == 0) return QStringLiteral("<>");
        QString out = QStringLiteral("<");
        QObject* fresh = FreshItem(&Coll->ItemClass());
        for (int i = 0; i < Coll->Count(); ++i) {
            TCollectionItem* item = Coll->Items(i);
            // An item of a derived class has no matching fresh item and is written in full,
            // without comparison.
            QObject* freshItem = item->metaObject() == &Coll->ItemClass() ? fresh : nullptr;
            out += u'\n' + Indent(Level + 1) + QStringLiteral("item\n");
            WriteProperties(out, item, freshItem, QString(), Level + 2, nullptr, Depth + 1);
            out += Indent(Level + 1) + QStringLiteral("end");
        }
        return out + u'>';
    }

    // Comparing bits makes an enumeration equal to a declared default given as a plain int of the
    // same value.
    static bool Same(Kind K, const QVariant& A, const QVariant& B) {
        if (K == Kind::Enum || K == Kind::Flags)
            return formprops::EnumBits(A) == formprops::EnumBits(B);
        return A == B;
    }

    // The value as stored; a null string when it cannot be stored.
    static QString FormatValue(const QMetaProperty& P, Kind K, const QVariant& V, int Level) {
        switch (K) {
        case Kind::Bool:
            return V.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        case Kind::Integer:
            return V.metaType().id() == QMetaType::ULongLong ||
                           V.metaType().id() == QMetaType::ULong
                       ? QString::number(V.toULongLong())
                       : QString::number(V.toLongLong());
        case Kind::Float: {
            const double d = V.toDouble();
            return std::isfinite(d) ? formsyntax::FormatFloat(d) : QString();
        }
        case Kind::String:
            return FormatString(V.toString(), Level);
        case Kind::StringList:
            return FormatStringList(V.toStringList(), Level);
        case Kind::Bytes:
            return FormatBinary(V.toByteArray(), Level);
        case Kind::Enum: {
            const int bits = formprops::EnumBits(V);
            const char* key = P.enumerator().valueToKey(bits);
            // A value without a key is stored as its number.
            return key ? QString::fromLatin1(key) : QString::number(bits);
        }
        case Kind::Flags: {
            const int bits = formprops::EnumBits(V);
            QStringList names;
            // Bits that no key covers turn the whole set into a number; an empty set is written as
            // "[]".
            if (!formprops::FlagNames(P.enumerator(), bits, names)) return QString::number(bits);
            return u'[' + names.join(QStringLiteral(", ")) + u']';
        }
        case Kind::Unsupported: {
            // Stored only when the reader can turn the text back into the property's type.
            if (!V.canConvert<QString>()) return {};
            QVariant back(V.toString());
            if (!back.convert(P.metaType())) return {};
            return FormatString(V.toString(), Level);
        }
        // WriteProperties sends object properties to WriteObjectProperty, so they do not get here.
        case Kind::Object:
            break;
        }
        return {};
    }

    // An extra stored property's value, by its own type.
    static QString FormatPlain(const QVariant& V, int Level) {
        switch (V.metaType().id()) {
        case QMetaType::Bool:
            return V.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            return QString::number(V.toLongLong());
        case QMetaType::Double:
        case QMetaType::Float:
            return std::isfinite(V.toDouble()) ? formsyntax::FormatFloat(V.toDouble()) : QString();
        case QMetaType::QString:
            return FormatString(V.toString(), Level);
        case QMetaType::QStringList:
            return FormatStringList(V.toStringList(), Level);
        case QMetaType::QByteArray:
            return FormatBinary(V.toByteArray(), Level);
        case QMetaType::QVariantList: {
            QString out = QStringLiteral("(");
            for (const QVariant& item : V.toList()) {
                const QString text = FormatPlain(item, Level + 1);
                // List items must be single-line scalars. One nested list, multi-line string or
                // unstorable item makes the whole list null, and WriteObject then leaves the
                // property out.
                if (text.isNull() || text.startsWith(u'(') || text.startsWith(u'\n')) return {};
                out += u'\n' + Indent(Level + 1) + text;
            }
            return out + u')';
        }
        default:
            if (!V.isValid() || !V.canConvert<QString>()) return {};
            return FormatString(V.toString(), Level);
        }
    }

    TComponent* FRoot;
    QString FOut;
    // Fresh instances by class, owned here.
    std::map<const QMetaObject*, std::unique_ptr<QObject>> FFresh;
    std::set<const TComponent*> FWritten;
    // Sub-objects being written at this moment, from the outermost inwards.
    std::set<const QObject*> FInside;
};

} // namespace

QString WriteComponent(TComponent* Root) {
    return Writer(Root).Write();
}

void WriteComponentFile(TComponent* Root, const QString& FileName) {
    const QByteArray bytes = WriteComponent(Root).toUtf8();
    QSaveFile file(FileName);
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failure at any
    // of the three steps keeps the old file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(QStringLiteral("Cannot write form description %1: %2")
                                     .arg(FileName, file.errorString())
                                     .toStdString());
}
