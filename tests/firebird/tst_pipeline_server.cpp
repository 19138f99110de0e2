// The tax category pipeline against the loopback Firebird server, where several users
// work on one database and the server can go away under an open window.

#include "PipelineKit.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

#include <array>
#include <map>
#include <optional>

using ntaxtest::Padded;
using ntaxtest::Row;
using ntaxtest::TestDatabase;
using pipetest::TaxPipeline;

namespace {

const std::vector<Row> kRows = {
    {"01", "米糧雜糧", "4541-11", "米糧批發", "06", "4721-11", "米糧零售", "08"},
    {"02", "蔬菜水果", "4542-11", "蔬菜水果批發", "10", "4722-11", "蔬菜水果零售", "15"},
    {"17", QString(), "4541-99", QString(), QString(), "4721-99", QString(), QString()},
};

} // namespace

class TestPipelineServer : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TestDatabase> FDb;

private Q_SLOTS:
    void initTestCase() {
        SKIP_WITHOUT_SERVER();
        RegisterFirebirdDriver();
    }
    void init() {
        FDir = fbtest::ScratchDir();
        VERIFY_STEP([&] {
            FDb = std::make_unique<TestDatabase>(fbtest::ServerParams(), kRows, FDir->path());
        });
    }
    void cleanup() {
        if (qEnvironmentVariableIsSet("MORVANE_FB_START"))
            fbtest::RunServerCommand("MORVANE_FB_START");
        FDb.reset();
        FDir.reset();
    }

    // Two users open the window and change the same category; the first save wins, the
    // second is refused with a message saying another user changed it, and nothing of
    // the first user's change is lost.
    void twoUsersEditTheSameCategory_data() {
        QTest::addColumn<int>("firstColumn");
        QTest::addColumn<int>("secondColumn");
        QTest::newRow("both change the name") << 1 << 1;
        QTest::newRow("they change different fields") << 1 << 4;
        QTest::newRow("the first changes the code") << 0 << 1;
    }
    void twoUsersEditTheSameCategory() {
        QFETCH(int, firstColumn);
        QFETCH(int, secondColumn);
        TaxPipeline alice, bob;
        VERIFY_STEP([&] {
            alice.Open();
            bob.Open();
        });
        QVERIFY(alice.Locate(QStringLiteral("02")));
        QVERIFY(bob.Locate(QStringLiteral("02")));
        const QString aliceValue =
            firstColumn == 0 ? QStringLiteral("04") : QStringLiteral("蔬果類");
        VERIFY_STEP([&] {
            alice.CDS_TaxItem->Edit();
            alice.Field(firstColumn)->SetAsString(aliceValue);
            alice.CDS_TaxItem->Post();
        });
        const std::vector<Row> afterAlice = FDb->Rows();
        COMPARE_ROWS(afterAlice, alice.SortedRows());

        try {
            bob.CDS_TaxItem->Edit();
            bob.Field(secondColumn)
                ->SetAsString(secondColumn == 4 ? QStringLiteral("20") : QStringLiteral("青菜"));
            bob.CDS_TaxItem->Post();
            QFAIL("the second save went through over the first");
        } catch (const db::DbError& e) {
            QVERIFY2(e.kind == db::DbError::Kind::Conflict, fbtest::Describe(e).constData());
            QVERIFY2(e.Message().contains(QLatin1String("another user")), e.what());
        }
        QCOMPARE(bob.CDS_TaxItem->ChangeCount(), 1);
        COMPARE_ROWS(FDb->Rows(), afterAlice);
        QCOMPARE(alice.CDS_TaxItem->ChangeCount(), 0);
    }

    // After bob's stale save is refused, his next changes to other categories wait
    // behind it: the report names the refused category and each waiting change, and
    // none of them reaches the database until the refused one is dealt with.
    void changesHeldBehindARefusalAreNamed() {
        TaxPipeline alice, bob;
        VERIFY_STEP([&] {
            alice.Open();
            bob.Open();
        });
        VERIFY_STEP([&] {
            alice.CDS_TaxItem->Edit();
            alice.Field(1)->SetAsString(QStringLiteral("米糧類"));
            alice.CDS_TaxItem->Post();
        });
        const std::vector<Row> afterAlice = FDb->Rows();
        auto refusalOf = [&](const std::function<void()>& Change) -> QString {
            try {
                Change();
            } catch (const EApplyError& e) {
                return e.Message();
            }
            return QString();
        };
        const QString first = refusalOf([&] {
            bob.CDS_TaxItem->Edit();
            bob.Field(1)->SetAsString(QStringLiteral("雜糧"));
            bob.CDS_TaxItem->Post();
        });
        QVERIFY2(first.startsWith(QStringLiteral("Not saved: the change to 稅類別代號 '01'.")),
                 qPrintable(first));
        QVERIFY(bob.Locate(QStringLiteral("17")));
        const QString second = refusalOf([&] {
            bob.CDS_TaxItem->Edit();
            bob.Field(0)->SetAsString(QStringLiteral("18"));
            bob.CDS_TaxItem->Post();
        });
        QVERIFY2(second.startsWith(QStringLiteral("Not saved: the change to 稅類別代號 '01'.")),
                 qPrintable(second));
        QVERIFY2(second.contains(QStringLiteral("held behind it: the change to 稅類別代號 '17' "
                                                "(to become '18').")),
                 qPrintable(second));
        QCOMPARE(bob.CDS_TaxItem->ChangeCount(), 2);
        COMPARE_ROWS(FDb->Rows(), afterAlice);
    }

    // Bob saves over a row Alice (and, while he decides, Carol) changed: he reads the
    // row as it is now, decides, and his resolution is written over what the database
    // holds, never over a change he has not seen.
    void conflictResolvedOverTheDatabasesRow_data() {
        QTest::addColumn<int>("aliceColumn"); // -1: Alice deletes the row
        QTest::addColumn<int>("bobColumn");
        QTest::addColumn<QString>("answer"); // merge, merge-theirs (field), theirs, new
        QTest::addColumn<bool>("carol");     // Carol changes PER_B while Bob decides
        QTest::addColumn<Row>("expected");   // the row 02 afterwards; empty: gone
        const Row mine{"02", "青菜",    "4542-11",      "蔬菜水果批發",
                       "12", "4722-11", "蔬菜水果零售", "15"};
        QTest::newRow("different fields: both kept")
            << 4 << 1 << "merge" << false
            << Row{"02", "青菜", "4542-11", "蔬菜水果批發", "12", "4722-11", "蔬菜水果零售", "15"};
        QTest::newRow("same field: mine chosen")
            << 1 << 1 << "merge" << false
            << Row{"02", "青菜", "4542-11", "蔬菜水果批發", "10", "4722-11", "蔬菜水果零售", "15"};
        QTest::newRow("same field: theirs chosen")
            << 1 << 1 << "merge-theirs" << false
            << Row{"02", "他的", "4542-11", "蔬菜水果批發", "10", "4722-11", "蔬菜水果零售", "15"};
        QTest::newRow("a third change meanwhile is kept")
            << 4 << 1 << "merge" << true
            << Row{"02", "青菜", "4542-11", "蔬菜水果批發", "12", "4722-11", "蔬菜水果零售", "99"};
        QTest::newRow("deleted by Alice: Bob's row inserted again")
            << -1 << 1 << "new" << false
            << Row{"02", "青菜", "4542-11", "蔬菜水果批發", "10", "4722-11", "蔬菜水果零售", "15"};
        QTest::newRow("deleted by Alice: Bob's change dropped")
            << -1 << 1 << "theirs" << false << Row{};
    }
    void conflictResolvedOverTheDatabasesRow() {
        QFETCH(int, aliceColumn);
        QFETCH(int, bobColumn);
        QFETCH(QString, answer);
        QFETCH(bool, carol);
        QFETCH(Row, expected);
        TaxPipeline alice, bob, carolsPipe;
        VERIFY_STEP([&] {
            alice.Open();
            bob.Open();
        });
        QVERIFY(alice.Locate(QStringLiteral("02")));
        QVERIFY(bob.Locate(QStringLiteral("02")));
        VERIFY_STEP([&] {
            if (aliceColumn < 0) {
                alice.CDS_TaxItem->Delete();
                return;
            }
            alice.CDS_TaxItem->Edit();
            alice.Field(aliceColumn)
                ->SetAsString(aliceColumn == 4 ? QStringLiteral("12") : QStringLiteral("他的"));
            alice.CDS_TaxItem->Post();
        });
        int rounds = 0;
        try {
            bob.CDS_TaxItem->Edit();
            bob.Field(bobColumn)->SetAsString(QStringLiteral("青菜"));
            bob.CDS_TaxItem->Post();
            QFAIL("Bob's save went over Alice's change");
        } catch (const EApplyError& first) {
            std::optional<EApplyError> refusal = first;
            while (refusal) {
                QVERIFY2(refusal->kind == db::DbError::Kind::Conflict, refusal->what());
                QVERIFY(++rounds <= 2);
                TRowConflict c = bob.CDS_TaxItem->ReadConflict(*refusal);
                QCOMPARE(c.Gone, aliceColumn < 0);
                if (carol && rounds == 1)
                    VERIFY_STEP([&] {
                        carolsPipe.Open(); // Carol reads the row as Alice left it
                        if (!carolsPipe.Locate(QStringLiteral("02")))
                            throw std::runtime_error("Carol does not see category 02");
                        carolsPipe.CDS_TaxItem->Edit();
                        carolsPipe.Field(7)->SetAsString(QStringLiteral("99"));
                        carolsPipe.CDS_TaxItem->Post();
                    });
                if (answer == QLatin1String("merge-theirs")) c.TakeMine[size_t(bobColumn)] = false;
                bob.CDS_TaxItem->Resolve(
                    c, answer.startsWith(QLatin1String("merge")) ? TConflictAnswer::SaveMerged
                       : answer == QLatin1String("new")          ? TConflictAnswer::SaveAsNew
                                                                 : TConflictAnswer::TakeTheirs);
                refusal.reset();
                try {
                    bob.CDS_TaxItem->ApplyUpdates(0);
                } catch (const EApplyError& again) {
                    refusal = again;
                }
            }
        }
        QCOMPARE(rounds, carol ? 2 : 1);
        QCOMPARE(bob.CDS_TaxItem->ChangeCount(), 0);
        const std::vector<Row> rows = FDb->Rows();
        const auto found = std::find_if(rows.begin(), rows.end(), [](const Row& r) {
            return r[0].trimmed() == QLatin1String("02");
        });
        if (expected.isEmpty()) {
            QVERIFY(found == rows.end());
            QVERIFY(!bob.Locate(QStringLiteral("02")));
        } else {
            QVERIFY(found != rows.end());
            COMPARE_ROWS(std::vector<Row>{*found}, std::vector<Row>{Padded(expected)});
            // Bob's window shows what the database holds.
            QVERIFY(bob.Locate(QStringLiteral("02")));
            for (int i = 0; i < 8; ++i)
                QCOMPARE(bob.Field(i)->AsString().trimmed(), expected[i]);
        }
    }

    // Four clerks make random edits, inserts and deletes on the same 20 categories
    // (reading the table again now and then),
    // resolving every conflict as a clerk would (merging, or dropping a change whose
    // row or code is gone or taken). Every change the database accepted is replayed on
    // a model, in the order it was accepted; at the end the table equals the model.
    void soakFourClerksOnTwentyCategories() {
        const int clerks = 4, opsEach = qEnvironmentVariableIntValue("MORVANE_SOAK_OPS") > 0
                                            ? qEnvironmentVariableIntValue("MORVANE_SOAK_OPS")
                                            : 1000;
        std::map<QString, Row> model; // by trimmed code
        for (const Row& r : kRows)
            model[r[0]] = Padded(r);
        std::vector<std::unique_ptr<TaxPipeline>> pipes;
        for (int c = 0; c < clerks; ++c) {
            pipes.push_back(std::make_unique<TaxPipeline>());
            // Each save is applied below, where what the database accepts is recorded.
            pipes.back()->CDS_TaxItem->AfterPost = [](TDataSet*) {};
            pipes.back()->CDS_TaxItem->AfterDelete = [](TDataSet*) {};
            VERIFY_STEP([&] { pipes.back()->Open(); });
        }
        QRandomGenerator rng(20261214);
        int conflicts = 0, refusedOther = 0, accepted = 0;
        const auto replay = [&](const TUpdateRecord& c) {
            const auto code = [](const std::vector<db::Param>& v) {
                return db::ValueText(v[0]).trimmed();
            };
            const auto row = [](const std::vector<db::Param>& v) {
                Row r;
                for (int i = 0; i < 8; ++i)
                    r << (v[size_t(i)].null ? QString() : Padded(db::ValueText(v[size_t(i)]), i));
                return r;
            };
            if (c.Kind != TUpdateKind::ukInsert) model.erase(code(c.OldValues));
            if (c.Kind != TUpdateKind::ukDelete) model[code(c.NewValues)] = row(c.NewValues);
            ++accepted;
        };
        // Applies what is pending; records what went in, resolves what did not.
        const auto apply = [&](TaxPipeline& p) {
            for (int round = 0; round < 50; ++round) {
                const std::vector<uint32_t> ids = p.CDS_TaxItem->ChangeLog().Ids();
                const std::vector<TUpdateRecord> delta = p.CDS_TaxItem->ChangeLog().Delta();
                std::optional<EApplyError> refusal;
                try {
                    p.CDS_TaxItem->ApplyUpdates(0);
                } catch (const EApplyError& e) {
                    refusal = e;
                }
                for (size_t i = 0; i < ids.size(); ++i)
                    if (!p.CDS_TaxItem->ChangeLog().Find(ids[i])) replay(delta[i]);
                if (!refusal) return;
                TRowConflict c;
                if (refusal->kind == db::DbError::Kind::Conflict) {
                    ++conflicts;
                    c = p.CDS_TaxItem->ReadConflict(*refusal);
                } else {
                    ++refusedOther; // a code taken meanwhile: give the change up
                    c.RowId = refusal->RefusedRow;
                    c.Mine = refusal->Refused;
                    c.Gone = true;
                }
                p.CDS_TaxItem->Resolve(c, c.Gone ? TConflictAnswer::TakeTheirs
                                          : c.Mine.Kind == TUpdateKind::ukDelete
                                              ? TConflictAnswer::DeleteAnyway
                                              : TConflictAnswer::SaveMerged);
            }
            QFAIL("a change could not be resolved in 50 rounds");
        };
        const auto code = [&] {
            return QStringLiteral("S%1").arg(rng.bounded(20), 2, 10, QLatin1Char('0'));
        };
        for (int op = 0; op < clerks * opsEach; ++op) {
            TaxPipeline& p = *pipes[size_t(rng.bounded(clerks))];
            TClientDataSet* cds = p.CDS_TaxItem;
            const int kind = rng.bounded(10);
            try {
                // Now and then a clerk reads the table again, as on opening the window.
                if (rng.bounded(8) == 0) cds->Refresh();
                if (kind < 2 || cds->RecordCount() == 0) { // insert
                    cds->Append();
                    p.Field(0)->SetAsString(code());
                    p.Field(1)->SetAsString(QStringLiteral("新%1").arg(op));
                    p.Field(2)->SetAsString(QStringLiteral("A"));
                    p.Field(5)->SetAsString(QStringLiteral("B"));
                    cds->Post();
                } else {
                    cds->First();
                    cds->MoveBy(int(rng.bounded(cds->RecordCount())));
                    if (kind < 3) {
                        cds->Delete();
                    } else {
                        cds->Edit();
                        const int column = std::array{1, 3, 4, 6, 7}[size_t(rng.bounded(5))];
                        p.Field(column)->SetAsString(QString::number(op % 97));
                        cds->Post();
                    }
                }
            } catch (const EApplyError&) {
                // The pending change is resolved below.
            }
            if (cds->ChangeCount() > 0) apply(p);
            if (QTest::currentTestFailed()) return;
            QCOMPARE(cds->ChangeCount(), 0);
        }
        std::vector<Row> expected;
        for (const auto& [k, r] : model)
            expected.push_back(r);
        // Only the rows that differ, to read a failure.
        const std::vector<Row> actual = FDb->Rows();
        std::vector<Row> onlyInTable, onlyInModel;
        std::set_difference(actual.begin(), actual.end(), expected.begin(), expected.end(),
                            std::back_inserter(onlyInTable));
        std::set_difference(expected.begin(), expected.end(), actual.begin(), actual.end(),
                            std::back_inserter(onlyInModel));
        for (const Row& r : onlyInTable)
            qWarning("only in the table: %s", pipetest::Show({r}).constData());
        for (const Row& r : onlyInModel)
            qWarning("only in the model: %s", pipetest::Show({r}).constData());
        QVERIFY(onlyInTable.empty() && onlyInModel.empty());
        qInfo("soak: %d operations, %d changes accepted, %d conflicts resolved, %d other "
              "refusals given up",
              clerks * opsEach, accepted, conflicts, refusedOther);
    }

    void duplicateCodeIsRefused() {
        TaxPipeline p;
        VERIFY_STEP([&] { p.Open(); });
        TClientDataSet* cds = p.CDS_TaxItem;
        cds->Append();
        const Row row{"01",      "重複的代號", "4541-11", QString(),
                      QString(), "4721-11",    QString(), QString()};
        for (int i = 0; i < 8; ++i)
            if (!row[i].isNull()) p.Field(i)->SetAsString(row[i]);
        try {
            cds->Post();
            QFAIL("a second category with code 01 was accepted");
        } catch (const db::DbError& e) {
            QVERIFY2(e.kind == db::DbError::Kind::Constraint, fbtest::Describe(e).constData());
            QVERIFY2(e.Message().contains(QLatin1String("PRIMARY or UNIQUE KEY")), e.what());
        }
        QCOMPARE(cds->ChangeCount(), 1);
        std::vector<Row> expected;
        for (const Row& r : kRows)
            expected.push_back(Padded(r));
        COMPARE_ROWS(FDb->Rows(), expected);
    }

    // The server stops while the window is open: the next save fails with an error (no
    // crash, no hang), the change stays pending, and once the server is back and the
    // connection opened again it is written.
    void serverStoppedUnderAnOpenConnection() {
        if (!qEnvironmentVariableIsSet("MORVANE_FB_STOP") ||
            !qEnvironmentVariableIsSet("MORVANE_FB_START"))
            QSKIP("MORVANE_FB_STOP/MORVANE_FB_START are not set");
        TaxPipeline p;
        VERIFY_STEP([&] { p.Open(); });
        TClientDataSet* cds = p.CDS_TaxItem;
        QVERIFY(p.Locate(QStringLiteral("02")));
        QVERIFY(fbtest::RunServerCommand("MORVANE_FB_STOP"));

        QElapsedTimer clock;
        clock.start();
        try {
            cds->Edit();
            p.Field(1)->SetAsString(QStringLiteral("斷線時的修改"));
            cds->Post();
            QFAIL("the save went through with the server stopped");
        } catch (const db::DbError& e) {
            QVERIFY2(e.kind == db::DbError::Kind::Lost, fbtest::Describe(e).constData());
        }
        QVERIFY2(clock.elapsed() < 30000, "the error took too long to arrive");
        QCOMPARE(cds->ChangeCount(), 1);
        QCOMPARE(p.Field(1)->AsString(), QStringLiteral("斷線時的修改"));
        // A second try while the server is still away fails the same way.
        QVERIFY_THROWS_EXCEPTION(db::DbError, cds->ApplyUpdates(0));
        QCOMPARE(cds->ChangeCount(), 1);

        QVERIFY(fbtest::RunServerCommand("MORVANE_FB_START"));
        VERIFY_STEP([&] {
            p.SQLConnection1->Close();
            p.SQLConnection1->Open();
            cds->ApplyUpdates(0);
        });
        QCOMPARE(cds->ChangeCount(), 0);
        QCOMPARE(FDb->Rows().at(1).at(1), Padded(QStringLiteral("斷線時的修改"), 1));
    }
};

QTEST_GUILESS_MAIN(TestPipelineServer)
#include "tst_pipeline_server.moc"
