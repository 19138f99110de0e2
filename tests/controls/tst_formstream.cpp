// The controls in the stored form description: every published setting the window
// uses (fonts, colours, cursors, alignment, grid columns, glyph images, references to
// other controls) is read, written back, and reads back to the same form.

#include "platform/classes/FormReader.h"
#include "platform/classes/FormWriter.h"
#include "platform/controls/ControlClasses.h"
#include "platform/controls/TDBEdit.h"
#include "platform/controls/TDBGrid.h"
#include "platform/controls/TForm.h"
#include "platform/controls/TLabel.h"
#include "platform/controls/TPanel.h"
#include "platform/controls/TSpeedButton.h"
#include "platform/controls/TSplitter.h"
#include "platform/data/DataClasses.h"

#include <QBuffer>
#include <QTest>

#include <climits>

// Turns form descriptions, written as text, into live windows and checks the properties that come
// out. Most tests go on to write the window back to text, read that text into a second TStreamForm
// and compare the two. ReadComponent fills a form that already exists, so a test constructs the
// form first and then finds the child controls by name. The class names in the text have to be
// registered before the first read, which initTestCase() does. Two data-driven tests put extra
// lines into a small description to push sizes and positions to their limits.
class TStreamForm : public TForm {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TStreamForm(TComponent* AOwner = nullptr) : TForm(AOwner) {}
    // The method that the description names in its OnClick line. Q_INVOKABLE puts it in the
    // meta-object, where it can be found by name. The body is empty because the test only asks
    // whether a handler is assigned.
    Q_INVOKABLE void ButtonClick(QObject*) {}
};

namespace {

// Makes the picture for Glyph.Data as the upper-case hex of a PNG. PNG is lossless, so a single
// pixel can be checked after reading. With NumGlyphs = 2 the 32 x 16 strip holds two images 16
// wide, and the green pixel at x = 20 lies in the second one.
QString GlyphHex() {
    QImage img(32, 16, QImage::Format_RGB32);
    img.fill(Qt::blue);
    img.setPixelColor(20, 3, Qt::green);
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return QString::fromLatin1(png.toHex().toUpper());
}

// The sizes in this text fit together and must be changed together. Across, the grid's 281, the
// splitter's 4 and Panel3's 482 add up to 767; down, 55 + 349 + 41 = 445. Label3 names DBEdit7
// before that control has appeared, so the text also holds a forward reference.
QString Description() {
    // The raw string keeps quotes and line breaks as they stand. arg() replaces %1 with the
    // glyph's hex digits, so no other text here may look like a numbered place marker.
    return QStringLiteral(R"(object StreamForm: TStreamForm
  Left = 192
  Top = 114
  Width = 775
  Height = 479
  Caption = '稅籍類別設定'
  Color = clBtnFace
  Font.Charset = CHINESEBIG5_CHARSET
  Font.Color = clWindowText
  Font.Height = -15
  Font.Name = '細明體'
  Font.Style = []
  Position = poScreenCenter
  TextHeight = 15
  object Panel1: TPanel
    Left = 0
    Top = 0
    Width = 767
    Height = 55
    Align = alTop
    TabOrder = 1
    object Panel6: TPanel
      Left = 2
      Top = 2
      Width = 548
      Height = 47
      Color = clWhite
      TabOrder = 0
      object SpeedButtonN: TSpeedButton
        Left = 413
        Top = 1
        Width = 45
        Height = 45
        Cursor = crHandPoint
        Caption = '關閉F3'
        Flat = True
        Glyph.Data = {%1}
        Layout = blGlyphTop
        NumGlyphs = 2
        BiDiMode = bdLeftToRight
        ParentBiDiMode = False
        ParentShowHint = False
        ShowHint = True
        Hint = '首筆記錄'
        OnClick = ButtonClick
      end
    end
  end
  object DBGrid1: TDBGrid
    Left = 0
    Top = 55
    Width = 281
    Height = 349
    Align = alLeft
    ReadOnly = True
    TabOrder = 0
    TabStop = False
    TitleFont.Height = -15
    TitleFont.Name = '細明體'
    Columns = <
      item
        Expanded = False
        FieldName = 'TAX_ITEM_NO'
        Visible = True
      end
      item
        Expanded = False
        FieldName = 'TAX_ITEM_NAME'
        Title.Caption = '名稱'
        Visible = True
      end>
  end
  object Splitter1: TSplitter
    Left = 281
    Top = 55
    Width = 4
    Height = 349
    Cursor = crHSplit
  end
  object Panel3: TPanel
    Left = 285
    Top = 55
    Width = 482
    Height = 349
    Align = alClient
    TabOrder = 3
    object Label3: TLabel
      Left = 24
      Top = 8
      Width = 80
      Height = 15
      Caption = '稅類別代號'
      FocusControl = DBEdit7
    end
    object DBEdit7: TDBEdit
      Left = 112
      Top = 8
      Width = 134
      Height = 23
      DataField = 'TAX_ITEM_NO'
      TabOrder = 0
    end
  end
  object Panel2: TPanel
    Left = 0
    Top = 404
    Width = 767
    Height = 41
    Align = alBottom
    TabOrder = 2
  end
end
)")
        .arg(GlyphHex());
}

} // namespace

