// The clerk's work against the loopback server, without a window, checked against the
// table itself: seeded random sequences of this clerk's steps (change, rename, add,
// delete, send again, take back, discard, take others' saves) with random answers to
// every conflict, interleaved with another clerk's SQL (update, rename, delete,
// re-insert a code, a lock held and then committed or rolled back). After every step:
//   - with nothing waiting, the rows shown are SELECT ... ORDER BY TAX_ITEM_NO, in order;
//   - with changes waiting, every other row shown is the table's row under its code,
//     and no code is shown twice;
//   - a step that asks nothing to be written wrote nothing;
//   - a change saved without a question and with nothing left waiting is in the table.
// A seed that once failed is a row of the table. MORVANE_MODEL_SECONDS=N runs new seeds
// for N seconds on top (the long run the README names), from seed 1000 on or
// MORVANE_MODEL_FIRST_SEED + 1000.

#include "app/CategoryWork.h"
#include "app/LiveUpdates.h"
#include "platform/firebird/FirebirdDriver.h"
#include "tests/TestKit.h"
#include "tests/firebird/FbTestSupport.h"
#include "tests/firebird/PipelineKit.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTest>

#include <map>
#include <set>

using ntaxtest::Row;
using ntaxtest::TestDatabase;
using pipetest::TaxPipeline;

namespace {

const std::vector<Row> kRows = {
    {"01", "應稅", "A01", "應稅批發", "05", "B01", "應稅零售", "05"},
    {"02", "免稅", "A02", "免稅批發", "10", "B02", "免稅零售", "15"},
    {"03", "零稅率", "A03", "零稅率批發", "00", "B03", "零稅率零售", "00"},
    {"04", "特種", "A04", "特種批發", "20", "B04", "特種零售", "25"},
    {"05", "其他", "A05", "其他批發", "30", "B05", "其他零售", "35"},
};

// The codes both clerks use: few, so that they meet often.
const QStringList kCodes = {"01", "02", "03", "04", "05", "06", "07", "08"};

QString Trimmed(const QVariant& V) {
    return V.isNull() ? QString() : V.toString().trimmed();
}

class TModelRun {
public:
    TModelRun(TestDatabase& Db, quint32 Seed) : FDb(Db), FRandom(Seed) {
        FOther = Db.Attach();
        p.CDS_TaxItem->AfterPost = [this](TDataSet*) { Note(FWork->Apply()); };
        p.CDS_TaxItem->AfterDelete = [this](TDataSet*) { Note(FWork->Apply()); };
        p.CDS_TaxItem->AfterCancel = [](TDataSet*) {};
        FWork = std::make_unique<TCategoryWork>(p.CDS_TaxItem, [this](TConflictView& View) {
            const TConflictChoices& choices = ChoicesFor(View.Conflict->Case());
            std::vector<TConflictAnswer> answers = choices.Offered;
            answers.push_back(TConflictAnswer::Later);
            for (size_t f = 0; f < View.Conflict->TakeMine.size(); ++f)
                if (View.Conflict->Differs(int(f))) View.Conflict->TakeMine[f] = Pick(2) == 0;
            const TConflictAnswer a = answers[size_t(Pick(int(answers.size())))];
            FLog << QStringLiteral("  conflict %1 answered %2").arg(int(choices.Case)).arg(int(a));
            ++FAsked;
            return a;
        });
        p.Open();
        FReader.emplace(TLogReader::TShape{p.DSP_TaxItem->TableName(), p.CDS_TaxItem->ColumnNames(),
                                           p.CDS_TaxItem->KeyFieldIndex()});
        FReading = Db.Attach();
        FDb.Changes(); // what the set-up wrote
    }
    ~TModelRun() {
        if (FHolding) FHolding->Rollback();
        FHolding.reset();
        if (FOther) FOther->Detach();
        if (FReading) FReading->Detach();
    }

