/*
 * Opens and closes one database attachment from a list of Name=Value lines, and hands out
 * transactions on it. Open chooses the lines, ConnectParamsFrom checks them and turns them into
 * attachment settings, and AttachAskingPassword attaches, asking the process-wide password source
 * where the entry lacks a password. The list used is kept in FParamsInUse, because Reattach builds
 * its settings from it when StartTransaction finds the attachment lost. FAttachment alone decides
 * whether the connection counts as connected, so it is set only when an attach succeeds. Datasets
 * register themselves here, and Close closes them while their attachment still exists.
 */
#include "platform/data/TSQLConnection.h"

#include "platform/classes/TBackground.h"

#include "platform/data/DbConsts.h"
#include "platform/data/EDatabaseError.h"

#include "platform/data/TConnectionsFile.h"
#include "platform/data/TSQLDataSet.h"

#include <algorithm>
#include <utility>

namespace {
// An absent parameter and an empty one both give the fallback. Case is ignored, so "YES" is true;
// a word in neither list, such as "on", raises an error instead of counting as false.
bool boolParam(const QStringList& params, const QString& name, bool fallback) {
    const QString v = TSQLConnection::ParamValue(params, name);
    if (v.isEmpty()) return fallback;
    for (const char* yes : {"true", "yes", "1"})
        if (v.compare(QLatin1String(yes), Qt::CaseInsensitive) == 0) return true;
    for (const char* no : {"false", "no", "0"})
        if (v.compare(QLatin1String(no), Qt::CaseInsensitive) == 0) return false;
    DatabaseErrorFmt(DbConsts::SParamNotBoolean, name, ShownInMessage(v));
}

// The whole value must be a number that fits an int: "10" passes, while "10s" or "3000000000"
// clears ok and raises the error.
int intParam(const QStringList& params, const QString& name, int fallback) {
    const QString v = TSQLConnection::ParamValue(params, name);
    if (v.isEmpty()) return fallback;
    bool ok = false;
    const int n = v.toInt(&ok);
    if (!ok) DatabaseErrorFmt(DbConsts::SParamNotNumber, name, ShownInMessage(v));
    return n;
}
std::shared_ptr<TPasswordSource>& passwordSource() {
    static std::shared_ptr<TPasswordSource> source;
    return source;
}

// Replaces the first line with this name or appends one. Names match by the same rule as in
// ParamValue, so a later lookup finds the line written here.
void setParam(QStringList& params, const QString& name, const QString& value) {
    for (QString& p : params) {
        const int eq = int(p.indexOf(u'='));
        if (eq >= 0 && p.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0) {
            p = name + u'=' + value;
            return;
        }
    }
    params << name + u'=' + value;
}
} // namespace

std::shared_ptr<TPasswordSource>
TSQLConnection::SetPasswordSource(std::shared_ptr<TPasswordSource> Source) {
    return std::exchange(passwordSource(), std::move(Source));
}

TSQLConnection::TSQLConnection(TComponent* AOwner) : TComponent(AOwner) {
    RegisterEvent(QStringLiteral("BeforeConnect"), &BeforeConnect);
    RegisterEvent(QStringLiteral("AfterConnect"), &AfterConnect);
    RegisterEvent(QStringLiteral("BeforeDisconnect"), &BeforeDisconnect);
    RegisterEvent(QStringLiteral("AfterDisconnect"), &AfterDisconnect);
}

TSQLConnection::~TSQLConnection() {
    // Comes before Close, whose IsDestroying test then skips the events and limits the wait for
    // the detach.
    Destroying();
    try {
        Close();
    } catch (...) {
        // Nothing can be done about a failed detach while the program shuts down.
    }
    // Loops over a copy because SetSQLConnection(nullptr) calls back into RemoveDataSet, which
    // erases from FDataSets and would invalidate the iteration.
    for (TSQLDataSet* ds : std::vector<TSQLDataSet*>(FDataSets))
        ds->SetSQLConnection(nullptr);
}

void TSQLConnection::CheckDisconnected(const char* Property) const {
    if (Connected())
        DatabaseErrorFmt(DbConsts::SChangeWhileConnected, QString::fromLatin1(Property), Name());
}

void TSQLConnection::SetConnectionName(const QString& v) {
    if (v == FConnectionName) return;
    CheckDisconnected("ConnectionName");
    FConnectionName = v;
}