class TstFormStream : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this once, ahead of the first test function. The descriptions give classes only
    // as text, such as TPanel or TDBGrid, so registration has to come before any read.
    void initTestCase() {
        RegisterControlClasses();
        RegisterDataClasses();
    }
    void readsEverySetting();
    void writtenFormReadsBackTheSame();
    void windowNoSmallerThanItsFrame_data();
    void windowNoSmallerThanItsFrame();
    void gridOnAWindowOfNegativeWidthComesAndGoes();
    void boundsAtTheEdgeOfIntStayARectangle_data();
    void boundsAtTheEdgeOfIntStayARectangle();
};

void TstFormStream::readsEverySetting() {
    TStreamForm form;
    ReadComponent(&form, Description(), QStringLiteral("stream.form"));
    QCOMPARE(form.Caption(), QStringLiteral("稅籍類別設定"));
    // The text gives only the outer size, 775 x 479. The client area is 8 narrower and 34 lower,
    // which gives 767 and 445.
    QCOMPARE(form.ClientWidth(), 767);
    QCOMPARE(form.ClientHeight(), 445);
    QCOMPARE(form.Position(), TForm::poScreenCenter);
    QCOMPARE(form.Font()->Name(), QStringLiteral("細明體"));
    QCOMPARE(form.Font()->Charset(), Graphics::CHINESEBIG5_CHARSET);

    // The cast gives null both when the name is not found and when the component has another
    // class, so the QVERIFY after it covers both and stops the test before the pointer is used.
    auto* button = qobject_cast<TSpeedButton*>(form.FindComponent(QStringLiteral("SpeedButtonN")));
    QVERIFY(button);
    // The lookup goes through the form although the button lies two panels deep; its Parent must
    // still be the panel whose block encloses it.
    QCOMPARE(button->Parent(), form.FindComponent(QStringLiteral("Panel6")));
    QCOMPARE(button->Cursor(), Graphics::crHandPoint);
    // This is the width of the whole strip, not of one of its two images.
    QCOMPARE(button->Glyph()->Width(), 32);
    QCOMPARE(button->Glyph()->Image().pixelColor(20, 3), QColor(Qt::green));
    QCOMPARE(button->NumGlyphs(), 2);
    QCOMPARE(button->Layout(), TSpeedButton::blGlyphTop);
    QVERIFY(button->EffectiveShowHint());
    QCOMPARE(button->Caption(), QStringLiteral("關閉F3"));      // not the name
    QCOMPARE(button->Font()->Name(), QStringLiteral("細明體")); // from its parents
    // Shows that the name ButtonClick was turned into a handler; the handler itself is not called
    // here.
    QVERIFY(button->OnClick.Assigned());

    auto* grid = qobject_cast<TDBGrid*>(form.FindComponent(QStringLiteral("DBGrid1")));
    QVERIFY(grid);
    QCOMPARE(grid->Columns()->Count(), 2);
    // Columns count from 0, so this is the second item, the one that gives a title of its own.
    QCOMPARE((*grid->Columns())[1]->Title()->Caption(), QStringLiteral("名稱"));
    QVERIFY(!grid->TabStop());
    QCOMPARE(grid->BoundsRect(), QRect(0, 55, 281, 349));

    auto* label = qobject_cast<TLabel*>(form.FindComponent(QStringLiteral("Label3")));
    QVERIFY(label);
    // Label3 comes before DBEdit7 in the text, so this holds only if the reference is completed
    // once the edit exists.
    QCOMPARE(label->FocusControl(), form.FindComponent(QStringLiteral("DBEdit7")));
    // The alClient panel takes what its neighbours leave: 767 - 281 - 4 = 482 across and 445 - 55
    // - 41 = 349 down.
    QCOMPARE(qobject_cast<TControl*>(form.FindComponent(QStringLiteral("Panel3")))->BoundsRect(),
             QRect(285, 55, 482, 349));
}