    // Runs Steps steps; false (and Failure says what) at the first broken rule.
    bool Run(int Steps) {
        for (int i = 0; i < Steps; ++i) {
            const bool mine = Pick(3) != 0;
            int asked = 0;
            const int askedBefore = FAsked;
            FExpect = {};
            try {
                asked = mine ? MyStep() : OtherStep();
            } catch (const std::exception& e) {
                FLog << QStringLiteral("  threw: %1").arg(QString::fromUtf8(e.what()));
                FExpect = {}; // refused before it was written
                if (p.CDS_TaxItem->State() != dsBrowse) p.CDS_TaxItem->Cancel();
            }
            if (mine) {
                const QStringList written = FDb.Changes();
                // Writing asks for at most every change waiting, and one more.
                if (int(written.size()) > asked) {
                    FFailure =
                        QStringLiteral("wrote %1 with %2 asked").arg(written.join(u',')).arg(asked);
                    return false;
                }
                if (FAsked == askedBefore && p.CDS_TaxItem->ChangeCount() == 0 && !Saved())
                    return false;
            } else {
                FDb.Changes();
            }
            // Others' saves reach this clerk as the listener's pull would bring them.
            if (std::optional<TOthersSaved> read = FReader->Read(*FReading))
                FWork->TakeOthers(read->Changes, read->Rows, read->ReadAtMs);
            FLog << QStringLiteral("   shown: %1").arg(ShownCodes());
            if (!Check()) return false;
        }
        return true;
    }
    // What broke, and the steps that led there (the last ones: a message has its limits).
    QString Failure() const { return FFailure + u'\n' + FLog.mid(FLog.size() - 40).join(u'\n'); }

    TaxPipeline p;

private:
    int Pick(int N) { return int(FRandom.bounded(quint32(N))); }
    QString Code() { return kCodes[Pick(int(kCodes.size()))]; }
    void Note(const TWorkOutcome& O) {
        if (!O.Status.isEmpty()) FLog << QStringLiteral("  status: %1").arg(O.Status);
        if (!O.Error.isEmpty())
            FLog << QStringLiteral("  error: %1").arg(O.Error.section(u'\n', 0, 0));
    }
    bool GoToRandomRow() {
        if (p.CDS_TaxItem->RowCount() == 0) return false;
        p.CDS_TaxItem->GotoBookmark(p.CDS_TaxItem->BookmarkAt(Pick(p.CDS_TaxItem->RowCount())));
        return true;
    }
    QString Current() const { return p.Field(0)->AsString().trimmed(); }
    // The codes shown, in order, a pending change's marked "*".
    QString ShownCodes() const {
        QStringList codes;
        for (int r = 0; r < p.CDS_TaxItem->RowCount(); ++r)
            codes << Trimmed(p.CDS_TaxItem->FieldValueAt(r, p.Field(0))) +
                         (p.CDS_TaxItem->RowHasPendingChange(r) ? QStringLiteral("*") : QString());
        return codes.join(u' ');
    }

