/*
 * Runs the states inactive, browse, edit and insert over rows that a subclass stores behind the
 * Internal functions. Values being edited sit in FEditBuffer, one slot per field index, until Post
 * hands them to the storage. Moves and inserts first settle a pending edit through
 * CheckBrowseMode, then change FPos or the state, and then send a DataEvent through the data
 * sources to the links. Links read the dataset during such an event, so position and buffer have
 * to be right before it goes out. FTopRow follows FPos and has to be recomputed when the row or
 * the row count changes.
 */
#include "platform/data/TDataSet.h"

#include "platform/data/DbConsts.h"
#include "platform/data/DbDriver.h"
#include "platform/data/EDatabaseError.h"

#include "platform/data/TDataLink.h"
#include "platform/data/TDataSource.h"
#include "platform/data/TField.h"

#include <algorithm>
#include <cstring>

namespace {
bool isNull(const QVariant& v) {
    return !v.isValid() || v.isNull();
}

// Null equals only null. Other values are compared as text, so the number 5 and the string "5" are
// the same.
bool sameValue(const QVariant& a, const QVariant& b) {
    if (isNull(a) || isNull(b)) return isNull(a) == isNull(b);
    return a.toString() == b.toString();
}

// Tab, line feed, escape, DEL and the like: nothing a field of a form is meant to hold,
// and invisible once stored.
bool hasControlCharacter(const QString& s) {
    return std::any_of(s.begin(), s.end(),
                       [](QChar c) { return c.category() == QChar::Other_Control; });
}
} // namespace

TDataSet::TDataSet(TComponent* AOwner) : TComponent(AOwner) {
    RegisterEvent(QStringLiteral("BeforeOpen"), &BeforeOpen);
    RegisterEvent(QStringLiteral("AfterOpen"), &AfterOpen);
    RegisterEvent(QStringLiteral("BeforeClose"), &BeforeClose);
    RegisterEvent(QStringLiteral("AfterClose"), &AfterClose);
    RegisterEvent(QStringLiteral("BeforeInsert"), &BeforeInsert);
    RegisterEvent(QStringLiteral("AfterInsert"), &AfterInsert);
    RegisterEvent(QStringLiteral("BeforeEdit"), &BeforeEdit);
    RegisterEvent(QStringLiteral("AfterEdit"), &AfterEdit);
    RegisterEvent(QStringLiteral("BeforePost"), &BeforePost);
    RegisterEvent(QStringLiteral("AfterPost"), &AfterPost);
    RegisterEvent(QStringLiteral("BeforeCancel"), &BeforeCancel);
    RegisterEvent(QStringLiteral("AfterCancel"), &AfterCancel);
    RegisterEvent(QStringLiteral("BeforeDelete"), &BeforeDelete);
    RegisterEvent(QStringLiteral("AfterDelete"), &AfterDelete);
    RegisterEvent(QStringLiteral("BeforeScroll"), &BeforeScroll);
    RegisterEvent(QStringLiteral("AfterScroll"), &AfterScroll);
}

TDataSet::~TDataSet() {
    Destroying();
    // A subclass has closed its storage already; what is left is to tell the links.
    if (FState != dsInactive) {
        // The subclass part is destroyed by now, so its storage functions can't be called; setting
        // the state directly avoids them. DataEvent lets this event through even while controls
        // are disabled.
        FState = dsInactive;
        FPos = TCursorPos::Empty();
        DataEvent(DataEvents::deUpdateState, 0);
    }
    // Works on a copy, because detaching can take entries out of the list being walked. The same
    // goes for the fields below; with the state inactive, RemoveField does not try to close the
    // dataset.
    for (TDataSource* ds : std::vector<TDataSource*>(FDataSources))
        ds->SetDataSet(nullptr);
    for (TField* f : std::vector<TField*>(FFields))
        f->SetDataSet(nullptr);
}

// --- lifecycle -------------------------------------------------------------------

