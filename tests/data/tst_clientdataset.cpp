// The client dataset's change log and its reverting, in memory; and its row store.

#include "DataTestKit.h"
#include "platform/data/DbConsts.h"
#include "platform/data/EDatabaseError.h"
#include "tests/TestKit.h"

#include "platform/data/TRecordStore.h"

#include <QTest>

using testkit::errorOf;

namespace {
// The marker keeps a null apart from an empty string, which would otherwise both show as nothing.
QString text(const db::Param& p) {
    return p.null ? QStringLiteral("<null>") : QString::fromUtf8(p.text);
}

// "kind:new/old" per logged change, the CODE values only.
QStringList describe(const std::vector<TUpdateRecord>& delta) {
    QStringList out;
    for (const TUpdateRecord& r : delta) {
        const char* kind = r.Kind == TUpdateKind::ukInsert   ? "ins"
                           : r.Kind == TUpdateKind::ukModify ? "mod"
                                                             : "del";
        // A side without values shows as "-", so inserting N reads "ins:N/-" and deleting R3 reads
        // "del:-/R3". Index 0 is CODE because the kit adds that field first.
        out << QStringLiteral("%1:%2/%3")
                   .arg(QLatin1String(kind),
                        r.NewValues.empty() ? QStringLiteral("-") : text(r.NewValues[0]),
                        r.OldValues.empty() ? QStringLiteral("-") : text(r.OldValues[0]));
    }
    return out;
}

// Moves to the row whose CODE is Code.
void locate(CategoryData& d, const QString& code) {
    // The search starts over from the first row, so it does not depend on where the previous step
    // left the cursor. Eof ends it when nothing matches, and the check after the loop tells that
    // case from a match on the last row.
    d.cds->First();
    while (!d.cds->Eof() && d.Code() != code)
        d.cds->Next();
    QVERIFY2(d.Code() == code, qPrintable(code));
}

// A script over rows R1..R4: "del:R2", "edit:R2=X", "ins:R3=N" (insert N before R3),
// "app:N".
void runLogScript(CategoryData& d, const QString& script) {
    // Steps are separated by spaces, and "=" separates the row looked for from the new value:
    // "ins:R3=N" has the operation ins and the argument "R3=N". Codes in a script can therefore
    // contain neither character.
    for (const QString& step : script.split(u' ', Qt::SkipEmptyParts)) {
        const QString op = step.section(u':', 0, 0);
        const QString arg = step.section(u':', 1);
        if (op == QLatin1String("del")) {
            locate(d, arg);
            d.cds->Delete();
        } else if (op == QLatin1String("edit")) {
            locate(d, arg.section(u'=', 0, 0));
            // There is no call to Edit before the assignment, so this step relies on setting the
            // field's value to begin the edit that Post then completes.
            d.code->SetAsString(arg.section(u'=', 1));
            d.cds->Post();
        } else if (op == QLatin1String("ins")) {
            locate(d, arg.section(u'=', 0, 0));
            // Insert opens the new row in front of the current one, which is why the target row is
            // located first. NAME is left unset in rows that a script adds.
            d.cds->Insert();
            d.code->SetAsString(arg.section(u'=', 1));
            d.cds->Post();
        } else if (op == QLatin1String("app")) {
            d.cds->Append();
            d.code->SetAsString(arg);
            d.cds->Post();
        } else {
            qFatal("unknown step %s", qPrintable(step));
        }
    }
}
} // namespace

// Most of these tests drive a dataset through the kit's four or fewer rows. The two store tests
// use the record store alone, where ordering keys and memory use can be observed directly.
class TstClientDataSet : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void changesFoldIntoOneEntryPerRow_data();
    void changesFoldIntoOneEntryPerRow();
    void logKeepsValuesAsLastRead();
    void cancelUpdatesRestoresLastAcceptedRows_data();
    void cancelUpdatesRestoresLastAcceptedRows();
    void cancelUpdatesKeepsOrFindsPosition();
    void cancelUpdatesCancelsPendingEdit();
    void cancelUpdatesWithEmptyLogSendsNothing();
    void bookmarkOfDeletedRowWorksAgainAfterCancel();
    void applyWithoutProviderFails();
    void createDataSetNeedsFields();
    void storeKeepsValuesThroughCompaction();
    void storeKeepsOrderWhenKeysRunOut();
};