void TSQLConnection::SetDriverName(const QString& v) {
    if (v == FDriverName) return;
    CheckDisconnected("DriverName");
    FDriverName = v;
}

void TSQLConnection::SetParams(const QStringList& v) {
    if (v == FParams) return;
    CheckDisconnected("Params");
    FParams = v;
}

void TSQLConnection::SetConnected(bool Value) {
    // While the form loads, ConnectionName or Params may not have been read yet, so the wish is
    // only recorded; Loaded acts on it.
    if (IsReading() || IsLoading()) {
        FStreamedConnected = Value;
        return;
    }
    if (Value)
        Open();
    else
        Close();
}

void TSQLConnection::Loaded() {
    TComponent::Loaded();
    if (FStreamedConnected) {
        FStreamedConnected = false;
        Open();
    }
}

// The first line with the name wins, and a line without '=' is skipped. Only the first '='
// separates, so "RoleName = a=b " gives "a=b". The result cannot tell an absent parameter from an
// empty one.
QString TSQLConnection::ParamValue(const QStringList& Params, const QString& Name) {
    for (const QString& p : Params) {
        const int eq = p.indexOf(u'=');
        if (eq < 0) continue;
        if (p.left(eq).trimmed().compare(Name, Qt::CaseInsensitive) == 0)
            return p.mid(eq + 1).trimmed();
    }
    return {};
}

void TSQLConnection::LoadParamsFromConfiguration() {
    if (FConnectionName.isEmpty()) DatabaseErrorFmt(DbConsts::SNoConnectionName, Name());
    const QStringList entry = TConnectionsFile::FindEntry(FConnectionName);
    QStringList params;
    for (const QString& line : entry) {
        const QString name = line.section(u'=', 0, 0);
        const QString value = line.section(u'=', 1);
        if (name.compare(QLatin1String("LibraryName"), Qt::CaseInsensitive) == 0)
            FLibraryName = value;
        else if (name.compare(QLatin1String("GetDriverFunc"), Qt::CaseInsensitive) == 0)
            FGetDriverFunc = value;
        else if (name.compare(QLatin1String("VendorLib"), Qt::CaseInsensitive) == 0)
            FVendorLib = value;
        else {
            if (name.compare(QLatin1String("DriverName"), Qt::CaseInsensitive) == 0 &&
                !value.isEmpty())
                FDriverName = value;
            // DriverName lines stay in the list as well, while the three library settings above go
            // only to their fields. An empty DriverName leaves the property as it was.
            params << line;
        }
    }
    FParamsInUse = params;
}

