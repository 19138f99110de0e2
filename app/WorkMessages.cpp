/*
 * Supplies the words shown when saving a category meets a conflict or a database error. Two tables
 * hold English source texts, one by conflict case and one by error kind, and the WordsFor
 * overloads look entries up in them. The tables are not translated themselves: a text goes through
 * WorkText when it is to be shown, so it follows the translators installed at that moment.
 * AdviceText turns an error entry's advice into a sentence naming the buttons to click.
 */
#include "app/WorkMessages.h"

#include <QCoreApplication>

#include <algorithm>
#include <iterator>

namespace work {

// N fills a "%n" in the text and picks its plural form. Lookup goes by context and source text
// together, so the "CategoryWork" written in the QT_TRANSLATE_NOOP marks must equal
// text::kContext, or the English text comes back.
QString WorkText(const char* Source, int N) {
    return QCoreApplication::translate(text::kContext, Source, nullptr, N);
}

namespace {

// Each entry holds the case, two short texts and the full message. In the messages %1 is the
// category; %2, its new code, occurs just in the two renamed cases, so whoever fills them in must
// supply it there. The first entry doubles as the fallback of WordsFor.
const TCaseWords kCaseWords[] = {
    {TConflictCase::Changed,
     QT_TRANSLATE_NOOP("CategoryWork", "another user changed the same category"),
     QT_TRANSLATE_NOOP("CategoryWork", "Another user changed this category"),
     QT_TRANSLATE_NOOP("CategoryWork",
                       "Category '%1' was changed by another user after you read it. Choose for "
                       "each field whose value to keep; fields marked ● differ.")},
    {TConflictCase::Renamed,
     QT_TRANSLATE_NOOP("CategoryWork", "another user gave the category another code"),
     QT_TRANSLATE_NOOP("CategoryWork", "Another user changed this category"),
     QT_TRANSLATE_NOOP("CategoryWork",
                       "Category '%1' was renamed by another user to '%2' after you read it. "
                       "Choose for each field whose value to keep; fields marked ● differ.")},
    {TConflictCase::Gone, QT_TRANSLATE_NOOP("CategoryWork", "another user deleted the category"),
     QT_TRANSLATE_NOOP("CategoryWork", "Another user deleted this category"),
     QT_TRANSLATE_NOOP("CategoryWork",
                       "Category '%1' was deleted by another user after you read it. Keep your "
                       "change waiting, save it again as a new category, or discard it?")},
    {TConflictCase::DeletingChanged,
     QT_TRANSLATE_NOOP("CategoryWork", "another user changed the same category"),
     QT_TRANSLATE_NOOP("CategoryWork", "Another user changed this category"),
     QT_TRANSLATE_NOOP("CategoryWork",
                       "Category '%1' was changed by another user after you read it. Keep it "
                       "as it is now, or delete it anyway?")},
    {TConflictCase::DeletingRenamed,
     QT_TRANSLATE_NOOP("CategoryWork", "another user gave the category another code"),
     QT_TRANSLATE_NOOP("CategoryWork", "Another user changed this category"),
     QT_TRANSLATE_NOOP("CategoryWork",
                       "Category '%1' was renamed by another user to '%2' after you read it. "
                       "Keep it as it is now, or delete it anyway?")},
    {TConflictCase::DeletingGone,
     QT_TRANSLATE_NOOP("CategoryWork", "another user deleted the category"),
     QT_TRANSLATE_NOOP("CategoryWork", "Another user deleted this category"),
     QT_TRANSLATE_NOOP("CategoryWork", "Category '%1' was deleted by another user.")},
};

using K = db::DbError::Kind;
// The advice follows from whether the same change could succeed later. A lost connection or a
// cancelled wait says nothing against the change, so it may be sent again; a lock held by another
// user should pass soon; a refusal would meet the same change again, so discarding is what is
// offered. Other must stay first, as WordsFor falls back on it.
const TErrorWords kErrorWords[] = {
    {K::Other, QT_TRANSLATE_NOOP("CategoryWork", "the database refused a change"),
     TAdvice::DiscardOnly},
    {K::NotFound, QT_TRANSLATE_NOOP("CategoryWork", "the database refused a change"),
     TAdvice::DiscardOnly},
    {K::Unreachable, QT_TRANSLATE_NOOP("CategoryWork", "no connection to the database"),
     TAdvice::SendAgain},
    {K::Login, QT_TRANSLATE_NOOP("CategoryWork", "the database refused a change"),
     TAdvice::DiscardOnly},
    {K::Conflict, QT_TRANSLATE_NOOP("CategoryWork", "the database refused a change"),
     TAdvice::DiscardOnly},
    {K::Constraint, QT_TRANSLATE_NOOP("CategoryWork", "the database refused a change"),
     TAdvice::DiscardOnly},
    {K::Lost, QT_TRANSLATE_NOOP("CategoryWork", "no connection to the database"),
     TAdvice::SendAgain},
    {K::Cancelled,
     QT_TRANSLATE_NOOP("CategoryWork", "the wait for the database server was cancelled"),
     TAdvice::SendAgain},
    {K::Locked,
     QT_TRANSLATE_NOOP("CategoryWork", "another user is saving the same category right now"),
     TAdvice::SendAgainSoon},
    {K::InDoubt,
     QT_TRANSLATE_NOOP("CategoryWork", "the connection broke while a change was being committed"),
     TAdvice::SendAgain},
};

} // namespace

const TCaseWords& WordsFor(TConflictCase Case) {
    const auto* found = std::find_if(std::begin(kCaseWords), std::end(kCaseWords),
                                     [Case](const TCaseWords& W) { return W.Case == Case; });
    // A case added to the enum needs an entry in the table. Debug builds stop here when it is
    // missing; release builds drop the assertion and use the first entry, so the reference
    // returned is valid either way.
    Q_ASSERT(found != std::end(kCaseWords));
    return found != std::end(kCaseWords) ? *found : kCaseWords[0];
}

const TErrorWords& WordsFor(db::DbError::Kind Kind) {
    const auto* found = std::find_if(std::begin(kErrorWords), std::end(kErrorWords),
                                     [Kind](const TErrorWords& W) { return W.Kind == Kind; });
    // Works as for the conflict cases: a kind without an entry gets the words and advice of Other
    // in a release build.
    Q_ASSERT(found != std::end(kErrorWords));
    return found != std::end(kErrorWords) ? *found : kErrorWords[0];
}

QString AdviceText(TAdvice Advice, const QString& Edit, const QString& Save,
                   const QString& Restore) {
    switch (Advice) {
    case TAdvice::SendAgainSoon:
        // One arg() call fills all places at once, and %1 is used twice. With "Edit", "Save" and
        // "Restore" it reads "click Edit and then Save; to discard them, click Edit and then
        // Restore".
        return WorkText(QT_TRANSLATE_NOOP("CategoryWork",
                                          "These changes are kept in this window only. To send "
                                          "them again, click %1 and then %2; to discard them, "
                                          "click %1 and then %3."))
            .arg(Edit, Save, Restore);
    case TAdvice::SendAgain:
        return WorkText(QT_TRANSLATE_NOOP("CategoryWork",
                                          "These changes are kept in this window only. To send "
                                          "them again once the database answers, click %1 and "
                                          "then %2; to discard them, click %1 and then %3."))
            .arg(Edit, Save, Restore);
    case TAdvice::DiscardOnly:
        break;
    }
    // Placed after the switch so that a value without a case of its own also gets a text. Here %2
    // is Restore, not Save as in the texts above, because sending again is not offered.
    return WorkText(QT_TRANSLATE_NOOP("CategoryWork",
                                      "These changes are kept in this window only. To discard "
                                      "them, click %1 and then %2."))
        .arg(Edit, Restore);
}

} // namespace work
