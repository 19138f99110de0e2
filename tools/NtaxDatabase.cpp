#include "tools/NtaxDatabase.h"

#include "platform/data/TConnectionsFile.h"
#include "platform/firebird/FirebirdDriver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <stdexcept>

static void InitNtaxResources() {
    Q_INIT_RESOURCE(ntax_setup_sql);
}

namespace ntax {

namespace {

QString ReadResource(const QString& name) {
    InitNtaxResources();
    QFile file(QStringLiteral(":/ntaxdb/") + name);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("built-in file " + name.toStdString() + " is missing");
    return QString::fromUtf8(file.readAll());
}

QString EnvOrHome(const char* variable, const QString& underHome) {
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value)) return value;
    return QDir::homePath() + QLatin1Char('/') + underHome;
}

// Rows per transaction when generating: large enough to be fast, small enough to keep
// the engine's undo log for one statement modest.
constexpr int kGenerateBatch = 50000;

} // namespace

const QStringList& Columns() {
    static const QStringList columns = [] {
        QStringList names;
        for (const ColumnDef& c : kColumnDefs)
            names << QString::fromLatin1(c.name);
        return names;
    }();
    return columns;
}

namespace {
// The statements of an SQL resource: its comment lines left out, split at Separator.
QStringList StatementsOf(const QString& Resource, const QString& Separator) {
    QString text;
    for (const QString& line : ReadResource(Resource).split(QLatin1Char('\n')))
        if (!line.trimmed().startsWith(QLatin1String("--"))) text += line + QLatin1Char('\n');
    QStringList statements;
    for (const QString& s : text.split(Separator))
        if (!s.trimmed().isEmpty()) statements << s.trimmed();
    return statements;
}
} // namespace

QStringList SchemaStatements() {
    return StatementsOf(QStringLiteral("ntax_item.sql"), QStringLiteral(";"));
}

void DropQuietly(db::Attachment& att) {
    try {
        DropFirebirdDatabase(att);
    } catch (const db::DbError&) {
        // The first failure is the one to report.
    }
}

namespace {
void ExecuteCommitted(db::Attachment& att, const QString& Sql) {
    auto tra = att.StartTransaction();
    tra->Execute(Sql, {});
    tra->Commit();
}

void RequirePlainUserName(const QString& Name) {
    if (!IsPlainUserName(Name))
        throw std::invalid_argument(
            QStringLiteral("'%1' is not a user name this tool takes: a letter, then letters, "
                           "digits, _ or $, at most 31")
                .arg(Name.left(40))
                .toStdString());
}
} // namespace

bool IsPlainUserName(const QString& Name) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,30}$"));
    return plain.match(Name).hasMatch();
}

namespace {
// Whether a query with one parameter counts at least one row.
bool Counts(db::Attachment& att, const QString& Sql, const QString& Value) {
    auto tra = att.StartTransaction();
    auto c = tra->Open(Sql, {db::Param::Text(Value)});
    const bool some = c->Fetch() && c->Text(0).toInt() > 0;
    c->Close();
    tra->Commit();
    return some;
}
bool RoleExists(db::Attachment& att) {
    return Counts(att, QStringLiteral("SELECT COUNT(*) FROM RDB$ROLES WHERE RDB$ROLE_NAME = ?"),
                  QString::fromLatin1(kClerkRole));
}
bool LogExists(db::Attachment& att) {
    return Counts(att,
                  QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?"),
                  QStringLiteral("NTAX_ITEM_LOG"));
}
} // namespace