// Writing, reading and writing again must give the same text. That comparison cannot notice a
// setting missing from both texts, so a few lines are also looked for by content.
void TstFormStream::writtenFormReadsBackTheSame() {
    TStreamForm first;
    ReadComponent(&first, Description(), QStringLiteral("stream.form"));
    const QString written = WriteComponent(&first);
    // What differs from a fresh control is stored; what equals it is not.
    QVERIFY(written.contains(QStringLiteral("Glyph.Data = {")));
    QVERIFY(written.contains(QStringLiteral("FocusControl = DBEdit7")));
    QVERIFY(written.contains(QStringLiteral("Title.Caption = '名稱'")));
    QVERIFY(written.contains(QStringLiteral("Font.Name = '細明體'")));
    QVERIFY(written.contains(QStringLiteral("ReadOnly = True")));
    // The button has a caption of its own, so its component name must not turn up as the stored
    // caption.
    QVERIFY(!written.contains(QStringLiteral("Caption = 'SpeedButtonN'")));
    // A font taken from the parent is not stored again with every control.
    QCOMPARE(written.count(QStringLiteral("Font.Name = '細明體'")),
             2); // the form's and the grid's titles
    TStreamForm second;
    ReadComponent(&second, written, QStringLiteral("written.form"));
    QCOMPARE(WriteComponent(&second), written);
    auto* b1 = qobject_cast<TSpeedButton*>(first.FindComponent(QStringLiteral("SpeedButtonN")));
    auto* b2 = qobject_cast<TSpeedButton*>(second.FindComponent(QStringLiteral("SpeedButtonN")));
    // QImage's == treats images of different formats as unequal. Converting both to one format
    // leaves only size and pixels to compare.
    QCOMPARE(b2->Glyph()->Image().convertToFormat(QImage::Format_RGB32),
             b1->Glyph()->Image().convertToFormat(QImage::Format_RGB32));
}

// Each row gives one extra line for the description and the outer size expected from it.
void TstFormStream::windowNoSmallerThanItsFrame_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // These must match the Width and Height written in the description of the test function below.
    const int w = 300, h = 200; // the description's own size
    QTest::newRow("negative height") << "Height = -20" << w << TForm::FrameHeight;
    // A positive height can be too small as well: 20 is less than the frame alone needs, so the
    // window stops at the frame's height.
    QTest::newRow("height below the frame") << "Height = 20" << w << TForm::FrameHeight;
    QTest::newRow("negative width") << "Width = -5" << TForm::FrameWidth << h;
    // A negative client height counts as no client area, which leaves just the frame.
    QTest::newRow("negative client height") << "ClientHeight = -50" << w << TForm::FrameHeight;
    // The number is INT_MAX. Adding the frame to it would overflow, so the outer width is expected
    // to stop at INT_MAX.
    QTest::newRow("largest client width") << "ClientWidth = 2147483647" << INT_MAX << h;
}