db::ConnectParams TSQLConnection::ConnectParamsFrom(const QStringList& Params) {
    // No real value comes near these; a longer one is a mistake that would otherwise
    // reach the server (a path of a megabyte takes seconds to be refused) and the
    // error box.
    for (const QString& line : Params) {
        const int eq = int(line.indexOf(u'='));
        if (eq < 0) continue;
        const QString name = line.left(eq).trimmed();
        // Counts the characters after the '=' before any trimming, so padding counts too:
        // "RoleName=abc" has 12 characters with '=' at index 8, which leaves 3.
        const qsizetype length = line.size() - eq - 1;
        const int most = name.compare(QLatin1String("Database"), Qt::CaseInsensitive) == 0
                             ? kMaxDatabaseLength
                             : kMaxValueLength;
        if (length > most)
            DatabaseErrorFmt(DbConsts::SParamTooLong, ShownInMessage(name), length, most);
    }
    db::ConnectParams cp;
    cp.database = ParamValue(Params, QStringLiteral("Database"));
    if (cp.database.isEmpty()) DatabaseErrorFmt(DbConsts::SNoDatabaseParam);
    cp.user = ParamValue(Params, QStringLiteral("User_Name"));
    cp.password = ParamValue(Params, QStringLiteral("Password"));
    cp.role = ParamValue(Params, QStringLiteral("RoleName"));
    cp.charset = ParamValue(Params, QStringLiteral("ServerCharSet"));
    const QString codePage = ParamValue(Params, QStringLiteral("NoneCodePage"));
    if (!codePage.isEmpty()) cp.noneCodePage = codePage;

    cp.dialect = intParam(Params, QStringLiteral("SQLDialect"), 3);
    if (cp.dialect < 1 || cp.dialect > 3) DatabaseErrorFmt(DbConsts::SBadDialect, cp.dialect);
    intParam(Params, QStringLiteral("BlobSize"), -1); // every column is text: only checked
    cp.connectTimeoutSeconds =
        intParam(Params, QStringLiteral("ConnectTimeout"), kDefaultConnectTimeoutSeconds);
    if (cp.connectTimeoutSeconds < 1 || cp.connectTimeoutSeconds > 600)
        DatabaseErrorFmt(DbConsts::SBadConnectTimeout, cp.connectTimeoutSeconds);

    const QString crypt = ParamValue(Params, QStringLiteral("WireCrypt"));
    if (crypt.isEmpty() || crypt.compare(QLatin1String("Required"), Qt::CaseInsensitive) == 0)
        cp.wireCrypt = db::ConnectParams::WireCrypt::Required;
    else if (crypt.compare(QLatin1String("Enabled"), Qt::CaseInsensitive) == 0)
        cp.wireCrypt = db::ConnectParams::WireCrypt::Enabled;
    else if (crypt.compare(QLatin1String("Disabled"), Qt::CaseInsensitive) == 0)
        cp.wireCrypt = db::ConnectParams::WireCrypt::Disabled;
    else
        DatabaseErrorFmt(DbConsts::SBadWireCrypt, ShownInMessage(crypt));

    cp.waitOnLocks = boolParam(Params, QStringLiteral("WaitOnLocks"), true);
    cp.commitRetain = boolParam(Params, QStringLiteral("CommitRetain"), false);
    cp.trimChar = boolParam(Params, QStringLiteral("Trim Char"), false);
    cp.wireCompression = boolParam(Params, QStringLiteral("WireCompression"), true);

    const QString iso = ParamValue(Params, QStringLiteral("Interbase TransIsolation"));
    const auto is = [&](const char* v) {
        return iso.compare(QLatin1String(v), Qt::CaseInsensitive) == 0;
    };
    // Both spellings of read committed are accepted, and it is also the level used when the
    // parameter is absent.
    if (iso.isEmpty() || is("ReadCommited") || is("ReadCommitted"))
        cp.isolation = db::Isolation::ReadCommitted;
    else if (is("RepeatableRead") || is("Snapshot"))
        cp.isolation = db::Isolation::RepeatableRead;
    else if (is("Serializable"))
        cp.isolation = db::Isolation::Serializable;
    else
        DatabaseErrorFmt(DbConsts::SBadIsolation, ShownInMessage(iso));
    return cp;
}

void TSQLConnection::Open() {
    if (Connected()) return;
    // Runs before the parameters are read and while Connected() is still false, so a handler can
    // still change ConnectionName, DriverName or Params for this attach.
    BeforeConnect(this);
    if (FLoadParamsOnConnect)
        LoadParamsFromConfiguration();
    else
        FParamsInUse = FParams;
    QString driverName = FDriverName;
    if (driverName.isEmpty()) driverName = ParamValue(FParamsInUse, QStringLiteral("DriverName"));
    if (driverName.isEmpty()) DatabaseErrorFmt(DbConsts::SNoDriverName, Name());
    db::ConnectParams cp = ConnectParamsFrom(FParamsInUse);
    std::unique_ptr<db::Driver> driver = db::Driver::Create(driverName);
    AttachAskingPassword(*driver, cp);
    // Stored only once the attach has succeeded; when the attach throws, the local driver is
    // released and the connection stays closed.
    FDriver = std::move(driver);
    AfterConnect(this);
}

// Attaches directly, or loops: ask the source, attach, and ask again with Refused set while the
// server answers with a login error. Any other failure leaves the loop at once, since another
// password would not help. cp is a copy, so the passwords tried do not touch the caller's
// settings.
void TSQLConnection::AttachAskingPassword(db::Driver& Driver, db::ConnectParams cp) {
    // Holding a copy of the pointer keeps the source alive through the loop even if
    // SetPasswordSource replaces it meanwhile.
    const std::shared_ptr<TPasswordSource> source = passwordSource();
    if (!FLoadParamsOnConnect || !source || !cp.password.isEmpty() ||
        !db::NamesServer(cp.database)) {
        FAttachment = Driver.Attach(cp);
        return;
    }
    TPasswordNeed need{FConnectionName, cp.user, cp.database, false};
    const QStringList entry = FParamsInUse;
    for (;;) {
        const std::optional<QString> password = source->Password(need);
        if (!password) {
            FAttachment = Driver.Attach(cp); // as the entry stands: the server says why not
            return;
        }
        cp.password = *password;
        try {
            FAttachment = Driver.Attach(cp);
        } catch (const db::DbError& e) {
            if (e.kind != db::DbError::Kind::Login) throw;
            need.Refused = true;
            continue;
        }
        // Puts back the list taken before asking, then adds the password, so that Reattach can log
        // in without asking again. A refused password never gets here.
        FParamsInUse = entry;
        setParam(FParamsInUse, QStringLiteral("Password"), *password);
        source->Accepted(need, *password);
        return;
    }
}

