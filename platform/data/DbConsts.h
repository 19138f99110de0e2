#pragma once
// The data layer's messages, one format each, in the translation context DbConstsContext
// (QCoreApplication::translate(DbConstsContext, SDataSetClosed) finds its translation;
// DbMessage looks every format up that way).
// %1, %2, ... are filled by DbMessage or DatabaseErrorFmt (EDatabaseError.h); the
// comment after each names them. Tests compare against these constants, not against
// copies of their text.

#include <QtGlobal>

namespace DbConsts {

inline constexpr char DbConstsContext[] = "DbConsts";

// --- datasets (TDataSet)
inline constexpr char SDataSetNoFields[] =
    QT_TRANSLATE_NOOP("DbConsts", "Dataset %1 has no fields"); // dataset
inline constexpr char SDataSetClosed[] =
    QT_TRANSLATE_NOOP("DbConsts", "Cannot perform this operation on a closed dataset");
inline constexpr char SDataSetOpen[] =
    QT_TRANSLATE_NOOP("DbConsts", "Cannot perform this operation on an open dataset");
inline constexpr char SDataSetEmpty[] =
    QT_TRANSLATE_NOOP("DbConsts", "Cannot perform this operation on an empty dataset");
inline constexpr char SDataSetReadOnly[] =
    QT_TRANSLATE_NOOP("DbConsts", "Cannot modify a read-only dataset");
inline constexpr char SNotEditing[] =
    QT_TRANSLATE_NOOP("DbConsts", "Dataset not in edit or insert mode");
inline constexpr char SFieldNotFound[] =
    QT_TRANSLATE_NOOP("DbConsts", "%1: Field '%2' not found"); // dataset, field name
inline constexpr char SCharacterNotHeld[] = QT_TRANSLATE_NOOP(
    "DbConsts", "Field '%1' cannot hold the character '%2' (U+%3): the database stores it in "
                "character set %4, which has no such character"); // field, char, code, set
inline constexpr char SFieldNotInDataSet[] =
    QT_TRANSLATE_NOOP("DbConsts", "The field does not belong to dataset %1"); // dataset
inline constexpr char SFieldReadOnly[] =
    QT_TRANSLATE_NOOP("DbConsts", "Field '%1' cannot be modified"); // label
// label, characters given, characters allowed
inline constexpr char SFieldValueTooLong[] = QT_TRANSLATE_NOOP(
    "DbConsts", "Value of field '%1' is too long: %2 characters, at most %3 allowed");
inline constexpr char SFieldControlCharacter[] = QT_TRANSLATE_NOOP(
    "DbConsts", "Field '%1' cannot hold control characters (tab, line feed and the like)"); // label
inline constexpr char SRecordNotFound[] = QT_TRANSLATE_NOOP("DbConsts", "Record not found");
inline constexpr char SRecordTooLarge[] =
    QT_TRANSLATE_NOOP("DbConsts", "A record of more than 4 GB cannot be held");

// --- fields (TField)
inline constexpr char SFieldRequired[] =
    QT_TRANSLATE_NOOP("DbConsts", "Field '%1' must have a value"); // label
inline constexpr char SFieldAddToOpen[] =
    QT_TRANSLATE_NOOP("DbConsts", "Cannot add field '%1' to the open dataset %2"); // field, dataset
// field component, the component it was given instead of a dataset
inline constexpr char SFieldParentNotDataSet[] =
    QT_TRANSLATE_NOOP("DbConsts", "Field %1 can only belong to a dataset, not to %2");
inline constexpr char SFieldRenameOpen[] =
    QT_TRANSLATE_NOOP("DbConsts", "Cannot rename field '%1' of an open dataset"); // field
inline constexpr char SFieldSizeTooSmall[] =
    QT_TRANSLATE_NOOP("DbConsts", "The size of field '%1' must be at least 1"); // label
inline constexpr char SFieldResizeOpen[] =
    QT_TRANSLATE_NOOP("DbConsts", "Cannot change the size of field '%1' of an open dataset");
inline constexpr char SFieldNoDataSet[] =
    QT_TRANSLATE_NOOP("DbConsts", "Field '%1' has no dataset"); // label

// --- client dataset (TClientDataSet)
inline constexpr char SFieldNotAColumn[] =
    QT_TRANSLATE_NOOP("DbConsts", "%1: field '%2' is not a column of the query"); // ds, field
inline constexpr char SNoProvider[] = QT_TRANSLATE_NOOP(
    "DbConsts", "%1 has no provider: set ProviderName, or create it in memory with CreateDataSet");
inline constexpr char SProviderNotFound[] =
    QT_TRANSLATE_NOOP("DbConsts", "%1: provider '%2' not found"); // dataset, provider name
inline constexpr char SNoFieldsToCreate[] =
    QT_TRANSLATE_NOOP("DbConsts", "%1 has no fields to create a dataset from"); // dataset
inline constexpr char SRefreshWithChanges[] = QT_TRANSLATE_NOOP(
    "DbConsts", "%1 has changes that are not applied; apply or cancel them before refreshing");
// A change that was not saved: the change (SChangeOf...), then the error's words.
inline constexpr char SPerhapsNotSaved[] =
    QT_TRANSLATE_NOOP("DbConsts", "Perhaps not saved: %1.\n%2");
inline constexpr char SNotSaved[] = QT_TRANSLATE_NOOP("DbConsts", "Not saved: %1.\n%2");
inline constexpr char SNotSavedRefused[] =
    QT_TRANSLATE_NOOP("DbConsts", "Not saved: %1. The database refused it:\n%2");
// the changes held behind the refused one, joined by "; "
inline constexpr char SNotSavedBehind[] =
    QT_TRANSLATE_NOOP("DbConsts", "Not saved either, held behind it: %1.");
// A change named in a sentence: %1 the key field's label, %2 its value (SQuotedValue or
// SEmptyValue), %3 the value it is to become.
inline constexpr char SChangeOfNew[] = QT_TRANSLATE_NOOP("DbConsts", "the new %1 %2");
inline constexpr char SChangeOfDeletion[] = QT_TRANSLATE_NOOP("DbConsts", "the deletion of %1 %2");
inline constexpr char SChangeOfValue[] = QT_TRANSLATE_NOOP("DbConsts", "the change to %1 %2");
inline constexpr char SChangeOfKey[] =
    QT_TRANSLATE_NOOP("DbConsts", "the change to %1 %2 (to become %3)");
//: A value quoted inside a sentence.
inline constexpr char SQuotedValue[] = QT_TRANSLATE_NOOP("DbConsts", "'%1'");
inline constexpr char SEmptyValue[] = QT_TRANSLATE_NOOP("DbConsts", "(empty)");

// --- provider (TDataSetProvider)
// values given, columns
inline constexpr char SNewValuesMismatch[] =
    QT_TRANSLATE_NOOP("DbConsts", "The change has %1 new values for %2 columns");
inline constexpr char SOldValuesMismatch[] =
    QT_TRANSLATE_NOOP("DbConsts", "The change has %1 old values for %2 columns");
inline constexpr char SProviderNoDataSet[] =
    QT_TRANSLATE_NOOP("DbConsts", "Provider %1 has no DataSet"); // provider
inline constexpr char SKeyFieldsUnknown[] = QT_TRANSLATE_NOOP(
    "DbConsts", "Update mode upWhereKeyOnly needs key fields, which are not known; use upWhereAll");
inline constexpr char SUpdateChangesNothing[] =
    QT_TRANSLATE_NOOP("DbConsts", "The update changes no column");
inline constexpr char SDeleteNoColumns[] =
    QT_TRANSLATE_NOOP("DbConsts", "A delete needs at least one column to locate the row");
inline constexpr char SProviderNoReadConnection[] =
    QT_TRANSLATE_NOOP("DbConsts", "Provider %1 has no connection to read from");
inline constexpr char SProviderNoWriteConnection[] =
    QT_TRANSLATE_NOOP("DbConsts", "Provider %1 has no connection to write to");
inline constexpr char SProviderNoChanges[] =
    QT_TRANSLATE_NOOP("DbConsts", "Provider %1 does not allow changes");
inline constexpr char SProviderNoInserts[] =
    QT_TRANSLATE_NOOP("DbConsts", "Provider %1 does not allow inserts");
inline constexpr char SProviderNoEdits[] =
    QT_TRANSLATE_NOOP("DbConsts", "Provider %1 does not allow edits");
inline constexpr char SBadWireCrypt[] = QT_TRANSLATE_NOOP(
    "DbConsts", "Connection parameter WireCrypt must be Required, Enabled or Disabled, not '%1'");
inline constexpr char SInsertedNoRow[] =
    QT_TRANSLATE_NOOP("DbConsts", "The database inserted no row; the change was not applied");
inline constexpr char SRowChangedElsewhere[] = QT_TRANSLATE_NOOP(
    "DbConsts",
    "The record was changed or deleted by another user since it was read; the change was not "
    "applied");
inline constexpr char SManyRowsMatch[] = QT_TRANSLATE_NOOP(
    "DbConsts",
    "More than one row (%1) holds the values last read; the change was not applied"); // rows
inline constexpr char SProviderNoDeletes[] =
    QT_TRANSLATE_NOOP("DbConsts", "Provider %1 does not allow deletes");

// --- the table a query writes to (SqlText)
inline constexpr char SNoFromClause[] = QT_TRANSLATE_NOOP(
    "DbConsts", "Cannot tell which table to write to: the query has no FROM clause");
inline constexpr char SMoreThanOneTable[] = QT_TRANSLATE_NOOP(
    "DbConsts", "Cannot tell which table to write to: the query reads more than one table");
inline constexpr char SNoTableAfterFrom[] =
    QT_TRANSLATE_NOOP("DbConsts", "Cannot tell which table to write to: no table follows FROM");

// --- SQL query (TSQLDataSet); %1: the query component
inline constexpr char SCommandTextWhileOpen[] =
    QT_TRANSLATE_NOOP("DbConsts", "Cannot change the command text of %1 while it is open");
inline constexpr char SNoSQLConnection[] = QT_TRANSLATE_NOOP("DbConsts", "%1 has no SQLConnection");
inline constexpr char SNoCommandText[] = QT_TRANSLATE_NOOP("DbConsts", "%1 has no command text");
inline constexpr char SQueryNotOpen[] = QT_TRANSLATE_NOOP("DbConsts", "%1 is not open");

// --- SQL connection (TSQLConnection)
// parameter name, value given
inline constexpr char SParamNotBoolean[] =
    QT_TRANSLATE_NOOP("DbConsts", "Connection parameter %1 must be True or False, not '%2'");
inline constexpr char SParamNotNumber[] =
    QT_TRANSLATE_NOOP("DbConsts", "Connection parameter %1 must be a whole number, not '%2'");
// property, connection
inline constexpr char SChangeWhileConnected[] =
    QT_TRANSLATE_NOOP("DbConsts", "Cannot change %1 of connection %2 while it is connected");
inline constexpr char SNoConnectionName[] = QT_TRANSLATE_NOOP(
    "DbConsts", "Connection %1 loads its parameters on connect but has no ConnectionName");
// parameter name, its length, the most allowed
inline constexpr char SParamTooLong[] = QT_TRANSLATE_NOOP(
    "DbConsts", "Connection parameter %1 is %2 characters long; at most %3 are allowed");
inline constexpr char SBadConnectTimeout[] = QT_TRANSLATE_NOOP(
    "DbConsts", "Connection parameter ConnectTimeout must be 1 to 600 seconds, not %1");
inline constexpr char SNoDatabaseParam[] =
    QT_TRANSLATE_NOOP("DbConsts", "The connection parameters name no Database");
inline constexpr char SBadDialect[] =
    QT_TRANSLATE_NOOP("DbConsts", "Connection parameter SQLDialect must be 1, 2 or 3, not %1");
inline constexpr char SBadIsolation[] = QT_TRANSLATE_NOOP(
    "DbConsts", "Connection parameter Interbase TransIsolation must be "
                "ReadCommited, RepeatableRead, Snapshot or Serializable, not '%1'");
inline constexpr char SNoDriverName[] =
    QT_TRANSLATE_NOOP("DbConsts", "Connection %1 names no driver (DriverName)");
inline constexpr char SNotConnected[] =
    QT_TRANSLATE_NOOP("DbConsts", "Connection %1 is not connected");

// --- drivers (DbDriver)
// The words a user reads when the connection is gone, a wait was cancelled or a commit's
// outcome is not known, whatever the driver; the database's own words follow on a line
// of their own (db::LostError, db::CancelledError).
inline constexpr char SConnectionLost[] = QT_TRANSLATE_NOOP(
    "DbConsts", "The connection to the database server is lost (the server stopped or cannot "
                "be reached). Nothing was written; the next save or delete connects again.");
inline constexpr char SCallCancelled[] = QT_TRANSLATE_NOOP(
    "DbConsts", "The wait for the database server was cancelled. Nothing was written.");
inline constexpr char SCommitInDoubt[] = QT_TRANSLATE_NOOP(
    "DbConsts", "The connection to the database server broke after the change was sent to be "
                "committed: whether the database wrote it is not known. The next save connects "
                "again and first looks whether the database already holds it.");
inline constexpr char SNoDrivers[] = QT_TRANSLATE_NOOP(
    "DbConsts", "Unknown database driver '%1': no drivers are installed"); // driver name
// driver name, the installed drivers
inline constexpr char SUnknownDriver[] =
    QT_TRANSLATE_NOOP("DbConsts", "Unknown database driver '%1' (installed drivers: %2)");

// --- connection configuration (TConnectionsFile); %1 the file, %2 the line number
inline constexpr char SNoConnectionsFile[] =
    QT_TRANSLATE_NOOP("DbConsts", "No connection configuration found; looked for %1"); // paths
inline constexpr char SConnectionsFileUnreadable[] = QT_TRANSLATE_NOOP(
    "DbConsts", "Cannot read the connection configuration %1: %2"); // file, reason
inline constexpr char SConnectionsFileUnwritable[] = QT_TRANSLATE_NOOP(
    "DbConsts", "Cannot write the connection configuration %1: %2"); // file, reason
inline constexpr char SSectionUnclosed[] =
    QT_TRANSLATE_NOOP("DbConsts", "%1, line %2: a section header must end with ']'");
// file, line, the most characters allowed
inline constexpr char SSectionNameTooLong[] =
    QT_TRANSLATE_NOOP("DbConsts", "%1, line %2: the section name is longer than %3 characters");
inline constexpr char SSectionNoName[] =
    QT_TRANSLATE_NOOP("DbConsts", "%1, line %2: the section has no name");
inline constexpr char SSectionTwice[] =
    QT_TRANSLATE_NOOP("DbConsts", "%1, line %2: connection '%3' is defined a second time");
inline constexpr char SLineMalformed[] =
    QT_TRANSLATE_NOOP("DbConsts", "%1, line %2: expected '[Connection name]' or 'Name=Value'");
// file, line, the most characters allowed
inline constexpr char SParamNameTooLong[] =
    QT_TRANSLATE_NOOP("DbConsts", "%1, line %2: the parameter name is longer than %3 characters");
// file, line, parameter, its length, the most allowed
inline constexpr char SParamValueTooLong[] = QT_TRANSLATE_NOOP(
    "DbConsts", "%1, line %2: the value of %3 is %4 characters long; at most %5 are allowed");
inline constexpr char SParamNoName[] =
    QT_TRANSLATE_NOOP("DbConsts", "%1, line %2: the parameter has no name");
inline constexpr char SParamOutsideSection[] = QT_TRANSLATE_NOOP(
    "DbConsts", "%1, line %2: parameter '%3' comes before any [Connection name] section");
// file, line, parameter, connection
inline constexpr char SParamTwice[] =
    QT_TRANSLATE_NOOP("DbConsts", "%1, line %2: parameter '%3' is given twice in connection '%4'");
inline constexpr char SPasswordFileNotPrivate[] = QT_TRANSLATE_NOOP(
    "DbConsts", "The connection configuration %1 holds a password but other users can read or "
                "change it; make it private with: chmod 600 %1"); // file
// connection, file
inline constexpr char SConnectionUndefinedNone[] = QT_TRANSLATE_NOOP(
    "DbConsts", "Connection '%1' is not defined in %2, which defines no connections");
// connection, file, the connections it defines
inline constexpr char SConnectionUndefined[] =
    QT_TRANSLATE_NOOP("DbConsts", "Connection '%1' is not defined in %2 (it defines: %3)");

} // namespace DbConsts
