#pragma once
// The first start: no connection entry for the window in any connections.ini
// (TConnectionsFile). Instead of ending with an error, the program asks once, in the
// clerk's language and without a terminal, where its database is:
//   - a new database on this computer, in the usual place (with or without the sample
//     categories), on the embedded engine;
//   - a database on a server: host, port, the database's path there, user and password,
//     with a test of the connection that says what failed;
//   - an existing database file on this computer.
// It writes the entry to the clerk's own connections.ini (a server's password goes to
// the desktop's password store instead), and the window opens. The
// tool ntaxdb stays the way to do the same from scripts.
//
// SetUp and TestConnection do the work without a widget; the dialog only gathers the
// choice. Like message boxes, the dialog goes through one replaceable handler, so
// tests answer it without a window.

#include <QDialog>
#include <QString>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QWidget;

struct TFirstStartChoice {
    enum class TKind { NewDatabase, Server, ExistingFile };
    TKind Kind = TKind::NewDatabase;
    bool Samples = true; // a new database: with the sample categories
    // A server's database.
    QString Host;
    int Port = 3050;
    QString Path;
    QString User = QStringLiteral("SYSDBA");
    QString Password; // kept in the desktop's password store (Passwords.h), never in a file
    // An existing file.
    QString File;
};

// The window's connection entry (its stored description names it).
inline constexpr char kWindowConnection[] = "Quenza";

// Whether no connections.ini anywhere has the window's entry. A file that exists but
// cannot be read is no first start: opening the window says what is wrong with it.
bool NeedsFirstStart();
// The database the choice names, as an entry's Database gives it: a file path, or
// host:path / host/port:path.
QString DatabaseOf(const TFirstStartChoice& Choice);
// Tries the choice's database: empty when it opens and holds the categories' table,
// else what failed, in the clerk's words.
QString TestConnection(const TFirstStartChoice& Choice);
// Carries the choice out: makes the new database (or checks the existing one), then
// writes the entry to the clerk's own connections.ini. Empty when done, else what
// failed; nothing is written then (a database half made is removed again).
QString SetUp(const TFirstStartChoice& Choice);

// The dialog: the three choices and their fields. Its OK sets the choice up and
// closes only when that worked; what failed shows in the dialog.
class TFirstStartDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFirstStartDialog(QWidget* Parent = nullptr);

    TFirstStartChoice Choice() const;
    void SetChoice(const TFirstStartChoice& Choice);
    // The test button: tries the choice and says how it went.
    void Test();
    // What OK does: true (and the dialog accepted) once the choice is set up.
    bool Finish();
    // What the dialog says last (a failure, or that the test worked).
    QString Note() const;

private:
    void ShowKind();

    QButtonGroup* FKinds = nullptr;
    QCheckBox* FSamples = nullptr;
    QLineEdit *FHost = nullptr, *FPath = nullptr, *FUser = nullptr, *FPassword = nullptr,
              *FFile = nullptr;
    QSpinBox* FPort = nullptr;
    QWidget *FServerFields = nullptr, *FFileFields = nullptr;
    QLabel* FNote = nullptr;
};

// True when the clerk set a database up; false when they closed the dialog.
using TFirstStartHandler = std::function<bool()>;
bool FirstStartDlg();
// Installs Handler for every later FirstStartDlg and returns the one it replaces; an
// empty handler restores the dialog.
TFirstStartHandler SetFirstStartHandler(TFirstStartHandler Handler);
