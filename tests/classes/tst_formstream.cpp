// The stored form description: what the writer stores, what the reader makes of each
// kind of value, the order of loading, the failures with their line numbers, and that
// writing a form and reading it back gives the same form.

#include "platform/classes/FormReader.h"
#include "platform/classes/FormWriter.h"
#include "platform/classes/TClassRegistry.h"
#include "tests/classes/TestComponents.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

const QString Source = QStringLiteral("test.form");

// Joins the strings with line feeds and adds none after the last. The position of a string in the
// list, counted from 1, is therefore the line number an error should report, and a truncated text
// ends on its last listed line.
QString Lines(std::initializer_list<const char*> L) {
    QStringList out;
    for (const char* s : L)
        out << QString::fromUtf8(s);
    return out.join(u'\n');
}

// Binds through the meta-object, so the event keeps a method name that the writer can store. The
// scan starts at index 0, which takes in inherited methods, and the first method of that name
// wins, so an overloaded handler would bind to the lowest index. QFAIL leaves just this helper;
// the calling test carries on with the event unbound.
void BindByName(TEventBase& Event, QObject* Form, const char* Method) {
    const QMetaObject* mo = Form->metaObject();
    for (int i = 0; i < mo->methodCount(); ++i)
        if (qstrcmp(mo->method(i).name().constData(), Method) == 0)
            return Event.BindMethod(Form, mo->method(i));
    QFAIL("no such method");
}

// Owner and parent are separate: the owner is given to the constructor, while the parent decides
// where the object is nested in the stored text. Without a Parent none is set. Nothing here
// deletes the component, so its lifetime hangs on the owner, which cleanup() checks through the
// live count.
template <class T> T* Make(TComponent* Owner, const char* Name, TComponent* Parent = nullptr) {
    T* c = new T(Owner);
    c->SetName(QString::fromLatin1(Name));
    if (Parent) c->SetParentComponent(Parent);
    return c;
}

// The cast turns a component of another class into null as well, so callers check the result
// before using it and one check covers both a missing name and a wrong type.
template <class T> T* Find(TComponent* Root, const char* Name) {
    return qobject_cast<T*>(Root->FindComponent(QString::fromLatin1(Name)));
}

// A form with a property of every kind, built in code.
void BuildForm(TTestForm& F) {
    F.SetName(QStringLiteral("FrmTest"));
    F.SetCaption(QStringLiteral("稅籍類別設定"));
    F.Font()->SetName(QStringLiteral("細明體"));
    F.Font()->SetHeight(-15);
    BindByName(F.OnShow, &F, "FormShow");

    auto* panel = Make<TTestPanel>(&F, "Panel1", &F);
    panel->SetAlign(TTestControl::alTop);
    panel->SetAnchors(TTestControl::akLeft | TTestControl::akTop | TTestControl::akRight);
    panel->SetWidth(767);
    auto* save = Make<TTestControl>(&F, "Button1", panel);
    save->SetCaption(QStringLiteral("存檔 F9"));
    save->SetKind(TTestControl::bkFirst);
    // Gives the button a glyph that is default for its kind. BuiltFormText has no Glyph.Data for
    // Button1, so this one call exercises the rule that such a glyph is left out.
    save->LoadDefaultGlyph(QByteArray("default"));
    BindByName(save->OnClick, &F, "ButtonClick");
    save->SetRuntimeEnabled(false);
    save->SetRatio(0.25);
    save->SetSmall(-5);
    save->SetSince(QDate(2024, 2, 29));
    save->SetItems({QStringLiteral("a"), QStringLiteral("it's")});
    save->Font()->SetStyle(TTestFont::fsBold | TTestFont::fsItalic);
    auto* custom = Make<TTestControl>(&F, "Button2", panel);
    QByteArray glyph;
    // Gives 40 different bytes that wrap past 255: i = 36 gives 252 (FC) and i = 37 gives 259,
    // kept as 03. Forty bytes also exceed the 32 that fit on one stored line, so the text needs a
    // second line with the last eight.
    for (int i = 0; i < 40; ++i)
        glyph.append(char(i * 7));
    custom->Glyph()->SetData(glyph);
    custom->SetEnabled(false);
    // An empty set differs from the default anchors, so it has to appear as [] in the text;
    // leaving it out would bring the default back on reading.
    custom->SetAnchors({});

    auto* grid = Make<TTestGrid>(&F, "Grid1", &F);
    grid->SetAlign(TTestControl::alLeft);
    auto* c1 = static_cast<TTestColumn*>(grid->Columns()->Add());
    c1->SetFieldName(QStringLiteral("TAX_ITEM_NO"));
    c1->Title()->SetCaption(QStringLiteral("代號"));
    auto* c2 = static_cast<TTestColumn*>(grid->Columns()->Add());
    c2->SetFieldName(QStringLiteral("TAX_ITEM_NAME"));
    c2->SetWidth(120);
    c2->SetVisible(false);

    auto* conn = Make<TTestConnection>(&F, "Conn1", &F);
    conn->SetParams(
        {QStringLiteral("DriverName=Firebird"), QStringLiteral("Database=morvane.fdb")});
    conn->SetConnected(true);
    auto* cds = Make<TTestDataSet>(&F, "CDS1", &F);
    cds->SetConnection(conn);
    // The line breaks are CR LF on purpose: the writer must keep both characters, as #13#10, and
    // split the text after each pair.
    cds->SetCommandText(QStringLiteral("select *\r\nfrom NTAX_ITEM\r\norder by TAX_ITEM_NO"));
    BindByName(cds->AfterOpen, &F, "DataAfterOpen");
    cds->SetActive(true);
    // The form owns the field, but its parent is the dataset, so the text nests Field1 inside CDS1
    // while FindComponent on the form can still reach it.
    auto* f1 = Make<TTestField>(&F, "Field1", cds);
    f1->SetFieldName(QStringLiteral("TAX_ITEM_NO"));
    f1->SetSize(4);
    f1->SetRequired(true);
    auto* f2 = Make<TTestField>(&F, "Field2", cds);
    f2->SetFieldName(QStringLiteral("TAX_ITEM_NAME"));
    f2->SetSize(40);
    auto* ds = Make<TTestDataSource>(&F, "DS1", &F);
    ds->SetDataSet(cds);
    // Button1 comes before DS1 in the text, so this becomes a forward reference that the reader
    // cannot resolve when it meets the line.
    save->SetDataSource(ds);
    grid->SetDataSource(ds);
}