    // This clerk's step; returns how many changes it may write.
    int MyStep() {
        TClientDataSet* cds = p.CDS_TaxItem;
        const int waiting = cds->ChangeCount();
        switch (Pick(9)) {
        case 0:
        case 1: { // change a name or a rate
            if (!GoToRandomRow()) return 0;
            const int field = Pick(2) == 0 ? 1 : 4;
            const QString value =
                field == 1 ? QStringLiteral("名%1").arg(Pick(100)) : QString::number(10 + Pick(80));
            FLog << QStringLiteral("mine: %1 field %2 = %3").arg(Current()).arg(field).arg(value);
            FExpect = {Current(), field, value};
            cds->Edit();
            p.Field(field)->SetAsString(value);
            cds->Post();
            return waiting + 1;
        }
        case 2: { // change the code
            if (!GoToRandomRow()) return 0;
            const QString code = Code();
            FLog << QStringLiteral("mine: rename %1 -> %2").arg(Current(), code);
            FExpect = {code, 0, code};
            cds->Edit();
            p.Field(0)->SetAsString(code);
            cds->Post();
            return waiting + 1;
        }
        case 3: { // add
            const QString code = Code();
            FLog << QStringLiteral("mine: add %1").arg(code);
            cds->Append();
            const QStringList values = {
                code, QStringLiteral("新%1").arg(Pick(100)), "A" + code, {}, {}, "B" + code, {},
                {}};
            for (int f = 0; f < 8; ++f)
                if (!values[f].isEmpty()) p.Field(f)->SetAsString(values[f]);
            FExpect = {code, 1, values[1]};
            cds->Post();
            return waiting + 1;
        }
        case 4: { // delete
            if (!GoToRandomRow()) return 0;
            FLog << QStringLiteral("mine: delete %1").arg(Current());
            // (Deleting a new category never written takes nothing from the table.)
            if (!cds->RowHasPendingChange(cds->CurrentRow())) FExpect = {Current(), -1, {}};
            cds->Delete();
            return waiting + 1;
        }
        case 5: { // send the waiting changes again
            FLog << QStringLiteral("mine: send again (%1 waiting)").arg(waiting);
            if (cds->RowCount() == 0) return 0;
            cds->Edit();
            cds->Post();
            return waiting;
        }
        case 6: { // take back
            FLog << QStringLiteral("mine: take back (%1 saved)").arg(FWork->SavedToTakeBack());
            Note(FWork->TakeBack());
            return 1;
        }
        case 7: // discard what waits
            FLog << QStringLiteral("mine: discard (%1 waiting)").arg(waiting);
            if (waiting > 0) Note(FWork->Discard());
            return 0;
        default: // only look
            FLog << QStringLiteral("mine: look");
            return 0;
        }
    }

    int OtherStep() {
        if (FHolding) {
            const bool commit = Pick(2) == 0;
            FLog << QStringLiteral("other: lock %1").arg(commit ? "committed" : "rolled back");
            commit ? FHolding->Commit() : FHolding->Rollback();
            FHolding.reset();
            return 0;
        }
        const auto run = [this](const QString& Sql, const QStringList& Values) {
            FLog << QStringLiteral("other: %1 [%2]").arg(Sql, Values.join(u','));
            std::vector<db::Param> params;
            for (const QString& v : Values)
                params.push_back(db::Param::Text(v));
            auto tra = FOther->StartTransaction();
            try {
                tra->Execute(Sql, params);
                tra->Commit();
            } catch (const db::DbError& e) {
                FLog << QStringLiteral("  refused: %1").arg(e.Message().section(u'\n', 0, 0));
                tra->Rollback();
            }
        };
        switch (Pick(5)) {
        case 0:
            run(QStringLiteral("UPDATE NTAX_ITEM SET PER_B = ? WHERE TAX_ITEM_NO = ?"),
                {QString::number(10 + Pick(80)), Code()});
            break;
        case 1:
            run(QStringLiteral("UPDATE NTAX_ITEM SET TAX_ITEM_NO = ? WHERE TAX_ITEM_NO = ?"),
                {Code(), Code()});
            break;
        case 2:
            run(QStringLiteral("DELETE FROM NTAX_ITEM WHERE TAX_ITEM_NO = ?"), {Code()});
            break;
        case 3: {
            const QString code = Code();
            run(QStringLiteral("INSERT INTO NTAX_ITEM (TAX_ITEM_NO, TAX_ITEM_NAME, TAX_ITEM_NO_A, "
                               "TAX_ITEM_NO_B) VALUES (?, ?, ?, ?)"),
                {code, QStringLiteral("他%1").arg(Pick(100)), "X" + code, "Y" + code});
            break;
        }
        default: {
            const QString code = Code();
            FLog << QStringLiteral("other: lock %1").arg(code);
            FHolding = FOther->StartTransaction();
            FHolding->Execute(QStringLiteral("UPDATE NTAX_ITEM SET TAX_ITEM_NAME_B = 'locked' "
                                             "WHERE TAX_ITEM_NO = ?"),
                              {db::Param::Text(code)});
        }
        }
        return 0;
    }

