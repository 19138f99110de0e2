// The button vocabulary: value names and ordinals as the stored form description
// sees them, the one-byte disable-reason set, the hint table's texts, IsDefaultHint,
// and the button data link's three callbacks on a real in-memory dataset.

#include "ButtonTestKit.h"
#include "dbbuttons/DBBtnCmn.h"

#include <QMetaEnum>
#include <QTest>

#include <functional>

Q_DECLARE_METATYPE(TDBButtonLanguage)

class TstDBBtnCmn : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void enumerationNamesInOrdinalOrder_data();
    void enumerationNamesInOrdinalOrder();
    void disableReasonSetIsOneByteBitPerOrdinal();
    void disableReasonSetReadsAndWritesByName();
    void hintTableTexts();
    void isDefaultHint_data();
    void isDefaultHint();
    void dataLinkCallbacks_data();
    void dataLinkCallbacks();
    void dataLinkWithoutCallbacksIgnoresNotifications();
};

void TstDBBtnCmn::enumerationNamesInOrdinalOrder_data() {
    QTest::addColumn<QMetaEnum>("enumeration");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("TDBButtonType")
        << QMetaEnum::fromType<TDBButtonType>()
        << QStringList{"nbCustom", "nbFirst",  "nbPrior", "nbNext", "nbLast",   "nbInsert",
                       "nbAppend", "nbDelete", "nbEdit",  "nbPost", "nbCancel", "nbRefresh"};
    QTest::newRow("TDBButtonLanguage")
        << QMetaEnum::fromType<TDBButtonLanguage>()
        << QStringList{"blUSEnglish", "blHebrew", "blPortugues", "blGerman", "blSpanish"};
    QTest::newRow("TDBBDisableReason")
        << QMetaEnum::fromType<TDBBDisableReason>()
        << QStringList{"drBOF", "drEOF", "drReadonly", "drNotEditing", "drEditing", "drEmpty"};
}

