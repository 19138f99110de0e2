#pragma once
// The button kit on Qt's item models: DBModelSource is what the buttons
// (DBModelButton) are bound to in place of a dataset. It follows one table-like
// QAbstractItemModel through a QDataWidgetMapper (one record at a time), a view's
// QItemSelectionModel (the current row), or both at once (it then keeps them on the
// same row), describes it to the kit's enabling rule (TDBDataState) and performs the
// buttons' operations on it. QSqlTableModel is the first-class case: its submit,
// revert, insert, remove and select carry out Post, Cancel, New, Delete and Refresh.
//
// The state, derived as follows:
//  - Linked: a model is bound (through the mapper or the selection model).
//  - Active: a model is bound and, for an SQL model, its database connection is open.
//  - Bof / Eof: no row before / after the current row (a model that can still fetch
//    more rows, canFetchMore(), has rows after its last fetched one). With one row
//    both hold; with no current row Bof holds.
//  - Empty: the model has no rows (and cannot fetch any).
//  - CanModify: not setReadOnly(true), not a read-only SQL query model, and the
//    current row's first cell is editable (Qt::ItemIsEditable) when there is one.
//  - Editing, Qt has no editing state of its own; it holds while any of these does:
//      * a QSqlTableModel has unsaved changes (isDirty()): under OnManualSubmit every
//        change, under OnRowChange an edited or inserted row not yet submitted (a
//        failed submit leaves it so), under OnFieldChange an inserted row;
//      * a widget mapped by the mapper shows a value other than the model's for the
//        current row (the user typed into it and the mapper has not committed it);
//        seen when control returns to the event loop, since the mapper fills its
//        editors one at a time;
//      * Edit was performed and neither Post nor Cancel has followed;
//      * a row inserted through New into a model without unsaved changes of its own
//        (a QStandardItemModel, say) has not been posted or cancelled yet.
//
// Operations (each leaves the current row where the user expects it, also after an
// SQL model re-read itself):
//  - First, Prior, Next, Last move the current row (fetching more rows as needed); a
//    move while editing posts first and does not move when that fails.
//  - New inserts an empty row before the current one (Append: after the last) and
//    makes it current; Cancel removes it again and returns to the row before.
//  - Delete removes the current row (a QSqlTableModel under OnManualSubmit only marks
//    it: Post deletes it, Cancel keeps it).
//  - Edit starts an edit: the first mapped editor (or the view's editor) takes focus.
//  - Post commits the mapped editors to the model and, for a QSqlTableModel with
//    unsaved changes, submits them all (submitAll()).
//  - Cancel takes the editors back to the model's values and reverts every unsaved
//    change (revertAll()).
//  - Refresh re-reads a QSqlTableModel (select()) and puts the user back on the same
//    row, found again by its primary key (or by all its values when the table has
//    none), or on the row that took its place, at the same height in the view.
// A failed operation returns false and leaves errorString(): the SQL model's
// lastError() text, or the kit's word for what the model refused.
//
// Ownership: the source only references the model, the mapper, the selection model
// and the view (QPointer); it never owns them. User-interface thread only.

#include "DBBtnRules.h"

#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSet>
#include <QVariant>

#include <utility>
#include <vector>

class QAbstractItemModel;
class QAbstractItemView;
class QDataWidgetMapper;
class QItemSelectionModel;
class QModelIndex;
class QSqlTableModel;
class QWidget;

namespace DBBtnCmn {

class DBBTN_EXPORT DBModelSource : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool readOnly READ isReadOnly WRITE setReadOnly)
public:
    explicit DBModelSource(QObject* parent = nullptr);
    ~DBModelSource() override;

    // Binding, once the mapper and the view have their model; the mapper, the
    // selection model and the view must share it.
    void setMapper(QDataWidgetMapper* mapper);
    QDataWidgetMapper* mapper() const;
    void setSelectionModel(QItemSelectionModel* selection);
    QItemSelectionModel* selectionModel() const;
    // The view's selection model, and the view where a refresh keeps the current row
    // at its height and where Edit opens an editor.
    void setView(QAbstractItemView* view);
    QAbstractItemView* view() const;
    QAbstractItemModel* model() const;

    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);

    // -1 when there is none.
    int currentRow() const;
    TDBDataState state() const;

    // The operation of a button type (nbCustom: none). True when it worked; false
    // with errorString() when the model refused it.
    bool perform(TDBButtonType type);
    bool first();
    bool prior();
    bool next();
    bool last();
    bool insert();
    bool append();
    bool remove();
    bool edit();
    bool post();
    bool cancel();
    bool refresh();
    QString errorString() const { return m_error; }

Q_SIGNALS:
    // The state the buttons are enabled from changed.
    void stateChanged();

private Q_SLOTS:
    // A mapped editor's value changed: typing may have started (or undone) an edit.
    void editorChanged();

private:
    // Recomputes the state and tells the buttons when it changed.
    void recheck();
    void watchModel(QAbstractItemModel* model);
    void watchEditors();
    bool editorsDiffer() const;
    QSqlTableModel* sqlModel() const;
    bool sqlDirty() const;
    void setCurrentRow(int row);
    int rowCountFetched(int atLeast) const;
    bool leaveEdit();
    bool fail(const QString& message);
    // Fails with an SQL model's own error, else with `otherwise`.
    bool failByModel(const QString& otherwise);
    // New and Append: an empty row at `row`, current and being edited.
    bool insertAt(int row);
    // What finds the current row again after the model re-read itself: its primary
    // key's values (else every value) for an SQL model, by column, as the mapped
    // editors show them (a post writes those).
    std::vector<std::pair<int, QVariant>> rowKey(int row) const;
    int findRow(const std::vector<std::pair<int, QVariant>>& key) const;
    // Where the current row is shown: rows (or pixels) from the top of the view.
    struct Place {
        int row = -1;
        int rowsAbove = -1;
        int pixelsFromTop = 0;
    };
    Place place() const;
    // The first cell of the row the view shows (a view may hide column 0).
    QModelIndex shownCell(int row) const;
    void restorePlace(const Place& before, int row);

    QPointer<QAbstractItemModel> m_model;
    QPointer<QDataWidgetMapper> m_mapper;
    QPointer<QItemSelectionModel> m_selection;
    QPointer<QAbstractItemView> m_view;
    std::vector<QMetaObject::Connection> m_modelConnections;
    std::vector<QMetaObject::Connection> m_mapperConnections;
    std::vector<QMetaObject::Connection> m_selectionConnections;
    QSet<QWidget*> m_watchedEditors;
    bool m_readOnly = false;
    bool m_editRequested = false;
    // A row New inserted into a model that keeps no unsaved changes itself, and the
    // row that was current before it.
    QPersistentModelIndex m_inserted;
    int m_rowBeforeInsert = -1;
    bool m_syncing = false;
    bool m_recheckQueued = false;
    TDBDataState m_last;
    QString m_error;
};

} // namespace DBBtnCmn
