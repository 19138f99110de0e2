// The kit's rules on their own, linked against Qt Core and the rules alone: every
// button type's default reasons against every data state, with the expected state
// written out here from the rule rather than taken from the kit; the words a disabled
// button gives; and the sequence of a click (question, before, operation, after).

#include "dbbuttons/DBBtnRules.h"

#include "RuleTable.h"

#include <QTest>

#include <stdexcept>
#include <vector>

using namespace DBBtnCmn;

Q_DECLARE_METATYPE(DBBtnCmn::TDBButtonType)
Q_DECLARE_METATYPE(DBBtnCmn::TDBDataState)

namespace {

TDBDataState Situation(const QString& Name) {
    TDBDataState S;
    if (Name == "no source") return S;
    S.Linked = true;
    if (Name == "closed") return S;
    S.Active = true;
    S.CanModify = Name != "read-only";
    if (Name == "empty" || Name == "inserting into empty") S.Bof = S.Eof = S.Empty = true;
    if (Name == "first row" || Name == "read-only") S.Bof = true;
    if (Name == "last row") S.Eof = true;
    // One row: nothing before or after it, yet the table is not empty.
    if (Name == "only row") S.Bof = S.Eof = true;
    if (Name == "editing" || Name == "inserting into empty") S.Editing = true;
    return S;
}

} // namespace

class TstDBBtnRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyTypeInEveryState_data();
    void everyTypeInEveryState();
    void disabledText_data();
    void disabledText();
    void clickSequence_data();
    void clickSequence();
};

// The rule as a user of the buttons knows it, written out per type:
//  - nothing is on without open data;
//  - First and Prior are off where no row precedes the current one, Next and Last
//    where none follows it (so all four with one row or none);
//  - New (insert, append) is off on read-only data; Delete and Edit also, and when
//    there are no rows (one row is not none);
//  - Save and Cancel are on only while a row is edited or inserted, when every other
//    type's button is off;
//  - a custom button has no reasons: on whenever the data is open.
void TstDBBtnRules::everyTypeInEveryState_data() {
    QTest::addColumn<TDBButtonType>("type");
    QTest::addColumn<TDBDataState>("state");
    QTest::addColumn<bool>("enabled");
    // clang-format off
    const std::vector<std::pair<const char*, const char*>> rule{
        //                         Cu Fi Pr Ne La In Ap De Ed Po Ca Re
        {"no source",             "-  -  -  -  -  -  -  -  -  -  -  -"},
        {"closed",                "-  -  -  -  -  -  -  -  -  -  -  -"},
        {"empty",                 "+  -  -  -  -  +  +  -  -  -  -  +"},
        {"only row",              "+  -  -  -  -  +  +  +  +  -  -  +"},
        {"first row",             "+  -  -  +  +  +  +  +  +  -  -  +"},
        {"middle row",            "+  +  +  +  +  +  +  +  +  -  -  +"},
        {"last row",              "+  +  +  -  -  +  +  +  +  -  -  +"},
        {"editing",               "+  -  -  -  -  -  -  -  -  +  +  -"},
        {"inserting into empty",  "+  -  -  -  -  -  -  -  -  +  +  -"},
        {"read-only",             "+  -  -  +  +  -  -  -  -  -  -  +"},
    };
    // clang-format on
    for (const auto& [situation, marks] : rule)
        ForEachMark(marks,
                    [&, situation = situation](TDBButtonType type, const char* name, bool on) {
                        QTest::addRow("%s is %s: %s", name, on ? "on" : "off", situation)
                            << type << Situation(QString::fromLatin1(situation)) << on;
                    });
}

void TstDBBtnRules::everyTypeInEveryState() {
    QFETCH(TDBButtonType, type);
    QFETCH(TDBDataState, state);
    QFETCH(bool, enabled);
    QCOMPARE(IsEnabledBy(DBButtonDefaultDisableReasons[type], state), enabled);
    // A button disabled by its data says why; an enabled one has nothing to say.
    const QString Why =
        DisabledText(blUSEnglish, type, u"", true, DBButtonDefaultDisableReasons[type], state);
    QCOMPARE(Why.isEmpty(), enabled && state.Active);
}

