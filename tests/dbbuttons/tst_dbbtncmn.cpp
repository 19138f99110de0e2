// The button vocabulary: value names and ordinals as the stored form description
// sees them, the one-byte disable-reason set, every entry of the tables indexed by
// type and of the hint table against copies written out here, IsDefaultHint and the
// default language refusing languages the tables have no row for, and the button
// data link's three callbacks on a real in-memory dataset.

#include "ButtonTestKit.h"
#include "dbbuttons/DBBtnCmn.h"

#include <QMetaEnum>
#include <QTest>

#include <functional>
#include <map>
#include <stdexcept>

// Checks constant tables and free functions directly, then checks that live buttons and a live
// data link behave as those tables say. Functions ending in _data supply rows of input and
// expected values, and the test of the same name fetches one row per run. Tests that need a
// dataset build a fresh TButtonBench, operate on its dataset and read the result from the button
// or link. DefaultDBButtonLanguage is shared by the whole process, so tests that change it put it
// back to blUSEnglish before the next one builds a button.
Q_DECLARE_METATYPE(TDBButtonLanguage)
Q_DECLARE_METATYPE(TDBButtonType)

class TstDBBtnCmn : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test finds these slots by name: a slot ending in _data is not run as a test but fills the
    // table for the slot without the suffix. Renaming one of a pair means renaming the other, or
    // QFETCH finds no data.
    void enumerationNamesInOrdinalOrder_data();
    void enumerationNamesInOrdinalOrder();
    void disableReasonSetIsOneByteBitPerOrdinal();
    void disableReasonSetReadsAndWritesByName();
    void hintTableTexts();
    void typeTables_data();
    void typeTables();
    void hintTable_data();
    void hintTable();
    void languageOutsideTheTablesIsRefused_data();
    void languageOutsideTheTablesIsRefused();
    void disabledWhy_data();
    void disabledWhy();
    void disabledButtonSaysWhy_data();
    void disabledButtonSaysWhy();
    void chineseButtons_data();
    void chineseButtons();
    void offCauseTable();
    void deleteQuestionTable();
    void isDefaultHint_data();
    void isDefaultHint();
    void dataLinkCallbacks_data();
    void dataLinkCallbacks();
    void dataLinkWithoutCallbacksIgnoresNotifications();
};

// The names are listed in declaration order, because the test uses a name's position in the list
// as its expected ordinal.
void TstDBBtnCmn::enumerationNamesInOrdinalOrder_data() {
    QTest::addColumn<QMetaEnum>("enumeration");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("TDBButtonType")
        << QMetaEnum::fromType<TDBButtonType>()
        << QStringList{"nbCustom", "nbFirst",  "nbPrior", "nbNext", "nbLast",   "nbInsert",
                       "nbAppend", "nbDelete", "nbEdit",  "nbPost", "nbCancel", "nbRefresh"};
    QTest::newRow("TDBButtonLanguage")
        << QMetaEnum::fromType<TDBButtonLanguage>()
        << QStringList{"blUSEnglish", "blHebrew",  "blPortugues",
                       "blGerman",    "blSpanish", "blTraditionalChinese"};
    QTest::newRow("TDBBDisableReason")
        << QMetaEnum::fromType<TDBBDisableReason>()
        << QStringList{"drBOF", "drEOF", "drReadonly", "drNotEditing", "drEditing", "drEmpty"};
    QTest::newRow("TDBBOffCause") << QMetaEnum::fromType<TDBBOffCause>()
                                  << QStringList{"ocNoDataSource", "ocClosed", "ocByCode"};
}

