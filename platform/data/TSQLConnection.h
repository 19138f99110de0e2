#pragma once
// A connection to a database through a registered driver (DbDriver.h). It holds the
// attachment while connected and starts the transactions that SQL datasets and
// providers run their statements in.
//
// With LoadParamsOnConnect, connecting first reads the entry named ConnectionName from
// the connection configuration (TConnectionsFile.h): its DriverName, LibraryName,
// GetDriverFunc and VendorLib set those properties, the rest are the parameters the
// connection uses (ParamsInUse) instead of Params. Params keeps the form's own copy,
// so the configuration's password never becomes a published property that writing
// the form would store. The parameters in use map onto the attachment: Database, User_Name,
// Password, RoleName, ServerCharSet (the connection character set; empty: the
// database's default), NoneCodePage (the code page of text in columns of character
// set NONE, as iconv names it; default BIG5), SQLDialect (1-3), WaitOnLocks, CommitRetain,
// "Interbase TransIsolation" (ReadCommited, RepeatableRead or Snapshot, Serializable),
// "Trim Char" and ConnectTimeout (seconds a server may take to answer an attach, 1 to
// 600, default 10); BlobSize, ErrorResourceFile and LocaleCode are accepted and have
// nothing to set here. A value longer than any real one (kMaxValueLength, for Database
// kMaxDatabaseLength) is refused naming its parameter.
//
// A lost connection (DbError Lost: the server stopped or the network failed) is made
// again by the next StartTransaction, with the same parameters; while that fails, it
// fails with DbError(Lost) and tries again next time. Nothing else changes: datasets
// keep what they hold, and providers write their pending changes as usual. LibraryName,
// GetDriverFunc and VendorLib are kept for the stored form; drivers are linked in and found by
// DriverName.
//
// Failures are exceptions whose message says which step failed: no configuration file
// (naming where it looked), no such entry, a bad parameter value (naming the
// parameter), an unknown driver, and whatever the driver reports (unreachable server,
// wrong credentials). No message and no log ever contains the password. The data
// layer shows no dialogs: LoginPrompt is kept for the stored form only.
//
// A password kept elsewhere: when the configuration's entry names a database on a server
// and holds no Password, connecting asks the password source (SetPasswordSource) for one,
// and again, saying so, each time the server refuses it; the source learns which one was
// taken. The password stays in ParamsInUse, in memory only, for reconnecting. Without a
// source, or when it gives none, the entry is used as it stands.
//
// Closing as its owner goes (a window closing, the program ending) detaches on another
// thread and waits for that at most kDetachWaitMs: a server that does not answer does
// not hold the window or the program's end up.
//
// Setting Connected while the form loads is deferred to Loaded().

#include "platform/classes/TComponent.h"
#include "platform/data/DbDriver.h"

#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class TSQLDataSet;

// What the password source is asked about: the entry, its user and database, and whether
// the server refused the last password given for it.
struct TPasswordNeed {
    QString ConnectionName;
    QString User;
    QString Database;
    bool Refused = false;
};

// Gives the passwords that connection entries do not hold (a secret store, the user).
class TPasswordSource {
public:
    virtual ~TPasswordSource() = default;
    // The password to try; nothing when there is none (the user declined).
    virtual std::optional<QString> Password(const TPasswordNeed& Need) = 0;
    // The server took Password for Need: a source may keep it now.
    virtual void Accepted(const TPasswordNeed& Need, const QString& Password) = 0;
};

class TSQLConnection : public TComponent {
    Q_OBJECT
    Q_PROPERTY(QString ConnectionName READ ConnectionName WRITE SetConnectionName)
    Q_PROPERTY(QString DriverName READ DriverName WRITE SetDriverName)
    Q_PROPERTY(QString GetDriverFunc READ GetDriverFunc WRITE SetGetDriverFunc)
    Q_PROPERTY(QString LibraryName READ LibraryName WRITE SetLibraryName)
    Q_PROPERTY(bool LoadParamsOnConnect READ LoadParamsOnConnect WRITE SetLoadParamsOnConnect)
    Q_PROPERTY(bool LoginPrompt READ LoginPrompt WRITE SetLoginPrompt)
    Q_PROPERTY(QStringList Params READ Params WRITE SetParams)
    Q_PROPERTY(QString VendorLib READ VendorLib WRITE SetVendorLib)
    Q_PROPERTY(bool Connected READ Connected WRITE SetConnected)
public:
    Q_INVOKABLE explicit TSQLConnection(TComponent* AOwner = nullptr);
    ~TSQLConnection() override;

