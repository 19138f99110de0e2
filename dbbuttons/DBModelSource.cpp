#include "DBModelSource.h"

#include <QAbstractItemView>
#include <QDataWidgetMapper>
#include <QItemSelectionModel>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QScrollBar>
#include <QSqlError>
#include <QSqlIndex>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QWidget>

#include <algorithm>
#include <limits>

namespace DBBtnCmn {

namespace {

// A mapped editor and its model value agree: equal, or the same text (an editor
// shows a number as text), or both without a value (an SQL NULL in an empty edit).
bool SameValue(const QVariant& shown, const QVariant& stored) {
    if (shown == stored) return true;
    const bool shownEmpty = shown.isNull() || shown.toString().isEmpty();
    const bool storedEmpty = stored.isNull() || stored.toString().isEmpty();
    if (shownEmpty || storedEmpty) return shownEmpty && storedEmpty;
    return shown.toString() == stored.toString();
}

// The property a mapper reads and writes for a widget: the one named in its mapping,
// else the widget's user property.
QByteArray MappedProperty(const QDataWidgetMapper* mapper, QWidget* w) {
    QByteArray name = mapper->mappedPropertyName(w);
    if (name.isEmpty()) name = w->metaObject()->userProperty().name();
    return name;
}

} // namespace

DBModelSource::DBModelSource(QObject* parent) : QObject(parent) {}

DBModelSource::~DBModelSource() = default;

QAbstractItemModel* DBModelSource::model() const {
    return m_model;
}

QDataWidgetMapper* DBModelSource::mapper() const {
    return m_mapper;
}

QItemSelectionModel* DBModelSource::selectionModel() const {
    return m_selection;
}

QAbstractItemView* DBModelSource::view() const {
    return m_view;
}

QSqlTableModel* DBModelSource::sqlModel() const {
    return qobject_cast<QSqlTableModel*>(m_model.data());
}

bool DBModelSource::sqlDirty() const {
    const QSqlTableModel* sql = sqlModel();
    return sql && sql->isDirty();
}

void DBModelSource::setMapper(QDataWidgetMapper* mapper) {
    for (const auto& c : m_mapperConnections)
        disconnect(c);
    m_mapperConnections.clear();
    m_mapper = mapper;
    if (mapper) {
        m_mapperConnections.push_back(
            connect(mapper, &QDataWidgetMapper::currentIndexChanged, this, [this](int row) {
                if (!m_syncing && m_selection && m_model && row >= 0 && currentRow() != row)
                    setCurrentRow(row);
                recheck();
            }));
        m_mapperConnections.push_back(
            connect(mapper, &QObject::destroyed, this, [this] { setMapper(nullptr); }));
        watchModel(mapper->model());
    } else {
        watchModel(m_selection ? m_selection->model() : nullptr);
    }
}

void DBModelSource::setSelectionModel(QItemSelectionModel* selection) {
    for (const auto& c : m_selectionConnections)
        disconnect(c);
    m_selectionConnections.clear();
    m_selection = selection;
    if (selection) {
        m_selectionConnections.push_back(
            connect(selection, &QItemSelectionModel::currentRowChanged, this,
                    [this](const QModelIndex& current) {
                        // The user picked a row in the view: the mapper shows it too.
                        if (!m_syncing && m_mapper && current.isValid() &&
                            m_mapper->currentIndex() != current.row()) {
                            const bool was = std::exchange(m_syncing, true);
                            m_mapper->setCurrentIndex(current.row());
                            m_syncing = was;
                        }
                        recheck();
                    }));
        m_selectionConnections.push_back(
            connect(selection, &QObject::destroyed, this, [this] { setSelectionModel(nullptr); }));
        if (!m_mapper) watchModel(const_cast<QAbstractItemModel*>(selection->model()));
        // The view starts on the mapper's record.
        if (m_mapper && m_mapper->currentIndex() >= 0 &&
            selection->currentIndex().row() != m_mapper->currentIndex())
            setCurrentRow(m_mapper->currentIndex());
    } else if (!m_mapper) {
        watchModel(nullptr);
    }
    recheck();
}

void DBModelSource::setView(QAbstractItemView* view) {
    m_view = view;
    setSelectionModel(view ? view->selectionModel() : nullptr);
}

void DBModelSource::setReadOnly(bool readOnly) {
    m_readOnly = readOnly;
    recheck();
}

void DBModelSource::watchModel(QAbstractItemModel* model) {
    if (model == m_model && !m_modelConnections.empty()) return recheck();
    for (const auto& c : m_modelConnections)
        disconnect(c);
    m_modelConnections.clear();
    m_model = model;
    m_inserted = QPersistentModelIndex();
    m_editRequested = false;
    if (model) {
        auto check = [this] { recheck(); };
        m_modelConnections = {
            connect(model, &QAbstractItemModel::rowsInserted, this, check),
            connect(model, &QAbstractItemModel::rowsRemoved, this, check),
            connect(model, &QAbstractItemModel::modelReset, this, check),
            connect(model, &QAbstractItemModel::layoutChanged, this, check),
            connect(model, &QAbstractItemModel::dataChanged, this, check),
            // A QSqlTableModel marks rows it holds unsaved changes for in its header.
            connect(model, &QAbstractItemModel::headerDataChanged, this, check),
            connect(model, &QObject::destroyed, this, [this] { watchModel(nullptr); }),
        };
    }
    recheck();
}

// Every widget the mapper maps is watched through the notify signal of the property
// it maps (a QLineEdit's text, a QSpinBox's value): typing into it starts an edit.
void DBModelSource::watchEditors() {
    if (!m_mapper || !m_model) return;
    const int sections =
        m_mapper->orientation() == Qt::Horizontal ? m_model->columnCount() : m_model->rowCount();
    for (int section = 0; section < sections; ++section) {
        QWidget* w = m_mapper->mappedWidgetAt(section);
        if (!w || m_watchedEditors.contains(w)) continue;
        m_watchedEditors.insert(w);
        const QMetaObject* meta = w->metaObject();
        const int index = meta->indexOfProperty(MappedProperty(m_mapper, w).constData());
        if (index < 0) continue;
        const QMetaProperty property = meta->property(index);
        if (!property.hasNotifySignal()) continue;
        // A property's notify signal is known only by its meta-method: connect it to
        // this source's recheck through a meta-method too.
        const QMetaMethod recheckMethod =
            metaObject()->method(metaObject()->indexOfMethod("editorChanged()"));
        connect(w, property.notifySignal(), this, recheckMethod);
        connect(w, &QObject::destroyed, this, [this, w] { m_watchedEditors.remove(w); });
    }
}

void DBModelSource::editorChanged() {
    // Seen once control is back in the event loop: the mapper fills its editors one
    // by one, and half-filled editors are no edit.
    if (m_recheckQueued) return;
    m_recheckQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_recheckQueued = false;
            recheck();
        },
        Qt::QueuedConnection);
}