// The exact text for BuildForm, compared character by character, so indentation, line breaks and
// the final newline count. Properties do not follow the order of the setter calls: CDS1 has Active
// before Connection although the code sets the connection first. RuntimeEnabled comes after the
// other properties and events, and is written even when True. Any change to BuildForm needs the
// matching change here.
const char* const BuiltFormText = R"(object FrmTest: TTestForm
  Caption = '稅籍類別設定'
  Font.Name = '細明體'
  Font.Height = -15
  OnShow = FormShow
  object Panel1: TTestPanel
    Width = 767
    Align = alTop
    Anchors = [akLeft, akTop, akRight]
    RuntimeEnabled = True
    object Button1: TTestControl
      Small = -5
      Caption = '存檔 F9'
      Ratio = 0.25
      Items = (
        'a'
        'it''s')
      Since = '2024-02-29'
      Font.Style = [fsBold, fsItalic]
      Kind = bkFirst
      DataSource = DS1
      OnClick = ButtonClick
      RuntimeEnabled = False
    end
    object Button2: TTestControl
      Anchors = []
      Enabled = False
      Glyph.Data = {
        00070E151C232A31383F464D545B626970777E858C939AA1A8AFB6BDC4CBD2D9
        E0E7EEF5FC030A11}
      RuntimeEnabled = True
    end
  end
  object Grid1: TTestGrid
    Align = alLeft
    DataSource = DS1
    Columns = <
      item
        FieldName = 'TAX_ITEM_NO'
        Title.Caption = '代號'
      end
      item
        FieldName = 'TAX_ITEM_NAME'
        Width = 120
        Visible = False
      end>
    RuntimeEnabled = True
  end
  object Conn1: TTestConnection
    Connected = True
    Params = (
      'DriverName=Firebird'
      'Database=morvane.fdb')
  end
  object CDS1: TTestDataSet
    Active = True
    CommandText =
      'select *'#13#10 +
      'from NTAX_ITEM'#13#10 +
      'order by TAX_ITEM_NO'
    Connection = Conn1
    AfterOpen = DataAfterOpen
    object Field1: TTestField
      FieldName = 'TAX_ITEM_NO'
      Size = 4
      Required = True
    end
    object Field2: TTestField
      FieldName = 'TAX_ITEM_NAME'
      Size = 40
    end
  end
  object DS1: TTestDataSource
    DataSet = CDS1
  end
end
)";

// The value at a dotted path ("Font.Name"); RuntimeEnabled through its accessor.
QVariant ValueAt(TTestControl* C, const QString& Path) {
    // RuntimeEnabled is an extra stored property and is not looked up through the property system
    // like the rest.
    if (Path == QLatin1String("RuntimeEnabled")) return C->RuntimeEnabled();
    QObject* obj = C;
    const QStringList parts = Path.split(u'.');
    // Walks all parts but the last. For "Font.Name" there is one step, to the Font object, and
    // "Name" is then read from it; for "Left" the loop does not run. The parts before the last
    // must name object properties, since the pointer is used without a check.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i)
        obj = obj->property(parts.at(i).toLatin1().constData()).value<QObject*>();
    return obj->property(parts.last().toLatin1().constData());
}

// The block the writer stored for component C of the form.
QString BlockOf(const QString& Text, const QString& Header) {
    const qsizetype start = Text.indexOf(Header);
    if (start < 0) return {};
    // Exactly two spaces before "end" match the close of an object directly inside the root. A
    // deeper object closes with four or more spaces and does not stop the search, so its lines
    // stay in the block.
    const qsizetype end = Text.indexOf(QStringLiteral("\n  end\n"), start);
    // The 7 is the length of the searched "\n  end\n", so the result includes the closing line and
    // its newline.
    return Text.mid(start, end + 7 - start);
}

// Not registered: a form holding one cannot be stored.
class TUnregistered : public TComponent {
    Q_OBJECT
public:
    explicit TUnregistered(TComponent* AOwner) : TComponent(AOwner) {}
};

} // namespace

using Mutator = std::function<void(TTestForm& Form, TTestControl& C, TTestForm& Other)>;
// Lets a function be the value of a test data column. The three arguments are the form being
// stored, the control whose block is compared, and a second form for references that leave the
// first one.
Q_DECLARE_METATYPE(Mutator)

class TstFormStream : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the tests. Reading creates objects from class names in the text, so the
    // classes have to be registered before the first read.
    void initTestCase() { RegisterTestClasses(); }
    // Runs before each test function and each data row. The log and FailOpen are static, so
    // without this a row would see entries of the row before, and a connection failure set by one
    // test would make later loads fail.
    void init() {
        TTestLog::Clear();
        TTestConnection::FailOpen.clear();
    }
    // Runs after the test function has returned and its local forms are destroyed, so a count
    // other than zero means a component outlived its owner. Tests therefore keep their root forms
    // as locals.
    void cleanup() { QCOMPARE(TLiveCount::Count, 0); }

    void writerStoresTheWholeForm();
    void writeThenReadGivesTheSameForm();
    void writerStoresOnlyDifferences_data();
    void writerStoresOnlyDifferences();
    void writerRefusesUnregisteredClass();
    void readerSetsEachKindOfValue_data();
    void readerSetsEachKindOfValue();
    void readerReplacesCollectionItems();
    void loadingOrder();
    void failuresNameTheLine_data();
    void failuresNameTheLine();
    void failureInLoadedPropagatesUnchanged();
    void fileMessagesNameTheFile_data();
    void fileMessagesNameTheFile();
    void fileRoundTrip();
    void readRootComponentCreatesRegisteredRoot_data();
    void readRootComponentCreatesRegisteredRoot();
};

void TstFormStream::writerStoresTheWholeForm() {
    TTestForm form;
    BuildForm(form);
    const QString text = WriteComponent(&form);
    // Comparing against a fixed text catches a change of format that a round trip would miss,
    // because there writer and reader could change together.
    QCOMPARE(text, QString::fromUtf8(BuiltFormText));
}

