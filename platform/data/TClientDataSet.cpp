#include "platform/data/TClientDataSet.h"

#include "platform/data/DbConsts.h"
#include "platform/data/EDatabaseError.h"

#include "platform/data/TDataSetProvider.h"
#include "platform/data/TField.h"

#include <QDateTime>

#include <algorithm>
#include <cstring>

namespace {
std::vector<db::ValueView> viewsOf(const std::vector<db::Param>& params) {
    std::vector<db::ValueView> views(params.size());
    for (size_t i = 0; i < params.size(); ++i)
        if (!params[i].null)
            views[i] = {params[i].text.constData(), int(params[i].text.size()), false};
    return views;
}

} // namespace

// Copies each row the provider reads straight from the cursor's buffers into the
// store: no per-value objects on the way.
class TClientDataSet::Fetcher : public TRecordReceiver {
public:
    Fetcher(TClientDataSet& DataSet, TRecordStore& Store) : ds(DataSet), store(Store) {}

    void BeginRecords(const std::vector<db::ColumnInfo>& Columns) override {
        if (ds.FieldCount() == 0)
            for (const db::ColumnInfo& c : Columns)
                ds.CreateDefaultField(c.name, c.charLength > 0 ? c.charLength : 255);
        QStringList names;
        column.assign(size_t(ds.FieldCount()), 0);
        ds.FCodecs.assign(size_t(ds.FieldCount()), db::Utf8Codec());
        for (int f = 0; f < ds.FieldCount(); ++f) {
            const QString name = ds.Fields(f)->FieldName();
            int found = -1;
            for (size_t c = 0; c < Columns.size() && found < 0; ++c)
                if (Columns[c].name.compare(name, Qt::CaseInsensitive) == 0) found = int(c);
            if (found < 0) DatabaseErrorFmt(DbConsts::SFieldNotAColumn, ds.Name(), name);
            column[size_t(f)] = found;
            const db::ColumnInfo& c = Columns[size_t(found)];
            names << c.name;
            ds.Fields(f)->SetFixedChar(c.fixedChar);
            ds.FCodecs[size_t(f)] = c.codec;
            ds.Fields(f)->SetPaddedTo(c.valuesPadded ? c.charLength : 0);
            padded.push_back(ds.Fields(f)->PaddedTo() > 0);
        }
        ds.FColumnNames = names;
        trimmed = std::find(padded.begin(), padded.end(), true) != padded.end();
        store.Reset(ds.FieldCount());
        views.assign(size_t(ds.FieldCount()), db::ValueView{});
    }

    void AddRecord(const db::Cursor& Cursor) override {
        for (size_t f = 0; f < column.size(); ++f) {
            db::ValueView v = Cursor.Value(column[f]);
            if (padded[f]) v.size = int(TField::Unpadded(v.bytes()).size());
            views[f] = v;
        }
        store.Append(views.data(), trimmed);
    }

private:
    TClientDataSet& ds;
    TRecordStore& store;
    std::vector<int> column;
    std::vector<db::ValueView> views;
    std::vector<bool> padded; // per field: values come padded, and are kept Unpadded
    bool trimmed = false;
};

TClientDataSet::TClientDataSet(TComponent* AOwner) : TDataSet(AOwner) {}

TClientDataSet::~TClientDataSet() {
    Destroying();
    Close();
}

void TClientDataSet::SetProvider(TDataSetProvider* Value) {
    FProvider = Value;
}

TDataSetProvider* TClientDataSet::Provider() const {
    if (FProvider) return FProvider;
    if (FProviderName.isEmpty()) DatabaseErrorFmt(DbConsts::SNoProvider, Name());
    auto* p =
        qobject_cast<TDataSetProvider*>(Owner() ? Owner()->FindComponent(FProviderName) : nullptr);
    if (!p) DatabaseErrorFmt(DbConsts::SProviderNotFound, Name(), FProviderName);
    return p;
}