void TDataSet::SetActive(bool Value) {
    if (IsReading() || IsLoading()) {
        FStreamedActive = Value;
        return;
    }
    if (Value == Active()) return;
    if (Value)
        DoOpen();
    else
        DoClose(IsDestroying() || (Owner() && Owner()->IsDestroying()));
}

void TDataSet::Loaded() {
    TComponent::Loaded();
    if (FStreamedActive) {
        // Cleared before opening, so a failed open leaves no request behind.
        FStreamedActive = false;
        SetActive(true);
    }
}

void TDataSet::DoOpen() {
    BeforeOpen(this);
    try {
        // Fields added beforehand win; default ones are made only when there are none. The check
        // after InternalOpen also accepts a storage that creates its fields while opening.
        if (FFields.empty()) InternalInitFieldDefs();
        InternalOpen();
        if (FFields.empty()) DatabaseErrorFmt(DbConsts::SDataSetNoFields, Name());
    } catch (...) {
        // InternalClose also runs after an open that failed halfway or never began, so a subclass
        // has to cope with that. Its own failure is swallowed to let the first error reach the
        // caller.
        try {
            InternalClose();
        } catch (...) {
        }
        DestroyDefaultFields();
        throw;
    }
    FEditBuffer.assign(FFields.size(), QVariant());
    // The state is still inactive, so RowCount() would give 0 here; the storage is asked directly.
    // Buffer, position and top row are set before SetState because the links read them during its
    // event.
    FPos = TCursorPos::AtFirst(InternalRowCount());
    FTopRow = 0;
    SetState(dsBrowse);
    AfterOpen(this);
}

void TDataSet::DoClose(bool Quiet) {
    if (!Quiet) BeforeClose(this);
    try {
        InternalClose();
    } catch (...) {
        // Releasing memory does not fail in a way the user could act on.
    }
    FEditBuffer.clear();
    FPos = FSavedPos = TCursorPos::Empty();
    FTopRow = 0;
    // The links have to hear of the closing before the default fields are deleted: a field link
    // drops its field pointer on this event and would otherwise keep a dangling one.
    SetState(dsInactive);
    DestroyDefaultFields();
    if (!Quiet) AfterClose(this);
}

TField* TDataSet::CreateDefaultField(const QString& Name, int Size) {
    auto* f = new TStringField(this);
    f->SetFieldName(Name);
    f->SetSize(std::max(1, Size));
    f->SetDataSet(this);
    FDefaultFields = true;
    return f;
}

void TDataSet::DestroyDefaultFields() {
    if (!FDefaultFields) return;
    FDefaultFields = false;
    // Copied because deleting a field can remove it from FFields. Fields with another owner, such
    // as a form, stay.
    for (TField* f : std::vector<TField*>(FFields))
        if (f->Owner() == this) delete f;
}

void TDataSet::SetState(TDataSetState Value) {
    if (FState == Value) return;
    FState = Value;
    // Each change of state starts unmodified, so an edit counts as modified only once a value
    // differs.
    FModified = false;
    DataEvent(DataEvents::deUpdateState, 0);
}

void TDataSet::CheckActive() const {
    if (!Active()) DatabaseErrorFmt(DbConsts::SDataSetClosed);
}

void TDataSet::CheckInactive() const {
    if (Active()) DatabaseErrorFmt(DbConsts::SDataSetOpen);
}

void TDataSet::CheckCanModify() const {
    if (!CanModify()) DatabaseErrorFmt(DbConsts::SDataSetReadOnly);
}

bool TDataSet::CanModify() const {
    return true;
}

// --- position --------------------------------------------------------------------

bool TDataSet::IsEmpty() const {
    return RowCount() == 0;
}

int TDataSet::RecordCount() const {
    return Active() ? InternalRowCount() : 0;
}

int TDataSet::RowCount() const {
    if (!Active()) return 0;
    // With 3 stored rows and one being inserted this gives 4, while RecordCount stays at 3.
    return InternalRowCount() + (FState == dsInsert ? 1 : 0);
}