void TstFormStream::writeThenReadGivesTheSameForm() {
    TTestForm built;
    BuildForm(built);
    const QString text = WriteComponent(&built);

    TTestForm form;
    ReadComponent(&form, text, Source);
    // Equal text shows that nothing the writer stores is lost or altered by the reader. It cannot
    // show a value that the writer leaves out both times, so the checks that follow look at the
    // objects themselves.
    QCOMPARE(WriteComponent(&form), text);

    QCOMPARE(form.Name(), QStringLiteral("FrmTest"));
    QCOMPARE(form.Font()->Name(), QStringLiteral("細明體"));
    auto* panel = Find<TTestPanel>(&form, "Panel1");
    auto* save = Find<TTestControl>(&form, "Button1");
    auto* custom = Find<TTestControl>(&form, "Button2");
    auto* grid = Find<TTestGrid>(&form, "Grid1");
    auto* cds = Find<TTestDataSet>(&form, "CDS1");
    auto* ds = Find<TTestDataSource>(&form, "DS1");
    QVERIFY(panel && save && custom && grid && cds && ds);
    QCOMPARE(save->Parent(), panel);
    QCOMPARE(panel->Parent(), &form);
    // Button1 stands before DS1 in the text, so this holds only if references are resolved after
    // the objects they name exist.
    QCOMPARE(save->DataSource(), ds);
    QCOMPARE(ds->DataSet(), cds);
    QCOMPARE(save->Font()->Style(), TTestFont::fsBold | TTestFont::fsItalic);
    QCOMPARE(save->Since(), QDate(2024, 2, 29));
    // The built button did have glyph bytes. They are absent here because the text left them out
    // as default for the kind, and reading does not bring them back.
    QVERIFY2(save->Glyph()->Data().isEmpty(), "the default glyph is not stored");
    // The expected bytes come from the built form and not from a copy in the test, so the pattern
    // in BuildForm can change without touching this check. It covers data stored over two lines.
    QCOMPARE(custom->Glyph()->Data(), built.FindComponent(QStringLiteral("Button2"))
                                          ->property("Glyph")
                                          .value<TTestBitmap*>()
                                          ->Data());
    QCOMPARE(save->RuntimeEnabled(), false);
    QCOMPARE(save->OnClick.MethodName(), QStringLiteral("ButtonClick"));
    QCOMPARE(grid->Columns()->Count(), 2);
    QCOMPARE(grid->Columns()->Column(0)->Title()->Caption(), QStringLiteral("代號"));
    QCOMPARE(grid->Columns()->Column(1)->Visible(), false);
    QCOMPARE(cds->Fields.size(), size_t(2));
    // Three quoted pieces joined by + must give back one string with its CR LF pairs in place.
    QCOMPARE(cds->CommandText(),
             QStringLiteral("select *\r\nfrom NTAX_ITEM\r\norder by TAX_ITEM_NO"));
    QVERIFY(cds->Active());
}

