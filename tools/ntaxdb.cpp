// ntaxdb: creates the tax category database and points the program at it.
//
//   ntaxdb [--database PATH] [--samples] [--rows N] [--if-missing] ...
//   ntaxdb --database HOST:PATH --add-clerk NAME | --grant-clerk NAME
//   ntaxdb --database HOST:PATH --wire-crypt Enabled ...   (a server that cannot encrypt)
//
// A server database needs the user's password: from ISC_PASSWORD, else asked for on
// the terminal; -p PASSWORD works too but shows it to every local user.
//
// Creates the database (character set BIG_5 unless told otherwise) with the NTAX_ITEM
// table, optionally loads sample or generated categories, and adds a "Quenza" entry
// to connections.ini when there is none. Exit status 0 on success, 1 on failure, 2 on
// bad usage.

#include "platform/data/TConnectionsFile.h"
#include "platform/data/TSQLConnection.h"
#include "platform/firebird/FbConsts.h"
#include "platform/firebird/FirebirdDriver.h"
#include "tools/NtaxDatabase.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>
#include <utility>

#include <termios.h>
#include <unistd.h>

namespace {

// One stream for the whole program, built at the first call. Text stays in its buffer until the
// buffer fills, is flushed, or the static is destroyed at normal exit, so anything the user must
// see sooner needs a flush.
QTextStream& Out() {
    static QTextStream out(stdout);
    return out;
}
// Separate from Out() and buffered on its own in the same way, so text for the two streams can
// reach a terminal in a different order from the calls.
QTextStream& Err() {
    static QTextStream err(stderr);
    return err;
}

// The database the existing "Quenza" entry names, if there is one.
QString ConfiguredDatabase(const QString& configFile) {
    // All three ways of finding nothing, a missing file, no entry, or an entry without a usable
    // Database value, should look alike to Run: it tests only for an empty result and then takes
    // the default path.
    if (!QFileInfo::exists(configFile)) return {};
    const TConnectionsFile file = TConnectionsFile::Load(configFile);
    if (!file.Contains(QStringLiteral("Quenza"))) return {};
    return TSQLConnection::ParamValue(file.Entry(QStringLiteral("Quenza")),
                                      QStringLiteral("Database"));
}

// host:path or host/port:path, not a local file.
bool IsServerAddress(const QString& database) {
    // One colon anywhere decides: "localhost:/srv/quenza.fdb" is a server address,
    // "/srv/quenza.fdb" a local file. Run uses this both for making paths absolute and for
    // deciding whether a password must be asked for.
    return database.contains(QLatin1Char(':'));
}

// Reads one line from the terminal without echoing it. Echo goes off before the
// question appears, so nothing typed in answer is ever shown.
QString AskPassword(const QString& prompt) {
    termios saved{};
    // tcgetattr fails when standard input is not a terminal. Then no settings are changed or
    // restored, and the line is simply read.
    const bool quiet = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (quiet) {
        termios silent = saved;
        // The cast makes the complement an unsigned flag mask, so only the ECHO bit is cleared and
        // the other local modes stay as the user had them.
        silent.c_lflag &= ~tcflag_t(ECHO);
        // With ECHO off the Enter key would not show either; ECHONL still echoes the newline, so
        // the next message starts on its own line.
        silent.c_lflag |= ECHONL;
        // TCSAFLUSH also throws away input typed but not yet read, so keys pressed before the
        // question do not become part of the password.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    }
    Err() << prompt;
    // The prompt has no newline and the stream is buffered; without the flush the program would
    // wait for an answer to a question not yet visible.
    Err().flush();
    std::string line;
    // The newline is taken off by getline. At end of input the line stays empty, and so does the
    // returned password.
    std::getline(std::cin, line);
    if (quiet) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    return QString::fromLocal8Bit(line.data(), qsizetype(line.size()));
}

// The WireCrypt setting a --wire-crypt value names, in the spelling connections.ini
// takes; empty for a value that is none of them.
QString WireCryptSetting(const QString& value, db::ConnectParams::WireCrypt* crypt) {
    using W = db::ConnectParams::WireCrypt;
    // The comparison ignores case but the table's spelling is returned: "enabled" gives "Enabled"
    // and sets W::Enabled. When nothing matches, *crypt keeps the caller's value.
    for (const auto& [name, w] : {std::pair{QStringLiteral("Required"), W::Required},
                                  std::pair{QStringLiteral("Enabled"), W::Enabled},
                                  std::pair{QStringLiteral("Disabled"), W::Disabled}}) {
        if (value.compare(name, Qt::CaseInsensitive) == 0) {
            *crypt = w;
            return name;
        }
    }
    return {};
}

// Finds out by attaching with the same parameters the later work would use. Only a NotFound error
// means "no"; others, such as a refused login, are thrown on, so that a database that cannot be
// reached is not taken for a missing one and created.
bool Exists(const db::ConnectParams& params) {
    try {
        db::Driver::Create(QStringLiteral("Interbase"))->Attach(params);
        return true;
    } catch (const db::DbError& e) {
        if (e.kind == db::DbError::Kind::NotFound) return false;
        throw;
    }
}

// Checks the options first, then settles the connection parameters, then does one of three jobs:
// add live updates, set up a clerk, or create a database. The first two return early, so only the
// third goes on to connections.ini. Usage errors return 2; database and file errors are left to
// main as exceptions.
int Run(QCoreApplication& app) {
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral(
        "Creates the tax category database (table NTAX_ITEM) and adds a \"Quenza\" entry to "
        "connections.ini when there is none."));
    cli.addHelpOption();
    // Has no parser default, although the help names one: an empty value is how the code below
    // knows that it should look in connections.ini.
    const QCommandLineOption databaseOpt(
        {QStringLiteral("d"), QStringLiteral("database")},
        QStringLiteral("Database to create: a file path (embedded) or host[/port]:path (server). "
                       "Default: the Database of the existing \"Quenza\" entry, else %1.")
            .arg(ntax::DefaultDatabaseFile()),
        QStringLiteral("path"));
    const QCommandLineOption userOpt({QStringLiteral("u"), QStringLiteral("user")},
                                     QStringLiteral("Database user (default SYSDBA)."),
                                     QStringLiteral("name"), QStringLiteral("SYSDBA"));
    const QCommandLineOption passwordOpt(
        {QStringLiteral("p"), QStringLiteral("password")},
        QStringLiteral("The user's password. Avoid it: a password on the command line is visible "
                       "to every local user while the tool runs (ps, /proc). A server needs a "
                       "password, the embedded engine does not; without this option it is taken "
                       "from the environment variable ISC_PASSWORD, else asked for on the "
                       "terminal."),
        QStringLiteral("password"));
    const QCommandLineOption charsetOpt(
        QStringLiteral("charset"),
        QStringLiteral("Default character set of a new database (default BIG_5). NONE makes a "
                       "database like a restored old one: its text columns declare no "
                       "character set and hold the bytes of the code page."),
        QStringLiteral("name"), QStringLiteral("BIG_5"));
    const QCommandLineOption codePageOpt(
        QStringLiteral("code-page"),
        QStringLiteral(
            "With --charset NONE: the code page of the text, as iconv names it "
            "(default BIG5, which has the ETEN and Microsoft extensions; BIG5-HKSCS the Hong Kong "
            "set)."),
        QStringLiteral("name"), QLatin1String(db::kBig5CodePage));
    const QCommandLineOption samplesOpt(QStringLiteral("samples"),
                                        QStringLiteral("Load the sample tax categories."));
    const QCommandLineOption rowsOpt(QStringLiteral("rows"),
                                     QStringLiteral("Load N generated categories (benchmarks)."),
                                     QStringLiteral("N"));
    const QCommandLineOption ifMissingOpt(QStringLiteral("if-missing"),
                                          QStringLiteral("Do nothing to a database that exists."));
    const QCommandLineOption configOpt(
        QStringLiteral("config"),
        QStringLiteral("connections.ini to add the entry to (default %1).")
            .arg(ntax::DefaultConfigFile()),
        QStringLiteral("file"));
    const QCommandLineOption noConfigOpt(QStringLiteral("no-config"),
                                         QStringLiteral("Leave connections.ini alone."));
    const QCommandLineOption addClerkOpt(
        QStringLiteral("add-clerk"),
        QStringLiteral("On an existing database on a server: create the user NAME for a clerk and "
                       "grant it the role %1, which may only read and write NTAX_ITEM. The new "
                       "user's password comes from the environment variable NTAX_CLERK_PASSWORD, "
                       "else it is asked for on the terminal.")
            .arg(QLatin1String(ntax::kClerkRole)),
        QStringLiteral("name"));
    const QCommandLineOption grantClerkOpt(
        QStringLiteral("grant-clerk"),
        QStringLiteral("On an existing database: grant the role %1 to the existing user NAME.")
            .arg(QLatin1String(ntax::kClerkRole)),
        QStringLiteral("name"));
    const QCommandLineOption wireCryptOpt(
        QStringLiteral("wire-crypt"),
        QStringLiteral("Encryption of the connection to a server: Required (the default), Enabled "
                       "(encrypted when the server offers it: for an old server that cannot "
                       "encrypt) or Disabled. Written into the entry added to connections.ini."),
        QStringLiteral("Required|Enabled|Disabled"));
    const QCommandLineOption liveOpt(
        QStringLiteral("add-live-updates"),
        QStringLiteral("On an existing database (an old one restored from backup): add the log "
                       "and trigger that let open windows on a server show other clerks' saves "
                       "as they happen. A new database has them already."));
    cli.addOptions({databaseOpt, userOpt, passwordOpt, charsetOpt, codePageOpt, samplesOpt, rowsOpt,
                    ifMissingOpt, configOpt, noConfigOpt, addClerkOpt, grantClerkOpt, liveOpt,
                    wireCryptOpt});
    // Handles --help and unknown options by ending the program itself, so the code below sees only
    // options that parsed.
    cli.process(app);
    if (!cli.positionalArguments().isEmpty()) {
        Err() << "ntaxdb: unexpected argument " << cli.positionalArguments().first() << "\n";
        return 2;
    }
    int rows = 0;
    if (cli.isSet(rowsOpt)) {
        bool ok = false;
        // toInt reports failure for text such as "abc" and for numbers beyond int, such as
        // 3000000000; a negative count parses and is caught by the second test. 0 is accepted and
        // loads nothing.
        rows = cli.value(rowsOpt).toInt(&ok);
        if (!ok || rows < 0) {
            Err() << "ntaxdb: --rows takes a count, not " << cli.value(rowsOpt) << "\n";
            return 2;
        }
    }

    // The setting is kept twice: this text is for the entry, crypt for this tool's own connection.
    // Without the option the connection uses Required while the entry names no setting.
    QString wireCrypt; // as the entry gets it; empty: the entry says nothing
    db::ConnectParams::WireCrypt crypt = db::ConnectParams::WireCrypt::Required;
    if (cli.isSet(wireCryptOpt)) {
        wireCrypt = WireCryptSetting(cli.value(wireCryptOpt), &crypt);
        if (wireCrypt.isEmpty()) {
            Err() << "ntaxdb: --wire-crypt takes Required, Enabled or Disabled, not "
                  << cli.value(wireCryptOpt).left(40) << "\n";
            return 2;
        }
    }

    // Must come before the first Driver::Create, which looks a driver up by name, both in the
    // modes below and in Exists.
    RegisterFirebirdDriver();
    const QString configFile =
        cli.isSet(configOpt) ? cli.value(configOpt) : ntax::DefaultConfigFile();
    db::ConnectParams params;
    // The order of preference is the option, the existing entry, the default file. With
    // --no-config the entry is not even read, so the default follows directly.
    params.database = cli.value(databaseOpt);
    if (params.database.isEmpty() && !cli.isSet(noConfigOpt))
        params.database = ConfiguredDatabase(configFile);
    if (params.database.isEmpty()) params.database = ntax::DefaultDatabaseFile();
    // The path goes into connections.ini, where a relative one would depend on the folder the
    // program is started from: "data/q.fdb" given in /srv becomes "/srv/data/q.fdb". A server's
    // path belongs to another machine and stays as typed.
    if (!IsServerAddress(params.database)) {
        params.database = QFileInfo(params.database).absoluteFilePath();
        QDir().mkpath(QFileInfo(params.database).absolutePath());
    }
    params.wireCrypt = crypt;
    params.user = cli.value(userOpt);
    params.noneCodePage = cli.value(codePageOpt);
    // The first source that is set wins, even when its value is empty: an empty ISC_PASSWORD
    // counts as an answer and prevents the question. A local file with neither source goes on with
    // no password and is not asked about.
    if (cli.isSet(passwordOpt))
        params.password = cli.value(passwordOpt);
    else if (qEnvironmentVariableIsSet("ISC_PASSWORD"))
        params.password = qEnvironmentVariable("ISC_PASSWORD");
    else if (IsServerAddress(params.database)) {
        // Without a terminal the run stops here instead of reading a password from a pipe or
        // waiting for input that may not come.
        if (!isatty(STDIN_FILENO)) {
            Err() << "ntaxdb: a database on a server needs the password of " << params.user
                  << ": set ISC_PASSWORD, or run ntaxdb on a terminal to be asked for it\n";
            return 2;
        }
        params.password =
            AskPassword(QStringLiteral("Password of %1 on %2: ").arg(params.user, params.database));
    }

    // Attaches rather than creates, so the database has to exist. Options for loading rows or
    // writing the entry have no effect in this mode, since it returns before they are looked at.
    if (cli.isSet(liveOpt)) {
        auto att = db::Driver::Create(QStringLiteral("Interbase"))->Attach(params);
        if (ntax::AddLiveUpdates(*att))
            Out() << "Added live updates to " << params.database << ".\n";
        else
            Out() << params.database << " has live updates already.\n";
        att->Detach();
        return 0;
    }
    if (cli.isSet(addClerkOpt) || cli.isSet(grantClerkOpt)) {
        const QString clerk = cli.value(cli.isSet(addClerkOpt) ? addClerkOpt : grantClerkOpt);
        // Tested before attaching, so a bad name is reported without a connection. The message
        // repeats at most 40 characters of it.
        if (!ntax::IsPlainUserName(clerk)) {
            Err() << "ntaxdb: " << clerk.left(40)
                  << " is not a user name: a letter, then letters, digits, _ or $\n";
            return 2;
        }
        // Users are made through a UTF8 connection: through the database's BIG_5 the
        // server refuses a one-character password ("string right truncation").
        params.charset = QStringLiteral("UTF8");
        auto att = db::Driver::Create(QStringLiteral("Interbase"))->Attach(params);
        // Both existence checks come before the password question, so nobody types a password for
        // an account that is then refused.
        if (cli.isSet(addClerkOpt) && ntax::UserExists(*att, clerk)) {
            Err() << "ntaxdb: the user " << clerk << " exists already; to let it work as a clerk, "
                  << "grant it the role with --grant-clerk " << clerk << "\n";
            return 1;
        }
        if (cli.isSet(grantClerkOpt) && !ntax::UserExists(*att, clerk)) {
            Err() << "ntaxdb: there is no user " << clerk << " on the server; nothing was granted. "
                  << "Create it with --add-clerk " << clerk << "\n";
            return 1;
        }
        if (cli.isSet(addClerkOpt)) {
            // The clerk's password has its own variable, since ISC_PASSWORD belongs to the user
            // who connects. Here a variable that is set but empty counts as not set.
            QString password = qEnvironmentVariable("NTAX_CLERK_PASSWORD");
            if (password.isEmpty()) {
                if (!isatty(STDIN_FILENO)) {
                    Err() << "ntaxdb: the new user needs a password: set NTAX_CLERK_PASSWORD, or "
                             "run ntaxdb on a terminal to be asked for it\n";
                    return 2;
                }
                password = AskPassword(QStringLiteral("Password for the new user %1: ").arg(clerk));
            }
            // The user must exist before the role can be granted. If the grant below throws, the
            // new user remains, and --grant-clerk with the same name can complete the work.
            ntax::CreateUser(*att, clerk, password);
            Out() << "Created the user " << clerk << ".\n";
        }
        ntax::GrantClerkRole(*att, clerk);
        Out() << "Granted " << ntax::kClerkRole << " to " << clerk << " on " << params.database
              << ": it may read and write NTAX_ITEM only. Its connections.ini entry names "
              << "RoleName=" << ntax::kClerkRole << ".\n";
        att->Detach();
        return 0;
    }

    // The server or file is probed only with --if-missing; without it an existing database makes
    // CreateDatabase fail. When the database is left alone, --samples and --rows are skipped too,
    // but the entry is still written.
    if (cli.isSet(ifMissingOpt) && Exists(params)) {
        Out() << "Database " << params.database << " exists; left as it is.\n";
    } else {
        // Stands outside the try block on purpose of safety for existing data: when creation fails
        // because the database is already there, the clean-up that drops it is not reached.
        auto att = ntax::CreateDatabase(params, cli.value(charsetOpt));
        Out() << "Created " << params.database << " with table NTAX_ITEM.\n";
        try {
            if (cli.isSet(samplesOpt)) {
                const auto samples = ntax::SampleCategories();
                ntax::Insert(*att, samples);
                Out() << "Loaded " << samples.size() << " sample categories.\n";
            }
            // Rows are committed in batches, so an error midway leaves some of them stored; the
            // handler below therefore drops the whole database instead of relying on a rollback.
            // With --rows 3 the codes run from G000000001 to G000000003.
            if (rows > 0) {
                ntax::InsertGenerated(*att, rows);
                Out() << "Loaded " << rows << " generated categories.\n";
            }
        } catch (...) {
            // A half-filled database would pass --if-missing next time.
            ntax::DropQuietly(*att);
            Out() << "Removed " << params.database << " again.\n";
            throw;
        }
    }

    // Comes after the clean-up block, so a failure to write the file leaves the finished database
    // in place; a second run with --if-missing then adds just the entry.
    if (!cli.isSet(noConfigOpt)) {
        // The code page always has a value because of its option default, so isSet decides whether
        // the entry names it: only a page the user chose is passed on.
        switch (ntax::WriteQuenzaEntry(configFile, params.database, params.user, params.password,
                                       cli.isSet(codePageOpt) ? params.noneCodePage : QString(),
                                       wireCrypt)) {
        case ntax::EntryResult::Written:
            Out() << "Added the \"Quenza\" entry to " << configFile << ".\n";
            break;
        case ntax::EntryResult::AlreadyPresent:
            Out() << configFile << " has a \"Quenza\" entry already; left as it is.\n";
            break;
        }
    }
    return 0;
}

} // namespace

// Turns the result of Run into the exit status, and exceptions into a message and status 1. The
// application object is built first because Run's option parser works on it.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ntaxdb"));
    try {
        return Run(app);
    } catch (const db::DbError& e) {
        // The driver's own message is printed first; the hint that follows is added only when that
        // message contains the driver's text for an unencrypted connection.
        Err() << "ntaxdb: " << e.Message() << "\n";
        // The driver's advice names the program's settings; this tool takes its own.
        if (e.Message().contains(fbi::DriverMessage(FbConsts::SWireNotEncrypted)))
            Err() << "ntaxdb: for a server that cannot encrypt, run ntaxdb with --wire-crypt "
                     "Enabled; the entry it adds to connections.ini then says WireCrypt=Enabled\n";
        return 1;
    } catch (const std::exception& e) {
        Err() << "ntaxdb: " << QString::fromUtf8(e.what()) << "\n";
        return 1;
    }
}
