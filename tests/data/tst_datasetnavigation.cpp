// Moves, begin/end-of-data flags and bookmarks of a dataset.

#include "DataTestKit.h"
#include "platform/data/DbConsts.h"
#include "platform/data/EDatabaseError.h"

#include <QTest>

// Drives an in-memory dataset of a chosen number of rows through moves written as script text,
// then checks the record number, the Bof and Eof flags, the notifications sent and the bookmarks.
// The data-driven slots read the rows of their _data partner by column name, so names and types
// must agree in both. Each test builds its own CategoryData, so no position or flag carries over
// from one to the next. Where notifications are counted, the listeners are attached or reset after
// the setup steps, so that only the operation under test is counted.
class TstDataSetNavigation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void flagsAfterMoves_data();
    void flagsAfterMoves();
    void moveByReturnsDistanceMoved_data();
    void moveByReturnsDistanceMoved();
    void flagChangeWithoutMoveIsNotified();
    void noOpSendsNothing_data();
    void noOpSendsNothing();
    void everyLinkHearsEachMoveOnce();
    void bookmarkFindsItsRowAfterRowsMove();
    void bookmarkOfDeletedRowIsInvalid();
    void closedDataSetRefusesMoves();
};

void TstDataSetNavigation::flagsAfterMoves_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("recNo");
    QTest::addColumn<bool>("bof");
    QTest::addColumn<bool>("eof");

    // An empty script leaves the dataset as it was opened. RecNo counts from 1; 0 means there is
    // no current row, as in the empty case below.
    QTest::newRow("open: first row, bof") << 3 << "" << 1 << true << false;
    QTest::newRow("open one row: bof only") << 1 << "" << 1 << true << false;
    QTest::newRow("open empty: both") << 0 << "" << 0 << true << true;
    QTest::newRow("next clears bof") << 3 << "Next" << 2 << false << false;
    QTest::newRow("last sets eof") << 3 << "Last" << 3 << false << true;
    QTest::newRow("prior after last clears eof") << 3 << "Last Prior" << 2 << false << false;
    // Bof does not follow from the position: Next goes to row 2 and Prior back to row 1, yet Bof
    // stays false until a move tries to pass the first row or First is called.
    QTest::newRow("prior onto first row clears both") << 3 << "Next Prior" << 1 << false << false;
    QTest::newRow("prior at first row sets bof, stays")
        << 3 << "Next Prior Prior" << 1 << true << false;
    // Two Next calls reach row 3 with Eof still false; the third finds no row, so it sets Eof and
    // leaves the position at 3.
    QTest::newRow("next on last row sets eof, stays")
        << 3 << "Next Next Next" << 3 << false << true;
    QTest::newRow("next at eof stays") << 3 << "Last Next Next" << 3 << false << true;
    QTest::newRow("first after last") << 3 << "Last First" << 1 << true << false;
    QTest::newRow("first on first row without bof sets it")
        << 3 << "Next Prior First" << 1 << true << false;
    QTest::newRow("one row: next sets eof, clears bof") << 1 << "Next" << 1 << false << true;
    QTest::newRow("one row: last") << 1 << "Last" << 1 << false << true;
    QTest::newRow("one row: last then first") << 1 << "Last First" << 1 << true << false;
    // Neither step can leave the single row, but the flags still swap: Next sets Eof, then Prior
    // clears it and sets Bof.
    QTest::newRow("one row: next then prior sets bof") << 1 << "Next Prior" << 1 << true << false;
    QTest::newRow("empty: every move keeps both")
        << 0 << "Next Prior Last First MoveBy(3)" << 0 << true << true;
    // Ten steps from row 1 would be row 11; the move is cut at row 5, and being cut is what sets
    // Eof.
    QTest::newRow("move by past the end moves and sets eof")
        << 5 << "MoveBy(10)" << 5 << false << true;
    // 1 + 4 = 5 lands on the last row without being cut, so Eof stays false.
    QTest::newRow("move by exactly to the last row") << 5 << "MoveBy(4)" << 5 << false << false;
    QTest::newRow("move by back past the start") << 5 << "Last MoveBy(-10)" << 1 << true << false;
    QTest::newRow("move by within the rows") << 5 << "MoveBy(2) MoveBy(-1)" << 2 << false << false;
}