void TstDBBtnRules::disabledText_data() {
    QTest::addColumn<TDBButtonLanguage>("language");
    QTest::addColumn<TDBButtonType>("type");
    QTest::addColumn<QString>("ownHint");
    QTest::addColumn<bool>("runtimeEnabled");
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("text");
    QTest::newRow("code switched it off") << blUSEnglish << nbNext << "" << false << "middle row"
                                          << "Next: disabled by the program";
    QTest::newRow("no source") << blUSEnglish << nbPost << "" << true << "no source"
                               << "Save: no data source is linked";
    QTest::newRow("closed") << blGerman << nbFirst << "" << true << "closed"
                            << "Anfang: die Daten sind nicht geöffnet";
    QTest::newRow("first row") << blUSEnglish << nbPrior << "" << true << "first row"
                               << "Prior: at the first record";
    QTest::newRow("empty said as empty") << blUSEnglish << nbFirst << "" << true << "empty"
                                         << "First: there are no records";
    QTest::newRow("one row is the first and the last, not empty")
        << blUSEnglish << nbNext << "" << true << "only row"
        << "Next: at the last record";
    QTest::newRow("own hint, short part")
        << blTraditionalChinese << nbPost << "存檔|long" << true << "middle row"
        << "存檔：目前沒有編輯中的記錄";
    QTest::newRow("custom while editing: nothing to say")
        << blUSEnglish << nbCustom << "" << true << "editing"
        << "";
}

void TstDBBtnRules::disabledText() {
    QFETCH(TDBButtonLanguage, language);
    QFETCH(TDBButtonType, type);
    QFETCH(QString, ownHint);
    QFETCH(bool, runtimeEnabled);
    QFETCH(QString, situation);
    QFETCH(QString, text);
    QCOMPARE(DisabledText(language, type, ownHint, runtimeEnabled,
                          DBButtonDefaultDisableReasons[type], Situation(situation)),
             text);
}

// What runs, in order, for a click: "Q" the question, "B" before, "O" the operation,
// "A+" / "A-" after with Error true / false; "throws" when the failure reaches the
// caller.
void TstDBBtnRules::clickSequence_data() {
    QTest::addColumn<TDBButtonType>("type");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("beforeTakesOver");
    QTest::addColumn<bool>("operationFails");
    QTest::addColumn<bool>("afterSwallows");
    QTest::addColumn<QString>("ran");
    QTest::newRow("declined: nothing runs") << nbDelete << false << false << false << false << "Q";
    QTest::newRow("done") << nbNext << true << false << false << false << "Q B O A-";
    QTest::newRow("custom: no operation")
        << nbCustom << true << false << false << false << "Q B A-";
    QTest::newRow("before takes over") << nbPost << true << true << false << false << "Q B A-";
    QTest::newRow("failure propagates")
        << nbPost << true << false << true << false << "Q B O A+ throws";
    QTest::newRow("failure swallowed") << nbPost << true << false << true << true << "Q B O A+";
}

void TstDBBtnRules::clickSequence() {
    QFETCH(TDBButtonType, type);
    QFETCH(bool, answer);
    QFETCH(bool, beforeTakesOver);
    QFETCH(bool, operationFails);
    QFETCH(bool, afterSwallows);
    QFETCH(QString, ran);
    QStringList log;
    TDBActionSteps steps;
    steps.Confirm = [&] {
        log << "Q";
        return answer;
    };
    steps.Before = [&](bool& done) {
        log << "B";
        if (beforeTakesOver) done = true;
    };
    steps.Operation = [&] {
        log << "O";
        if (operationFails) throw std::runtime_error("refused");
    };
    steps.After = [&](bool& error) {
        log << (error ? "A+" : "A-");
        if (afterSwallows) error = false;
    };
    try {
        RunDBButtonAction(type, steps);
    } catch (const std::runtime_error& e) {
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("refused"));
        log << "throws";
    }
    QCOMPARE(log.join(u' '), ran);
}

QTEST_GUILESS_MAIN(TstDBBtnRules)
#include "tst_dbbtn_rules.moc"