void TstDBBtnCmn::enumerationNamesInOrdinalOrder() {
    QFETCH(QMetaEnum, enumeration);
    QFETCH(QStringList, names);
    // The counts are compared first, so a value added to an enumeration fails here even though the
    // loop would only walk the names in the list.
    QCOMPARE(enumeration.keyCount(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        QCOMPARE(QString::fromLatin1(enumeration.key(i)), names[i]);
        // Index and value must agree, so the ordinals run from 0 without gaps. The tables indexed
        // by type and language rely on this, as do the loops in this file that cast an int to an
        // enumeration value.
        QCOMPARE(enumeration.value(i), i);
    }
}

void TstDBBtnCmn::disableReasonSetIsOneByteBitPerOrdinal() {
    static_assert(sizeof(TDBBDisableReasons) == 1);
    // drBOF, drEditing and drEmpty have ordinals 0, 4 and 5, so the byte is 1 + 16 + 32 = 49.
    QCOMPARE(int(DBBtnCmn::ToByte(ReasonSet({drBOF, drEditing, drEmpty}))), 49);
    for (int r = drBOF; r <= drEmpty; ++r) {
        const TDBBDisableReasons one = ReasonSet(TDBBDisableReason(r));
        QCOMPARE(int(DBBtnCmn::ToByte(one)), 1 << r);
        // The inner loop checks the other five reasons as well, so a set made from one reason
        // holds that reason and nothing else.
        for (int other = drBOF; other <= drEmpty; ++other)
            QCOMPARE(Contains(one, TDBBDisableReason(other)), other == r);
    }
    QVERIFY(DBBtnCmn::IsEmpty(TDBBDisableReasons{}));
}

void TstDBBtnCmn::disableReasonSetReadsAndWritesByName() {
    // This is the flag enumeration, whose keys carry bit values, not the ordinals that
    // TDBBDisableReason has under the same names. With ordinals the text below would give 0 | 4 |
    // 5 = 5 instead of 49.
    const QMetaEnum e = QMetaEnum::fromType<TDBBDisableReasons>();
    QVERIFY(e.isFlag());
    bool ok = false;
    // keysToValue splits at the bar and combines the bits; ok turns false if a name is unknown,
    // which the value alone would not reveal.
    QCOMPARE(e.keysToValue("drBOF|drEditing|drEmpty", &ok), 49);
    QVERIFY(ok);
    // The way back lists the names from the lowest bit up, so a set written out as text reads the
    // same however it was put together.
    QCOMPARE(e.valueToKeys(49), QByteArray("drBOF|drEditing|drEmpty"));
    // The published property carries the set as a flag type.
    TDBSpeedButton button;
    const QMetaObject* mo = button.metaObject();
    const QMetaProperty p = mo->property(mo->indexOfProperty("DisableReasons"));
    QVERIFY(p.isFlagType());
    // Writing goes through the property system, as a form loader would do it, and the getter then
    // confirms that the value reached the button.
    QVERIFY(p.write(&button, QVariant::fromValue(ReasonSet({drEOF, drEmpty}))));
    QCOMPARE(button.DisableReasons(), ReasonSet({drEOF, drEmpty}));
}

void TstDBBtnCmn::hintTableTexts() {
    for (int l = 0; l < DBButtonLanguageCount; ++l) {
        // A custom button has no default text in any language, which is why the loop below starts
        // at nbFirst.
        QVERIFY(DBButtonHints[l][nbCustom].isEmpty());
        for (int t = nbFirst; t < DBButtonTypeCount; ++t) {
            QVERIFY2(!DBButtonHints[l][t].isEmpty() && DBButtonHints[l][t].size() <= 15,
                     qPrintable(DBButtonHints[l][t].toString()));
        }
        // Insert and append show the same word, so a hint text alone cannot tell the two types
        // apart.
        QCOMPARE(DBButtonHints[l][nbAppend], DBButtonHints[l][nbInsert]);
    }
    // The texts are held as Unicode: the Hebrew row is Hebrew letters, the umlauts are
    // single characters.
    for (int t = nbFirst; t < DBButtonTypeCount; ++t)
        for (QChar c : DBButtonHints[blHebrew][t])
            QVERIFY2(c.unicode() >= 0x05D0 && c.unicode() <= 0x05EA,
                     qPrintable(DBButtonHints[blHebrew][t].toString()));
    // These spot checks use escapes, so they hold even if the source file is read in the wrong
    // encoding, which would spoil plain literals.
    QCOMPARE(DBButtonHints[blHebrew][nbFirst],
             QStringView(u"\u05E8\u05D0\u05E9\u05D5\u05E0\u05D4"));
    QCOMPARE(DBButtonHints[blGerman][nbPrior], QStringView(u"Zur\u00FCck"));
    QCOMPARE(DBButtonHints[blGerman][nbEdit], QStringView(u"\u00C4ndern"));
    QCOMPARE(DBButtonHints[blPortugues][nbLast], QStringView(u"\u00DAltimo"));
}

namespace {

// valueToKey gives a null pointer for a value without a name, and fromLatin1 turns that into an
// empty string.
QString NameOf(TDBButtonType Type) {
    return QString::fromLatin1(QMetaEnum::fromType<TDBButtonType>().valueToKey(Type));
}

QString NameOf(TDBButtonLanguage Language) {
    return QString::fromLatin1(QMetaEnum::fromType<TDBButtonLanguage>().valueToKey(Language));
}

// The reasons of a set by name, in ordinal order.
QStringList ReasonNames(TDBBDisableReasons Set) {
    QStringList names;
    const QMetaEnum e = QMetaEnum::fromType<TDBBDisableReason>();
    // Walking the ordinals instead of the set's history gives one fixed order, so expected lists
    // must name their reasons in ordinal order too.
    for (int r = drBOF; r <= drEmpty; ++r)
        if (Contains(Set, TDBBDisableReason(r))) names << QString::fromLatin1(e.valueToKey(r));
    return names;
}

} // namespace

// Each row is one line of the button's table of types: automatic-name suffix, glyph
// name, auto-repeat, default disable reasons (nbCustom: none, its set stays as it is).
void TstDBBtnCmn::typeTables_data() {
    // An enumeration can be a column type here because the Q_DECLARE_METATYPE lines at the top
    // make it known to QVariant.
    QTest::addColumn<TDBButtonType>("type");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("glyph");
    QTest::addColumn<bool>("autoRepeat");
    QTest::addColumn<QStringList>("reasons");
    const QStringList none;
    // The two moves back share one set and the two moves on share the other; they differ only in
    // which end of the data stops them.
    const QStringList moveBack{"drBOF", "drEditing", "drEmpty"};
    const QStringList moveOn{"drEOF", "drEditing", "drEmpty"};
    const QStringList add{"drReadonly", "drEditing"};
    const QStringList change{"drReadonly", "drEditing", "drEmpty"};
    // Saving and cancelling are the reverse of the other types: they are stopped when nothing is
    // being edited, not while something is.
    const QStringList edited{"drNotEditing"};
    QTest::newRow("nbCustom") << nbCustom << ""
                              << "" << false << none;
    QTest::newRow("nbFirst") << nbFirst << "First"
                             << "FIRST" << false << moveBack;
    // Only prior and next repeat while held down. First and last reach their goal with one click,
    // so their rows say false.
    QTest::newRow("nbPrior") << nbPrior << "Prior"
                             << "PRIOR" << true << moveBack;
    QTest::newRow("nbNext") << nbNext << "Next"
                            << "NEXT" << true << moveOn;
    QTest::newRow("nbLast") << nbLast << "Last"
                            << "LAST" << false << moveOn;
    // The suffix and the glyph name are separate columns and need not match: insert is named New
    // but draws INSERT.
    QTest::newRow("nbInsert") << nbInsert << "New"
                              << "INSERT" << false << add;
    // Append has its own name suffix but shares the INSERT glyph and the reasons of insert.
    QTest::newRow("nbAppend") << nbAppend << "Append"
                              << "INSERT" << false << add;
    QTest::newRow("nbDelete") << nbDelete << "Delete"
                              << "DELETE" << false << change;
    QTest::newRow("nbEdit") << nbEdit << "Edit"
                            << "EDIT" << false << change;
    QTest::newRow("nbPost") << nbPost << "Save"
                            << "POST" << false << edited;
    QTest::newRow("nbCancel") << nbCancel << "Cancel"
                              << "CANCEL" << false << edited;
    QTest::newRow("nbRefresh") << nbRefresh << "Refresh"
                               << "REFRESH" << false << QStringList{"drEditing"};
}

void TstDBBtnCmn::typeTables() {
    QFETCH(TDBButtonType, type);
    QFETCH(QString, suffix);
    QFETCH(QString, glyph);
    QFETCH(bool, autoRepeat);
    QFETCH(QStringList, reasons);
    QCOMPARE(DBButtonNameSuffixes[type].toString(), suffix);
    QCOMPARE(DBButtonGlyphNames[type].toString(), glyph);
    QCOMPARE(DBButtonAutoRepeat[type], autoRepeat);
    QCOMPARE(ReasonNames(DBButtonDefaultDisableReasons[type]), reasons);
    // And what a live button of that type takes from them.
    TDBSpeedButton button;
    // The set is seeded with drBOF before the type is chosen, so the two outcomes can be told
    // apart. A post button must end with drNotEditing alone, its seed replaced, while a custom
    // button must still hold drBOF.
    button.SetDisableReasons(ReasonSet(drBOF));
    button.SetDataButtonType(type);
    QCOMPARE(ReasonNames(button.DisableReasons()),
             type == nbCustom ? QStringList{"drBOF"} : reasons);
}

// Each row is one cell of the hint table: the type's default hint in one language.
void TstDBBtnCmn::hintTable_data() {
    QTest::addColumn<TDBButtonLanguage>("language");
    QTest::addColumn<TDBButtonType>("type");
    QTest::addColumn<QString>("hint");
    // Rows by type, columns by language: English, Hebrew, Portuguese, German, Spanish,
    // Traditional Chinese.
    const std::map<TDBButtonType, QStringList> table{
        {nbCustom, {"", "", "", "", "", ""}},
        {nbFirst, {"First", "ראשונה", "Primeiro", "Anfang", "Primero", "首筆"}},
        {nbPrior, {"Prior", "הקודמת", "Anterior", "Zurück", "Anterior", "前筆"}},
        {nbNext, {"Next", "הבאה", "Próximo", "Vor", "Siguiente", "次筆"}},
        {nbLast, {"Last", "האחרונה", "Último", "Ende", "Último", "末筆"}},
        {nbInsert, {"New", "חדשה", "Insere", "Neu", "Insertar", "新增"}},
        {nbAppend, {"New", "חדשה", "Insere", "Neu", "Insertar", "新增"}},
        {nbDelete, {"Delete", "מחיקה", "Exclui", "Löschen", "Borrar", "刪除"}},
        {nbEdit, {"Edit", "עריכה", "Edita", "Ändern", "Editar", "修改"}},
        {nbPost, {"Save", "שמירה", "Salva", "Sichern", "Guardar", "儲存"}},
        {nbCancel, {"Cancel", "ביטול", "Cancela", "Abbrechen", "Cancelar", "還原"}},
        {nbRefresh, {"Refresh", "רענון", "Atualiza", "Aktualisieren", "Actualizar", "重新整理"}},
    };
    // A type entered twice would be dropped by the map and a forgotten one would be absent; both
    // leave the size short of the type count and stop here.
    QCOMPARE(int(table.size()), DBButtonTypeCount);
    for (const auto& [type, hints] : table)
        for (int l = 0; l < DBButtonLanguageCount; ++l)
            QTest::newRow(qPrintable(NameOf(type) + ", " + NameOf(TDBButtonLanguage(l))))
                << TDBButtonLanguage(l) << type << hints.at(l);
}

void TstDBBtnCmn::hintTable() {
    QFETCH(TDBButtonLanguage, language);
    QFETCH(TDBButtonType, type);
    QFETCH(QString, hint);
    QCOMPARE(DBButtonHints[language][type].toString(), hint);
    // Holds for the custom row as well, since empty text counts as a default hint in each
    // language.
    QVERIFY(IsDefaultHint(hint, language));
    // A live button of that type and language shows it.
    DefaultDBButtonLanguage = language;
    // Built after the default language is set, because the button takes its language from that
    // default; setting it afterwards would not test the same path.
    TDBSpeedButton button;
    button.SetDataButtonType(type);
    QCOMPARE(button.Hint(), hint);
    // Restored so that buttons made by later tests start in English again.
    DefaultDBButtonLanguage = blUSEnglish;
}

void TstDBBtnCmn::languageOutsideTheTablesIsRefused_data() {
    // Passed as a plain int and cast in the test, since none of these values has a name. The six
    // languages have ordinals 0 to 5, so 6 is the first value past them and 7 is the largest that
    // the three bits needed for 5 can hold.
    QTest::addColumn<int>("value");
    QTest::newRow("one past the last") << 6;
    QTest::newRow("at the top of its bit width") << 7;
    QTest::newRow("negative") << -1;
}

void TstDBBtnCmn::languageOutsideTheTablesIsRefused() {
    QFETCH(int, value);
    const auto language = TDBButtonLanguage(value);
    // Empty text is a default hint in all six languages, so an answer could be given without
    // looking at the table. The throw shows that the language is checked even then.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, IsDefaultHint(QString(), language));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, IsDefaultHint(QStringLiteral("Next"), language));
    // German is set first so that a refused assignment can be told from one that falls back to
    // English or to the first language.
    DefaultDBButtonLanguage = blGerman;
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, DefaultDBButtonLanguage = language);
    // The cast reads the language out of the default, which is an object that checks what is
    // assigned to it rather than a bare enumeration value.
    QCOMPARE(TDBButtonLanguage(DefaultDBButtonLanguage), blGerman);
    // So a button made now starts in a language the table has a row for.
    TDBSpeedButton button;
    button.SetDataButtonType(nbNext);
    QCOMPARE(button.Hint(), QStringLiteral("Vor"));
    DefaultDBButtonLanguage = blUSEnglish;
}

