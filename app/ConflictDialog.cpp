/*
 * Asks the clerk how to settle a change that met another user's, in a modal dialog that sets the
 * versions of the row side by side, field by field. ConflictDlg is the way in: it passes the view
 * to the handler when one is set, else to DefaultConflictDlg. The conflict's case picks the title,
 * explanation and buttons. The answer is the return value, while the side chosen for each field
 * goes back through the view, in the conflict's TakeMine.
 */
#include "app/ConflictDialog.h"

#include "app/WorkMessages.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

struct Texts {
    Q_DECLARE_TR_FUNCTIONS(ConflictDialog)
};

// Built on first use, so a handler can be set even during static initialization.
TConflictDlgHandler& handler() {
    static TConflictDlgHandler h;
    return h;
}

// What happened, in one sentence, and what the buttons can do about it.
QString Explanation(const TConflictView& View) {
    // Both codes go into one arg call, so a "%2" inside the first code is not taken for a
    // placeholder.
    const QString what = work::WorkText(work::WordsFor(View.Conflict->Case()).Explanation);
    // Only a renamed category's sentence names its code now.
    QString text = what.contains(QLatin1String("%2")) ? what.arg(View.Code, View.TheirCode)
                                                      : what.arg(View.Code);
    if (!View.HeldBehind.isEmpty())
        text += u'\n' + work::WorkText(work::text::SHeldBehind).arg(View.HeldBehind);
    return text;
}

// TakeTheirs is worded by case: with the row gone there is no other version to take, only one's
// own to discard.
QString Caption(TConflictAnswer Answer, TConflictCase Case) {
    const bool deleting =
        Case == TConflictCase::DeletingChanged || Case == TConflictCase::DeletingRenamed;
    switch (Answer) {
    case TConflictAnswer::SaveMerged:
        return Texts::tr("Save the merged values");
    case TConflictAnswer::DeleteAnyway:
        return Texts::tr("Delete it anyway");
    case TConflictAnswer::TakeTheirs:
        return deleting                      ? Texts::tr("Keep it as it is now")
               : Case == TConflictCase::Gone ? Texts::tr("Discard mine")
                                             : Texts::tr("Take theirs (discard mine)");
    case TConflictAnswer::SaveAsNew:
        return Texts::tr("Save mine as a new category");
    case TConflictAnswer::Later:
        break;
    }
    return Texts::tr("Decide later");
}

} // namespace

// An empty Handler brings the built-in dialog back; the one returned lets a caller restore what
// was set before.
TConflictDlgHandler SetConflictDlgHandler(TConflictDlgHandler Handler) {
    TConflictDlgHandler previous = std::move(handler());
    handler() = std::move(Handler);
    return previous;
}

TConflictAnswer ConflictDlg(TConflictView& View) {
    if (handler()) return handler()(View);
    return DefaultConflictDlg(View);
}

