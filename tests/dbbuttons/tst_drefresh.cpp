// The position-preserving refresh: on a dataset that offers the engine roles it keeps
// the user's row (or a neighbour when the row was deleted elsewhere) at the same
// height among the shown rows; any other dataset gets its plain refresh. Errors
// propagate with the controls' notifications resumed.
//
// TEngineRows stands for a dataset family with an engine behind it: its rows come
// from a "server" vector that the test changes as another user would, it re-reads
// them only when reopened (unless its engine can re-read in place), finds rows by
// bookmark through the engine, and rebuilds its shown rows with the cursor row on top
// as such engines do.

#include "dbbuttons/DRefresh.h"
#include "platform/data/TDataLink.h"
#include "platform/data/TDataSource.h"
#include "platform/data/TField.h"

#include <QTest>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// Id doubles as the row's bookmark and as what the tests use to recognise it, so ids must stay
// unique within a Server vector.
struct TRow {
    int Id;
    QString Name;
};

// Both ends are included: Rows(1, 10) gives ten rows, so id 6 sits at index 5. A From above To
// gives an empty vector.
std::vector<TRow> Rows(int From, int To) {
    std::vector<TRow> rows;
    for (int id = From; id <= To; ++id)
        rows.push_back({id, QStringLiteral("Name %1").arg(id)});
    return rows;
}

// Rows read from Server when opened; bookmarks are the rows' ids.
class TMemoryRows : public TDataSet {
public:
    explicit TMemoryRows(TComponent* AOwner) : TDataSet(AOwner) {
        // The order of creation fixes the field indexes that InternalValue and the row writers
        // rely on: 0 is ID, 1 is NAME. Both are string fields, so even the id travels as text.
        for (const char* name : {"ID", "NAME"}) {
            auto* f = new TStringField(AOwner);
            f->SetFieldName(QString::fromLatin1(name));
            f->SetSize(30);
            f->SetDataSet(this);
        }
    }
    ~TMemoryRows() override {
        // Closing has to happen here, while InternalClose can still be dispatched to this class.
        // For a TEngineRows the derived part is already gone by now, so TMemoryRows::InternalClose
        // runs and the cursor has been freed by its unique_ptr.
        Destroying();
        Close();
    }

    // Changing Server does not touch FRows, the copy the dataset shows, until the rows are read
    // again. That gap is what lets a test play the other user.
    std::vector<TRow> Server = Rows(1, 10);
    bool FailOpen = false;
    int Opens = 0;
    int PlainRefreshes = 0;

    // Returns 0 when there is no current row; the ids used here start at 1, so 0 cannot be
    // mistaken for a row.
    int CurrentId() const { return CurrentRow() < 0 ? 0 : FRows[size_t(CurrentRow())].Id; }
    // Counts the calls so that a test can tell a plain refresh from none at all, since
    // RefreshDataSet returns false in both cases.
    void Refresh() override {
        ++PlainRefreshes;
        TDataSet::Refresh();
    }

protected:
    void InternalOpen() override {
        // Throws before anything is copied or counted, so Opens counts only the openings that
        // succeeded.
        if (FailOpen) throw std::runtime_error("Connection to the engine lost");
        FRows = Server;
        ++Opens;
    }
    void InternalClose() override { FRows.clear(); }
    int InternalRowCount() const override { return int(FRows.size()); }
    QVariant InternalValue(int Row, int FieldIndex) const override {
        const TRow& r = FRows.at(size_t(Row));
        return FieldIndex == 0 ? QVariant(QString::number(r.Id)) : QVariant(r.Name);
    }
    void InternalInsertRow(int Row, const std::vector<QVariant>& V) override {
        FRows.insert(FRows.begin() + Row, TRow{V.at(0).toInt(), V.at(1).toString()});
    }
    void InternalUpdateRow(int Row, const std::vector<QVariant>& V) override {
        FRows.at(size_t(Row)) = TRow{V.at(0).toInt(), V.at(1).toString()};
    }
    void InternalDeleteRow(int Row) override { FRows.erase(FRows.begin() + Row); }
    // The bookmark holds the id as decimal text, not the row index, so it still finds its row
    // after rows above it were added or deleted.
    TBookmark InternalBookmark(int Row) const override {
        return QByteArray::number(FRows.at(size_t(Row)).Id);
    }
    int InternalBookmarkRow(const TBookmark& B) const override { return RowOf(B.toInt()); }
    void InternalRefresh() override { FRows = Server; }

