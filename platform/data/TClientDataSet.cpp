#include "platform/data/TClientDataSet.h"

#include "platform/data/TDataSetProvider.h"
#include "platform/data/TField.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {
[[noreturn]] void fail(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

std::vector<db::Param> toParams(const std::vector<QVariant>& values) {
    std::vector<db::Param> params;
    params.reserve(values.size());
    for (const QVariant& v : values)
        params.push_back(!v.isValid() || v.isNull() ? db::Param::Null()
                                                    : db::Param::Text(v.toString()));
    return params;
}

std::vector<db::ValueView> viewsOf(const std::vector<db::Param>& params) {
    std::vector<db::ValueView> views(params.size());
    for (size_t i = 0; i < params.size(); ++i)
        if (!params[i].null)
            views[i] = {params[i].text.constData(), int(params[i].text.size()), false};
    return views;
}

bool sameParams(const std::vector<db::Param>& a, const std::vector<db::Param>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!SameParam(a[i], b[i])) return false;
    return true;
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
        for (int f = 0; f < ds.FieldCount(); ++f) {
            const QString name = ds.Fields(f)->FieldName();
            int found = -1;
            for (size_t c = 0; c < Columns.size() && found < 0; ++c)
                if (Columns[c].name.compare(name, Qt::CaseInsensitive) == 0) found = int(c);
            if (found < 0)
                fail(QStringLiteral("%1: field '%2' is not a column of the query")
                         .arg(ds.Name(), name));
            column[size_t(f)] = found;
            names << Columns[size_t(found)].name;
            ds.Fields(f)->SetFixedChar(Columns[size_t(found)].fixedLength);
        }
        ds.FColumnNames = names;
        store.Reset(ds.FieldCount());
        views.assign(size_t(ds.FieldCount()), db::ValueView{});
    }

    void AddRecord(const db::Cursor& Cursor) override {
        for (size_t f = 0; f < column.size(); ++f)
            views[f] = Cursor.Value(column[f]);
        store.Append(views.data());
    }

private:
    TClientDataSet& ds;
    TRecordStore& store;
    std::vector<int> column;
    std::vector<db::ValueView> views;
};

TClientDataSet::TClientDataSet(TComponent* AOwner) : TDataSet(AOwner) {
    InstallKeyCallback();
}

TClientDataSet::~TClientDataSet() {
    Destroying();
    Close();
}

void TClientDataSet::InstallKeyCallback() {
    FStore.ExternalKeys = [this] {
        std::vector<uint64_t*> keys;
        for (LogEntry& e : FLog)
            if (e.Change.Kind == TUpdateKind::ukDelete) keys.push_back(&e.Key);
        return keys;
    };
}

void TClientDataSet::SetProvider(TDataSetProvider* Value) {
    FProvider = Value;
}

TDataSetProvider* TClientDataSet::Provider() const {
    if (FProvider) return FProvider;
    if (FProviderName.isEmpty())
        fail(QStringLiteral(
                 "%1 has no provider: set ProviderName, or create it in memory with CreateDataSet")
                 .arg(Name()));
    auto* p =
        qobject_cast<TDataSetProvider*>(Owner() ? Owner()->FindComponent(FProviderName) : nullptr);
    if (!p) fail(QStringLiteral("%1: provider '%2' not found").arg(Name(), FProviderName));
    return p;
}

void TClientDataSet::CreateDataSet() {
    CheckInactive();
    if (FieldCount() == 0)
        fail(QStringLiteral("%1 has no fields to create a dataset from").arg(Name()));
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
    FLog.clear();
    FLogById.clear();
    if (FCreating) {
        FColumnNames.clear();
        for (int f = 0; f < FieldCount(); ++f)
            FColumnNames << Fields(f)->FieldName();
        FStore.Reset(FieldCount());
    } else {
        TRecordStore store;
        Fetch(store);
        FStore = std::move(store);
        InstallKeyCallback();
    }
}

void TClientDataSet::InternalClose() {
    FStore.Reset(0);
    FLog.clear();
    FLogById.clear();
    FColumnNames.clear();
}