void CreateClerkRole(db::Attachment& att) {
    const QString role = QString::fromLatin1(kClerkRole);
    if (!RoleExists(att)) ExecuteCommitted(att, QStringLiteral("CREATE ROLE %1").arg(role));
    ExecuteCommitted(
        att,
        QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON NTAX_ITEM TO ROLE %1").arg(role));
    RestrictLogToClerks(att);
}

void RestrictLogToClerks(db::Attachment& att) {
    if (!LogExists(att)) return;
    // Revoking what was never granted is no error: a new database passes here as well.
    ExecuteCommitted(att, QStringLiteral("REVOKE SELECT ON NTAX_ITEM_LOG FROM PUBLIC"));
    if (RoleExists(att)) {
        ExecuteCommitted(att, QStringLiteral("GRANT SELECT ON NTAX_ITEM_LOG TO ROLE %1")
                                  .arg(QString::fromLatin1(kClerkRole)));
        // How far the log was pruned: a window reads the whole table past it.
        if (Counts(
                att,
                QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = ?"),
                QStringLiteral("NTAX_ITEM_LOG_PRUNED")))
            ExecuteCommitted(
                att, QStringLiteral("GRANT USAGE ON SEQUENCE NTAX_ITEM_LOG_PRUNED TO ROLE %1")
                         .arg(QString::fromLatin1(kClerkRole)));
    }
}

bool UserExists(db::Attachment& att, const QString& Name) {
    // Unquoted in CREATE USER, a plain name is stored in capitals.
    return Counts(att, QStringLiteral("SELECT COUNT(*) FROM SEC$USERS WHERE SEC$USER_NAME = ?"),
                  Name.toUpper());
}

void CreateUser(db::Attachment& att, const QString& Name, const QString& Password) {
    RequirePlainUserName(Name);
    if (Password.isEmpty()) throw std::invalid_argument("a new user needs a password");
    if (UserExists(att, Name))
        throw std::runtime_error(
            QStringLiteral("the user %1 exists already").arg(Name).toStdString());
    // DDL takes no parameters: the name is a plain identifier (checked), the password a
    // string literal with its quotes doubled.
    QString quoted = Password;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    try {
        ExecuteCommitted(att, QStringLiteral("CREATE USER %1 PASSWORD '%2'").arg(Name, quoted));
    } catch (const db::DbError& e) {
        if (db::DbError::Unreached(e.kind)) throw;
        if (e.kind == db::DbError::Kind::Constraint) // made by someone else meanwhile
            throw std::runtime_error(
                QStringLiteral("the user %1 exists already").arg(Name).toStdString());
        throw db::DbError(e.kind,
                          db::WithDatabaseWords(
                              QStringLiteral("The server refused to create the user %1 with the "
                                             "password given; nothing was created")
                                  .arg(Name),
                              e.Message()));
    }
}

void GrantClerkRole(db::Attachment& att, const QString& User) {
    RequirePlainUserName(User);
    CreateClerkRole(att);
    ExecuteCommitted(
        att, QStringLiteral("GRANT %1 TO USER %2").arg(QString::fromLatin1(kClerkRole), User));
}

void CreateSchema(db::Attachment& att) {
    for (const QString& sql : SchemaStatements()) {
        auto tra = att.StartTransaction();
        tra->Execute(sql, {});
        tra->Commit();
    }
    AddLiveUpdates(att);
}

namespace {
// A log made before it pruned itself: it gets the time of each entry, the pruning's
// mark and the trigger that prunes (the file's, which replaces the old one).
void PruneLog(db::Attachment& att) {
    if (Counts(att,
               QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = ?"),
               QStringLiteral("NTAX_ITEM_LOG_PRUNED")))
        return;
    ExecuteCommitted(att, QStringLiteral("ALTER TABLE NTAX_ITEM_LOG ADD CHANGED_AT TIMESTAMP "
                                         "DEFAULT CURRENT_TIMESTAMP NOT NULL"));
    ExecuteCommitted(att, QStringLiteral("CREATE SEQUENCE NTAX_ITEM_LOG_PRUNED"));
    for (const QString& sql : LiveUpdateStatements())
        if (sql.startsWith(QLatin1String("CREATE OR ALTER TRIGGER")) ||
            sql.startsWith(QLatin1String("GRANT")))
            ExecuteCommitted(att, sql);
}
} // namespace

QStringList LiveUpdateStatements() {
    // A trigger's body has semicolons of its own: these are split at lines of "^".
    return StatementsOf(QStringLiteral("live_updates.sql"), QStringLiteral("\n^\n"));
}

bool AddLiveUpdates(db::Attachment& att) {
    {
        auto tra = att.StartTransaction();
        auto c = tra->Open(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE "
                                          "RDB$RELATION_NAME = 'NTAX_ITEM_LOG'"),
                           {});
        const bool there = c->Fetch() && c->Text(0).toInt() > 0;
        c->Close();
        tra->Commit();
        if (there) {
            PruneLog(att);            // a log an older set-up let grow
            RestrictLogToClerks(att); // a log an older set-up let everyone read
            return false;
        }
    }
    for (const QString& sql : LiveUpdateStatements())
        ExecuteCommitted(att, sql);
    RestrictLogToClerks(att);
    return true;
}

