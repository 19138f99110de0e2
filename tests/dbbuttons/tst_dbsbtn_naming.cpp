// Changing a button's type and language: the hint follows unless the user set one,
// the glyph becomes the new type's default (or stays, for a custom button), the
// disable reasons follow the type; the process-wide default language; languages in
// stored forms. The default glyph artwork and the resource module that overrides it.
// Automatic naming in design mode, with the examples of the button's documentation
// and the limit at number 65.

#include "ButtonTestKit.h"

#include "dbbuttons/TResourceModules.h"
#include "platform/classes/FormReader.h"
#include "platform/classes/FormWriter.h"
#include "platform/controls/ControlClasses.h"
#include "platform/controls/TForm.h"
#include "platform/data/DataClasses.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The fill is required, since a new QImage of a given size starts with uninitialised pixels.
QImage Solid(int W, int H, QColor C) {
    QImage img(W, H, QImage::Format_ARGB32);
    img.fill(C);
    return img;
}

// QImage equality also takes the pixel format into account, so both sides go through this
// conversion before they are compared and only their pixels decide the result.
QImage Argb(const QImage& I) {
    return I.convertToFormat(QImage::Format_ARGB32);
}

// The result serves as a row name. A value that is not in the enumeration has no key and gives a
// null string.
QString TypeName(TDBButtonType T) {
    return QString::fromLatin1(QMetaEnum::fromType<TDBButtonType>().valueToKey(T));
}

} // namespace

// Tests that need components build them locally, and the owning form deletes them when it goes out
// of scope. What outlives a test is process-wide: the default language, which init() resets, and
// the registered resource module, which its own test unregisters.
class TstDBSBtnNaming : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void automaticNames_data();
    void automaticNames();
    void noNamingOutsideDesignMode();
    void renamingKeepsTheCaption();
    void nameMatchesPattern_data();
    void nameMatchesPattern();
    void hintOnTypeChange_data();
    void hintOnTypeChange();
    void hintOnLanguageChange_data();
    void hintOnLanguageChange();
    void languageBecomesTheDefaultForNewButtons();
    void glyphAndReasonsOnTypeChange();
    void typeChangeSwitchesAutomaticEnablingOn();
    void defaultGlyphArtwork_data();
    void defaultGlyphArtwork();
    void registeredModuleSuppliesGlyphs();
    void storedLanguageAfterStoredHint();
    void storedFormWithoutLanguageKeepsCreationLanguage();
};

void TstDBSBtnNaming::initTestCase() {
    // The stored-form tests name TDBSpeedButton in text, so the classes have to be registered by
    // name before those tests run.
    RegisterControlClasses();
    RegisterDataClasses();
    RegisterDBButtonClasses();
}

void TstDBSBtnNaming::init() {
    // SetLanguage() also writes this global. Qt Test calls init() before every test and every data
    // row, so a row that switches to German cannot change the language in which the next row's
    // buttons are created.
    DefaultDBButtonLanguage = blUSEnglish;
}