bool DBModelSource::editorsDiffer() const {
    if (!m_mapper || !m_model) return false;
    const int row = m_mapper->currentIndex();
    if (row < 0) return false;
    const bool horizontal = m_mapper->orientation() == Qt::Horizontal;
    const int sections = horizontal ? m_model->columnCount() : m_model->rowCount();
    for (int section = 0; section < sections; ++section) {
        QWidget* w = m_mapper->mappedWidgetAt(section);
        if (!w) continue;
        const QModelIndex index =
            horizontal ? m_model->index(row, section) : m_model->index(section, row);
        const QVariant stored = m_model->data(index, Qt::EditRole);
        if (!SameValue(w->property(MappedProperty(m_mapper, w).constData()), stored)) return true;
    }
    return false;
}

int DBModelSource::currentRow() const {
    if (!m_model) return -1;
    if (m_mapper) return m_mapper->currentIndex();
    if (m_selection) {
        const QModelIndex current = m_selection->currentIndex();
        return current.isValid() ? current.row() : -1;
    }
    return -1;
}

TDBDataState DBModelSource::state() const {
    TDBDataState s;
    if (!m_model) return s;
    s.Linked = true;
    const QSqlQueryModel* query = qobject_cast<const QSqlQueryModel*>(m_model.data());
    const QSqlTableModel* sql = sqlModel();
    if (sql && !sql->database().isOpen()) return s;
    s.Active = true;
    const int rows = m_model->rowCount();
    const bool more = m_model->canFetchMore(QModelIndex());
    const int row = currentRow();
    s.Empty = rows == 0 && !more;
    s.Bof = row <= 0;
    s.Eof = s.Empty || (row >= rows - 1 && !more);
    s.CanModify = !m_readOnly && (!query || sql);
    if (s.CanModify && row >= 0 && row < rows && m_model->columnCount() > 0)
        s.CanModify = m_model->flags(m_model->index(row, 0)).testFlag(Qt::ItemIsEditable);
    s.Editing = m_editRequested || m_inserted.isValid() || sqlDirty() || editorsDiffer();
    return s;
}