std::unique_ptr<db::Attachment> CreateDatabase(db::ConnectParams params, const QString& charset) {
    RegisterFirebirdDriver();
    // A NONE database holds the bytes of the code page: the connection is NONE too, so
    // that the text of statements reaches the columns in the code page as well.
    params.charset = charset.compare(QLatin1String("NONE"), Qt::CaseInsensitive) == 0
                         ? QStringLiteral("NONE")
                         : QStringLiteral("UTF8");
    auto att = CreateFirebirdDatabase(params, charset);
    try {
        CreateSchema(*att);
    } catch (...) {
        DropQuietly(*att);
        throw;
    }
    return att;
}

std::vector<Category> SampleCategories() {
    std::vector<Category> rows;
    for (const QString& line :
         ReadResource(QStringLiteral("sample_categories.tsv")).split(QLatin1Char('\n'))) {
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() != 8)
            throw std::runtime_error("sample_categories.tsv: a line without 8 fields: " +
                                     line.toStdString());
        Category row;
        for (int i = 0; i < 8; ++i)
            row[size_t(i)] = fields[i] == QLatin1String("\\N") ? QString() : fields[i];
        rows.push_back(row);
    }
    return rows;
}

void Insert(db::Attachment& att, const std::vector<Category>& rows) {
    const QString sql = QStringLiteral("INSERT INTO NTAX_ITEM (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
                            .arg(Columns().join(QStringLiteral(", ")));
    auto tra = att.StartTransaction();
    for (const Category& row : rows) {
        std::vector<db::Param> params;
        for (const QString& v : row)
            params.push_back(v.isNull() ? db::Param::Null() : db::Param::Text(v));
        tra->Execute(sql, params);
    }
    tra->Commit();
}

void InsertGenerated(db::Attachment& att, int count, int first) {
    // The database makes the rows itself: a million round trips would take minutes.
    // Names cycle through a few real categories; every tenth row lacks its retail name
    // and every seventh its wholesale margin, as real tables do.
    static const QString block = QStringLiteral(R"(
EXECUTE BLOCK (N INTEGER = ?, FIRST_NO INTEGER = ?) AS
  DECLARE I INTEGER = 0;
  DECLARE K INTEGER;
  DECLARE NAME VARCHAR(8);
BEGIN
  WHILE (I < N) DO
  BEGIN
    K = FIRST_NO + I;
    NAME = DECODE(MOD(K, 8), 0, '米糧雜糧', 1, '蔬菜水果', 2, '肉品水產', 3, '飲料茶葉',
                             4, '清潔用品', 5, '文具紙品', 6, '五金工具', '成衣服飾');
    INSERT INTO NTAX_ITEM (TAX_ITEM_NO, TAX_ITEM_NAME, TAX_ITEM_NO_A, TAX_ITEM_NAME_A, PER_A,
                           TAX_ITEM_NO_B, TAX_ITEM_NAME_B, PER_B)
    VALUES ('G' || LPAD(:K, 9, '0'), :NAME || '第' || :K || '類',
            '45' || LPAD(MOD(:K, 100), 2, '0') || '-' || LPAD(MOD(:K, 97), 2, '0'), :NAME || '批發',
            IIF(MOD(:K, 7) = 0, NULL, LPAD(MOD(:K, 20) + 5, 2, '0')),
            '47' || LPAD(MOD(:K, 100), 2, '0') || '-' || LPAD(MOD(:K, 89), 2, '0'),
            IIF(MOD(:K, 10) = 0, NULL, :NAME || '零售'), LPAD(MOD(:K, 25) + 5, 2, '0'));
    I = I + 1;
  END
END)");
    for (int done = 0; done < count; done += kGenerateBatch) {
        const int n = std::min(kGenerateBatch, count - done);
        auto tra = att.StartTransaction();
        tra->Execute(block, {db::Param::Text(QString::number(n)),
                             db::Param::Text(QString::number(first + done))});
        tra->Commit();
    }
}

QString DefaultConfigFile() {
    const QString named = qEnvironmentVariable("MORVANE_CONNECTIONS");
    if (!named.isEmpty()) return named;
    return EnvOrHome("XDG_CONFIG_HOME", QStringLiteral(".config")) +
           QStringLiteral("/morvane/connections.ini");
}

QString DefaultDatabaseFile() {
    return EnvOrHome("XDG_DATA_HOME", QStringLiteral(".local/share")) +
           QStringLiteral("/morvane/quenza.fdb");
}

QStringList QuenzaEntry(const QString& database, const QString& user, const QString& password,
                        const QString& noneCodePage, const QString& wireCrypt) {
    QStringList entry = {
        QStringLiteral("DriverName=Interbase"),
        QStringLiteral("Database=") + database,
        // No role: Firebird 3 ignores a role the user was never granted, and a later
        // server may refuse it; name one here only when the database grants it.
        QStringLiteral("RoleName="),
        QStringLiteral("User_Name=") + user,
        QStringLiteral("Password=") + password,
        QStringLiteral("ServerCharSet="),
        QStringLiteral("SQLDialect=3"),
        QStringLiteral("BlobSize=-1"),
        QStringLiteral("CommitRetain=False"),
        QStringLiteral("WaitOnLocks=True"),
        QStringLiteral("ErrorResourceFile="),
        QStringLiteral("LocaleCode=0000"),
        QStringLiteral("Interbase TransIsolation=ReadCommited"),
        QStringLiteral("Trim Char=False"),
    };
    if (!noneCodePage.isEmpty()) entry << QStringLiteral("NoneCodePage=") + noneCodePage;
    if (!wireCrypt.isEmpty()) entry << QStringLiteral("WireCrypt=") + wireCrypt;
    return entry;
}

EntryResult WriteQuenzaEntry(const QString& file, const QString& database, const QString& user,
                             const QString& password, const QString& noneCodePage,
                             const QString& wireCrypt) {
    QByteArray existing;
    if (QFileInfo::exists(file)) {
        // Load checks the file as the program will (syntax, permissions with a password).
        if (TConnectionsFile::Load(file).Contains(QStringLiteral("Quenza")))
            return EntryResult::AlreadyPresent;
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read " + file.toStdString() + ": " +
                                     in.errorString().toStdString());
        existing = in.readAll();
        if (!existing.isEmpty() && !existing.endsWith('\n')) existing += '\n';
        if (!existing.isEmpty()) existing += '\n';
    }
    const QString folder = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(folder))
        throw std::runtime_error("cannot create the folder " + folder.toStdString());

    QByteArray text = existing;
    text += "; The tax category program's database connection. Database is a file path\n"
            "; (embedded engine, no server) or host:path / host/port:path (Firebird server).\n"
            "[Quenza]\n";
    for (const QString& line : QuenzaEntry(database, user, password, noneCodePage, wireCrypt))
        text += line.toUtf8() + '\n';

    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write " + file.toStdString() + ": " +
                                 out.errorString().toStdString());
    // Owner-only before the first byte lands: the entry may hold a password.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write(text);
    if (!out.commit())
        throw std::runtime_error("cannot write " + file.toStdString() + ": " +
                                 out.errorString().toStdString());
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return EntryResult::Written;
}

} // namespace ntax
