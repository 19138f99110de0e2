#pragma once
// The shape of the tax category table, written once: its columns (every one CHAR),
// its key, the column that names a category, and the log of changes that live updates
// read with the event its trigger posts. The DDL (tools/sql), the window's stored
// form (its client dataset's fields) and the live updates' SQL agree with it, which
// tst_ntaxdb checks against a database made from the DDL and against the form.

namespace ntax {

inline constexpr char kTable[] = "NTAX_ITEM";

// A column of the table and how the window's field for it is set: its size in
// characters, whether a value is required, the label the user sees.
struct ColumnDef {
    const char* name;
    int size;
    bool required;
    const char* label; // UTF-8
};
// In table order.
inline constexpr ColumnDef kColumnDefs[] = {{"TAX_ITEM_NO", 10, true, "稅類別代號"},
                                            {"TAX_ITEM_NAME", 30, false, "稅類別名稱"},
                                            {"TAX_ITEM_NO_A", 10, true, "國稅局批發代號"},
                                            {"TAX_ITEM_NAME_A", 30, false, "國稅局批發名稱"},
                                            {"PER_A", 2, false, "國稅局批發毛利率"},
                                            {"TAX_ITEM_NO_B", 10, true, "國稅局零售代號"},
                                            {"TAX_ITEM_NAME_B", 30, false, "國稅局零售名稱"},
                                            {"PER_B", 2, false, "國稅局零售毛利"}};
inline constexpr int kColumnCount = int(sizeof kColumnDefs / sizeof kColumnDefs[0]);
// The key (the category's own code) and the column that names the category.
inline constexpr int kKeyColumn = 0;
inline constexpr int kNameColumn = 1;

// The log of committed changes: one row per change, with the key before (OLD) and
// after (NEW), filled by the table's trigger, which posts kEvent as well.
inline constexpr char kLogTable[] = "NTAX_ITEM_LOG";
inline constexpr char kLogId[] = "ID";
inline constexpr char kLogOp[] = "OP"; // 'I', 'U' or 'D'
inline constexpr char kLogOldKey[] = "OLD_NO";
inline constexpr char kLogNewKey[] = "NEW_NO";
inline constexpr char kEvent[] = "NTAX_ITEM_CHANGED";
// The highest log id the trigger's pruning has dropped (a sequence).
inline constexpr char kLogPruned[] = "NTAX_ITEM_LOG_PRUNED";

} // namespace ntax