void TClientDataSet::CreateDataSet() {
    CheckInactive();
    if (FieldCount() == 0) DatabaseErrorFmt(DbConsts::SNoFieldsToCreate, Name());
    FCreating = true;
    try {
        Open();
    } catch (...) {
        FCreating = false;
        throw;
    }
    FCreating = false;
}

void TClientDataSet::Fetch(TRecordStore& Store) {
    Fetcher fetcher(*this, Store);
    Provider()->GetRecords(fetcher);
}

void TClientDataSet::InternalOpen() {
    FLog.Clear();
    if (FCreating) {
        FColumnNames.clear();
        for (int f = 0; f < FieldCount(); ++f)
            FColumnNames << Fields(f)->FieldName();
        FCodecs.assign(size_t(FieldCount()), db::Utf8Codec());
        for (int f = 0; f < FieldCount(); ++f)
            Fields(f)->SetPaddedTo(0);
        FStore.Reset(FieldCount());
    } else {
        TRecordStore store;
        Fetch(store);
        FStore = std::move(store);
    }
}

void TClientDataSet::InternalClose() {
    FChangedElsewhere.clear();
    FStore.Reset(0);
    FLog.Clear();
    FColumnNames.clear();
    FCodecs.clear();
}

void TClientDataSet::InternalRefresh() {
    if (!FProvider && FProviderName.isEmpty()) return; // rows made here have no source to re-read
    if (!FLog.Empty()) DatabaseErrorFmt(DbConsts::SRefreshWithChanges, Name());
    const int cur = CurrentRow();
    const std::vector<db::Param> current = cur >= 0 ? RowParams(cur) : std::vector<db::Param>{};
    TRecordStore store;
    Fetch(store);
    FStore = std::move(store);
    // Stay on the same row when it is still there; otherwise at the same place.
    for (int r = 0; cur >= 0 && r < FStore.Count(); ++r)
        if (SameParams(RowParams(r), current)) {
            SetPosition(Position().Within(RowCount(), r));
            return;
        }
    SetPosition(TCursorPos::Between(std::max(cur, 0)));
}

// A value is decoded only here, when a field is read: the store keeps the bytes.
QVariant TClientDataSet::InternalValue(int Row, int FieldIndex) const {
    const db::ValueView v = FStore.Value(Row, FieldIndex);
    if (v.null) return {};
    QString text = FCodecs[size_t(FieldIndex)]->Decode(v.data, v.size);
    if (const int blanks = MissingBlanks(Row, FieldIndex, v)) text.append(QString(blanks, u' '));
    return text;
}

int TClientDataSet::MissingBlanks(int Row, int FieldIndex, const db::ValueView& Value) const {
    // Fetched rows come without the blanks that pad CHAR values.
    if (!FStore.Trimmed(Row) || Fields(FieldIndex)->PaddedTo() == 0) return 0;
    return Fields(FieldIndex)
        ->MissingBlanks(FCodecs[size_t(FieldIndex)]->Length(Value.data, Value.size));
}

std::vector<db::Param> TClientDataSet::RowParams(int Row) const {
    std::vector<db::Param> params(size_t(FStore.FieldCount()));
    for (int f = 0; f < FStore.FieldCount(); ++f) {
        const db::ValueView v = FStore.Value(Row, f);
        if (v.null) continue;
        db::Param& p = params[size_t(f)];
        p = db::Param::Bytes(v.data, v.size, FCodecs[size_t(f)]);
        if (const int blanks = MissingBlanks(Row, f, v)) p.text.append(blanks, ' ');
    }
    return params;
}

int TClientDataSet::TextLength(const TField* Field, const QString& Text) const {
    const int f = Field ? Field->Index() : -1;
    if (f < 0 || size_t(f) >= FCodecs.size()) return TDataSet::TextLength(Field, Text);
    return FCodecs[size_t(f)]->TextLength(Text);
}