int TDataSet::RecNo() const {
    return FPos.Row() + 1;
}

void TDataSet::MoveTo(const TCursorPos& Pos, TDataEvent Event) {
    Q_ASSERT(FState == dsBrowse);
    // Flags take part in the comparison. Next on the last row without Eof therefore still
    // notifies, with distance 0, because the end flag gets set.
    if (Pos == FPos) return;
    // Nothing has changed yet, so a handler that throws here stops the move.
    BeforeScroll(this);
    const int distance = Pos.Row() - FPos.Row();
    FPos = Pos;
    UpdateTopRow();
    DataEvent(Event, Event == DataEvents::deDataSetScroll ? distance : 0);
    AfterScroll(this);
}

void TDataSet::First() {
    CheckActive();
    CheckBrowseMode();
    MoveTo(TCursorPos::AtFirst(RowCount()), DataEvents::deDataSetChange);
}

void TDataSet::Last() {
    CheckActive();
    CheckBrowseMode();
    MoveTo(TCursorPos::AtLast(RowCount()), DataEvents::deDataSetChange);
}

void TDataSet::Next() {
    MoveBy(1);
}

void TDataSet::Prior() {
    MoveBy(-1);
}

int TDataSet::MoveBy(int Distance) {
    CheckActive();
    CheckBrowseMode();
    // Read after CheckBrowseMode, since posting or cancelling can change both the row count and
    // the current row.
    const int n = RowCount();
    if (Distance == 0) return 0;
    if (n == 0) {
        MoveTo(TCursorPos::Empty(), DataEvents::deDataSetChange);
        return 0;
    }
    const int row = FPos.Row();
    if (Distance > 0) {
        if (FPos.AtEnd()) return 0;
        // Added in 64 bits, so a huge Distance can't overflow.
        const qint64 wanted = qint64(row) + Distance;
        // A move beyond the end stops on the last row and sets Eof: from row 3 of 5, a distance of
        // 4 wants row 7, lands on row 4 and returns 1. A distance of 1 lands on row 4 too, but
        // without the flag.
        const TCursorPos to =
            wanted >= n ? TCursorPos::AtLast(n) : TCursorPos::Between(int(wanted));
        MoveTo(to, DataEvents::deDataSetScroll);
        return to.Row() - row;
    }
    if (FPos.AtBegin()) return 0;
    const qint64 wanted = qint64(row) + Distance;
    const TCursorPos to = wanted < 0 ? TCursorPos::AtFirst(n) : TCursorPos::Between(int(wanted));
    MoveTo(to, DataEvents::deDataSetScroll);
    return to.Row() - row;
}

TCursorPos TCursorPos::Within(int RowCount, int Row) const {
    if (RowCount <= 0) return Empty();
    // Row 4 of 5 with the end flag loses it when the count grows to 7, yet keeps it when the count
    // shrinks to 3 and the row is clamped to 2.
    const int row = std::clamp(Row, 0, RowCount - 1);
    // A flag says "nothing before (after) this row": rows restored or re-read
    // around the current one may have made that untrue.
    return {row, FAtBegin && row == 0, FAtEnd && row == RowCount - 1};
}

void TDataSet::SetPosition(const TCursorPos& Pos) {
    Q_ASSERT(FState == dsBrowse);
    FPos = Pos.Within(RowCount());
    UpdateTopRow();
}

// --- editing ---------------------------------------------------------------------

void TDataSet::CheckBrowseMode() {
    CheckActive();
    if (!Editing()) return;
    // The controls write first, because that can set FModified; tested earlier, text just typed
    // would be cancelled.
    UpdateRecord();
    if (FModified)
        Post();
    else
        Cancel();
}

void TDataSet::UpdateRecord() {
    if (!Editing()) DatabaseErrorFmt(DbConsts::SNotEditing);
    DataEvent(DataEvents::deUpdateRecord, 0);
}

