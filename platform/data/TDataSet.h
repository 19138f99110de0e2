#pragma once
// A set of records with a current row and an editing state machine; the base of every
// dataset. Controls never talk to a dataset directly: they hold a TDataLink on a
// TDataSource, and the dataset notifies every data source on each change of state,
// position or value (DataEvent). DisableControls suspends those notifications until
// the matching EnableControls, which then sends one deDataSetChange.
//
// Begin/end-of-data: Open and First set Bof; Last sets Eof; a move past either end
// sets the flag without moving; a successful move clears both; an empty dataset has
// both.
//
// Editing: Insert puts a blank row before the current one, Append at the end. Post
// validates required fields in field order; the first missing one gets the focus
// (deFocusControl) and Post fails with "Field '%s' must have a value". Cancel of an
// insert removes the new row and returns to the previous position. Moving while
// editing posts a modified record and cancels an unmodified one. Failures are
// exceptions (EDatabaseError); the state is unchanged by a failed operation.
//
// Delete removes the current row and makes the next one current (the previous one
// when it was the last); the flags are kept unless the dataset becomes empty. While a
// row is inserted neither flag is set, except Eof after Append; posting the insert
// clears both, cancelling it restores the position and the flags it had. Edit on an
// empty dataset inserts. Setting a field's value while browsing starts an edit. A value longer than
// its field's Size is refused. An operation that changes nothing (Next when Eof is already set,
// First on the first row with Bof set) sends no notification and fires no event.
//
// Cost: a move is O(1) in the number of rows and sends one notification to each
// data source, which passes it to each of its links: O(1) per link.

#include "platform/classes/TComponent.h"
#include "platform/data/DataEvents.h"

#include <QByteArray>
#include <QVariant>

#include <vector>

class TField;
class TDataSource;

// An opaque position token; empty means none.
using TBookmark = QByteArray;

class TDataSet;
using TDataSetNotifyEvent = TEvent<TDataSet*>;

// Where a dataset's cursor stands: a row (-1 when there is none) and whether the
// dataset has reached its begin or its end there. The values are made only by the
// named constructors and by Within, so a flag always describes its own row: at-begin
// only on the first row, at-end only on the last, both (and no row) when empty.
class TCursorPos {
public:
    static constexpr TCursorPos Empty() { return {-1, true, true}; }
    // The first (last) row with the begin (end) flag; Empty() when there are no rows.
    static constexpr TCursorPos AtFirst(int RowCount) {
        return RowCount > 0 ? TCursorPos(0, true, false) : Empty();
    }
    static constexpr TCursorPos AtLast(int RowCount) {
        return RowCount > 0 ? TCursorPos(RowCount - 1, false, true) : Empty();
    }
    // A row with neither flag: a move that stopped short of either end.
    static constexpr TCursorPos Between(int Row) {
        Q_ASSERT(Row >= 0);
        return {Row, false, false};
    }

    // The same place among RowCount rows after rows around it came or went, now at
    // Row (clamped to the rows there are): a flag stays only where it still holds.
    TCursorPos Within(int RowCount, int Row) const;
    TCursorPos Within(int RowCount) const { return Within(RowCount, FRow); }

    int Row() const { return FRow; }
    bool AtBegin() const { return FAtBegin; }
    bool AtEnd() const { return FAtEnd; }
    bool operator==(const TCursorPos&) const = default;

private:
    constexpr TCursorPos(int Row, bool AtBegin, bool AtEnd)
        : FRow(Row), FAtBegin(AtBegin), FAtEnd(AtEnd) {}
    int FRow;
    bool FAtBegin;
    bool FAtEnd;
};

// Subclasses close the dataset in their own destructor (the storage is theirs).
class TDataSet : public TComponent {
    Q_OBJECT
    Q_PROPERTY(bool Active READ Active WRITE SetActive)
    Q_PROPERTY(QString KeyField READ KeyField WRITE SetKeyField)
public:
    explicit TDataSet(TComponent* AOwner = nullptr); // abstract: not created by class name
    ~TDataSet() override;

