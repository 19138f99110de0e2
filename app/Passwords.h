#pragma once
// Where the window's password comes from when its connection entry holds none (a
// database on a server): the password the clerk gave earlier in this session, else the
// desktop's secret store (SecretStore.h), else the clerk, asked in a small dialog that
// offers to keep it in the store. A password the server refuses is asked again, saying
// so; the store keeps a password only once the server has taken it. No password is
// ever written to a file: where no secret store answers, the dialog says so and the
// clerk is asked at every start.
//
// An entry in the clerk's own connections.ini that still holds a password keeps
// working. At start the program puts such a password into the store and offers to
// remove it from the file (OfferToMovePassword); a clerk who says no is not asked again
// for that entry.
//
// Like message boxes, the password dialog goes through one replaceable handler, so
// tests answer it without a window.

#include <QString>

#include <functional>
#include <optional>

struct TPasswordQuestion {
    QString Connection;
    QString User;
    QString Database;
    bool Refused = false; // the server refused the last password
    bool CanKeep = true;  // a secret store answers: the dialog offers to keep it there
    QString StoreProblem; // why not, when CanKeep is false
};

struct TPasswordAnswer {
    QString Password;
    bool Keep = true; // keep it in the secret store once the server takes it
};

// The clerk's answer; nothing when they cancelled.
using TPasswordAsker = std::function<std::optional<TPasswordAnswer>(const TPasswordQuestion&)>;
std::optional<TPasswordAnswer> AskPassword(const TPasswordQuestion& Question);
// Installs Asker for every later AskPassword and returns the one it replaces; an empty
// one restores the dialog.
TPasswordAsker SetPasswordAsker(TPasswordAsker Asker);

// Makes this program's password source (above) the one every connection asks.
void InstallWindowPasswords();
// Keeps Password for the entry (Connection, User, Database): in the secret store, and in
// any case for the rest of this session. Empty when the store took it, else why not and
// that the password is kept nowhere, in the clerk's words.
QString KeepPassword(const QString& Connection, const QString& User, const QString& Database,
                     const QString& Password);

// Forgets the passwords given in this session, as the next start of the program would.
void ForgetSessionPasswords();

enum class TMoveOutcome {
    NothingToMove, // no password in the clerk's own file, or the clerk said no before
    Moved,         // in the store, and gone from the file
    Declined,      // in the store, and left in the file as the clerk wished
    NoStore,       // no secret store took it: the file stays as it is
    Failed         // the file could not be rewritten (the clerk was told why)
};
// The entry Connection as the clerk's own connections.ini holds it: when it has a
// password, puts it into the secret store and asks whether to remove it from the file.
TMoveOutcome OfferToMovePassword(const QString& Connection);
