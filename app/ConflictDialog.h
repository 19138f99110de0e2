#pragma once
// The question the window asks when a save or delete met another user's change: for each
// field the value as this window read it, the value in the database now and the value
// being saved, the fields that differ marked, and a choice per field between "mine" and
// "theirs". Like message boxes, it goes through one replaceable handler, so tests answer
// it without a window.

#include "platform/data/TRowConflict.h"

#include <QString>
#include <QStringList>

#include <functional>

// What the dialog shows: the conflict (its choices are changed in place), the fields'
// labels and their values as text (read, theirs, mine per field), the category's code
// as read and, when another user renamed it, its code now, for the sentence that says
// what happened; and the other changes that wait behind this one, named.
struct TConflictView {
    TRowConflict* Conflict = nullptr;
    QString Code;
    QString TheirCode;
    QStringList Labels;
    QStringList Read, Theirs, Mine;
    QString HeldBehind;
};

using TConflictDlgHandler = std::function<TConflictAnswer(TConflictView& View)>;

// Asks the user; the per-field choices come back in View.Conflict->TakeMine.
TConflictAnswer ConflictDlg(TConflictView& View);
// Installs Handler for every later ConflictDlg and returns the one it replaces; an empty
// handler restores the dialog.
TConflictDlgHandler SetConflictDlgHandler(TConflictDlgHandler Handler);
// The dialog itself (modal).
TConflictAnswer DefaultConflictDlg(TConflictView& View);
