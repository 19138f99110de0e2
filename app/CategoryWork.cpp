#include "app/CategoryWork.h"

#include "app/WorkMessages.h"
#include "platform/data/TClientDataSet.h"
#include "platform/data/TDataSetProvider.h"
#include "platform/data/TField.h"
#include "tools/NtaxShape.h"

#include <QDateTime>
#include <QScopeGuard>
#include <QTime>

#include <algorithm>
#include <optional>

using work::WorkText;
namespace text = work::text;

namespace {
// How many keys one read asks for.
constexpr size_t kKeysPerRead = 100;
// How long rows another user changed are marked, and how long deleting a row that
// took the place of one another user deleted asks first.
constexpr int kMarkSeconds = 3;
// How long this clerk's writes are remembered, against rows read elsewhere before them.
constexpr qint64 kWroteKeptMs = 60 * 1000;
// How many names the status line gives before "…".
constexpr int kNamed = 3;

QString FewNames(QStringList Names) {
    if (Names.size() > kNamed) {
        Names = Names.mid(0, kNamed);
        Names << QStringLiteral("…");
    }
    return Names.join(WorkText(text::SNamesJoin));
}

bool IsBrowsing(const TClientDataSet* DataSet) {
    return DataSet->Active() && DataSet->State() == dsBrowse;
}
} // namespace

TCategoryWork::TCategoryWork(TClientDataSet* DataSet, TAsk Ask)
    : FDataSet(DataSet), FAsk(std::move(Ask)) {}

QString TCategoryWork::CodeOf(const std::vector<db::Param>& Values) const {
    const int key = FDataSet->KeyFieldIndex();
    if (key < 0 || size_t(key) >= Values.size()) return {};
    return db::ValueText(Values[size_t(key)]).trimmed();
}

std::vector<db::Param> TCategoryWork::KeysOf(const std::vector<TUpdateRecord>& Changes) const {
    std::vector<db::Param> keys;
    for (const TUpdateRecord& c : Changes) {
        const std::vector<db::Param> k = ChangeKeys(c, FDataSet->KeyFieldIndex());
        keys.insert(keys.end(), k.begin(), k.end());
    }
    return keys;
}

int TCategoryWork::NameField() const {
    // The table's shape names the column (NtaxShape.h); a dataset of another shape
    // is taken to name it in the field after the code.
    const QLatin1String name(ntax::kColumnDefs[ntax::kNameColumn].name);
    for (int f = 0; f < FDataSet->FieldCount(); ++f)
        if (FDataSet->Fields(f)->FieldName().compare(name, Qt::CaseInsensitive) == 0) return f;
    const int key = FDataSet->KeyFieldIndex();
    return key + 1 < FDataSet->FieldCount() ? key + 1 : key;
}

TTakeResult TCategoryWork::Reconcile(std::vector<db::Param> Keys, bool Marked,
                                     std::vector<std::pair<db::Param, db::Param>> Renamed,
                                     const TRowsNow& Known) {
    if (!IsBrowsing(FDataSet)) {
        FUnread.insert(FUnread.end(), Keys.begin(), Keys.end());
        FUnread.insert(FUnread.end(), Known.Keys.begin(), Known.Keys.end());
        return {};
    }
    Keys.insert(Keys.end(), FUnread.begin(), FUnread.end());
    FUnread.clear();
    const int key = FDataSet->KeyFieldIndex();
    if ((Keys.empty() && Known.Keys.empty() && !Known.Whole) || key < 0) return {};
    // What a write's own transaction read is not read again.
    const auto known = [&](const db::Param& K) {
        return std::any_of(Known.Keys.begin(), Known.Keys.end(),
                           [&](const db::Param& W) { return SameStoredValue(W, K); });
    };
    std::erase_if(Keys, known);
    TRowsNow now = Known;
    try {
        for (size_t at = 0; at < Keys.size(); at += kKeysPerRead) {
            const size_t n = std::min(kKeysPerRead, Keys.size() - at);
            const std::vector<db::Param> part(Keys.begin() + qsizetype(at),
                                              Keys.begin() + qsizetype(at + n));
            for (std::vector<db::Param>& row :
                 FDataSet->Provider()->ReadRowsIn(FDataSet->ColumnNames(), key, part))
                now.Rows.push_back(std::move(row));
        }
    } catch (const std::exception&) {
        // The database does not answer now: the next step reads them.
        FUnread = std::move(Keys);
        FUnread.insert(FUnread.end(), Known.Keys.begin(), Known.Keys.end());
        return {};
    }
    now.Keys.insert(now.Keys.end(), Keys.begin(), Keys.end());
    now.Renamed = std::move(Renamed);
    TTakeResult taken = FDataSet->TakeRows(now, Marked ? kMarkSeconds : 0);
    if (taken.CurrentRemoved && FDataSet->RowCount() > 0) {
        FArrived = FDataSet->Fields(key)->AsString().trimmed();
        FArrivedUntil = QDateTime::currentMSecsSinceEpoch() + kMarkSeconds * 1000;
    }
    return taken;
}