    // Searches linearly because ids need not be in order: a test puts 101 and 102 ahead of 1.
    // Returns -1 when the row is gone.
    int RowOf(int Id) const {
        auto it =
            std::find_if(FRows.begin(), FRows.end(), [Id](const TRow& r) { return r.Id == Id; });
        return it == FRows.end() ? -1 : int(it - FRows.begin());
    }

    std::vector<TRow> FRows;
};

class TEngineRows : public TMemoryRows, public TRefreshEngine {
public:
    using TMemoryRows::TMemoryRows;

    bool RereadWorks = false;
    bool PositionRaises = false;
    int ChecksForChanges = 0;

    TCursorHandle CursorHandle() const override { return FCursor.get(); }
    void CheckForChanges() override { ++ChecksForChanges; }
    // Returning false leaves rows and position untouched, and the refresh then has to reopen the
    // dataset. On success the current row is looked up again by id, because its index may have
    // moved; if it was deleted, the old index is used against the new row count.
    bool ForceReread(TCursorHandle Cursor) override {
        CheckCursor(Cursor);
        if (!RereadWorks) return false;
        // The id must be read before FRows is replaced, since CurrentId indexes into FRows.
        const int id = CurrentId();
        FRows = Server;
        const int row = RowOf(id);
        SetPosition(Position().Within(RowCount(), row < 0 ? CurrentRow() : row));
        return true;
    }
    bool PositionOnBookmark(TCursorHandle Cursor, const TBookmark& Bookmark) override {
        CheckCursor(Cursor);
        // Raises even for a row that exists, so the first attempt to position fails.
        if (PositionRaises) throw std::runtime_error("Engine error while positioning");
        const int row = InternalBookmarkRow(Bookmark);
        // A missing row is reported by false with the position unmoved, which leaves the caller
        // free to try a neighbour's bookmark.
        if (row < 0) return false;
        SetPosition(TCursorPos::Between(row));
        return true;
    }
    // The engine fills its buffers from the cursor row downwards, topping them up
    // with earlier rows when too few follow.
    void Resync() override {
        // With row 5 current and five buffered rows, the position goes to row 9 and then back to
        // 5, which leaves row 5 at the top whatever its height was before. A refresh therefore has
        // to restore the height itself. With no current row there is nothing to place.
        const int row = CurrentRow();
        if (row >= 0) {
            SetPosition(Position().Within(RowCount(), row + BufferCount() - 1));
            SetPosition(Position().Within(RowCount(), row));
        }
        TMemoryRows::Resync();
    }

protected:
    void InternalOpen() override {
        // The rows are read first, so a failed opening throws before a cursor exists.
        TMemoryRows::InternalOpen();
        FCursor = std::make_unique<int>(Opens);
    }
    void InternalClose() override {
        FCursor.reset();
        TMemoryRows::InternalClose();
    }

private:
    // Each opening makes a new cursor and closing frees it, so a caller must fetch CursorHandle
    // again after reopening. A null handle, as from a closed dataset, is refused as well.
    void CheckCursor(TCursorHandle Cursor) const {
        if (!Cursor || Cursor != FCursor.get()) throw std::logic_error("stale cursor handle");
    }
    std::unique_ptr<int> FCursor;
};

