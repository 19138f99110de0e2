#pragma once
// Shared by every test that works on the program's table: a category as a row of
// eight texts, a value as its CHAR column gives it back, and a fresh database with
// NTAX_ITEM, the given rows, a log of every row change and the connections.ini entry
// "Quenza" that opens it (MORVANE_CONNECTIONS points there), embedded or on the
// loopback server.

#include "tests/firebird/FbTestSupport.h"
#include "tools/NtaxDatabase.h"

#include <QFile>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace ntaxtest {

using Row = QStringList; // the eight values in table order; a null or empty value is null

inline ntax::Category ToCategory(const Row& r) {
    ntax::Category c;
    for (int i = 0; i < 8; ++i)
        c[size_t(i)] = r.value(i).isEmpty() ? QString() : r.value(i);
    return c;
}

// A value as its column (CHAR, of the size the table declares) gives it back: padded
// with blanks to the column's size. No value stays no value.
inline QString Padded(const QString& Value, int Column) {
    return Value.isEmpty() ? QString() : Value.leftJustified(ntax::kColumnDefs[Column].size, u' ');
}
inline Row Padded(const Row& r) {
    Row out;
    for (int i = 0; i < 8; ++i)
        out << Padded(r.value(i), i);
    return out;
}

class TestDatabase {
public:
    // The database `Params` name, created with the default character set Charset (NONE:
    // text in the bytes of Params.noneCodePage, which the entry names when it is not
    // the default), and its connections.ini in IniFolder.
    TestDatabase(const db::ConnectParams& Params, const std::vector<Row>& Rows,
                 const QString& IniFolder, const QString& Charset = QStringLiteral("BIG_5"))
        : FParams(Params), FIni(IniFolder + QStringLiteral("/connections.ini")) {
        Create(Rows, Charset);
    }
    // An embedded database in a scratch folder of its own.
    explicit TestDatabase(const std::vector<Row>& Rows,
                          const QString& Charset = QStringLiteral("BIG_5"))
        : FDir(testkit::ScratchDir("ntaxtest")) {
        FParams = fbtest::EmbeddedParams(FDir->filePath(QStringLiteral("quenza.fdb")));
        FIni = FDir->filePath(QStringLiteral("connections.ini"));
        Create(Rows, Charset);
    }
    ~TestDatabase() { qunsetenv("MORVANE_CONNECTIONS"); }
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    const db::ConnectParams& Params() const { return FParams; }
    QString Path() const { return FParams.database; }

    // Whether the program waits for another user's lock (WaitOnLocks) or is refused.
    void SetWaitOnLocks(bool Wait) {
        FWaitOnLocks = Wait;
        WriteConnections(FParams.database);
    }
    // Points the program at a database file that does not exist.
    void PointAtMissingDatabase() {
        WriteConnections(QFileInfo(FIni).dir().filePath(QStringLiteral("missing.fdb")));
    }

    // A second connection, as another user's program has.
    std::unique_ptr<db::Attachment> Attach() const {
        return db::Driver::Create(QStringLiteral("Interbase"))->Attach(FParams);
    }

    // Runs Sql ('?' bound to Values) as another user would, committed; returns the rows
    // it touched.
    int64_t Execute(const QString& Sql, const QStringList& Values) const {
        auto att = Attach();
        auto tra = att->StartTransaction();
        const int64_t rows = tra->Execute(Sql, Bound(Values));
        tra->Commit();
        return rows;
    }

    // How many rows a second connection finds WHERE Condition holds ('?' bound to Values).
    int Count(const QString& Condition, const QStringList& Values) const {
        auto att = Attach();
        auto tra = att->StartTransaction();
        auto c = tra->Open(QStringLiteral("SELECT COUNT(*) FROM NTAX_ITEM WHERE ") + Condition,
                           Bound(Values));
        return c->Fetch() ? c->Text(0).toInt() : -1;
    }

    // The table as a second connection sees it, ordered by code: values as stored
    // (padded; null a null QString), or trimmed (null the empty text).
    std::vector<Row> Rows() const { return Read(false); }
    std::vector<Row> TrimmedRows() const { return Read(true); }

