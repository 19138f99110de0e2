#pragma once
// The application's words about the clerk's work with the table: what each outcome is
// called, each conflict case (why a change waits, the dialog's title and explanation)
// and each error kind (why changes wait, and what to do about them). One table each,
// beside the answers each case offers (ChoicesFor); the texts are translated in the
// context "CategoryWork" like the rest of the program's (WorkText).

#include "platform/data/DbDriver.h"
#include "platform/data/TRowConflict.h"

#include <QString>

namespace work {

// A text of this table in the user's language; N fills a "%n".
QString WorkText(const char* Source, int N = -1);

// What each conflict case is called.
struct TCaseWords {
    TConflictCase Case;
    const char* Why;         // why the change waits, for the status line
    const char* Title;       // the dialog's title
    const char* Explanation; // what happened: %1 the code as read, %2 the code now
};
const TCaseWords& WordsFor(TConflictCase Case);

// How a refusal other than another user's change is reported.
enum class TAdvice {
    SendAgain,     // send again (once the database answers), or discard
    SendAgainSoon, // another user is saving the row: send again in a moment, or discard
    DiscardOnly,   // the database will refuse it again: discard
};
struct TErrorWords {
    db::DbError::Kind Kind;
    const char* Why; // why changes wait, for the status line
    TAdvice Advice;
};
const TErrorWords& WordsFor(db::DbError::Kind Kind);
// The advice's sentence, naming the buttons by their captions.
QString AdviceText(TAdvice Advice, const QString& Edit, const QString& Save,
                   const QString& Restore);

// The outcomes' texts.
namespace text {
inline constexpr char kContext[] = "CategoryWork";
// Saving.
inline constexpr const char* SSaved = QT_TRANSLATE_NOOP("CategoryWork", "Saved %1");
inline constexpr const char* SJoin = QT_TRANSLATE_NOOP("CategoryWork", "; ");
inline constexpr const char* SNamesJoin = QT_TRANSLATE_NOOP("CategoryWork", ", ");
inline constexpr const char* SNothingChanged =
    QT_TRANSLATE_NOOP("CategoryWork", "Nothing was changed: nothing to save");
inline constexpr const char* SNotSaved =
    QT_TRANSLATE_N_NOOP("CategoryWork", "%n change(s) not saved: %1");
inline constexpr const char* SInParentheses = QT_TRANSLATE_NOOP("CategoryWork", "(%1)");
inline constexpr const char* SDeletedName = QT_TRANSLATE_NOOP("CategoryWork", "%1 (deleted)");
inline constexpr const char* SCodeInUse =
    QT_TRANSLATE_NOOP("CategoryWork", "The code '%1' is already used by the category '%2'.");
inline constexpr const char* SLockedNow =
    QT_TRANSLATE_NOOP("CategoryWork", "Another user is saving %1 at this moment. Your change is "
                                      "kept; save it again in a moment.");
// What a decision did besides writing.
inline constexpr const char* SDeletedByYou =
    QT_TRANSLATE_NOOP("CategoryWork", "category '%1' deleted");
inline constexpr const char* SDeletedBefore =
    QT_TRANSLATE_NOOP("CategoryWork", "category '%1' had been deleted by another user");
inline constexpr const char* SDiscardedGone = QT_TRANSLATE_NOOP(
    "CategoryWork", "your change to category '%1' discarded: another user had deleted it");
inline constexpr const char* SKeptTheirs =
    QT_TRANSLATE_NOOP("CategoryWork", "category '%1' kept as another user left it");
inline constexpr const char* STookTheirs =
    QT_TRANSLATE_NOOP("CategoryWork", "took the other user's version of category '%1'");
inline constexpr const char* SHeldBehind =
    QT_TRANSLATE_NOOP("CategoryWork", "Waiting behind it, not saved yet: %1.");
// Waiting changes.
inline constexpr const char* SKeptForLater =
    QT_TRANSLATE_NOOP("CategoryWork", "kept to be saved later");
inline constexpr const char* SDiscarded =
    QT_TRANSLATE_NOOP("CategoryWork", "Unsaved changes discarded");
inline constexpr const char* SDiscardQuestion =
    QT_TRANSLATE_N_NOOP("CategoryWork", "%n change(s) not written to the database yet: %1.");
inline constexpr const char* SDiscardToo =
    QT_TRANSLATE_NOOP("CategoryWork", "Discard them too? (Cancel keeps them, to be saved later.)");
inline constexpr const char* SNotSavedYet = QT_TRANSLATE_NOOP("CategoryWork", "Not saved yet:");
inline constexpr const char* SCloseTyping = QT_TRANSLATE_NOOP(
    "CategoryWork", "The category being edited has not been sent to the database.");
inline constexpr const char* SClosePending =
    QT_TRANSLATE_N_NOOP("CategoryWork", "%n change(s) sent but not written (refused, or waiting "
                                        "for the database): %1.");
inline constexpr const char* SCloseLose = QT_TRANSLATE_NOOP(
    "CategoryWork", "Close the window and lose them? (Cancel keeps the window open.)");
// Taking back.
inline constexpr const char* STakenBack = QT_TRANSLATE_NOOP("CategoryWork", "Taken back: %1");
inline constexpr const char* SNothingToTakeBack =
    QT_TRANSLATE_NOOP("CategoryWork", "Nothing to take back: no change saved in this window");
inline constexpr const char* SWaitBeforeTakeBack =
    QT_TRANSLATE_NOOP("CategoryWork", "Changes wait to be written: save or discard them before "
                                      "taking back a saved one.");
inline constexpr const char* SCannotTakeBackGone = QT_TRANSLATE_NOOP(
    "CategoryWork", "Cannot take back %1: another user has deleted the category since");
inline constexpr const char* SCannotTakeBackReused = QT_TRANSLATE_NOOP(
    "CategoryWork", "Cannot take back %1: the code '%2' is now used by the category '%3'");
// Other users' saves.
inline constexpr const char* SSavedElsewhere =
    QT_TRANSLATE_NOOP("CategoryWork", "saved by another user: %1");
inline constexpr const char* SDeletedElsewhere =
    QT_TRANSLATE_NOOP("CategoryWork", "deleted by another user: %1");
inline constexpr const char* SCurrentGone =
    QT_TRANSLATE_NOOP("CategoryWork", "the category shown is gone; its neighbour is shown");
inline constexpr const char* SEditedChanged =
    QT_TRANSLATE_NOOP("CategoryWork", "Another user has just changed the category you are "
                                      "editing; saving it shows both versions");
inline constexpr const char* SEditedDeleted =
    QT_TRANSLATE_NOOP("CategoryWork", "Another user has just deleted the category you are "
                                      "editing; saving it asks what to do");
inline constexpr const char* SEditedCodeTaken =
    QT_TRANSLATE_NOOP("CategoryWork", "Another user has just saved a category with the code "
                                      "'%1' you are giving this one");
// Deleting a row the clerk has hardly seen.
inline constexpr const char* SDeleteJustChanged = QT_TRANSLATE_NOOP(
    "CategoryWork", "Category '%1' (%2) was just changed by another user. Delete it?");
inline constexpr const char* SDeleteJustArrived =
    QT_TRANSLATE_NOOP("CategoryWork", "The category you were on was just deleted by another user; "
                                      "category '%1' (%2) is shown in its place. Delete it?");
inline constexpr const char* SNotDeletedMoved =
    QT_TRANSLATE_NOOP("CategoryWork", "Nothing deleted: another user changed the list while you "
                                      "were asked, and another category is shown now");
} // namespace text

} // namespace work