    // --- lifecycle. Setting Active while the form loads is deferred to Loaded().
    bool Active() const { return FState != dsInactive; }
    void SetActive(bool Value);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    void Loaded() override;
    TDataSetState State() const { return FState; }

    // --- position
    bool Bof() const { return FPos.AtBegin(); }
    bool Eof() const { return FPos.AtEnd(); }
    TCursorPos Position() const { return FPos; }
    bool IsEmpty() const;
    int RecordCount() const;
    int RecNo() const; // 1-based; 0 when there is no current row
    // The rows controls show: the stored rows plus the one being inserted.
    int RowCount() const;
    // 0-based index of the current row among RowCount(); -1 when there is none.
    int CurrentRow() const { return FPos.Row(); }
    void First();
    void Prior();
    void Next();
    void Last();
    int MoveBy(int Distance); // returns how far it actually moved
    virtual bool CanModify() const;

    // --- editing
    void Insert();
    void Append();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    void CheckBrowseMode(); // posts or cancels a pending edit, as moving away would
    // Asks the controls to write their pending values into the record (deUpdateRecord).
    void UpdateRecord();
    // Appends a row and posts it: one value per field, in field order (missing: null).
    void AppendRecord(const std::vector<QVariant>& Values);
    bool Modified() const { return FModified; }
    virtual void Refresh();

    // --- fields
    // The field whose value identifies a row (its code); empty: rows have none, and
    // nothing finds a row by a value. The key's leading blanks are dropped as it is
    // set, as a fixed-length value's trailing ones are, so " 01" and "01" are one code.
    QString KeyField() const { return FKeyField; }
    void SetKeyField(const QString& Value) { FKeyField = Value; }
    // The index of the key field; -1 when none is named or no field has the name.
    int KeyFieldIndex() const;
    // How much of Field's Size the text takes: its characters. A storage whose columns
    // count otherwise (bytes of a code page) says so.
    virtual int TextLength(const TField* Field, const QString& Text) const;
    int FieldCount() const { return int(FFields.size()); }
    TField* Fields(int Index) const { return FFields.at(size_t(Index)); }
    TField* FindField(const QString& Name) const;   // case ignored
    TField* FieldByName(const QString& Name) const; // fails naming the field
    std::vector<TComponent*> GetChildren(TComponent* Root) const override;

    // --- bookmarks
    TBookmark GetBookmark() const;
    // The bookmark of any row among RowCount(): what a grid holds on to for the row a
    // user picked while leaving an edit or insert may still renumber the rows. Empty
    // for the row being inserted (it has none yet) and for a row that does not exist.
    TBookmark BookmarkAt(int Row) const;
    void GotoBookmark(const TBookmark& Bookmark); // fails when the row is gone
    bool BookmarkValid(const TBookmark& Bookmark) const;
    void FreeBookmark(TBookmark& Bookmark) { Bookmark.clear(); }

    // --- notifications
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return FDisableCount > 0; }
    // The rows that the largest attached data link shows at once, and the index of the
    // current row among them (0 = the top one); kept as the current row moves.
    int BufferCount() const { return FBufferCount; }
    int ActiveRecord() const;
    int TopRow() const { return FTopRow; } // 0-based row index of the top buffered row
    // Whether a row (0-based, among RowCount()) holds a change that the storage has not
    // written yet; grids mark such rows. The base keeps nothing pending.
    virtual bool RowHasPendingChange(int Row) const {
        (void)Row;
        return false;
    }
    // Whether a row was changed lately by another user (grids mark such rows for a
    // moment). The base knows of no other users.
    virtual bool RowChangedElsewhere(int Row) const {
        (void)Row;
        return false;
    }
    // Changes whenever the stored rows change; 0 when the storage cannot tell (then
    // nothing read from the rows may be kept).
    virtual quint64 DataGeneration() const { return 0; }
    // Brings the storage's own cursor to the current row (no-op for in-memory data).
    virtual void UpdateCursorPos();
    // Rebuilds the buffered rows around the current row and tells the controls.
    virtual void Resync();

    // --- events (sender: the dataset)
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;

    // --- used by fields, data sources and data links
    QVariant FieldValue(const TField* Field) const;
    // The value of Field in any row among RowCount() (grids draw rows this way).
    QVariant FieldValueAt(int Row, const TField* Field) const;
    void SetFieldValue(TField* Field, const QVariant& Value);
    void DataEvent(TDataEvent Event, qintptr Info);
    void AddField(TField* Field);
    void RemoveField(TField* Field);
    void AddDataSource(TDataSource* Source);
    void RemoveDataSource(TDataSource* Source);
    void UpdateBufferCount(); // data links call this when their BufferCount changes