std::vector<db::Param> TClientDataSet::ToParams(const std::vector<QVariant>& Values, int Row,
                                                const std::vector<db::Param>& Old) const {
    std::vector<db::Param> params;
    params.reserve(Values.size());
    for (size_t f = 0; f < Values.size(); ++f) {
        const QVariant& v = Values[f];
        const db::TextCodec* codec = f < FCodecs.size() ? FCodecs[f] : db::Utf8Codec();
        if (!v.isValid() || v.isNull()) {
            params.push_back(db::Param::Null());
        } else if (Row >= 0 && f < Old.size() && !Old[f].null &&
                   v.toString() == InternalValue(Row, int(f)).toString()) {
            params.push_back(Old[f]);
        } else {
            db::Param p{false, {}, codec};
            char32_t bad = 0;
            if (!codec->Encode(v.toString(), p.text, bad))
                DatabaseErrorFmt(DbConsts::SCharacterNotHeld, Fields(int(f))->DisplayLabel(),
                                 QString::fromUcs4(&bad, 1),
                                 QString::number(uint(bad), 16).toUpper().rightJustified(4, u'0'),
                                 codec->Name());
            params.push_back(std::move(p));
        }
    }
    return params;
}

void TClientDataSet::InternalInsertRow(int Row, const std::vector<QVariant>& Values) {
    std::vector<db::Param> values = ToParams(Values);
    const uint32_t id = FStore.Insert(Row, viewsOf(values).data(), FLog.DeletedKeys());
    FLog.Inserted(id, std::move(values));
}

void TClientDataSet::InternalUpdateRow(int Row, const std::vector<QVariant>& Values) {
    std::vector<db::Param> old = RowParams(Row);
    std::vector<db::Param> values = ToParams(Values, Row, old);
    if (SameParams(values, old)) return;
    FStore.Update(Row, viewsOf(values).data());
    FLog.Modified(FStore.Id(Row), std::move(old), std::move(values));
}

void TClientDataSet::InternalDeleteRow(int Row) {
    const uint32_t id = FStore.Id(Row);
    const uint64_t key = FStore.Key(Row);
    std::vector<db::Param> old = RowParams(Row);
    FStore.Remove(Row);
    FLog.Deleted(id, key, std::move(old));
}

std::vector<TUpdateRecord> TClientDataSet::Delta() const {
    return FLog.Delta();
}

int TClientDataSet::ApplyUpdates(int MaxErrors) {
    CheckActive();
    CheckBrowseMode();
    if (FLog.Empty()) return 0;
    TDataSetProvider* provider = Provider();
    const std::vector<uint32_t> ids = FLog.Ids();
    const std::vector<TUpdateRecord> delta = FLog.Delta();
    const TApplyResult result = provider->ApplyUpdates(FColumnNames, delta, MaxErrors);
    std::vector<TUpdateRecord> unwritten;
    std::vector<std::pair<uint32_t, QByteArray>> savedKeys;
    const int key = KeyFieldIndex();
    for (size_t i = 0; i < ids.size(); ++i) {
        if (result.Applied[i]) {
            FLog.Accept(ids[i]);
            const TUpdateRecord& c = delta[i];
            if (c.Kind != TUpdateKind::ukDelete && key >= 0 && size_t(key) < c.NewValues.size() &&
                !c.NewValues[size_t(key)].null)
                savedKeys.emplace_back(ids[i], c.NewValues[size_t(key)].text);
        } else if (int(i) != result.FirstErrorIndex) {
            unwritten.push_back(delta[i]);
        }
    }
    const bool written = std::count(result.Applied.begin(), result.Applied.end(), true) > 0;
    if (!savedKeys.empty()) DropStaleRows(savedKeys);
    // Controls that mark rows with pending changes look again.
    if (written) DataEvent(DataEvents::deDataSetChange, 0);
    if (result.ErrorCount > 0) {
        const uint32_t refusedId = ids[size_t(result.FirstErrorIndex)];
        if (result.FirstErrorKind == db::DbError::Kind::InDoubt) FLog.MarkInDoubt(refusedId);
        const TUpdateRecord& refused = delta.at(size_t(result.FirstErrorIndex));
        // A change that never reached the database was not refused by it: the error's
        // own words (the connection is lost, the wait was cancelled) say what happened.
        const char* format =
            result.FirstErrorKind == db::DbError::Kind::InDoubt ? DbConsts::SPerhapsNotSaved
            : db::DbError::Unreached(result.FirstErrorKind)     ? DbConsts::SNotSaved
                                                                : DbConsts::SNotSavedRefused;
        QString message = DbMessage(format, DescribeChange(refused), result.FirstErrorMessage);
        if (!unwritten.empty())
            message += u'\n' + DbMessage(DbConsts::SNotSavedBehind, DescribeChanges(unwritten));
        throw EApplyError(result.FirstErrorKind, message, refusedId, refused,
                          result.FirstErrorMessage, std::move(unwritten));
    }
    return 0;
}

