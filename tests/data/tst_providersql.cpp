// The statements the provider writes for each kind of change, and how it finds the
// table and spells identifiers. Pure text: no database needed.

#include "platform/data/DbConsts.h"
#include "platform/data/EDatabaseError.h"
#include "platform/data/SqlText.h"
#include "platform/data/TDataSetProvider.h"
#include "platform/data/TSQLDataSet.h"
#include "tests/TestKit.h"

#include <QTest>

using testkit::errorOf;

namespace {
// Gives a parameter with text, never a null: T("") is empty text, which the provider must keep
// apart from N.
db::Param T(const char* s) {
    return db::Param::Text(QString::fromUtf8(s));
}
const db::Param N = db::Param::Null();

// Parameters as text for comparing: "A", "<null>".
QStringList show(const std::vector<db::Param>& params) {
    // Null is tested before the text is read, so a null shows as "<null>" and empty text as "". A
    // value spelled "<null>" would look like a null, so don't use one in a test row.
    QStringList out;
    for (const db::Param& p : params)
        out << (p.null ? QStringLiteral("<null>") : QString::fromUtf8(p.text));
    return out;
}

// Values are matched to columns by position: the second value of a change belongs to
// TAX_ITEM_NAME.
const QStringList columns{"TAX_ITEM_NO", "TAX_ITEM_NAME", "PER_A"};
} // namespace

// Lets addColumn and QFETCH carry lists of parameters. The macro has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(std::vector<db::Param>)

class TstProviderSql : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The insert, update and delete slots call static builders that get table and columns as
    // arguments; the last two slots go through a provider object, whose query, options and update
    // mode decide the result.
    void tableName_data();
    void tableName();
    void quoteIdentifier_data();
    void quoteIdentifier();
    void insertStatement();
    void updateStatement_data();
    void updateStatement();
    void deleteStatement_data();
    void deleteStatement();
    void statementForFollowsProviderSettings();
    void refusals();
};

void TstProviderSql::tableName_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("table"); // empty: must fail

    // The name is followed directly by CR LF, so a line break must end it just as a blank does.
    QTest::newRow("the form's query, CR LF") << "select * from NTAX_ITEM\r\norder By TAX_ITEM_NO"
                                             << "NTAX_ITEM";
    QTest::newRow("unquoted lower case is upper case") << "SELECT * FROM ntax_item"
                                                       << "NTAX_ITEM";
    // Within a quoted name a doubled quote stands for one, so "Tax ""Items""" is read as Tax
    // "Items", with its case kept.
    QTest::newRow("quoted keeps its spelling") << "select * from \"Tax \"\"Items\"\"\" t"
                                               << "Tax \"Items\"";
    QTest::newRow("alias") << "select t.* from NTAX_ITEM t where t.PER_A = '1'"
                           << "NTAX_ITEM";
    QTest::newRow("alias with AS") << "select * from NTAX_ITEM as t order by 1"
                                   << "NTAX_ITEM";
    // The FROM and the comma inside the brackets belong to the subquery and must not count as a
    // second table.
    QTest::newRow("subquery in WHERE") << "select * from A where X in (select Y from B, C)"
                                       << "A";
    // Three false FROMs have to be skipped: one in a string, one in a block comment and one in a
    // line comment. The line comment ends at the line break, so the WHERE after it is SQL again.
    QTest::newRow("FROM inside a string or comment")
        << "select 'from X, Y' /* from Z */ from A -- from B, C\n where 1=1"
        << "A";
    QTest::newRow("EXTRACT ... FROM is no table") << "select extract(year from D) from A"
                                                  << "A";
    // From here on the expected table is empty, which tells tableName() to look for a refusal
    // instead of a name.
    QTest::newRow("join") << "select * from A join B on A.X = B.X"
                          << "";
    QTest::newRow("left join") << "select * from A a left outer join B b on a.X = b.X"
                               << "";
    QTest::newRow("comma list") << "select * from A, B"
                                << "";
    QTest::newRow("union") << "select X from A union select X from B"
                           << "";
    QTest::newRow("derived table") << "select * from (select * from A)"
                                   << "";
    QTest::newRow("no FROM") << "select 1 as X"
                             << "";
}

void TstProviderSql::tableName() {
    QFETCH(QString, sql);
    QFETCH(QString, table);
    if (table.isEmpty()) {
        const QString error = errorOf([&] { sqltext::SingleTableName(sql); });
        // A row does not say which refusal it expects; any of these three messages passes, and
        // another one is printed by the check below.
        const QStringList refusals{DbMessage(DbConsts::SNoFromClause),
                                   DbMessage(DbConsts::SMoreThanOneTable),
                                   DbMessage(DbConsts::SNoTableAfterFrom)};
        QVERIFY2(refusals.contains(error), qPrintable(error));
        return;
    }
    QCOMPARE(sqltext::SingleTableName(sql), table);
}