void DBModelSource::recheck() {
    watchEditors();
    const TDBDataState now = state();
    if (now == m_last) return;
    m_last = now;
    Q_EMIT stateChanged();
}

void DBModelSource::setCurrentRow(int row) {
    if (!m_model) return;
    const bool was = std::exchange(m_syncing, true);
    if (m_mapper) m_mapper->setCurrentIndex(row);
    if (m_selection) {
        const QModelIndex current = m_selection->currentIndex();
        const int column = current.isValid() ? current.column() : 0;
        const QModelIndex index = m_model->index(row, column);
        m_selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                QItemSelectionModel::Rows);
    }
    m_syncing = was;
    recheck();
}

// The number of rows once at least `atLeast` are fetched (or all there are).
int DBModelSource::rowCountFetched(int atLeast) const {
    while (m_model->rowCount() < atLeast && m_model->canFetchMore(QModelIndex()))
        m_model->fetchMore(QModelIndex());
    return m_model->rowCount();
}

bool DBModelSource::fail(const QString& message) {
    m_error = message;
    recheck();
    return false;
}

bool DBModelSource::failByModel(const QString& otherwise) {
    const QSqlTableModel* sql = sqlModel();
    return fail(sql && sql->lastError().isValid() ? sql->lastError().text() : otherwise);
}

// A move leaves an edit first: what was changed is posted, an edit with nothing
// changed simply ends.
bool DBModelSource::leaveEdit() {
    if (m_inserted.isValid() || sqlDirty() || editorsDiffer()) return post();
    m_editRequested = false;
    return true;
}

bool DBModelSource::perform(TDBButtonType type) {
    switch (type) {
    case nbCustom:
        return true;
    case nbFirst:
        return first();
    case nbPrior:
        return prior();
    case nbNext:
        return next();
    case nbLast:
        return last();
    case nbInsert:
        return insert();
    case nbAppend:
        return append();
    case nbDelete:
        return remove();
    case nbEdit:
        return edit();
    case nbPost:
        return post();
    case nbCancel:
        return cancel();
    case nbRefresh:
        return refresh();
    }
    return true;
}

bool DBModelSource::first() {
    if (!m_model || !leaveEdit()) return false;
    if (rowCountFetched(1) > 0) setCurrentRow(0);
    return true;
}

bool DBModelSource::prior() {
    if (!m_model || !leaveEdit()) return false;
    const int row = currentRow();
    if (row > 0) setCurrentRow(row - 1);
    return true;
}

bool DBModelSource::next() {
    if (!m_model || !leaveEdit()) return false;
    const int row = currentRow();
    if (row + 1 < rowCountFetched(row + 2)) setCurrentRow(row + 1);
    return true;
}

bool DBModelSource::last() {
    if (!m_model || !leaveEdit()) return false;
    const int rows = rowCountFetched(std::numeric_limits<int>::max());
    if (rows > 0) setCurrentRow(rows - 1);
    return true;
}

