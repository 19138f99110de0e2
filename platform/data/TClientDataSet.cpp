#include "platform/data/TClientDataSet.h"

#include "platform/data/DbConsts.h"
#include "platform/data/EDatabaseError.h"

#include "platform/data/FixedText.h"
#include "platform/data/TDataSetProvider.h"
#include "platform/data/TField.h"

#include <QDateTime>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>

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
        key = ds.KeyFieldIndex();
        store.Reset(ds.FieldCount());
        views.assign(size_t(ds.FieldCount()), db::ValueView{});
    }

    void AddRecord(const db::Cursor& Cursor) override {
        for (size_t f = 0; f < column.size(); ++f) {
            db::ValueView v = Cursor.Value(column[f]);
            if (padded[f]) v.size = int(TFixedText::Unpadded(v.bytes()).size());
            views[f] = v;
        }
        store.Append(views.data(), trimmed);
        // Whether the keys come in their bytes' order (the database's collation may
        // order them otherwise): looked at as they pass, not in a walk of its own.
        if (key >= 0 && ordered && !views[size_t(key)].null) {
            const QByteArrayView k = TFixedText::Unpadded(views[size_t(key)].bytes());
            if (any && QByteArrayView(last).compare(k) > 0) ordered = false;
            last.assign(k.data(), size_t(k.size()));
            any = true;
        }
    }
    bool KeysOrdered() const { return ordered; }

private:
    TClientDataSet& ds;
    TRecordStore& store;
    std::vector<int> column;
    std::vector<db::ValueView> views;
    std::vector<bool> padded; // per field: values come padded, and are kept Unpadded
    bool trimmed = false;
    int key = -1;
    bool ordered = true, any = false;
    std::string last; // the last key seen, unpadded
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
    FKeyOrder = fetcher.KeysOrdered() ? TKeyOrder::Ordered : TKeyOrder::Unordered;
    FSettled.clear();
}

void TClientDataSet::InternalOpen() {
    FLog.Clear();
    FKeyOrder = TKeyOrder::Unknown; // until the rows are fetched
    FSettled.clear();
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
    FKeyOrder = TKeyOrder::Unknown;
    FSettled.clear();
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
    FWritten = {};
    if (FLog.Empty()) return 0;
    TDataSetProvider* provider = Provider();
    const std::vector<uint32_t> ids = FLog.Ids();
    const std::vector<TUpdateRecord> delta = FLog.Delta();
    const int key = KeyFieldIndex();
    const TApplyResult result = provider->ApplyUpdates(FColumnNames, delta, MaxErrors, key);
    std::vector<TUpdateRecord> unwritten;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (result.Applied[i]) {
            if (delta[i].Kind != TUpdateKind::ukDelete)
                FSettled.emplace_back(ids[i], FStore.FindId(ids[i], CurrentRow()));
            FLog.Accept(ids[i]);
            if (key >= 0) FWritten.Absorb(ChangeKeys(delta[i], key), result.Written[i], key);
        } else if (int(i) != result.FirstErrorIndex) {
            unwritten.push_back(delta[i]);
        }
    }
    const bool written = std::count(result.Applied.begin(), result.Applied.end(), true) > 0;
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

std::vector<db::Param> ChangeKeys(const TUpdateRecord& Change, int Key) {
    std::vector<db::Param> keys;
    for (const std::vector<db::Param>* values : {&Change.OldValues, &Change.NewValues})
        if (Key >= 0 && size_t(Key) < values->size() && !(*values)[size_t(Key)].null)
            keys.push_back((*values)[size_t(Key)]);
    return keys;
}