void TstClientDataSet::changesFoldIntoOneEntryPerRow_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("delta");

    QTest::newRow("edit") << "edit:R2=X" << QStringList{"mod:X/R2"};
    // The second edit has to look for X, the code the first one gave the row. The two fold into
    // one entry with the latest new value Y and the original R2.
    QTest::newRow("edit twice folds, old kept") << "edit:R2=X edit:X=Y" << QStringList{"mod:Y/R2"};
    QTest::newRow("edit back to the original leaves nothing")
        << "edit:R2=X edit:X=R2" << QStringList{};
    QTest::newRow("insert") << "ins:R2=N" << QStringList{"ins:N/-"};
    QTest::newRow("insert then edit stays an insert")
        << "ins:R2=N edit:N=M" << QStringList{"ins:M/-"};
    QTest::newRow("insert then delete leaves nothing") << "ins:R2=N del:N" << QStringList{};
    QTest::newRow("delete") << "del:R3" << QStringList{"del:-/R3"};
    QTest::newRow("edit then delete: delete of the original")
        << "edit:R2=X del:X" << QStringList{"del:-/R2"};
    // X is what R3 was renamed to, so the final delete falls on the row that changed first. Its
    // entry turns from an edit into a delete and keeps the first place, ahead of the insert of N
    // and the edit of R1.
    QTest::newRow("entries keep the order rows first changed")
        << "edit:R3=X app:N edit:R1=Y del:X" << QStringList{"del:-/R3", "ins:N/-", "mod:Y/R1"};
}

void TstClientDataSet::changesFoldIntoOneEntryPerRow() {
    QFETCH(QString, script);
    QFETCH(QStringList, delta);
    // The kit merges the log after filling the dataset, so the four starting rows do not show up
    // as inserts in the delta.
    CategoryData d(4);
    runLogScript(d, script);
    QCOMPARE(describe(d.cds->Delta()), delta);
    QCOMPARE(d.cds->ChangeCount(), delta.size());
}

// An update carries every field's value as last read, so the provider can locate the
// row by all of them; a posted edit that changes nothing is not logged.
void TstClientDataSet::logKeepsValuesAsLastRead() {
    CategoryData d(2);
    // The cursor moves from R1 to R2, whose name is cleared and accepted. That makes null, not
    // "Name 2", the value the next change must report as last read.
    d.cds->Next();
    d.name->Clear();
    d.cds->Post();
    d.cds->MergeChangeLog(); // R2's name is now null as far as the database knows
    d.code->SetAsString(QStringLiteral("X"));
    d.cds->Post();
    const std::vector<TUpdateRecord> delta = d.cds->Delta();
    QCOMPARE(delta.size(), size_t(1));
    QCOMPARE(text(delta[0].OldValues[0]), QStringLiteral("R2"));
    // NAME was not touched by the second edit, yet it must be present on both sides, and as null
    // rather than as an empty string.
    QVERIFY(delta[0].OldValues[1].null);
    QCOMPARE(text(delta[0].NewValues[0]), QStringLiteral("X"));
    QVERIFY(delta[0].NewValues[1].null);

    d.cds->MergeChangeLog();
    // The field passes through Y, but the row is posted with X, the value accepted by the merge
    // above. What counts is the row at Post compared with what was last read, so no entry appears.
    d.cds->Edit();
    d.code->SetAsString(QStringLiteral("Y"));
    d.code->SetAsString(QStringLiteral("X"));
    d.cds->Post();
    QCOMPARE(d.cds->ChangeCount(), 0);
}

