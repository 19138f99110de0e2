#pragma once
// The rules of the data-aware button kit, apart from any data layer or widget: the
// vocabulary of actions, hint languages and disable reasons; the constant tables
// indexed by action (hints, name suffixes, glyph names, auto-repeat, default disable
// reasons) and by language (hints, the words of disable reasons and off causes, the
// delete question, punctuation); the process-wide default hint language; the enabling
// rule as a pure function of a small value (TDBDataState) that every binding fills
// from its own data; the words a disabled button gives; and the sequence of a click.
//
// Depends on Qt Core alone. A binding (the program's datasets, Qt's item models)
// describes its data as a TDBDataState and performs the operations; everything the
// user sees decided from that state is decided here, once.
//
// The tables are constant for the life of the process. DefaultDBButtonLanguage is
// the one mutable value: new buttons start with it and every language change of any
// button writes it (user-interface thread only).

#include "DBBtnExport.h"

#include <QObject>
#include <QString>
#include <QStringView>

#include <functional>
#include <initializer_list>

namespace DBBtnCmn {
Q_NAMESPACE_EXPORT(DBBTN_EXPORT)

// The action a button performs.
enum TDBButtonType {
    nbCustom, // none: the button only fires its events
    nbFirst,
    nbPrior,
    nbNext,
    nbLast,
    nbInsert, // a new row before the current one
    nbAppend, // a new row at the end
    nbDelete,
    nbEdit,
    nbPost,
    nbCancel,
    nbRefresh, // RefreshDataSet
};
Q_ENUM_NS(TDBButtonType)

// The language of a button's default hints, disable reasons and delete question. New
// languages go at the end: stored forms may name a language by its ordinal.
enum TDBButtonLanguage {
    blUSEnglish,
    blHebrew,
    blPortugues,
    blGerman,
    blSpanish,
    blTraditionalChinese, // as written in Taiwan
};
Q_ENUM_NS(TDBButtonLanguage)

// One condition of the dataset that may disable a button.
enum TDBBDisableReason {
    drBOF,        // begin-of-data flag set
    drEOF,        // end-of-data flag set
    drReadonly,   // the dataset cannot be modified
    drNotEditing, // the dataset is not being edited
    drEditing,    // the dataset is being edited or a row inserted
    drEmpty,      // begin-of-data and end-of-data both set
};
Q_ENUM_NS(TDBBDisableReason)

// Why a button is off when none of its disable reasons is what keeps it off: these
// are no part of DisableReasons (a button cannot be told to ignore them) and are
// never stored.
enum TDBBOffCause {
    ocNoDataSource, // no data source, or one without a dataset, is linked
    ocClosed,       // the dataset is not open (or its data source is disabled)
    ocByCode,       // code set Enabled to false: automatic enabling is off
};
Q_ENUM_NS(TDBBOffCause)

// A set of disable reasons in one byte, bit n for the reason of ordinal n, so
// {drBOF, drEditing, drEmpty} is 49. The keys carry the reasons' names: the stored
// form description writes a set as [drBOF, drEmpty].
enum class TDBBDisableReasons : quint8 {
    drBOF = 1 << 0,
    drEOF = 1 << 1,
    drReadonly = 1 << 2,
    drNotEditing = 1 << 3,
    drEditing = 1 << 4,
    drEmpty = 1 << 5,
};
Q_FLAG_NS(TDBBDisableReasons)

constexpr TDBBDisableReasons operator|(TDBBDisableReasons A, TDBBDisableReasons B) {
    return TDBBDisableReasons(quint8(A) | quint8(B));
}
constexpr TDBBDisableReasons operator&(TDBBDisableReasons A, TDBBDisableReasons B) {
    return TDBBDisableReasons(quint8(A) & quint8(B));
}
// The one-element set of a reason.
constexpr TDBBDisableReasons ReasonSet(TDBBDisableReason R) {
    return TDBBDisableReasons(quint8(1u << R));
}
constexpr TDBBDisableReasons ReasonSet(std::initializer_list<TDBBDisableReason> Rs) {
    quint8 bits = 0;
    for (TDBBDisableReason R : Rs)
        bits = quint8(bits | (1u << R));
    return TDBBDisableReasons(bits);
}
constexpr TDBBDisableReasons operator|(TDBBDisableReasons A, TDBBDisableReason R) {
    return A | ReasonSet(R);
}
constexpr bool Contains(TDBBDisableReasons S, TDBBDisableReason R) {
    return (quint8(S) >> R) & 1u;
}
constexpr bool IsEmpty(TDBBDisableReasons S) {
    return quint8(S) == 0;
}
constexpr quint8 ToByte(TDBBDisableReasons S) {
    return quint8(S);
}

inline constexpr int DBButtonTypeCount = nbRefresh + 1;
inline constexpr int DBButtonLanguageCount = blTraditionalChinese + 1;

// --- constant tables, indexed by TDBButtonType

// Used by automatic naming: dbSBtn + suffix.
inline constexpr QStringView DBButtonNameSuffixes[DBButtonTypeCount] = {
    u"",       u"First",  u"Prior", u"Next", u"Last",   u"New",
    u"Append", u"Delete", u"Edit",  u"Save", u"Cancel", u"Refresh",
};

// The default glyph of a type is the resource "dbn_" + its glyph name; appending
// shares the insert glyph.
inline constexpr QStringView DBButtonGlyphNames[DBButtonTypeCount] = {
    u"",       u"FIRST",  u"PRIOR", u"NEXT", u"LAST",   u"INSERT",
    u"INSERT", u"DELETE", u"EDIT",  u"POST", u"CANCEL", u"REFRESH",
};

// Types whose click repeats while the mouse is held on the button.
inline constexpr bool DBButtonAutoRepeat[DBButtonTypeCount] = {
    false, false, true, true, false, false, false, false, false, false, false, false,
};

// The reasons a type starts with; nbCustom's entry is empty and is never applied (a
// custom button keeps the reasons it has).
inline constexpr TDBBDisableReasons DBButtonDefaultDisableReasons[DBButtonTypeCount] = {
    TDBBDisableReasons{},
    ReasonSet({drBOF, drEditing, drEmpty}),
    ReasonSet({drBOF, drEditing, drEmpty}),
    ReasonSet({drEOF, drEditing, drEmpty}),
    ReasonSet({drEOF, drEditing, drEmpty}),
    ReasonSet({drReadonly, drEditing}),
    ReasonSet({drReadonly, drEditing}),
    ReasonSet({drReadonly, drEditing, drEmpty}),
    ReasonSet({drReadonly, drEditing, drEmpty}),
    ReasonSet({drNotEditing}),
    ReasonSet({drNotEditing}),
    ReasonSet({drEditing}),
};

// The default hint of each type in each language, [language][type]; at most 15
// characters each, the nbCustom entry empty.
inline constexpr QStringView DBButtonHints[DBButtonLanguageCount][DBButtonTypeCount] = {
    // blUSEnglish
    {u"", u"First", u"Prior", u"Next", u"Last", u"New", u"New", u"Delete", u"Edit", u"Save",
     u"Cancel", u"Refresh"},
    // blHebrew
    {u"", u"ראשונה", u"הקודמת", u"הבאה", u"האחרונה", u"חדשה", u"חדשה", u"מחיקה", u"עריכה", u"שמירה",
     u"ביטול", u"רענון"},
    // blPortugues
    {u"", u"Primeiro", u"Anterior", u"Próximo", u"Último", u"Insere", u"Insere", u"Exclui",
     u"Edita", u"Salva", u"Cancela", u"Atualiza"},
    // blGerman
    {u"", u"Anfang", u"Zurück", u"Vor", u"Ende", u"Neu", u"Neu", u"Löschen", u"Ändern", u"Sichern",
     u"Abbrechen", u"Aktualisieren"},
    // blSpanish
    {u"", u"Primero", u"Anterior", u"Siguiente", u"Último", u"Insertar", u"Insertar", u"Borrar",
     u"Editar", u"Guardar", u"Cancelar", u"Actualizar"},
    // blTraditionalChinese: the words of the program's own toolbar
    {u"", u"首筆", u"前筆", u"次筆", u"末筆", u"新增", u"新增", u"刪除", u"修改", u"儲存", u"還原",
     u"重新整理"},
};

// Why a button is disabled, per language and disable reason (in the order of
// TDBBDisableReason): the words a disabled button's tool tip gives after its hint.
inline constexpr int DBButtonDisableReasonCount = drEmpty + 1;
inline constexpr QStringView
    DBButtonReasonTexts[DBButtonLanguageCount][DBButtonDisableReasonCount] = {
        // blUSEnglish
        {u"at the first record", u"at the last record", u"the data cannot be changed",
         u"nothing is being edited", u"a record is being edited", u"there are no records"},
        // blHebrew
        {u"ברשומה הראשונה", u"ברשומה האחרונה", u"לא ניתן לשנות את הנתונים", u"אין עריכה פעילה",
         u"רשומה נמצאת בעריכה", u"אין רשומות"},
        // blPortugues
        {u"no primeiro registro", u"no último registro", u"os dados não podem ser alterados",
         u"nada está sendo editado", u"um registro está sendo editado", u"não há registros"},
        // blGerman
        {u"am ersten Datensatz", u"am letzten Datensatz", u"die Daten können nicht geändert werden",
         u"es wird nichts bearbeitet", u"ein Datensatz wird bearbeitet", u"keine Datensätze"},
        // blSpanish
        {u"en el primer registro", u"en el último registro", u"los datos no se pueden modificar",
         u"no se está editando nada", u"se está editando un registro", u"no hay registros"},
        // blTraditionalChinese
        {u"已是第一筆記錄", u"已是最後一筆記錄", u"資料無法修改", u"目前沒有編輯中的記錄",
         u"記錄正在編輯中", u"沒有任何記錄"},
};

// Why a button is off, per language and off cause (in the order of TDBBOffCause).
inline constexpr int DBButtonOffCauseCount = ocByCode + 1;
inline constexpr QStringView DBButtonOffCauseTexts[DBButtonLanguageCount][DBButtonOffCauseCount] = {
    // blUSEnglish
    {u"no data source is linked", u"the data is not open", u"disabled by the program"},
    // blHebrew
    {u"לא מקושר מקור נתונים", u"הנתונים אינם פתוחים", u"הושבת על ידי התוכנית"},
    // blPortugues
    {u"nenhuma fonte de dados vinculada", u"os dados não estão abertos",
     u"desativado pelo programa"},
    // blGerman
    {u"keine Datenquelle verbunden", u"die Daten sind nicht geöffnet", u"vom Programm deaktiviert"},
    // blSpanish
    {u"no hay un origen de datos vinculado", u"los datos no están abiertos",
     u"desactivado por el programa"},
    // blTraditionalChinese
    {u"未連結資料來源", u"資料尚未開啟", u"已由程式停用"},
};

// The question a delete button with ConfirmDelete asks, per language.
inline constexpr QStringView DBButtonDeleteQuestions[DBButtonLanguageCount] = {
    u"Delete record?",     u"למחוק את הרשומה?",  u"Excluir registro?",
    u"Datensatz löschen?", u"¿Borrar registro?", u"確定要刪除這筆記錄嗎？",
};

// How a language puts a hint before its reason ("Save: ...") and one reason after
// another ("...; ..."): Chinese with full-width punctuation and no spaces.
inline constexpr QStringView DBButtonHintSeparators[DBButtonLanguageCount] = {
    u": ", u": ", u": ", u": ", u": ", u"：",
};
inline constexpr QStringView DBButtonReasonSeparators[DBButtonLanguageCount] = {
    u"; ", u"; ", u"; ", u"; ", u"; ", u"；",
};

// The texts of the reasons in Holding in Language, in reason order, joined by the
// language's reason separator. Where drEmpty holds, drBOF and drEOF are not said: on
// an empty table "at the first record" would contradict "there are no records".
// Empty when no reason holds.
DBBTN_EXPORT QString ReasonWords(TDBButtonLanguage Language, TDBBDisableReasons Holding);

// Hint (its short part, before any '|'), then Why, joined by Language's hint
// separator ("Save: nothing is being edited", "儲存：目前沒有編輯中的記錄"); Why alone
// when the hint is empty, and empty when Why is.
DBBTN_EXPORT QString HintWithWhy(TDBButtonLanguage Language, QStringView Hint, const QString& Why);

// "Save: nothing is being edited": the type's default hint in Language, then the
// reasons in Holding (ReasonWords); the words alone for a type without a hint.
// Empty when no reason holds.
DBBTN_EXPORT QString DisabledWhy(TDBButtonLanguage Language, TDBButtonType Type,
                                 TDBBDisableReasons Holding);

// Fail (std::out_of_range) for a value that names no language or no type: the
// tables have no row for it.
DBBTN_EXPORT void RequireLanguage(TDBButtonLanguage Language);
DBBTN_EXPORT void RequireButtonType(TDBButtonType Type);

// The language new buttons start with: a variable of its own type so that it never
// holds a value the hint table has no row for. Assigning such a value fails
// (std::out_of_range) and keeps the language it had.
class TDefaultDBButtonLanguage {
public:
    operator TDBButtonLanguage() const { return FValue; }
    TDefaultDBButtonLanguage& operator=(TDBButtonLanguage Value) {
        RequireLanguage(Value);
        FValue = Value;
        return *this;
    }

private:
    TDBButtonLanguage FValue = blUSEnglish;
};

// blUSEnglish until a button's language is set.
extern DBBTN_EXPORT TDefaultDBButtonLanguage DefaultDBButtonLanguage;

// True when Hint equals, with case, one of Language's default hints; the empty text
// (the nbCustom entry) always counts. Fails (std::out_of_range) for a value that
// names no language.
DBBTN_EXPORT bool IsDefaultHint(const QString& Hint, TDBButtonLanguage Language);

// --- the enabling rule

// What the enabling rule knows of the data behind a button; each binding fills it
// from its own data (a dataset's state and flags, an item model's rows and current
// row). The flags mean nothing unless Active.
struct TDBDataState {
    bool Linked = false;    // a data source with data behind it is bound
    bool Active = false;    // ... and its data is open
    bool Bof = false;       // no row before the current one (or no rows)
    bool Eof = false;       // no row after the current one (or no rows)
    bool Empty = false;     // there are no rows
    bool CanModify = false; // rows may be added, changed and deleted
    bool Editing = false;   // a row is being edited or inserted