    // The change this clerk's step asked for, once it is saved with nothing left waiting
    // and no question asked: the table holds Value in Field under Code (Field -1: no
    // row under Code).
    struct TExpect {
        QString Code;
        int Field = -2; // -2: nothing expected
        QString Value;
    } FExpect;
    bool Saved() {
        if (FExpect.Field == -2) return true;
        for (const Row& r : FDb.TrimmedRows())
            if (r[0] == FExpect.Code) {
                if (FExpect.Field >= 0 && r[FExpect.Field] == FExpect.Value) return true;
                FFailure = QStringLiteral("saved without a word, but the table holds %1")
                               .arg(r.join(u'|'));
                return false;
            }
        if (FExpect.Field == -1) return true;
        FFailure =
            QStringLiteral("saved without a word, but the table has no %1").arg(FExpect.Code);
        return false;
    }

    bool Check() {
        TClientDataSet* cds = p.CDS_TaxItem;
        if (cds->State() != dsBrowse) {
            FFailure = QStringLiteral("left editing");
            return false;
        }
        const std::vector<Row> table = FDb.TrimmedRows();
        std::vector<Row> shown;
        std::vector<bool> waiting;
        for (int r = 0; r < cds->RowCount(); ++r) {
            Row row;
            for (int f = 0; f < 8; ++f)
                row << Trimmed(cds->FieldValueAt(r, p.Field(f)));
            shown.push_back(row);
            waiting.push_back(cds->RowHasPendingChange(r));
        }
        const auto show = [](const std::vector<Row>& Rows) {
            QStringList out;
            for (const Row& r : Rows)
                out << r.join(u'|');
            return out.join(u'\n');
        };
        if (cds->ChangeCount() == 0) {
            if (shown != table) {
                FFailure = QStringLiteral("shown:\n%1\ntable:\n%2").arg(show(shown), show(table));
                return false;
            }
            return true;
        }
        std::map<QString, Row> byCode;
        for (const Row& r : table)
            byCode[r[0]] = r;
        std::set<QString> seen;
        for (size_t i = 0; i < shown.size(); ++i) {
            if (waiting[i]) continue;
            const auto found = byCode.find(shown[i][0]);
            if (!seen.insert(shown[i][0]).second || found == byCode.end() ||
                found->second != shown[i]) {
                FFailure = QStringLiteral(
                               "row %1 not the table's, with %2 waiting\nshown:\n%3\ntable:\n%4")
                               .arg(shown[i].join(u'|'))
                               .arg(cds->ChangeCount())
                               .arg(show(shown), show(table));
                return false;
            }
        }
        return true;
    }

    TestDatabase& FDb;
    QRandomGenerator FRandom;
    std::unique_ptr<db::Attachment> FOther;
    std::unique_ptr<db::Transaction> FHolding;
    std::unique_ptr<TCategoryWork> FWork;
    std::optional<TLogReader> FReader;
    std::unique_ptr<db::Attachment> FReading; // the reader's, as the live updates' worker has one
    QStringList FLog;
    QString FFailure;
    int FAsked = 0; // conflicts asked about
};

} // namespace

class TstWorkModel : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> FDir;

    bool RunSeed(quint32 Seed, int Steps, QString& Failure) {
        FDir = fbtest::ScratchDir();
        TestDatabase db(fbtest::ServerParams(), kRows, FDir->path());
        // A lock refuses at once: the step that meets it is not held up.
        db.SetWaitOnLocks(false);
        TModelRun run(db, Seed);
        if (run.Run(Steps)) return true;
        Failure = QStringLiteral("seed %1: %2").arg(Seed).arg(run.Failure());
        return false;
    }