TWorkOutcome TCategoryWork::Apply() {
    if (FDataSet->ChangeCount() == 0) {
        // A save with nothing changed writes nothing, and says so.
        Reconcile({}, true);
        return {WorkText(text::SNothingChanged), {}, {}, false};
    }
    // What happened besides writing this clerk's changes: another user's version taken,
    // a category found deleted already. The status line tells it as it was.
    QStringList outcomes;
    int written = 0;
    // What the writes left, read in their own transactions, and the keys of what was
    // not written (read again at the end).
    TRowsNow left;
    std::vector<db::Param> touched;
    const auto absorb = [&] {
        left.Absorb(FDataSet->Written().Keys, FDataSet->Written().Rows, FDataSet->KeyFieldIndex());
        const qint64 now = SteadyMs();
        std::erase_if(FWroteAt, [now](const auto& W) { return now - W.second > kWroteKeptMs; });
        for (const db::Param& k : FDataSet->Written().Keys)
            FWroteAt.emplace_back(k, now);
    };
    // Each round either writes everything or meets one refusal; a clerk who keeps
    // resolving conflicts with a busy third user gets the dialog again each time.
    for (;;) {
        const int before = FDataSet->ChangeCount();
        const std::vector<uint32_t> ids = FDataSet->ChangeLog().Ids();
        const std::vector<TUpdateRecord> delta = FDataSet->Delta();
        // What left the log in this round was written: it can be taken back later.
        const auto keep = [&] {
            if (FTakingBack) return;
            for (size_t i = 0; i < ids.size(); ++i)
                if (!FDataSet->ChangeLog().Find(ids[i])) FSaved.push_back(delta[i]);
        };
        try {
            FDataSet->ApplyUpdates(0);
            keep();
            absorb();
            Reconcile(touched, false, {}, left);
            return Saved(written + before, outcomes);
        } catch (const EApplyError& e) {
            keep();
            absorb();
            const std::vector<db::Param> refused = KeysOf({e.Refused});
            const std::vector<db::Param> behind = KeysOf(e.Unwritten);
            touched.insert(touched.end(), refused.begin(), refused.end());
            touched.insert(touched.end(), behind.begin(), behind.end());
            written += std::max(0, before - FDataSet->ChangeCount());
            // A wait for another user's lock that ended with their commit: the row did
            // change, and is resolved as any change is.
            std::optional<TRowConflict> conflict;
            try {
                if (e.kind == db::DbError::Kind::Conflict) {
                    conflict = FDataSet->ReadConflict(e);
                } else if (e.kind == db::DbError::Kind::Locked &&
                           e.Refused.Kind != TUpdateKind::ukInsert) {
                    TRowConflict c = FDataSet->ReadConflict(e);
                    if (c.Gone || c.Renamed || !SameStoredValues(c.Theirs, e.Refused.OldValues))
                        conflict = std::move(c);
                }
            } catch (const std::exception&) {
                // Not known: reported as the refusal it was.
            }
            if (conflict) {
                // The row as the table holds it, under whichever key it has now.
                const int key = FDataSet->KeyFieldIndex();
                if (size_t(key) < conflict->Theirs.size())
                    touched.push_back(conflict->Theirs[size_t(key)]);
                QString why;
                if (Resolve(*conflict, e.Unwritten, outcomes, why)) continue;
                Reconcile(touched, false, {}, left);
                FLastWritten = written;
                return Waiting(why);
            }
            Reconcile(touched, false, {}, left);
            FLastWritten = written;
            return Refused(e);
        }
    }
}