void TstDBBtnCmn::isDefaultHint_data() {
    QTest::addColumn<QString>("hint");
    QTest::addColumn<TDBButtonLanguage>("language");
    QTest::addColumn<bool>("expected");
    for (int l = 0; l < DBButtonLanguageCount; ++l) {
        // key takes an index, not a value; it fits here because the ordinals have no gaps, as the
        // enumeration test checks.
        const QString lang = QString::fromLatin1(QMetaEnum::fromType<TDBButtonLanguage>().key(l));
        QTest::newRow(qPrintable("empty text, " + lang))
            << QString() << TDBButtonLanguage(l) << true;
        // The comparison is case-sensitive: next differs from the English Next and is therefore a
        // user's own text.
        QTest::newRow(qPrintable("lower-case next, " + lang))
            << QStringLiteral("next") << TDBButtonLanguage(l) << false;
    }
    QTest::newRow("Next in English") << QStringLiteral("Next") << blUSEnglish << true;
    // The question is asked of one language at a time. Next is a default in English, but the
    // German row has Vor, so in German it counts as a text of the user's own.
    QTest::newRow("Next in German") << QStringLiteral("Next") << blGerman << false;
    QTest::newRow("Vor in German") << QStringLiteral("Vor") << blGerman << true;
    QTest::newRow("Hebrew next in Hebrew") << QStringLiteral("הבאה") << blHebrew << true;
    // Spanish and Portuguese share this word; the row asks for Spanish, and the hint table test
    // covers both.
    QTest::newRow("Anterior in Spanish and Portuguese")
        << QStringLiteral("Anterior") << blSpanish << true;
    QTest::newRow("user hint") << QStringLiteral("Save the category") << blUSEnglish << false;
    // Texts are compared whole, without trimming, so one added space makes a default hint a custom
    // one.
    QTest::newRow("default with a trailing space")
        << QStringLiteral("Save ") << blUSEnglish << false;
}