bool DBModelSource::insert() {
    if (!m_model || !leaveEdit()) return false;
    return insertAt(std::max(currentRow(), 0));
}

bool DBModelSource::append() {
    if (!m_model || !leaveEdit()) return false;
    return insertAt(rowCountFetched(std::numeric_limits<int>::max()));
}

bool DBModelSource::insertAt(int row) {
    const int before = currentRow();
    if (!m_model->insertRow(row)) return failByModel(tr("The model refused a new row."));
    m_rowBeforeInsert = before;
    // An SQL model keeps the new row as an unsaved change of its own; any other model
    // has it at once, and the source remembers that it is not posted yet.
    if (!sqlModel()) m_inserted = QPersistentModelIndex(m_model->index(row, 0));
    setCurrentRow(row);
    return edit();
}

bool DBModelSource::remove() {
    if (!m_model) return false;
    const int row = currentRow();
    if (row < 0) return true;
    m_editRequested = false;
    const Place before = place();
    if (!m_model->removeRow(row)) return failByModel(tr("The model refused to delete the row."));
    // An SQL model that wrote the deletion at once still shows the row, emptied,
    // until it reads the table again.
    if (QSqlTableModel* sql = sqlModel(); sql &&
                                          sql->editStrategy() != QSqlTableModel::OnManualSubmit &&
                                          !sql->isDirty() && !sql->select())
        return fail(sql->lastError().text());
    // The row that followed takes the deleted one's place (the last row when it was
    // the last); a row only marked for deletion stays current.
    const int rows = rowCountFetched(row + 1);
    restorePlace(before, std::min(row, rows - 1));
    return true;
}

bool DBModelSource::edit() {
    if (!m_model) return false;
    m_editRequested = true;
    if (m_mapper) {
        for (int section = 0; section < m_model->columnCount(); ++section)
            if (QWidget* w = m_mapper->mappedWidgetAt(section); w && w->isEnabled()) {
                w->setFocus(Qt::OtherFocusReason);
                break;
            }
    } else if (m_view && m_selection && m_selection->currentIndex().isValid()) {
        m_view->edit(m_selection->currentIndex());
    }
    recheck();
    return true;
}

bool DBModelSource::post() {
    if (!m_model) return false;
    const int row = currentRow();
    const auto key = rowKey(row);
    const Place before = place();
    // The mapper commits its editors and asks the model to submit (an SQL model
    // under OnRowChange or OnFieldChange then writes and re-reads itself).
    if (m_mapper && !m_mapper->submit()) return failByModel(tr("The model refused the change."));
    if (QSqlTableModel* sql = sqlModel(); sql && sql->isDirty() && !sql->submitAll())
        return fail(sql->lastError().text());
    m_inserted = QPersistentModelIndex();
    m_editRequested = false;
    m_error.clear();
    // A re-read model has lost its current row: find it again.
    if (sqlModel() && (currentRow() < 0 || currentRow() != row)) {
        const int found = findRow(key);
        restorePlace(before, found >= 0 ? found : std::min(row, rowCountFetched(row + 1) - 1));
    }
    recheck();
    return true;
}

bool DBModelSource::cancel() {
    if (!m_model) return false;
    const int row = currentRow();
    const int back = m_rowBeforeInsert;
    bool wasInsert = false;
    if (QSqlTableModel* sql = sqlModel()) {
        // A row New inserted is an unsaved change: reverting removes it.
        wasInsert = row >= 0 && sql->headerData(row, Qt::Vertical).toString() == u"*";
        sql->revertAll();
    } else if (m_inserted.isValid()) {
        const int inserted = m_inserted.row();
        m_inserted = QPersistentModelIndex();
        m_model->removeRow(inserted);
        wasInsert = true;
    }
    m_editRequested = false;
    if (m_mapper) m_mapper->revert();
    if (wasInsert) {
        const int rows = m_model->rowCount();
        setCurrentRow(rows == 0 ? -1 : std::clamp(back, 0, rows - 1));
    } else if (currentRow() < 0 && row >= 0) {
        setCurrentRow(std::min(row, m_model->rowCount() - 1));
    }
    recheck();
    return true;
}