protected:
    // The storage a subclass provides. Rows are addressed by 0-based index; a record is
    // one QVariant per field (null or QString). The base class owns the current row
    // index, the edit buffer and the state machine.
    virtual void InternalOpen() = 0;  // make rows available (fetch)
    virtual void InternalClose() = 0; // release them
    virtual int InternalRowCount() const = 0;
    virtual QVariant InternalValue(int Row, int FieldIndex) const = 0;
    virtual void InternalInsertRow(int Row, const std::vector<QVariant>& Values) = 0;
    virtual void InternalUpdateRow(int Row, const std::vector<QVariant>& Values) = 0;
    virtual void InternalDeleteRow(int Row) = 0;
    virtual TBookmark InternalBookmark(int Row) const;         // default: the row index
    virtual int InternalBookmarkRow(const TBookmark& B) const; // -1 when gone
    // Creates fields from the storage's columns when the dataset has none of its own
    // (with CreateDefaultField); they are deleted again when the dataset closes.
    virtual void InternalInitFieldDefs() {}
    // Re-reads the rows (Refresh); the base re-reads nothing.
    virtual void InternalRefresh() {}

    TField* CreateDefaultField(const QString& Name, int Size);
    bool DefaultFields() const { return FDefaultFields; }
    void CheckActive() const;
    void CheckInactive() const;
    void SetState(TDataSetState Value);
    // For storages that rearrange their rows behind the state machine's back
    // (reverting a change log, re-reading): makes Pos current, without telling anyone;
    // follow it with Resync(). Only in browse state. Pos is taken Within the rows there
    // are now: its row is clamped, a flag kept only where it still holds.
    void SetPosition(const TCursorPos& Pos);

private:
    bool Editing() const { return FState == dsEdit || FState == dsInsert; }
    void DoOpen();
    // Quiet: without the Before/After events, whose handlers belong to a form that
    // may be half destroyed.
    void DoClose(bool Quiet);
    void DestroyDefaultFields();
    void CheckCanModify() const;
    void CheckRequiredFields();
    // Moves to Pos: one notification and the scroll events, or nothing at all when
    // neither the row nor a flag changes. REQUIRES: browse state.
    void MoveTo(const TCursorPos& Pos, TDataEvent Event);
    void BeginInsertAppend();
    // Pos: where the new row stands among RowCount() once the state is dsInsert.
    void EndInsertAppend(const TCursorPos& Pos);
    void UpdateTopRow();
    QVariant StoredValue(int Row, int FieldIndex) const;

    TDataSetState FState = dsInactive;
    TCursorPos FPos = TCursorPos::Empty();
    bool FModified = false;
    bool FStreamedActive = false;
    TCursorPos FSavedPos = TCursorPos::Empty(); // where Insert/Append came from, for Cancel
    int FTopRow = 0;
    int FBufferCount = 1;
    int FDisableCount = 0;
    TDataSetState FDisableState = dsInactive; // the state links last heard of
    bool FDefaultFields = false;
    std::vector<QVariant> FEditBuffer;
    std::vector<TField*> FFields;
    QString FKeyField;
    std::vector<TDataSource*> FDataSources;

    friend class TDataSetPrivateAccess;
};