void TstDBBtnCmn::isDefaultHint() {
    QFETCH(QString, hint);
    QFETCH(TDBButtonLanguage, language);
    QFETCH(bool, expected);
    QCOMPARE(IsDefaultHint(hint, language), expected);
}

// Active and editing notifications are counted exactly, but for dataset changes only whether one
// came at all is stated, because a single move may raise several.
void TstDBBtnCmn::dataLinkCallbacks_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("active");
    QTest::addColumn<int>("editing");
    QTest::addColumn<bool>("dataSetChanged");
    QTest::newRow("move to the next row: dataset only") << "Next" << 0 << 0 << true;
    QTest::newRow("move to the last row: dataset only") << "Last" << 0 << 0 << true;
    QTest::newRow("edit: editing") << "Edit" << 0 << 1 << false;
    QTest::newRow("close: active") << "Close" << 1 << 0 << false;
    // Once the first row is reached and Bof is set, a further Prior changes nothing, so no
    // callback may run.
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
    // The callbacks are attached before the data source, so the notification raised by linking is
    // counted too.
    link.OnActiveChanged = [&] { ++a; };
    link.OnEditingChanged = [&] { ++e; };
    link.OnDataSetChanged = [&] { ++d; };
    link.SetDataSource(bench.ds);
    QCOMPARE(a, 1); // linking to an open dataset makes it active
    a = e = d = 0;
    // The rows name an operation as text and this map turns it into a call on the bench's dataset.
    // A misspelt name makes at throw instead of passing silently.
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
    // Cleared again after the preparing move, which may itself have raised notifications that do
    // not belong to the operation under test.
    a = e = d = 0;
    ops.at(operation)();
    QCOMPARE(a, active);
    QCOMPARE(e, editing);
    // Checks only for zero or more than zero, so the test does not depend on how many
    // notifications one move takes.
    QCOMPARE(d > 0, dataSetChanged);
}