QString TClientDataSet::DescribeChanges(const std::vector<TUpdateRecord>& Changes) const {
    QStringList names;
    for (const TUpdateRecord& c : Changes)
        names << DescribeChange(c);
    return names.join(QStringLiteral("; "));
}

int TClientDataSet::FindKey(QByteArrayView Key, uint32_t ExceptId) const {
    const int key = KeyFieldIndex();
    if (key < 0) return -1;
    const QByteArrayView wanted = TField::Unpadded(Key);
    for (int r = 0; r < FStore.Count(); ++r) {
        const db::ValueView v = FStore.Value(r, key);
        if (!v.null && FStore.Id(r) != ExceptId && TField::Unpadded(v.bytes()) == wanted) return r;
    }
    return -1;
}

void TClientDataSet::DropStaleRows(const std::vector<std::pair<uint32_t, QByteArray>>& Saved) {
    // Another row shown under a key just saved is one the database no longer holds as
    // shown (another user deleted or re-keyed it before this save): it must not stay
    // on offer, to be deleted or saved over the row just written.
    const TCurrentMark current = MarkCurrent();
    bool dropped = false;
    for (const auto& [id, key] : Saved) {
        for (int r = FindKey(key, id); r >= 0; r = FindKey(key, id)) {
            if (FLog.Find(FStore.Id(r))) break; // a change of the user's own: kept
            FStore.Remove(r);
            dropped = true;
        }
    }
    if (dropped) Reposition(current);
}

QString TClientDataSet::DescribeChange(const TUpdateRecord& Change) const {
    const int k = KeyFieldIndex();
    const QString label = k >= 0 ? Fields(k)->DisplayLabel() : QString();
    auto key = [this, k](const std::vector<db::Param>& values) {
        if (k < 0 || size_t(k) >= values.size() || values[size_t(k)].null)
            return DbMessage(DbConsts::SEmptyValue);
        return DbMessage(DbConsts::SQuotedValue, db::ValueText(values[size_t(k)]).trimmed());
    };
    switch (Change.Kind) {
    case TUpdateKind::ukInsert:
        return DbMessage(DbConsts::SChangeOfNew, label, key(Change.NewValues));
    case TUpdateKind::ukDelete:
        return DbMessage(DbConsts::SChangeOfDeletion, label, key(Change.OldValues));
    case TUpdateKind::ukModify:
        break;
    }
    const QString before = key(Change.OldValues);
    const QString after = key(Change.NewValues);
    if (before == after) return DbMessage(DbConsts::SChangeOfValue, label, before);
    return DbMessage(DbConsts::SChangeOfKey, label, before, after);
}

void TClientDataSet::CancelUpdates() {
    CheckActive();
    Cancel();
    if (FLog.Empty()) return;
    const TCurrentMark current = MarkCurrent();

    const TChangeLog::TRevert undo = FLog.Revert();
    for (uint32_t id : undo.Remove)
        if (const int r = FStore.FindId(id); r >= 0) FStore.Remove(r);
    for (const TLoggedChange& e : undo.Restore)
        if (const int r = FStore.FindId(e.Id); r >= 0)
            FStore.Update(r, viewsOf(e.Change.OldValues).data());
    for (const TLoggedChange& e : undo.PutBack)
        FStore.Restore(e.Id, e.Key, viewsOf(e.Change.OldValues).data());
    Reposition(current);
}