void TDataSet::Edit() {
    CheckActive();
    if (Editing()) return;
    if (RowCount() == 0) {
        Insert();
        return;
    }
    CheckCanModify();
    BeforeEdit(this);
    // Filled before the state changes: from then on FieldValue reads the buffer, and the links may
    // ask during the state event.
    for (int i = 0; i < FieldCount(); ++i)
        FEditBuffer[size_t(i)] = InternalValue(FPos.Row(), i);
    SetState(dsEdit);
    DataEvent(DataEvents::deRecordChange, 0);
    AfterEdit(this);
}

void TDataSet::BeginInsertAppend() {
    CheckActive();
    // Settled before the new row's place is chosen, since Post or Cancel can move the current row.
    // All checks and Before events run while still browsing, so an exception there starts no
    // insert.
    CheckBrowseMode();
    CheckCanModify();
    BeforeInsert(this);
    BeforeScroll(this);
}

void TDataSet::EndInsertAppend(const TCursorPos& Pos) {
    FSavedPos = FPos;
    std::fill(FEditBuffer.begin(), FEditBuffer.end(), QVariant());
    // Set before SetState so that links hearing of the insert find the new row current.
    // UpdateTopRow comes after it, because RowCount counts the new row only in dsInsert.
    FPos = Pos;
    SetState(dsInsert);
    UpdateTopRow();
    DataEvent(DataEvents::deDataSetChange, 0);
    AfterInsert(this);
    AfterScroll(this);
}

void TDataSet::Insert() {
    BeginInsertAppend();
    // An empty dataset has row -1, so its first row is inserted at 0.
    EndInsertAppend(TCursorPos::Between(std::max(FPos.Row(), 0)));
}

void TDataSet::Append() {
    // Settling a pending edit comes first, so the count read next includes a row it posted. With 3
    // stored rows the new one gets index 3.
    BeginInsertAppend();
    // The new row is the last of the rows there are once it is in.
    EndInsertAppend(TCursorPos::AtLast(InternalRowCount() + 1));
}

void TDataSet::CheckRequiredFields() {
    for (TField* f : FFields) {
        if (f->Required() && f->IsBlank()) {
            f->FocusControl();
            f->Validate(); // throws the message naming the field
        }
    }
}

void TDataSet::Post() {
    CheckActive();
    if (!Editing()) return;
    UpdateRecord();
    DataEvent(DataEvents::deCheckBrowseMode, 0);
    // Runs before the required fields are checked, so a handler can still fill in a missing value.
    BeforePost(this);
    CheckRequiredFields();
    // The storage is called while the state is still editing. If it throws, the buffer and the
    // position remain, and the user can correct the record or cancel.
    if (FState == dsInsert) {
        InternalInsertRow(FPos.Row(), FEditBuffer);
        FPos = TCursorPos::Between(FPos.Row());
    } else {
        InternalUpdateRow(FPos.Row(), FEditBuffer);
    }
    SetState(dsBrowse);
    UpdateTopRow();
    DataEvent(DataEvents::deDataSetChange, 0);
    AfterPost(this);
}

void TDataSet::Cancel() {
    CheckActive();
    if (!Editing()) return;
    DataEvent(DataEvents::deCheckBrowseMode, 0);
    BeforeCancel(this);
    // Nothing was stored during the insert, so the saved row still fits; it is -1 if the dataset
    // was empty.
    if (FState == dsInsert) FPos = FSavedPos;
    SetState(dsBrowse);
    UpdateTopRow();
    DataEvent(DataEvents::deDataSetChange, 0);
    AfterCancel(this);
}