// The rows pin down one search. The old name must be an automatic name of the type being left. The
// new type's bare name is tried first, then that name with the number the old name carries, then
// the following numbers. Where the old name has no number, counting starts at 1.
void TstDBSBtnNaming::automaticNames_data() {
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("name");
    QTest::addColumn<TDBButtonType>("from");
    QTest::addColumn<TDBButtonType>("to");
    QTest::addColumn<QString>("expected");
    // Both lists begin with the bare name, so firstTo63 holds 64 names and firstTo64 holds 65.
    // They leave 64 and 65 respectively as the first free number.
    QStringList firstTo64{"dbSBtnFirst"}, firstTo63{"dbSBtnFirst"};
    for (int n = 1; n <= 64; ++n)
        firstTo64 << QStringLiteral("dbSBtnFirst%1").arg(n);
    for (int n = 1; n <= 63; ++n)
        firstTo63 << QStringLiteral("dbSBtnFirst%1").arg(n);
    QStringList firstTo65 = firstTo64;
    firstTo65 << "dbSBtnFirst65";

    QTest::newRow("new button to first: its type's name")
        << QStringList{} << "DBSpeedButton1" << nbCustom << nbFirst << "dbSBtnFirst";
    // The number comes from the button's old name and not from a count of the names taken:
    // DBSpeedButton2 gives dbSBtnFirst2 although dbSBtnFirst1 is free.
    QTest::newRow("name taken: the number the name carries")
        << QStringList{"dbSBtnFirst"} << "DBSpeedButton2" << nbCustom << nbFirst << "dbSBtnFirst2";
    QTest::newRow("name taken, DBSpeedButton7")
        << QStringList{"dbSBtnFirst"} << "DBSpeedButton7" << nbCustom << nbFirst << "dbSBtnFirst7";
    // Names within a form are unique regardless of case, so DBSBTNFIRST blocks dbSBtnFirst and the
    // 1 of DBSpeedButton1 is used.
    QTest::newRow("taken whatever the case")
        << QStringList{"DBSBTNFIRST"} << "DBSpeedButton1" << nbCustom << nbFirst << "dbSBtnFirst1";
    QTest::newRow("numbered name taken too: the next number")
        << QStringList{"dbSBtnFirst", "dbSBtnFirst2"} << "DBSpeedButton2" << nbCustom << nbFirst
        << "dbSBtnFirst3";
    // The carried number is only a fallback. With dbSBtnPrior free, the 2 is dropped.
    QTest::newRow("first2 to prior, free")
        << QStringList{} << "dbSBtnFirst2" << nbFirst << nbPrior << "dbSBtnPrior";
    QTest::newRow("first2 to prior, taken")
        << QStringList{"dbSBtnPrior"} << "dbSBtnFirst2" << nbFirst << nbPrior << "dbSBtnPrior2";
    QTest::newRow("first2 to prior, taken twice")
        << QStringList{"dbSBtnPrior", "dbSBtnPrior2"} << "dbSBtnFirst2" << nbFirst << nbPrior
        << "dbSBtnPrior3";
    // The name part is not always the enumerator's: nbInsert yields New.
    QTest::newRow("insert button is named New")
        << QStringList{} << "DBSpeedButton1" << nbCustom << nbInsert << "dbSBtnNew";
    // A custom button has two automatic prefixes, the class's name and the bare dbSBtn, and either
    // lets it be renamed.
    QTest::newRow("bare prefix of a custom button")
        << QStringList{} << "dbSBtn" << nbCustom << nbNext << "dbSBtnNext";
    // Going to custom, the bare name DBSpeedButton is not used even when free. The result always
    // has a number, here 1 because dbSBtnNext carries none.
    QTest::newRow("to custom: the class's name")
        << QStringList{} << "dbSBtnNext" << nbNext << nbCustom << "DBSpeedButton1";
    QTest::newRow("to custom, taken: the number the name carries")
        << QStringList{"DBSpeedButton1"} << "dbSBtnNext3" << nbNext << nbCustom << "DBSpeedButton3";
    QTest::newRow("user's name is kept")
        << QStringList{} << "SaveButton" << nbCustom << nbPost << "SaveButton";
    // Numbers count from 1, so DBSpeedButton0 is taken for a name the user chose.
    QTest::newRow("number 0 is no automatic name")
        << QStringList{} << "DBSpeedButton0" << nbCustom << nbFirst << "DBSpeedButton0";
    // The name is checked against the type being left. dbSBtnLast on an nbFirst button does not
    // fit, so it is kept.
    QTest::newRow("other type's name is kept")
        << QStringList{} << "dbSBtnLast" << nbFirst << nbPrior << "dbSBtnLast";
    // The search starts at 1, finds 1 to 63 taken and stops at 64, the last number before the
    // limit.
    QTest::newRow("number 64 is the last that can be taken")
        << firstTo63 << "DBSpeedButton1" << nbCustom << nbFirst << "dbSBtnFirst64";
    // Reaching 65 ends the search before that name is tried. The button then keeps its old name,
    // although its type still changes.
    QTest::newRow("number 65 free but never taken")
        << firstTo64 << "DBSpeedButton1" << nbCustom << nbFirst << "DBSpeedButton1";
    QTest::newRow("all up to 65 taken: name kept")
        << firstTo65 << "DBSpeedButton1" << nbCustom << nbFirst << "DBSpeedButton1";
    // The limit is met only by arriving at 65 exactly. A search that starts at 70 is already past
    // it, so 70 is found taken and 71 is used.
    QTest::newRow("search starting above 65 goes on")
        << QStringList{"dbSBtnFirst", "dbSBtnFirst70"} << "DBSpeedButton70" << nbCustom << nbFirst
        << "dbSBtnFirst71";
    // 2147483647 is the largest 32-bit signed integer. It is still a valid number to carry over.
    QTest::newRow("largest number free: taken")
        << QStringList{"dbSBtnFirst"} << "DBSpeedButton2147483647" << nbCustom << nbFirst
        << "dbSBtnFirst2147483647";
    // Counting on from here would overflow, so the search has to give up instead of wrapping to a
    // negative number.
    QTest::newRow("largest number taken: no number after it, name kept")
        << QStringList{"dbSBtnFirst", "dbSBtnFirst2147483647"} << "DBSpeedButton2147483647"
        << nbCustom << nbFirst << "DBSpeedButton2147483647";
    // One more than the largest integer does not convert, so the name matches no automatic pattern
    // and is left alone.
    QTest::newRow("a number past the largest is no automatic name")
        << QStringList{} << "DBSpeedButton2147483648" << nbCustom << nbFirst
        << "DBSpeedButton2147483648";
}