TClientDataSet::TCurrentMark TClientDataSet::MarkCurrent() const {
    const int cur = CurrentRow();
    if (cur < 0 || cur >= FStore.Count()) return {cur, 0, 0};
    return {cur, FStore.Id(cur), FStore.Key(cur)};
}

void TClientDataSet::Reposition(const TCurrentMark& Mark) {
    Reposition(Mark.Row, Mark.Id, Mark.Key);
}

void TClientDataSet::Reposition(int Row, uint32_t Id, uint64_t Key) {
    if (Row < 0) {
        SetPosition(TCursorPos::AtFirst(FStore.Count()));
    } else {
        const int same = FStore.FindId(Id, Row);
        if (same >= 0)
            SetPosition(Position().Within(RowCount(), same));
        else
            SetPosition(TCursorPos::Between(FStore.LowerBound(Key)));
    }
    Resync();
}

bool TClientDataSet::RowHasPendingChange(int Row) const {
    if (State() == dsInsert && Row >= CurrentRow()) {
        if (Row == CurrentRow()) return false; // the new row: not posted yet
        --Row;
    }
    return Row >= 0 && Row < FStore.Count() && FLog.Find(FStore.Id(Row)) != nullptr;
}

TRowConflict TClientDataSet::ReadConflict(const EApplyError& Refusal) {
    TRowConflict c;
    c.RowId = Refusal.RefusedRow;
    c.Mine = Refusal.Refused;
    const int key = KeyFieldIndex();
    // Without a key the row cannot be looked up again: the refusal stands as it is.
    if (key < 0) throw Refusal;
    const std::vector<db::Param>& read =
        c.Mine.Kind == TUpdateKind::ukInsert ? c.Mine.NewValues : c.Mine.OldValues;
    if (size_t(key) >= read.size()) {
        c.Gone = true;
        c.ChooseDefaults();
        return c;
    }
    c.Theirs = Provider()->ReadRow(FColumnNames, key, read[size_t(key)]);
    if (c.Mine.Kind != TUpdateKind::ukInsert) {
        // The required fields other than the key are what a category is known by
        // besides its code (here: the bureau's two codes).
        std::vector<bool> identity(read.size(), false);
        for (int f = 0; f < FieldCount() && size_t(f) < read.size(); ++f)
            identity[size_t(f)] = f != key && Fields(f)->Required();
        const bool identifies = std::find(identity.begin(), identity.end(), true) != identity.end();
        bool stranger = identifies && !c.Theirs.empty();
        for (size_t f = 0; stranger && f < identity.size(); ++f)
            stranger = !(identity[f] && SameStoredValue(c.Theirs[f], read[f]));
        // Under its key as read, a row with nothing of this one but the key is another
        // category that took the code; no row at all, and this one may live on under
        // another key. Such a row holds every other value as read, or at least the
        // identifying ones, under a key this window does not show (one it shows is
        // another category that looks alike).
        if (c.Theirs.empty() || stranger) {
            std::vector<std::vector<db::Param>> like;
            for (const std::vector<bool>& match : {std::vector<bool>{}, identity}) {
                like = Provider()->ReadRowsLike(FColumnNames, key, read, match);
                std::erase_if(like, [&](const std::vector<db::Param>& Row) {
                    const db::Param& k = Row[size_t(key)];
                    return k.null || FindKey(k.text, 0) >= 0 ||
                           (!c.Theirs.empty() && SameStoredValue(k, read[size_t(key)]));
                });
                if (!like.empty() || !identifies) break;
            }
            // (A row that took the code with no trace of this one elsewhere stays the one
            // compared with: the dialog shows all it holds.)
            if (like.size() == 1) {
                c.Theirs = std::move(like.front());
                c.Renamed = true;
            }
        }
    }
    c.Gone = c.Theirs.empty();
    c.ChooseDefaults();
    return c;
}

