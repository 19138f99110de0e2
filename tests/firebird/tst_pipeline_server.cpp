// The tax category pipeline against the loopback Firebird server, where several users
// work on one database and the server can go away under an open window.

#include "PipelineKit.h"

#include <QElapsedTimer>

using pipetest::Padded;
using pipetest::Row;
using pipetest::Step;
using pipetest::TaxPipeline;
using pipetest::TestDatabase;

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
        if (!fbtest::HaveServer())
            QSKIP("MORVANE_FB_SERVER is not set: no test server (scripts/test.sh starts one)");
        RegisterFirebirdDriver();
    }
    void init() {
        FDir = fbtest::ScratchDir();
        QVERIFY(Step([&] {
            FDb = std::make_unique<TestDatabase>(fbtest::ServerParams(), kRows, FDir->path());
        }));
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
        QVERIFY(Step([&] {
            alice.Open();
            bob.Open();
        }));
        QVERIFY(alice.Locate(QStringLiteral("02")));
        QVERIFY(bob.Locate(QStringLiteral("02")));
        const QString aliceValue =
            firstColumn == 0 ? QStringLiteral("04") : QStringLiteral("蔬果類");
        QVERIFY(Step([&] {
            alice.CDS_TaxItem->Edit();
            alice.Field(firstColumn)->SetAsString(aliceValue);
            alice.CDS_TaxItem->Post();
        }));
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
            QVERIFY2(e.message().contains(QLatin1String("another user")), e.what());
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
        QVERIFY(Step([&] {
            alice.Open();
            bob.Open();
        }));
        QVERIFY(Step([&] {
            alice.CDS_TaxItem->Edit();
            alice.Field(1)->SetAsString(QStringLiteral("米糧類"));
            alice.CDS_TaxItem->Post();
        }));
        const std::vector<Row> afterAlice = FDb->Rows();
        auto refusalOf = [&](const std::function<void()>& Change) -> QString {
            try {
                Change();
            } catch (const EApplyError& e) {
                return e.message();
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

    void duplicateCodeIsRefused() {
        TaxPipeline p;
        QVERIFY(Step([&] { p.Open(); }));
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
            QVERIFY2(e.message().contains(QLatin1String("PRIMARY or UNIQUE KEY")), e.what());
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
        QVERIFY(Step([&] { p.Open(); }));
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
        QVERIFY(Step([&] {
            p.SQLConnection1->Close();
            p.SQLConnection1->Open();
            cds->ApplyUpdates(0);
        }));
        QCOMPARE(cds->ChangeCount(), 0);
        QCOMPARE(FDb->Rows().at(1).at(1), Padded(QStringLiteral("斷線時的修改"), 1));
    }
};

QTEST_GUILESS_MAIN(TestPipelineServer)
#include "tst_pipeline_server.moc"