TWorkOutcome TCategoryWork::Saved(int Written, const QStringList& Outcomes) {
    FLastWritten = Written;
    QStringList parts;
    if (Written > 0 || Outcomes.isEmpty())
        parts << WorkText(text::SSaved).arg(QTime::currentTime().toString(QStringLiteral("HH:mm")));
    parts << Outcomes;
    return {parts.join(WorkText(text::SJoin)), {}, {}, false};
}

QStringList TCategoryWork::WaitingNames() const {
    QStringList names;
    for (const TUpdateRecord& c : FDataSet->Delta()) {
        if (c.Kind == TUpdateKind::ukDelete)
            names << WorkText(text::SDeletedName).arg(CodeOf(c.OldValues));
        else
            names << CodeOf(c.NewValues);
    }
    return names;
}

TWorkOutcome TCategoryWork::Waiting(const QString& Why) const {
    const int pending = FDataSet->ChangeCount();
    if (pending == 0) return {QStringLiteral(""), {}, {}, false};
    // The window lists them all on request (WaitingList).
    return {WorkText(text::SNotSaved, pending).arg(Why) + u' ' +
                WorkText(text::SInParentheses).arg(FewNames(WaitingNames())),
            {},
            {},
            false};
}

TWorkOutcome TCategoryWork::Refused(const EApplyError& Refusal) {
    const work::TErrorWords& words = work::WordsFor(Refusal.kind);
    TWorkOutcome outcome = Waiting(WorkText(words.Why));
    QString message = Refusal.Message();
    if (Refusal.kind == db::DbError::Kind::Constraint) {
        const QString holder = DuplicateCodeMessage(Refusal);
        if (!holder.isEmpty()) {
            message = holder + u'\n' + message;
            outcome.CodeRefused = true;
        }
    } else if (Refusal.kind == db::DbError::Kind::Locked) {
        message = WorkText(text::SLockedNow).arg(FDataSet->DescribeChange(Refusal.Refused)) +
                  u'\n' + message;
    }
    outcome.Error =
        message + u'\n' + work::AdviceText(words.Advice, FWords.Edit, FWords.Save, FWords.Restore);
    return outcome;
}

QString TCategoryWork::DuplicateCodeMessage(const EApplyError& Refusal) const {
    const int key = FDataSet->KeyFieldIndex();
    if (Refusal.Refused.Kind == TUpdateKind::ukDelete || key < 0 ||
        size_t(key) >= Refusal.Refused.NewValues.size())
        return {};
    const db::Param& code = Refusal.Refused.NewValues[size_t(key)];
    if (size_t(key) < Refusal.Refused.OldValues.size() &&
        SameParam(code, Refusal.Refused.OldValues[size_t(key)]))
        return {}; // the code did not change: some other rule refused it
    try {
        const std::vector<db::Param> holder =
            FDataSet->Provider()->ReadRow(FDataSet->ColumnNames(), key, code);
        if (holder.empty()) return {};
        return WorkText(text::SCodeInUse)
            .arg(db::ValueText(code).trimmed(),
                 db::ValueText(holder[size_t(NameField())]).trimmed());
    } catch (const std::exception&) {
        return {}; // the refusal itself is what the clerk needs to hear about
    }
}

