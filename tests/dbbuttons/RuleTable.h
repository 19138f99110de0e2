#pragma once
// The kit's tests write the enabling rule out as tables: one row per situation, one
// mark per button type ("+" on, "-" off) in the order of RuleTypes(). Shared by the
// tests of the rules, of the program's button and of the Qt-model button. Include it
// after the kit's rules (DBBtnRules.h, as the test's build reads it).

#include <QString>
#include <QtGlobal>

#include <utility>
#include <vector>

// Every button type, in the order of a rule table's marks, with the name a test row
// gives it.
inline const std::vector<std::pair<DBBtnCmn::TDBButtonType, const char*>>& RuleTypes() {
    using namespace DBBtnCmn;
    static const std::vector<std::pair<TDBButtonType, const char*>> types{
        {nbCustom, "Custom"}, {nbFirst, "First"},   {nbPrior, "Prior"},   {nbNext, "Next"},
        {nbLast, "Last"},     {nbInsert, "Insert"}, {nbAppend, "Append"}, {nbDelete, "Delete"},
        {nbEdit, "Edit"},     {nbPost, "Post"},     {nbCancel, "Cancel"}, {nbRefresh, "Refresh"},
    };
    return types;
}

// A table row's marks without the blanks that line them up: one per type of
// RuleTypes().
inline QString RuleMarks(const char* Marks) {
    return QString::fromLatin1(Marks).remove(u' ');
}

// Calls Add(type, name, on) for every mark of one table row.
template <class F> void ForEachMark(const char* Marks, F&& Add) {
    const QString row = RuleMarks(Marks);
    Q_ASSERT(row.size() == qsizetype(RuleTypes().size()));
    for (size_t t = 0; t < RuleTypes().size(); ++t)
        Add(RuleTypes()[t].first, RuleTypes()[t].second, row.at(qsizetype(t)) == u'+');
}
