/*
 * Answers a connection's request for its password, and moves a password out of the clerk's
 * connections.ini. A request takes two steps: Password() finds or asks for one and notes in FKeep
 * whether to store it, and Accepted() acts on that note once the server has taken the password.
 * These steps, KeepPassword and OfferToMovePassword build their keys with SecretStore::KeyOf, so
 * what one writes another finds. The session map and the replaceable asker are statics with no
 * lock, for use on one thread at a time.
 */
#include "app/Passwords.h"

#include "app/SecretStore.h"
#include "platform/controls/Dialogs.h"
#include "platform/data/TConnectionsFile.h"
#include "platform/data/TSQLConnection.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QVBoxLayout>

#include <exception>
#include <unistd.h>

namespace {

// Gives free functions and classes without Q_OBJECT a tr() with the context "Passwords". The tr()
// that TPasswordDialog inherits would look in QDialog's context, where these texts are not filed.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(Passwords)
};

// Starts empty, which AskPassword takes as "show the dialog". It is returned by reference so that
// SetPasswordAsker can swap it in place.
TPasswordAsker& asker() {
    static TPasswordAsker a;
    return a;
}

// This session's passwords, by secret-store key: given once, not asked again.
QHash<QString, QString>& sessionPasswords() {
    static QHash<QString, QString> passwords;
    return passwords;
}

QString StoreProblem(const TSecretAnswer& Answer) {
    return Texts::tr("The desktop's password store is not available (%1).").arg(Answer.Error);
}

// What the clerk reads when the store cannot keep a password.
QString KeptNowhere(const QString& Problem) {
    return Problem + u'\n' +
           Texts::tr("The password is not kept anywhere; it is asked for at every start.");
}

class TWindowPasswords : public TPasswordSource {
public:
    std::optional<QString> Password(const TPasswordNeed& Need) override {
        const QString key = SecretStore::KeyOf(Need.ConnectionName, Need.User, Need.Database);
        TPasswordQuestion question;
        question.Connection = Need.ConnectionName;
        question.User = Need.User;
        question.Database = Need.Database;
        question.Refused = Need.Refused;
        if (Need.Refused) {
            // If it stayed, a clerk who cancels now would be handed the refused password on the
            // next fresh attempt.
            sessionPasswords().remove(key);
        } else if (const auto known = sessionPasswords().constFind(key);
                   known != sessionPasswords().constEnd()) {
            return *known;
        }
        // Asked also after a refusal: whether the store can keep the next one.
        const TSecretAnswer stored = SecretStore::Read(key);
        // After a refusal the stored password is passed over, as it may be the one just refused.
        // Say the store holds "old" and the server refuses it: the next call has Refused set,
        // reads "old" again, skips it and asks. If the clerk leaves the box ticked, Accepted()
        // writes the new password under the same key.
        if (stored.Ok() && !Need.Refused) return stored.Password;
        // NotFound means the store answered and has no such entry, so a new password can still be
        // kept there. Other failures withdraw the offer, and the dialog shows the reason instead.
        if (!stored.Ok() && stored.Status != TSecretAnswer::TStatus::NotFound) {
            question.CanKeep = false;
            question.StoreProblem = StoreProblem(stored);
        }
        const std::optional<TPasswordAnswer> answer = AskPassword(question);
        if (!answer) return std::nullopt;
        // A replaced asker may leave Keep at its default of true even when nothing could be
        // offered, so CanKeep has the last word.
        FKeep[key] = answer->Keep && question.CanKeep;
        return answer->Password;
    }

    void Accepted(const TPasswordNeed& Need, const QString& Password) override {
        const QString key = SecretStore::KeyOf(Need.ConnectionName, Need.User, Need.Database);
        sessionPasswords().insert(key, Password);
        // take() yields false for a key without a note, so a password that came from the session
        // or the store is not written back. It also removes the note, so one answer leads to at
        // most one write.
        if (!FKeep.take(key)) return;
        const TSecretAnswer kept = SecretStore::Write(key, Password);
        if (!kept.Ok())
            MessageDlg(Texts::tr("The password could not be kept in the desktop's password "
                                 "store (%1). It is asked for again at the next start.")
                           .arg(kept.Error),
                       mtWarning, mbOK, 0);
    }

private:
    QHash<QString, bool> FKeep; // asked: whether to keep it once taken
};

class TPasswordDialog : public QDialog {
public:
    explicit TPasswordDialog(const TPasswordQuestion& Q) {
        setWindowTitle(Texts::tr("Password"));
        auto* layout = new QVBoxLayout(this);
        auto* intro = new QLabel(
            Q.Refused ? Texts::tr("The server refused the password. Enter the password of %1 "
                                  "for the database %2 again.")
                            .arg(Q.User, Q.Database)
                      : Texts::tr("Enter the password of %1 for the database %2.")
                            .arg(Q.User, Q.Database),
            this);
        intro->setWordWrap(true);
        layout->addWidget(intro);
        auto* form = new QFormLayout;
        FPassword = new QLineEdit(this);
        FPassword->setEchoMode(QLineEdit::Password);
        FPassword->setAccessibleName(Texts::tr("Password"));
        form->addRow(Texts::tr("Password"), FPassword);
        layout->addLayout(form);
        FKeep = new QCheckBox(Texts::tr("Keep it in the desktop's password store"), this);
        // Hiding the box would not change what Answer() reports, so it is unticked as well: Keep
        // is then false.
        FKeep->setChecked(Q.CanKeep);
        FKeep->setVisible(Q.CanKeep);
        layout->addWidget(FKeep);
        if (!Q.CanKeep) {
            auto* note = new QLabel(KeptNowhere(Q.StoreProblem), this);
            note->setWordWrap(true);
            layout->addWidget(note);
        }
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addWidget(buttons);
    }
    TPasswordAnswer Answer() const { return {FPassword->text(), FKeep->isChecked()}; }

private:
    QLineEdit* FPassword;
    QCheckBox* FKeep;
};

