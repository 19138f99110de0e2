#pragma once
// Setting up a tax category database: the NTAX_ITEM table, sample categories, generated
// categories for benchmarks, and the "Quenza" entry of connections.ini that points the
// program at the database. Used by the ntaxdb tool and by tests that need a database
// of the program's own shape.
//
// Failures throw db::DbError (database) or std::runtime_error (files), with a message
// for the user; no message contains a password.

#include "platform/data/DbDriver.h"
#include "tools/NtaxShape.h"

#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

namespace ntax {

// The columns of NTAX_ITEM in table order (the names of kColumnDefs).
const QStringList& Columns();
// One category: a value per column, a null QString for a null value.
using Category = std::array<QString, kColumnCount>;

// The statements of tools/sql/ntax_item.sql.
QStringList SchemaStatements();
// The statements of tools/sql/live_updates.sql: the log of changed codes and the
// trigger that fills it and announces each committed change (the event the window
// listens for, kEvent).
QStringList LiveUpdateStatements();
// Adds them to the database `att` is attached to (an old one restored from backup);
// false when it has them already. Either way the log is left readable by the clerk role
// and the owner only (RestrictLogToClerks).
bool AddLiveUpdates(db::Attachment& att);
// Creates a database (default character set `charset`) and the NTAX_ITEM table in it
// (with its live updates);
// returns the attachment. Fails when the database exists. The client talks UTF-8,
// except to a NONE database: there text goes in as the bytes of
// params.noneCodePage (Big5 by default), as older programs stored it.
std::unique_ptr<db::Attachment> CreateDatabase(db::ConnectParams params,
                                               const QString& charset = QStringLiteral("BIG_5"));
// Deletes the database `att` is attached to, ignoring failures (clean-up after an
// error that is reported instead).
void DropQuietly(db::Attachment& att);
// Runs the schema statements in `att`.
void CreateSchema(db::Attachment& att);

// --- clerk accounts (on a server)
// The role a clerk's account works with: it may read and write NTAX_ITEM (select,
// insert, update, delete) and nothing else.
inline constexpr char kClerkRole[] = "NTAX_CLERK";
// Whether Name can be a user name here: a plain identifier (letter first, then letters,
// digits, _ or $; at most 31), so that it goes into the statements as it is.
bool IsPlainUserName(const QString& Name);
// Makes the clerk role in the database `att` is attached to, with its rights (and the
// right to read the change log, when the database has one); a role that exists already
// is given the rights again.
void CreateClerkRole(db::Attachment& att);
// Whether the server has a user Name (as the server stores it: a plain name in capitals).
// Only an administrator sees every user.
bool UserExists(db::Attachment& att, const QString& Name);
// Creates a user of the server (in the database's security database) with Password.
// `att` must talk UTF8 (ConnectParams::charset): through a BIG_5 connection the server
// refuses a one-character password ("string right truncation"). A user that exists
// already is refused as such; a password the server does not take is refused with the
// server's words, never with the password.
void CreateUser(db::Attachment& att, const QString& Name, const QString& Password);
// Grants the clerk role to an existing user (making the role first when needed).
void GrantClerkRole(db::Attachment& att, const QString& User);
// The change log is read by the clerk role and the owner only: takes the right to read
// it from PUBLIC (as older databases granted it) and gives it to the clerk role when the
// role exists. Nothing to do without the log.
void RestrictLogToClerks(db::Attachment& att);

// Realistic categories whose texts Big5 can hold (tools/sql/sample_categories.tsv).
std::vector<Category> SampleCategories();
// Inserts the categories in one transaction, each as a parameterized INSERT.
void Insert(db::Attachment& att, const std::vector<Category>& rows);
// Inserts `count` generated categories with codes G000000001, G000000002, ... (from
// `first` on), committing every so many rows; the database generates them.
void InsertGenerated(db::Attachment& att, int count, int first = 1);

// Where things go by default: $XDG_CONFIG_HOME/morvane/connections.ini (or the file
// MORVANE_CONNECTIONS names) and $XDG_DATA_HOME/morvane/quenza.fdb.
QString DefaultConfigFile();
QString DefaultDatabaseFile();

// The parameters of the "Quenza" entry written for `database`, in the order the
// program's form stores them, then NoneCodePage when one is named.
// WireCrypt follows when one is named (a server that cannot encrypt: Enabled).
QStringList QuenzaEntry(const QString& database, const QString& user, const QString& password,
                        const QString& noneCodePage = {}, const QString& wireCrypt = {});

enum class EntryResult { Written, AlreadyPresent };
// Adds a [Quenza] section to `file` (creating it and its folder) unless the file has
// one already; the file is left readable by its owner only.
EntryResult WriteQuenzaEntry(const QString& file, const QString& database, const QString& user,
                             const QString& password, const QString& noneCodePage = {},
                             const QString& wireCrypt = {});

} // namespace ntax