// Each row changes a fresh control and gives the property lines expected between its header and
// its end. Lines are indented by four spaces, since the control sits directly in the form, and
// continued values by six.
void TstFormStream::writerStoresOnlyDifferences_data() {
    QTest::addColumn<Mutator>("change");
    QTest::addColumn<QString>("stored"); // the control's property lines

    // Appended to the expected lines in most rows because the writer stores this property even
    // when nothing was changed, and after the ordinary properties and events.
    const QString defaultExtra = QStringLiteral("    RuntimeEnabled = True\n");
    auto row = [&](const char* name, Mutator m, const QString& lines) {
        QTest::newRow(name) << m << lines;
    };
    row(
        "untouched: only the extra stored property", [](TTestForm&, TTestControl&, TTestForm&) {},
        defaultExtra);
    row(
        "integer", [](TTestForm&, TTestControl& c, TTestForm&) { c.SetLeft(10); },
        "    Left = 10\n" + defaultExtra);
    // Shows that the current value is compared with the default: a property that was set and then
    // put back leaves no line, so having been assigned does not count.
    row(
        "integer set back to its default",
        [](TTestForm&, TTestControl& c, TTestForm&) {
            c.SetLeft(10);
            c.SetLeft(0);
        },
        defaultExtra);
    row(
        "negative short", [](TTestForm&, TTestControl& c, TTestForm&) { c.SetSmall(-5); },
        "    Small = -5\n" + defaultExtra);
    row(
        "enumeration",
        [](TTestForm&, TTestControl& c, TTestForm&) { c.SetAlign(TTestControl::alClient); },
        "    Align = alClient\n" + defaultExtra);
    // With no name for 7 the writer falls back to the number. The reader accepts Align = 7 in
    // turn, so the value survives a round trip.
    row(
        "enumeration value without a name",
        [](TTestForm&, TTestControl& c, TTestForm&) { c.SetAlign(TTestControl::TAlign(7)); },
        "    Align = 7\n" + defaultExtra);
    row(
        "set emptied", [](TTestForm&, TTestControl& c, TTestForm&) { c.SetAnchors({}); },
        "    Anchors = []\n" + defaultExtra);
    row(
        "set",
        [](TTestForm&, TTestControl& c, TTestForm&) {
            c.SetAnchors(TTestControl::akLeft | TTestControl::akBottom);
        },
        "    Anchors = [akLeft, akBottom]\n" + defaultExtra);
    row(
        "boolean", [](TTestForm&, TTestControl& c, TTestForm&) { c.SetEnabled(false); },
        "    Enabled = False\n" + defaultExtra);
    row(
        "float", [](TTestForm&, TTestControl& c, TTestForm&) { c.SetRatio(0.1); },
        "    Ratio = 0.1\n" + defaultExtra);
    // 0.1f is widened to double before it is written, and the nearest float to 0.1 is
    // 0.10000000149011612 at that precision. The digits are those of the held value, not of the
    // literal.
    row(
        "single precision float", [](TTestForm&, TTestControl& c, TTestForm&) { c.SetScale(0.1f); },
        "    Scale = 0.10000000149011612\n" + defaultExtra);
    // The ".0" keeps a whole number recognizable as a float in the text, although the reader also
    // takes "Ratio = 3" for such a property.
    row(
        "whole float", [](TTestForm&, TTestControl& c, TTestForm&) { c.SetRatio(3); },
        "    Ratio = 3.0\n" + defaultExtra);
    row(
        "Chinese text",
        [](TTestForm&, TTestControl& c, TTestForm&) { c.SetCaption(QStringLiteral("細明體")); },
        "    Caption = '細明體'\n" + defaultExtra);
    row(
        "quote in text",
        [](TTestForm&, TTestControl& c, TTestForm&) { c.SetCaption(QStringLiteral("it's")); },
        "    Caption = 'it''s'\n" + defaultExtra);
    // A value with a line break starts on its own line. The codes #13#10 end the piece they belong
    // to, and + joins it to the next; a tab, in the row below, stays within one line.
    row(
        "CR LF split over lines",
        [](TTestForm&, TTestControl& c, TTestForm&) { c.SetCaption(QStringLiteral("a\r\nb")); },
        "    Caption =\n      'a'#13#10 +\n      'b'\n" + defaultExtra);
    row(
        "tab as character code",
        [](TTestForm&, TTestControl& c, TTestForm&) { c.SetCaption(QStringLiteral("a\tb")); },
        "    Caption = 'a'#9'b'\n" + defaultExtra);
    row(
        "string list",
        [](TTestForm&, TTestControl& c, TTestForm&) {
            c.SetItems({QStringLiteral("x"), QStringLiteral("y z")});
        },
        "    Items = (\n      'x'\n      'y z')\n" + defaultExtra);
    row(
        "date held as text",
        [](TTestForm&, TTestControl& c, TTestForm&) { c.SetSince(QDate(2024, 2, 29)); },
        "    Since = '2024-02-29'\n" + defaultExtra);
    row(
        "sub-object property",
        [](TTestForm&, TTestControl& c, TTestForm&) { c.Font()->SetName(QStringLiteral("Arial")); },
        "    Font.Name = 'Arial'\n" + defaultExtra);
    // The font is changed through SetPixelSize, but the text has Height: 20 pixels appear as
    // Height -20. PixelSize gets no line of its own, so the size is not stored twice.
    row(
        "sub-object property not stored",
        [](TTestForm&, TTestControl& c, TTestForm&) { c.Font()->SetPixelSize(20); },
        "    Font.Height = -20\n" + defaultExtra);
    row(
        "event bound by name",
        [](TTestForm& f, TTestControl& c, TTestForm&) { BindByName(c.OnClick, &f, "ButtonClick"); },
        "    OnClick = ButtonClick\n" + defaultExtra);
    // A lambda has no method name that a reader could look up, so the event is left out instead of
    // failing the write.
    row(
        "event bound in code is not stored",
        [](TTestForm&, TTestControl& c, TTestForm&) { c.OnClick = [](QObject*) {}; }, defaultExtra);
    row(
        "extra stored property",
        [](TTestForm&, TTestControl& c, TTestForm&) { c.SetRuntimeEnabled(false); },
        QStringLiteral("    RuntimeEnabled = False\n"));
    row(
        "reference by name",
        [](TTestForm& f, TTestControl& c, TTestForm&) {
            c.SetDataSource(Find<TTestDataSource>(&f, "DS1"));
        },
        "    DataSource = DS1\n" + defaultExtra);
    // DS9 belongs to the other form. A bare name in the text is looked up within the form being
    // read, where DS9 would not be found, so the reference is dropped.
    row(
        "reference into another form is not stored",
        [](TTestForm&, TTestControl& c, TTestForm& other) {
            c.SetDataSource(Make<TTestDataSource>(&other, "DS9"));
        },
        defaultExtra);
    // The glyph holds two bytes and so differs from an empty one, yet only Kind is stored. The
    // next row sets bytes directly for the same kind and expects them in the text, so how the
    // glyph was loaded decides.
    row(
        "storing rule drops the default glyph",
        [](TTestForm&, TTestControl& c, TTestForm&) {
            c.SetKind(TTestControl::bkFirst);
            c.LoadDefaultGlyph(QByteArray("\x01\x02", 2));
        },
        "    Kind = bkFirst\n" + defaultExtra);
    row(
        "storing rule keeps a customized glyph",
        [](TTestForm&, TTestControl& c, TTestForm&) {
            c.SetKind(TTestControl::bkFirst);
            c.Glyph()->SetData(QByteArray("\x01\x02\xff", 3));
        },
        "    Kind = bkFirst\n    Glyph.Data = {\n      0102FF}\n" + defaultExtra);
    // No Kind line is expected because the kind stays at its default, and for that kind the glyph
    // is stored. The closing brace follows the last byte on the same line.
    row(
        "glyph of a custom button",
        [](TTestForm&, TTestControl& c, TTestForm&) { c.Glyph()->SetData(QByteArray("\x10", 1)); },
        "    Glyph.Data = {\n      10}\n" + defaultExtra);
}

void TstFormStream::writerStoresOnlyDifferences() {
    QFETCH(Mutator, change);
    QFETCH(QString, stored);
    // Declared before form and so destroyed after it: a data source that the control borrows from
    // this form still exists while the control is torn down.
    TTestForm other;
    TTestForm form;
    form.SetName(QStringLiteral("F"));
    auto* c = Make<TTestControl>(&form, "C", &form);
    Make<TTestDataSource>(&form, "DS1");
    change(form, *c, other);
    const QString text = WriteComponent(&form);
    // Comparing the whole block, header and end included, also catches an unexpected extra line,
    // which a search for the expected lines would let through.
    QCOMPARE(BlockOf(text, QStringLiteral("  object C: TTestControl\n")),
             QStringLiteral("  object C: TTestControl\n") + stored + QStringLiteral("  end\n"));
    QVERIFY2(!text.contains(QStringLiteral("Computed")), "read-only properties are not stored");
}

// A class the registry does not know could not be created again from the text, so the writer must
// throw and not skip the component silently. The check also passes for types derived from
// std::runtime_error.
void TstFormStream::writerRefusesUnregisteredClass() {
    TTestForm form;
    auto* c = new TUnregistered(&form);
    c->SetName(QStringLiteral("Odd"));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, WriteComponent(&form));
}