void TSQLConnection::Close() {
    if (!Connected()) return;
    const bool quiet = IsDestroying() || (Owner() && Owner()->IsDestroying());
    if (!quiet) BeforeDisconnect(this);
    // Datasets close first because their commit still needs the attachment. If one throws, the
    // connection remains connected, as nothing has been moved out yet.
    for (TSQLDataSet* ds : std::vector<TSQLDataSet*>(FDataSets))
        ds->Close();
    // Declared in this order so that the attachment goes before its driver.
    std::unique_ptr<db::Driver> driver = std::move(FDriver);
    // From here Connected() is false, even when Detach throws; in that case AfterDisconnect is not
    // called.
    std::unique_ptr<db::Attachment> attachment = std::move(FAttachment);
    if (!quiet) {
        attachment->Detach(); // the attachment is released whether or not this fails
        AfterDisconnect(this);
        return;
    }
    // Going with its owner (the window closing, the program ending): a server that does
    // not answer must not hold that up. The detach runs elsewhere, waited for as long as
    // a detach takes when the server answers; past that it ends by itself, or with the
    // process.
    struct TLeaving {
        std::unique_ptr<db::Driver> Driver;
        std::unique_ptr<db::Attachment> Attachment;
    };
    // Shared with the background task, so the attachment and driver outlive this call when the
    // wait runs out after kDetachWaitMs, 50 milliseconds.
    auto leaving = std::make_shared<TLeaving>(TLeaving{std::move(driver), std::move(attachment)});
    background::Start([leaving] {
        leaving->Attachment->Detach();
        leaving->Attachment.reset();
        leaving->Driver.reset();
    })->WaitFor(kDetachWaitMs);
}

// A loss shows in two ways: the attachment already knows it is not connected, or starting the
// transaction fails with Lost. Each leads to Reattach; after the second the start is tried just
// once more, and a further failure goes to the caller.
std::unique_ptr<db::Transaction> TSQLConnection::StartTransaction() {
    if (!FAttachment) DatabaseErrorFmt(DbConsts::SNotConnected, Name());
    if (!FAttachment->Connected()) Reattach();
    try {
        return FAttachment->StartTransaction();
    } catch (const db::DbError& e) {
        if (e.kind != db::DbError::Kind::Lost) throw;
        // The server went away (and may be back) since the last call, and the
        // attachment learns it only now. Nothing has been done on it yet, so starting
        // over on a new one is safe.
        Reattach();
        return FAttachment->StartTransaction();
    }
}

void TSQLConnection::Reattach() {
    std::unique_ptr<db::Attachment> fresh;
    try {
        // Uses FParamsInUse and not Params, as it holds what the last Open used, including a
        // password from the source. The attach goes into a local first, so a failure leaves
        // FAttachment in place and Connected() true.
        fresh = FDriver->Attach(ConnectParamsFrom(FParamsInUse));
    } catch (const db::DbError& e) {
        if (e.kind == db::DbError::Kind::Cancelled) throw; // the user stopped waiting
        // Still gone: the same report as the loss itself. The lost attachment stays,
        // so the next call tries again.
        throw db::LostError(e.Message());
    }
    // The lost attachment only lets go of what it holds; it cannot detach any more.
    std::unique_ptr<db::Attachment> lost = std::exchange(FAttachment, std::move(fresh));
    try {
        lost->Detach();
    } catch (const std::exception&) {
    }
}

void TSQLConnection::AddDataSet(TSQLDataSet* DataSet) {
    if (DataSet && std::find(FDataSets.begin(), FDataSets.end(), DataSet) == FDataSets.end())
        FDataSets.push_back(DataSet);
}

void TSQLConnection::RemoveDataSet(TSQLDataSet* DataSet) {
    std::erase(FDataSets, DataSet);
}
