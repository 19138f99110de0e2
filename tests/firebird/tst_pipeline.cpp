// The tax category pipeline against a real embedded database, wired as the window
// wires it: what opening reads, how each saved or deleted category reaches the table,
// rows with null fields, refused changes and what cancelling does after them.

#include "PipelineKit.h"
#include "platform/data/DbConsts.h"
#include "platform/data/EDatabaseError.h"
#include "platform/data/TRowConflict.h"

using ntaxtest::Padded;
using ntaxtest::Row;
using ntaxtest::TestDatabase;
using pipetest::TaxPipeline;

// Each test starts from a new database seeded with kRows and an opened pipeline, changes
// categories through the client data set, and then compares the data set's rows, the table's rows
// and the log of statements that reached the table. Normally Post and Delete also apply the
// change, through the data set's AfterPost and AfterDelete handlers, so a refusal by the database
// surfaces as an exception from those calls. One test removes the handlers to apply by hand, and
// another skips the data set and calls the provider directly. FDb->Changes() starts afresh after
// each call, so a test reads it once per stretch of work it wants to judge.
Q_DECLARE_METATYPE(db::DbError::Kind)

namespace {

// Stored out of code order on purpose; "17" has null names and margins.
const std::vector<Row> kRows = {
    {"03", "肉品水產", "4543-11", "肉品批發", "08", "4723-11", "肉品零售", "12"},
    {"01", "米糧雜糧", "4541-11", "米糧批發", "06", "4721-11", "米糧零售", "08"},
    {"17", QString(), "4541-99", QString(), QString(), "4721-99", QString(), QString()},
    {"02", "蔬菜水果", "4542-11", "蔬菜水果批發", "10", "4722-11", "蔬菜水果零售", "15"},
};

// Works on its own copy, so kRows keeps its stored order. Sorting compares the codes as strings,
// which suits codes of equal length: 03, 01, 17, 02 becomes 01, 02, 03, 17.
std::vector<Row> Sorted(std::vector<Row> rows) {
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a[0] < b[0]; });
    // The database returns CHAR values padded to their declared length, so the expected rows must
    // be padded too before they can compare equal.
    for (Row& r : rows)
        r = Padded(r);
    return rows;
}

// Fills the eight fields of the row being edited. The caller must have called Insert, Append or
// Edit before, and must Post or Cancel after.
void SetRow(TaxPipeline& p, const Row& values) {
    for (int i = 0; i < 8; ++i) {
        // Null and empty are kept apart: QString() clears the field to null, while "" is not null
        // and goes in as an empty string. The test of required fields relies on both.
        if (values.value(i).isNull())
            p.Field(i)->Clear();
        else
            p.Field(i)->SetAsString(values.value(i));
    }
}

} // namespace

// Qt Test runs init and cleanup around each data row of a test, not just around each function, so
// no row sees the changes of another. Members are held by pointer so that cleanup can destroy them
// in a fixed order.
class TestPipeline : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> FDir;
    // The independent witness: it reads the table itself and reports the statements that changed
    // it, so the tests need not take the pipeline's word for what was saved.
    std::unique_ptr<TestDatabase> FDb;
    // May already be empty when cleanup runs, since the test of a fresh start releases it early.
    std::unique_ptr<TaxPipeline> FPipe;