void TstFormStream::windowNoSmallerThanItsFrame() {
    QFETCH(QString, line);
    QFETCH(int, width);
    QFETCH(int, height);
    TStreamForm first;
    // The row's line stands after Width and Height, so it changes a size that has already been
    // set; the dimension it does not touch keeps its 300 or 200.
    ReadComponent(&first,
                  QStringLiteral("object StreamForm: TStreamForm\n  Width = 300\n  Height = 200\n  "
                                 "%1\nend\n")
                      .arg(line));
    QCOMPARE(first.Width(), width);
    QCOMPARE(first.Height(), height);
    // The client size is the outer size less the frame, and it must not drop below zero even when
    // the window is no larger than its frame.
    QVERIFY(first.ClientWidth() >= 0);
    QVERIFY(first.ClientHeight() >= 0);
    // The stored size and client size read back to the same window.
    const QString written = WriteComponent(&first);
    TStreamForm second;
    ReadComponent(&second, written);
    QCOMPARE(WriteComponent(&second), written);
    QCOMPARE(second.BoundsRect(), first.BoundsRect());
}

// Found by the form reader fuzz target: a grid whose window shrinks below nothing is
// laid out, shown and freed without touching a view already half torn down.
void TstFormStream::gridOnAWindowOfNegativeWidthComesAndGoes() {
    // Held on the heap so that reset() can destroy the form at a chosen point, after it has been
    // shown. If a check fails earlier, the pointer still frees it.
    auto form = std::make_unique<TStreamForm>();
    ReadComponent(form.get(), QStringLiteral("object StreamForm: TStreamForm\n"
                                             "  ClientWidth = -1473648\n"
                                             "  object G: TDBGrid\n  end\nend\n"));
    auto* grid = qobject_cast<TDBGrid*>(form->FindComponent(QStringLiteral("G")));
    QVERIFY(grid);
    form->ShowForm();
    QVERIFY(form->ClientWidth() >= 0);
    // Destruction is the last step under test: it has no result to compare, and the test passes if
    // it completes.
    form.reset();
}