// A grid's view: five rows shown at once, which makes the dataset buffer five rows.
// With Fails set, it cannot show what a dataset change brings.
class TGridLink : public TDataLink {
public:
    // Five shown rows make ActiveRecord range from 0 to 4, which is the scale of all the heights
    // in the tests.
    TGridLink() { SetBufferCount(5); }
    bool Fails = false;

protected:
    void DataSetChanged() override {
        if (Fails) throw std::runtime_error("The grid cannot show the rows");
    }
};

// Members are destroyed in reverse order, so the grid link goes before the owner and the dataset
// and source that belong to it.
struct TEngineBench {
    std::unique_ptr<TComponent> owner = std::make_unique<TComponent>();
    TEngineRows* data = new TEngineRows(owner.get());
    TDataSource* source = new TDataSource(owner.get());
    TGridLink grid;

    TEngineBench() {
        source->SetDataSet(data);
        grid.SetDataSource(source);
        data->Open();
    }
    // Makes row Id current, shown RowsAbove rows below the top of the grid.
    void Place(int Id, int RowsAbove) {
        // Last shows rows 6 to 10. For Place(6, 2), Prior then walks up to 4, scrolling it to the
        // top, and two Next calls reach 6 with 4 and 5 above it. Id minus RowsAbove must be at
        // least 1, or the loop never ends, and at most 6, or the row reached is not the top one.
        data->Last();
        while (data->CurrentId() > Id - RowsAbove)
            data->Prior();
        for (int i = 0; i < RowsAbove; ++i)
            data->Next();
        // A failed QCOMPARE returns from Place only, not from the test that called it.
        QCOMPARE(data->CurrentId(), Id);
        QCOMPARE(data->ActiveRecord(), RowsAbove);
    }
    void Erase(std::initializer_list<int> Ids) {
        for (int id : Ids)
            std::erase_if(data->Server, [id](const TRow& r) { return r.Id == id; });
    }
};

} // namespace

// Qt Test runs each test once per row of the function with the same name plus _data, where there
// is one.
class TstDRefresh : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keepsRowAndHeight_data();
    void keepsRowAndHeight();
    void rereadInPlaceKeepsRowWithoutReopening();
    void editingDatasetIsLeftAlone_data();
    void editingDatasetIsLeftAlone();
    void otherDatasetsGetPlainRefresh();
    void noDataset();
    void errorsPropagateWithNotificationsResumed_data();
    void errorsPropagateWithNotificationsResumed();
    void failingControlOnResumePropagates_data();
    void failingControlOnResumePropagates();
};

void TstDRefresh::keepsRowAndHeight_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("rowsAbove");
    QTest::addColumn<QList<int>>("deleted");
    QTest::addColumn<QList<int>>("insertedAtTop");
    QTest::addColumn<int>("expectedId");
    QTest::addColumn<int>("expectedRowsAbove");
    QTest::newRow("nothing changed") << 6 << 2 << QList<int>{} << QList<int>{} << 6 << 2;
    QTest::newRow("rows added above: same row, same height")
        << 6 << 2 << QList<int>{} << QList<int>{101, 102} << 6 << 2;
    QTest::newRow("rows deleted above, enough remain")
        << 8 << 3 << QList<int>{1, 2} << QList<int>{} << 8 << 3;
    // Only 7 to 10 remain, so 8 has a single row above it and cannot keep its height of 4.
    QTest::newRow("fewer rows above than before: stops at the first row")
        << 8 << 4 << QList<int>{1, 2, 3, 4, 5, 6} << QList<int>{} << 8 << 1;
    // The predecessor 5 is still there, and the row following it is now 7.
    QTest::newRow("row gone: the row after its predecessor")
        << 6 << 2 << QList<int>{6} << QList<int>{} << 7 << 2;
    // The follower 7 is still there, and the row before it is now 4, which has three rows above
    // it, enough for a height of 2.
    QTest::newRow("row and predecessor gone: the row before its follower")
        << 6 << 2 << QList<int>{5, 6} << QList<int>{} << 4 << 2;
    QTest::newRow("first row gone: its follower")
        << 1 << 0 << QList<int>{1} << QList<int>{} << 2 << 0;
    QTest::newRow("last row gone: its predecessor")
        << 10 << 4 << QList<int>{10} << QList<int>{} << 9 << 4;
    // No bookmark of 5, 6 or 7 can be found, so the row that reopening makes current stays: the
    // first one.
    QTest::newRow("row and both neighbours gone: where opening puts it")
        << 6 << 2 << QList<int>{5, 6, 7} << QList<int>{} << 1 << 0;
}