// Each row is property text placed inside one control, a property path for ValueAt, and the
// expected value. The expected variant must hold the property's own type, hence fromValue for
// short, the enumerations, the sets and the null pointer.
void TstFormStream::readerSetsEachKindOfValue_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("decimal") << "Left = 42"
                             << "Left" << QVariant(42);
    QTest::newRow("negative") << "Left = -42"
                              << "Left" << QVariant(-42);
    // The $ prefix marks hexadecimal: 2A is 2 * 16 + 10 = 42.
    QTest::newRow("hexadecimal") << "Left = $2A"
                                 << "Left" << QVariant(42);
    QTest::newRow("short at its limit") << "Small = -32768"
                                        << "Small" << QVariant::fromValue(short(-32768));
    QTest::newRow("property name in other case") << "left = 7"
                                                 << "Left" << QVariant(7);
    QTest::newRow("enumeration") << "Align = alTop"
                                 << "Align" << QVariant::fromValue(TTestControl::alTop);
    QTest::newRow("enumeration in other case")
        << "Align = ALCLIENT"
        << "Align" << QVariant::fromValue(TTestControl::alClient);
    QTest::newRow("enumeration by number")
        << "Align = 2"
        << "Align" << QVariant::fromValue(TTestControl::alBottom);
    // A number without a name is accepted here, to match what the writer stores for it. It is not
    // a free pass for any number: Kind = 4 is refused in the failure rows.
    QTest::newRow("enumeration number without a name")
        << "Align = 7"
        << "Align" << QVariant::fromValue(TTestControl::TAlign(7));
    QTest::newRow("set") << "Anchors = [akRight, akBottom]"
                         << "Anchors"
                         << QVariant::fromValue(TTestControl::TAnchors(TTestControl::akRight |
                                                                       TTestControl::akBottom));
    QTest::newRow("empty set") << "Anchors = []"
                               << "Anchors" << QVariant::fromValue(TTestControl::TAnchors());
    QTest::newRow("boolean in lower case") << "Enabled = false"
                                           << "Enabled" << QVariant(false);
    QTest::newRow("float with exponent") << "Ratio = 2.5e-1"
                                         << "Ratio" << QVariant(0.25);
    QTest::newRow("integer into float") << "Ratio = 3"
                                        << "Ratio" << QVariant(3.0);
    // The text 0.1 has to be rounded to single precision, so the expected value is 0.1f and not
    // the double 0.1.
    QTest::newRow("single precision float") << "Scale = 0.1"
                                            << "Scale" << QVariant(0.1f);
    QTest::newRow("concatenated string") << "Caption = 'ab' + 'cd'"
                                         << "Caption" << QVariant(QStringLiteral("abcd"));
    QTest::newRow("string over lines") << "Caption =\n      'a'#13#10 +\n      'b'"
                                       << "Caption" << QVariant(QStringLiteral("a\r\nb"));
    // Codes and quoted pieces that touch form one string without a +: hexadecimal 41 is 65, "A",
    // then the quoted "B", then decimal 67, "C".
    QTest::newRow("character codes") << "Caption = #$41'B'#67"
                                     << "Caption" << QVariant(QStringLiteral("ABC"));
    // Code 128512 is hexadecimal 1F600 and needs two UTF-16 units, D83D and DE00. Narrowing the
    // code to one 16-bit character would lose it.
    QTest::newRow("character beyond 16 bits") << "Caption = #128512"
                                              << "Caption" << QVariant(QStringLiteral("😀"));
    QTest::newRow("doubled quote") << "Caption = 'it''s'"
                                   << "Caption" << QVariant(QStringLiteral("it's"));
    QTest::newRow("empty string") << "Caption = ''"
                                  << "Caption" << QVariant(QString(""));
    QTest::newRow("UTF-8 text") << "Caption = '稅籍 ok'"
                                << "Caption" << QVariant(QStringLiteral("稅籍 ok"));
    // White space separates the items, and a line break counts as no more than a space. Unlike
    // pieces joined by +, neighbouring strings in parentheses stay separate items.
    QTest::newRow("string list") << "Items = ('a' 'b'\n  'c')"
                                 << "Items"
                                 << QVariant(QStringList{QStringLiteral("a"), QStringLiteral("b"),
                                                         QStringLiteral("c")});
    QTest::newRow("empty list") << "Items = ()"
                                << "Items" << QVariant(QStringList());
    QTest::newRow("date from text") << "Since = '2020-01-31'"
                                    << "Since" << QVariant(QDate(2020, 1, 31));
    QTest::newRow("sub-object property") << "Font.Name = 'Arial'"
                                         << "Font.Name" << QVariant(QStringLiteral("Arial"));
    QTest::newRow("sub-object set")
        << "Font.Style = [fsUnderline]"
        << "Font.Style" << QVariant::fromValue(TTestFont::TFontStyles(TTestFont::fsUnderline));
    // Spaces and line breaks between the digits are ignored, and lower-case digits are accepted
    // although the writer uses capitals. The explicit length 3 fixes the size of the expected
    // bytes.
    QTest::newRow("binary over lines") << "Glyph.Data = {\n  0102\n  ff}"
                                       << "Glyph.Data" << QVariant(QByteArray("\x01\x02\xff", 3));
    QTest::newRow("binary from a string") << "Glyph.Data = 'AB'"
                                          << "Glyph.Data" << QVariant(QByteArray("AB"));
    QTest::newRow("extra stored property") << "RuntimeEnabled = False"
                                           << "RuntimeEnabled" << QVariant(false);
    QTest::newRow("nil reference")
        << "DataSource = nil"
        << "DataSource" << QVariant::fromValue(static_cast<TTestDataSource*>(nullptr));
}

void TstFormStream::readerSetsEachKindOfValue() {
    QFETCH(QString, line);
    QFETCH(QString, property);
    QFETCH(QVariant, expected);
    TTestForm form;
    ReadComponent(&form,
                  QStringLiteral("object F: TTestForm\n  object C: TTestControl\n    ") + line +
                      QStringLiteral("\n  end\nend\n"),
                  Source);
    auto* c = Find<TTestControl>(&form, "C");
    QVERIFY(c);
    QCOMPARE(ValueAt(c, property), expected);
}