void TstProviderSql::quoteIdentifier_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("sql");

    // A name in upper case letters, digits, "_" and "$" that starts with a letter and is not
    // reserved stays bare; the other rows each break one of these conditions.
    QTest::newRow("regular") << "TAX_ITEM_NO"
                             << "TAX_ITEM_NO";
    QTest::newRow("dollar and digits") << "RDB$X1"
                                       << "RDB$X1";
    // Left bare, this name would be taken as NAME, since unquoted identifiers are read in upper
    // case.
    QTest::newRow("lower case") << "name"
                                << "\"name\"";
    QTest::newRow("blank inside") << "TAX ITEM"
                                  << "\"TAX ITEM\"";
    QTest::newRow("reserved word") << "VALUE"
                                   << "\"VALUE\"";
    QTest::newRow("leading digit") << "1ST"
                                   << "\"1ST\"";
    // The quote inside is doubled, the reverse of what SingleTableName does when it reads a quoted
    // name.
    QTest::newRow("quote inside") << "A\"B"
                                  << "\"A\"\"B\"";
    QTest::newRow("Chinese") << "稅類"
                             << "\"稅類\"";
}

void TstProviderSql::quoteIdentifier() {
    QFETCH(QString, name);
    QFETCH(QString, sql);
    QCOMPARE(sqltext::QuoteIdentifier(name), sql);
}

void TstProviderSql::insertStatement() {
    // An insert has new values only; the old ones stay empty.
    const TUpdateRecord change{TUpdateKind::ukInsert, {T("A1"), N, T("5")}, {}};
    const TSqlStatement st =
        TDataSetProvider::InsertStatement(QStringLiteral("NTAX_ITEM"), columns, change);
    QCOMPARE(st.Sql,
             QStringLiteral(
                 "INSERT INTO NTAX_ITEM (TAX_ITEM_NO, TAX_ITEM_NAME, PER_A) VALUES (?, ?, ?)"));
    // A null still takes its place in the list, so there is one parameter per column.
    QCOMPARE(show(st.Params), (QStringList{"A1", "<null>", "5"}));
}

void TstProviderSql::updateStatement_data() {
    QTest::addColumn<std::vector<db::Param>>("newValues");
    QTest::addColumn<std::vector<db::Param>>("oldValues");
    // The update mode travels as an int and is cast back to TUpdateMode in updateStatement().
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("params");

    // Only the name differs, so SET has one column, while WHERE names all three with their old
    // values. Parameters follow the question marks: "New" for SET, then "A1", "Old", "5" for
    // WHERE.
    QTest::newRow("one column changed, all located")
        << std::vector<db::Param>{T("A1"), T("New"), T("5")}
        << std::vector<db::Param>{T("A1"), T("Old"), T("5")} << int(TDataSetProvider::upWhereAll)
        << "UPDATE NTAX_ITEM SET TAX_ITEM_NAME = ? WHERE TAX_ITEM_NO = ? AND TAX_ITEM_NAME = ? AND "
           "PER_A = ?"
        << QStringList{"New", "A1", "Old", "5"};
    // In SQL "= NULL" is never true, so the row would not be found. IS NULL takes no parameter,
    // which leaves two values for three conditions.
    QTest::newRow("null as last read is matched with IS NULL")
        << std::vector<db::Param>{T("A1"), T("Named"), N} << std::vector<db::Param>{T("A1"), N, N}
        << int(TDataSetProvider::upWhereAll)
        << "UPDATE NTAX_ITEM SET TAX_ITEM_NAME = ? WHERE TAX_ITEM_NO = ? AND TAX_ITEM_NAME IS NULL "
           "AND PER_A IS NULL"
        << QStringList{"Named", "A1"};
    // In SET a null is an assignment, not a comparison, so it can be bound like any other value.
    QTest::newRow("set to null is a parameter")
        << std::vector<db::Param>{T("A1"), N, T("5")}
        << std::vector<db::Param>{T("A1"), T("Old"), T("5")} << int(TDataSetProvider::upWhereAll)
        << "UPDATE NTAX_ITEM SET TAX_ITEM_NAME = ? WHERE TAX_ITEM_NO = ? AND TAX_ITEM_NAME = ? AND "
           "PER_A = ?"
        << QStringList{"<null>", "A1", "Old", "5"};
    // Going from null to empty text counts as a change: the first parameter is the empty text, and
    // the old null becomes IS NULL.
    QTest::newRow("empty text is not null")
        << std::vector<db::Param>{T("A1"), T(""), T("5")}
        << std::vector<db::Param>{T("A1"), N, T("5")} << int(TDataSetProvider::upWhereAll)
        << "UPDATE NTAX_ITEM SET TAX_ITEM_NAME = ? WHERE TAX_ITEM_NO = ? AND TAX_ITEM_NAME IS NULL "
           "AND PER_A = ?"
        << QStringList{"", "A1", "5"};
    // PER_A is 5 before and after, so it appears in neither part. WHERE has to use the old number
    // A1, because the row still carries it when the statement runs; B1 is only assigned.
    QTest::newRow("two changed, located by changed only")
        << std::vector<db::Param>{T("B1"), T("New"), T("5")}
        << std::vector<db::Param>{T("A1"), N, T("5")} << int(TDataSetProvider::upWhereChanged)
        << "UPDATE NTAX_ITEM SET TAX_ITEM_NO = ?, TAX_ITEM_NAME = ? WHERE TAX_ITEM_NO = ? AND "
           "TAX_ITEM_NAME IS NULL"
        << QStringList{"B1", "New", "A1"};
}

