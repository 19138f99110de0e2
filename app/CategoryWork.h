#pragma once
// The clerk's work with the category table, apart from any widget: writing what the
// clerk posted or deleted, what a refusal or another user's change means and what is
// sent again, taking back saved changes, discarding the ones that wait, and taking
// other users' saves. Each step returns its outcome in the clerk's words (WorkMessages.h)
// for the window to show; the only question it asks itself is a conflict's, through
// the Ask function it is given (the window's dialog, a test's table of answers).
//
// The rows shown are the table's: after every step, the rows it touched (a change's
// old and new key both, a conflict's row, another user's log entries) are read again
// from the database and placed by TClientDataSet::TakeRows, the one rule for the rows
// shown. No step edits them by a logic of its own. Rows with a change of this clerk's
// pending stay as the clerk left them until the change is written or discarded; then
// their keys are read again too.

#include "app/ConflictDialog.h"
#include "platform/data/DbDriver.h"
#include "platform/data/TClientDataSet.h"
#include "platform/data/TUpdateRecord.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <vector>

// What a step did, for the window to show.
struct TWorkOutcome {
    QString Status;           // the status line's new text; null: leave it as it is
    QString Error;            // a refusal, for the error box; empty: none
    QString Notice;           // something to tell before going on (an information box)
    bool CodeRefused = false; // the code is what was refused: its edit takes the focus
};

// A steady clock's milliseconds, for when rows were read and when this clerk wrote.
inline qint64 SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One row change another user committed, as the table's change log names it: the
// category's code before (null for an insert) and after (null for a delete).
struct TLogChange {
    char Op = 'U'; // 'I', 'U' or 'D'
    db::Param OldKey, NewKey;
};

class TCategoryWork {
public:
    using TAsk = std::function<TConflictAnswer(TConflictView&)>;
    // The toolbar's words for editing, saving and restoring, as the advice names them.
    struct TButtonWords {
        QString Edit, Save, Restore;
    };

    // DataSet: the categories, with a provider and a key field (the code).
    TCategoryWork(TClientDataSet* DataSet, TAsk Ask);

    void SetButtonWords(TButtonWords Words) { FWords = std::move(Words); }

    // Writes what is pending (after a post or delete). A change that met another
    // user's is asked about and, as decided, written again.
    TWorkOutcome Apply();
    // Takes back this clerk's last saved change, written as any save is.
    TWorkOutcome TakeBack();
    int SavedToTakeBack() const { return int(FSaved.size()); }

    // The question before discarding the changes that wait; empty when none waits.
    QString DiscardQuestion() const;
    // Discards every change that waits (the clerk said so), or keeps them.
    TWorkOutcome Discard();
    TWorkOutcome KeepWaiting() const;
    // The changes that wait, named one a line; empty when none.
    QString WaitingList() const;
    // What closing the window would lose, as a question; empty when nothing.
    QString CloseQuestion() const;

    // Other users' committed changes, with the rows under their keys as read after
    // them (Read, in a transaction begun at ReadAtMs of SteadyMs; keys it does not
    // cover, and keys this clerk wrote since, are read here). While the clerk edits,
    // nothing shown changes: the outcome says whether the category being edited is
    // among them, and they wait until the clerk browses again (Browsing, or
    // TakeWaitingOthers).
    TWorkOutcome TakeOthers(const std::vector<TLogChange>& Changes, const TRowsNow& Read = {},
                            qint64 ReadAtMs = 0);
    // An edit or insert ended: what waited for it is taken now (read here).
    TWorkOutcome Browsing();
    // Hands over the changes that waited for an edit, to be read elsewhere and taken
    // with TakeOthers.
    std::vector<TLogChange> TakeWaitingOthers() { return std::exchange(FOthersLater, {}); }

    // The question before deleting the current row, when the clerk can hardly have
    // seen it: another user changed it a moment ago, or it took the place of one
    // another user deleted. Empty: delete without asking.
    QString DeleteQuestion() const;
    // The current category's code; a delete asked about goes ahead only while it is
    // still the one asked about (the rows may change while the question is open).
    QString CurrentCode() const;
    TWorkOutcome NotDeleted() const;

private:
    std::vector<db::Param> KeysOf(const std::vector<TUpdateRecord>& Changes) const;
    QString CodeOf(const std::vector<db::Param>& Values) const;
    // The field that names a category, beside its code.
    int NameField() const;
    QStringList WaitingNames() const;
    // Reads the rows under Keys (and those that waited) again and places them; marked
    // as another user's for a moment when Marked. A read that fails leaves the keys to
    // the next step.
    // Known: rows a write's own transaction read under its keys, taken as they are.
    TTakeResult Reconcile(std::vector<db::Param> Keys, bool Marked,
                          std::vector<std::pair<db::Param, db::Param>> Renamed = {},
                          const TRowsNow& Known = {});
    // What the clerk is told while editing when others' changes are about the category
    // being edited.
    TWorkOutcome EditedElsewhere(const std::vector<TLogChange>& Changes) const;
    TWorkOutcome Saved(int Written, const QStringList& Outcomes);
    TWorkOutcome Waiting(const QString& Why) const;
    TWorkOutcome Refused(const EApplyError& Refusal);
    bool Resolve(TRowConflict& Conflict, const std::vector<TUpdateRecord>& HeldBehind,
                 QStringList& Outcomes, QString& Why);
    QString DuplicateCodeMessage(const EApplyError& Refusal) const;
    // The key a row saved as Saved's values lives under now, when another user gave it
    // another one; null when none is found.
    db::Param RenamedTo(const std::vector<db::Param>& Saved) const;

    TClientDataSet* FDataSet;
    TAsk FAsk;
    TButtonWords FWords;
    // This session's saved changes, oldest first, as they were written.
    std::vector<TUpdateRecord> FSaved;
    bool FTakingBack = false;
    int FLastWritten = 0;
    // Other users' changes not taken yet: the clerk was editing.
    std::vector<TLogChange> FOthersLater;
    // Keys of this clerk's steps not read again yet (the database did not answer).
    std::vector<db::Param> FUnread;
    // Keys this clerk wrote lately, and when (SteadyMs): rows read elsewhere before that
    // are older than what this clerk wrote, and are not taken for them.
    std::vector<std::pair<db::Param, qint64>> FWroteAt;
    // The row that became current when another user deleted the one shown: its code,
    // and until when (ms since the epoch) deleting it asks first.
    QString FArrived;
    qint64 FArrivedUntil = 0;
};
