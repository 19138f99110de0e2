#include "platform/controls/TDBGrid.h"

#include "platform/controls/TApplication.h"
#include "platform/controls/TDeferredUpdate.h"
#include "platform/data/TDataSet.h"
#include "platform/data/TDataSource.h"
#include "platform/data/TField.h"

#include <QAbstractTableModel>
#include <QBrush>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QTableView>

// --- columns ----------------------------------------------------------------------

void TColumnTitle::SetCaption(const QString& Value) {
    if (Value == FCaption) return;
    FCaption = Value;
    OnChange(this);
}

TColumn::TColumn(TCollection* Collection)
    : TCollectionItem(Collection), FTitle(new TColumnTitle(this)) {
    FTitle->OnChange = [this](QObject*) { Changed(); };
}

void TColumn::SetFieldName(const QString& Value) {
    if (Value == FFieldName) return;
    FFieldName = Value;
    Changed();
}

void TColumn::SetVisible(bool Value) {
    if (Value == FVisible) return;
    FVisible = Value;
    Changed();
}

void TColumn::SetWidth(int Value) {
    if (Value == FWidth) return;
    FWidth = std::max(0, Value);
    Changed();
}

TDBGridColumns::TDBGridColumns(TDBGrid* Grid)
    : TCollection(TColumn::staticMetaObject, Grid), FGrid(Grid) {}

void TDBGridColumns::Update(TCollectionItem* Item) {
    if (!FGrid || FGrid->IsDestroying()) return;
    if (Item) {
        FGrid->LayoutChanged();
        return;
    }
    // A whole-list change also comes from an item still being constructed: look at the
    // columns once control returns to the event loop.
    if (FUpdatePending) return;
    FUpdatePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            FUpdatePending = false;
            if (!FGrid->IsDestroying()) FGrid->LayoutChanged();
        },
        Qt::QueuedConnection);
}

// --- the row header: the indicator and the rows' marks ------------------------------

namespace {
// The row marks (the model's background and foreground brushes) are painted over the
// section the style draws with the header's own palette. A section drawn with a
// palette of its own, as QHeaderView draws the brushes, is a new entry of the style's
// pixmap cache at every paint: memory that grew with every row another user changed.
class TRowHeader : public QHeaderView {
public:
    explicit TRowHeader(QWidget* Parent) : QHeaderView(Qt::Vertical, Parent) {}

protected:
    void paintSection(QPainter* Painter, const QRect& Rect, int Section) const override {
        if (!Rect.isValid() || !model()) return;
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = Rect;
        opt.section = Section;
        opt.orientation = Qt::Vertical;
        style()->drawControl(QStyle::CE_HeaderSection, &opt, Painter, this);
        Painter->save();
        const QVariant background = model()->headerData(Section, Qt::Vertical, Qt::BackgroundRole);
        if (background.canConvert<QBrush>()) {
            Painter->setCompositionMode(QPainter::CompositionMode_Multiply);
            Painter->fillRect(Rect, background.value<QBrush>());
            Painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        const QVariant foreground = model()->headerData(Section, Qt::Vertical, Qt::ForegroundRole);
        Painter->setPen(foreground.canConvert<QBrush>() ? foreground.value<QBrush>().color()
                                                        : palette().color(QPalette::ButtonText));
        Painter->setFont(font());
        Painter->drawText(Rect, int(defaultAlignment()),
                          model()->headerData(Section, Qt::Vertical, Qt::DisplayRole).toString());
        Painter->restore();
    }
};
} // namespace

// --- the model: rows are read from the dataset as they are drawn ------------------

class TDBGridModel : public QAbstractTableModel {
public:
    explicit TDBGridModel(TDBGrid* Grid) : QAbstractTableModel(Grid), G(Grid) {}