void TstProviderSql::updateStatement() {
    QFETCH(std::vector<db::Param>, newValues);
    QFETCH(std::vector<db::Param>, oldValues);
    QFETCH(int, mode);
    QFETCH(QString, sql);
    QFETCH(QStringList, params);
    const TUpdateRecord change{TUpdateKind::ukModify, newValues, oldValues};
    const TSqlStatement st = TDataSetProvider::UpdateStatement(
        QStringLiteral("NTAX_ITEM"), columns, change, TDataSetProvider::TUpdateMode(mode));
    QCOMPARE(st.Sql, sql);
    QCOMPARE(show(st.Params), params);
    // Guards the pairing by position: a condition written as IS NULL must not leave a value behind
    // in the list.
    QCOMPARE(int(st.Params.size()), int(st.Sql.count(u'?')));
}

void TstProviderSql::deleteStatement_data() {
    QTest::addColumn<std::vector<db::Param>>("oldValues");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("params");

    QTest::newRow("all values")
        << std::vector<db::Param>{T("A1"), T("Name"), T("5")}
        << "DELETE FROM NTAX_ITEM WHERE TAX_ITEM_NO = ? AND TAX_ITEM_NAME = ? AND PER_A = ?"
        << QStringList{"A1", "Name", "5"};
    QTest::newRow("nulls")
        << std::vector<db::Param>{T("A1"), N, N}
        << "DELETE FROM NTAX_ITEM WHERE TAX_ITEM_NO = ? AND TAX_ITEM_NAME IS NULL AND PER_A IS NULL"
        << QStringList{"A1"};
    // The quotes in the value reach only the parameter list; the statement text is the same as in
    // the row before.
    QTest::newRow("a value that looks like SQL stays a parameter")
        << std::vector<db::Param>{T("x' OR '1'='1"), N, N}
        << "DELETE FROM NTAX_ITEM WHERE TAX_ITEM_NO = ? AND TAX_ITEM_NAME IS NULL AND PER_A IS NULL"
        << QStringList{"x' OR '1'='1"};
}

void TstProviderSql::deleteStatement() {
    QFETCH(std::vector<db::Param>, oldValues);
    QFETCH(QString, sql);
    QFETCH(QStringList, params);
    // A delete has old values only, and they serve to locate the row.
    const TUpdateRecord change{TUpdateKind::ukDelete, {}, oldValues};
    const TSqlStatement st =
        TDataSetProvider::DeleteStatement(QStringLiteral("NTAX_ITEM"), columns, change);
    QCOMPARE(st.Sql, sql);
    QCOMPARE(show(st.Params), params);
}