bool DBModelSource::refresh() {
    if (!m_model || !leaveEdit()) return false;
    QSqlTableModel* sql = sqlModel();
    if (!sql) {
        // Nothing to re-read: the editors show the model's values again.
        if (m_mapper) m_mapper->revert();
        recheck();
        return true;
    }
    const int row = currentRow();
    const auto key = rowKey(row);
    const Place before = place();
    if (!sql->select()) return fail(sql->lastError().text());
    int found = findRow(key);
    // Gone: the row that followed it takes its place.
    if (found < 0 && row >= 0) found = std::min(row, rowCountFetched(row + 1) - 1);
    restorePlace(before, found);
    recheck();
    return true;
}

std::vector<std::pair<int, QVariant>> DBModelSource::rowKey(int row) const {
    std::vector<std::pair<int, QVariant>> key;
    const QSqlTableModel* sql = sqlModel();
    if (!sql || row < 0 || row >= sql->rowCount()) return key;
    const QSqlRecord record = sql->record(row);
    const auto value = [&](int column) {
        if (m_mapper && m_mapper->orientation() == Qt::Horizontal)
            if (QWidget* w = m_mapper->mappedWidgetAt(column))
                return w->property(MappedProperty(m_mapper, w).constData());
        return record.value(column);
    };
    const QSqlIndex primary = sql->primaryKey();
    for (int i = 0; i < primary.count(); ++i) {
        const int column = record.indexOf(primary.fieldName(i));
        const QVariant v = column < 0 ? QVariant() : value(column);
        if (v.isNull() || v.toString().isEmpty()) {
            key.clear(); // a new row's key comes from the database: use its values
            break;
        }
        key.emplace_back(column, v);
    }
    if (!key.empty()) return key;
    for (int column = 0; column < record.count(); ++column)
        if (const QVariant v = value(column); !v.isNull() && !v.toString().isEmpty())
            key.emplace_back(column, v);
    return key;
}

int DBModelSource::findRow(const std::vector<std::pair<int, QVariant>>& key) const {
    const QSqlTableModel* sql = sqlModel();
    if (!sql || key.empty()) return -1;
    for (int row = 0; row < rowCountFetched(row + 1); ++row) {
        const QSqlRecord record = sql->record(row);
        bool same = true;
        for (const auto& [column, value] : key)
            if (!SameValue(record.value(column), value)) {
                same = false;
                break;
            }
        if (same) return row;
    }
    return -1;
}

QModelIndex DBModelSource::shownCell(int row) const {
    for (int column = 0; column < m_model->columnCount(); ++column)
        if (!m_view->visualRect(m_model->index(row, column)).isEmpty())
            return m_model->index(row, column);
    return {};
}

DBModelSource::Place DBModelSource::place() const {
    Place p;
    p.row = currentRow();
    if (!m_view || !m_model || p.row < 0) return p;
    const QModelIndex cell = shownCell(p.row);
    const QModelIndex top = m_view->indexAt(QPoint(1, 1));
    if (!cell.isValid() || !top.isValid()) return p;
    const QRect rect = m_view->visualRect(cell);
    if (!m_view->viewport()->rect().intersects(rect)) return p; // scrolled off: no place
    p.pixelsFromTop = rect.top();
    p.rowsAbove = p.row - top.row();
    return p;
}

void DBModelSource::restorePlace(const Place& before, int row) {
    setCurrentRow(row);
    if (!m_view || row < 0 || before.rowsAbove < 0) return;
    m_view->doItemsLayout(); // the view learns the re-read rows now, not at its next paint
    QScrollBar* bar = m_view->verticalScrollBar();
    if (m_view->verticalScrollMode() == QAbstractItemView::ScrollPerItem) {
        bar->setValue(std::max(0, row - before.rowsAbove));
    } else {
        const QRect rect = m_view->visualRect(shownCell(row));
        bar->setValue(bar->value() + rect.top() - before.pixelsFromTop);
    }
}

} // namespace DBBtnCmn
