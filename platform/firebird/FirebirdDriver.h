#pragma once
// The Firebird driver behind the names "Interbase" and "Firebird". It speaks Firebird's
// own client library (fbclient), which serves both kinds of database address:
//   - a plain file path: the embedded engine opens the file in this process, no server;
//   - host:path or host/port:path: a Firebird server over the network.
//
// Values always cross as UTF-8, whatever the connection character set: the driver asks
// the engine to transliterate every text column and parameter to and from UTF-8. CHAR
// values come back as exactly their declared number of characters (the client would pad
// them to their byte length); ConnectParams::trimChar then strips trailing blanks.
//
// The embedded engine keeps its lock files in a folder of the current user
// ($XDG_RUNTIME_DIR/morvane-firebird, else /tmp/morvane-firebird-<uid>) unless
// FIREBIRD_LOCK is already set: the engine's shared default (/tmp/firebird) belongs to
// whichever user or server created it first and locks every other user out.
//
// The process's handling of SIGINT and SIGTERM stays the program's: the client library
// would put in its own at the first attach, which the driver undoes.

#include "platform/data/DbDriver.h"

#include <memory>

// Registers the driver under "Interbase" and "Firebird". Safe to call more than once.
void RegisterFirebirdDriver();

// Creates a new database (file path or server address as for Attach) with the given
// default character set and returns an attachment to it. The connection parameters are
// used as for Attach (user, password, role, connection character set, dialect). Fails
// with DbError when the file exists already or cannot be created.
std::unique_ptr<db::Attachment> CreateFirebirdDatabase(const db::ConnectParams& params,
                                                       const QString& defaultCharset);

// Deletes the database `attachment` is attached to (which must come from this driver)
// and ends the attachment. Fails with DbError when other connections use it.
void DropFirebirdDatabase(db::Attachment& attachment);
