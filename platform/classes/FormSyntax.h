#pragma once
// The syntax of the stored form description (see FormFormat.md): the tree a text
// parses into, the parser, and the spelling rules the writer shares with it. Nothing
// here knows components; FormReader gives the tree its meaning.
//
// Parse fails with EReadError naming the line of the first fault; it never touches a
// component, so a description with a syntax error creates nothing.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace formsyntax {

struct Property;

// One value right of '='. True/False and enumeration names are identifiers: their
// meaning depends on the property they are assigned to.
struct Value {
    enum class Kind { Identifier, Integer, Float, String, Set, List, Binary, Collection };
    Kind kind = Kind::Identifier;
    int line = 0;
    QString text;                                  // Identifier, String
    qint64 integer = 0;                            // Integer
    double real = 0;                               // Float
    QStringList names;                             // Set
    std::vector<Value> items;                      // List (scalars only)
    QByteArray bytes;                              // Binary
    std::vector<std::vector<Property>> collection; // Collection: one property list per item
};

struct Property {
    QStringList path; // "Font.Name" is {"Font", "Name"}
    Value value;
    int line = 0;
};

struct Object {
    QString name; // empty for an unnamed component
    QString className;
    int line = 0;
    std::vector<Property> properties; // in stored order
    std::vector<Object> children;     // in stored order
};

// Objects, collection items and lists nest at most this deep.
constexpr int MaxDepth = 64;

// Parses a whole description: exactly one object. Source names the text in messages.
Object Parse(const QString& Text, const QString& Source);

// Decodes UTF-8 strictly; a bad byte fails with EReadError naming its line.
QString DecodeUtf8(const QByteArray& Bytes, const QString& Source);

// Spelling used by the writer, in the form Parse reads back.
QString QuoteString(const QString& Value); // 'it''s'#13#10'ok'
QString FormatFloat(double Value);         // shortest exact text, with a dot or exponent
bool IsIdentifier(const QString& Text);

} // namespace formsyntax