private Q_SLOTS:
    // Runs once, ahead of the first init, because creating the database and attaching to it need
    // the driver registered.
    void initTestCase() { RegisterFirebirdDriver(); }
    // The database has to exist and hold its rows before the pipeline opens, because Open reads
    // the table straight away.
    void init() {
        FDir = fbtest::ScratchDir();
        VERIFY_STEP([&] {
            FDb = std::make_unique<TestDatabase>(
                fbtest::EmbeddedParams(FDir->filePath(QStringLiteral("quenza.fdb"))), kRows,
                FDir->path());
            FPipe = std::make_unique<TaxPipeline>();
            FPipe->Open();
        });
    }
    // Goes in reverse order of creation: the pipeline lets go of its connection first, then the
    // test database goes, and last the directory that contains the database file.
    void cleanup() {
        FPipe.reset();
        FDb.reset();
        FDir.reset();
    }

    void openFetchesEveryRowInCodeOrder() {
        TClientDataSet* cds = FPipe->CDS_TaxItem;
        // Rows() is compared unsorted on the pipeline's side, so this checks the order of the
        // fetch as well as its content: 01, 02, 03, 17 although 03 was stored first.
        COMPARE_ROWS(FPipe->Rows(), Sorted(kRows));
        QCOMPARE(cds->RecordCount(), int(kRows.size()));
        // Record numbers start at 1, so after opening the cursor stands on the first row, with
        // nothing pending.
        QCOMPARE(cds->RecNo(), 1);
        QVERIFY(cds->Bof());
        QVERIFY(!cds->Eof());
        QCOMPARE(cds->ChangeCount(), 0);
        // Trim Char=False: CHAR values keep their padding, to the declared length.
        QCOMPARE(FPipe->Field(1)->AsString(), Padded(QStringLiteral("米糧雜糧"), 1));
        QVERIFY(FPipe->Locate(QStringLiteral("17")));
        // A null must not turn into a string of blanks through padding, which is why IsNull is
        // asked rather than the text compared.
        QVERIFY(FPipe->Field(1)->IsNull());
    }

    // Each saved or deleted category is one statement on the table, in a transaction of
    // its own, visible at once to another connection; the change log is empty after.
    void eachChangeReachesTheDatabaseAsOneStatement_data() {
        // A statement reads as kind, old code, "->", new code, with "-" for a side that does not
        // exist. So "I -->05" is an insert from nothing to 05, and "D 02->-" a deletion of 02.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("statement");
        QTest::newRow("insert before the current row") << "insert"
                                                       << "I -->05";
        QTest::newRow("append") << "append"
                                << "I -->99";
        QTest::newRow("edit a name") << "edit name"
                                     << "U 02->02";
        QTest::newRow("edit the code") << "edit code"
                                       << "U 02->04";
        QTest::newRow("delete") << "delete"
                                << "D 02->-";
    }
    void eachChangeReachesTheDatabaseAsOneStatement() {
        QFETCH(QString, action);
        QFETCH(QString, statement);
        TClientDataSet* cds = FPipe->CDS_TaxItem;
        // The starting row matters to each action but append: insert places the new row before it,
        // and the edits and the deletion act on it.
        QVERIFY(FPipe->Locate(QStringLiteral("02")));
        VERIFY_STEP([&] {
            if (action == QLatin1String("insert") || action == QLatin1String("append")) {
                if (action == QLatin1String("insert"))
                    cds->Insert();
                else
                    cds->Append();
                SetRow(*FPipe, {action == QLatin1String("insert") ? "05" : "99", "糕餅糖果",
                                "4545-11", "糕餅批發", "12", "4725-11", "糕餅零售", "18"});
                cds->Post();
            } else if (action == QLatin1String("edit name")) {
                cds->Edit();
                FPipe->Field(1)->SetAsString(QStringLiteral("蔬果"));
                cds->Post();
            } else if (action == QLatin1String("edit code")) {
                cds->Edit();
                FPipe->Field(0)->SetAsString(QStringLiteral("04"));
                cds->Post();
            } else {
                cds->Delete();
            }
        });
        QCOMPARE(cds->ChangeCount(), 0);
        QCOMPARE(cds->State(), dsBrowse);
        int transactions = 0;
        // The call returns the statements and also fills in how many transactions they came in.
        // One statement in one transaction shows that the save was committed by itself.
        QCOMPARE(FDb->Changes(&transactions), QStringList{statement});
        QCOMPARE(transactions, 1);
        // The data set is sorted for this because a new row stays where the cursor put it: 05
        // inserted before 02 is out of code order there.
        COMPARE_ROWS(FDb->Rows(), FPipe->SortedRows());
    }

    // A saved change taken back is written as any save is: against the values as saved,
    // so another user's change since is met as a conflict (with the category as this
    // user saved it as its "read" side), never overwritten unseen.
    void savedChangeIsTakenBack_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("other");    // another user's statement after the save
        QTest::addColumn<int>("conflictCase"); // -1: written without a conflict
        // The other user changes PER_A while the test edits the name, so the conflict arises
        // although the two changes touch different fields.
        const QString changed02 =
            QStringLiteral("UPDATE NTAX_ITEM SET PER_A = '33' WHERE TAX_ITEM_NO = '02'");
        QTest::newRow("a change") << "edit" << QString() << -1;
        QTest::newRow("a deletion") << "delete" << QString() << -1;
        QTest::newRow("a new category") << "insert" << QString() << -1;
        QTest::newRow("a change, changed since")
            << "edit" << changed02 << int(TConflictCase::Changed);
        QTest::newRow("a change, deleted since")
            << "edit"
            << "DELETE FROM NTAX_ITEM WHERE TAX_ITEM_NO = '02'" << int(TConflictCase::Gone);
        QTest::newRow("a new category, changed since")
            << "insert"
            << "UPDATE NTAX_ITEM SET PER_A = '33' WHERE TAX_ITEM_NO = '05'"
            << int(TConflictCase::DeletingChanged);
    }
    // The saved change is kept as a record, applied, and then handed to TakeBack, which logs its
    // reverse as a new pending change. A second ApplyUpdates writes that reverse or meets the
    // conflict.
    void savedChangeIsTakenBack() {
        QFETCH(QString, action);
        QFETCH(QString, other);
        QFETCH(int, conflictCase);
        TClientDataSet* cds = FPipe->CDS_TaxItem;
        // Applied by hand, to keep the change as it was written.
        cds->AfterPost = nullptr;
        // With the handlers in place Post and Delete would apply at once, and the change log would
        // already be empty when the record is read from it below.
        cds->AfterDelete = nullptr;
        QVERIFY(FPipe->Locate(QStringLiteral("02")));
        VERIFY_STEP([&] {
            if (action == QLatin1String("insert")) {
                cds->Insert();
                SetRow(*FPipe, {"05", "糕餅糖果", "4545-11", "糕餅批發", "12", "4725-11",
                                "糕餅零售", "18"});
                cds->Post();
            } else if (action == QLatin1String("edit")) {
                cds->Edit();
                FPipe->Field(1)->SetAsString(QStringLiteral("我存的"));
                cds->Post();
            } else {
                cds->Delete();
            }
        });
        // Must be copied before ApplyUpdates, which empties the log on success.
        const TUpdateRecord saved = cds->Delta().at(0);
        VERIFY_STEP([&] { cds->ApplyUpdates(0); });
        QCOMPARE(cds->ChangeCount(), 0);
        if (!other.isEmpty())
            VERIFY_STEP([&] {
                // The other user works on an attachment of their own and commits before the
                // take-back is sent, so the row differs from what this user saved.
                auto att = db::Driver::Create(QStringLiteral("Interbase"))->Attach(FDb->Params());
                fbtest::ExecCommit(*att, other);
            });

        // TakeBack only adds to the change log; the table stays as it is until the next
        // ApplyUpdates.
        QVERIFY(cds->TakeBack(saved));
        QCOMPARE(cds->ChangeCount(), 1);
        if (conflictCase < 0) {
            VERIFY_STEP([&] { cds->ApplyUpdates(0); });
            // Table and data set must both be back at the seed rows. Both sides are in code order,
            // so the place where a restored row reappears in the data set does not matter.
            COMPARE_ROWS(FDb->Rows(), Sorted(kRows));
            COMPARE_ROWS(FPipe->SortedRows(), Sorted(kRows));
            return;
        }
        try {
            cds->ApplyUpdates(0);
            QFAIL("the take-back was written over another user's change");
        } catch (const EApplyError& e) {
            const TRowConflict conflict = cds->ReadConflict(e);
            QCOMPARE(int(conflict.Case()), conflictCase);
            const int name = 1;
            // For the take-back, the old values are the ones this user saved: the edited name
            // after an edit, the new category's name after an insert. Deletion has no row with a
            // conflict, so two cases suffice. Trimming removes the CHAR padding.
            QCOMPARE(db::ValueText(conflict.Mine.OldValues.at(name)).trimmed(),
                     action == QLatin1String("edit") ? QStringLiteral("我存的")
                                                     : QStringLiteral("糕餅糖果"));
        }
        QCOMPARE(cds->ChangeCount(), 1); // waits for the user's decision
    }

    // An attempt whose commit answer was lost may have written its change: sent again,
    // a change the database already holds counts as written, once; one it does not
    // hold is refused as before.
    void changeTheDatabaseHoldsAlreadyCountsAsWritten_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("inDoubt");
        QTest::addColumn<bool>("secondWritten");
        QTest::addColumn<int>("refusedAs"); // DbError::Kind when the second is refused
        QTest::newRow("modify") << "modify" << false << true << 0;
        QTest::newRow("insert") << "insert" << false << true << 0;
        // The code 05 exists by then but with another name, so the row in the table cannot be this
        // change already written, and the duplicate key is reported.
        QTest::newRow("insert of the same code, other values")
            << "insert other" << false << false << int(db::DbError::Kind::Constraint);
        QTest::newRow("delete in doubt") << "delete" << true << true << 0;
        QTest::newRow("delete not in doubt: someone else's doing")
            << "delete" << false << false << int(db::DbError::Kind::Conflict);
    }
    // Sends one change record to the provider twice. The first attempt writes it, and the second
    // plays the part of a retry after a lost answer.
    void changeTheDatabaseHoldsAlreadyCountsAsWritten() {
        QFETCH(QString, kind);
        QFETCH(bool, inDoubt);
        QFETCH(bool, secondWritten);
        QFETCH(int, refusedAs);
        TDataSetProvider* dsp = FPipe->DSP_TaxItem;
        const QStringList columns = FPipe->CDS_TaxItem->ColumnNames();
        TUpdateRecord change;
        VERIFY_STEP([&] {
            // Takes the row with code 02 as the database returns it, so the old values match what
            // is stored, padding and nulls included.
            const std::vector<db::Param> row = dsp->ReadRow(columns, 0, db::Param::Text("02"));
            QVERIFY(!row.empty());
            if (kind == QLatin1String("modify")) {
                // Kind is not set here: a new record's default serves for a modification, and the
                // other two branches set theirs.
                change.OldValues = row;
                change.NewValues = row;
                change.NewValues[1] = db::Param::Text(QStringLiteral("蔬果"));
            } else if (kind.startsWith(QLatin1String("insert"))) {
                change.Kind = TUpdateKind::ukInsert;
                change.NewValues = row;
                // The other values are copied from category 02, so only the code has to change for
                // a valid new row.
                change.NewValues[0] = db::Param::Text(QStringLiteral("05"));
            } else {
                change.Kind = TUpdateKind::ukDelete;
                change.OldValues = row;
            }
            // The first attempt goes out before InDoubt is set from the test data.
            dsp->ApplyUpdate(columns, change);
        });
        // Done after the first insert was written, so the second one carries the same code 05 with
        // a different name.
        if (kind == QLatin1String("insert other"))
            change.NewValues[1] = db::Param::Text(QStringLiteral("別的"));
        // Decides the outcome for a deletion: a row that is gone counts as deleted by the earlier
        // attempt when in doubt, and as a conflict when not.
        change.InDoubt = inDoubt;
        // Read after the first attempt, so the comparison at the end isolates the effect of the
        // second.
        const std::vector<Row> before = FDb->Rows();
        try {
            dsp->ApplyUpdate(columns, change);
            QVERIFY2(secondWritten, "the second attempt went through");
        } catch (const db::DbError& e) {
            QVERIFY2(!secondWritten, e.what());
            QCOMPARE(int(e.kind), refusedAs);
        }
        // Either way, the second attempt changed nothing.
        COMPARE_ROWS(FDb->Rows(), before);
        // Nothing has read the statement log until now, so it covers both attempts. One entry
        // means that only the first one changed the table.
        QCOMPARE(FDb->Changes().size(), qsizetype(1));
    }

    // A null value as last read is located with IS NULL: such rows save and delete.
    void rowsWithNullFieldsSaveAndDelete_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("statement");
        QTest::newRow("fill a name of a row with null names") << "17"
                                                              << "fill"
                                                              << "U 17->17";
        QTest::newRow("edit the code of a row with null names") << "17"
                                                                << "recode"
                                                                << "U 17->18";
        QTest::newRow("clear a name to null") << "01"
                                              << "clear"
                                              << "U 01->01";
        QTest::newRow("delete a row with null names") << "17"
                                                      << "delete"
                                                      << "D 17->-";
        // Two statements are expected here, joined with a semicolon that the test splits on.
        QTest::newRow("delete a row just cleared to null") << "01"
                                                           << "clear+delete"
                                                           << "U 01->01;D 01->-";
    }
    void rowsWithNullFieldsSaveAndDelete() {
        QFETCH(QString, code);
        QFETCH(QString, action);
        QFETCH(QString, statement);
        TClientDataSet* cds = FPipe->CDS_TaxItem;
        QVERIFY(FPipe->Locate(code));
        VERIFY_STEP([&] {
            if (action == QLatin1String("fill")) {
                cds->Edit();
                FPipe->Field(1)->SetAsString(QStringLiteral("農產品(免稅)"));
                cds->Post();
            } else if (action == QLatin1String("recode")) {
                cds->Edit();
                FPipe->Field(0)->SetAsString(QStringLiteral("18"));
                cds->Post();
            } else if (action.startsWith(QLatin1String("clear"))) {
                cds->Edit();
                FPipe->Field(3)->Clear();
                cds->Post();
                // The deletion follows the save without reading the table again, so it must locate
                // the row by the null just saved, not by the name it was opened with.
                if (action.endsWith(QLatin1String("delete"))) cds->Delete();
            } else {
                cds->Delete();
            }
        });
        QCOMPARE(cds->ChangeCount(), 0);
        // Splitting text without a semicolon gives a list of one, so the rows that expect a single
        // statement need no special case.
        QCOMPARE(FDb->Changes(), statement.split(QLatin1Char(';')));
        COMPARE_ROWS(FDb->Rows(), FPipe->SortedRows());
    }

    // A change the database refuses stays pending and the user hears why, in the
    // database's words; the next cancel discards it with the edit, and the rows are
    // back to what the database last accepted.
    void cancelAfterARefusedApplyRestoresTheLastAcceptedValues_data() {
        QTest::addColumn<QString>("refusal");
        // An enum can be a test data column only because it is declared as a metatype at the top
        // of the file.
        QTest::addColumn<db::DbError::Kind>("kind");
        QTest::addColumn<QString>("words");
        QTest::newRow("duplicate code") << "duplicate code" << db::DbError::Kind::Constraint
                                        << "violation of PRIMARY or UNIQUE KEY";
        QTest::newRow("new category with an existing code")
            << "insert duplicate" << db::DbError::Kind::Constraint
            << "violation of PRIMARY or UNIQUE KEY";
        QTest::newRow("row changed by another user")
            << "changed elsewhere" << db::DbError::Kind::Conflict << "another user";
        QTest::newRow("row deleted by another user")
            << "deleted elsewhere" << db::DbError::Kind::Conflict << "another user";
    }
    void cancelAfterARefusedApplyRestoresTheLastAcceptedValues() {
        QFETCH(QString, refusal);
        QFETCH(db::DbError::Kind, kind);
        QFETCH(QString, words);
        TClientDataSet* cds = FPipe->CDS_TaxItem;
        // Taken before the other user's change, so this is what the window last read or saved. It
        // is the state that the cancel must bring back.
        const std::vector<Row> accepted = FPipe->Rows();
        if (refusal.endsWith(QLatin1String("elsewhere"))) {
            // The pipeline has already read category 02, so a change committed here makes its copy
            // stale.
            auto other = db::Driver::Create(QStringLiteral("Interbase"))->Attach(FDb->Params());
            FB_TRY(fbtest::ExecCommit(
                *other,
                refusal.startsWith(QLatin1String("changed"))
                    ? QStringLiteral("UPDATE NTAX_ITEM SET PER_A = '11' WHERE TAX_ITEM_NO = '02'")
                    : QStringLiteral("DELETE FROM NTAX_ITEM WHERE TAX_ITEM_NO = '02'")));
        }
        // In the "elsewhere" cases this differs from the accepted rows, so the two are kept and
        // compared separately.
        const std::vector<Row> inDatabase = FDb->Rows();
        FDb->Changes(); // forget the other user's change

        QVERIFY(FPipe->Locate(QStringLiteral("02")));
        try {
            if (refusal == QLatin1String("insert duplicate")) {
                cds->Append();
                // Code 03 is already in kRows. The null fields are ones that may be null, so the
                // duplicate code is the only reason for the refusal.
                SetRow(*FPipe, {"03", "重複", "4543-11", QString(), QString(), "4723-11", QString(),
                                QString()});
            } else {
                cds->Edit();
                if (refusal == QLatin1String("duplicate code"))
                    FPipe->Field(0)->SetAsString(QStringLiteral("01"));
                else
                    FPipe->Field(1)->SetAsString(QStringLiteral("蔬果"));
            }
            // The row is posted to the data set first and then applied, so the exception comes
            // from applying. That is why the state below is dsBrowse with one change pending.
            cds->Post();
            QFAIL("the database accepted the change");
        } catch (const db::DbError& e) {
            QVERIFY2(e.kind == kind, fbtest::Describe(e).constData());
            QVERIFY2(e.Message().contains(words), e.what());
        }
        QCOMPARE(cds->State(), dsBrowse);
        QCOMPARE(cds->ChangeCount(), 1); // pending, not lost
        // The refused values remain visible in the data set until they are cancelled.
        QVERIFY(FPipe->Rows() != accepted);
        QCOMPARE(FDb->Changes(), QStringList());
        COMPARE_ROWS(FDb->Rows(), inDatabase);

        // The user edits again and cancels: the edit and the refused change both go.
        VERIFY_STEP([&] {
            cds->Edit();
            FPipe->Field(4)->SetAsString(QStringLiteral("99"));
            cds->Cancel();
        });
        QCOMPARE(cds->ChangeCount(), 0);
        // Cancelling does not read the table again. With PER_A changed elsewhere to '11', the data
        // set goes back to '10' for category 02 while the table keeps '11'.
        COMPARE_ROWS(FPipe->Rows(), accepted);
        QCOMPARE(FDb->Changes(), QStringList());
        COMPARE_ROWS(FDb->Rows(), inDatabase);
    }

    // After every successful save or delete nothing is pending, and a fresh start shows
    // exactly what was saved.
    void changeLogIsEmptyAfterEverySuccessfulApply() {
        TClientDataSet* cds = FPipe->CDS_TaxItem;
        // The steps build on each other and on the cursor: 20 is appended and then edited in
        // place, 01 is edited, 00 is inserted before it, then the last row, 20, and finally 17 are
        // deleted. That leaves 00, 01, 02 and 03, so reordering the steps changes their meaning.
        const std::vector<std::function<void()>> steps = {
            [&] {
                cds->Append();
                SetRow(*FPipe, {"20", "玩具禮品", "4565-11", "玩具批發", "15", "4764-11",
                                "玩具零售", "20"});
                cds->Post();
            },
            [&] {
                cds->Edit();
                FPipe->Field(7)->SetAsString(QStringLiteral("22"));
                cds->Post();
            },
            [&] {
                cds->First();
                cds->Edit();
                FPipe->Field(6)->Clear();
                cds->Post();
            },
            [&] {
                cds->Insert();
                SetRow(*FPipe, {"00", "其他", "9999-99", QString(), QString(), "9999-99", QString(),
                                QString()});
                cds->Post();
            },
            [&] {
                cds->Last();
                cds->Delete();
            },
            [&] {
                QVERIFY(FPipe->Locate(QStringLiteral("17")));
                cds->Delete();
            },
        };
        for (size_t i = 0; i < steps.size(); ++i) {
            // Turns a failure inside the step into text, so that the message can name the step by
            // its index, counted from 0.
            const QByteArray failure = testkit::FailureOf(steps[i]);
            QVERIFY2(failure.isEmpty(),
                     ("step " + QByteArray::number(qulonglong(i)) + ": " + failure).constData());
            QVERIFY2(cds->ChangeCount() == 0,
                     qPrintable(QStringLiteral("step %1 left a change").arg(i)));
            COMPARE_ROWS(FDb->Rows(), FPipe->SortedRows());
        }
        const std::vector<Row> saved = FPipe->SortedRows();
        // The first pipeline is gone before the second opens, so the rows shown by the second can
        // come only from the database.
        FPipe.reset();
        TaxPipeline again;
        VERIFY_STEP([&] { again.Open(); });
        // Opening fetches in code order, so these rows compare with the sorted ones without
        // sorting.
        COMPARE_ROWS(again.Rows(), saved);
    }

    // Quotes, statement fragments and SQL words are data like any other: stored as
    // typed, and the row is still found by them when it changes again or goes.
    void valuesTravelVerbatim_data() {
        QTest::addColumn<QString>("value");
        QTest::newRow("quotes") << QStringLiteral("O'Brien's \"稅\" ''x''");
        QTest::newRow("statement injection") << QStringLiteral("x'; DROP TABLE NTAX_ITEM; --");
        QTest::newRow("always-true condition") << QStringLiteral("' OR '1'='1");
        // The four letters must be stored as text and not become a null.
        QTest::newRow("the word NULL") << QStringLiteral("NULL");
        QTest::newRow("placeholders") << QStringLiteral("? ?, :a");
    }
    void valuesTravelVerbatim() {
        QFETCH(QString, value);
        TClientDataSet* cds = FPipe->CDS_TaxItem;
        QVERIFY(FPipe->Locate(QStringLiteral("02")));
        VERIFY_STEP([&] {
            cds->Edit();
            FPipe->Field(1)->SetAsString(value);
            cds->Post();
        });
        // Rows are in code order, so index 1 is category 02, and the second index 1 is its name.
        // Only padding may be added to the value.
        QCOMPARE(FDb->Rows().at(1).at(1), Padded(value, 1));
        VERIFY_STEP([&] {
            // Changes another field, so that the odd value is now among the old values by which
            // the update, and then the deletion, find the row.
            cds->Edit();
            FPipe->Field(4)->SetAsString(QStringLiteral("33"));
            cds->Post();
            cds->Delete();
        });
        QCOMPARE(FDb->Changes(), (QStringList{"U 02->02", "U 02->02", "D 02->-"}));
        COMPARE_ROWS(FDb->Rows(), FPipe->SortedRows());
    }

    // Required fields are checked in field order before anything is written.
    void requiredFieldsAreCheckedBeforeAnythingIsWritten_data() {
        QTest::addColumn<Row>("values");
        QTest::addColumn<QString>("label");
        // The retail code is missing here as well, yet the message must name the category code,
        // because it comes first in field order.
        QTest::newRow("no code at all") << Row{QString(), "名稱",    "4541-11", QString(),
                                               QString(), QString(), QString(), QString()}
                                        << QStringLiteral("稅類別代號");
        // An empty string counts as missing just like a null. SetRow passes this "" on as text
        // instead of clearing the field.
        QTest::newRow("retail code missing")
            << Row{"30", "名稱", "4541-11", QString(), QString(), "", QString(), QString()}
            << QStringLiteral("國稅局零售代號");
    }
    void requiredFieldsAreCheckedBeforeAnythingIsWritten() {
        QFETCH(Row, values);
        QFETCH(QString, label);
        TClientDataSet* cds = FPipe->CDS_TaxItem;
        cds->Append();
        SetRow(*FPipe, values);
        try {
            cds->Post();
            QFAIL("posted without a required value");
        } catch (const EDatabaseError& e) {
            // The check raises the data set's own error with the field's label in it, not a
            // db::DbError, since the database was not asked.
            QCOMPARE(e.Message(), DbMessage(DbConsts::SFieldRequired, label));
        }
        // The failed Post leaves the new row open for correction, so it takes a Cancel to remove
        // it.
        QCOMPARE(cds->State(), dsInsert);
        VERIFY_STEP([&] { cds->Cancel(); });
        QCOMPARE(cds->ChangeCount(), 0);
        QCOMPARE(FDb->Changes(), QStringList());
        COMPARE_ROWS(FPipe->Rows(), Sorted(kRows));
    }
};

// Runs the tests without a GUI application. The moc include after it is needed because the
// Q_OBJECT class is defined in a source file rather than a header.
QTEST_GUILESS_MAIN(TestPipeline)
#include "tst_pipeline.moc"