bool TCategoryWork::Resolve(TRowConflict& Conflict, const std::vector<TUpdateRecord>& HeldBehind,
                            QStringList& Outcomes, QString& Why) {
    const TConflictCase which = Conflict.Case();
    Why = WorkText(work::WordsFor(which).Why);
    const TConflictChoices& choices = ChoicesFor(which);
    const QString code =
        CodeOf(Conflict.Mine.OldValues.empty() ? Conflict.Mine.NewValues : Conflict.Mine.OldValues);
    if (choices.Offered.empty()) {
        // Deleting what is deleted already: nothing to ask, but it was not this clerk's
        // doing unless an earlier attempt of theirs, whose answer was lost, did it.
        FDataSet->Resolve(Conflict, choices.Default);
        Outcomes << (Conflict.Mine.InDoubt ? WorkText(text::SDeletedByYou).arg(code)
                                           : WorkText(text::SDeletedBefore).arg(code));
        return true;
    }
    TConflictView view;
    view.Conflict = &Conflict;
    view.Code = code;
    view.TheirCode = CodeOf(Conflict.Theirs);
    view.HeldBehind = FDataSet->DescribeChanges(HeldBehind);
    for (int f = 0; f < FDataSet->FieldCount(); ++f) {
        const auto valueText = [&](const std::vector<db::Param>& Values) {
            return size_t(f) < Values.size() ? db::ValueText(Values[size_t(f)]) : QString();
        };
        view.Labels << FDataSet->Fields(f)->DisplayLabel();
        view.Read << valueText(Conflict.Mine.OldValues);
        view.Theirs << valueText(Conflict.Theirs);
        view.Mine << db::ValueText(Conflict.MineAt(f));
    }
    const TConflictAnswer answer = FAsk ? FAsk(view) : TConflictAnswer::Later;
    if (answer == TConflictAnswer::Later) return false;
    FDataSet->Resolve(Conflict, answer);
    if (answer == TConflictAnswer::TakeTheirs) {
        switch (which) {
        case TConflictCase::Gone:
            Outcomes << WorkText(text::SDiscardedGone).arg(code);
            break;
        case TConflictCase::DeletingChanged:
        case TConflictCase::DeletingRenamed:
            Outcomes << WorkText(text::SKeptTheirs).arg(view.TheirCode);
            break;
        default:
            Outcomes << WorkText(text::STookTheirs).arg(view.TheirCode);
        }
    }
    return true;
}

db::Param TCategoryWork::RenamedTo(const std::vector<db::Param>& Saved) const {
    // The look-up a conflict makes, counting the rows shown too: another user's rename
    // has come in already.
    const int key = FDataSet->KeyFieldIndex();
    try {
        const std::vector<std::vector<db::Param>> like =
            FDataSet->ReadLookAlikes(Saved, TClientDataSet::TShown::Included);
        if (like.size() == 1) return like.front()[size_t(key)];
    } catch (const std::exception&) {
    }
    return db::Param::Null(); // none, or several alike: none is known to be it
}

TWorkOutcome TCategoryWork::TakeBack() {
    if (!IsBrowsing(FDataSet)) return {};
    if (FSaved.empty()) return {WorkText(text::SNothingToTakeBack), {}, {}, false};
    if (FDataSet->ChangeCount() > 0) return {{}, {}, WorkText(text::SWaitBeforeTakeBack), false};
    const TUpdateRecord saved = FSaved.back();
    FSaved.pop_back();
    const QString what = FDataSet->DescribeChange(saved);
    // Taken back from the row as the table holds it now.
    Reconcile(KeysOf({saved}), false);
    bool logged = FDataSet->TakeBack(saved);
    if (!logged && saved.Kind != TUpdateKind::ukDelete) {
        // Another user gave the category another code since: taken back under it, so
        // that writing it shows the two versions field by field.
        const db::Param now = RenamedTo(saved.NewValues);
        if (!now.null) {
            Reconcile({now}, false);
            logged = FDataSet->TakeBack(saved, now);
        }
    }
    // Deleted since: shown as saved and taken back, so that writing it asks whether to
    // save it again as a new category.
    if (!logged && saved.Kind == TUpdateKind::ukModify)
        logged =
            FDataSet->TakeBack(saved, db::Param::Null(), TClientDataSet::TIfNotShown::ShowAgain);
    if (!logged) {
        if (saved.Kind == TUpdateKind::ukDelete) {
            const int key = FDataSet->KeyFieldIndex();
            std::vector<db::Param> holder;
            try {
                holder = FDataSet->Provider()->ReadRow(FDataSet->ColumnNames(), key,
                                                       saved.OldValues[size_t(key)]);
            } catch (const std::exception&) {
                FSaved.push_back(saved); // not known why: it can be taken back later
                throw;
            }
            if (!holder.empty())
                return {WorkText(text::SCannotTakeBackReused)
                            .arg(what, CodeOf(holder),
                                 db::ValueText(holder[size_t(NameField())]).trimmed()),
                        {},
                        {},
                        false};
        }
        return {WorkText(text::SCannotTakeBackGone).arg(what), {}, {}, false};
    }
    FTakingBack = true;
    const auto done = qScopeGuard([this] { FTakingBack = false; });
    FLastWritten = 0;
    TWorkOutcome outcome = Apply();
    // Written as it was asked (not given up for another user's version meanwhile).
    if (FDataSet->ChangeCount() == 0 && FLastWritten > 0 && outcome.Error.isEmpty())
        outcome.Status = WorkText(text::STakenBack).arg(what);
    return outcome;
}

