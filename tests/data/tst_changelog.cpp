// The change log's folding rules, as one table: a sequence of operations on rows, and
// the changes left to write (kind, new values, values as last read) in writing order,
// or what a cancel must undo.

#include "platform/data/TChangeLog.h"

#include <QStringList>
#include <QTest>

namespace {

// A row's values as one text: "a" or "~" for null.
std::vector<db::Param> Values(const QString& Text) {
    // A scripted row has a single column, so one text becomes a vector of one value. The word "~"
    // is reserved for null and cannot be used as a real value in a step.
    if (Text == QLatin1String("~")) return {db::Param::Null()};
    return {db::Param::Text(Text)};
}

QString Show(const std::vector<db::Param>& Values) {
    // An empty vector means that side of the change does not exist, as with the old values of an
    // insert. It shows as "-", which keeps it apart from "~", a value that exists and is null.
    if (Values.empty()) return QStringLiteral("-");
    return Values[0].null ? QStringLiteral("~") : QString::fromUtf8(Values[0].text);
}

// Runs "ins 1 a", "mod 1 a b" (before, after), "del 1 a" (values, key = id * 10),
// "accept 1", "rebase 1 theirs wanted", "reinsert 1 wanted".
void Run(TChangeLog& Log, const QString& Step) {
    // A step is cut at single spaces, so its values cannot contain spaces. "mod 1 a b" gives the
    // words mod, 1, a, b, and the id is the second word whatever the kind.
    const QStringList w = Step.split(u' ');
    const uint32_t id = w.at(1).toUInt();
    // The branches read different numbers of words, and a rebase needs two values even for a
    // deleted row. Deletes get the id times 10 as their ordering key, so row 3 has key 30 and
    // sorts after row 1 with key 10.
    if (w[0] == QLatin1String("ins"))
        Log.Inserted(id, Values(w.at(2)));
    else if (w[0] == QLatin1String("mod"))
        Log.Modified(id, Values(w.at(2)), Values(w.at(3)));
    else if (w[0] == QLatin1String("del"))
        Log.Deleted(id, uint64_t(id) * 10, Values(w.at(2)));
    else if (w[0] == QLatin1String("accept"))
        Log.Accept(id);
    else if (w[0] == QLatin1String("rebase"))
        Log.Rebase(id, Values(w.at(2)), Values(w.at(3)));
    else if (w[0] == QLatin1String("reinsert"))
        Log.Reinsert(id, Values(w.at(2)));
    else
        qFatal("unknown step %s", qPrintable(Step));
}

// "kind row new old" for each change, in writing order.
QStringList Pending(const TChangeLog& Log) {
    // The table is indexed by the numeric value of the kind, so its order must follow the
    // enumerators: modify, insert, delete.
    static const char* kinds[] = {"mod", "ins", "del"};
    QStringList out;
    // Delta and Ids are parallel lists: element i of both belongs to the same row. The loop below
    // depends on this, since it takes its length from the delta and indexes the ids with it.
    const std::vector<TUpdateRecord> delta = Log.Delta();
    const std::vector<uint32_t> ids = Log.Ids();
    for (size_t i = 0; i < delta.size(); ++i)
        out << QStringLiteral("%1 %2 %3 %4")
                   .arg(QLatin1String(kinds[int(delta[i].Kind)]))
                   .arg(ids[i])
                   .arg(Show(delta[i].NewValues), Show(delta[i].OldValues));
    return out;
}

} // namespace

class TstChangeLog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void foldsChangesOfOneRow_data();
    void foldsChangesOfOneRow();
    void revertUndoesInsertsEditsThenDeletesInKeyOrder();
    void deletedKeysAreTheLogsOwn();
};