void TRowsNow::Absorb(const std::vector<db::Param>& Under,
                      const std::vector<std::vector<db::Param>>& Now, int Key) {
    // What was read earlier under these keys is not what the database holds now.
    for (const db::Param& k : Under)
        std::erase_if(Rows, [&](const std::vector<db::Param>& Row) {
            return size_t(Key) < Row.size() && SameStoredValue(Row[size_t(Key)], k);
        });
    Keys.insert(Keys.end(), Under.begin(), Under.end());
    Rows.insert(Rows.end(), Now.begin(), Now.end());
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
    const QByteArrayView wanted = TFixedText::Unpadded(Key);
    for (int r = 0; r < FStore.Count(); ++r) {
        const db::ValueView v = FStore.Value(r, key);
        if (!v.null && FStore.Id(r) != ExceptId && TFixedText::Unpadded(v.bytes()) == wanted)
            return r;
    }
    return -1;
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

    FOrderUnsure = true; // rows go back where they were, whatever moved since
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

std::vector<bool> TClientDataSet::IdentityFields() const {
    // The required fields other than the key are what a category is known by besides
    // its code (here: the bureau's two codes).
    std::vector<bool> identity(size_t(FieldCount()), false);
    for (int f = 0; f < FieldCount(); ++f)
        identity[size_t(f)] = f != KeyFieldIndex() && Fields(f)->Required();
    return identity;
}

std::vector<std::vector<db::Param>>
TClientDataSet::ReadLookAlikes(const std::vector<db::Param>& Read, TShown Shown) const {
    const int key = KeyFieldIndex();
    if (key < 0 || size_t(key) >= Read.size()) return {};
    const std::vector<bool> identity = IdentityFields();
    const bool identifies = std::find(identity.begin(), identity.end(), true) != identity.end();
    std::vector<std::vector<db::Param>> like;
    for (const std::vector<bool>& match : {std::vector<bool>{}, identity}) {
        like = Provider()->ReadRowsLike(FColumnNames, key, Read, match);
        std::erase_if(like, [&](const std::vector<db::Param>& Row) {
            const db::Param& k = Row[size_t(key)];
            return k.null || SameStoredValue(k, Read[size_t(key)]) ||
                   (Shown == TShown::Excluded && FindKey(k.text, 0) >= 0);
        });
        if (!like.empty() || !identifies) break;
    }
    return like;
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
        const std::vector<bool> identity = IdentityFields();
        bool stranger = !c.Theirs.empty() &&
                        std::find(identity.begin(), identity.end(), true) != identity.end();
        for (size_t f = 0; stranger && f < identity.size() && f < read.size(); ++f)
            stranger = !(identity[f] && SameStoredValue(c.Theirs[f], read[f]));
        // Under its key as read, a row with nothing of this one but the key is another
        // category that took the code; no row at all, and this one may live on under
        // another key. Such a row holds every other value as read, or at least the
        // identifying ones, under a key this window does not show (one it shows is
        // another category that looks alike).
        if (c.Theirs.empty() || stranger) {
            std::vector<std::vector<db::Param>> like = ReadLookAlikes(read, TShown::Excluded);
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
    FOrderUnsure = true; // the row takes another's values, or comes back where it was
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

TTakeResult TClientDataSet::TakeRows(const TRowsNow& Now, int MarkSeconds) {
    CheckActive();
    TTakeResult result;
    const int key = KeyFieldIndex();
    if (State() != dsBrowse || key < 0) return result; // an edit is never changed under the user
    const auto unpadded = [](QByteArrayView Bytes) {
        return TFixedText::Unpadded(Bytes).toByteArray();
    };
    std::set<QByteArray> keys;
    for (const db::Param& k : Now.Keys)
        if (!k.null) keys.insert(unpadded(k.text));
    if (Now.Whole)
        for (int r = 0; r < FStore.Count(); ++r)
            if (const db::ValueView v = FStore.Value(r, key); !v.null)
                keys.insert(unpadded(v.bytes()));
    // The rows a pending modify or delete was read as: the change stands for them.
    std::set<QByteArray> pendingRead;
    for (const TUpdateRecord& c : FLog.Delta())
        if (c.Kind != TUpdateKind::ukInsert && size_t(key) < c.OldValues.size() &&
            !c.OldValues[size_t(key)].null)
            pendingRead.insert(unpadded(c.OldValues[size_t(key)].text));
    std::map<QByteArray, const std::vector<db::Param>*> wanted;
    for (const std::vector<db::Param>& row : Now.Rows) {
        if (row.size() != size_t(FieldCount()) || row[size_t(key)].null) continue;
        const QByteArray k = unpadded(row[size_t(key)].text);
        keys.insert(k);
        if (pendingRead.count(k))
            result.KeptPending.push_back(row[size_t(key)]);
        else
            wanted.emplace(k, &row);
    }
    if (keys.empty()) return result;

    TCurrentMark current = MarkCurrent();
    const qint64 until = QDateTime::currentMSecsSinceEpoch() + qint64(MarkSeconds) * 1000;
    const auto mark = [&](uint32_t Id) {
        if (MarkSeconds > 0) FChangedElsewhere[Id] = until;
    };
    const auto keyParam = [&](int Row) {
        const db::ValueView v = FStore.Value(Row, key);
        return db::Param::Bytes(v.data, v.size, FCodecs[size_t(key)]);
    };
    // A row another user gave a new key is the row shown under its old key: it takes
    // the new key's values (and stays current), rather than leaving for a new one.
    std::map<uint32_t, QByteArray> renamedRow; // row id -> the key it takes
    std::set<QByteArray> claimed;              // keys a renamed row takes
    for (const auto& [oldKey, newKey] : Now.Renamed) {
        if (oldKey.null || newKey.null) continue;
        const QByteArray o = unpadded(oldKey.text), n = unpadded(newKey.text);
        if (o == n || !wanted.count(n) || claimed.count(n)) continue;
        for (int r = 0; r < FStore.Count(); ++r) {
            const db::ValueView v = FStore.Value(r, key);
            if (v.null || FLog.Find(FStore.Id(r)) || unpadded(v.bytes()) != o ||
                renamedRow.count(FStore.Id(r)))
                continue;
            renamedRow[FStore.Id(r)] = n;
            claimed.insert(n);
            break;
        }
    }
    // The rows shown under those keys, without a change pending: one row of each key is
    // the database's row (or leaves), any other is a copy that leaves.
    struct TLeaving {
        uint32_t Id;
        db::Param Key;
        bool Gone; // the database holds no row under its key
        int Hint;  // where the row was seen
    };
    std::vector<TLeaving> leave;
    struct TKept {
        uint32_t Id;
        const std::vector<db::Param>* Values;
        int Hint; // where the row was seen
    };
    std::vector<TKept> keep;
    std::set<QByteArray> shown;
    QByteArray currentFollows; // the current row left for a copy under this key
    // Every row is looked at: without copying its key, so that a save stays cheap in a
    // large table.
    const std::vector<QByteArray> sortedKeys(keys.begin(), keys.end());
    const auto among = [&](QByteArrayView K) {
        return std::binary_search(
            sortedKeys.begin(), sortedKeys.end(), K,
            [](QByteArrayView A, QByteArrayView B) { return A.compare(B) < 0; });
    };
    const auto visit = [&](int r) {
        const db::ValueView v = FStore.Value(r, key);
        if (v.null || !among(TFixedText::Unpadded(v.bytes()))) return;
        const QByteArray k = unpadded(v.bytes());
        const uint32_t id = FStore.Id(r);
        if (FLog.Find(id)) {
            result.KeptPending.push_back(keyParam(r));
            return;
        }
        if (const auto renamed = renamedRow.find(id); renamed != renamedRow.end()) {
            shown.insert(renamed->second);
            keep.push_back({id, wanted[renamed->second], r});
            return;
        }
        const auto w = wanted.find(k);
        if (w == wanted.end() || claimed.count(k) || !shown.insert(k).second) {
            if (id == current.Id && w != wanted.end()) currentFollows = k;
            leave.push_back({id, keyParam(r), w == wanted.end(), r});
            return;
        }
        keep.push_back({id, w->second, r});
    };
    // The rows are visited in their order. With the landmarks in key order and no change
    // pending, the rows under the keys are the landmarks found by halving and the rows
    // written lately; otherwise every row is looked at.
    const bool halving = Now.Renamed.empty() && FLog.Empty() && !FOrderUnsure && KeysOrdered();
    if (halving) {
        std::vector<int> rows;
        for (const auto& [id, hint] : FSettled)
            if (const int r = FStore.FindId(id, hint); r >= 0) rows.push_back(r);
        for (const QByteArray& k : sortedKeys)
            for (int r = KeyBound(k, false); r < FStore.Count(); ++r) {
                if (!Landmark(r)) continue;
                if (KeyAt(r) != QByteArrayView(k)) break;
                rows.push_back(r);
            }
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        for (int r : rows)
            visit(r);
    } else {
        for (int r = 0; r < FStore.Count(); ++r)
            visit(r);
    }
    bool touched = false;
    for (const TLeaving& l : leave) {
        if (l.Id == current.Id && currentFollows.isNull()) result.CurrentRemoved = true;
        if (l.Gone) result.Gone.push_back(l.Key);
        FChangedElsewhere.erase(l.Id);
        FStore.Remove(FStore.FindId(l.Id, l.Hint));
        ++result.Removed;
        touched = true;
    }
    for (TKept& kept : keep) {
        const uint32_t id = kept.Id;
        const std::vector<db::Param>* values = kept.Values;
        const int r = kept.Hint = FStore.FindId(id, kept.Hint);
        if (!SameStoredValues(RowParams(r), *values)) {
            FStore.Update(r, viewsOf(*values).data());
            mark(id);
            ++result.Updated;
            result.Changed.push_back((*values)[size_t(key)]);
            touched = true;
        }
        const QByteArray k = unpadded((*values)[size_t(key)].text);
        if (k == currentFollows) current.Id = id;
        wanted.erase(k);
    }
    for (const auto& [k, values] : wanted) {
        const uint32_t id = FStore.Insert(SortedPosition((*values)[size_t(key)].text),
                                          viewsOf(*values).data(), FLog.DeletedKeys());
        mark(id);
        if (k == currentFollows) current.Id = id;
        ++result.Inserted;
        result.Changed.push_back((*values)[size_t(key)]);
        touched = true;
    }
    // The whole order is looked at only when something may have broken it: rows put
    // back by a cancel or a decision, a renamed row, or a row that is not in order
    // between its neighbours (one of this user's whose key changed as it was written).
    // With the rest in key order, only the rows out of it move.
    std::vector<uint32_t> outOfOrder;
    for (const TKept& kept : keep)
        if (!InKeyOrder(kept.Hint)) outOfOrder.push_back(kept.Id);
    for (const auto& [id, hint] : FSettled)
        if (const int r = FStore.FindId(id, hint); r >= 0 && !InKeyOrder(r))
            outOfOrder.push_back(id);
    std::sort(outOfOrder.begin(), outOfOrder.end());
    outOfOrder.erase(std::unique(outOfOrder.begin(), outOfOrder.end()), outOfOrder.end());
    // Several rows written at once are each checked against the landmarks only, not
    // against one another: the whole order is looked at.
    const bool several = FSettled.size() > 1;
    const bool unsure = FOrderUnsure || !claimed.empty() || !outOfOrder.empty() || several;
    if (unsure && !FOrderUnsure && claimed.empty() && !several && FKeyOrder == TKeyOrder::Ordered) {
        FSettled.clear(); // the rows that move are no landmarks while out
        MoveToKeyOrder(outOfOrder, current.Id);
        result.Moved = int(outOfOrder.size());
    } else if (unsure) {
        FSettled.clear(); // every row without a pending change counts where it stands
        result.Moved = PlaceInKeyOrder(current.Id);
        FKeyOrder = TKeyOrder::Ordered;
    }
    FSettled.clear();
    FOrderUnsure = false;
    if (touched || result.Moved > 0) Reposition(current);
    return result;
}

bool TClientDataSet::Landmark(int Row) const {
    const uint32_t id = FStore.Id(Row);
    return !FStore.Value(Row, KeyFieldIndex()).null && !FLog.Find(id) &&
           std::none_of(FSettled.begin(), FSettled.end(),
                        [id](const std::pair<uint32_t, int>& S) { return S.first == id; });
}

QByteArrayView TClientDataSet::KeyAt(int Row) const {
    return TFixedText::Unpadded(FStore.Value(Row, KeyFieldIndex()).bytes());
}

bool TClientDataSet::KeysOrdered() {
    if (FKeyOrder == TKeyOrder::Unknown && KeyFieldIndex() >= 0) {
        // Once per opening (and after the order was last left unknown): the rows come
        // in the database's order, which its collation may make other than the bytes'.
        FKeyOrder = TKeyOrder::Ordered;
        QByteArrayView last;
        bool any = false;
        for (int r = 0; r < FStore.Count(); ++r) {
            if (!Landmark(r)) continue;
            const QByteArrayView k = KeyAt(r);
            if (any && last.compare(k) > 0) {
                FKeyOrder = TKeyOrder::Unordered;
                break;
            }
            last = k;
            any = true;
        }
    }
    return FKeyOrder == TKeyOrder::Ordered;
}

int TClientDataSet::KeyBound(QByteArrayView Key, bool After) const {
    // Landmarks in [0, lo) sort before Key (or with it, After), those in [hi, n) not.
    int lo = 0, hi = FStore.Count();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        int m = mid;
        while (m < hi && !Landmark(m))
            ++m;
        if (m == hi) {
            hi = mid;
            continue;
        }
        const int c = KeyAt(m).compare(Key);
        if (c < 0 || (After && c == 0))
            lo = m + 1;
        else
            hi = mid;
    }
    return lo;
}

bool TClientDataSet::InKeyOrder(int Row) const {
    const int key = KeyFieldIndex();
    if (key < 0 || Row < 0) return true;
    const QByteArrayView k = KeyAt(Row);
    for (int r = Row - 1; r >= 0; --r)
        if (Landmark(r)) {
            if (KeyAt(r).compare(k) > 0) return false;
            break;
        }
    for (int r = Row + 1; r < FStore.Count(); ++r)
        if (Landmark(r)) return k.compare(KeyAt(r)) <= 0;
    return true;
}

int TClientDataSet::PlaceInKeyOrder(uint32_t& CurrentId) {
    // Rows with a pending change stay where the user left them; every other row shows
    // in key order. Rows come out of order when a key changes (another user's rename),
    // and when a cancel puts rows back where they once were while others moved: the
    // longest run already in order stays, every other row moves to where its key sorts.
    const int key = KeyFieldIndex();
    if (key < 0) return 0;
    std::vector<int> rows;
    std::vector<QByteArrayView> keys;
    for (int r = 0; r < FStore.Count(); ++r) {
        const db::ValueView v = FStore.Value(r, key);
        if (v.null || FLog.Find(FStore.Id(r))) continue;
        rows.push_back(r);
        keys.push_back(TFixedText::Unpadded(v.bytes()));
    }
    if (std::is_sorted(keys.begin(), keys.end())) return 0;
    // The longest non-decreasing run (patience sorting), by its rows' places in rows.
    std::vector<size_t> tails, before(rows.size(), SIZE_MAX);
    for (size_t i = 0; i < keys.size(); ++i) {
        const auto at = std::upper_bound(tails.begin(), tails.end(), i,
                                         [&](size_t I, size_t T) { return keys[I] < keys[T]; });
        if (at != tails.begin()) before[i] = *(at - 1);
        if (at == tails.end())
            tails.push_back(i);
        else
            *at = i;
    }
    std::vector<bool> stays(rows.size(), false);
    for (size_t i = tails.empty() ? SIZE_MAX : tails.back(); i != SIZE_MAX; i = before[i])
        stays[i] = true;
    std::vector<uint32_t> moving;
    for (size_t i = 0; i < rows.size(); ++i)
        if (!stays[i]) moving.push_back(FStore.Id(rows[i]));
    MoveToKeyOrder(moving, CurrentId);
    return int(moving.size());
}

void TClientDataSet::MoveToKeyOrder(const std::vector<uint32_t>& Ids, uint32_t& CurrentId) {
    const int key = KeyFieldIndex();
    const std::vector<uint32_t>& moving = Ids;
    // All of them out first: a row still out of order is no landmark for another.
    struct TMoving {
        uint32_t Id;
        std::vector<db::Param> Values;
        std::optional<qint64> Marked;
    };
    std::vector<TMoving> out;
    for (uint32_t id : moving) {
        const int r = FStore.FindId(id);
        TMoving m{id, RowParams(r), std::nullopt};
        if (const auto mark = FChangedElsewhere.find(id); mark != FChangedElsewhere.end()) {
            m.Marked = mark->second;
            FChangedElsewhere.erase(mark);
        }
        FStore.Remove(r);
        out.push_back(std::move(m));
    }
    for (const TMoving& m : out) {
        const uint32_t id = FStore.Insert(SortedPosition(m.Values[size_t(key)].text),
                                          viewsOf(m.Values).data(), FLog.DeletedKeys());
        if (m.Marked) FChangedElsewhere[id] = *m.Marked;
        if (CurrentId == m.Id) CurrentId = id;
    }
}

int TClientDataSet::SortedPosition(QByteArrayView Key) const {
    if (KeyFieldIndex() < 0) return FStore.Count();
    const QByteArrayView wanted = TFixedText::Unpadded(Key);
    int i = 0;
    if (FKeyOrder == TKeyOrder::Ordered && !FOrderUnsure) {
        i = KeyBound(wanted, true);
        while (i < FStore.Count() && !Landmark(i))
            ++i;
        return i;
    }
    // A row with a pending change may stand anywhere: it is no landmark.
    for (; i < FStore.Count(); ++i)
        if (Landmark(i) && KeyAt(i).compare(wanted) > 0) return i;
    return FStore.Count();
}

bool TClientDataSet::TakeBack(const TUpdateRecord& Saved, const db::Param& ShownUnder,
                              TIfNotShown IfNotShown) {
    CheckActive();
    if (State() != dsBrowse || !FLog.Empty()) return false;
    const int key = KeyFieldIndex();
    const std::vector<db::Param>& asSaved =
        Saved.Kind == TUpdateKind::ukDelete ? Saved.OldValues : Saved.NewValues;
    if (key < 0 || size_t(key) >= asSaved.size() || asSaved[size_t(key)].null) return false;
    const TCurrentMark current = MarkCurrent();
    FOrderUnsure = true; // a row takes its values before, or comes back
    switch (Saved.Kind) {
    case TUpdateKind::ukModify: {
        int row = FindKey((ShownUnder.null ? asSaved[size_t(key)] : ShownUnder).text, 0);
        if (row < 0 && IfNotShown == TIfNotShown::ShowAgain) {
            row = SortedPosition(asSaved[size_t(key)].text);
            FStore.Insert(row, viewsOf(Saved.NewValues).data(), FLog.DeletedKeys());
        }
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
        const int row = FindKey((ShownUnder.null ? asSaved[size_t(key)] : ShownUnder).text, 0);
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
    FKeyOrder = TKeyOrder::Unknown; // rows with a change become landmarks where they stand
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