    // The row changes the table saw since the last call, as "OP old->new" (codes
    // trimmed), and how many transactions they came in.
    QStringList Changes(int* Transactions = nullptr) {
        auto att = Attach();
        auto tra = att->StartTransaction();
        auto cursor = tra->Open(QStringLiteral("SELECT OP, TX, TRIM(OLD_NO), TRIM(NEW_NO) FROM "
                                               "NTAX_CHANGES WHERE ID > ? ORDER BY ID"),
                                {db::Param::Text(QString::number(FSeen))});
        QStringList out;
        QSet<QString> txs;
        while (cursor->Fetch()) {
            const auto text = [&](int i) {
                return cursor->Value(i).null ? QStringLiteral("-") : cursor->Text(i);
            };
            out << text(0) + u' ' + text(2) + QStringLiteral("->") + text(3);
            txs << text(1);
        }
        cursor->Close();
        FSeen =
            fbtest::Column(*tra, QStringLiteral("SELECT COALESCE(MAX(ID), 0) FROM NTAX_CHANGES"))
                .value(0)
                .toInt();
        if (Transactions) *Transactions = int(txs.size());
        return out;
    }

private:
    void Create(const std::vector<Row>& Rows, const QString& Charset) {
        auto att = ntax::CreateDatabase(FParams, Charset);
        std::vector<ntax::Category> categories;
        for (const Row& r : Rows)
            categories.push_back(ToCategory(r));
        ntax::Insert(*att, categories);
        fbtest::ExecCommit(
            *att, QStringLiteral("CREATE TABLE NTAX_CHANGES (ID INTEGER GENERATED BY DEFAULT AS "
                                 "IDENTITY, OP CHAR(1), TX BIGINT, OLD_NO CHAR(10), NEW_NO "
                                 "CHAR(10))"));
        const char* triggers[][2] = {{"I", "INSERT"}, {"U", "UPDATE"}, {"D", "DELETE"}};
        for (const auto& t : triggers)
            fbtest::ExecCommit(
                *att, QStringLiteral("CREATE TRIGGER NTAX_LOG_%1 FOR NTAX_ITEM AFTER %2 AS BEGIN "
                                     "INSERT INTO NTAX_CHANGES (OP, TX, OLD_NO, NEW_NO) VALUES "
                                     "('%1', CURRENT_TRANSACTION, %3, %4); END")
                          .arg(QLatin1String(t[0]), QLatin1String(t[1]),
                               t[0][0] == 'I' ? QStringLiteral("NULL")
                                              : QStringLiteral("OLD.TAX_ITEM_NO"),
                               t[0][0] == 'D' ? QStringLiteral("NULL")
                                              : QStringLiteral("NEW.TAX_ITEM_NO")));
        att->Detach();
        WriteConnections(FParams.database);
    }

    void WriteConnections(const QString& Database) {
        QStringList entry = ntax::QuenzaEntry(
            Database, FParams.user, FParams.password,
            FParams.noneCodePage == QLatin1String(db::kBig5CodePage) ? QString()
                                                                     : FParams.noneCodePage);
        entry.replaceInStrings(QStringLiteral("WaitOnLocks=True"),
                               FWaitOnLocks ? QStringLiteral("WaitOnLocks=True")
                                            : QStringLiteral("WaitOnLocks=False"));
        QFile f(FIni);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(FIni));
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner); // it may hold a password
        f.write((QStringLiteral("[Quenza]\n") + entry.join(u'\n') + u'\n').toUtf8());
        f.close();
        qputenv("MORVANE_CONNECTIONS", QFile::encodeName(FIni));
    }

    static std::vector<db::Param> Bound(const QStringList& Values) {
        std::vector<db::Param> params;
        for (const QString& v : Values)
            params.push_back(db::Param::Text(v));
        return params;
    }

    std::vector<Row> Read(bool Trimmed) const {
        auto att = Attach();
        auto tra = att->StartTransaction();
        auto c = tra->Open(QStringLiteral("SELECT * FROM NTAX_ITEM ORDER BY TAX_ITEM_NO"), {});
        std::vector<Row> rows;
        while (c->Fetch()) {
            Row r;
            for (int i = 0; i < 8; ++i)
                r << (Trimmed ? c->Text(i).trimmed() : c->Text(i));
            rows.push_back(r);
        }
        return rows;
    }

    std::unique_ptr<QTemporaryDir> FDir;
    db::ConnectParams FParams;
    QString FIni;
    bool FWaitOnLocks = true;
    int FSeen = 0;
};

} // namespace ntaxtest