void TstDBBtnCmn::enumerationNamesInOrdinalOrder() {
    QFETCH(QMetaEnum, enumeration);
    QFETCH(QStringList, names);
    QCOMPARE(enumeration.keyCount(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        QCOMPARE(QString::fromLatin1(enumeration.key(i)), names[i]);
        QCOMPARE(enumeration.value(i), i);
    }
}

void TstDBBtnCmn::disableReasonSetIsOneByteBitPerOrdinal() {
    static_assert(sizeof(TDBBDisableReasons) == 1);
    QCOMPARE(int(DBBtnCmn::ToByte(ReasonSet({drBOF, drEditing, drEmpty}))), 49);
    for (int r = drBOF; r <= drEmpty; ++r) {
        const TDBBDisableReasons one = ReasonSet(TDBBDisableReason(r));
        QCOMPARE(int(DBBtnCmn::ToByte(one)), 1 << r);
        for (int other = drBOF; other <= drEmpty; ++other)
            QCOMPARE(Contains(one, TDBBDisableReason(other)), other == r);
    }
    QVERIFY(DBBtnCmn::IsEmpty(TDBBDisableReasons{}));
}

void TstDBBtnCmn::disableReasonSetReadsAndWritesByName() {
    const QMetaEnum e = QMetaEnum::fromType<TDBBDisableReasons>();
    QVERIFY(e.isFlag());
    bool ok = false;
    QCOMPARE(e.keysToValue("drBOF|drEditing|drEmpty", &ok), 49);
    QVERIFY(ok);
    QCOMPARE(e.valueToKeys(49), QByteArray("drBOF|drEditing|drEmpty"));
    // The published property carries the set as a flag type.
    TDBSpeedButton button;
    const QMetaObject* mo = button.metaObject();
    const QMetaProperty p = mo->property(mo->indexOfProperty("DisableReasons"));
    QVERIFY(p.isFlagType());
    QVERIFY(p.write(&button, QVariant::fromValue(ReasonSet({drEOF, drEmpty}))));
    QCOMPARE(button.DisableReasons(), ReasonSet({drEOF, drEmpty}));
}

void TstDBBtnCmn::hintTableTexts() {
    for (int l = 0; l < DBButtonLanguageCount; ++l) {
        QVERIFY(DBButtonHints[l][nbCustom].isEmpty());
        for (int t = nbFirst; t < DBButtonTypeCount; ++t) {
            QVERIFY2(!DBButtonHints[l][t].isEmpty() && DBButtonHints[l][t].size() <= 15,
                     qPrintable(DBButtonHints[l][t].toString()));
        }
        QCOMPARE(DBButtonHints[l][nbAppend], DBButtonHints[l][nbInsert]);
    }
    // The texts are held as Unicode: the Hebrew row is Hebrew letters, the umlauts are
    // single characters.
    for (int t = nbFirst; t < DBButtonTypeCount; ++t)
        for (QChar c : DBButtonHints[blHebrew][t])
            QVERIFY2(c.unicode() >= 0x05D0 && c.unicode() <= 0x05EA,
                     qPrintable(DBButtonHints[blHebrew][t].toString()));
    QCOMPARE(DBButtonHints[blHebrew][nbFirst],
             QStringView(u"\u05E8\u05D0\u05E9\u05D5\u05E0\u05D4"));
    QCOMPARE(DBButtonHints[blGerman][nbPrior], QStringView(u"Zur\u00FCck"));
    QCOMPARE(DBButtonHints[blGerman][nbEdit], QStringView(u"\u00C4ndern"));
    QCOMPARE(DBButtonHints[blPortugues][nbLast], QStringView(u"\u00DAltimo"));
}

void TstDBBtnCmn::isDefaultHint_data() {
    QTest::addColumn<QString>("hint");
    QTest::addColumn<TDBButtonLanguage>("language");
    QTest::addColumn<bool>("expected");
    for (int l = 0; l < DBButtonLanguageCount; ++l) {
        const QString lang = QString::fromLatin1(QMetaEnum::fromType<TDBButtonLanguage>().key(l));
        QTest::newRow(qPrintable("empty text, " + lang))
            << QString() << TDBButtonLanguage(l) << true;
        QTest::newRow(qPrintable("lower-case next, " + lang))
            << QStringLiteral("next") << TDBButtonLanguage(l) << false;
    }
    QTest::newRow("Next in English") << QStringLiteral("Next") << blUSEnglish << true;
    QTest::newRow("Next in German") << QStringLiteral("Next") << blGerman << false;
    QTest::newRow("Vor in German") << QStringLiteral("Vor") << blGerman << true;
    QTest::newRow("Hebrew next in Hebrew") << QStringLiteral("הבאה") << blHebrew << true;
    QTest::newRow("Anterior in Spanish and Portuguese")
        << QStringLiteral("Anterior") << blSpanish << true;
    QTest::newRow("user hint") << QStringLiteral("Save the category") << blUSEnglish << false;
    QTest::newRow("default with a trailing space")
        << QStringLiteral("Save ") << blUSEnglish << false;
}

void TstDBBtnCmn::isDefaultHint() {
    QFETCH(QString, hint);
    QFETCH(TDBButtonLanguage, language);
    QFETCH(bool, expected);
    QCOMPARE(IsDefaultHint(hint, language), expected);
}

void TstDBBtnCmn::dataLinkCallbacks_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("active");
    QTest::addColumn<int>("editing");
    QTest::addColumn<bool>("dataSetChanged");
    QTest::newRow("move to the next row: dataset only") << "Next" << 0 << 0 << true;
    QTest::newRow("move to the last row: dataset only") << "Last" << 0 << 0 << true;
    QTest::newRow("edit: editing") << "Edit" << 0 << 1 << false;
    QTest::newRow("close: active") << "Close" << 1 << 0 << false;
    QTest::newRow("a move that goes nowhere: nothing") << "Prior" << 0 << 0 << false;
}

void TstDBBtnCmn::dataLinkCallbacks() {
    QFETCH(QString, operation);
    QFETCH(int, active);
    QFETCH(int, editing);
    QFETCH(bool, dataSetChanged);
    TButtonBench bench;
    TDBBtnDataLink link;
    int a = 0, e = 0, d = 0;
    link.OnActiveChanged = [&] { ++a; };
    link.OnEditingChanged = [&] { ++e; };
    link.OnDataSetChanged = [&] { ++d; };
    link.SetDataSource(bench.ds);
    QCOMPARE(a, 1); // linking to an open dataset makes it active
    a = e = d = 0;
    const std::map<QString, std::function<void()>> ops{
        {"Next", [&] { bench.cds->Next(); }},
        {"Last", [&] { bench.cds->Last(); }},
        {"Edit", [&] { bench.cds->Edit(); }},
        {"Close", [&] { bench.cds->Close(); }},
        {"Prior",
         [&] {
             bench.cds->Prior();
             bench.cds->Prior();
         }},
    };
    if (operation == "Prior") bench.cds->Prior(); // on the first row already: Bof is set now
    a = e = d = 0;
    ops.at(operation)();
    QCOMPARE(a, active);
    QCOMPARE(e, editing);
    QCOMPARE(d > 0, dataSetChanged);
}

void TstDBBtnCmn::dataLinkWithoutCallbacksIgnoresNotifications() {
    TButtonBench bench;
    TDBBtnDataLink link;
    link.SetDataSource(bench.ds);
    bench.cds->Next();
    bench.cds->Edit();
    bench.cds->Cancel();
    bench.cds->Close();
    QVERIFY(!link.Active());
    bench.cds->CreateDataSet();
    QVERIFY(link.Active());
}

QTEST_MAIN(TstDBBtnCmn)
#include "tst_dbbtncmn.moc"