QString TCategoryWork::DiscardQuestion() const {
    const int pending = FDataSet->ChangeCount();
    if (pending == 0) return {};
    return WorkText(text::SDiscardQuestion, pending)
               .arg(FDataSet->DescribeChanges(FDataSet->Delta())) +
           u'\n' + WorkText(text::SDiscardToo);
}

TWorkOutcome TCategoryWork::Discard() {
    const std::vector<db::Param> keys = KeysOf(FDataSet->Delta());
    FDataSet->CancelUpdates();
    // The rows those changes stood for, as the table holds them now.
    Reconcile(keys, false);
    return {WorkText(text::SDiscarded), {}, {}, false};
}

TWorkOutcome TCategoryWork::KeepWaiting() const {
    return Waiting(WorkText(text::SKeptForLater));
}

QString TCategoryWork::WaitingList() const {
    if (!FDataSet->Active() || FDataSet->ChangeCount() == 0) return {};
    return WorkText(text::SNotSavedYet) + u'\n' +
           FDataSet->DescribeChanges(FDataSet->Delta())
               .replace(QStringLiteral("; "), QStringLiteral("\n"));
}

QString TCategoryWork::CloseQuestion() const {
    if (!FDataSet->Active()) return {};
    const bool typing = FDataSet->Modified();
    const int pending = FDataSet->ChangeCount();
    if (pending == 0 && !typing) return {};
    QString message;
    if (typing) message += WorkText(text::SCloseTyping) + u'\n';
    if (pending > 0)
        message += WorkText(text::SClosePending, pending)
                       .arg(WaitingNames().join(WorkText(text::SNamesJoin))) +
                   u'\n';
    return message + WorkText(text::SCloseLose);
}

TWorkOutcome TCategoryWork::TakeOthers(const std::vector<TLogChange>& Changes, const TRowsNow& Read,
                                       qint64 ReadAtMs) {
    const int key = FDataSet->KeyFieldIndex();
    if (key < 0 || (Changes.empty() && FOthersLater.empty() && !Read.Whole)) return {};
    if (!FDataSet->Active() || FDataSet->State() != dsBrowse) {
        // Nothing changes under an edit: taken once the clerk browses again.
        FOthersLater.insert(FOthersLater.end(), Changes.begin(), Changes.end());
        return FDataSet->Active() ? EditedElsewhere(Changes) : TWorkOutcome{};
    }
    std::vector<TLogChange> all = std::move(FOthersLater);
    FOthersLater.clear();
    all.insert(all.end(), Changes.begin(), Changes.end());
    std::vector<db::Param> keys;
    std::vector<std::pair<db::Param, db::Param>> renamed;
    QStringList renamedFrom;
    for (const TLogChange& c : all) {
        for (const db::Param* k : {&c.OldKey, &c.NewKey})
            if (!k->null) keys.push_back(*k);
        if (c.Op == 'U' && !c.OldKey.null && !c.NewKey.null &&
            !SameStoredValue(c.OldKey, c.NewKey)) {
            renamed.emplace_back(c.OldKey, c.NewKey);
            renamedFrom << db::ValueText(c.OldKey).trimmed();
        }
    }
    // Rows read before this clerk wrote under their keys are older than what it wrote:
    // those keys are read again here.
    TRowsNow known = Read;
    for (const auto& [wrote, at] : FWroteAt) {
        if (at < ReadAtMs || (Read.Keys.empty() && !Read.Whole)) continue;
        const auto same = [&](const db::Param& K) { return SameStoredValue(K, wrote); };
        std::erase_if(known.Keys, same);
        std::erase_if(known.Rows, [&](const std::vector<db::Param>& Row) {
            return size_t(key) < Row.size() && same(Row[size_t(key)]);
        });
        keys.push_back(wrote);
    }
    const TTakeResult taken = Reconcile(keys, true, renamed, known);
    QStringList changed, gone;
    for (const db::Param& k : taken.Changed)
        changed << db::ValueText(k).trimmed();
    // A code another user changed is not a deleted category.
    for (const db::Param& k : taken.Gone)
        if (!renamedFrom.contains(db::ValueText(k).trimmed())) gone << db::ValueText(k).trimmed();
    changed.removeDuplicates();
    gone.removeDuplicates();
    if (changed.isEmpty() && gone.isEmpty()) return {};
    // The status line says what waits, while something does.
    if (FDataSet->ChangeCount() > 0 && !taken.CurrentRemoved) return {};
    QStringList parts;
    if (!changed.isEmpty()) parts << WorkText(text::SSavedElsewhere).arg(FewNames(changed));
    if (!gone.isEmpty()) parts << WorkText(text::SDeletedElsewhere).arg(FewNames(gone));
    if (taken.CurrentRemoved) parts << WorkText(text::SCurrentGone);
    return {parts.join(WorkText(text::SJoin)), {}, {}, false};
}