void TstDataSetNavigation::flagsAfterMoves() {
    QFETCH(int, rows);
    QFETCH(QString, script);
    QFETCH(int, recNo);
    QFETCH(bool, bof);
    QFETCH(bool, eof);
    CategoryData d(rows);
    RunScript(d, script);
    QCOMPARE(d.cds->RecNo(), recNo);
    QCOMPARE(d.cds->Bof(), bof);
    QCOMPARE(d.cds->Eof(), eof);
    // Reads the row's field too, so a record number that moves without its data is caught. Scripts
    // here only move, so row n still holds "Rn".
    QCOMPARE(d.Code(), recNo > 0 ? QStringLiteral("R%1").arg(recNo) : QString());
}

void TstDataSetNavigation::moveByReturnsDistanceMoved_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("distance");
    QTest::addColumn<int>("moved");

    QTest::newRow("forward within") << "" << 3 << 3;
    // Next puts the dataset on row 2 of 5, so only three of the ten steps can be made.
    QTest::newRow("forward cut at the end") << "Next" << 10 << 3;
    QTest::newRow("forward at eof") << "Last Next" << 1 << 0;
    QTest::newRow("backward within") << "Last" << -2 << -2;
    // Only one row precedes row 2, so five steps back give -1; the result keeps the sign of the
    // direction.
    QTest::newRow("backward cut at the start") << "Next" << -5 << -1;
    QTest::newRow("backward at bof") << "" << -1 << 0;
    QTest::newRow("zero") << "Next" << 0 << 0;
}

void TstDataSetNavigation::moveByReturnsDistanceMoved() {
    QFETCH(QString, start);
    QFETCH(int, distance);
    QFETCH(int, moved);
    CategoryData d(5);
    RunScript(d, start);
    const int before = d.cds->RecNo();
    QCOMPARE(d.cds->MoveBy(distance), moved);
    // The signed result makes one formula serve both directions, for example 5 + (-2) = 3.
    QCOMPARE(d.cds->RecNo(), before + moved);
}

// Next on the last row moves nowhere but sets Eof: controls must hear of it, since
// the toolbar's enabling depends on the flag.
void TstDataSetNavigation::flagChangeWithoutMoveIsNotified() {
    CategoryData d(1);
    Listeners heard(d);
    d.cds->Next();
    QVERIFY(d.cds->Eof());
    // The notice may come as a dataset change or as a scroll, but exactly one of the two must
    // arrive.
    QCOMPARE(heard.link.dataSet + heard.link.scrolled, 1);
    QCOMPARE(heard.dataChanges, 1);
    QCOMPARE(heard.log.Joined(), QStringLiteral("BeforeScroll AfterScroll"));
}

void TstDataSetNavigation::noOpSendsNothing_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("op");

    // Last has already set Eof in the start script, so this Next changes neither row nor flag. A
    // Next that sets Eof for the first time would be notified.
    QTest::newRow("next at eof") << 3 << "Last"
                                 << "Next";
    QTest::newRow("last at eof") << 3 << "Last"
                                 << "Last";
    QTest::newRow("prior at bof") << 3 << ""
                                  << "Prior";
    QTest::newRow("first at bof") << 3 << ""
                                  << "First";
    QTest::newRow("move by zero") << 3 << "Next"
                                  << "MoveBy(0)";
    QTest::newRow("next on empty") << 0 << ""
                                   << "Next";
    QTest::newRow("first on empty") << 0 << ""
                                    << "First";
    QTest::newRow("post while browsing") << 3 << ""
                                         << "Post";
    QTest::newRow("cancel while browsing") << 3 << ""
                                           << "Cancel";
    QTest::newRow("edit while editing") << 3 << "Edit"
                                        << "Edit";
    // The first Set really changes CODE, before anyone listens; the second writes the same value
    // and must stay silent.
    QTest::newRow("setting the value it has") << 3 << "Edit Set(CODE=X)"
                                              << "Set(CODE=X)";
}

void TstDataSetNavigation::noOpSendsNothing() {
    QFETCH(int, rows);
    QFETCH(QString, start);
    QFETCH(QString, op);
    CategoryData d(rows);
    RunScript(d, start);
    // Must stand between the two scripts: created earlier, it would also count what the start
    // script sends.
    Listeners heard(d);
    RunScript(d, op);
    QCOMPARE(heard.link.Notifications(), 0);
    QCOMPARE(heard.dataChanges, 0);
    QCOMPARE(heard.stateChanges, 0);
    QCOMPARE(heard.log.Joined(), QString());
}

