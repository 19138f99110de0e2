// Character sets: the connection character set ServerCharSet names (or the database's
// default), databases whose text columns are NONE holding Big5 bytes, BIG_5 or UTF8
// read and written through the whole pipeline byte for byte, the engine's BIG_5 and
// the driver's decoder agreeing on every code, and characters a column cannot hold
// refused at save naming the field.

#include "PipelineKit.h"

#include <QDateTime>
#include <QFileInfo>

#include <iconv.h>

using ntaxtest::Row;
using ntaxtest::TestDatabase;
using pipetest::TaxPipeline;

namespace {

const std::vector<Row> kRows = {
    {"03", "肉品水產", "4543-11", "肉品批發", "08", "4723-11", "肉品零售", "12"},
    {"01", "米糧雜糧", "4541-11", "米糧批發", "06", "4721-11", "米糧零售", "08"},
    {"17", QString(), "4541-99", QString(), QString(), "4721-99", QString(), QString()},
    {"02", "蔬菜水果", "4542-11", "蔬菜水果批發", "10", "4722-11", "蔬菜水果零售", "15"},
};

// Text in a code page, by glibc's iconv (independent of the driver's own codecs).
QByteArray Encode(const QString& text, const char* codePage) {
    iconv_t cd = iconv_open(codePage, "UTF-8");
    QByteArray in = text.toUtf8();
    QByteArray out(in.size() * 2 + 4, Qt::Uninitialized);
    char* ip = in.data();
    size_t il = size_t(in.size());
    char* op = out.data();
    size_t ol = size_t(out.size());
    const size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    if (r == size_t(-1)) qFatal("iconv cannot encode %s", qPrintable(text));
    out.truncate(op - out.data());
    return out;
}

// The bytes a CHAR column of `width` holds for `text` in `charset`: the engine counts a
// NONE column's characters in bytes.
QByteArray Stored(const QString& text, int width, const QString& charset) {
    if (charset == QLatin1String("UTF8"))
        return (text + QString(width - text.size(), QLatin1Char(' '))).toUtf8();
    QByteArray b = Encode(text, "BIG5");
    const int chars = charset == QLatin1String("NONE") ? int(b.size()) : int(text.size());
    return b + QByteArray(width - chars, ' ');
}

// A row as the pipeline shows it (Trim Char=False).
Row Shown(const Row& r, const QString& charset) {
    Row out;
    for (int i = 0; i < 8; ++i) {
        const QString v = r.value(i);
        if (v.isNull()) {
            out << QString();
            continue;
        }
        const int chars =
            charset == QLatin1String("NONE") ? int(Encode(v, "BIG5").size()) : int(v.size());
        out << v + QString(ntax::kColumnDefs[i].size - chars, QLatin1Char(' '));
    }
    return out;
}

std::vector<Row> ShownSorted(std::vector<Row> rows, const QString& charset) {
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a[0] < b[0]; });
    for (Row& r : rows)
        r = Shown(r, charset);
    return rows;
}

// The bytes the table holds in a column of the row with that code.
QByteArray RawValue(const db::ConnectParams& params, const QString& column, const QString& code) {
    auto att = db::Driver::Create(QStringLiteral("Interbase"))->Attach(params);
    auto tra = att->StartTransaction();
    auto cursor = tra->Open(QStringLiteral("SELECT CAST(%1 AS VARCHAR(120) CHARACTER SET OCTETS) "
                                           "FROM NTAX_ITEM WHERE TAX_ITEM_NO = ?")
                                .arg(column),
                            {db::Param::Text(code)});
    if (!cursor->Fetch()) return "<no row>";
    const db::ValueView v = cursor->Value(0);
    return v.null ? QByteArray("<null>") : QByteArray(v.data, v.size);
}

QString ConnectionCharset(db::Attachment& att) {
    auto tra = att.StartTransaction();
    return fbtest::Column(
               *tra, QStringLiteral("SELECT TRIM(C.RDB$CHARACTER_SET_NAME) FROM MON$ATTACHMENTS A "
                                    "JOIN RDB$CHARACTER_SETS C ON C.RDB$CHARACTER_SET_ID = "
                                    "A.MON$CHARACTER_SET_ID WHERE A.MON$ATTACHMENT_ID = "
                                    "CURRENT_CONNECTION"))
        .value(0);
}

} // namespace