void TstDBBtnCmn::dataLinkWithoutCallbacksIgnoresNotifications() {
    TButtonBench bench;
    TDBBtnDataLink link;
    // None of the three callbacks is assigned, so each notification below has to be passed over
    // without a call.
    link.SetDataSource(bench.ds);
    // These four steps lead through all three kinds of notification: a move, the start and end of
    // an edit, and the closing of the dataset.
    bench.cds->Next();
    bench.cds->Edit();
    bench.cds->Cancel();
    bench.cds->Close();
    // The link still follows the dataset's state without callbacks: inactive after Close, and
    // active once CreateDataSet opens it again.
    QVERIFY(!link.Active());
    bench.cds->CreateDataSet();
    QVERIFY(link.Active());
}

void TstDBBtnCmn::disabledWhy_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("type");
    // The reasons are given as a list of ordinals, not as a set, so a row can name them in an
    // order other than the one expected in the text.
    QTest::addColumn<QList<int>>("holding");
    QTest::addColumn<QString>("why");
    // Each reason's words in each language, written out here on their own.
    const char* words[DBButtonLanguageCount][6] = {
        {"at the first record", "at the last record", "the data cannot be changed",
         "nothing is being edited", "a record is being edited", "there are no records"},
        {"ברשומה הראשונה", "ברשומה האחרונה", "לא ניתן לשנות את הנתונים", "אין עריכה פעילה",
         "רשומה נמצאת בעריכה", "אין רשומות"},
        {"no primeiro registro", "no último registro", "os dados não podem ser alterados",
         "nada está sendo editado", "um registro está sendo editado", "não há registros"},
        {"am ersten Datensatz", "am letzten Datensatz", "die Daten können nicht geändert werden",
         "es wird nichts bearbeitet", "ein Datensatz wird bearbeitet", "keine Datensätze"},
        {"en el primer registro", "en el último registro", "los datos no se pueden modificar",
         "no se está editando nada", "se está editando un registro", "no hay registros"},
        {"已是第一筆記錄", "已是最後一筆記錄", "資料無法修改", "目前沒有編輯中的記錄",
         "記錄正在編輯中", "沒有任何記錄"},
    };
    // The save button's hint in each language, in language order; it starts the expected text in
    // the generated rows.
    const char* save[DBButtonLanguageCount] = {"Save",    "שמירה",   "Salva",
                                               "Sichern", "Guardar", "儲存"};
    // Chinese puts a full-width colon between the hint and the reason, without a space.
    const char* colon[DBButtonLanguageCount] = {": ", ": ", ": ", ": ", ": ", "："};
    // Used only to label the rows; the position in the array is the reason's ordinal.
    const char* reasons[] = {"drBOF",        "drEOF",     "drReadonly",
                             "drNotEditing", "drEditing", "drEmpty"};
    // Makes 36 rows, one per language and reason. For German and drEditing the expected text is
    // Sichern, a colon and a space, then ein Datensatz wird bearbeitet.
    for (int l = 0; l < DBButtonLanguageCount; ++l)
        for (int r = 0; r < 6; ++r)
            QTest::addRow("%s, %s", QMetaEnum::fromType<TDBButtonLanguage>().valueToKey(l),
                          reasons[r])
                << l << int(nbPost) << QList<int>{r}
                << QString::fromUtf8(save[l]) + QString::fromUtf8(colon[l]) +
                       QString::fromUtf8(words[l][r]);
    // The reasons are passed as drEditing, drReadonly, but their ordinals are 4 and 2, so the
    // read-only words must come first, with a semicolon between the two.
    QTest::newRow("two reasons, in reason order")
        << int(blUSEnglish) << int(nbDelete) << QList<int>{drEditing, drReadonly}
        << "Delete: the data cannot be changed; a record is being edited";
    // In Chinese the separator between reasons is full-width too, again without a space.
    QTest::newRow("two reasons in Chinese")
        << int(blTraditionalChinese) << int(nbDelete) << QList<int>{drEditing, drReadonly}
        << "刪除：資料無法修改；記錄正在編輯中";
    // On an empty table both flags are set: "at the first record" would contradict
    // "there are no records".
    QTest::newRow("empty table: no records, not at the first")
        << int(blUSEnglish) << int(nbFirst) << QList<int>{drEmpty, drBOF}
        << "First: there are no records";
    // drEOF is dropped because drEmpty is present, while drEditing stays. The two that remain
    // follow their ordinals, 4 before 5, whatever the order in the list.
    QTest::newRow("empty table: no records, not at the last, in Chinese")
        << int(blTraditionalChinese) << int(nbLast) << QList<int>{drEOF, drEmpty, drEditing}
        << "末筆：記錄正在編輯中；沒有任何記錄";
    // A custom button has no default hint to put in front, so the colon must go as well.
    QTest::newRow("a custom button: the words alone")
        << int(blGerman) << int(nbCustom) << QList<int>{drEditing}
        << "ein Datensatz wird bearbeitet";
    // With an empty set the result is an empty string, not the hint with a colon and nothing after
    // it.
    QTest::newRow("no reason: nothing to say")
        << int(blUSEnglish) << int(nbPost) << QList<int>{} << QString();
}