// The clerk's own file that gives the entry its password: the first file searched that
// holds the entry with a password and belongs to the clerk; empty when none.
QString OwnFileWithPassword(const QString& Connection, QString& Password) {
    // The search ends at the first file with a password for the entry, whoever owns it. If that
    // file belongs to another user, the result is empty and later paths are not tried. Password
    // may be filled even then, so the caller must go by the returned path.
    for (const QString& path : TConnectionsFile::SearchPaths()) {
        const QFileInfo info(path);
        if (!info.isFile()) continue;
        try {
            const TConnectionsFile file = TConnectionsFile::Load(path);
            if (!file.Contains(Connection)) continue;
            Password =
                TSQLConnection::ParamValue(file.Entry(Connection), QStringLiteral("Password"));
            if (Password.isEmpty()) continue;
            return info.ownerId() == ::getuid() ? path : QString();
        } catch (const std::exception&) {
            return {}; // opening the window says what is wrong with it
        }
    }
    return {};
}

QSettings& Preferences() {
    static QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("morvane"),
                              QStringLiteral("morvane"));
    return settings;
}

// The key contains '/', which QSettings takes as a group separator, so it is written in hex:
// "a/b@c" becomes "PasswordLeftInFile/612f624063". With another format, answers saved earlier
// would no longer be found.
QString LeftInFileKey(const QString& Key) {
    return QStringLiteral("PasswordLeftInFile/") + QString::fromLatin1(Key.toUtf8().toHex());
}

} // namespace

std::optional<TPasswordAnswer> AskPassword(const TPasswordQuestion& Question) {
    if (asker()) return asker()(Question);
    TPasswordDialog dialog(Question);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Answer();
}

TPasswordAsker SetPasswordAsker(TPasswordAsker Asker) {
    TPasswordAsker previous = std::move(asker());
    asker() = std::move(Asker);
    return previous;
}

void InstallWindowPasswords() {
    // One object serves all connections, so the note Password() leaves in FKeep is still there
    // when Accepted() comes.
    TSQLConnection::SetPasswordSource(std::make_shared<TWindowPasswords>());
}

QString KeepPassword(const QString& Connection, const QString& User, const QString& Database,
                     const QString& Password) {
    const QString key = SecretStore::KeyOf(Connection, User, Database);
    // Goes into the session before the store is tried, so Password() finds it even when the write
    // fails.
    sessionPasswords().insert(key, Password);
    const TSecretAnswer kept = SecretStore::Write(key, Password);
    return kept.Ok() ? QString() : KeptNowhere(StoreProblem(kept));
}

void ForgetSessionPasswords() {
    // The secret store is not touched: the next request reads it before the clerk is asked.
    sessionPasswords().clear();
}

TMoveOutcome OfferToMovePassword(const QString& Connection) {
    QString password;
    const QString path = OwnFileWithPassword(Connection, password);
    if (path.isEmpty()) return TMoveOutcome::NothingToMove;
    QStringList entry; // as the connection reads it: the office's file may add to it
    try {
        entry = TConnectionsFile::FindEntry(Connection);
    } catch (const std::exception&) {
        return TMoveOutcome::NothingToMove;
    }
    // User and database come from the combined entry because the key must match the one Password()
    // builds from the connection's values. A user name set only in the office's file would
    // otherwise be missing from it.
    const QString key = SecretStore::KeyOf(
        Connection, TSQLConnection::ParamValue(entry, QStringLiteral("User_Name")),
        TSQLConnection::ParamValue(entry, QStringLiteral("Database")));
    // Looked up before the store is written, so an entry the clerk declined is left alone. The
    // note is per key: with another user or database the question comes again.
    if (Preferences().value(LeftInFileKey(key)).toBool()) return TMoveOutcome::NothingToMove;
    // A copy in the store first: the question is only worth asking when the store works.
    if (!SecretStore::Write(key, password).Ok()) return TMoveOutcome::NoStore;
    const QString question =
        Texts::tr("The password of the connection %1 is written in plain text in %2. It is now "
                  "also in the desktop's password store.\n\nRemove it from %2?")
            .arg(Connection, path);
    // Whatever is not Yes counts as No. The answer is synced to disk at once, and the copy already
    // in the store stays there.
    if (MessageDlg(question, mtConfirmation, mbYes | mbNo, 0, mbYes) != mrYes) {
        Preferences().setValue(LeftInFileKey(key), true);
        Preferences().sync();
        return TMoveOutcome::Declined;
    }
    try {
        TConnectionsFile::RemoveParam(path, Connection, QStringLiteral("Password"));
    } catch (const std::exception& e) {
        MessageDlg(QString::fromUtf8(e.what()), mtError, mbOK, 0);
        // No answer is remembered here, so the next call makes the offer again.
        return TMoveOutcome::Failed;
    }
    return TMoveOutcome::Moved;
}