private Q_SLOTS:
    void initTestCase() {
        SKIP_WITHOUT_SERVER();
        RegisterFirebirdDriver();
    }

    void tableAndPictureAgree_data() {
        QTest::addColumn<quint32>("seed");
        // 1036: a cancel put rows back among rows that had moved, out of key order.
        for (quint32 seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 1031u, 1036u})
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
    }
    void tableAndPictureAgree() {
        QFETCH(quint32, seed);
        QString failure;
        bool agreed = false;
        VERIFY_STEP([&] { agreed = RunSeed(seed, 40, failure); });
        if (!agreed) qWarning().noquote() << failure; // longer than a test message holds
        QVERIFY2(agreed, qPrintable(failure.section(u'\n', 0, 0)));
    }

    // A read of the log that began before this clerk saved a category again brings the
    // category as it was then: the category keeps what this clerk wrote last, and
    // nobody else is said to have saved it.
    void aReadOlderThanOwnSaveIsNotTaken() {
        FDir = fbtest::ScratchDir();
        std::unique_ptr<TestDatabase> db;
        VERIFY_STEP([&] {
            db = std::make_unique<TestDatabase>(fbtest::ServerParams(), kRows, FDir->path());
        });
        TaxPipeline p;
        TCategoryWork work(p.CDS_TaxItem, [](TConflictView&) { return TConflictAnswer::Later; });
        p.CDS_TaxItem->AfterPost = [&](TDataSet*) { work.Apply(); };
        p.Open();
        TLogReader reader({p.DSP_TaxItem->TableName(), p.CDS_TaxItem->ColumnNames(),
                           p.CDS_TaxItem->KeyFieldIndex()});
        std::unique_ptr<db::Attachment> reading = db->Attach();
        const auto save = [&](const QString& Name) {
            p.CDS_TaxItem->First();
            p.CDS_TaxItem->Next(); // 02
            p.CDS_TaxItem->Edit();
            p.Field(1)->SetAsString(Name);
            p.CDS_TaxItem->Post();
        };
        save(QStringLiteral("先存"));
        std::optional<TOthersSaved> older;
        VERIFY_STEP([&] { older = reader.Read(*reading); }); // holds 02 as first saved
        QVERIFY(older);
        save(QStringLiteral("後存"));
        const TWorkOutcome outcome = work.TakeOthers(older->Changes, older->Rows, older->ReadAtMs);
        QCOMPARE(p.CDS_TaxItem->FieldValueAt(1, p.Field(1)).toString().trimmed(),
                 QStringLiteral("後存"));
        QVERIFY2(outcome.Status.isEmpty(), qPrintable(outcome.Status));
        reading->Detach();
    }

    // The long run: new seeds for MORVANE_MODEL_SECONDS seconds.
    void longRun() {
        const int seconds = qEnvironmentVariableIntValue("MORVANE_MODEL_SECONDS");
        if (seconds <= 0) QSKIP("MORVANE_MODEL_SECONDS is not set");
        QElapsedTimer clock;
        clock.start();
        // New seeds from 1000 on (MORVANE_MODEL_FIRST_SEED moves them on).
        const quint32 first =
            quint32(qEnvironmentVariableIntValue("MORVANE_MODEL_FIRST_SEED") + 1000);
        quint32 seed = first;
        const auto ran = qScopeGuard([&] { qInfo("seeds %u to %u, 100 steps each", first, seed); });
        for (; clock.elapsed() < seconds * 1000LL; ++seed) {
            QString failure;
            bool agreed = false;
            VERIFY_STEP([&] { agreed = RunSeed(seed, 100, failure); });
            if (!agreed) qWarning().noquote() << failure; // longer than a test message holds
            QVERIFY2(agreed, qPrintable(failure.section(u'\n', 0, 0)));
        }
    }
};

int main(int argc, char** argv) {
    // The long run outlasts Qt Test's watchdog of a test function unless told.
    if (const int seconds = qEnvironmentVariableIntValue("MORVANE_MODEL_SECONDS"); seconds > 0)
        qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number((seconds + 300) * 1000LL));
    QCoreApplication app(argc, argv);
    TstWorkModel tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_work_model.moc"
