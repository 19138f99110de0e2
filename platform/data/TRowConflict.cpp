#include "platform/data/TRowConflict.h"

namespace {
const db::Param kNull;
} // namespace

const db::Param& TRowConflict::MineAt(int Field) const {
    const std::vector<db::Param>& v =
        Mine.Kind == TUpdateKind::ukDelete ? Mine.OldValues : Mine.NewValues;
    return size_t(Field) < v.size() ? v[size_t(Field)] : kNull;
}

void TRowConflict::ChooseDefaults() {
    const size_t n =
        Mine.Kind == TUpdateKind::ukDelete ? Mine.OldValues.size() : Mine.NewValues.size();
    TakeMine.assign(n, false);
    if (Mine.Kind != TUpdateKind::ukModify) return;
    for (size_t f = 0; f < n; ++f)
        TakeMine[f] =
            f >= Mine.OldValues.size() || !SameParam(Mine.NewValues[f], Mine.OldValues[f]);
}

bool TRowConflict::Differs(int Field) const {
    const size_t f = size_t(Field);
    const db::Param& read = f < Mine.OldValues.size() ? Mine.OldValues[f] : kNull;
    const db::Param& theirs = f < Theirs.size() ? Theirs[f] : kNull;
    return !SameParam(read, theirs) || !SameParam(MineAt(Field), theirs);
}

std::vector<db::Param> TRowConflict::Merged() const {
    std::vector<db::Param> merged(TakeMine.size());
    for (size_t f = 0; f < merged.size(); ++f)
        merged[f] = TakeMine[f] || f >= Theirs.size() ? MineAt(int(f)) : Theirs[f];
    return merged;
}