    friend constexpr bool operator==(const TDBDataState&, const TDBDataState&) = default;
};

// The reasons that hold in S (only meaningful while S.Active).
constexpr TDBBDisableReasons HoldingReasons(const TDBDataState& S) {
    quint8 bits = 0;
    if (S.Bof) bits |= 1u << drBOF;
    if (S.Eof) bits |= 1u << drEOF;
    if (!S.CanModify) bits |= 1u << drReadonly;
    if (S.Empty) bits |= 1u << drEmpty;
    bits |= 1u << (S.Editing ? drEditing : drNotEditing);
    return TDBBDisableReasons(bits);
}

// The rule: a button is enabled exactly when its data is open and none of its
// disable reasons holds.
constexpr bool IsEnabledBy(TDBBDisableReasons DisableReasons, const TDBDataState& S) {
    return S.Active && IsEmpty(HoldingReasons(S) & DisableReasons);
}

// The reasons a button disabled by its data gives: those of DisableReasons that hold,
// with drEmpty added where begin- or end-of-data keeps it off on an empty table (the
// words then say "there are no records", also for a button not told about drEmpty).
constexpr TDBBDisableReasons ReasonsToSay(TDBBDisableReasons DisableReasons,
                                          const TDBDataState& S) {
    TDBBDisableReasons Said = HoldingReasons(S) & DisableReasons;
    if (S.Empty && (Contains(Said, drBOF) || Contains(Said, drEOF))) Said = Said | drEmpty;
    return Said;
}

// Why a disabled button is off, after the short part of OwnHint (the type's default
// hint in Language when OwnHint has none): code switched automatic enabling off
// (RuntimeEnabled false), else no data source is linked, else its data is not open,
// else the reasons of DisableReasons that hold (ReasonsToSay).
DBBTN_EXPORT QString DisabledText(TDBButtonLanguage Language, TDBButtonType Type,
                                  QStringView OwnHint, bool RuntimeEnabled,
                                  TDBBDisableReasons DisableReasons, const TDBDataState& S);

// The confirmation question of a type before anyone's handler: the language's delete
// question for nbDelete with ConfirmDelete, else none.
DBBTN_EXPORT QString DefaultQuestion(TDBButtonLanguage Language, TDBButtonType Type,
                                     bool ConfirmDelete);

// --- the sequence of a click

// The steps of one click, each supplied by the binding. Confirm asks the question
// (false: declined); Before is the before-action handler (it may set ActionIsDone);
// Operation performs the data action of the type and throws on failure; After is the
// after-action handler (Error in and out); Gone says whether a step freed the button.
// Any step but Operation may be empty.
struct TDBActionSteps {
    std::function<bool()> Confirm;
    std::function<void(bool& ActionIsDone)> Before;
    std::function<void()> Operation;
    std::function<void(bool& Error)> After;
    std::function<bool()> Gone;
};

// Runs a click: the question (declined: nothing else happens, no handler runs); then
// Before with ActionIsDone true only for nbCustom; then, unless ActionIsDone,
// Operation. A failure calls After with Error true; when After leaves it true (or
// there is no After) the failure is rethrown unchanged, otherwise it is swallowed. A
// click that completed calls After with Error false. Once Gone() is true nothing
// more runs (a failure still propagates).
DBBTN_EXPORT void RunDBButtonAction(TDBButtonType Type, const TDBActionSteps& Steps);

} // namespace DBBtnCmn
