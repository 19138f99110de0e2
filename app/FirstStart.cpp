/*
 * Finds out whether the window's connection entry exists and, if not, gathers a choice of
 * database, makes or checks that database and writes the entry. The dialog turns its fields into a
 * TFirstStartChoice and hands it to TestConnection or SetUp, which need none of its widgets.
 * DatabaseOf and ParamsOf turn the choice into connection parameters for both. Failures travel
 * back as text, an empty string meaning success, and the dialog shows them in its note. SetUp
 * writes the entry last, so a database that could not be made or opened leaves none behind.
 */
#include "app/FirstStart.h"

#include "app/Passwords.h"
#include "platform/controls/Dialogs.h"
#include "platform/data/TConnectionsFile.h"
#include "platform/data/TSQLConnection.h"
#include "tools/NtaxDatabase.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <exception>

namespace {

// Gives the free functions and the dialog one shared translation context, "FirstStart"; strings
// moved to another context would lose their translations.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(FirstStart)
};

// A static inside the function is built on first use, so a handler can be installed without
// depending on the order in which globals are initialised.
TFirstStartHandler& handler() {
    static TFirstStartHandler h;
    return h;
}

QString Reason(const std::exception& E) {
    return QString::fromUtf8(E.what());
}

// User and password are taken from the choice only for a server; what was typed there before
// switching to another kind is ignored.
db::ConnectParams ParamsOf(const TFirstStartChoice& Choice) {
    db::ConnectParams params;
    params.database = DatabaseOf(Choice);
    if (Choice.Kind == TFirstStartChoice::TKind::Server) {
        params.user = Choice.User.trimmed();
        params.password = Choice.Password;
    } else {
        params.user = QStringLiteral("SYSDBA"); // the embedded engine asks for no password
    }
    return params;
}

// Opens the database and looks for the categories' table: empty when both are there.
QString Open(const TFirstStartChoice& Choice) {
    // Any step may throw, and the handler below turns each std::exception into a message naming
    // the database.
    try {
        auto att = db::Driver::Create(QStringLiteral("Interbase"))->Attach(ParamsOf(Choice));
        auto tr = att->StartTransaction();
        auto c = tr->Open(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE "
                                         "RDB$RELATION_NAME = 'NTAX_ITEM'"),
                          {});
        // The system table holds one row per table or view, so a count of 0 means the database
        // opened but belongs to something else.
        const bool table = c->Fetch() && c->Text(0).toInt() > 0;
        c->Close();
        tr->Commit();
        att->Detach();
        // Tested only after the detach, so the connection is closed whichever answer is returned.
        if (!table)
            return Texts::tr("The database %1 has no tax categories table (NTAX_ITEM): it is "
                             "not this program's database.")
                .arg(DatabaseOf(Choice));
        return {};
    } catch (const std::exception& e) {
        return Texts::tr("Cannot open the database %1:\n%2").arg(DatabaseOf(Choice), Reason(e));
    }
}

QString WriteEntry(const TFirstStartChoice& Choice) {
    const db::ConnectParams params = ParamsOf(Choice);
    try {
        // The password goes to the desktop's password store, never into the file.
        ntax::WriteQuenzaEntry(ntax::DefaultConfigFile(), params.database, params.user, {});
    } catch (const std::exception& e) {
        return Texts::tr("Cannot write the connection settings %1:\n%2")
            .arg(ntax::DefaultConfigFile(), Reason(e));
    }
    // Runs after the entry is written, so a failed write stores no password. A problem in keeping
    // the password is only a warning: the entry stands and the setup still counts as done.
    if (!params.password.isEmpty()) {
        const QString problem = KeepPassword(QString::fromLatin1(kWindowConnection), params.user,
                                             params.database, params.password);
        if (!problem.isEmpty()) MessageDlg(problem, mtWarning, mbOK, 0);
    }
    return {};
}

} // namespace

bool NeedsFirstStart() {
    const QString name = QString::fromLatin1(kWindowConnection);
    for (const QString& path : TConnectionsFile::SearchPaths()) {
        // Search paths without a file are passed over; if that holds for all of them, the loop
        // ends and the answer is true.
        if (!QFileInfo(path).isFile()) continue;
        try {
            if (TConnectionsFile::Load(path).Contains(name)) return false;
        } catch (const std::exception&) {
            return false; // the window says what is wrong with it
        }
    }
    return true;
}

QString DatabaseOf(const TFirstStartChoice& Choice) {
    switch (Choice.Kind) {
    case TFirstStartChoice::TKind::NewDatabase:
        return ntax::DefaultDatabaseFile();
    case TFirstStartChoice::TKind::ExistingFile:
        // A relative name is made absolute, so the stored entry does not depend on the directory
        // the program is later started from.
        return Choice.File.trimmed().isEmpty()
                   ? QString()
                   : QFileInfo(Choice.File.trimmed()).absoluteFilePath();
    case TFirstStartChoice::TKind::Server:
        break;
    }
    const QString host = Choice.Host.trimmed();
    const QString path = Choice.Path.trimmed();
    // Firebird's default port is left out: host "srv" and path "/data/q.fdb" give
    // "srv:/data/q.fdb" with port 3050, but "srv/3051:/data/q.fdb" with port 3051.
    return Choice.Port == 3050 ? host + u':' + path
                               : host + u'/' + QString::number(Choice.Port) + u':' + path;
}