TConflictAnswer DefaultConflictDlg(TConflictView& View) {
    TRowConflict& c = *View.Conflict;
    const TConflictChoices& choices = ChoicesFor(c.Case());
    const bool deleting = c.Mine.Kind == TUpdateKind::ukDelete;
    // Choosing by field needs two versions to merge: not when the row is gone, nor when this
    // change deletes it.
    const bool choosing = !c.Gone && !deleting;

    QDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(work::WorkText(work::WordsFor(c.Case()).Title));
    auto* layout = new QVBoxLayout(&dialog);
    auto* text = new QLabel(Explanation(View), &dialog);
    text->setWordWrap(true);
    layout->addWidget(text);

    const int fields = int(View.Labels.size());
    auto* table = new QTableWidget(fields, choosing ? 6 : 4, &dialog);
    QStringList headers = {Texts::tr("Field"), Texts::tr("As you read it"),
                           Texts::tr("In the database now"),
                           deleting ? Texts::tr("Being deleted") : Texts::tr("Being saved")};
    if (choosing) headers << Texts::tr("Keep mine") << Texts::tr("Keep theirs");
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    std::vector<QButtonGroup*> groups;
    for (int f = 0; f < fields; ++f) {
        const bool differs = c.Differs(f);
        const QString mark = differs ? QStringLiteral("● ") : QString();
        // What will be saved: in a merge, the side chosen for the field.
        const auto saved = [&View, f](bool TakeMine) {
            // value() gives an empty string where a list is shorter than the fields.
            return TakeMine ? View.Mine.value(f) : View.Theirs.value(f);
        };
        // A field without an entry in TakeMine counts as theirs.
        const bool takeMine = size_t(f) < c.TakeMine.size() && c.TakeMine[size_t(f)];
        const QStringList cells = {mark + View.Labels.value(f), View.Read.value(f),
                                   c.Gone ? QString() : View.Theirs.value(f),
                                   choosing ? saved(takeMine) : View.Mine.value(f)};
        for (int col = 0; col < cells.size(); ++col) {
            auto* item = new QTableWidgetItem(cells[col]);
            if (differs) {
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
            }
            table->setItem(f, col, item);
        }
        if (!choosing) continue;
        // One group a row: without it the radio buttons, sharing a parent, would exclude each
        // other across the whole table.
        auto* group = new QButtonGroup(table);
        auto* mine = new QRadioButton(table);
        auto* theirs = new QRadioButton(table);
        group->addButton(mine, 1);
        group->addButton(theirs, 0);
        (takeMine ? mine : theirs)->setChecked(true);
        QTableWidgetItem* savedItem = table->item(f, 3);
        // One click toggles twice: going from mine to theirs sends (1, false), ignored, then (0,
        // true), which puts their value in the "Being saved" cell.
        QObject::connect(group, &QButtonGroup::idToggled, table,
                         [savedItem, saved](int Id, bool Checked) {
                             if (Checked) savedItem->setText(saved(Id == 1));
                         });
        mine->setEnabled(differs);
        theirs->setEnabled(differs);
        table->setCellWidget(f, 4, mine);
        table->setCellWidget(f, 5, theirs);
        groups.push_back(group);
    }
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);
    // Widths are summed after the columns were fitted to their contents; a sum of 500 still gives
    // a dialog 560 wide, one of 600 gives 624.
    int tableWidth = 2 * table->frameWidth() + 4;
    for (int col = 0; col < table->columnCount(); ++col)
        tableWidth += table->columnWidth(col);
    layout->addWidget(table);

    auto* buttons = new QDialogButtonBox(&dialog);
    TConflictAnswer answer = TConflictAnswer::Later;
    const auto add = [&](const QString& Text, TConflictAnswer A, bool Default) {
        // ActionRole neither accepts nor rejects by itself, so the click handler closes the
        // dialog.
        QPushButton* b = buttons->addButton(Text, QDialogButtonBox::ActionRole);
        b->setDefault(Default);
        // With autoDefault off on the others, Enter presses the default button even when another
        // has the focus.
        b->setAutoDefault(Default);
        QObject::connect(b, &QPushButton::clicked, &dialog, [&dialog, &answer, A] {
            answer = A;
            dialog.accept();
        });
        return b;
    };
    for (TConflictAnswer a : choices.Offered) {
        QPushButton* b = add(Caption(a, choices.Case), a, a == choices.Default);
        if (a == choices.Default) b->setFocus();
    }
    layout->addWidget(buttons);
    // Every column in sight, on screens that have the room.
    dialog.resize(std::max(560, tableWidth + 24), 140 + 30 * fields);

    // Escape or the window's close button ends here, with TakeMine as it came.
    if (dialog.exec() != QDialog::Accepted) return TConflictAnswer::Later;
    // Groups were added one a row, so index f is the field; without choosing there are none and
    // TakeMine stays untouched.
    for (size_t f = 0; f < groups.size() && f < c.TakeMine.size(); ++f)
        c.TakeMine[f] = groups[f]->checkedId() == 1;
    return answer;
}