    int rowCount(const QModelIndex& Parent = {}) const override {
        return Parent.isValid() ? 0 : FRows;
    }
    int columnCount(const QModelIndex& Parent = {}) const override {
        return Parent.isValid() ? 0 : int(FFields.size());
    }
    QVariant data(const QModelIndex& Index, int Role) const override {
        if (!Index.isValid() || Role != Qt::DisplayRole) return {};
        TDataSet* ds = Active();
        TField* f = FFields.at(size_t(Index.column()));
        if (!ds || !f || Index.row() >= ds->RowCount()) return {};
        return ds->FieldValueAt(Index.row(), f).toString();
    }
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override {
        if (Orientation == Qt::Vertical && Role == Qt::BackgroundRole) {
            // A row another user changed a moment ago: its header lights up.
            TDataSet* ds = Active();
            if (ds && ds->RowChangedElsewhere(Section)) return QBrush(QColor(255, 200, 90));
            return {};
        }
        if (Orientation == Qt::Vertical && Role == Qt::ForegroundRole) {
            // A row whose change is not written yet: its mark (or the arrow) in red.
            TDataSet* ds = Active();
            if (ds && ds->RowHasPendingChange(Section)) return QBrush(Qt::red);
            return {};
        }
        if (Role != Qt::DisplayRole) return {};
        if (Orientation == Qt::Horizontal)
            return Section < int(FTitles.size()) ? FTitles.at(size_t(Section)) : QString();
        return Indicator(Section);
    }
    Qt::ItemFlags flags(const QModelIndex& Index) const override {
        return Index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    // Columns or the dataset changed: everything is read again.
    void ResetAll() {
        beginResetModel();
        FFields = G->ShownFields();
        FTitles = G->ColumnTitles();
        TDataSet* ds = Active();
        FRows = ds ? ds->RowCount() : 0;
        FIndicatorRow = ds ? ds->CurrentRow() : -1;
        endResetModel();
    }
    // Rows came or went: the view is reset (false when the count is the same).
    bool RowCountChanged() {
        TDataSet* ds = Active();
        if ((ds ? ds->RowCount() : 0) == FRows) return false;
        ResetAll();
        return true;
    }
    // Any shown value may have changed.
    void ValuesChanged() {
        if (FRows > 0 && !FFields.empty())
            Q_EMIT dataChanged(index(0, 0), index(FRows - 1, int(FFields.size()) - 1));
        // Pending marks may have come or gone on any row.
        if (FRows > 0) Q_EMIT headerDataChanged(Qt::Vertical, 0, FRows - 1);
    }
    void RowChanged(int Row) {
        if (Row < 0 || Row >= FRows || FFields.empty()) return;
        Q_EMIT dataChanged(index(Row, 0), index(Row, int(FFields.size()) - 1));
    }
    // The indicator moved (or changed its look): only its old and new rows change.
    // Only the two rows are drawn again: announcing changed header data would make the
    // view measure every row's indicator anew, which costs more than the whole move.
    void IndicatorChanged() {
        TDataSet* ds = Active();
        const int row = ds ? ds->CurrentRow() : -1;
        for (int r : {FIndicatorRow, row})
            if (r >= 0 && r < FRows) G->RepaintIndicator(r);
        FIndicatorRow = row;
    }

private:
    TDataSet* Active() const;
    // What the row indicator shows for a row: the current row's mark of its state.
    QString Indicator(int Row) const {
        TDataSet* ds = Active();
        if (!ds) return QString();
        if (Row != ds->CurrentRow())
            return ds->RowHasPendingChange(Row) ? QStringLiteral("●") : QString();
        switch (ds->State()) {
        case dsEdit:
            return QStringLiteral("I");
        case dsInsert:
            return QStringLiteral("*");
        default:
            return QStringLiteral("▶");
        }
    }

    TDBGrid* G;
    std::vector<TField*> FFields;
    QStringList FTitles;
    int FRows = 0;
    int FIndicatorRow = -1; // where the indicator was drawn last
};

// --- the data link --------------------------------------------------------------

class TGridDataLink : public TDataLink {
public:
    explicit TGridDataLink(TDBGrid* Grid) : G(Grid) {}

protected:
    void ActiveChanged() override { G->LinkActiveChanged(); }
    void DataSetChanged() override { G->LinkDataSetChanged(); }
    void DataSetScrolled(int) override { G->LinkScrolled(); }
    void RecordChanged(TField*) override { G->LinkRecordChanged(); }
    void LayoutChanged() override { G->LayoutChanged(); }
    void EditingChanged() override { G->LinkEditingChanged(); }

private:
    TDBGrid* G;
};

TDataSet* TDBGridModel::Active() const {
    // Nothing while the grid is being freed (its link goes before its view).
    return G->FDataLink && G->FDataLink->Active() ? G->FDataLink->DataSet() : nullptr;
}

// --- the grid -------------------------------------------------------------------

namespace {
constexpr TDBGrid::TDBGridOptions kDefaultOptions =
    TDBGrid::TDBGridOptions(TDBGrid::dgEditing | TDBGrid::dgTitles | TDBGrid::dgIndicator |
                            TDBGrid::dgColumnResize | TDBGrid::dgColLines | TDBGrid::dgRowLines |
                            TDBGrid::dgTabs | TDBGrid::dgConfirmDelete | TDBGrid::dgCancelOnExit);
constexpr int kIndicatorWidth = 12;
} // namespace

TDBGrid::TDBGrid(TComponent* AOwner)
    : TControl(AOwner, new QTableView), FDataLink(new TGridDataLink(this)),
      FModel(new TDBGridModel(this)), FColumns(new TDBGridColumns(this)),
      FTitleFont(new TFont(this)), FOptions(kDefaultOptions),
      FViewUpdate(new TDeferredUpdate(this, [this] { UpdateView(); })) {
    QTableView* v = TableView();
    v->setVerticalHeader(new TRowHeader(v));
    v->setModel(FModel);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setTabKeyNavigation(false);
    v->setWordWrap(false);
    v->setTextElideMode(Qt::ElideNone); // padded fixed-length values are clipped, not elided
    v->setCornerButtonEnabled(false);
    v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    v->verticalHeader()->setFixedWidth(kIndicatorWidth);
    v->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    v->horizontalHeader()->setHighlightSections(false);
    v->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    v->horizontalHeader()->setStretchLastSection(false);
    v->viewport()->installEventFilter(this);
    FTitleFont->OnChange = [this](QObject*) { ApplyTitleFont(); };
    SetColor(Graphics::clWindow);
    SetTabStop(true);
    SetBounds(0, 0, 320, 120);
    ApplyOptions();
    ApplyTitleFont();
    FontChanged();
}

TDBGrid::~TDBGrid() {
    Destroying();
    delete FDataLink;
    FDataLink = nullptr;
    ReleaseWidget();
}

QTableView* TDBGrid::View() const {
    if (FViewUpdate) FViewUpdate->Flush();
    return TableView();
}

QTableView* TDBGrid::TableView() const {
    // Null while the view is being torn down (its events still reach the grid then).
    return qobject_cast<QTableView*>(Widget());
}

TDataSource* TDBGrid::DataSource() const {
    return FDataLink->DataSource();
}

void TDBGrid::SetDataSource(TDataSource* Value) {
    if (Value == FDataLink->DataSource()) return;
    if (TDataSource* old = FDataLink->DataSource()) RemoveFreeNotification(old);
    FDataLink->SetDataSource(Value);
    if (Value) FreeNotification(Value);
    LayoutChanged();
}

void TDBGrid::Notification(TComponent* AComponent, TOperation Operation) {
    TControl::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && FDataLink && AComponent == FDataLink->DataSource())
        FDataLink->SetDataSource(nullptr);
}

void TDBGrid::SetOptions(TDBGridOptions Value) {
    FOptions = Value;
    ApplyOptions();
}

void TDBGrid::SetFixedColor(TColor Value) {
    FFixedColor = Value;
    ColorChanged();
}

void TDBGrid::ApplyOptions() {
    QTableView* v = TableView();
    if (!v) return;
    v->horizontalHeader()->setVisible(FOptions.testFlag(dgTitles));
    v->verticalHeader()->setVisible(FOptions.testFlag(dgIndicator));
    v->setShowGrid(FOptions.testFlag(dgColLines) || FOptions.testFlag(dgRowLines));
    v->horizontalHeader()->setSectionResizeMode(
        FOptions.testFlag(dgColumnResize) ? QHeaderView::Interactive : QHeaderView::Fixed);
}

void TDBGrid::ApplyTitleFont() {
    QTableView* v = TableView();
    if (!v) return;
    v->horizontalHeader()->setFont(FTitleFont->ToQFont());
    ApplyColumnWidths();
}

void TDBGrid::FontChanged() {
    QTableView* v = TableView();
    if (v) {
        const QFontMetrics fm(Font()->ToQFont());
        v->verticalHeader()->setDefaultSectionSize(fm.height() + 4);
        v->verticalHeader()->setMinimumSectionSize(fm.height() + 4);
        // Wide enough for the widest mark drawn whole (the pending mark in a CJK face is
        // a full-width glyph), with the header's own margins.
        int marks = 0;
        for (const QString& m :
             {QStringLiteral("●"), QStringLiteral("▶"), QStringLiteral("I"), QStringLiteral("*")})
            marks = std::max(marks, fm.horizontalAdvance(m));
        v->verticalHeader()->setFixedWidth(std::max(kIndicatorWidth, marks + 8));
        ApplyColumnWidths();
    }
    TControl::FontChanged();
}

void TDBGrid::ColorChanged() {
    if (QTableView* v = TableView()) {
        QPalette p = v->palette();
        p.setColor(QPalette::Base, Graphics::ColorToQColor(Color()));
        v->setPalette(p);
        for (QHeaderView* h : {v->horizontalHeader(), v->verticalHeader()}) {
            QPalette hp = h->palette();
            hp.setColor(QPalette::Button, Graphics::ColorToQColor(FFixedColor));
            hp.setColor(QPalette::Window, Graphics::ColorToQColor(FFixedColor));
            h->setPalette(hp);
        }
    }
    TControl::ColorChanged();
}

std::vector<TField*> TDBGrid::ShownFields() const {
    std::vector<TField*> out;
    TDataSet* ds = FDataLink->Active() ? FDataLink->DataSet() : nullptr;
    if (FColumns->Count() == 0) {
        if (ds)
            for (int i = 0; i < ds->FieldCount(); ++i)
                if (ds->Fields(i)->Visible()) out.push_back(ds->Fields(i));
        return out;
    }
    for (int i = 0; i < FColumns->Count(); ++i) {
        const TColumn* c = (*FColumns)[i];
        if (!c->Visible()) continue;
        out.push_back(ds ? ds->FindField(c->FieldName()) : nullptr);
    }
    return out;
}

QStringList TDBGrid::ColumnTitles() const {
    QStringList out;
    const std::vector<TField*> fields = ShownFields();
    if (FColumns->Count() == 0) {
        for (TField* f : fields)
            out << f->DisplayLabel();
        return out;
    }
    size_t n = 0;
    for (int i = 0; i < FColumns->Count(); ++i) {
        const TColumn* c = (*FColumns)[i];
        if (!c->Visible()) continue;
        const TField* f = fields.at(n++);
        if (!c->Title()->Caption().isEmpty())
            out << c->Title()->Caption();
        else
            out << (f ? f->DisplayLabel() : c->FieldName());
    }
    return out;
}

void TDBGrid::ApplyColumnWidths() {
    QTableView* v = TableView();
    if (!v || !FModel) return;
    const QFontMetrics fm(Font()->ToQFont());
    const QFontMetrics tfm(FTitleFont->ToQFont());
    const std::vector<TField*> fields = ShownFields();
    const QStringList titles = ColumnTitles();
    std::vector<int> stored;
    for (int i = 0; i < FColumns->Count(); ++i)
        if ((*FColumns)[i]->Visible()) stored.push_back((*FColumns)[i]->Width());
    for (int i = 0; i < FModel->columnCount() && i < int(fields.size()); ++i) {
        int w = i < int(stored.size()) ? stored[size_t(i)] : 0;
        if (w <= 0) {
            // As wide as DisplayWidth digits, and at least as wide as the title.
            const int chars = fields[size_t(i)] ? fields[size_t(i)]->DisplayWidth() : 10;
            w = std::max(chars * fm.horizontalAdvance(QLatin1Char('0')) + 4,
                         tfm.horizontalAdvance(titles.value(i)) + 8);
        }
        v->horizontalHeader()->resizeSection(i, w);
    }
}

void TDBGrid::LayoutChanged() {
    if (!FModel || IsDestroying()) return;
    FModel->ResetAll();
    ApplyColumnWidths();
    UpdateViewNow();
}

void TDBGrid::Loaded() {
    TControl::Loaded();
    LayoutChanged();
}

void TDBGrid::LinkActiveChanged() {
    LayoutChanged();
}

void TDBGrid::LinkDataSetChanged() {
    // The row count is the model's structure and changes at once; what the rows show
    // and where the current one is follow once per event-loop turn.
    if (!FModel->RowCountChanged()) FValuesChanged = true;
    FViewUpdate->Request();
}

void TDBGrid::LinkScrolled() {
    FViewUpdate->Request();
}

void TDBGrid::LinkRecordChanged() {
    TDataSet* ds = FDataLink->Active() ? FDataLink->DataSet() : nullptr;
    if (ds) FModel->RowChanged(ds->CurrentRow());
}

void TDBGrid::LinkEditingChanged() {
    FViewUpdate->Request();
}

int TDBGrid::CurrentGridRow() const {
    const QModelIndex i = View()->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void TDBGrid::RepaintIndicator(int Row) {
    QTableView* v = TableView();
    if (!v) return;
    QHeaderView* h = v->verticalHeader();
    if (!h->isVisible()) return;
    const int y = h->sectionViewportPosition(Row);
    const int height = h->sectionSize(Row);
    if (y + height < 0 || y > h->viewport()->height()) return;
    h->viewport()->update(0, y, h->viewport()->width(), height);
}

void TDBGrid::UpdateViewNow() {
    if (FViewUpdate) FViewUpdate->Done();
    UpdateView();
}

void TDBGrid::UpdateView() {
    QTableView* v = TableView();
    if (!v || !FModel || IsDestroying()) return;
    if (FValuesChanged) {
        FValuesChanged = false;
        FModel->ValuesChanged();
    }
    FModel->IndicatorChanged();
    TDataSet* ds = FDataLink->Active() ? FDataLink->DataSet() : nullptr;
    const int row = ds ? ds->CurrentRow() : -1;
    if (row < 0 || row >= FModel->rowCount() || FModel->columnCount() == 0) {
        v->selectionModel()->clear();
    } else {
        const int col = std::max(0, v->currentIndex().column());
        const QModelIndex idx = FModel->index(row, std::min(col, FModel->columnCount() - 1));
        v->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect |
                                                      QItemSelectionModel::Rows);
        v->scrollTo(idx, QAbstractItemView::EnsureVisible);
    }
    // The dataset's notion of what a grid shows at once: the visible rows.
    const int rowHeight = std::max(1, v->verticalHeader()->defaultSectionSize());
    FDataLink->SetBufferCount(std::max(1, v->viewport()->height() / rowHeight));
}

void TDBGrid::UserPickedRow(int Row) {
    TDataSet* ds = FDataLink->Active() ? FDataLink->DataSet() : nullptr;
    if (!ds || Row < 0 || Row == ds->CurrentRow()) return;
    // By identity, not by distance: leaving an edit or an insert on the way may add or
    // remove rows above the picked one (a cancelled insert, restored deletes).
    const TBookmark picked = ds->BookmarkAt(Row);
    if (picked.isEmpty()) return;
    try {
        ds->GotoBookmark(picked);
    } catch (...) {
        UpdateViewNow();
        throw;
    }
    UpdateViewNow();
}

bool TDBGrid::eventFilter(QObject* Watched, QEvent* Event) {
    QTableView* v = TableView();
    if (v && !IsDestroying() && Watched == v->viewport()) {
        // The grid only mirrors the dataset: a click or a drag moves the dataset, and
        // the selection follows. The rows under the pointer are the ones last shown.
        switch (Event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: {
            auto* me = static_cast<QMouseEvent*>(Event);
            const bool left = Event->type() == QEvent::MouseMove
                                  ? bool(me->buttons() & Qt::LeftButton)
                                  : me->button() == Qt::LeftButton;
            if (!left) break;
            FViewUpdate->Flush();
            const int row = v->rowAt(int(me->position().y()));
            CallGuarded([&] { UserPickedRow(row); });
            return true;
        }
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) return true;
            break;
        case QEvent::Resize:
            if (FDataLink->Active()) UpdateViewNow();
            break;
        default:
            break;
        }
        return false;
    }
    if (v && !IsDestroying() && Watched == v && Event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(Event);
        TDataSet* ds = FDataLink->Active() ? FDataLink->DataSet() : nullptr;
        const int page = std::max(1, FDataLink->BufferCount());
        std::function<void()> move;
        switch (ke->key()) {
        case Qt::Key_Up:
            move = [ds] { ds->Prior(); };
            break;
        case Qt::Key_Down:
            move = [ds] { ds->Next(); };
            break;
        case Qt::Key_PageUp:
            move = [ds, page] { ds->MoveBy(-page); };
            break;
        case Qt::Key_PageDown:
            move = [ds, page] { ds->MoveBy(page); };
            break;
        // The first and last categories, as the first and last buttons go: the grid
        // never scrolls sideways off its code column for them.
        case Qt::Key_Home:
            move = [ds] { ds->First(); };
            break;
        case Qt::Key_End:
            move = [ds] { ds->Last(); };
            break;
        default:
            break;
        }
        if (move) {
            if (ds)
                CallGuarded([&] {
                    try {
                        move();
                    } catch (...) {
                        UpdateViewNow();
                        throw;
                    }
                    UpdateViewNow();
                });
            return true;
        }
    }
    return TControl::eventFilter(Watched, Event);
}
