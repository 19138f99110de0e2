/*
 * Searches a dataset's rows for a typed text and makes the matching row current. Typing and the
 * next or previous keys end in TFindBar::Find, which refuses while a row is being edited or
 * inserted, asks TCategoryIndex for a row number and passes it to MoveTo. The index answers from
 * cached texts and reads them again when the dataset's state or generation differs.
 */
#include "app/FindBar.h"

#include "platform/controls/TApplication.h"
#include "platform/data/FixedText.h"
#include "platform/data/TDataSet.h"
#include "platform/data/TField.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace {

// What is looked for: the text without the blanks after it (TFixedText's rule).
QString WithoutTrailingBlanks(const QString& Text) {
    return TFixedText::Trailing(Text).toString();
}

QString TextAt(const TDataSet& DataSet, int Row, const TField* Field) {
    return Field ? DataSet.FieldValueAt(Row, Field).toString() : QString();
}

} // namespace

// The code is compared from its start in either case, the name anywhere but with its case: "ab "
// finds code "AB1" or name "Cable", but not name "ABC" under code "X1". Blank text is refused
// first because every string starts with the empty one.
bool CategoryMatches(const QString& Code, const QString& Name, const QString& Text) {
    const QString wanted = WithoutTrailingBlanks(Text);
    if (wanted.isEmpty()) return false;
    return Code.startsWith(wanted, Qt::CaseInsensitive) || Name.contains(wanted);
}

void TCategoryIndex::Read(const TDataSet& DataSet, const TField* Code, const TField* Name) {
    const int rows = DataSet.RowCount();
    FCodes.assign(size_t(rows), QString());
    FNames.assign(size_t(rows), QString());
    for (int r = 0; r < rows; ++r) {
        FCodes[size_t(r)] = TextAt(DataSet, r, Code);
        FNames[size_t(r)] = TextAt(DataSet, r, Name);
    }
    // These four values are the key Find compares, so they are set together with the texts they
    // describe.
    FDataSet = &DataSet;
    FGeneration = DataSet.DataGeneration();
    FRows = rows;
    FState = int(DataSet.State());
}

int TCategoryIndex::Find(const TDataSet& DataSet, const TField* Code, const TField* Name,
                         const QString& Text, int From, int Direction, bool IncludeFrom) {
    const int rows = DataSet.RowCount();
    if (rows == 0 || WithoutTrailingBlanks(Text).isEmpty()) return -1;
    // Read again unless the same rows were read (a storage that cannot tell is read
    // every time).
    if (FDataSet != &DataSet || DataSet.DataGeneration() == 0 ||
        FGeneration != DataSet.DataGeneration() || FRows != rows || FState != int(DataSet.State()))
        Read(DataSet, Code, Name);
    From = std::clamp(From, 0, rows - 1);
    const int first = IncludeFrom ? 0 : 1;
    // Without IncludeFrom the steps run from 1 to rows, so From itself is tried last and a sole
    // match is found again.
    for (int step = first; step < first + rows; ++step) {
        // The second modulo serves the way back: with 5 rows, From 0 and Direction -1, step 1
        // gives -1 % 5 = -1, then (-1 + 5) % 5 = 4, the last row.
        const int row = ((From + Direction * step) % rows + rows) % rows;
        if (CategoryMatches(FCodes[size_t(row)], FNames[size_t(row)], Text)) return row;
    }
    return -1;
}

TFindBar::TFindBar(TDataSet* DataSet, TField* Code, TField* Name, QWidget* Parent)
    : QWidget(Parent), FDataSet(DataSet), FCode(Code), FName(Name) {
    setObjectName(QStringLiteral("findBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    auto* label = new QLabel(tr("Find:"), this);
    FEdit = new QLineEdit(this);
    FEdit->setObjectName(QStringLiteral("findText"));
    FEdit->setPlaceholderText(tr("code or name"));
    label->setBuddy(FEdit);
    FEdit->setAccessibleName(label->text()); // read out by a screen reader
    FNote = new QLabel(this);
    FNote->setObjectName(QStringLiteral("findNote"));
    layout->addWidget(label);
    layout->addWidget(FEdit, 1);
    layout->addWidget(FNote);
    connect(FEdit, &QLineEdit::textEdited, this, [this] {
        // Each keystroke looks again from the first category.
        Find(0, +1, true);
    });
    FEdit->installEventFilter(this);
    hide();
}

void TFindBar::Open() {
    // Opening a bar that already shows keeps the remembered widget; otherwise the place to return
    // to would be lost.
    if (!isVisible()) {
        QWidget* focus = QApplication::focusWidget();
        FReturnFocus = focus && focus != FEdit ? focus : nullptr;
    }
    show();
    raise();
    FEdit->setFocus(Qt::ShortcutFocusReason);
    FEdit->selectAll();
}

void TFindBar::Close() {
    hide();
    Q_EMIT Closed();
    FNote->clear();
    // The QPointer turns null if that widget was destroyed meanwhile, and the focus is then left
    // alone.
    if (FReturnFocus) FReturnFocus->setFocus(Qt::OtherFocusReason);
}

QString TFindBar::Note() const {
    return FNote->text();
}

void TFindBar::FindNext(int Direction) {
    Find(FDataSet->CurrentRow(), Direction, false);
}

void TFindBar::Find(int From, int Direction, bool IncludeFrom) {
    if (!FDataSet || !FDataSet->Active()) return;
    // Moving away from a category being changed would save it unasked.
    if (FDataSet->State() == dsEdit || FDataSet->State() == dsInsert) {
        FNote->setText(WithoutTrailingBlanks(FEdit->text()).isEmpty()
                           ? QString()
                           : tr("Save or restore the category being edited first"));
        return;
    }
    const int row =
        FIndex.Find(*FDataSet, FCode, FName, FEdit->text(), From, Direction, IncludeFrom);
    if (row < 0) {
        // The index returns -1 for blank text too, which is no failed search, so the note stays
        // empty then.
        FNote->setText(WithoutTrailingBlanks(FEdit->text()).isEmpty() ? QString() : tr("No match"));
        return;
    }
    FNote->clear();
    MoveTo(row);
}

void TFindBar::MoveTo(int Row) {
    if (Row == FDataSet->CurrentRow()) return;
    CallGuarded([&] { FDataSet->GotoBookmark(FDataSet->BookmarkAt(Row)); });
}

bool TFindBar::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched != FEdit) return QWidget::eventFilter(Watched, Event);
    // The cast holds only for key events, so both uses below test the event's type first.
    const auto keyOf = [](QEvent* E) { return static_cast<QKeyEvent*>(E); };
    const auto ours = [](const QKeyEvent* K) {
        return K->key() == Qt::Key_F3 || K->key() == Qt::Key_Return || K->key() == Qt::Key_Enter ||
               K->key() == Qt::Key_Escape;
    };
    // The window binds F3 (close) and Escape: inside the bar they are the bar's.
    if (Event->type() == QEvent::ShortcutOverride && ours(keyOf(Event))) {
        // Accepting the override makes Qt send the key on as an ordinary KeyPress, handled below,
        // instead of firing the window's shortcut.
        Event->accept();
        return true;
    }
    if (Event->type() != QEvent::KeyPress || !ours(keyOf(Event)))
        return QWidget::eventFilter(Watched, Event);
    const QKeyEvent* key = keyOf(Event);
    if (key->key() == Qt::Key_Escape)
        Close();
    else
        FindNext(key->modifiers().testFlag(Qt::ShiftModifier) ? -1 : +1);
    return true;
}