// The same property appears twice. The first line leaves columns A and B; the second must clear
// them, so that C alone remains and the count is 1, not 3. Three items are read in total, but
// Updates is 2.
void TstFormStream::readerReplacesCollectionItems() {
    TTestForm form;
    ReadComponent(&form,
                  Lines({"object F: TTestForm", "  object G: TTestGrid", "    Columns = <",
                         "      item", "        FieldName = 'A'", "      end", "      item",
                         "        FieldName = 'B'", "      end>", "    Columns = <", "      item",
                         "        FieldName = 'C'", "      end>", "  end", "end"}),
                  Source);
    auto* grid = Find<TTestGrid>(&form, "G");
    QVERIFY(grid);
    QCOMPARE(grid->Columns()->Count(), 1);
    QCOMPARE(grid->Columns()->Column(0)->FieldName(), QStringLiteral("C"));
    // Each collection line reports one whole-list change, not one per item.
    QCOMPARE(grid->Columns()->Updates, 2);
}

void TstFormStream::loadingOrder() {
    TTestForm form;
    ReadComponentFile(&form, QStringLiteral(":/forms/sample.form"));

    // Loaded runs for the root first and then for the components in order. Conn1 opens right after
    // its own Loaded and before that of CDS1, so the connection is ready when the dataset opens.
    // Had the opens happened while properties were being set, their entries would stand before
    // "Loaded FrmSample".
    QCOMPARE(TTestLog::Entries(),
             QStringList({"Loaded FrmSample", "Loaded Panel1", "Loaded Button1", "Loaded Grid1",
                          "Loaded Conn1", "Open Conn1", "Loaded CDS1", "Open CDS1",
                          "AfterOpen CDS1", "Loaded DS1"}));

    auto* panel = Find<TTestPanel>(&form, "Panel1");
    auto* button = Find<TTestControl>(&form, "Button1");
    auto* field = Find<TTestField>(&form, "Field1");
    auto* cds = Find<TTestDataSet>(&form, "CDS1");
    auto* ds = Find<TTestDataSource>(&form, "DS1");
    QVERIFY(panel && button && field && cds && ds);
    // Both flags must be set at once. Setters can use these states to put off work that needs
    // other properties, which may not have been read yet.
    QVERIFY2(button->StateAtCaption.testFlags(TComponent::csReading | TComponent::csLoading),
             "properties are set while reading and loading");
    // The parent is attached in an earlier step than the properties, so a setter that depends on
    // the parent finds it in place. Moving that step into the reading phase breaks this check.
    QVERIFY2(button->StateAtParent.testFlag(TComponent::csLoading) &&
                 !button->StateAtParent.testFlag(TComponent::csReading),
             "the parent is set once loading, before reading");
    QVERIFY2(field->ParentBeforeProperties, "the field's dataset comes before its properties");
    QCOMPARE(field->DataSet(), cds);
    QCOMPARE(button->Parent(), panel);
    QCOMPARE(panel->Parent(), &form);
    // Recorded inside Loaded itself. Checking the reference after the read would not show whether
    // it was already there when Loaded ran.
    QVERIFY2(button->DataSourceAtLoaded, "a forward reference is resolved before Loaded");
    QCOMPARE(button->DataSource(), ds);
    QCOMPARE(ds->DataSet(), cds);
    // The loading and reading flags must be gone from the root and, in the loop below, from each
    // component; one left behind would go on behaving as if it were still being loaded.
    QCOMPARE(form.ComponentState(), TComponent::TComponentState());
    for (int i = 0; i < form.ComponentCount(); ++i)
        QCOMPARE(form.Components(i)->ComponentState(), TComponent::TComponentState());

    // Drops the entries from loading, so the comparison below sees just the two handlers. Calling
    // the events proves that the stored names were bound to methods that really run, with the
    // sender passed on.
    TTestLog::Clear();
    button->OnClick(button);
    form.OnShow(&form);
    QCOMPARE(TTestLog::Entries(), QStringList({"ButtonClick Button1", "FormShow"}));
}

