/*
 * Sorts a refused change into a case, looks up the answers for it and builds the row a merged save
 * writes. TakeMine must be filled before Merged, normally by ChooseDefaults, because its length
 * sets the length of the result. The value lists may differ in length, so each access checks its
 * index.
 */
#include "platform/data/TRowConflict.h"

namespace {
const db::Param kNull;

using A = TConflictAnswer;
const TConflictChoices kChoices[] = {
    {TConflictCase::Changed, {A::SaveMerged, A::TakeTheirs, A::Later}, A::SaveMerged},
    {TConflictCase::Renamed, {A::SaveMerged, A::TakeTheirs, A::Later}, A::SaveMerged},
    {TConflictCase::Gone, {A::Later, A::SaveAsNew, A::TakeTheirs}, A::Later},
    {TConflictCase::DeletingChanged, {A::TakeTheirs, A::DeleteAnyway, A::Later}, A::TakeTheirs},
    {TConflictCase::DeletingRenamed, {A::TakeTheirs, A::DeleteAnyway, A::Later}, A::TakeTheirs},
    {TConflictCase::DeletingGone, {}, A::TakeTheirs},
};
} // namespace

const TConflictChoices& ChoicesFor(TConflictCase Case) {
    for (const TConflictChoices& c : kChoices)
        if (c.Case == Case) return c;
    return kChoices[0];
}

TConflictCase TRowConflict::Case() const {
    // Gone is tested before Renamed and wins if both are set.
    if (Mine.Kind == TUpdateKind::ukDelete)
        return Gone      ? TConflictCase::DeletingGone
               : Renamed ? TConflictCase::DeletingRenamed
                         : TConflictCase::DeletingChanged;
    return Gone ? TConflictCase::Gone : Renamed ? TConflictCase::Renamed : TConflictCase::Changed;
}

const db::Param& TRowConflict::MineAt(int Field) const {
    const std::vector<db::Param>& v =
        Mine.Kind == TUpdateKind::ukDelete ? Mine.OldValues : Mine.NewValues;
    // A negative Field turns into a huge size_t and also ends at kNull, which is static, so the
    // reference stays valid.
    return size_t(Field) < v.size() ? v[size_t(Field)] : kNull;
}

void TRowConflict::ChooseDefaults() {
    const size_t n =
        Mine.Kind == TUpdateKind::ukDelete ? Mine.OldValues.size() : Mine.NewValues.size();
    TakeMine.assign(n, false);
    if (Mine.Kind != TUpdateKind::ukModify) return;
    // Read A, B and saving A, C marks only the second field; if the database now holds X, B,
    // Merged gives X, C.
    for (size_t f = 0; f < n; ++f)
        TakeMine[f] =
            f >= Mine.OldValues.size() || !SameParam(Mine.NewValues[f], Mine.OldValues[f]);
}

bool TRowConflict::Differs(int Field) const {
    const size_t f = size_t(Field);
    const db::Param& read = f < Mine.OldValues.size() ? Mine.OldValues[f] : kNull;
    const db::Param& theirs = f < Theirs.size() ? Theirs[f] : kNull;
    // Two comparisons suffice: if both other sides equal theirs, they equal each other.
    return !SameParam(read, theirs) || !SameParam(MineAt(Field), theirs);
}

std::vector<db::Param> TRowConflict::Merged() const {
    std::vector<db::Param> merged(TakeMine.size());
    for (size_t f = 0; f < merged.size(); ++f)
        merged[f] = TakeMine[f] || f >= Theirs.size() ? MineAt(int(f)) : Theirs[f];
    return merged;
}