TWorkOutcome TCategoryWork::EditedElsewhere(const std::vector<TLogChange>& Changes) const {
    // Whether the changes are about the category being edited: its code as read, or
    // the one being typed.
    const int key = FDataSet->KeyFieldIndex();
    const QByteArray typed = FDataSet->Fields(key)->AsString().trimmed().toUtf8();
    const QByteArray read =
        FDataSet->State() == dsEdit
            ? FDataSet->StoredValue(FDataSet->CurrentRow(), key).toString().trimmed().toUtf8()
            : QByteArray();
    const auto same = [](const db::Param& K, const QByteArray& Code) {
        return !K.null && !Code.isEmpty() && db::ValueText(K).trimmed().toUtf8() == Code;
    };
    const char* said = nullptr;
    for (const TLogChange& c : Changes) {
        if (same(c.OldKey, read))
            said = c.Op == 'D' ? text::SEditedDeleted : text::SEditedChanged;
        else if (!said && read != typed && same(c.NewKey, typed))
            said = text::SEditedCodeTaken;
    }
    if (!said) return {};
    return {said == text::SEditedCodeTaken ? WorkText(said).arg(QString::fromUtf8(typed))
                                           : WorkText(said),
            {},
            {},
            false};
}

TWorkOutcome TCategoryWork::Browsing() {
    if (FOthersLater.empty() || !IsBrowsing(FDataSet)) return {};
    return TakeOthers({});
}

QString TCategoryWork::CurrentCode() const {
    const int key = FDataSet->KeyFieldIndex();
    if (key < 0 || !FDataSet->Active() || FDataSet->RowCount() == 0) return {};
    return FDataSet->Fields(key)->AsString().trimmed();
}

TWorkOutcome TCategoryWork::NotDeleted() const {
    return {WorkText(text::SNotDeletedMoved), {}, {}, false};
}

QString TCategoryWork::DeleteQuestion() const {
    if (!IsBrowsing(FDataSet) || FDataSet->RowCount() == 0) return {};
    const int key = FDataSet->KeyFieldIndex();
    if (key < 0) return {};
    const QString code = FDataSet->Fields(key)->AsString().trimmed();
    const QString name = FDataSet->Fields(NameField())->AsString().trimmed();
    if (FDataSet->RowChangedElsewhere(FDataSet->CurrentRow()))
        return WorkText(text::SDeleteJustChanged).arg(code, name);
    if (code == FArrived && QDateTime::currentMSecsSinceEpoch() < FArrivedUntil)
        return WorkText(text::SDeleteJustArrived).arg(code, name);
    return {};
}