// The provider takes the table from its SQL dataset's query and quotes what needs it.
void TstProviderSql::statementForFollowsProviderSettings() {
    TComponent owner;
    auto* query = new TSQLDataSet(&owner);
    // The table name needs quotes for its blank and lower case letters, and CR LF follows it
    // directly.
    query->SetCommandText(QStringLiteral("select * from \"Tax items\"\r\norder by \"code\""));
    auto* provider = new TDataSetProvider(&owner);
    provider->SetDataSet(query);
    // TableName gives the bare name; the quotes are put back when a statement is written, as the
    // DELETE below shows.
    QCOMPARE(provider->TableName(), QStringLiteral("Tax items"));
    // Quoting is decided for each name on its own: code gets quotes, NAME does not.
    const QStringList cols{"code", "NAME"};
    const TSqlStatement del =
        provider->StatementFor(cols, TUpdateRecord{TUpdateKind::ukDelete, {}, {T("A"), T("B")}});
    QCOMPARE(del.Sql, QStringLiteral("DELETE FROM \"Tax items\" WHERE \"code\" = ? AND NAME = ?"));
    // A modify that changes nothing needs no statement.
    const TSqlStatement none = provider->StatementFor(
        cols, TUpdateRecord{TUpdateKind::ukModify, {T("A"), N}, {T("A"), N}});
    QVERIFY(none.Sql.isEmpty());

    delete query; // the provider forgets it
    // The provider must drop its pointer when the dataset goes, or the next call would use a
    // deleted object.
    QCOMPARE(provider->DataSet(), nullptr);
    QCOMPARE(errorOf([&] { provider->TableName(); }),
             DbMessage(DbConsts::SProviderNoDataSet, provider->Name()));
}

// One provider is used throughout, and each step changes the options or mode left by the step
// before, so the order of the blocks matters.
void TstProviderSql::refusals() {
    TComponent owner;
    auto* query = new TSQLDataSet(&owner);
    query->SetCommandText(QStringLiteral("select * from T"));
    auto* provider = new TDataSetProvider(&owner);
    provider->SetName(QStringLiteral("DSP"));
    provider->SetDataSet(query);
    const QStringList cols{"A"};
    const TUpdateRecord del{TUpdateKind::ukDelete, {}, {T("x")}};
    const TUpdateRecord ins{TUpdateKind::ukInsert, {T("x")}, {}};

    provider->SetOptions(TDataSetProvider::poDisableDeletes);
    // Caught by type and not through errorOf, so that the class of the exception is checked along
    // with its message.
    try {
        provider->StatementFor(cols, del);
        QFAIL("deletes are disabled");
    } catch (const db::DbError& e) {
        QCOMPARE(e.Message(), DbMessage(DbConsts::SProviderNoDeletes, QStringLiteral("DSP")));
    }
    // Disabling deletes must leave inserts possible.
    QVERIFY(!provider->StatementFor(cols, ins).Sql.isEmpty());
    provider->SetOptions(TDataSetProvider::poReadOnly);
    QCOMPARE(errorOf([&] { provider->StatementFor(cols, ins); }),
             DbMessage(DbConsts::SProviderNoChanges, QStringLiteral("DSP")));

    // Clears the read-only option first; otherwise the delete below could be refused for that
    // reason and not for the missing key fields.
    provider->SetOptions({});
    provider->SetUpdateMode(TDataSetProvider::upWhereKeyOnly);
    QCOMPARE(errorOf([&] { provider->StatementFor(cols, del); }),
             DbMessage(DbConsts::SKeyFieldsUnknown));

    const TUpdateRecord nothing{TUpdateKind::ukModify, {T("x")}, {T("x")}};
    QCOMPARE(
        errorOf([&] { TDataSetProvider::UpdateStatement(QStringLiteral("T"), cols, nothing); }),
        DbMessage(DbConsts::SUpdateChangesNothing));
    // Two values for one column cannot be paired by position; the message gives the number of
    // values first, then of columns.
    const TUpdateRecord wrongShape{TUpdateKind::ukInsert, {T("x"), T("y")}, {}};
    QCOMPARE(
        errorOf([&] { TDataSetProvider::InsertStatement(QStringLiteral("T"), cols, wrongShape); }),
        DbMessage(DbConsts::SNewValuesMismatch, 2, 1));

    // Without a connection nothing can be written, and the change is reported refused.
    provider->SetUpdateMode(TDataSetProvider::upWhereAll);
    // With upWhereAll back in force the delete no longer fails for want of a key. A limit of -1
    // lets the run go on after errors, so both changes are tried and counted.
    const TApplyResult result = provider->ApplyUpdates(cols, {ins, del}, -1);
    QCOMPARE(result.ErrorCount, 2);
    // Holds one entry per change, in the order they were passed.
    QCOMPARE(result.Applied, (std::vector<bool>{false, false}));
    QCOMPARE(result.FirstErrorMessage,
             DbMessage(DbConsts::SProviderNoWriteConnection, QStringLiteral("DSP")));
    // With a limit of 0 the first error ends the run, so the delete is not tried and the count is
    // 1 instead of 2.
    const TApplyResult stopped = provider->ApplyUpdates(cols, {ins, del}, 0);
    QCOMPARE(stopped.ErrorCount, 1);
}

QTEST_GUILESS_MAIN(TstProviderSql)
#include "tst_providersql.moc"