    QString ConnectionName() const { return FConnectionName; }
    void SetConnectionName(const QString& v);
    QString DriverName() const { return FDriverName; }
    void SetDriverName(const QString& v);
    QString GetDriverFunc() const { return FGetDriverFunc; }
    void SetGetDriverFunc(const QString& v) { FGetDriverFunc = v; }
    QString LibraryName() const { return FLibraryName; }
    void SetLibraryName(const QString& v) { FLibraryName = v; }
    QString VendorLib() const { return FVendorLib; }
    void SetVendorLib(const QString& v) { FVendorLib = v; }
    bool LoadParamsOnConnect() const { return FLoadParamsOnConnect; }
    void SetLoadParamsOnConnect(bool v) { FLoadParamsOnConnect = v; }
    bool LoginPrompt() const { return FLoginPrompt; }
    void SetLoginPrompt(bool v) { FLoginPrompt = v; }
    QStringList Params() const { return FParams; }
    void SetParams(const QStringList& v);

    bool Connected() const { return FAttachment != nullptr; }
    void SetConnected(bool Value);
    void Open();
    void Close();
    void Loaded() override;

    // Reads the configuration entry ConnectionName into the driver properties and
    // ParamsInUse, as connecting with LoadParamsOnConnect does.
    void LoadParamsFromConfiguration();
    // The parameters of the current or last connection: the configuration entry's with
    // LoadParamsOnConnect, Params otherwise.
    QStringList ParamsInUse() const { return FParamsInUse; }
    // What Params say, as the attachment's settings; fails naming a bad parameter.
    static db::ConnectParams ConnectParamsFrom(const QStringList& Params);
    // The value of one parameter (name case ignored); empty when absent.
    static QString ParamValue(const QStringList& Params, const QString& Name);

    // The live attachment; nullptr when not connected.
    db::Attachment* Attachment() const { return FAttachment.get(); }
    // A new transaction with the connection's settings; fails when not connected.
    // Attaches again first when the connection was lost.
    std::unique_ptr<db::Transaction> StartTransaction();

    // Installs the process's password source and returns the one it replaces (none by
    // default).
    static std::shared_ptr<TPasswordSource>
    SetPasswordSource(std::shared_ptr<TPasswordSource> Source);

    static constexpr int kDefaultConnectTimeoutSeconds = 10;
    // How long closing with its owner waits for the detach (see Close).
    static constexpr int kDetachWaitMs = 50;
    static constexpr int kMaxDatabaseLength = 4096;
    static constexpr int kMaxValueLength = 1024;

    TNotifyEvent BeforeConnect, AfterConnect, BeforeDisconnect, AfterDisconnect;

    // Used by SQL datasets, which the connection closes before it disconnects.
    void AddDataSet(TSQLDataSet* DataSet);
    void RemoveDataSet(TSQLDataSet* DataSet);

private:
    void CheckDisconnected(const char* Property) const;
    void Reattach();
    void AttachAskingPassword(db::Driver& Driver, db::ConnectParams cp);

    QString FConnectionName;
    QString FDriverName;
    QString FGetDriverFunc;
    QString FLibraryName;
    QString FVendorLib;
    QStringList FParams;
    QStringList FParamsInUse;
    bool FLoadParamsOnConnect = false;
    bool FLoginPrompt = true;
    bool FStreamedConnected = false;
    std::unique_ptr<db::Driver> FDriver;
    std::unique_ptr<db::Attachment> FAttachment;
    std::vector<TSQLDataSet*> FDataSets;
};
