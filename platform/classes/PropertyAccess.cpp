/*
 * Classifies properties by their Qt meta type and moves enumeration, set and pointer values in and
 * out of variants through their raw storage. No function keeps state between calls. A value's kind
 * is settled first, and the kind then tells the caller which of the other helpers fits: bits and
 * key names for enumerations and sets, the held pointer for objects, limits for integers.
 */
#include "platform/classes/PropertyAccess.h"

#include <QStringList>

#include <algorithm>
#include <cstring>
#include <limits>
#include <type_traits>

namespace formprops {

Kind KindOf(const QMetaProperty& Property) {
    const QMetaType type = Property.metaType();
    // Enumerations are tested first because their type ids are not among the built-in ones below
    // and would end as Unsupported.
    if (Property.isEnumType() && Property.enumerator().isValid())
        return Property.isFlagType() ? Kind::Flags : Kind::Enum;
    if (type.flags().testFlag(QMetaType::PointerToQObject)) return Kind::Object;
    switch (type.id()) {
    case QMetaType::Bool:
        return Kind::Bool;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return Kind::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return Kind::Float;
    case QMetaType::QString:
        return Kind::String;
    case QMetaType::QStringList:
        return Kind::StringList;
    case QMetaType::QByteArray:
        return Kind::Bytes;
    default:
        return Kind::Unsupported;
    }
}

int FirstPublished() {
    // Meta objects number inherited properties first, so QObject's count is the first index after
    // its own in every derived class.
    return QObject::staticMetaObject.propertyCount();
}

QMetaProperty Find(const QMetaObject* Class, const QString& Name) {
    const QByteArray latin = Name.toLatin1();
    const int exact = Class->indexOfProperty(latin.constData());
    // The bound rejects both -1 for no match and QObject's own properties. The scan below starts
    // at the same index, so asking for objectName gives an invalid property.
    if (exact >= FirstPublished()) return Class->property(exact);
    for (int i = FirstPublished(); i < Class->propertyCount(); ++i) {
        const QMetaProperty p = Class->property(i);
        if (QString::fromLatin1(p.name()).compare(Name, Qt::CaseInsensitive) == 0) return p;
    }
    return {};
}

QObject* ObjectOf(const QVariant& Value) {
    if (!Value.metaType().flags().testFlag(QMetaType::PointerToQObject)) return nullptr;
    // The variant stores the pointer itself, so constData is the address of a pointer. Reading it
    // as QObject* relies on moc's rule that QObject comes first among the base classes.
    return *static_cast<QObject* const*>(Value.constData());
}

// Goes by storage size, so it works for enumerations of different underlying types and for plain
// ints alike. Narrow values are sign-extended, a byte of 0xFF giving -1, and 8-byte values keep
// their low 32 bits.
int EnumBits(const QVariant& Value) {
    const qsizetype size = Value.metaType().sizeOf();
    const void* data = Value.constData();
    if (!data) return 0;
    switch (size) {
    case 1: {
        qint8 v;
        std::memcpy(&v, data, 1);
        return v;
    }
    case 2: {
        qint16 v;
        std::memcpy(&v, data, 2);
        return v;
    }
    case 4: {
        qint32 v;
        std::memcpy(&v, data, 4);
        return v;
    }
    case 8: {
        qint64 v;
        std::memcpy(&v, data, 8);
        return int(v);
    }
    default:
        return Value.toInt();
    }
}

// The variant carries the enumeration's own type rather than int. Bits that do not fit are cut
// off, so 300 in a one-byte type becomes 44; check the range beforehand.
QVariant EnumVariant(QMetaType Type, int Bits) {
    switch (Type.sizeOf()) {
    case 1: {
        qint8 v = qint8(Bits);
        return QVariant(Type, &v);
    }
    case 2: {
        qint16 v = qint16(Bits);
        return QVariant(Type, &v);
    }
    case 4: {
        qint32 v = Bits;
        return QVariant(Type, &v);
    }
    case 8: {
        qint64 v = Bits;
        return QVariant(Type, &v);
    }
    default:
        return QVariant(Bits);
    }
}

bool KeyValue(const QMetaEnum& Enum, const QString& Name, int& Value) {
    bool ok = false;
    const QByteArray latin = Name.toLatin1();
    const int v = Enum.keyToValue(latin.constData(), &ok);
    if (ok) {
        Value = v;
        return true;
    }
    // With keys that differ only in case, the first declared one wins. Value is left untouched
    // when nothing matches.
    for (int i = 0; i < Enum.keyCount(); ++i)
        if (QString::fromLatin1(Enum.key(i)).compare(Name, Qt::CaseInsensitive) == 0) {
            Value = Enum.value(i);
            return true;
        }
    return false;
}

bool EnumHolds(const QMetaEnum& Enum, qint64 Value) {
    qint64 low = 0, high = 0;
    for (int i = 0; i < Enum.keyCount(); ++i) {
        low = std::min<qint64>(low, Enum.value(i));
        high = std::max<qint64>(high, Enum.value(i));
    }
    // Kept in 64 bits, since a key equal to the largest int needs a limit of 2^31. Keys 0 to 5
    // give limit 8 and accept 0 to 7; keys -1 to 3 give limit 4 and accept -4 to 3.
    qint64 limit = 1; // 2^M: the smallest power of two above every key
    while (limit <= high || -limit > low)
        limit *= 2;
    return low < 0 ? Value >= -limit && Value < limit : Value >= 0 && Value < limit;
}

bool FlagNames(const QMetaEnum& Enum, int Bits, QStringList& Names) {
    uint rest = uint(Bits);
    for (int i = 0; i < Enum.keyCount() && rest; ++i) {
        const uint v = uint(Enum.value(i));
        // A zero key would match any bits, so it is skipped. Keys claim bits in declaration order:
        // with A=1, B=2, AB=3, bits 3 give A and B, but AB alone if it is declared first.
        if (v != 0 && (rest & v) == v) {
            Names << QString::fromLatin1(Enum.key(i));
            rest &= ~v;
        }
    }
    // On false, Names already holds the members found so far, so the caller must not use it as the
    // whole set.
    return rest == 0;
}

void IntegerRange(QMetaType Type, qint64& Min, qint64& Max) {
    // The argument only carries the type; its value is not used.
    auto range = [&](auto sample) {
        using T = decltype(sample);
        Min = qint64(std::numeric_limits<T>::min());
        // The largest unsigned 64-bit value cast to qint64 would be -1, putting Max below Min.
        if constexpr (sizeof(T) == sizeof(qint64) && std::is_unsigned_v<T>)
            Max = std::numeric_limits<qint64>::max(); // larger values are not written
        else
            Max = qint64(std::numeric_limits<T>::max());
    };
    switch (Type.id()) {
    case QMetaType::Int:
        range(int());
        break;
    case QMetaType::UInt:
        range(uint());
        break;
    case QMetaType::Long:
        range(long());
        break;
    case QMetaType::ULong:
        range((unsigned long)0);
        break;
    case QMetaType::ULongLong:
        range(quint64());
        break;
    case QMetaType::Short:
        range(short());
        break;
    case QMetaType::UShort:
        range((unsigned short)0);
        break;
    case QMetaType::Char:
        range(char());
        break;
    case QMetaType::SChar:
        range((signed char)0);
        break;
    case QMetaType::UChar:
        range((unsigned char)0);
        break;
    default:
        // qint64 itself and any type not listed get the full 64-bit range.
        range(qint64());
        break;
    }
}

} // namespace formprops