void TstDBBtnCmn::disabledWhy() {
    QFETCH(int, language);
    QFETCH(int, type);
    QFETCH(QList<int>, holding);
    QFETCH(QString, why);
    // Combining the reasons into a set discards the order of the list, so the order in the text
    // can come only from DisabledWhy.
    TDBBDisableReasons set{};
    for (int r : holding)
        set = set | TDBBDisableReason(r);
    QCOMPARE(DisabledWhy(TDBButtonLanguage(language), TDBButtonType(type), set), why);
}

void TstDBBtnCmn::disabledButtonSaysWhy_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("showHint");
    QTest::newRow("English, hints shown") << int(blUSEnglish) << true;
    // The row with hints switched off shows that the reason does not depend on ShowHint, and that
    // the tool tip becomes empty again once the button is enabled.
    QTest::newRow("German, hints not shown") << int(blGerman) << false;
    QTest::newRow("Traditional Chinese, hints shown") << int(blTraditionalChinese) << true;
}

// A save button on a browsing dataset is disabled: its tool tip says why, in its
// language, whether or not it shows its hint; enabled again, it shows its hint (or
// nothing) as before.
void TstDBBtnCmn::disabledButtonSaysWhy() {
    QFETCH(int, language);
    QFETCH(bool, showHint);
    TButtonBench bench(3);
    TDBSpeedButton* save = bench.Button(nbPost);
    // The language is set on this one button after it was made, so its texts must change without
    // the default language being involved.
    save->SetLanguage(TDBButtonLanguage(language));
    save->SetShowHint(showHint);
    QVERIFY(!save->Enabled());
    // The operator turns the single reason into a set. The expected text comes from DisabledWhy,
    // whose wording has its own test, so this one checks only that the button passes on the right
    // language, type and reason.
    const QString why =
        DisabledWhy(TDBButtonLanguage(language), nbPost, TDBBDisableReasons{} | drNotEditing);
    QCOMPARE(save->DisabledHint(), why);
    QCOMPARE(save->Widget()->toolTip(), why);
    // Editing removes the one reason that held the save button back, so it must become enabled and
    // lose its disabled text at once.
    bench.cds->Edit();
    QVERIFY(save->Enabled());
    QCOMPARE(save->DisabledHint(), QString());
    QCOMPARE(save->Widget()->toolTip(),
             showHint ? DBButtonHints[language][nbPost].toString() : QString());
}