void TstDBSBtnNaming::automaticNames() {
    QFETCH(QStringList, existing);
    QFETCH(QString, name);
    QFETCH(TDBButtonType, from);
    QFETCH(TDBButtonType, to);
    QFETCH(QString, expected);
    TComponent form;
    for (const QString& n : existing)
        (new TComponent(&form))->SetName(n);
    auto* b = new TDBSpeedButton(&form);
    b->SetName(name);
    // The starting name and type are set before design mode is switched on. Otherwise this call
    // could already rename the button, and the row would not start from the name it states.
    b->SetDataButtonType(from);
    form.SetDesigning(true);
    b->SetDataButtonType(to);
    QCOMPARE(b->Name(), expected);
    // Checked for every row, because a kept name must not stop the type from changing.
    QCOMPARE(b->DataButtonType(), to);
}

void TstDBSBtnNaming::noNamingOutsideDesignMode() {
    TComponent form;
    auto* b = new TDBSpeedButton(&form);
    b->SetName(QStringLiteral("DBSpeedButton1"));
    b->SetDataButtonType(nbFirst);
    QCOMPARE(b->Name(), QStringLiteral("DBSpeedButton1"));
}

void TstDBSBtnNaming::renamingKeepsTheCaption() {
    TComponent form;
    auto* b = new TDBSpeedButton(&form);
    b->SetName(QStringLiteral("DBSpeedButton1"));
    // The caption starts equal to the name, the case in which a caption tied to the name would be
    // carried along by a renaming.
    b->SetCaption(QStringLiteral("DBSpeedButton1"));
    form.SetDesigning(true);
    b->SetDataButtonType(nbLast);
    QCOMPARE(b->Name(), QStringLiteral("dbSBtnLast"));
    QCOMPARE(b->Caption(), QStringLiteral("DBSpeedButton1"));
    // A renaming by hand must leave the caption alone just as the automatic one does.
    b->SetName(QStringLiteral("LastButton"));
    QCOMPARE(b->Caption(), QStringLiteral("DBSpeedButton1"));
}

// A name matches if it is the prefix itself, or the prefix followed by nothing but a positive
// number that fits an integer.
void TstDBSBtnNaming::nameMatchesPattern_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<bool>("matches");
    QTest::newRow("the prefix itself") << "dbSBtnFirst"
                                       << "dbSBtnFirst" << true;
    QTest::newRow("prefix longer than the name") << "dbSBtn"
                                                 << "dbSBtnFirst" << false;
    QTest::newRow("prefix and a number") << "dbSBtnFirst12"
                                         << "dbSBtnFirst" << true;
    QTest::newRow("prefix and 0") << "dbSBtnFirst0"
                                  << "dbSBtnFirst" << false;
    QTest::newRow("prefix and a negative number") << "dbSBtnFirst-3"
                                                  << "dbSBtnFirst" << false;
    // The prefix is compared with case, unlike the check for names already taken in
    // automaticNames.
    QTest::newRow("prefix in another case") << "dbsbtnfirst2"
                                            << "dbSBtnFirst" << false;
    QTest::newRow("prefix and letters") << "dbSBtnFirstRow"
                                        << "dbSBtnFirst" << false;
    QTest::newRow("number too large for an integer") << "dbSBtnFirst99999999999"
                                                     << "dbSBtnFirst" << false;
    QTest::newRow("another name") << "SaveButton"
                                  << "DBSpeedButton" << false;
}

void TstDBSBtnNaming::nameMatchesPattern() {
    QFETCH(QString, name);
    QFETCH(QString, prefix);
    QFETCH(bool, matches);
    QCOMPARE(TCustomDBSpeedButton::NameMatchesPattern(name, prefix), matches);
}