void TstClientDataSet::cancelUpdatesRestoresLastAcceptedRows_data() {
    // A script is the only column because the outcome is the same for each row: R1 to R4 must be
    // back in order, whatever was done to them.
    QTest::addColumn<QString>("script");

    QTest::newRow("one delete") << "del:R2";
    QTest::newRow("two neighbouring deletes") << "del:R2 del:R3";
    QTest::newRow("first and last deleted") << "del:R1 del:R4";
    QTest::newRow("every row deleted") << "del:R1 del:R2 del:R3 del:R4";
    QTest::newRow("edits") << "edit:R1=X edit:R4=Y edit:X=Z";
    QTest::newRow("inserts") << "ins:R1=A ins:R3=B app:C";
    // N stands where R3 was when the revert starts. Removing N and putting R3 back must still
    // leave R3 between R2 and R4.
    QTest::newRow("insert before a row then delete that row") << "ins:R3=N del:R3";
    QTest::newRow("insert, delete a row after it, delete the insert") << "ins:R2=N del:R3 del:N";
    QTest::newRow("edit then delete") << "edit:R2=X del:X";
    QTest::newRow("delete then insert in its place") << "del:R2 ins:R3=N";
    // The script makes 36 inserts, each directly in front of the one before it, so they crowd into
    // the space between R1 and R3. The deleted R2 has its place in that same space and must still
    // come back between those two rows.
    QTest::newRow("many inserts at one place, deletes around")
        << "del:R2 ins:R3=a ins:a=b ins:b=c ins:c=d ins:d=e ins:e=f ins:f=g ins:g=h ins:h=i "
           "ins:i=j "
           "ins:j=k ins:k=l ins:l=m ins:m=n ins:n=o ins:o=p ins:p=q ins:q=r ins:r=s ins:s=t "
           "ins:t=u "
           "ins:u=v ins:v=w ins:w=x ins:x=y ins:y=z ins:z=A ins:A=B ins:B=C ins:C=D ins:D=E "
           "ins:E=F "
           "ins:F=G ins:G=H ins:H=I ins:I=J del:R3 del:J";
}

void TstClientDataSet::cancelUpdatesRestoresLastAcceptedRows() {
    QFETCH(QString, script);
    CategoryData d(4);
    runLogScript(d, script);
    d.cds->CancelUpdates();
    QCOMPARE(d.cds->ChangeCount(), 0);
    QCOMPARE(d.Codes(), (QStringList{"R1", "R2", "R3", "R4"}));
    // The scripts change CODE alone, so the names show that whole rows came back and that each
    // code still belongs to its own name. Row index 0 must hold "Name 1".
    for (int r = 0; r < 4; ++r)
        QCOMPARE(d.cds->FieldValueAt(r, d.name).toString(), QStringLiteral("Name %1").arg(r + 1));
}

void TstClientDataSet::cancelUpdatesKeepsOrFindsPosition() {
    CategoryData d(4);
    runLogScript(d, "edit:R3=X");
    // The cursor is put on a row other than the edited one, so reverting R3 has no reason to move
    // it.
    locate(d, QStringLiteral("R2"));
    d.cds->CancelUpdates();
    QCOMPARE(d.Code(), QStringLiteral("R2")); // a surviving row stays current

    // After the insert the current row is N itself, which the cancel takes away. The cursor cannot
    // stay and has to find a neighbour.
    runLogScript(d, "ins:R3=N");
    QCOMPARE(d.Code(), QStringLiteral("N"));
    d.cds->CancelUpdates();
    QCOMPARE(d.Code(), QStringLiteral("R3")); // the inserted row went: the one after it

    runLogScript(d, "del:R1 del:R2 del:R3 del:R4");
    QVERIFY(d.cds->IsEmpty());
    d.cds->CancelUpdates();
    QCOMPARE(d.Code(), QStringLiteral("R1"));
    // Going from an empty dataset to four rows, the cursor must settle on the first one: Bof
    // holds, and Eof, which was true of the empty dataset, must be cleared.
    QVERIFY(d.cds->Bof());
    QVERIFY(!d.cds->Eof());
}