void TstDRefresh::keepsRowAndHeight() {
    QFETCH(int, id);
    QFETCH(int, rowsAbove);
    QFETCH(QList<int>, deleted);
    QFETCH(QList<int>, insertedAtTop);
    QFETCH(int, expectedId);
    QFETCH(int, expectedRowsAbove);
    TEngineBench bench;
    // First and Last give the wanted heights by themselves: row 1 at 0, and row 10 at 4 as the
    // last of five shown rows.
    if (id == 1)
        bench.data->First();
    else if (id == 10)
        bench.data->Last();
    if (id != 1 && id != 10) bench.Place(id, rowsAbove);
    QCOMPARE(bench.data->CurrentId(), id);
    QCOMPARE(bench.data->ActiveRecord(), rowsAbove);

    for (int d : deleted)
        bench.Erase({d});
    // Inserting at the front in reverse order keeps the listed order: 102 goes in first, then 101
    // ahead of it.
    for (auto it = insertedAtTop.rbegin(); it != insertedAtTop.rend(); ++it)
        bench.data->Server.insert(bench.data->Server.begin(), TRow{*it, QStringLiteral("New")});

    QVERIFY(RefreshDataSet(bench.data));
    QCOMPARE(bench.data->CurrentId(), expectedId);
    QCOMPARE(bench.data->ActiveRecord(), expectedRowsAbove);
    QCOMPARE(bench.data->RecordCount(), int(bench.data->Server.size()));
    QCOMPARE(bench.data->ChecksForChanges, 1);
    // One opening by the bench and one by the refresh, as RereadWorks is off.
    QCOMPARE(bench.data->Opens, 2);
    QVERIFY(!bench.data->ControlsDisabled());
    QCOMPARE(bench.data->State(), dsBrowse);
}

void TstDRefresh::rereadInPlaceKeepsRowWithoutReopening() {
    TEngineBench bench;
    bench.data->RereadWorks = true;
    bench.Place(6, 2);
    // Index 5 is the row with id 6. Seeing the new name below proves that the rows were re-read
    // although Opens stays at 1.
    bench.data->Server[5].Name = QStringLiteral("Changed elsewhere");
    QVERIFY(RefreshDataSet(bench.data));
    QCOMPARE(bench.data->Opens, 1);
    QCOMPARE(bench.data->CurrentId(), 6);
    QCOMPARE(bench.data->FieldByName(QStringLiteral("NAME"))->AsString(),
             QStringLiteral("Changed elsewhere"));
    QVERIFY(!bench.data->ControlsDisabled());
}

void TstDRefresh::editingDatasetIsLeftAlone_data() {
    QTest::addColumn<bool>("inserting");
    QTest::newRow("editing") << false;
    QTest::newRow("inserting") << true;
}

void TstDRefresh::editingDatasetIsLeftAlone() {
    QFETCH(bool, inserting);
    TEngineBench bench;
    bench.Place(6, 2);
    if (inserting)
        bench.data->Insert();
    else
        bench.data->Edit();
    const TDataSetState state = bench.data->State();
    // Deleting the current row on the server gives a refresh something to react to, so the
    // unchanged state and counters show that none took place.
    bench.Erase({6});
    QVERIFY(!RefreshDataSet(bench.data));
    QCOMPARE(bench.data->State(), state);
    QCOMPARE(bench.data->ChecksForChanges, 0);
    QCOMPARE(bench.data->Opens, 1);
    QCOMPARE(bench.data->PlainRefreshes, 0);
}