// Every type in Traditional Chinese: a live button takes the Chinese hint, and,
// disabled, says why in Chinese after it.
void TstDBBtnCmn::chineseButtons_data() {
    QTest::addColumn<TDBButtonType>("type");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("why");
    // On a closed dataset the text is an off cause rather than a disable reason, and with no hint
    // for a custom type it stands without a colon.
    QTest::newRow("custom, closed") << nbCustom << ""
                                    << "closed"
                                    << "資料尚未開啟";
    QTest::newRow("first, on the first row") << nbFirst << "首筆"
                                             << "first row"
                                             << "首筆：已是第一筆記錄";
    QTest::newRow("prior, on the first row") << nbPrior << "前筆"
                                             << "first row"
                                             << "前筆：已是第一筆記錄";
    QTest::newRow("next, on the last row") << nbNext << "次筆"
                                           << "last row"
                                           << "次筆：已是最後一筆記錄";
    QTest::newRow("last, on the last row") << nbLast << "末筆"
                                           << "last row"
                                           << "末筆：已是最後一筆記錄";
    QTest::newRow("insert, while editing") << nbInsert << "新增"
                                           << "editing"
                                           << "新增：記錄正在編輯中";
    QTest::newRow("append, read-only") << nbAppend << "新增"
                                       << "read-only"
                                       << "新增：資料無法修改";
    // The text names only the missing records, as drBOF and drEOF are not among the reasons for
    // delete.
    QTest::newRow("delete, empty") << nbDelete << "刪除"
                                   << "empty"
                                   << "刪除：沒有任何記錄";
    QTest::newRow("edit, while editing") << nbEdit << "修改"
                                         << "editing"
                                         << "修改：記錄正在編輯中";
    QTest::newRow("post, browsing") << nbPost << "儲存"
                                    << "browsing"
                                    << "儲存：目前沒有編輯中的記錄";
    QTest::newRow("cancel, browsing") << nbCancel << "還原"
                                      << "browsing"
                                      << "還原：目前沒有編輯中的記錄";
    QTest::newRow("refresh, while editing") << nbRefresh << "重新整理"
                                            << "editing"
                                            << "重新整理：記錄正在編輯中";
}