// Missing input is caught before any connection is tried, so the user is told which field to fill
// in instead of reading a driver's error. Only a choice that passes these checks reaches Open.
QString TestConnection(const TFirstStartChoice& Choice) {
    switch (Choice.Kind) {
    case TFirstStartChoice::TKind::Server:
        if (Choice.Host.trimmed().isEmpty())
            return Texts::tr("Enter the server's name or address.");
        if (Choice.Path.trimmed().isEmpty())
            return Texts::tr("Enter the database's path on the server.");
        if (Choice.User.trimmed().isEmpty()) return Texts::tr("Enter the user name.");
        break;
    case TFirstStartChoice::TKind::ExistingFile:
        if (Choice.File.trimmed().isEmpty()) return Texts::tr("Choose the database file.");
        if (!QFileInfo(DatabaseOf(Choice)).isFile())
            return Texts::tr("There is no file %1.").arg(DatabaseOf(Choice));
        break;
    case TFirstStartChoice::TKind::NewDatabase:
        if (!QFileInfo::exists(DatabaseOf(Choice))) return {}; // made by SetUp
        break;
    }
    return Open(Choice);
}

QString SetUp(const TFirstStartChoice& Choice) {
    // When the file is already there, control goes to the TestConnection branch instead: nothing
    // is created, and the Samples choice has no effect.
    if (Choice.Kind == TFirstStartChoice::TKind::NewDatabase &&
        !QFileInfo::exists(DatabaseOf(Choice))) {
        // A database in the usual place is opened as it is; otherwise one is made there.
        const db::ConnectParams params = ParamsOf(Choice);
        // Creating the database does not rely on its folder being there: mkpath makes missing
        // parent folders too, and an existing folder is no error.
        QDir().mkpath(QFileInfo(params.database).absolutePath());
        try {
            auto att = ntax::CreateDatabase(params);
            try {
                if (Choice.Samples) ntax::Insert(*att, ntax::SampleCategories());
                att->Detach();
            } catch (...) {
                // The unfinished database has to go before the error is passed on: if its file
                // stayed, the next attempt would find it, take it for an existing database and
                // never add the samples. The rethrow lets the outer handler word the message.
                ntax::DropQuietly(*att);
                throw;
            }
        } catch (const std::exception& e) {
            return Texts::tr("Cannot create the database %1:\n%2").arg(params.database, Reason(e));
        }
    } else if (const QString failed = TestConnection(Choice); !failed.isEmpty()) {
        return failed;
    }
    return WriteEntry(Choice);
}