void TstClientDataSet::cancelUpdatesCancelsPendingEdit() {
    CategoryData d(3);
    runLogScript(d, "del:R1");
    d.cds->Edit();
    d.code->SetAsString(QStringLiteral("X"));
    // The log is attached after Edit, so it hears only what the cancel does. The pending edit of
    // R2 is cancelled through the ordinary events, and bringing R1 back adds no scroll events to
    // them.
    EventLog log(d.cds);
    d.cds->CancelUpdates();
    QCOMPARE(d.cds->State(), dsBrowse);
    QCOMPARE(log.Joined(), QStringLiteral("BeforeCancel AfterCancel"));
    QCOMPARE(d.Codes(), (QStringList{"R1", "R2", "R3"}));
}

void TstClientDataSet::cancelUpdatesWithEmptyLogSendsNothing() {
    CategoryData d(3);
    Listeners heard(d);
    d.cds->CancelUpdates();
    // With nothing to revert, even a harmless refresh would count as a notification here, so the
    // cancel must return without telling the link, the data source or the event handlers.
    QCOMPARE(heard.link.Notifications(), 0);
    QCOMPARE(heard.dataChanges, 0);
    QCOMPARE(heard.log.Joined(), QString());
}

void TstClientDataSet::bookmarkOfDeletedRowWorksAgainAfterCancel() {
    CategoryData d(3);
    d.cds->Next();
    // The mark is taken on R2 just before its deletion. It must turn invalid while the row is gone
    // and valid again once the cancel puts the row back.
    const TBookmark mark = d.cds->GetBookmark();
    d.cds->Delete();
    QVERIFY(!d.cds->BookmarkValid(mark));
    d.cds->CancelUpdates();
    QVERIFY(d.cds->BookmarkValid(mark));
    // Moving to R3 first makes the next check meaningful: the cancel itself might have left the
    // cursor on R2, and GotoBookmark would then have had nothing to do.
    d.cds->Last();
    d.cds->GotoBookmark(mark);
    QCOMPARE(d.Code(), QStringLiteral("R2"));
}

void TstClientDataSet::applyWithoutProviderFails() {
    CategoryData d(2);
    runLogScript(d, "del:R1");
    const QString error = errorOf([&] { d.cds->ApplyUpdates(0); });
    QCOMPARE(error, DbMessage(DbConsts::SNoProvider, QStringLiteral("CDS")));
    // A failed apply must leave the delete in the log, so that it can be applied later or
    // cancelled.
    QCOMPARE(d.cds->ChangeCount(), 1);

    d.cds->SetProviderName(QStringLiteral("DSP_Missing"));
    const QString notFound = DbMessage(DbConsts::SProviderNotFound, QStringLiteral("CDS"),
                                       QStringLiteral("DSP_Missing"));
    QCOMPARE(errorOf([&] { d.cds->ApplyUpdates(0); }), notFound);
    QCOMPARE(d.cds->ChangeCount(), 1);
    // The argument makes no difference here: the missing provider is reported in the same words
    // for -1 as for 0.
    QCOMPARE(errorOf([&] { d.cds->ApplyUpdates(-1); }), notFound);
}

void TstClientDataSet::createDataSetNeedsFields() {
    TComponent owner;
    auto* cds = new TClientDataSet(&owner);
    cds->SetName(QStringLiteral("Bare"));
    QCOMPARE(errorOf([&] { cds->CreateDataSet(); }),
             DbMessage(DbConsts::SNoFieldsToCreate, QStringLiteral("Bare")));
    // A refused creation must not leave the dataset half open. Open on the same fieldless dataset
    // fails for another reason, the lack of a provider, and leaves it closed too.
    QVERIFY(!cds->Active());
    QCOMPARE(errorOf([&] { cds->Open(); }),
             DbMessage(DbConsts::SNoProvider, QStringLiteral("Bare")));
    QVERIFY(!cds->Active());
}

