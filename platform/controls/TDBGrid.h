#pragma once
// A read-only table of a data source's dataset: one row per dataset row, one column
// per visible entry of Columns (or per visible field when Columns is empty), titled
// by the column's title or else the field's display label.
//
// It follows the dataset's current row (selecting and scrolling to it) once per
// event-loop turn, however many moves the turn made, and moves the
// dataset when the user picks another row (click or arrow keys); a clicked row is
// found again by its bookmark, so leaving an edit or insert that renumbers the rows
// still lands on the row the user saw under the pointer. A move the dataset
// refuses (a post failing) reaches the error box and the grid returns to the dataset's
// row. It never edits a cell. Rows are read from the dataset when drawn, so opening a
// dataset of any size costs no copy.

#include "platform/classes/TCollection.h"
#include "platform/controls/TControl.h"
#include "platform/data/TDataLink.h"

Q_MOC_INCLUDE("platform/data/TDataSource.h")

class QTableView;
class TDataSource;
class TField;
class TDBGridModel;
class TDBGrid;
class TDeferredUpdate;

// The title part of a column: its caption (empty: the field's display label).
class TColumnTitle : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
public:
    explicit TColumnTitle(QObject* Parent = nullptr) : QObject(Parent) {}
    QString Caption() const { return FCaption; }
    void SetCaption(const QString& Value);
    TNotifyEvent OnChange;

private:
    QString FCaption;
};

class TColumn : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(QString FieldName READ FieldName WRITE SetFieldName)
    Q_PROPERTY(bool Expanded READ Expanded WRITE SetExpanded)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(TColumnTitle* Title READ Title)
public:
    Q_INVOKABLE explicit TColumn(TCollection* Collection = nullptr);

    QString FieldName() const { return FFieldName; }
    void SetFieldName(const QString& Value);
    // Stored for compatibility: only object fields expand, and this program has none.
    bool Expanded() const { return FExpanded; }
    void SetExpanded(bool Value) { FExpanded = Value; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    // Pixels; 0 (the default) sizes the column from the field's DisplayWidth and title.
    int Width() const { return FWidth; }
    void SetWidth(int Value);
    TColumnTitle* Title() const { return FTitle; }

private:
    QString FFieldName;
    bool FExpanded = true;
    bool FVisible = true;
    int FWidth = 0;
    TColumnTitle* FTitle;
};

class TDBGridColumns : public TCollection {
    Q_OBJECT
public:
    explicit TDBGridColumns(TDBGrid* Grid);
    TColumn* operator[](int Index) const { return static_cast<TColumn*>(Items(Index)); }
    TColumn* Add() { return static_cast<TColumn*>(TCollection::Add()); }

protected:
    void Update(TCollectionItem* Item) override;

private:
    TDBGrid* FGrid;
    bool FUpdatePending = false;
};

class TDBGrid : public TControl {
    Q_OBJECT
    Q_PROPERTY(TDataSource* DataSource READ DataSource WRITE SetDataSource)
    Q_PROPERTY(TDBGridColumns* Columns READ Columns)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(TDBGridOptions Options READ Options WRITE SetOptions)
    Q_PROPERTY(TFont* TitleFont READ TitleFont)
    Q_PROPERTY(Graphics::TColor FixedColor READ FixedColor WRITE SetFixedColor)
public:
    enum TDBGridOption {
        dgEditing = 0x0001,
        dgAlwaysShowEditor = 0x0002,
        dgTitles = 0x0004,
        dgIndicator = 0x0008,
        dgColumnResize = 0x0010,
        dgColLines = 0x0020,
        dgRowLines = 0x0040,
        dgTabs = 0x0080,
        dgRowSelect = 0x0100,
        dgAlwaysShowSelection = 0x0200,
        dgConfirmDelete = 0x0400,
        dgCancelOnExit = 0x0800,
        dgMultiSelect = 0x1000,
    };
    Q_DECLARE_FLAGS(TDBGridOptions, TDBGridOption)
    Q_FLAG(TDBGridOptions)

    Q_INVOKABLE explicit TDBGrid(TComponent* AOwner = nullptr);
    ~TDBGrid() override;

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* Value);
    TDBGridColumns* Columns() const { return FColumns; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    TDBGridOptions Options() const { return FOptions; }
    void SetOptions(TDBGridOptions Value);
    TFont* TitleFont() const { return FTitleFont; }
    TColor FixedColor() const { return FFixedColor; }
    void SetFixedColor(TColor Value);

    // The grid's widget, showing the current row: handing it out brings it up to date.
    QTableView* View() const;
    // The fields the grid shows, in column order (nullptr where a column's field is missing).
    std::vector<TField*> ShownFields() const;
    // The column titles as shown.
    QStringList ColumnTitles() const;
    // The grid row that is current (the dataset's row); -1 when none.
    int CurrentGridRow() const;

    void Loaded() override;
    // Re-reads the columns' fields and titles (after a change of columns or fields).
    void LayoutChanged();

protected:
    bool CanTakeFocus() const override { return true; }
    void ColorChanged() override;
    void FontChanged() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    friend class TDBGridModel;
    QTableView* TableView() const; // the widget as it is
    friend class TGridDataLink;
    void LinkActiveChanged();
    void LinkDataSetChanged();
    void LinkScrolled();
    void LinkRecordChanged();
    void LinkEditingChanged();
    // Shows the values, the indicator and the current row (selected, scrolled to).
    void UpdateView();
    void UpdateViewNow();           // at once, instead of at the end of this event-loop turn
    void RepaintIndicator(int Row); // draws the row's indicator again
    void UserPickedRow(int Row);
    void ApplyOptions();
    void ApplyTitleFont();
    void ApplyColumnWidths();

    class TGridDataLink* FDataLink;
    TDBGridModel* FModel;
    TDBGridColumns* FColumns;
    TFont* FTitleFont;
    TDBGridOptions FOptions;
    TColor FFixedColor = Graphics::clBtnFace;
    bool FReadOnly = false;
    TDeferredUpdate* FViewUpdate = nullptr;
    bool FValuesChanged = false; // the shown values need drawing again
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TDBGrid::TDBGridOptions)
