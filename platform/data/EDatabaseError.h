#pragma once
// The data layer's one exception type. Whatever the data layer refuses (an operation
// on a closed dataset, a required field without a value, a malformed connections.ini,
// a statement the database refused) is an EDatabaseError, so a caller catches "the
// data layer said no" as one type; the driver's db::DbError is a kind of it that also
// says which kind of database failure it was. what() is the message as the user sees
// it (UTF-8).
//
// Every message a user may read is one format of a library's message table (the data
// layer's DbConsts.h, the driver's FbConsts.h) and is made by TranslatedMessage, which
// fills the format with its arguments: DbMessage for the data layer's table,
// DatabaseErrorFmt throws the result. The format is looked up in the installed
// translations (the table's context) first; with none installed, or none for that
// format, the English format itself is used.

#include "platform/data/DbConsts.h"

#include <QCoreApplication>
#include <QString>

#include <concepts>
#include <stdexcept>

class EDatabaseError : public std::runtime_error {
public:
    explicit EDatabaseError(const QString& Message) : std::runtime_error(Message.toStdString()) {}
    QString Message() const { return QString::fromUtf8(what()); }
};

namespace dbmessage_detail {
inline QString Text(const QString& S) {
    return S;
}
template <std::integral T> QString Text(T N) {
    return QString::number(N);
}
} // namespace dbmessage_detail

// Format (one of the formats of the message table whose translation context is
// Context) in the user's language, with %1, %2, ... replaced by Args in order, each a
// QString or a whole number. One call per message, so that the format is the unit a
// translation replaces.
template <typename... Args>
QString TranslatedMessage(const char* Context, const char* Format, const Args&... A) {
    const QString format = QCoreApplication::translate(Context, Format);
    if constexpr (sizeof...(A) == 0)
        return format;
    else
        return format.arg(dbmessage_detail::Text(A)...);
}

// One of the DbConsts as TranslatedMessage makes it.
template <typename... Args> QString DbMessage(const char* Format, const Args&... A) {
    return TranslatedMessage(DbConsts::DbConstsContext, Format, A...);
}

// Text read from outside (a line of a configuration file) as a message quotes it: what
// is not readable text (control characters, bytes that were not UTF-8) shown as '?',
// and no more than the first 40 characters.
inline QString ShownInMessage(const QString& Text) {
    constexpr qsizetype kMost = 40;
    QString out;
    for (QChar c : Text.left(kMost))
        out += c.category() == QChar::Other_Control || c == QChar::ReplacementCharacter ||
                       c.category() == QChar::Other_NotAssigned
                   ? QChar(u'?')
                   : c;
    if (Text.size() > kMost) out += QChar(0x2026);
    return out;
}

// Throws EDatabaseError with DbMessage(Format, Args...).
template <typename... Args>
[[noreturn]] void DatabaseErrorFmt(const char* Format, const Args&... A) {
    throw EDatabaseError(DbMessage(Format, A...));
}