void TClientDataSet::Resolve(const TRowConflict& Conflict, TConflictAnswer Answer) {
    CheckActive();
    const TLoggedChange* entry = FLog.Find(Conflict.RowId);
    if (!entry || Answer == TConflictAnswer::Later) return;
    const bool deleting = entry->Change.Kind == TUpdateKind::ukDelete;
    const uint64_t deletedKey = entry->Key;
    const TCurrentMark current = MarkCurrent();
    const int row = FStore.FindId(Conflict.RowId);

    // Saving merged values is a save's answer, deleting anyway a delete's.
    Q_ASSERT(deleting ? Answer != TConflictAnswer::SaveMerged
                      : Answer != TConflictAnswer::DeleteAnyway);
    const bool merge =
        (Answer == TConflictAnswer::SaveMerged || Answer == TConflictAnswer::DeleteAnyway) &&
        !Conflict.Gone;
    const bool reinsert = Answer == TConflictAnswer::SaveAsNew && Conflict.Gone && !deleting;
    if (merge) {
        const std::vector<db::Param> merged = Conflict.Merged();
        FLog.Rebase(Conflict.RowId, Conflict.Theirs, merged);
        if (row >= 0) FStore.Update(row, viewsOf(merged).data());
    } else if (reinsert) {
        if (row >= 0) FLog.Reinsert(Conflict.RowId, RowParams(row));
    } else {
        // The database's row wins, or (a delete of a row already gone) there is
        // nothing left to do.
        FLog.Accept(Conflict.RowId); // nothing of the change is left to write
        if (row >= 0 && Conflict.Gone)
            FStore.Remove(row);
        else if (row >= 0)
            FStore.Update(row, viewsOf(Conflict.Theirs).data());
        else if (deleting && !Conflict.Gone)
            FStore.Restore(Conflict.RowId, deletedKey, viewsOf(Conflict.Theirs).data());
    }
    Reposition(current);
}

TRemoteResult TClientDataSet::TakeRemoteRows(const std::vector<TRemoteRow>& Rows, int MarkSeconds) {
    CheckActive();
    TRemoteResult result;
    if (State() != dsBrowse) return result; // an edit is never changed under the user
    const int key = KeyFieldIndex();
    if (key < 0) return result;
    const TCurrentMark current = MarkCurrent();
    const qint64 until = QDateTime::currentMSecsSinceEpoch() + qint64(MarkSeconds) * 1000;
    bool moved = false, changed = false;
    for (size_t index = 0; index < Rows.size(); ++index) {
        const TRemoteRow& r = Rows[index];
        int row = r.OldKey.null ? -1 : FindKey(r.OldKey.text, 0);
        const db::Param* newKey =
            r.Now.empty() || size_t(key) >= r.Now.size() ? nullptr : &r.Now[size_t(key)];
        // Shown already under its new key: this user's own save, or taken before.
        if (row < 0 && newKey && !newKey->null) row = FindKey(newKey->text, 0);
        if (row >= 0 && FLog.Find(FStore.Id(row))) {
            result.KeptPending.push_back(r.OldKey.null && newKey ? *newKey : r.OldKey);
            continue;
        }
        if (r.Now.empty()) {
            if (row < 0) continue;
            if (FStore.Id(row) == current.Id) result.CurrentRemoved = true;
            FChangedElsewhere.erase(FStore.Id(row));
            FStore.Remove(row);
            ++result.Removed;
            result.Taken.push_back(index);
            moved = true;
            continue;
        }
        if (r.Now.size() != size_t(FieldCount())) continue;
        if (row >= 0) {
            // This user's own save comes back too: the values as typed, padded.
            if (SameStoredValues(RowParams(row), r.Now)) continue;
            FStore.Update(row, viewsOf(r.Now).data());
            FChangedElsewhere[FStore.Id(row)] = until;
            ++result.Updated;
            result.Taken.push_back(index);
            changed = true;
            continue;
        }
        const int at = SortedPosition(newKey->text);
        const uint32_t id = FStore.Insert(at, viewsOf(r.Now).data(), FLog.DeletedKeys());
        FChangedElsewhere[id] = until;
        ++result.Inserted;
        result.Taken.push_back(index);
        moved = true;
    }
    if (moved)
        Reposition(current);
    else if (changed)
        DataEvent(DataEvents::deDataSetChange, 0);
    return result;
}