// Ten controls on one dataset: each hears of each move exactly once.
void TstDataSetNavigation::everyLinkHearsEachMoveOnce() {
    CategoryData d(200);
    std::vector<std::unique_ptr<CountingLink>> links;
    for (int i = 0; i < 10; ++i) {
        links.push_back(std::make_unique<CountingLink>());
        // The windows hold 1, 4, 7 and so on up to 28 rows, all fewer than the 200 rows, so each
        // has to scroll on the way to the end.
        links.back()->SetBufferCount(1 + i * 3);
        links.back()->SetDataSource(d.ds);
        // Clears what sizing the window and linking it may have counted, leaving the moves alone.
        links.back()->Reset();
    }
    int moves = 0;
    // Reaching row 200 does not end the loop; it takes one more Next, which finds no row.
    while (!d.cds->Eof()) {
        d.cds->Next();
        ++moves;
    }
    QCOMPARE(moves, 200); // 199 moves and the one that sets Eof
    for (const auto& l : links) {
        QCOMPARE(l->scrolled, moves);
        // A move must arrive as a scroll and not also as another kind of notice.
        QCOMPARE(l->dataSet + l->active + l->editing + l->record, 0);
        // ActiveRecord counts from 0, so the bottom row of a window of 4 is 3.
        QVERIFY2(l->ActiveRecord() == l->BufferCount() - 1,
                 "the current row is the bottom one of the window");
    }
}

void TstDataSetNavigation::bookmarkFindsItsRowAfterRowsMove() {
    CategoryData d(5);
    d.cds->MoveBy(2); // R3
    const TBookmark mark = d.cds->GetBookmark();
    QVERIFY(!mark.isEmpty());
    d.cds->First();
    // The new row goes in before R1, which shifts the marked row from record 3 to record 4.
    d.cds->Insert();
    d.code->SetAsString(QStringLiteral("NEW"));
    d.cds->Post();
    d.cds->Last();
    d.cds->Delete(); // R5: after the marked row
    QVERIFY(d.cds->BookmarkValid(mark));
    d.cds->GotoBookmark(mark);
    QCOMPARE(d.Code(), QStringLiteral("R3"));
    // The rows are now NEW, R1, R2, R3, R4: the bookmark follows the row, not its old number.
    QCOMPARE(d.cds->RecNo(), 4);
    QVERIFY(!d.cds->Bof());
    // Eof set by the earlier Last must not outlive the jump to a middle row.
    QVERIFY(!d.cds->Eof());
}

void TstDataSetNavigation::bookmarkOfDeletedRowIsInvalid() {
    CategoryData d(3);
    d.cds->Next();
    // Not const, because FreeBookmark below empties the variable it is given.
    TBookmark mark = d.cds->GetBookmark();
    d.cds->Delete();
    QVERIFY(!d.cds->BookmarkValid(mark));
    try {
        d.cds->GotoBookmark(mark);
        // QFAIL records the failure and returns from the test, so reaching it means that no
        // exception came.
        QFAIL("going to a deleted row must fail");
    } catch (const EDatabaseError& e) {
        QCOMPARE(e.Message(), DbMessage(DbConsts::SRecordNotFound));
    }
    // R3 became current when R2 was deleted, and the failed jump must leave it so.
    QCOMPARE(d.Code(), QStringLiteral("R3"));
    d.cds->FreeBookmark(mark);
    QVERIFY(mark.isEmpty());

    CategoryData empty(0);
    QVERIFY(empty.cds->GetBookmark().isEmpty());
}

void TstDataSetNavigation::closedDataSetRefusesMoves() {
    CategoryData d(3);
    d.cds->Close();
    // Questions about a closed dataset get the same answers as for an empty one; only the move
    // below throws.
    QCOMPARE(d.cds->RecNo(), 0);
    QVERIFY(d.cds->Bof() && d.cds->Eof());
    QVERIFY(d.cds->GetBookmark().isEmpty());
    try {
        d.cds->Next();
        QFAIL("a closed dataset must refuse to move");
    } catch (const EDatabaseError& e) {
        QCOMPARE(e.Message(), DbMessage(DbConsts::SDataSetClosed));
    }
}

// No widgets are used, so a core application is enough. The class with Q_OBJECT is defined in this
// .cpp, which is why the moc output is included after it.
QTEST_GUILESS_MAIN(TstDataSetNavigation)
#include "tst_datasetnavigation.moc"