void TstChangeLog::foldsChangesOfOneRow_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("pending");
    QTest::newRow("insert") << QStringList{"ins 1 a"} << QStringList{"ins 1 a -"};
    QTest::newRow("insert, then edit: an insert of the edit")
        << QStringList{"ins 1 a", "mod 1 a b"} << QStringList{"ins 1 b -"};
    QTest::newRow("insert, then delete: nothing")
        << QStringList{"ins 1 a", "del 1 a"} << QStringList{};
    // The second step's before value, b, is dropped. The entry holds on to the a from the first
    // step and takes c as its new value, which reads "mod 1 c a".
    QTest::newRow("edit twice: last read values kept")
        << QStringList{"mod 1 a b", "mod 1 b c"} << QStringList{"mod 1 c a"};
    QTest::newRow("edit back to what was read: nothing")
        << QStringList{"mod 1 a b", "mod 1 b a"} << QStringList{};
    QTest::newRow("edit back to null that was read: nothing")
        << QStringList{"mod 1 ~ b", "mod 1 b ~"} << QStringList{};
    // The delete step passes b, the value at the time of deletion, but the database still holds a.
    // The log must answer with a, or the row could not be found there by its old values.
    QTest::newRow("edit, then delete: a delete of what was read")
        << QStringList{"mod 1 a b", "del 1 b"} << QStringList{"del 1 - a"};
    // Row 2 is changed again after row 1 was inserted, yet it stays first, because folding updates
    // the existing entry and does not move it.
    QTest::newRow("rows keep the order they first changed in")
        << QStringList{"mod 2 a b", "ins 1 x", "mod 2 b c", "del 3 z"}
        << QStringList{"mod 2 c a", "ins 1 x -", "del 3 - z"};
    QTest::newRow("edit, then delete keeps its place")
        << QStringList{"mod 1 a b", "mod 2 c d", "del 1 b"}
        << QStringList{"del 1 - a", "mod 2 d c"};
    QTest::newRow("accepted: leaves the log")
        << QStringList{"mod 1 a b", "mod 2 c d", "accept 1"} << QStringList{"mod 2 d c"};
    // The first value of a rebase replaces the old values and the second the new ones, so neither
    // a nor b survives: the entry becomes "mod 1 m t".
    QTest::newRow("rebased onto the database's values")
        << QStringList{"mod 1 a b", "rebase 1 t m"} << QStringList{"mod 1 m t"};
    QTest::newRow("rebased onto what it wants: nothing left")
        << QStringList{"mod 1 a b", "rebase 1 t t"} << QStringList{};
    // A delete has no new values to rebase. The second t is there because Run reads two values for
    // this step whatever the entry's kind.
    QTest::newRow("a delete rebased deletes the database's values")
        << QStringList{"del 1 a", "rebase 1 t t"} << QStringList{"del 1 - t"};
    QTest::newRow("edit of a row gone from the database, reinserted")
        << QStringList{"mod 1 a b", "reinsert 1 b"} << QStringList{"ins 1 b -"};
}

void TstChangeLog::foldsChangesOfOneRow() {
    QFETCH(QStringList, steps);
    QFETCH(QStringList, pending);
    TChangeLog log;
    for (const QString& s : steps)
        Run(log, s);
    QCOMPARE(Pending(log), pending);
    // The count is compared on its own, since changes that fold to nothing must leave it at zero
    // too.
    QCOMPARE(log.Count(), int(pending.size()));
}

void TstChangeLog::revertUndoesInsertsEditsThenDeletesInKeyOrder() {
    TChangeLog log;
    // The deletes are logged as rows 3, 1 and 4 with keys 30, 10 and 40, so key order differs from
    // log order. Row 4 enters as an edit, which shows that an edit turned into a delete is put
    // back, not restored.
    for (const char* s : {"del 3 c", "ins 7 n", "mod 2 b x", "del 1 a", "mod 4 d y", "del 4 y"})
        Run(log, QString::fromLatin1(s));
    // Revert empties the log and hands back its work in three lists: inserted rows to remove,
    // edited rows to restore and deleted rows to put back.
    const TChangeLog::TRevert r = log.Revert();
    QVERIFY(log.Empty());
    QCOMPARE(r.Remove, std::vector<uint32_t>{7});
    QCOMPARE(r.Restore.size(), size_t(1));
    QCOMPARE(r.Restore[0].Id, 2u);
    QCOMPARE(Show(r.Restore[0].Change.OldValues), QStringLiteral("b"));
    QStringList putBack;
    for (const TLoggedChange& e : r.PutBack)
        putBack << QStringLiteral("%1 %2").arg(e.Id).arg(Show(e.Change.OldValues));
    // Row 4 was edited, then deleted: it comes back with the values last read.
    QCOMPARE(putBack, (QStringList{"1 a", "3 c", "4 d"}));
}

// The store renumbers the keys it is given: they must be the ones revert uses.
void TstChangeLog::deletedKeysAreTheLogsOwn() {
    TChangeLog log;
    Run(log, QStringLiteral("del 1 a"));
    Run(log, QStringLiteral("mod 2 b c"));
    Run(log, QStringLiteral("del 3 c"));
    // These are pointers to the keys inside the log, so writing through them changes the entries
    // themselves. The edit of row 2 contributes none, which leaves two keys for three entries.
    std::vector<uint64_t*> keys = log.DeletedKeys();
    QCOMPARE(keys.size(), size_t(2));
    *keys[0] = 300;
    *keys[1] = 100;
    // With the keys rewritten from 10 and 30 to 300 and 100, row 3 must now come before row 1. A
    // revert sorting by the keys first given would return them the other way round.
    const TChangeLog::TRevert r = log.Revert();
    QCOMPARE(r.PutBack.at(0).Id, 3u);
    QCOMPARE(r.PutBack.at(1).Id, 1u);
}

QTEST_GUILESS_MAIN(TstChangeLog)
#include "tst_changelog.moc"