void TstDBSBtnNaming::hintOnTypeChange_data() {
    QTest::addColumn<TDBButtonLanguage>("language");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<TDBButtonType>("to");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty hint: the new default") << blUSEnglish << "" << nbNext << "Next";
    QTest::newRow("default hint: the new default") << blUSEnglish << "Prior" << nbNext << "Next";
    // The hint is compared with the default in the button's own language: Zurück is the German
    // default for nbPrior, so it becomes Vor.
    QTest::newRow("default hint in German") << blGerman << "Zurück" << nbNext << "Vor";
    QTest::newRow("Hebrew") << blHebrew << "" << nbDelete << "מחיקה";
    QTest::newRow("user hint is kept") << blUSEnglish << "Go on" << nbNext << "Go on";
    // Vor is the German default for nbNext, but this button is set to English, where it equals no
    // default and therefore stays.
    QTest::newRow("another language's default counts as the user's")
        << blUSEnglish << "Vor" << nbLast << "Vor";
    QTest::newRow("to custom: hint untouched") << blUSEnglish << "Next" << nbCustom << "Next";
}

void TstDBSBtnNaming::hintOnTypeChange() {
    QFETCH(TDBButtonLanguage, language);
    QFETCH(QString, hint);
    QFETCH(TDBButtonType, to);
    QFETCH(QString, expected);
    TComponent form;
    auto* b = new TDBSpeedButton(&form);
    b->SetDataButtonType(nbPrior);
    b->SetLanguage(language);
    // The hint is set last because the type and language calls before it can both write a default
    // hint. For rows with an empty hint this clears that default again.
    b->SetHint(hint);
    b->SetDataButtonType(to);
    QCOMPARE(b->Hint(), expected);
}

void TstDBSBtnNaming::hintOnLanguageChange_data() {
    QTest::addColumn<TDBButtonType>("type");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<TDBButtonLanguage>("to");
    QTest::addColumn<QString>("expected");
    QTest::newRow("default hint follows") << nbNext << "Next" << blGerman << "Vor";
    QTest::newRow("empty hint gets the default") << nbEdit << "" << blPortugues << "Edita";
    QTest::newRow("to Hebrew") << nbRefresh << "Refresh" << blHebrew << "רענון";
    QTest::newRow("user hint is kept") << nbNext << "Onwards" << blSpanish << "Onwards";
    // A custom button has no default hint in any language, so an empty one stays empty.
    QTest::newRow("custom button keeps its hint") << nbCustom << "" << blGerman << "";
}

void TstDBSBtnNaming::hintOnLanguageChange() {
    QFETCH(TDBButtonType, type);
    QFETCH(QString, hint);
    QFETCH(TDBButtonLanguage, to);
    QFETCH(QString, expected);
    TComponent form;
    auto* b = new TDBSpeedButton(&form);
    b->SetDataButtonType(type);
    // Setting the type has already filled in the English default, so the row's hint must come
    // after it and before the language change under test.
    b->SetHint(hint);
    b->SetLanguage(to);
    QCOMPARE(b->Hint(), expected);
    QCOMPARE(b->Language(), to);
}

void TstDBSBtnNaming::languageBecomesTheDefaultForNewButtons() {
    TComponent form;
    auto* a = new TDBSpeedButton(&form);
    QCOMPARE(a->Language(), blUSEnglish);
    a->SetLanguage(blSpanish);
    QCOMPARE(DefaultDBButtonLanguage, blSpanish);
    // A button takes the global default at construction and keeps it as its own language, so b
    // starts out Spanish without a call to SetLanguage().
    auto* b = new TDBSpeedButton(&form);
    QCOMPARE(b->Language(), blSpanish);
    b->SetDataButtonType(nbNext);
    QCOMPARE(b->Hint(), QStringLiteral("Siguiente"));
    QCOMPARE(a->Language(), blSpanish);
}