TFirstStartDialog::TFirstStartDialog(QWidget* Parent) : QDialog(Parent) {
    setWindowTitle(Texts::tr("Setting up the tax categories program"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(
        Texts::tr("This program keeps the tax categories in a database. Where is it?"), this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    FKinds = new QButtonGroup(this);
    const auto choice = [&](TFirstStartChoice::TKind Kind, const QString& Text) {
        auto* b = new QRadioButton(Text, this);
        // The button's id is the enum value itself; ShowKind, Choice and SetChoice convert between
        // the two, so each TKind needs exactly one button here.
        FKinds->addButton(b, int(Kind));
        layout->addWidget(b);
        return b;
    };
    choice(TFirstStartChoice::TKind::NewDatabase,
           Texts::tr("A new database on this computer (%1)").arg(ntax::DefaultDatabaseFile()));
    FSamples = new QCheckBox(Texts::tr("with the sample tax categories"), this);
    FSamples->setChecked(true);
    auto* samplesRow = new QHBoxLayout;
    samplesRow->addSpacing(24);
    samplesRow->addWidget(FSamples);
    layout->addLayout(samplesRow);

    choice(TFirstStartChoice::TKind::Server, Texts::tr("A database on a server"));
    FServerFields = new QWidget(this);
    auto* server = new QFormLayout(FServerFields);
    server->setContentsMargins(24, 0, 0, 0);
    FHost = new QLineEdit(FServerFields);
    FPort = new QSpinBox(FServerFields);
    FPort->setRange(1, 65535);
    FPort->setValue(3050);
    FPath = new QLineEdit(FServerFields);
    FPath->setPlaceholderText(QStringLiteral("/var/lib/firebird/3.0/data/quenza.fdb"));
    FUser = new QLineEdit(QStringLiteral("SYSDBA"), FServerFields);
    FPassword = new QLineEdit(FServerFields);
    FPassword->setEchoMode(QLineEdit::Password);
    server->addRow(Texts::tr("Server"), FHost);
    server->addRow(Texts::tr("Port"), FPort);
    server->addRow(Texts::tr("Database path on the server"), FPath);
    server->addRow(Texts::tr("User"), FUser);
    server->addRow(Texts::tr("Password"), FPassword);
    // addRow made the labels from plain text, so they are fetched back from the layout to give
    // each field its label as the name a screen reader speaks.
    for (int row = 0; row < server->rowCount(); ++row)
        if (auto* label =
                qobject_cast<QLabel*>(server->itemAt(row, QFormLayout::LabelRole)->widget()))
            server->itemAt(row, QFormLayout::FieldRole)->widget()->setAccessibleName(label->text());
    layout->addWidget(FServerFields);

    choice(TFirstStartChoice::TKind::ExistingFile,
           Texts::tr("An existing database file on this computer"));
    FFileFields = new QWidget(this);
    auto* file = new QHBoxLayout(FFileFields);
    file->setContentsMargins(24, 0, 0, 0);
    FFile = new QLineEdit(FFileFields);
    FFile->setAccessibleName(Texts::tr("Database file"));
    auto* browse = new QPushButton(Texts::tr("Choose…"), FFileFields);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getOpenFileName(
            this, Texts::tr("Database file"), QDir::homePath(),
            Texts::tr("Firebird databases (*.fdb *.gdb);;All files (*)"));
        // A cancelled file dialog returns an empty string, and the path already typed is then
        // kept.
        if (!chosen.isEmpty()) FFile->setText(chosen);
    });
    file->addWidget(FFile);
    file->addWidget(browse);
    layout->addWidget(FFileFields);

    FNote = new QLabel(this);
    FNote->setWordWrap(true);
    FNote->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(FNote);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // The action role triggers neither accepted nor rejected, so testing leaves the dialog open.
    QPushButton* test =
        buttons->addButton(Texts::tr("Test the connection"), QDialogButtonBox::ActionRole);
    connect(test, &QPushButton::clicked, this, &TFirstStartDialog::Test);
    // OK goes to Finish rather than to accept, which lets a failed setup keep the dialog open with
    // its input.
    connect(buttons, &QDialogButtonBox::accepted, this, &TFirstStartDialog::Finish);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Checked before the signal is connected, hence the explicit ShowKind at the end.
    FKinds->button(int(TFirstStartChoice::TKind::NewDatabase))->setChecked(true);
    connect(FKinds, &QButtonGroup::idToggled, this, [this](int, bool On) {
        // One change of choice toggles two buttons, the old one off and the new one on; reacting
        // to the second alone runs ShowKind once.
        if (On) ShowKind();
    });
    ShowKind();
}

// Fields of the other kinds are disabled, not emptied, so switching back finds them as they were.
// The note is cleared because it spoke of the choice before.
void TFirstStartDialog::ShowKind() {
    const auto kind = TFirstStartChoice::TKind(FKinds->checkedId());
    FSamples->setEnabled(kind == TFirstStartChoice::TKind::NewDatabase);
    FServerFields->setEnabled(kind == TFirstStartChoice::TKind::Server);
    FFileFields->setEnabled(kind == TFirstStartChoice::TKind::ExistingFile);
    FNote->clear();
}

// Takes over every field as typed, whatever the kind; trimming and picking the ones that matter is
// left to DatabaseOf, ParamsOf and TestConnection. The password is never trimmed, as blanks may
// belong to it.
TFirstStartChoice TFirstStartDialog::Choice() const {
    TFirstStartChoice c;
    c.Kind = TFirstStartChoice::TKind(FKinds->checkedId());
    c.Samples = FSamples->isChecked();
    c.Host = FHost->text();
    c.Port = FPort->value();
    c.Path = FPath->text();
    c.User = FUser->text();
    c.Password = FPassword->text();
    c.File = FFile->text();
    return c;
}

void TFirstStartDialog::SetChoice(const TFirstStartChoice& C) {
    FKinds->button(int(C.Kind))->setChecked(true);
    FSamples->setChecked(C.Samples);
    FHost->setText(C.Host);
    FPort->setValue(C.Port);
    FPath->setText(C.Path);
    FUser->setText(C.User);
    FPassword->setText(C.Password);
    FFile->setText(C.File);
    // Needed even though setChecked can trigger it: a button that was already checked emits no
    // signal, and an old note would remain.
    ShowKind();
}

void TFirstStartDialog::Test() {
    // The test runs in this thread and blocks the window until it returns. Override cursors are
    // stacked, so each one set needs its own restore.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString failed = TestConnection(Choice());
    QApplication::restoreOverrideCursor();
    FNote->setText(failed.isEmpty() ? Texts::tr("The connection works.") : failed);
}

bool TFirstStartDialog::Finish() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString failed = SetUp(Choice());
    QApplication::restoreOverrideCursor();
    if (!failed.isEmpty()) {
        FNote->setText(failed);
        return false;
    }
    accept();
    return true;
}

QString TFirstStartDialog::Note() const {
    return FNote->text();
}

TFirstStartHandler SetFirstStartHandler(TFirstStartHandler Handler) {
    TFirstStartHandler previous = std::move(handler());
    // A moved-from std::function has no specified content, so the assignment must follow the move
    // even when Handler is empty.
    handler() = std::move(Handler);
    return previous;
}

bool FirstStartDlg() {
    // An installed handler's answer is returned as it is, and no dialog is built.
    if (handler()) return handler()();
    TFirstStartDialog dialog;
    return dialog.exec() == QDialog::Accepted;
}