// Found by the form reader fuzz target: a position or size near the edge of int put
// the control's far edge (Left + Width - 1) beyond it when its rectangle was built.
// The stored values are kept (they read back the same in any order); the rectangle
// keeps the size and moves in until its far edge is an int.
void TstFormStream::boundsAtTheEdgeOfIntStayARectangle_data() {
    // The first two columns are lines inserted into the form's block and the panel's block. An
    // empty string leaves that block at its own bounds.
    QTest::addColumn<QString>("formLines");
    QTest::addColumn<QString>("panelLines");
    QTest::addColumn<QRect>("formBounds");
    QTest::addColumn<QRect>("panelBounds");
    // The description's own bounds: the window at (0, 0) 300 x 200, the panel at
    // (10, 20) 100 x 50.
    const QRect form(0, 0, 300, 200), panel(10, 20, 100, 50);
    // The far edge is INT_MAX - 99 + 100 - 1 = INT_MAX, so this is the furthest right a panel 100
    // wide can stand.
    QTest::newRow("panel's Left at the largest int")
        << ""
        << "Left = 2147483647" << form << QRect(INT_MAX - 99, 20, 100, 50);
    QTest::newRow("panel's Top at the largest int")
        << ""
        << "Top = 2147483647" << form << QRect(10, INT_MAX - 49, 100, 50);
    // From Left = 10 the far edge would be INT_MAX + 9. Moving to 1 brings it to exactly INT_MAX
    // with the width unchanged.
    QTest::newRow("panel's Width at the largest int")
        << ""
        << "Width = 2147483647" << form << QRect(1, 20, INT_MAX, 50);
    QTest::newRow("panel's Height at the largest int")
        << ""
        << "Height = 2147483647" << form << QRect(10, 1, 100, INT_MAX);
    // With a negative width the right edge lies left of Left, so the overflow is at the low end.
    // INT_MIN + 6 - 5 - 1 = INT_MIN, the lowest right edge there is.
    QTest::newRow("panel's Left at the smallest int, its width negative")
        << ""
        << "Width = -5\n    Left = -2147483648" << form << QRect(INT_MIN + 6, 20, -5, 50);
    // The one row in which the size itself changes: the width comes back as INT_MIN + 1, while
    // Left stays at 10.
    QTest::newRow("panel's Width at the smallest int")
        << ""
        << "Width = -2147483648" << form << QRect(10, 20, INT_MIN + 1, 50);
    QTest::newRow("window's Left at the largest int")
        << "Left = 2147483647"
        << "" << QRect(INT_MAX - 299, 0, 300, 200) << panel;
    // Top is read while the height is still 200 and the height grows afterwards. The result must
    // fit the final height: 1 + INT_MAX - 1 = INT_MAX.
    QTest::newRow("window's Top at the largest int, its height after it")
        << "Top = 2147483647\n  Height = 2147483647"
        << "" << QRect(0, 1, 300, INT_MAX) << panel;
}

void TstFormStream::boundsAtTheEdgeOfIntStayARectangle() {
    QFETCH(QString, formLines);
    QFETCH(QString, panelLines);
    QFETCH(QRect, formBounds);
    QFETCH(QRect, panelBounds);
    TStreamForm first;
    // The inserted lines follow the default bounds and so override them. Passing both strings to
    // one arg() call fills %1 and %2 together, so inserted text is not searched for markers again.
    ReadComponent(&first, QStringLiteral("object StreamForm: TStreamForm\n"
                                         "  Width = 300\n  Height = 200\n  %1\n"
                                         "  object P: TPanel\n"
                                         "    Left = 10\n    Top = 20\n"
                                         "    Width = 100\n    Height = 50\n    %2\n"
                                         "  end\nend\n")
                              .arg(formLines, panelLines));
    auto* p = qobject_cast<TControl*>(first.FindComponent(QStringLiteral("P")));
    QVERIFY(p);
    // Form and panel go through the same checks, so a row that moves one of them also shows that
    // the other stayed in place.
    for (const auto& [control, bounds] : {std::pair<TControl*, QRect>(&first, formBounds),
                                          std::pair<TControl*, QRect>(p, panelBounds)}) {
        const QRect r = control->BoundsRect();
        QCOMPARE(r, bounds);
        QCOMPARE(control->Width(), bounds.width());
        QCOMPARE(control->Height(), bounds.height());
        // The far edges, counted without overflow, are where the rectangle has them.
        QCOMPARE(qint64(r.right()), qint64(r.left()) + control->Width() - 1);
        QCOMPARE(qint64(r.bottom()), qint64(r.top()) + control->Height() - 1);
        // The Qt widget must stand at the adjusted corner, not at the stored Left and Top.
        QCOMPARE(control->Widget()->pos(), r.topLeft());
    }
    // What is stored reads back to the same bounds.
    const QString written = WriteComponent(&first);
    TStreamForm second;
    ReadComponent(&second, written);
    QCOMPARE(WriteComponent(&second), written);
    // The text holds the stored values and BoundsRect() the adjusted ones, so both are compared.
    QCOMPARE(second.BoundsRect(), first.BoundsRect());
}

// Supplies main(). The .moc include after it is needed because the Q_OBJECT classes are declared
// in a .cpp file and not in a header.
QTEST_MAIN(TstFormStream)
#include "tst_formstream.moc"