void TClientDataSet::InternalRefresh() {
    if (!FProvider && FProviderName.isEmpty()) return; // rows made here have no source to re-read
    if (!FLog.empty())
        fail(QStringLiteral(
                 "%1 has changes that are not applied; apply or cancel them before refreshing")
                 .arg(Name()));
    const int cur = CurrentRow();
    const std::vector<db::Param> current = cur >= 0 ? RowParams(cur) : std::vector<db::Param>{};
    TRecordStore store;
    Fetch(store);
    FStore = std::move(store);
    InstallKeyCallback();
    // Stay on the same row when it is still there; otherwise at the same place.
    for (int r = 0; cur >= 0 && r < FStore.Count(); ++r)
        if (sameParams(RowParams(r), current)) {
            SetPosition(r, Bof(), Eof());
            return;
        }
    SetPosition(cur, false, false);
}

QVariant TClientDataSet::InternalValue(int Row, int FieldIndex) const {
    const db::ValueView v = FStore.Value(Row, FieldIndex);
    if (v.null) return {};
    return QString::fromUtf8(v.data, v.size);
}

std::vector<db::Param> TClientDataSet::RowParams(int Row) const {
    std::vector<db::Param> params(size_t(FStore.FieldCount()));
    for (int f = 0; f < FStore.FieldCount(); ++f) {
        const db::ValueView v = FStore.Value(Row, f);
        if (!v.null) params[size_t(f)] = {false, QByteArray(v.data, v.size)};
    }
    return params;
}

void TClientDataSet::InternalInsertRow(int Row, const std::vector<QVariant>& Values) {
    std::vector<db::Param> values = toParams(Values);
    const uint32_t id = FStore.Insert(Row, viewsOf(values).data());
    FLog.push_back({{TUpdateKind::ukInsert, std::move(values), {}}, id, 0});
    FLogById[id] = std::prev(FLog.end());
}

void TClientDataSet::InternalUpdateRow(int Row, const std::vector<QVariant>& Values) {
    std::vector<db::Param> values = toParams(Values);
    std::vector<db::Param> old = RowParams(Row);
    if (sameParams(values, old)) return;
    FStore.Update(Row, viewsOf(values).data());
    const uint32_t id = FStore.Id(Row);
    auto found = FLogById.find(id);
    if (found == FLogById.end()) {
        FLog.push_back({{TUpdateKind::ukModify, std::move(values), std::move(old)}, id, 0});
        FLogById[id] = std::prev(FLog.end());
        return;
    }
    LogEntry& e = *found->second;
    e.Change.NewValues = std::move(values);
    // Edited back to what the database holds: nothing left to write.
    if (e.Change.Kind == TUpdateKind::ukModify &&
        sameParams(e.Change.NewValues, e.Change.OldValues)) {
        FLog.erase(found->second);
        FLogById.erase(found);
    }
}

void TClientDataSet::InternalDeleteRow(int Row) {
    const uint32_t id = FStore.Id(Row);
    const uint64_t key = FStore.Key(Row);
    std::vector<db::Param> old = RowParams(Row);
    FStore.Remove(Row);
    auto found = FLogById.find(id);
    if (found == FLogById.end()) {
        FLog.push_back({{TUpdateKind::ukDelete, {}, std::move(old)}, id, key});
        FLogById[id] = std::prev(FLog.end());
        return;
    }
    LogEntry& e = *found->second;
    if (e.Change.Kind == TUpdateKind::ukInsert) {
        // Never written: inserting and deleting it again leaves nothing to do.
        FLog.erase(found->second);
        FLogById.erase(found);
        return;
    }
    // A modified row now deleted: the database still holds the values last read. The
    // entry keeps its place in the log so that changes are written in the order the
    // rows first changed.
    e.Change.Kind = TUpdateKind::ukDelete;
    e.Change.NewValues.clear();
    e.Key = key;
}

std::vector<TUpdateRecord> TClientDataSet::Delta() const {
    std::vector<TUpdateRecord> delta;
    delta.reserve(FLog.size());
    for (const LogEntry& e : FLog)
        delta.push_back(e.Change);
    return delta;
}