// Each row holds a faulty text, the line to be reported and a part of the message. The first group
// breaks the syntax, the second has well-formed text that does not fit the classes.
void TstFormStream::failuresNameTheLine_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("message");

    auto control = [](const char* propertyLine) {
        return Lines({"object F: TTestForm", "  object P: TTestPanel", "  end",
                      "  object B: TTestControl", "    Left = 1", propertyLine, "  end", "end"});
    };
    // Syntax
    QTest::newRow("empty description") << QString() << 1 << "'object' expected";
    QTest::newRow("truncated: end missing")
        << Lines({"object F: TTestForm", "  object B: TTestControl", "    Left = 1", "  end"}) << 4
        << "unexpected end of text: 'end' missing for object F of line 1";
    QTest::newRow("truncated inside a list")
        << Lines({"object F: TTestForm", "  object B: TTestControl", "    Items = ('a'"}) << 3
        << "')' missing for the list of line 3";
    QTest::newRow("truncated inside binary data")
        << Lines({"object F: TTestForm", "  object B: TTestControl", "    Glyph.Data = {0102"}) << 3
        << "unterminated binary data: '}' missing";
    QTest::newRow("binary data running into the next lines")
        << control("    Glyph.Data = {0102") << 7 << "bad character 'n' in binary data";
    QTest::newRow("unterminated string")
        << control("    Caption = 'abc") << 6 << "unterminated string";
    QTest::newRow("'=' missing") << control("    Caption 'abc'") << 6
                                 << "'=' after 'Caption' expected, found a string";
    QTest::newRow("odd number of hex digits")
        << control("    Glyph.Data = {012}") << 6 << "odd number of hex digits";
    QTest::newRow("stray character") << control("    Left = 1;") << 6 << "unexpected character ';'";
    // Twenty nines are about 1e20, beyond what 64 bits can hold, so the number fails as it is
    // scanned, before the range of Left matters.
    QTest::newRow("number too large")
        << control("    Left = 99999999999999999999") << 6 << "number out of range";
    // 1114112 is hexadecimal 110000, one past the last Unicode code point, 10FFFF.
    QTest::newRow("character code too large")
        << control("    Caption = #1114112") << 6 << "character code out of range";
    QTest::newRow("text after the final end")
        << Lines({"object F: TTestForm", "end", "end"}) << 3 << "'end' after the final 'end'";
    // Properties have to stand before the nested objects of their owner. The rule is syntactic:
    // Caption would be a valid property of the form.
    QTest::newRow("property after a nested object")
        << Lines({"object F: TTestForm", "  object B: TTestControl", "  end", "  Caption = 'x'",
                  "end"})
        << 4 << "property 'Caption' after nested objects";
    {
        QStringList deep;
        for (int i = 0; i < 70; ++i)
            deep << QString(i * 2, u' ') + QStringLiteral("object P%1: TTestPanel").arg(i);
        QTest::newRow("nesting too deep")
            << deep.join(u'\n') << 65 << "nesting deeper than 64 levels";
    }
    // Meaning
    QTest::newRow("description of another class")
        << Lines({"object F: TTestControl", "end"}) << 1
        << "the description is of a TTestControl, not of a TTestForm";
    QTest::newRow("unknown class") << Lines({"object F: TTestForm", "  object P: TTestPanel",
                                             "  end", "  object B: TTestButtonX", "  end", "end"})
                                   << 4 << "unknown class 'TTestButtonX'";
    QTest::newRow("unknown property")
        << control("    Captoin = 'x'") << 6 << "unknown property 'Captoin' of TTestControl";
    QTest::newRow("unknown sub-property")
        << control("    Font.Nme = 'x'") << 6 << "unknown property 'Font.Nme' of TTestControl";
    QTest::newRow("dotted into a plain value")
        << control("    Left.X = 1") << 6 << "'Left' of TTestControl has no properties of its own";
    QTest::newRow("bad enumeration value")
        << control("    Align = alMiddle") << 6
        << "bad value 'alMiddle' for property 'Align' of TTestControl: a value of TAlign expected";
    // 4294967296 is 2 to the power of 32. Cut down to 32 bits it would turn into 0 and pass as a
    // small value, so the range has to be checked before narrowing.
    QTest::newRow("enumeration number beyond 32 bits")
        << control("    Align = 4294967296") << 6 << "bad value 4294967296 for property 'Align'";
    QTest::newRow("enumeration number beyond the type's values")
        << control("    Kind = 4") << 6
        << "bad value 4 for property 'Kind' of TTestControl: a value of TButtonKind expected";
    QTest::newRow("bad set element")
        << control("    Anchors = [akLeft, akCenter]") << 6
        << "bad set element 'akCenter' for property 'Anchors' of TTestControl";
    QTest::newRow("set for an enumeration")
        << control("    Align = [alTop]") << 6 << "bad value a set for property 'Align'";
    QTest::newRow("string for an integer")
        << control("    Left = '10'") << 6
        << "bad value a string for property 'Left' of TTestControl: an integer";
    // 40000 fits an int but exceeds 32767, the largest short. Small = -32768, the other limit, is
    // accepted in the reading test.
    QTest::newRow("integer out of range")
        << control("    Small = 40000") << 6 << "bad value 40000 for property 'Small'";
    QTest::newRow("not a boolean") << control("    Enabled = Yes") << 6 << "True or False expected";
    // The largest float is about 3.4e38. 1e39 is a valid double, so the check has to happen when
    // the value is narrowed to the type of Scale.
    QTest::newRow("number beyond single precision")
        << control("    Scale = 1e39") << 6
        << "bad value 1e+39 for property 'Scale' of TTestControl: a number within "
           "the range of float expected";
    // The text has the right form, but February 2024 ends on the 29th, so the value must be a real
    // date and not just match the pattern.
    QTest::newRow("text that is no date") << control("    Since = '2024-02-30'") << 6
                                          << "bad value a string for property 'Since' of "
                                             "TTestControl: a QDate as a quoted string expected";
    QTest::newRow("list of numbers for a string list")
        << control("    Items = (1 2)") << 6 << "a quoted string in the list expected";
    QTest::newRow("read-only property")
        << control("    Computed = 'x'") << 6 << "property 'Computed' of TTestControl is read-only";
    QTest::newRow("collection for a sub-object")
        << control("    Font = <>") << 6 << "property 'Font' of TTestControl is not a collection";
    QTest::newRow("collection for an extra stored property")
        << control("    RuntimeEnabled = <>") << 6 << "a collection cannot be stored here";
    // The exception comes from the setter. The reader puts the line, the property and the class in
    // front of its text, so the cause remains readable.
    QTest::newRow("setter refuses the value")
        << control("    Width = -1") << 6
        << "cannot set Width of TTestControl: Width must not be negative";
    QTest::newRow("unknown component reference")
        << control("    DataSource = DS_Missing") << 6 << "unknown component 'DS_Missing'";
    QTest::newRow("reference to a component of another class")
        << control("    DataSource = P") << 6
        << "'P' is a TTestPanel, but property 'DataSource' of TTestControl takes a TTestDataSource";
    QTest::newRow("unknown handler")
        << control("    OnClick = SaveClick") << 6
        << "the form TTestForm has no method 'SaveClick' for event 'OnClick' of B";
    QTest::newRow("handler with another parameter count")
        << control("    OnClick = NeedsTwo") << 6
        << "method 'NeedsTwo' of TTestForm does not take the 1 parameter(s) of event 'OnClick'";
    // The parameter count is right here, so the earlier count check passes and the refusal comes
    // from binding, whose message is kept after the event and component name.
    QTest::newRow("handler with another parameter type")
        << control("    OnClick = TakesNumber") << 6
        << "cannot bind event 'OnClick' of B: Method TakesNumber takes int";
    QTest::newRow("handler given as a string")
        << control("    OnClick = 'ButtonClick'") << 6
        << "event 'OnClick' of TTestControl takes the name of a method of the form";
    // Names are compared without regard to case, so Button1 and BUTTON1 collide. The line is that
    // of the second object's header.
    QTest::newRow("duplicate name in other case")
        << Lines({"object F: TTestForm", "  object Button1: TTestControl", "  end",
                  "  object BUTTON1: TTestControl", "  end", "end"})
        << 4 << "A component named BUTTON1 already exists";
    QTest::newRow("nested field refuses its size")
        << Lines({"object F: TTestForm", "  object CDS: TTestDataSet", "    object Fld: TTestField",
                  "      FieldName = 'A'", "      Size = 0", "    end", "  end", "end"})
        << 5 << "cannot set Size of TTestField: Size must be at least 1";
}