void TstDBSBtnNaming::glyphAndReasonsOnTypeChange() {
    TComponent form;
    auto* b = new TDBSpeedButton(&form);
    b->Glyph()->SetImage(Solid(8, 8, Qt::magenta));
    QVERIFY(b->GlyphCustomized());

    b->SetDataButtonType(nbNext); // the user's glyph gives way to the default
    // The default glyph holds two images side by side, enabled and disabled, each 10 pixels wide
    // here.
    QCOMPARE(b->Glyph()->Width(), 20);
    QCOMPARE(b->NumGlyphs(), 2);
    QVERIFY(!b->GlyphCustomized());
    QCOMPARE(b->DisableReasons(), ReasonSet({drEOF, drEditing, drEmpty}));
    const QImage next = Argb(b->Glyph()->Image());

    // This differs from the nbNext defaults, so the check after the change to custom can tell
    // reasons that were kept from reasons that were reset.
    b->SetDisableReasons(ReasonSet(drBOF));
    b->SetDataButtonType(nbCustom); // keeps glyph and reasons, and stores the glyph
    QCOMPARE(Argb(b->Glyph()->Image()), next);
    QVERIFY(b->GlyphCustomized());
    QVERIFY(b->IsPropertyStored(QStringLiteral("Glyph")));
    QCOMPARE(b->DisableReasons(), ReasonSet(drBOF));

    // The glyph is a default again, derivable from the type, so it no longer needs storing. The
    // width of 28 shows that the image changed from the 20 of nbNext.
    b->SetDataButtonType(nbAppend); // shares the insert glyph
    QCOMPARE(b->Glyph()->Width(), 28);
    QVERIFY(!b->IsPropertyStored(QStringLiteral("Glyph")));
    QCOMPARE(b->DisableReasons(), ReasonSet({drReadonly, drEditing}));
}

void TstDBSBtnNaming::typeChangeSwitchesAutomaticEnablingOn() {
    TButtonBench bench;
    TDBSpeedButton* b = bench.Button(nbFirst);
    bench.cds->Next();
    // Disabling the button by hand also ends automatic enabling. The type change below has to undo
    // both, so RuntimeEnabled() and Enabled() are checked separately.
    b->SetEnabled(false);
    QVERIFY(!b->RuntimeEnabled());
    b->SetDataButtonType(nbLast);
    QVERIFY(b->RuntimeEnabled());
    QVERIFY(b->Enabled());
    bench.cds->Last(); // the new type's reasons apply from the next notification on
    QVERIFY(!b->Enabled());
}

void TstDBSBtnNaming::defaultGlyphArtwork_data() {
    QTest::addColumn<TDBButtonType>("type");
    QTest::addColumn<int>("width");
    // The loop relies on the types from nbFirst to nbRefresh having consecutive values. The custom
    // type is left out, as it has no default glyph.
    for (int t = nbFirst; t <= nbRefresh; ++t)
        QTest::newRow(qPrintable(TypeName(TDBButtonType(t))))
            << TDBButtonType(t) << (t == nbPrior || t == nbNext ? 20 : 28);
}

void TstDBSBtnNaming::defaultGlyphArtwork() {
    QFETCH(TDBButtonType, type);
    QFETCH(int, width);
    TComponent form;
    auto* b = new TDBSpeedButton(&form);
    b->SetDataButtonType(type);
    const QImage all = Argb(b->Glyph()->Image());
    QCOMPARE(all.size(), QSize(width, 13));
    // The left half is the enabled image and the right half the disabled one, so a width of 28
    // gives two images of 14 by 13.
    const QImage normal = all.copy(0, 0, width / 2, 13);
    const QImage disabled = all.copy(width / 2, 0, width / 2, 13);
    QVERIFY(normal != disabled);
    // The disabled image reads as disabled: only greys, and some mid grey.
    int opaqueNormal = 0, grey = 0;
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < width / 2; ++x) {
            if (qAlpha(normal.pixel(x, y))) ++opaqueNormal;
            const QRgb d = disabled.pixel(x, y);
            // Fully transparent pixels are skipped, since their colour is never seen and need not
            // be grey.
            if (!qAlpha(d)) continue;
            QVERIFY2(qRed(d) == qGreen(d) && qGreen(d) == qBlue(d),
                     qPrintable(QStringLiteral("(%1,%2)").arg(x).arg(y)));
            // Counts greys from 65 to 191 only, so an image of pure black and white would not pass
            // as disabled.
            if (qRed(d) > 64 && qRed(d) < 192) ++grey;
        }
    QVERIFY(opaqueNormal > 0);
    QVERIFY(grey > 0);
    // Sixteen colours at most, transparency included.
    QSet<QRgb> colours;
    // The set holds whole ARGB values, so transparent pixels count as one colour only if their
    // hidden red, green and blue agree too.
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < width; ++x)
            colours.insert(all.pixel(x, y));
    QVERIFY(colours.size() <= 16);
}

