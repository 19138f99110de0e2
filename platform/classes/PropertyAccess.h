#pragma once
// How the stored form description sees a published property: which kind of value it
// holds, and the raw access to enumerations, sets and object pointers that
// QMetaProperty leaves to the caller. Shared by the reader and the writer.

#include <QMetaEnum>
#include <QMetaProperty>
#include <QObject>
#include <QVariant>

namespace formprops {

enum class Kind {
    Unsupported, // held as a string when Qt can convert it both ways, else not stored
    Bool,
    Integer,
    Float,
    String,
    StringList,
    Bytes,
    Enum,  // Q_ENUM
    Flags, // Q_FLAG
    Object // a QObject pointer: a component reference, a collection or a sub-object
};

Kind KindOf(const QMetaProperty& Property);

// The index of the first published property: QObject's own (objectName) are not.
int FirstPublished();

// The published property of that name, exact spelling first, then case ignored. An
// invalid QMetaProperty when there is none.
QMetaProperty Find(const QMetaObject* Class, const QString& Name);

// The QObject a pointer-valued variant holds; nullptr for other values.
QObject* ObjectOf(const QVariant& Value);

// Enumeration and set values as their bits, and back to a variant of type Type.
int EnumBits(const QVariant& Value);
QVariant EnumVariant(QMetaType Type, int Bits);

// The value of key Name in Enum, exact spelling first, then case ignored.
bool KeyValue(const QMetaEnum& Enum, const QString& Name, int& Value);
// Whether an enumeration can hold Value although no key names it: C++ gives an
// enumeration the values of the smallest bit-field that holds all its keys, and
// anything beyond is undefined. A colour enumeration that names the largest and the
// smallest int holds every int.
bool EnumHolds(const QMetaEnum& Enum, qint64 Value);
// The names of a set's members; false when some bits have no name.
bool FlagNames(const QMetaEnum& Enum, int Bits, QStringList& Names);

// The range an integer property accepts.
void IntegerRange(QMetaType Type, qint64& Min, qint64& Max);

} // namespace formprops