int TClientDataSet::ApplyUpdates(int MaxErrors) {
    CheckActive();
    CheckBrowseMode();
    if (FLog.empty()) return 0;
    TDataSetProvider* provider = Provider();
    std::vector<std::list<LogEntry>::iterator> entries;
    for (auto it = FLog.begin(); it != FLog.end(); ++it)
        entries.push_back(it);
    const std::vector<TUpdateRecord> delta = Delta();
    const TApplyResult result = provider->ApplyUpdates(FColumnNames, delta, MaxErrors);
    std::vector<TUpdateRecord> unwritten;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!result.Applied[i]) {
            if (int(i) != result.FirstErrorIndex) unwritten.push_back(delta[i]);
            continue;
        }
        FLogById.erase(entries[i]->Id);
        FLog.erase(entries[i]);
    }
    if (result.ErrorCount > 0) {
        const TUpdateRecord& refused = delta.at(size_t(result.FirstErrorIndex));
        QString message = tr("Not saved: %1. The database refused it:\n%2")
                              .arg(DescribeChange(refused), result.FirstErrorMessage);
        if (!unwritten.empty()) {
            QStringList others;
            for (const TUpdateRecord& c : unwritten)
                others << DescribeChange(c);
            message +=
                u'\n' +
                tr("Not saved either, held behind it: %1.").arg(others.join(QStringLiteral("; ")));
        }
        throw EApplyError(result.FirstErrorKind, message, refused, result.FirstErrorMessage,
                          std::move(unwritten));
    }
    return 0;
}

QString TClientDataSet::DescribeChange(const TUpdateRecord& Change) const {
    const QString label = FieldCount() > 0 ? Fields(0)->DisplayLabel() : QString();
    auto key = [](const std::vector<db::Param>& values) {
        if (values.empty() || values[0].null) return tr("(empty)");
        return QLatin1Char('\'') + QString::fromUtf8(values[0].text).trimmed() + QLatin1Char('\'');
    };
    switch (Change.Kind) {
    case TUpdateKind::ukInsert:
        return tr("the new %1 %2").arg(label, key(Change.NewValues));
    case TUpdateKind::ukDelete:
        return tr("the deletion of %1 %2").arg(label, key(Change.OldValues));
    case TUpdateKind::ukModify:
        break;
    }
    const QString before = key(Change.OldValues);
    const QString after = key(Change.NewValues);
    if (before == after) return tr("the change to %1 %2").arg(label, before);
    return tr("the change to %1 %2 (to become %3)").arg(label, before, after);
}

void TClientDataSet::CancelUpdates() {
    CheckActive();
    Cancel();
    if (FLog.empty()) return;
    const int cur = CurrentRow();
    const uint32_t curId = cur >= 0 ? FStore.Id(cur) : 0;
    const uint64_t curKey = cur >= 0 ? FStore.Key(cur) : 0;

    std::vector<LogEntry*> deleted;
    for (LogEntry& e : FLog) {
        switch (e.Change.Kind) {
        case TUpdateKind::ukInsert: {
            const int r = FStore.FindId(e.Id);
            if (r >= 0) FStore.Remove(r);
            break;
        }
        case TUpdateKind::ukModify: {
            const int r = FStore.FindId(e.Id);
            if (r >= 0) FStore.Update(r, viewsOf(e.Change.OldValues).data());
            break;
        }
        case TUpdateKind::ukDelete:
            deleted.push_back(&e);
            break;
        }
    }
    std::sort(deleted.begin(), deleted.end(),
              [](const LogEntry* a, const LogEntry* b) { return a->Key < b->Key; });
    for (const LogEntry* e : deleted)
        FStore.Restore(e->Id, e->Key, viewsOf(e->Change.OldValues).data());
    FLog.clear();
    FLogById.clear();

    if (cur < 0) {
        SetPosition(0, true, FStore.Count() == 0);
    } else {
        const int same = FStore.FindId(curId, cur);
        if (same >= 0)
            SetPosition(same, Bof(), Eof());
        else
            SetPosition(FStore.LowerBound(curKey), false, false);
    }
    Resync();
}

void TClientDataSet::MergeChangeLog() {
    FLog.clear();
    FLogById.clear();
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