void TstDBSBtnNaming::registeredModuleSuppliesGlyphs() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The image has the same 20 by 13 size as the built-in nbNext glyph, so only the colour can
    // show which of the two was loaded.
    QVERIFY(Solid(20, 13, Qt::magenta).save(dir.filePath(QStringLiteral("dbn_NEXT.png"))));
    QFile broken(dir.filePath(QStringLiteral("dbn_LAST.png")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not an image");
    // Closing flushes the bytes to disk, so the button finds a file that exists but cannot be
    // decoded, not an empty one.
    broken.close();
    TResourceModules::Register(QStringLiteral("vcldb30.dpl"), dir.path());
    TComponent form;
    auto* b = new TDBSpeedButton(&form);
    b->SetDataButtonType(nbNext);
    QCOMPARE(b->Glyph()->Image().pixelColor(0, 0), QColor(Qt::magenta));
    // While a module is registered there is no falling back to the built-in artwork for a glyph it
    // does not have.
    b->SetDataButtonType(nbFirst); // the module lacks it: the glyph stays
    QCOMPARE(b->Glyph()->Image().pixelColor(0, 0), QColor(Qt::magenta));
    b->SetDataButtonType(nbLast); // not an image: the glyph stays
    QCOMPARE(b->Glyph()->Image().pixelColor(0, 0), QColor(Qt::magenta));
    // A glyph that fails to load does not stop the type change.
    QCOMPARE(b->DataButtonType(), nbLast);
    // Module names are matched without regard to case. Registration is process-wide, so it has to
    // end here, before the temporary directory is deleted and other tests load glyphs.
    TResourceModules::Unregister(QStringLiteral("VCLDB30.DPL"));
    b->SetDataButtonType(nbNext); // the program's own glyph again
    QCOMPARE(b->Glyph()->Width(), 20);
    QVERIFY(b->Glyph()->Image().pixelColor(0, 0) != QColor(Qt::magenta));
}

void TstDBSBtnNaming::storedLanguageAfterStoredHint() {
    TForm form;
    // Language comes after Hint and DataButtonType in the text, so the hint is already present
    // when the language is read. Btn holds the English default, which must become Vor. Own holds a
    // text that is no default, which must survive.
    ReadComponent(&form, QStringLiteral("object F: TForm\n"
                                        "  object Btn: TDBSpeedButton\n"
                                        "    Hint = 'Next'\n"
                                        "    DataButtonType = nbNext\n"
                                        "    Language = blGerman\n"
                                        "  end\n"
                                        "  object Own: TDBSpeedButton\n"
                                        "    Hint = 'Weiter'\n"
                                        "    DataButtonType = nbNext\n"
                                        "    Language = blGerman\n"
                                        "  end\n"
                                        "end\n"));
    auto* b = qobject_cast<TDBSpeedButton*>(form.FindComponent(QStringLiteral("Btn")));
    QCOMPARE(b->Language(), blGerman);
    QCOMPARE(b->Hint(), QStringLiteral("Vor"));
    QCOMPARE(qobject_cast<TDBSpeedButton*>(form.FindComponent(QStringLiteral("Own")))->Hint(),
             QStringLiteral("Weiter"));
    // Reading a language from a form changes the process-wide default just as setting it in code
    // does.
    QCOMPARE(DefaultDBButtonLanguage, blGerman);

    // The form is written once with a default that differs from the buttons' language and once
    // with an equal one. The language must appear both times, because a form that omitted it would
    // load in whatever default applies at that moment.
    DefaultDBButtonLanguage = blUSEnglish;
    QVERIFY(WriteComponent(&form).contains(QStringLiteral("Language = blGerman")));
    DefaultDBButtonLanguage = blGerman;
    QVERIFY(WriteComponent(&form).contains(QStringLiteral("Language = blGerman")));
}

void TstDBSBtnNaming::storedFormWithoutLanguageKeepsCreationLanguage() {
    TComponent other;
    (new TDBSpeedButton(&other))->SetLanguage(blSpanish);
    TForm form;
    ReadComponent(&form, QStringLiteral("object F: TForm\n"
                                        "  object Btn: TDBSpeedButton\n"
                                        "    Hint = 'Next'\n"
                                        "    DataButtonType = nbNext\n"
                                        "  end\n"
                                        "end\n"));
    auto* b = qobject_cast<TDBSpeedButton*>(form.FindComponent(QStringLiteral("Btn")));
    // With no Language in the text, the button keeps the Spanish default it was constructed with,
    // even though its stored hint is the English one.
    QCOMPARE(b->Language(), blSpanish);
    QCOMPARE(b->Hint(), QStringLiteral("Next")); // loading leaves the stored hint alone
}

// QTEST_MAIN supplies main() and runs the slots in the order they are declared. The moc output is
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TstDBSBtnNaming)
#include "tst_dbsbtn_naming.moc"