void TstFormStream::failuresNameTheLine() {
    QFETCH(QString, text);
    QFETCH(int, line);
    QFETCH(QString, message);
    TTestForm form;
    try {
        ReadComponent(&form, text, Source);
        // QFAIL records the failure and returns from the test, so reaching this line skips the
        // checks below.
        QFAIL("the description was accepted");
    } catch (const EReadError& e) {
        const QString what = QString::fromUtf8(e.what());
        QVERIFY2(what.startsWith(QStringLiteral("test.form line %1: ").arg(line)),
                 qPrintable(what));
        QVERIFY2(what.contains(message), qPrintable(what));
        QCOMPARE(e.Line(), line);
    }
    // A failed read must undo everything: components made before the faulty line are removed again
    // and the form is out of its loading state, so that it is left usable.
    QCOMPARE(form.ComponentCount(), 0);
    QCOMPARE(TLiveCount::Count, 1); // the form alone: nothing created by the read survives
    QVERIFY(!form.IsLoading() && !form.IsReading());
}

// By the time Loaded runs, the text has been accepted, so an error raised there is not about a
// line of the form. It has to arrive with its own type and text, not wrapped in an EReadError.
void TstFormStream::failureInLoadedPropagatesUnchanged() {
    TTestConnection::FailOpen = QStringLiteral("Unable to complete network request to host \"db\"");
    TTestForm form;
    try {
        ReadComponentFile(&form, QStringLiteral(":/forms/sample.form"));
        QFAIL("the connection opened");
    } catch (const EReadError& e) {
        // This handler stands first so that a wrapped error is reported as a failure here and
        // cannot slip into the general handler below.
        QFAIL(e.what());
    } catch (const std::runtime_error& e) {
        QCOMPARE(QString::fromUtf8(e.what()), TTestConnection::FailOpen);
    }
    // The undo must also cover the last phase, when the objects are complete and some have already
    // had their Loaded call.
    QCOMPARE(form.ComponentCount(), 0);
    QCOMPARE(TLiveCount::Count, 1);
    QVERIFY(!form.IsLoading());
}

// The column holds raw bytes because two rows contain invalid UTF-8, which a QString could not
// carry unchanged. The expected messages use the file name without its directory, so the temporary
// path does not matter.
void TstFormStream::fileMessagesNameTheFile_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown property")
        << QByteArray("object F: TTestForm\n  Caption = 'ok'\n  Captoin = 'x'\nend\n")
        << "broken.form line 3: unknown property 'Captoin' of TTestForm";
    QTest::newRow("invalid UTF-8")
        << QByteArray("object F: TTestForm\n  Caption = 'ok'\n  Caption = '\xff'\nend\n")
        << "broken.form line 3: the description is not valid UTF-8";
    // E7 A8 begins a three-byte sequence whose last byte is missing. The string is also left open,
    // but the encoding is reported, so decoding is checked before the text is parsed.
    QTest::newRow("truncated UTF-8 sequence")
        << QByteArray("object F: TTestForm\n  Caption = '\xe7\xa8")
        << "broken.form line 2: the description is not valid UTF-8";
}

void TstFormStream::fileMessagesNameTheFile() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("broken.form"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closing flushes the bytes to disk; the reader opens the path on its own and might otherwise
    // find the file empty.
    file.close();
    TTestForm form;
    try {
        ReadComponentFile(&form, path);
        QFAIL("the description was accepted");
    } catch (const EReadError& e) {
        // The whole message is compared here, which also shows that no directory comes before the
        // file name.
        QCOMPARE(QString::fromUtf8(e.what()), message);
    }
    QCOMPARE(TLiveCount::Count, 1);
    // A file that cannot be opened has to raise an error too, not be read as an empty description.
    QVERIFY_THROWS_EXCEPTION(
        std::runtime_error, ReadComponentFile(&form, dir.filePath(QStringLiteral("missing.form"))));
}

void TstFormStream::fileRoundTrip() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("FrmTest.form"));
    TTestForm built;
    BuildForm(built);
    WriteComponentFile(&built, path);
    TTestForm form;
    ReadComponentFile(&form, path);
    // Comparing with the fixed text, and not with what the built form would write, also checks
    // that the Chinese text passes through the file's encoding unchanged.
    QCOMPARE(WriteComponent(&form), QString::fromUtf8(BuiltFormText));
}

void TstFormStream::readRootComponentCreatesRegisteredRoot_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("failure"); // empty: the read succeeds
    QTest::newRow("registered root")
        << Lines({"object FrmX: TTestForm", "  object B: TTestControl", "  end", "end"}) << "";
    QTest::newRow("unknown root class") << Lines({"object FrmX: TTestFormX", "end"})
                                        << "test.form line 1: unknown class 'TTestFormX'";
    QTest::newRow("fault inside the root")
        << Lines({"object FrmX: TTestForm", "  object B: TTestControl", "    Align = alNowhere",
                  "  end", "end"})
        << "test.form line 3: bad value 'alNowhere'";
}

void TstFormStream::readRootComponentCreatesRegisteredRoot() {
    QFETCH(QString, text);
    QFETCH(QString, failure);
    TTestForm owner;
    owner.SetName(QStringLiteral("App"));
    try {
        // Unlike ReadComponent, this call gets no object to fill and creates the root from the
        // class named in the text. The new root belongs to owner, so the test does not delete it.
        TComponent* root = ReadRootComponent(text, &owner, Source);
        // Reached when nothing was thrown, which is right only for the row with an empty failure
        // text. The handler below makes the opposite check.
        QVERIFY(failure.isEmpty());
        QCOMPARE(root->ClassName(), QStringLiteral("TTestForm"));
        QCOMPARE(root->Owner(), &owner);
        QCOMPARE(root->Name(), QStringLiteral("FrmX"));
        QCOMPARE(root->ComponentCount(), 1);
    } catch (const EReadError& e) {
        QVERIFY2(!failure.isEmpty(), e.what());
        QVERIFY2(QString::fromUtf8(e.what()).startsWith(failure), e.what());
        // After a failure the owner must have no half-built root left, and the live count of 1 is
        // the owner itself.
        QCOMPARE(owner.ComponentCount(), 0);
        QCOMPARE(TLiveCount::Count, 1);
    }
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because classes with Q_OBJECT are defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TstFormStream)
#include "tst_formstream.moc"