void TDataSet::Delete() {
    CheckActive();
    // The new row is not in the storage yet, so there is nothing to delete there.
    if (FState == dsInsert) {
        Cancel();
        return;
    }
    if (RecordCount() == 0) DatabaseErrorFmt(DbConsts::SDataSetEmpty);
    CheckCanModify();
    DataEvent(DataEvents::deCheckBrowseMode, 0);
    BeforeDelete(this);
    BeforeScroll(this);
    InternalDeleteRow(FPos.Row());
    SetState(dsBrowse); // a pending edit of the deleted row is gone with it
    // The next row takes the deleted one's place (the previous one at the end): a
    // flag of the deleted row holds for it.
    FPos = FPos.Within(InternalRowCount());
    UpdateTopRow();
    DataEvent(DataEvents::deDataSetChange, 0);
    AfterDelete(this);
    AfterScroll(this);
}

void TDataSet::AppendRecord(const std::vector<QVariant>& Values) {
    Append();
    try {
        // Values beyond the number of fields are ignored.
        for (size_t i = 0; i < Values.size() && i < FFields.size(); ++i)
            FFields[i]->SetValue(Values[i]);
        Post();
    } catch (...) {
        // Drops the half-filled row. If the error came from AfterPost, the row is stored already
        // and Cancel does nothing, as the state is browse again.
        Cancel();
        throw;
    }
}

void TDataSet::Refresh() {
    CheckActive();
    CheckBrowseMode();
    UpdateCursorPos();
    InternalRefresh();
    // The re-read may have brought fewer rows, so the position is fitted to them before Resync
    // tells the links.
    SetPosition(FPos);
    Resync();
}

// --- fields ----------------------------------------------------------------------

TField* TDataSet::FindField(const QString& Name) const {
    for (TField* f : FFields)
        if (f->FieldName().compare(Name, Qt::CaseInsensitive) == 0) return f;
    return nullptr;
}

TField* TDataSet::FieldByName(const QString& Name) const {
    TField* f = FindField(Name);
    if (!f) DatabaseErrorFmt(DbConsts::SFieldNotFound, this->Name(), Name);
    return f;
}

std::vector<TComponent*> TDataSet::GetChildren(TComponent* Root) const {
    std::vector<TComponent*> children;
    // Default fields belong to the dataset itself and are left out, even when Root is the dataset.
    for (TField* f : FFields)
        if (f->Owner() == Root && f->Owner() != this) children.push_back(f);
    return children;
}

void TDataSet::AddField(TField* Field) {
    if (!Field) return;
    if (Field->DataSet() != this) {
        Field->SetDataSet(this); // comes back here with the link made
        return;
    }
    if (std::find(FFields.begin(), FFields.end(), Field) != FFields.end()) return;
    // FIndex equals the field's place in FFields. It serves both as the slot in FEditBuffer and as
    // the FieldIndex given to the storage, so the two have to stay in step.
    Field->FIndex = int(FFields.size());
    FFields.push_back(Field);
}

void TDataSet::RemoveField(TField* Field) {
    if (!Field) return;
    if (Field->DataSet() == this) {
        Field->SetDataSet(nullptr); // comes back here with the link broken
        return;
    }
    if (std::find(FFields.begin(), FFields.end(), Field) == FFields.end()) return;
    // The storage is laid out by field; it cannot lose one while open. When the
    // field's owner is going away, so are the handlers' forms: close without them.
    if (Active()) {
        if (Field->Owner() && Field->Owner()->IsDestroying())
            DoClose(true);
        else
            Close();
    }
    std::erase(FFields, Field);
    Field->FIndex = -1;
    // Closes the gap: with field 1 of 0, 1, 2 removed, the former field 2 gets index 1.
    for (size_t i = 0; i < FFields.size(); ++i)
        FFields[i]->FIndex = int(i);
}

QVariant TDataSet::StoredValue(int Row, int FieldIndex) const {
    // Rows below the one being inserted sit one lower in the storage: with the new row at 2, shown
    // row 3 is stored row 2. The new row itself must not be asked for here; FieldValueAt answers
    // it from the buffer.
    if (FState == dsInsert && Row > FPos.Row()) --Row;
    return InternalValue(Row, FieldIndex);
}

QVariant TDataSet::FieldValue(const TField* Field) const {
    if (!Active() || FPos.Row() < 0 || !Field) return {};
    const int idx = Field->Index();
    if (idx < 0) return {};
    if (Editing()) return FEditBuffer[size_t(idx)];
    return InternalValue(FPos.Row(), idx);
}