void TstDRefresh::otherDatasetsGetPlainRefresh() {
    TComponent owner;
    auto* plain = new TMemoryRows(&owner);
    plain->Open();
    plain->Next();
    plain->Server[1].Name = QStringLiteral("Changed elsewhere");
    // False here means that the position-preserving path was not taken, although the rows were
    // refreshed; PlainRefreshes tells the two apart.
    QVERIFY(!RefreshDataSet(plain));
    QCOMPARE(plain->PlainRefreshes, 1);
    QCOMPARE(plain->CurrentId(), 2);
    QCOMPARE(plain->FieldByName(QStringLiteral("NAME"))->AsString(),
             QStringLiteral("Changed elsewhere"));
}

void TstDRefresh::noDataset() {
    QVERIFY(!RefreshDataSet(nullptr));
}

void TstDRefresh::errorsPropagateWithNotificationsResumed_data() {
    QTest::addColumn<bool>("failOpen");
    QTest::addColumn<QString>("message");
    QTest::newRow("reopening fails") << true << "Connection to the engine lost";
    QTest::newRow("positioning raises") << false << "Engine error while positioning";
}

void TstDRefresh::errorsPropagateWithNotificationsResumed() {
    QFETCH(bool, failOpen);
    QFETCH(QString, message);
    TEngineBench bench;
    bench.Place(6, 2);
    // Exactly one of the two failures is armed. RereadWorks is off, so the refresh reopens, and
    // positioning comes after a successful reopening.
    bench.data->FailOpen = failOpen;
    bench.data->PositionRaises = !failOpen;
    QString caught;
    try {
        RefreshDataSet(bench.data);
    } catch (const std::exception& e) {
        caught = QString::fromUtf8(e.what());
    }
    // If nothing was thrown, caught is still empty and the comparison fails.
    QCOMPARE(caught, message);
    // A failed reopening leaves the dataset closed and the grid inactive, while an error in
    // positioning comes when the dataset is open again.
    QVERIFY(!bench.data->ControlsDisabled());
    // The controls heard of the outcome once notifications resumed.
    QCOMPARE(bench.grid.Active(), !failOpen);
}

// A control fails when the resumed notifications reach it: that failure reaches the
// caller like any other (and the program goes on), unless the refresh itself failed
// first, whose failure is then the one reported.
void TstDRefresh::failingControlOnResumePropagates_data() {
    QTest::addColumn<bool>("rereadWorks");
    QTest::addColumn<bool>("positionRaises");
    QTest::addColumn<QString>("message");
    QTest::newRow("re-read in place") << true << false << "The grid cannot show the rows";
    QTest::newRow("reopened") << false << false << "The grid cannot show the rows";
    QTest::newRow("positioning raised first") << false << true << "Engine error while positioning";
}

void TstDRefresh::failingControlOnResumePropagates() {
    QFETCH(bool, rereadWorks);
    QFETCH(bool, positionRaises);
    QFETCH(QString, message);
    TEngineBench bench;
    bench.Place(6, 2);
    bench.data->RereadWorks = rereadWorks;
    bench.data->PositionRaises = positionRaises;
    // Set only after Place, whose moves would otherwise run into the failing grid during setup.
    bench.grid.Fails = true;
    QString caught;
    try {
        RefreshDataSet(bench.data);
    } catch (const std::exception& e) {
        caught = QString::fromUtf8(e.what());
    }
    QCOMPARE(caught, message);
    QVERIFY(!bench.data->ControlsDisabled());
    // From here DataSetChanged no longer throws, whatever teardown may notify it of.
    bench.grid.Fails = false;
    // When positioning itself raised, no particular row is promised; otherwise the row must be in
    // place even though the grid failed to show it.
    if (!positionRaises) QCOMPARE(bench.data->CurrentId(), 6);
}

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(TstDRefresh)
#include "tst_drefresh.moc"