// Rewriting rows over and over leaves garbage that the store compacts away; the values
// must come through unchanged, null and empty kept apart.
void TstClientDataSet::storeKeepsValuesThroughCompaction() {
    TRecordStore store(3);
    const QByteArray big(200, 'x');
    // The returned views point into the two static arrays, which the next call overwrites. A row
    // from this helper must be used before it is called again.
    const auto row = [&](int r, int pass) {
        static QByteArray a, c;
        a = QByteArray::number(r) + '/' + QByteArray::number(pass);
        c = big + a;
        return std::vector<db::ValueView>{{a.constData(), int(a.size()), false},
                                          {"", 0, r % 2 == 0},
                                          {c.constData(), int(c.size()), false}};
    };
    // Counting the first fill, 201 passes over 2000 rows make 402,000 row writes of more than 200
    // bytes each, over 80 MB. The limit of 48 MB can be met only if replaced values are given back
    // along the way.
    const int rows = 2000;
    for (int r = 0; r < rows; ++r)
        store.Append(row(r, 0).data());
    for (int pass = 1; pass <= 200; ++pass)
        for (int r = 0; r < rows; ++r)
            store.Update(r, row(r, pass).data());
    QVERIFY2(store.MemoryUsed() < size_t(48) << 20,
             "garbage must be reclaimed"); // 90 MB were written
    for (int r = 0; r < rows; ++r) {
        const std::vector<db::ValueView> expected = row(r, 200);
        QCOMPARE(QByteArray(store.Value(r, 0).data, store.Value(r, 0).size),
                 QByteArray(expected[0].data, expected[0].size));
        // Column 1 has size 0 in each row, but is null in the even ones and empty in the odd ones.
        // The null flag and the size are therefore checked separately.
        QCOMPARE(store.Value(r, 1).null, r % 2 == 0);
        QCOMPARE(store.Value(r, 1).size, 0);
        QCOMPARE(QByteArray(store.Value(r, 2).data, store.Value(r, 2).size),
                 QByteArray(expected[2].data, expected[2].size));
    }
}

// Inserting again and again at one place halves the gap between ordering keys until it
// is gone; the store then renumbers, outside keys included, keeping the order.
void TstClientDataSet::storeKeepsOrderWhenKeysRunOut() {
    TRecordStore store(1);
    const auto view = [](const QByteArray& b) {
        return db::ValueView{b.constData(), int(b.size()), false};
    };
    QByteArray first("first"), last("last");
    db::ValueView v = view(first);
    store.Append(&v);
    v = view(last);
    store.Append(&v);
    // The key must be read before the row is removed, as it is all that remembers the row's place.
    uint64_t outside = store.Key(1); // a row taken out, to come back before "last"
    const QByteArray lastCopy = last;
    store.Remove(1);
    QList<QByteArray> values;
    // A 64-bit gap cannot be halved 80 times, so renumbering must happen within this loop. Passing
    // the address of the outside key lets the store renumber it with the rest. Each insert at
    // position 1 pushes the earlier ones down, which is why the expected values are prepended.
    for (int i = 0; i < 80; ++i) {
        const QByteArray b = QByteArray::number(i);
        values.prepend(b);
        db::ValueView n = view(b);
        store.Insert(1, &n, {&outside});
    }
    for (int r = 1; r < store.Count(); ++r)
        QVERIFY(store.Key(r - 1) < store.Key(r));
    db::ValueView back = view(lastCopy);
    // The row must land behind "first" and the 80 inserts, at index 81 of 82 rows. An outside key
    // that had missed a renumbering could place it elsewhere.
    const int pos = store.Restore(99999, outside, &back);
    QCOMPARE(pos, store.Count() - 1);
    for (int r = 1; r <= 80; ++r)
        QCOMPARE(QByteArray(store.Value(r, 0).data, store.Value(r, 0).size), values[r - 1]);
}

QTEST_GUILESS_MAIN(TstClientDataSet)
#include "tst_clientdataset.moc"