QVariant TDataSet::FieldValueAt(int Row, const TField* Field) const {
    if (!Active() || !Field || Row < 0 || Row >= RowCount()) return {};
    const int idx = Field->Index();
    if (idx < 0) return {};
    if (Editing() && Row == FPos.Row()) return FEditBuffer[size_t(idx)];
    return StoredValue(Row, idx);
}

int TDataSet::KeyFieldIndex() const {
    if (FKeyField.isEmpty()) return -1;
    const TField* f = FindField(FKeyField);
    return f ? f->Index() : -1;
}

int TDataSet::TextLength(const TField*, const QString& Text) const {
    return db::Utf8Codec()->TextLength(Text);
}

void TDataSet::SetFieldValue(TField* Field, const QVariant& Value) {
    CheckActive();
    const int idx = Field ? Field->Index() : -1;
    if (idx < 0) DatabaseErrorFmt(DbConsts::SFieldNotInDataSet, Name());
    if (Field->ReadOnly()) DatabaseErrorFmt(DbConsts::SFieldReadOnly, Field->DisplayLabel());
    // Values are kept as text or null, whatever type comes in.
    QVariant v = isNull(Value) ? QVariant() : QVariant(Value.toString());
    if (!isNull(v)) {
        QString text = v.toString();
        if (hasControlCharacter(text))
            DatabaseErrorFmt(DbConsts::SFieldControlCharacter, Field->DisplayLabel());
        if (idx == KeyFieldIndex()) {
            qsizetype lead = 0;
            while (lead < text.size() && text.at(lead).isSpace())
                ++lead;
            // Both variables change, so the length check below measures the trimmed text and the
            // buffer receives it.
            if (lead > 0) v = text = text.mid(lead);
        }
        const int length = TextLength(Field, text);
        if (length > Field->Size())
            DatabaseErrorFmt(DbConsts::SFieldValueTooLong, Field->DisplayLabel(), length,
                             Field->Size());
    }
    // Comes after the checks, so a refused value does not start an edit.
    if (!Editing()) Edit();
    // Checked again because a handler of the edit events may have posted or cancelled.
    if (!Editing()) DatabaseErrorFmt(DbConsts::SNotEditing);
    if (sameValue(FEditBuffer[size_t(idx)], v)) return; // nothing changes, nothing is sent
    FEditBuffer[size_t(idx)] = v;
    // Setting an equal value never gets here, so moving away afterwards cancels the edit instead
    // of posting it.
    FModified = true;
    DataEvent(DataEvents::deFieldChange, qintptr(Field));
}

// --- bookmarks -------------------------------------------------------------------

TBookmark TDataSet::InternalBookmark(int Row) const {
    TBookmark b(int(sizeof(qint32)), Qt::Uninitialized);
    // The bookmark is the row index copied as four raw bytes. It doesn't follow its record when
    // rows before it are inserted or deleted.
    const qint32 r = Row;
    std::memcpy(b.data(), &r, sizeof r);
    return b;
}

int TDataSet::InternalBookmarkRow(const TBookmark& B) const {
    // A wrong size counts as a row that is gone, as does an index outside the stored rows.
    if (B.size() != int(sizeof(qint32))) return -1;
    qint32 r = 0;
    std::memcpy(&r, B.constData(), sizeof r);
    return r >= 0 && r < InternalRowCount() ? r : -1;
}

TBookmark TDataSet::GetBookmark() const {
    if (!Active() || FPos.Row() < 0 || FState == dsInsert) return {};
    return InternalBookmark(FPos.Row());
}

TBookmark TDataSet::BookmarkAt(int Row) const {
    if (!Active() || Row < 0 || Row >= RowCount()) return {};
    if (FState == dsInsert) {
        if (Row == FPos.Row()) return {};
        // The same shift as in StoredValue: bookmarks number the stored rows, without the one
        // being inserted.
        if (Row > FPos.Row()) --Row;
    }
    return InternalBookmark(Row);
}

