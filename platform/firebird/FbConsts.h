#pragma once
// The Firebird driver's messages, one format each, in the translation context
// FbConstsContext; DriverMessage makes a message of one (TranslatedMessage, in
// EDatabaseError.h). %1, %2, ... are named in the comment after each. The words every
// driver shares (the connection lost, a wait cancelled, a commit in doubt) are the data
// layer's (DbConsts.h).

#include "platform/data/DbDriver.h"

namespace FbConsts {

inline constexpr char FbConstsContext[] = "FbConsts";

// --- what a failure of the engine means to the user, leading the engine's own words
inline constexpr char SUnknownError[] = QT_TRANSLATE_NOOP("FbConsts", "Unknown database error");
inline constexpr char SFileInUse[] =
    QT_TRANSLATE_NOOP("FbConsts", "Another program has the database file open");
inline constexpr char SCharacterNotStored[] = QT_TRANSLATE_NOOP(
    "FbConsts", "A value holds a character that the database's character set cannot store");
inline constexpr char SDuplicateKey[] =
    QT_TRANSLATE_NOOP("FbConsts", "Another row already holds the same key (a code that is in use)");
inline constexpr char SRuleBroken[] =
    QT_TRANSLATE_NOOP("FbConsts", "The change breaks a rule the database keeps for this table");
inline constexpr char SRowLocked[] =
    QT_TRANSLATE_NOOP("FbConsts", "Another user is changing the same row at this moment");
inline constexpr char SNoPermission[] = QT_TRANSLATE_NOOP(
    "FbConsts", "The database user has no permission for this; ask the database administrator");
inline constexpr char SWireNotEncrypted[] = QT_TRANSLATE_NOOP(
    "FbConsts", "The database server does not offer an encrypted connection, which these "
                "settings require. For an old server that cannot encrypt, set "
                "WireCrypt=Enabled in the connection's entry in connections.ini");
inline constexpr char SValueTooLong[] =
    QT_TRANSLATE_NOOP("FbConsts", "A value is longer than its column allows");

// --- attaching; %1 the database, %2 the user
inline constexpr char SCannotOpen[] = QT_TRANSLATE_NOOP("FbConsts", "Cannot open database \"%1\"");
inline constexpr char SCannotOpenAs[] =
    QT_TRANSLATE_NOOP("FbConsts", "Cannot open database \"%1\" as user \"%2\"");
inline constexpr char SCannotCreate[] =
    QT_TRANSLATE_NOOP("FbConsts", "Cannot create database \"%1\"");
inline constexpr char SCannotCreateAs[] =
    QT_TRANSLATE_NOOP("FbConsts", "Cannot create database \"%1\" as user \"%2\"");
inline constexpr char SNoDatabaseNamed[] =
    QT_TRANSLATE_NOOP("FbConsts", "No database is named in the connection settings");
inline constexpr char SConnectionClosed[] =
    QT_TRANSLATE_NOOP("FbConsts", "The database connection is closed");
inline constexpr char SNotFirebirdAttachment[] =
    QT_TRANSLATE_NOOP("FbConsts", "Not an attachment of the Firebird driver");
// folder, why
inline constexpr char SLockFolderNotMade[] =
    QT_TRANSLATE_NOOP("FbConsts", "Cannot create the database lock folder %1: %2");
inline constexpr char SLockFolderNotOwn[] = QT_TRANSLATE_NOOP(
    "FbConsts", "The database lock folder %1 is not a folder of the current user; remove it or "
                "set FIREBIRD_LOCK to a folder of your own"); // folder

// --- character sets
inline constexpr char SUnknownCodePage[] = QT_TRANSLATE_NOOP(
    "FbConsts", "The code page '%1' for text in columns of character set NONE is not known "
                "(try BIG5 or CP950)"); // code page
// character, the connection's character set
inline constexpr char SStatementCharacter[] = QT_TRANSLATE_NOOP(
    "FbConsts",
    "The statement holds the character '%1', which the connection's character set %2 cannot hold");
inline constexpr char SBig5NotRead[] =
    QT_TRANSLATE_NOOP("FbConsts", "The database engine's BIG_5 mapping could not be read");

// --- statements, parameters and results
inline constexpr char STransactionEnded[] =
    QT_TRANSLATE_NOOP("FbConsts", "The transaction has ended");
inline constexpr char SQueryReturnsRows[] =
    QT_TRANSLATE_NOOP("FbConsts", "A query returns rows: open it as a cursor");
inline constexpr char SResultClosed[] =
    QT_TRANSLATE_NOOP("FbConsts", "The query's result is closed (its transaction ended)");
inline constexpr char SBlobColumn[] = QT_TRANSLATE_NOOP(
    "FbConsts", "Column %1 is a BLOB or array, which this program cannot read"); // column
// parameters the statement takes, parameters given
inline constexpr char SParamCount[] =
    QT_TRANSLATE_NOOP("FbConsts", "The statement takes %1 parameter(s) but %2 were given");
// parameter number, character, code page
inline constexpr char SParamCharacter[] = QT_TRANSLATE_NOOP(
    "FbConsts", "Parameter %1 holds the character '%2', which the code page %3 cannot hold");
// parameter number, its characters, the most that fit
inline constexpr char SParamTooLong[] = QT_TRANSLATE_NOOP(
    "FbConsts",
    "A value is longer than its column allows: parameter %1 has %2 characters, at most %3 fit");
// parameter number, its bytes, the most possible
inline constexpr char SParamTooManyBytes[] =
    QT_TRANSLATE_NOOP("FbConsts", "Parameter %1 is %2 bytes long; at most %3 are possible");

} // namespace FbConsts

namespace fbi {
// One of the FbConsts in the user's language, filled with Args.
template <typename... Args> QString DriverMessage(const char* Format, const Args&... A) {
    return TranslatedMessage(FbConsts::FbConstsContext, Format, A...);
}
// The error of Kind with that message.
template <typename... Args>
db::DbError DriverError(db::DbError::Kind Kind, const char* Format, const Args&... A) {
    return db::DbError(Kind, DriverMessage(Format, A...));
}
} // namespace fbi