class TestCharsets : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TestDatabase> FDb;
    std::unique_ptr<TaxPipeline> FPipe;

    // The sample rows in a fresh database of `charset`, and the window's pipeline on it.
    bool OpenPipeline(const QString& charset) {
        const QByteArray failure = testkit::FailureOf([&] {
            FDb = std::make_unique<TestDatabase>(
                fbtest::EmbeddedParams(FDir->filePath(QStringLiteral("quenza.fdb"))), kRows,
                FDir->path(), charset);
            FPipe = std::make_unique<TaxPipeline>();
            FPipe->Open();
        });
        if (!failure.isEmpty()) qWarning("%s", failure.constData());
        return failure.isEmpty();
    }

private Q_SLOTS:
    void initTestCase() { RegisterFirebirdDriver(); }
    void init() { FDir = fbtest::ScratchDir(); }
    void cleanup() {
        FPipe.reset();
        FDb.reset();
        FDir.reset();
    }

    void serverCharSetIsTheConnectionCharacterSet_data() {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("serverCharSet");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty: a BIG_5 database's default") << "BIG_5" << QString() << "BIG_5";
        QTest::newRow("empty: a NONE database's default") << "NONE" << QString() << "NONE";
        QTest::newRow("empty: a UTF8 database's default") << "UTF8" << QString() << "UTF8";
        QTest::newRow("named, unlike the default") << "BIG_5"
                                                   << "UTF8"
                                                   << "UTF8";
        QTest::newRow("named on a NONE database") << "NONE"
                                                  << "BIG_5"
                                                  << "BIG_5";
    }
    void serverCharSetIsTheConnectionCharacterSet() {
        QFETCH(QString, database);
        QFETCH(QString, serverCharSet);
        QFETCH(QString, expected);
        db::ConnectParams p = fbtest::EmbeddedParams(FDir->filePath(QStringLiteral("c.fdb")));
        FB_TRY(ntax::CreateDatabase(p, database));
        p.charset = serverCharSet;
        FB_TRY({
            auto att = db::Driver::Create(QStringLiteral("Interbase"))->Attach(p);
            QCOMPARE(ConnectionCharset(*att), expected);
        });
    }

    // Open, show, save and delete through the window's pipeline; what reaches the table
    // is the column's own bytes, and rows with nulls and padded values are located.
    void pipelineReadsAndWritesTheColumnsBytes_data() {
        QTest::addColumn<QString>("charset");
        QTest::newRow("NONE holding Big5") << "NONE";
        QTest::newRow("BIG_5") << "BIG_5";
        QTest::newRow("UTF8") << "UTF8";
    }
    void pipelineReadsAndWritesTheColumnsBytes() {
        QFETCH(QString, charset);
        QVERIFY(OpenPipeline(charset));
        TClientDataSet* cds = FPipe->CDS_TaxItem;
        COMPARE_ROWS(FPipe->Rows(), ShownSorted(kRows, charset));
        QCOMPARE(RawValue(FDb->Params(), QStringLiteral("TAX_ITEM_NAME"), QStringLiteral("01")),
                 Stored(QStringLiteral("米糧雜糧"), 30, charset));

        QVERIFY(FPipe->Locate(QStringLiteral("02")));
        VERIFY_STEP([&] {
            cds->Edit();
            FPipe->Field(1)->SetAsString(QStringLiteral("蔬果類"));
            cds->Post();
        });
        QVERIFY(FPipe->Locate(QStringLiteral("17"))); // nulls: located with IS NULL
        VERIFY_STEP([&] {
            cds->Edit();
            FPipe->Field(4)->SetAsString(QStringLiteral("05"));
            cds->Post();
        });
        QVERIFY(FPipe->Locate(QStringLiteral("03")));
        VERIFY_STEP([&] { cds->Delete(); });
        QCOMPARE(cds->ChangeCount(), 0);
        QCOMPARE(FDb->Changes(),
                 (QStringList{QStringLiteral("U 02->02"), QStringLiteral("U 17->17"),
                              QStringLiteral("D 03->-")}));
        QCOMPARE(RawValue(FDb->Params(), QStringLiteral("TAX_ITEM_NAME"), QStringLiteral("02")),
                 Stored(QStringLiteral("蔬果類"), 30, charset));

        std::vector<Row> expected = {kRows[1], kRows[2], kRows[3]};
        expected[1][4] = QStringLiteral("05");
        expected[2][1] = QStringLiteral("蔬果類");
        TaxPipeline again;
        VERIFY_STEP([&] { again.Open(); });
        COMPARE_ROWS(again.Rows(), ShownSorted(expected, charset));
        // A value read is sent back as it was read: the row is found again.
        QVERIFY(again.Locate(QStringLiteral("02")));
        VERIFY_STEP([&] {
            again.CDS_TaxItem->Edit();
            again.Field(7)->SetAsString(QStringLiteral("16"));
            again.CDS_TaxItem->Post();
        });
        QCOMPARE(FDb->Changes(), QStringList{QStringLiteral("U 02->02")});
    }

    // NONE columns are read and written in the code page the connection entry names.
    void noneColumnsUseTheEntrysCodePage() {
        db::ConnectParams p = fbtest::EmbeddedParams(FDir->filePath(QStringLiteral("hk.fdb")));
        p.noneCodePage = QStringLiteral("BIG5-HKSCS");
        const QString name = QStringLiteral("嘅咗啲"); // Hong Kong characters Big5 lacks
        VERIFY_STEP([&] {
            FDb = std::make_unique<TestDatabase>(
                p,
                std::vector<Row>{
                    {"01", name, "4541-11", QString(), QString(), "4721-11", QString(), QString()}},
                FDir->path(), QStringLiteral("NONE"));
            FPipe = std::make_unique<TaxPipeline>();
            FPipe->Open();
        });
        QCOMPARE(FPipe->Field(1)->AsString(), name + QString(24, QLatin1Char(' ')));
        VERIFY_STEP([&] {
            FPipe->CDS_TaxItem->Edit();
            FPipe->Field(3)->SetAsString(name);
            FPipe->CDS_TaxItem->Post();
        });
        QCOMPARE(RawValue(FDb->Params(), QStringLiteral("TAX_ITEM_NAME_A"), QStringLiteral("01")),
                 Encode(name, "BIG5-HKSCS") + QByteArray(24, ' '));
    }

    // Bytes the code page cannot show (a Big5 character cut off after its first byte,
    // shown as U+FFFD) do not stop a change to another field of the row: the value
    // left alone goes back as the bytes it was read as.
    void unreadableBytesLeftAloneGoBackAsRead() {
        QVERIFY(OpenPipeline(QStringLiteral("NONE")));
        VERIFY_STEP([&] {
            auto att = db::Driver::Create(QStringLiteral("Interbase"))->Attach(FDb->Params());
            fbtest::ExecCommit(*att, QStringLiteral("UPDATE NTAX_ITEM SET TAX_ITEM_NAME = 'ab' || "
                                                    "ASCII_CHAR(164) WHERE TAX_ITEM_NO = '02'"));
            FPipe->CDS_TaxItem->Refresh();
        });
        const QByteArray stored =
            RawValue(FDb->Params(), QStringLiteral("TAX_ITEM_NAME"), QStringLiteral("02"));
        QCOMPARE(stored, QByteArray("ab\xA4") + QByteArray(27, ' '));
        QVERIFY(FPipe->Locate(QStringLiteral("02")));
        QVERIFY(FPipe->Field(1)->AsString().contains(QChar(0xFFFD)));
        VERIFY_STEP([&] {
            FPipe->CDS_TaxItem->Edit();
            FPipe->Field(4)->SetAsString(QStringLiteral("11"));
            FPipe->CDS_TaxItem->Post();
        });
        QCOMPARE(FDb->Changes().last(), QStringLiteral("U 02->02"));
        QCOMPARE(RawValue(FDb->Params(), QStringLiteral("TAX_ITEM_NAME"), QStringLiteral("02")),
                 stored);
        QCOMPARE(RawValue(FDb->Params(), QStringLiteral("PER_A"), QStringLiteral("02")),
                 QByteArray("11"));
    }

    // A character the column's set cannot hold is refused when the record is posted,
    // naming the field and the character; nothing reaches the log or the table.
    void characterTheColumnCannotHoldIsRefusedAtSave_data() {
        QTest::addColumn<QString>("charset");
        QTest::addColumn<QString>("character");
        QTest::newRow("BIG_5, an emoji") << "BIG_5" << QStringLiteral("😀");
        QTest::newRow("BIG_5, a simplified-only character") << "BIG_5" << QStringLiteral("们");
        QTest::newRow("BIG_5, 粧: glibc's BIG5 has it, the engine's BIG_5 not")
            << "BIG_5" << QStringLiteral("粧");
        QTest::newRow("BIG_5, hangul") << "BIG_5" << QStringLiteral("한");
        QTest::newRow("NONE holding Big5, an emoji") << "NONE" << QStringLiteral("😀");
        QTest::newRow("NONE holding Big5, a simplified-only character")
            << "NONE" << QStringLiteral("们");
    }
    void characterTheColumnCannotHoldIsRefusedAtSave() {
        QFETCH(QString, charset);
        QFETCH(QString, character);
        QVERIFY(OpenPipeline(charset));
        TClientDataSet* cds = FPipe->CDS_TaxItem;
        const std::vector<Row> before = FPipe->Rows();
        QVERIFY(FPipe->Locate(QStringLiteral("02")));
        cds->Edit();
        FPipe->Field(3)->SetAsString(QStringLiteral("蔬菜") + character);
        try {
            cds->Post();
            QFAIL("the character was accepted");
        } catch (const std::exception& e) {
            const QString message = QString::fromUtf8(e.what());
            QVERIFY2(message.contains(QStringLiteral("國稅局批發名稱")), e.what());
            QVERIFY2(message.contains(character), e.what());
        }
        QCOMPARE(cds->State(), dsEdit);
        QCOMPARE(cds->ChangeCount(), 0);
        QCOMPARE(FDb->Changes(), QStringList());
        cds->Cancel();
        COMPARE_ROWS(FPipe->Rows(), before);
    }

    // What a column holds is counted one way everywhere: the field refuses what the
    // column cannot hold, and what the field lets through the driver sends and the
    // database keeps whole (a NONE column counts the bytes of the code page).
    void fieldAndDriverCountAColumnAlike_data() {
        QTest::addColumn<QString>("charset");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("length");
        const QString chinese = QString(QStringLiteral("蔬")).repeated(30);
        const QString latin = QString(u'a').repeated(30);
        QTest::newRow("UTF8, 30 Chinese") << "UTF8" << chinese << 30;
        QTest::newRow("UTF8, 31 Chinese") << "UTF8" << chinese + u'菜' << 31;
        QTest::newRow("BIG_5, 30 Chinese") << "BIG_5" << chinese << 30;
        QTest::newRow("BIG_5, 31 Latin") << "BIG_5" << latin + u'b' << 31;
        QTest::newRow("NONE, 15 Chinese are 30 bytes") << "NONE" << chinese.left(15) << 30;
        QTest::newRow("NONE, 16 Chinese are 32 bytes") << "NONE" << chinese.left(16) << 32;
        QTest::newRow("NONE, 30 Latin") << "NONE" << latin << 30;
    }
    void fieldAndDriverCountAColumnAlike() {
        QFETCH(QString, charset);
        QFETCH(QString, text);
        QFETCH(int, length);
        QVERIFY(OpenPipeline(charset));
        TStringField* name = FPipe->Field(3);
        QCOMPARE(name->Size(), 30);
        QCOMPARE(name->TextLength(text), length);
        QVERIFY(FPipe->Locate(QStringLiteral("02")));
        FPipe->CDS_TaxItem->Edit();
        const QString refusal = testkit::errorOf([&] { name->SetAsString(text); });
        if (length > name->Size()) {
            QCOMPARE(refusal, DbMessage(DbConsts::SFieldValueTooLong, name->DisplayLabel(), length,
                                        name->Size()));
            FPipe->CDS_TaxItem->Cancel();
            // The driver holds to the same count when a value comes past the field.
            auto att = db::Driver::Create(QStringLiteral("Interbase"))->Attach(FDb->Params());
            auto tra = att->StartTransaction();
            const QString driverRefusal = testkit::errorOf([&] {
                tra->Execute(QStringLiteral("UPDATE NTAX_ITEM SET TAX_ITEM_NAME_A = ? "
                                            "WHERE TAX_ITEM_NO = '02'"),
                             {db::Param::Text(text)});
            });
            QVERIFY2(!driverRefusal.isEmpty(), "the driver let the value through");
            return;
        }
        QCOMPARE(refusal, QString());
        FB_TRY(FPipe->CDS_TaxItem->Post());
        QCOMPARE(RawValue(FDb->Params(), QStringLiteral("TAX_ITEM_NAME_A"), QStringLiteral("02")),
                 Stored(text, 30, charset));
    }

    // The database's own words about a refused change come in the connection's
    // character set (over NONE: a value as its column holds it): a duplicate Chinese
    // code is named in readable Chinese, not in mangled bytes.
    void duplicateChineseCodeIsNamedInTheRefusal_data() {
        QTest::addColumn<QString>("charset");
        QTest::newRow("NONE holding Big5") << "NONE";
        QTest::newRow("BIG_5") << "BIG_5";
        QTest::newRow("UTF8") << "UTF8";
    }
    void duplicateChineseCodeIsNamedInTheRefusal() {
        QFETCH(QString, charset);
        const QString code = QStringLiteral("米糧01");
        std::vector<Row> rows = kRows;
        rows.push_back(
            {code, "米糧", "4541-11", QString(), QString(), "4721-11", QString(), QString()});
        VERIFY_STEP([&] {
            FDb = std::make_unique<TestDatabase>(
                fbtest::EmbeddedParams(FDir->filePath(QStringLiteral("quenza.fdb"))), rows,
                FDir->path(), charset);
            FPipe = std::make_unique<TaxPipeline>();
            FPipe->Open();
        });
        TClientDataSet* cds = FPipe->CDS_TaxItem;
        cds->Append();
        const Row added = {code,      "肉品",    "4543-11", QString(),
                           QString(), "4723-11", QString(), QString()};
        for (int i = 0; i < 8; ++i)
            if (!added[i].isNull()) FPipe->Field(i)->SetAsString(added[i]);
        try {
            cds->Post();
            QFAIL("the duplicate code was accepted");
        } catch (const EApplyError& e) {
            QCOMPARE(e.kind, db::DbError::Kind::Constraint);
            QVERIFY2(e.Reason.contains(QStringLiteral("\"TAX_ITEM_NO\" = '") + code), e.what());
            QVERIFY2(!e.Reason.contains(QChar(QChar::ReplacementCharacter)), e.what());
            QVERIFY2(QString::fromUtf8(e.what()).contains(e.Reason), e.what());
        }
        QCOMPARE(cds->ChangeCount(), 1);
        QCOMPARE(FDb->Changes(), QStringList());
    }

    // Over each connection character set the engine's message mixes names (converted to
    // the connection's set, but UTF-8 over NONE and inside a key) with values (over
    // NONE: the column's own bytes); each text is read in its own encoding. Over NONE
    // the driver sends SQL text in the users' code page, so names there stay ASCII.
    void engineMessageTextsInEachConnectionCharacterSet_data() {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QStringList>("names"); // table, key, two columns
        const QStringList chinese = {"類別", "類別_鍵", "代號", "名稱"};
        const QStringList ascii = {"CATEGORY", "CATEGORY_KEY", "CODE", "NAME"};
        QTest::newRow("BIG_5 over BIG_5") << "BIG_5"
                                          << "BIG_5" << chinese;
        QTest::newRow("BIG_5 over UTF8") << "BIG_5"
                                         << "UTF8" << chinese;
        QTest::newRow("BIG_5 over NONE") << "BIG_5"
                                         << "NONE" << ascii;
        QTest::newRow("NONE holding Big5 over NONE") << "NONE"
                                                     << "NONE" << ascii;
        QTest::newRow("NONE holding Big5 over BIG_5") << "NONE"
                                                      << "BIG_5" << chinese;
        QTest::newRow("UTF8 over UTF8") << "UTF8"
                                        << "UTF8" << chinese;
    }
    void engineMessageTextsInEachConnectionCharacterSet() {
        QFETCH(QString, database);
        QFETCH(QString, connection);
        QFETCH(QStringList, names);
        db::ConnectParams p = fbtest::EmbeddedParams(FDir->filePath(QStringLiteral("m.fdb")));
        FB_TRY(ntax::CreateDatabase(p, database));
        p.charset = QStringLiteral("UTF8");
        FB_TRY({
            auto att = db::Driver::Create(QStringLiteral("Interbase"))->Attach(p);
            fbtest::ExecCommit(*att, QStringLiteral(R"(CREATE TABLE "%1" ("%3" CHAR(10) NOT NULL, )"
                                                    R"("%4" CHAR(10) NOT NULL, CONSTRAINT "%2" )"
                                                    R"(PRIMARY KEY ("%3", "%4")))")
                                         .arg(names[0], names[1], names[2], names[3]));
        });
        p.charset = connection;
        std::unique_ptr<db::Attachment> att;
        FB_TRY(att = db::Driver::Create(QStringLiteral("Interbase"))->Attach(p));
        const QString insert = QStringLiteral(R"(INSERT INTO "%1" VALUES (?, ?))").arg(names[0]);
        const std::vector<db::Param> values = {db::Param::Text(QStringLiteral("米糧01")),
                                               db::Param::Text(QStringLiteral("肉品"))};
        FB_TRY(fbtest::ExecCommit(*att, insert, values));
        try {
            fbtest::ExecCommit(*att, insert, values);
            QFAIL("the duplicate key was accepted");
        } catch (const db::DbError& e) {
            QCOMPARE(e.kind, db::DbError::Kind::Constraint);
            // The user's words on the first line, the database's own below.
            QCOMPARE(
                e.Message().section(u'\n', 0, 0),
                QStringLiteral("Another row already holds the same key (a code that is in use)"));
            QCOMPARE(e.Message().section(u'\n', 1),
                     QStringLiteral("violation of PRIMARY or UNIQUE KEY constraint \"%1\" on "
                                    "table \"%2\"\n-Problematic key value is (\"%3\" = "
                                    "'米糧01', \"%4\" = '肉品')")
                         .arg(names[1], names[0], names[2], names[3]));
        }
    }

    // Every code of the Big5 range: what the engine's BIG_5 reads and what the driver's
    // decoder reads from the same bytes; and every character the driver writes, the
    // bytes the engine writes for it. Characters the engine's BIG_5 lacks are refused.
    void driverAndEngineAgreeOnTheWholeBig5Range() {
        db::ConnectParams p = fbtest::EmbeddedParams(FDir->filePath(QStringLiteral("b.fdb")));
        FB_TRY(ntax::CreateDatabase(p, QStringLiteral("BIG_5")));
        p.charset = QStringLiteral("BIG_5");
        std::unique_ptr<db::Attachment> att;
        FB_TRY(att = db::Driver::Create(QStringLiteral("Interbase"))->Attach(p));
        auto tra = att->StartTransaction();
        std::unique_ptr<db::Cursor> cursor;
        FB_TRY(cursor = tra->Open(QStringLiteral(R"(
EXECUTE BLOCK RETURNS (CODE INTEGER, B VARCHAR(1) CHARACTER SET BIG_5,
                       U VARCHAR(4) CHARACTER SET OCTETS) AS
  DECLARE HI INTEGER = 161;
  DECLARE LO INTEGER;
BEGIN
  WHILE (HI <= 254) DO BEGIN
    LO = 64;
    WHILE (LO <= 254) DO BEGIN
      IF (LO <= 126 OR LO >= 161) THEN BEGIN
        CODE = HI * 256 + LO;
        B = CAST(CAST(ASCII_CHAR(HI) || ASCII_CHAR(LO) AS VARCHAR(2) CHARACTER SET OCTETS)
                 AS VARCHAR(1) CHARACTER SET BIG_5);
        U = CAST(CAST(B AS VARCHAR(1) CHARACTER SET UTF8) AS VARCHAR(4) CHARACTER SET OCTETS);
        SUSPEND;
      END
      LO = LO + 1;
    END
    HI = HI + 1;
  END
END)"),
                                  {}));
        const db::TextCodec* big5 = cursor->Columns().at(1).codec;
        QVERIFY(big5);
        QCOMPARE(big5->Name(), QStringLiteral("BIG_5"));
        int codes = 0;
        QString written; // every character the engine reads, once
        QSet<QString> seen;
        while (cursor->Fetch()) {
            ++codes;
            const db::ValueView raw = cursor->Value(1);
            const int code = cursor->Text(0).toInt();
            QCOMPARE(QByteArray(raw.data, raw.size),
                     QByteArray(1, char(code >> 8)) + char(code & 0xFF));
            const db::ValueView utf8 = cursor->Value(2); // the engine's reading, as UTF-8
            const QString engine = QString::fromUtf8(utf8.data, utf8.size);
            if (cursor->Text(1) != engine)
                QFAIL(qPrintable(QStringLiteral("code %1: the engine reads %2, the driver %3")
                                     .arg(code, 4, 16)
                                     .arg(engine, cursor->Text(1))));
            if (engine != QStringLiteral("\uFFFD") && !seen.contains(engine)) {
                seen.insert(engine);
                written += engine;
            }
        }
        QCOMPARE(codes, 94 * 157);

        // Writing: the driver's bytes for each character against the engine's.
        for (qsizetype at = 0; at < written.size(); at += 5000) {
            const QString part = written.mid(at, 5000);
            QByteArray mine;
            char32_t bad = 0;
            QVERIFY2(big5->Encode(part, mine, bad), qPrintable(QString::fromUcs4(&bad, 1)));
            auto engine = tra->Open(QStringLiteral("SELECT CAST(CAST(CAST(? AS VARCHAR(5000) "
                                                   "CHARACTER SET UTF8) AS VARCHAR(5000) "
                                                   "CHARACTER SET BIG_5) AS VARCHAR(10000) "
                                                   "CHARACTER SET OCTETS) FROM RDB$DATABASE"),
                                    {db::Param::Text(part)});
            QVERIFY(engine->Fetch());
            const db::ValueView v = engine->Value(0);
            QCOMPARE(QByteArray(v.data, v.size), mine);
        }

        // Characters outside the engine's BIG_5, some of which glibc's BIG5 has.
        const QString outside = QStringLiteral("粧碁銹裏墻恒嫺€们😀");
        fbtest::ExecCommit(*att,
                           QStringLiteral("CREATE TABLE T (V VARCHAR(10) CHARACTER SET BIG_5)"));
        for (const uint c : outside.toUcs4()) {
            const QString ch = QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
            QByteArray out;
            char32_t bad = 0;
            QVERIFY2(!big5->Encode(ch, out, bad), qPrintable(ch));
            QCOMPARE(uint(bad), c);
            try {
                fbtest::ExecCommit(*att, QStringLiteral("INSERT INTO T (V) VALUES (?)"),
                                   {db::Param::Text(ch)});
                QFAIL(qPrintable(QStringLiteral("the engine took %1").arg(ch)));
            } catch (const db::DbError& e) {
                QVERIFY2(e.Message().contains(QLatin1String("transliterate")), e.what());
            }
        }
    }

    // The engine's mapping is kept in the user's cache between runs. A run that finds
    // none reads it from the engine and keeps it; a later run takes the kept copy; a
    // damaged copy is read anew. Whichever, the whole range reads and writes as the
    // engine does (the check above, run in a process of its own).
    void big5MappingKeptBetweenRunsIsTheEngines() {
        const QString cache = FDir->filePath(QStringLiteral("cache"));
        const auto runCheck = [&] {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("MORVANE_CACHE_DIR"), cache);
            child.setProcessEnvironment(env);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("driverAndEngineAgreeOnTheWholeBig5Range")});
            child.waitForFinished(300000);
            return child.exitCode() == 0 ? QString()
                                         : QString::fromUtf8(child.readAllStandardOutput());
        };
        const auto kept = [&] {
            const QStringList files = QDir(cache).entryList({QStringLiteral("big5-*.map")});
            return files.size() == 1 ? QDir(cache).filePath(files[0]) : QString();
        };
        QString failed = runCheck();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        const QString file = kept();
        QVERIFY2(!file.isEmpty(), "no mapping was kept");
        const QByteArray first = ReadAll(file);
        const QDateTime written = QFileInfo(file).lastModified();
        QTest::qWait(1100); // a copy written again would show a later time
        failed = runCheck();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        QCOMPARE(ReadAll(file), first);
        QCOMPARE(QFileInfo(file).lastModified(), written); // taken as it was, not read anew
        QByteArray damaged = first;
        damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x5A);
        WriteAll(file, damaged);
        failed = runCheck();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        QCOMPARE(ReadAll(file), first);
    }

private:
    static QByteArray ReadAll(const QString& Path) {
        QFile f(Path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void WriteAll(const QString& Path, const QByteArray& Bytes) {
        QFile f(Path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(Bytes);
    }
};

QTEST_GUILESS_MAIN(TestCharsets)
#include "tst_charsets.moc"