void TDataSet::GotoBookmark(const TBookmark& Bookmark) {
    CheckActive();
    CheckBrowseMode();
    // Resolved after the pending edit is settled, since that can add a row or change the position.
    // The move clears both flags, even if the row is the first or last.
    const int row = Bookmark.isEmpty() ? -1 : InternalBookmarkRow(Bookmark);
    if (row < 0) DatabaseErrorFmt(DbConsts::SRecordNotFound);
    MoveTo(TCursorPos::Between(row), DataEvents::deDataSetChange);
}

bool TDataSet::BookmarkValid(const TBookmark& Bookmark) const {
    return Active() && !Bookmark.isEmpty() && InternalBookmarkRow(Bookmark) >= 0;
}

// --- notifications ---------------------------------------------------------------

void TDataSet::DisableControls() {
    ++FDisableCount;
}

void TDataSet::EnableControls() {
    // A surplus call is ignored, so the count can't go below zero.
    if (FDisableCount == 0) return;
    if (--FDisableCount > 0) return;
    // An edit begun and posted while suspended ends in dsBrowse again, so no state event is sent,
    // just the change event. If the state does differ, the links hear of it first.
    if (FDisableState != FState) DataEvent(DataEvents::deUpdateState, 0);
    if (FState != dsInactive) DataEvent(DataEvents::deDataSetChange, 0);
}

void TDataSet::DataEvent(TDataEvent Event, qintptr Info) {
    // Closing still reaches the links while they are suspended: they must not keep
    // reading a dataset that has no rows any more.
    if (FDisableCount > 0 && !(Event == DataEvents::deUpdateState && FState == dsInactive)) return;
    // Recorded only when the event really goes out, which lets EnableControls tell what the links
    // have missed.
    if (Event == DataEvents::deUpdateState) FDisableState = FState;
    // Walks by index and rereads the size, so a handler that attaches or detaches a source can't
    // invalidate the loop.
    for (size_t i = 0; i < FDataSources.size(); ++i)
        FDataSources[i]->DataEvent(Event, Info);
}

void TDataSet::AddDataSource(TDataSource* Source) {
    if (!Source) return;
    if (std::find(FDataSources.begin(), FDataSources.end(), Source) == FDataSources.end())
        FDataSources.push_back(Source);
    UpdateBufferCount();
}

void TDataSet::RemoveDataSource(TDataSource* Source) {
    std::erase(FDataSources, Source);
    UpdateBufferCount();
}

void TDataSet::UpdateBufferCount() {
    // Links showing 1, 5 and 12 rows give 12. The count never drops below 1, which UpdateTopRow
    // relies on.
    int count = 1;
    for (TDataSource* ds : FDataSources)
        for (TDataLink* link : ds->DataLinks())
            count = std::max(count, link->BufferCount());
    FBufferCount = count;
    UpdateTopRow();
}

void TDataSet::UpdateTopRow() {
    const int row = FPos.Row();
    if (row < 0) {
        FTopRow = 0;
        return;
    }
    // Moves the top row no further than needed: with top 0, 10 rows buffered and current row 12,
    // it becomes 12 - 10 + 1 = 3. The clamp below then keeps the window from running past the last
    // row where there are enough rows to fill it.
    if (row < FTopRow)
        FTopRow = row;
    else if (row >= FTopRow + FBufferCount)
        FTopRow = row - FBufferCount + 1;
    FTopRow = std::clamp(FTopRow, 0, std::max(0, RowCount() - FBufferCount));
}

int TDataSet::ActiveRecord() const {
    return FPos.Row() < 0 ? 0 : FPos.Row() - FTopRow;
}

void TDataSet::UpdateCursorPos() {}

void TDataSet::Resync() {
    UpdateTopRow();
    DataEvent(DataEvents::deDataSetChange, 0);
}
