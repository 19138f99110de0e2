#pragma once
// The connection configuration: an INI file, connections.ini, with one section per
// connection name whose keys are the connection's parameter names, e.g.
//
//   [Quenza]
//   DriverName=Interbase
//   Database=localhost:/srv/data/quenza.fdb
//   User_Name=SYSDBA
//   Password=...
//   Interbase TransIsolation=ReadCommited
//
// Where it is looked for:
//   1. the file named by the environment variable MORVANE_CONNECTIONS, when it is set
//      (then nowhere else);
//   2. the clerk's own: $XDG_CONFIG_HOME/morvane/connections.ini (XDG_CONFIG_HOME
//      defaults to ~/.config);
//   3. the office's: morvane/connections.ini in each folder of $XDG_CONFIG_DIRS, in
//      order (default /etc/xdg);
//   4. connections.ini in the program's own folder.
// An entry is read from every file that has it: a parameter the clerk's own file sets
// wins over the office's (FindEntry), so an administrator writes one entry for the
// office and a clerk's file may add or change what is theirs.
//
// Section and key names ignore case; keys may contain blanks; values are taken as
// written, without the blanks around them. Lines starting with ';' or '#' are
// comments. Names and values longer than any real one are refused, naming the line
// and the parameter. A file that holds a non-empty Password must be readable and writable by
// its owner only: no permission bit for the group or others. Every failure is an EDatabaseError
// whose message says what is wrong and where; no message ever contains a password.

#include <QString>
#include <QStringList>

#include <vector>

class TConnectionsFile {
public:
    // Past any real length: section and parameter names, and values.
    static constexpr int kMaxNameLength = 64;
    static constexpr int kMaxValueLength = 4096;

    // The places looked at, in order.
    static QStringList SearchPaths();
    // The first of SearchPaths() that exists; fails naming every place looked at.
    static QString Locate();
    // The entry Name as the files found among SearchPaths() give it together: each
    // parameter from the first file that sets it, in that file's order. Fails naming
    // every place looked at when no file exists, like Entry when none has the entry,
    // and like Load when a file cannot be read.
    static QStringList FindEntry(const QString& Name);
    // Reads and checks a file: fails when it cannot be read, on a malformed line
    // (naming the line), or when it holds a password and other users may read or
    // write it.
    static TConnectionsFile Load(const QString& Path);

    // Rewrites the file at Path without the parameter Param of the entry Name (a password
    // moved elsewhere, say), keeping every other line, comment and the file's permissions;
    // fails naming the file when it cannot be read or written.
    static void RemoveParam(const QString& Path, const QString& Name, const QString& Param);

    QString Path() const { return FPath; }
    QStringList Names() const;
    bool Contains(const QString& Name) const { return Find(Name) != nullptr; }
    // The entry's parameters as "Name=Value" lines in file order; fails naming the
    // file when there is no such entry.
    QStringList Entry(const QString& Name) const;

private:
    struct Section {
        QString name;
        QStringList params;
    };
    const Section* Find(const QString& Name) const;

    QString FPath;
    std::vector<Section> FSections;
};