void TstDBBtnCmn::chineseButtons() {
    QFETCH(TDBButtonType, type);
    QFETCH(QString, hint);
    QFETCH(QString, situation);
    QFETCH(QString, why);
    // Three rows leave a middle one, so that the browsing step can stand on neither end; only the
    // empty situation needs a bench without rows.
    TButtonBench bench(situation == "empty" ? 0 : 3);
    if (situation == "read-only") bench.cds->SetReadOnly(true); // no notification: before linking
    DefaultDBButtonLanguage = blTraditionalChinese;
    TDBSpeedButton* b = bench.Button(type);
    // Set back before anything is checked, so the checks show that the button keeps the language
    // it started with and does not follow the default later.
    DefaultDBButtonLanguage = blUSEnglish;
    QCOMPARE(b->Language(), blTraditionalChinese);
    QCOMPARE(b->Hint(), hint);
    b->SetShowHint(true);
    // Brings the dataset into the named situation. The read-only and empty steps do nothing
    // because those states were set up before the button was linked.
    const std::map<QString, std::function<void()>> steps{
        {"closed", [&] { bench.cds->Close(); }},
        {"first row", [&] { bench.cds->First(); }},
        {"last row", [&] { bench.cds->Last(); }},
        {"editing", [&] { bench.cds->Edit(); }},
        {"read-only", [] {}},
        {"empty", [] {}},
        {"browsing", [&] { bench.cds->Next(); }},
    };
    // Runs after the button exists, so the button has to react to the change and not merely start
    // out in the right state.
    steps.at(situation)();
    QVERIFY(!b->Enabled());
    QCOMPARE(b->DisabledHint(), why);
    QCOMPARE(b->Widget()->toolTip(), why);
}

// The off causes' words, each language's row written out here.
void TstDBBtnCmn::offCauseTable() {
    // Rows follow the language ordinals and columns the causes: no data source, closed, switched
    // off by code.
    const std::vector<QStringList> words{
        {"no data source is linked", "the data is not open", "disabled by the program"},
        {"לא מקושר מקור נתונים", "הנתונים אינם פתוחים", "הושבת על ידי התוכנית"},
        {"nenhuma fonte de dados vinculada", "os dados não estão abertos",
         "desativado pelo programa"},
        {"keine Datenquelle verbunden", "die Daten sind nicht geöffnet",
         "vom Programm deaktiviert"},
        {"no hay un origen de datos vinculado", "los datos no están abiertos",
         "desactivado por el programa"},
        {"未連結資料來源", "資料尚未開啟", "已由程式停用"},
    };
    // The count is checked before the loop, because indexing a vector past its end is undefined
    // and would not fail cleanly if a language were added.
    QCOMPARE(int(words.size()), DBButtonLanguageCount);
    for (int l = 0; l < DBButtonLanguageCount; ++l)
        for (int c = 0; c < DBButtonOffCauseCount; ++c)
            QCOMPARE(DBButtonOffCauseTexts[l][c].toString(), words[size_t(l)][c]);
}

// The delete question in each language; English keeps its words.
void TstDBBtnCmn::deleteQuestionTable() {
    const QStringList questions{"Delete record?",    "למחוק את הרשומה?",
                                "Excluir registro?", "Datensatz löschen?",
                                "¿Borrar registro?", "確定要刪除這筆記錄嗎？"};
    // Guards the loop below in the same way: a new language needs a question here before its entry
    // can be compared.
    QCOMPARE(int(questions.size()), DBButtonLanguageCount);
    for (int l = 0; l < DBButtonLanguageCount; ++l)
        QCOMPARE(DBButtonDeleteQuestions[l].toString(), questions[l]);
}

// Supplies main with the application object that the buttons, being widgets, cannot exist without.
// The moc file is included after it because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_MAIN(TstDBBtnCmn)
#include "tst_dbbtncmn.moc"
