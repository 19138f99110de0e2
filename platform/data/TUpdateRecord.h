#pragma once
// One pending change of a client dataset, in the form a provider writes it: what was
// done to the row, its new values and its values as last read from (or last accepted
// by) the database, one value per field in field order. An insert has no old values,
// a delete no new ones.

#include "platform/data/DbDriver.h"
#include "platform/data/FixedText.h"

#include <algorithm>
#include <vector>

enum class TUpdateKind { ukModify, ukInsert, ukDelete };

struct TUpdateRecord {
    TUpdateKind Kind = TUpdateKind::ukModify;
    std::vector<db::Param> NewValues;
    std::vector<db::Param> OldValues;
    // An earlier attempt's commit was sent but its answer never came: the database may
    // hold the change already.
    bool InDoubt = false;
};

inline bool SameParam(const db::Param& a, const db::Param& b) {
    return a.null == b.null && (a.null || a.text == b.text);
}
inline bool SameParams(const std::vector<db::Param>& a, const std::vector<db::Param>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), SameParam);
}
// The same value as the database compares text: trailing blanks aside (a value as
// typed and the same value read back from a fixed-length column, padded, are one).
inline bool SameStoredValue(const db::Param& a, const db::Param& b) {
    return a.null == b.null && (a.null || TFixedText(a.text) == TFixedText(b.text));
}
inline bool SameStoredValues(const std::vector<db::Param>& a, const std::vector<db::Param>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), SameStoredValue);
}