int TClientDataSet::SortedPosition(QByteArrayView Key) const {
    const int key = KeyFieldIndex();
    const QByteArrayView wanted = TField::Unpadded(Key);
    for (int i = 0; key >= 0 && i < FStore.Count(); ++i) {
        const db::ValueView v = FStore.Value(i, key);
        if (!v.null && TField::Unpadded(v.bytes()).compare(wanted) > 0) return i;
    }
    return FStore.Count();
}

bool TClientDataSet::TakeBack(const TUpdateRecord& Saved) {
    CheckActive();
    if (State() != dsBrowse || !FLog.Empty()) return false;
    const int key = KeyFieldIndex();
    const std::vector<db::Param>& asSaved =
        Saved.Kind == TUpdateKind::ukDelete ? Saved.OldValues : Saved.NewValues;
    if (key < 0 || size_t(key) >= asSaved.size() || asSaved[size_t(key)].null) return false;
    const TCurrentMark current = MarkCurrent();
    switch (Saved.Kind) {
    case TUpdateKind::ukModify: {
        const int row = FindKey(asSaved[size_t(key)].text, 0);
        if (row < 0) return false;
        FStore.Update(row, viewsOf(Saved.OldValues).data());
        FLog.Modified(FStore.Id(row), Saved.NewValues, Saved.OldValues);
        break;
    }
    case TUpdateKind::ukDelete: {
        if (FindKey(asSaved[size_t(key)].text, 0) >= 0) return false; // shown again already
        const uint32_t id = FStore.Insert(SortedPosition(asSaved[size_t(key)].text),
                                          viewsOf(Saved.OldValues).data(), FLog.DeletedKeys());
        FLog.Inserted(id, Saved.OldValues);
        break;
    }
    case TUpdateKind::ukInsert: {
        const int row = FindKey(asSaved[size_t(key)].text, 0);
        if (row < 0) return false;
        const uint32_t id = FStore.Id(row);
        const uint64_t at = FStore.Key(row);
        FStore.Remove(row);
        FLog.Deleted(id, at, Saved.NewValues);
        break;
    }
    }
    Reposition(current);
    return true;
}

bool TClientDataSet::RowChangedElsewhere(int Row) const {
    if (FChangedElsewhere.empty() || Row < 0 || Row >= FStore.Count()) return false;
    if (State() == dsInsert && Row >= CurrentRow()) {
        if (Row == CurrentRow()) return false;
        --Row;
    }
    const auto found = FChangedElsewhere.find(FStore.Id(Row));
    return found != FChangedElsewhere.end() && found->second > QDateTime::currentMSecsSinceEpoch();
}

void TClientDataSet::MergeChangeLog() {
    FLog.Clear();
}

TBookmark TClientDataSet::InternalBookmark(int Row) const {
    const uint32_t parts[2] = {FStore.Id(Row), uint32_t(Row)};
    TBookmark b(int(sizeof parts), Qt::Uninitialized);
    std::memcpy(b.data(), parts, sizeof parts);
    return b;
}

int TClientDataSet::InternalBookmarkRow(const TBookmark& B) const {
    uint32_t parts[2];
    if (B.size() != int(sizeof parts)) return -1;
    std::memcpy(parts, B.constData(), sizeof parts);
    return FStore.FindId(parts[0], int(parts[1]));
}
