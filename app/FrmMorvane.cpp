#include "app/FrmMorvane.h"

#include "app/ConflictDialog.h"
#include "app/FindBar.h"
#include "app/LiveUpdates.h"

#include "dbbuttons/DBSBtn.h"
#include "platform/classes/TClassRegistry.h"
#include "platform/controls/ControlClasses.h"
#include "platform/controls/Dialogs.h"
#include "platform/controls/TApplication.h"
#include "platform/controls/TDBEdit.h"
#include "platform/controls/TDBGrid.h"
#include "platform/controls/TLabel.h"
#include "platform/controls/TPanel.h"
#include "platform/controls/TSpeedButton.h"
#include "platform/controls/TSplitter.h"
#include "platform/data/DataClasses.h"
#include "platform/data/TClientDataSet.h"
#include "platform/data/TDataLink.h"
#include "platform/data/TDataSetProvider.h"
#include "platform/data/TDataSource.h"
#include "platform/data/TField.h"
#include "platform/data/TSQLConnection.h"
#include "platform/data/TSQLDataSet.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QShortcut>
#include <QTableView>
#include <QTime>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <stdexcept>

TFormMorvane* FormMorvane = nullptr;

// Follows the dataset for the position shown in the status panel.
class TPositionLink : public TDataLink {
public:
    TPositionLink(std::function<void()> Changed, std::function<void()> Browsing)
        : FChanged(std::move(Changed)), FBrowsing(std::move(Browsing)) {}

protected:
    void ActiveChanged() override { FChanged(); }
    void EditingChanged() override {
        FChanged();
        if (!Editing()) FBrowsing();
    }
    void DataSetChanged() override { FChanged(); }
    void DataSetScrolled(int) override { FChanged(); }
    void RecordChanged(TField*) override {}

private:
    std::function<void()> FChanged;
    std::function<void()> FBrowsing; // an edit or insert just ended
};

static void InitMorvaneResources() {
    Q_INIT_RESOURCE(resources);
}

TFormMorvane::TFormMorvane(TComponent* AOwner) : TForm(AOwner) {
    InitMorvaneResources();
    ReadDescription(QStringLiteral(":/forms/FrmMorvane.form"));
    Bind(Panel1, "Panel1");
    Bind(Panel6, "Panel6");
    Bind(dbSBtnNew1, "dbSBtnNew1");
    Bind(dbSBtnDelete1, "dbSBtnDelete1");
    Bind(dbSBtnEdit, "dbSBtnEdit");
    Bind(dbSBtnSave, "dbSBtnSave");
    Bind(dbSBtnCancel, "dbSBtnCancel");
    Bind(dbSBtnFirst, "dbSBtnFirst");
    Bind(dbSBtnPrior, "dbSBtnPrior");
    Bind(dbSBtnNext, "dbSBtnNext");
    Bind(dbSBtnLast, "dbSBtnLast");
    Bind(SpeedButtonN, "SpeedButtonN");
    Bind(DBGrid1, "DBGrid1");
    Bind(Splitter1, "Splitter1");
    Bind(Panel3, "Panel3");
    Bind(Label3, "Label3");
    Bind(Label4, "Label4");
    Bind(Label1, "Label1");
    Bind(Label2, "Label2");
    Bind(Label5, "Label5");
    Bind(Label6, "Label6");
    Bind(DBEdit7, "DBEdit7");
    Bind(DBEdit8, "DBEdit8");
    Bind(DBEdit1, "DBEdit1");
    Bind(DBEdit2, "DBEdit2");
    Bind(DBEdit3, "DBEdit3");
    Bind(DBEdit4, "DBEdit4");
    Bind(DBEdit5, "DBEdit5");
    Bind(DBEdit6, "DBEdit6");
    Bind(Panel2, "Panel2");
    Bind(SQLConnection1, "SQLConnection1");
    Bind(SQL_TaxItem, "SQL_TaxItem");
    Bind(DSP_TaxItem, "DSP_TaxItem");
    Bind(CDS_TaxItem, "CDS_TaxItem");
    Bind(CDS_TaxItemTAX_ITEM_NO, "CDS_TaxItemTAX_ITEM_NO");
    Bind(CDS_TaxItemTAX_ITEM_NAME, "CDS_TaxItemTAX_ITEM_NAME");
    Bind(CDS_TaxItemTAX_ITEM_NO_A, "CDS_TaxItemTAX_ITEM_NO_A");
    Bind(CDS_TaxItemTAX_ITEM_NAME_A, "CDS_TaxItemTAX_ITEM_NAME_A");
    Bind(CDS_TaxItemPER_A, "CDS_TaxItemPER_A");
    Bind(CDS_TaxItemTAX_ITEM_NO_B, "CDS_TaxItemTAX_ITEM_NO_B");
    Bind(CDS_TaxItemTAX_ITEM_NAME_B, "CDS_TaxItemTAX_ITEM_NAME_B");
    Bind(CDS_TaxItemPER_B, "CDS_TaxItemPER_B");
    Bind(DS_TaxItem, "DS_TaxItem");
    // A category is known by its code: found by it, refused twice by it, taken back by it.
    CDS_TaxItem->SetKeyField(CDS_TaxItemTAX_ITEM_NO->FieldName());
    // The bottom panel carries the status line, read from the left.
    Panel2->SetAlignment(TPanel::taLeftJustify);
    Panel2->Widget()->installEventFilter(this);
    Panel2->Widget()->setToolTip(tr("Click to list the changes not saved yet"));
    // The position, at the right end of the status panel.
    FPosition = new QLabel(Panel2->Widget());
    FPosition->setObjectName(QStringLiteral("position"));
    FPosition->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FPositionLink = std::make_unique<TPositionLink>(
        [this] { UpdatePosition(); },
        [this] {
            // Once the save or cancel is over.
            if (FLive && FLive->Listening())
                QMetaObject::invokeMethod(FLive.get(), &TLiveUpdates::Pull, Qt::QueuedConnection);
        });
    FPositionLink->SetDataSource(DS_TaxItem);
    UpdatePosition();
    // The find bar, between the toolbar and the grid, shown on demand.
    FFindPanel = new TPanel(this);
    FFindPanel->SetParent(this);
    FFindPanel->SetBounds(0, Panel1->Top() + Panel1->Height(), Panel1->Width(), 30);
    FFindPanel->SetVisible(false);
    FFindPanel->SetAlign(TControl::alTop);
    auto* findLayout = new QHBoxLayout(FFindPanel->Widget());
    findLayout->setContentsMargins(0, 0, 0, 0);
    FFindBar = new TFindBar(CDS_TaxItem, CDS_TaxItemTAX_ITEM_NO, CDS_TaxItemTAX_ITEM_NAME,
                            FFindPanel->Widget());
    findLayout->addWidget(FFindBar);
    connect(FFindBar, &TFindBar::Closed, this, [this] { FFindPanel->SetVisible(false); });
    BindKeys();
    FLive = std::make_unique<TLiveUpdates>(
        SQLConnection1, DSP_TaxItem, CDS_TaxItem, [this](const TLiveUpdates::TSeen& Seen) {
            ShowSeenElsewhere(Seen.Changed, Seen.Deleted, Seen.CurrentRemoved, Seen.EditedChanged);
        });
    FLive->Start(); // on a thread of its own: the window does not wait for it
}

bool TFormMorvane::TakeBackLastSave() {
    if (FSaved.empty() || !CDS_TaxItem->Active() || CDS_TaxItem->State() != dsBrowse) return false;
    if (CDS_TaxItem->ChangeCount() > 0) {
        MessageDlg(tr("Changes wait to be written: save or discard them before taking back a "
                      "saved one."),
                   mtInformation, mbOK, 0);
        return false;
    }
    const TUpdateRecord saved = FSaved.back();
    if (!CDS_TaxItem->TakeBack(saved)) {
        FSaved.pop_back();
        ShowStatus(tr("Cannot take back %1: the category is not shown any more")
                       .arg(CDS_TaxItem->DescribeChange(saved)));
        return false;
    }
    FSaved.pop_back();
    FTakingBack = true;
    const auto done = qScopeGuard([this] { FTakingBack = false; });
    FLastWritten = 0;
    ApplyPending();
    // Written as it was asked (not given up for another user's version meanwhile).
    if (CDS_TaxItem->ChangeCount() == 0 && FLastWritten > 0)
        ShowStatus(tr("Taken back: %1").arg(CDS_TaxItem->DescribeChange(saved)));
    return true;
}

bool TFormMorvane::LiveUpdates() const {
    return FLive && FLive->Listening();
}

void TFormMorvane::ShowSeenElsewhere(const QStringList& Changed, const QStringList& Deleted,
                                     bool CurrentRemoved, bool EditedChanged) {
    if (EditedChanged) {
        ShowStatus(tr("Another user has just changed the category you are editing; saving it "
                      "shows both versions"));
        return;
    }
    if (CDS_TaxItem->ChangeCount() == 0 || CurrentRemoved) {
        QStringList parts;
        if (!Changed.isEmpty()) parts << tr("saved by another user: %1").arg(FewNames(Changed));
        if (!Deleted.isEmpty()) parts << tr("deleted by another user: %1").arg(FewNames(Deleted));
        if (CurrentRemoved) parts << tr("the category shown is gone; its neighbour is shown");
        ShowStatus(parts.join(tr("; ")));
    }
    // The rows' marks fade: draw the list again once they have.
    QTimer::singleShot(3200, this, [this] {
        if (DBGrid1 && DBGrid1->View()) {
            DBGrid1->View()->verticalHeader()->viewport()->update();
            DBGrid1->View()->viewport()->update();
        }
    });
}

namespace {
// The function key a toolbar button's caption names at its end ("新增F5").
const QRegularExpression& FunctionKeyInCaption() {
    static const QRegularExpression functionKey(QStringLiteral("F([1-9]|1[0-2])$"));
    return functionKey;
}
} // namespace

QString TFormMorvane::ButtonWord(const TSpeedButton* Button) {
    return Button ? Button->Caption().remove(FunctionKeyInCaption()).trimmed() : QString();
}

void TFormMorvane::BindKeys() {
    // Each toolbar button whose caption names a function key answers it.
    for (int i = 0; i < ComponentCount(); ++i) {
        auto* button = qobject_cast<TSpeedButton*>(Components(i));
        if (!button) continue;
        const QRegularExpressionMatch m = FunctionKeyInCaption().match(button->Caption());
        if (!m.hasMatch()) continue;
        auto* key = new QShortcut(QKeySequence(Qt::Key_F1 + m.captured(1).toInt() - 1), Widget());
        connect(key, &QShortcut::activated, this,
                [this, b = QPointer<TSpeedButton>(button)] { PressButton(b); });
    }
    // An edit keeps Ctrl+Home and Ctrl+End for its own text: there, Ctrl+PgUp and
    // Ctrl+PgDn go to the first and last categories.
    const std::pair<QKeySequence, TSpeedButton*> moves[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Home), dbSBtnFirst},
        {QKeySequence(Qt::CTRL | Qt::Key_PageUp), dbSBtnFirst},
        {QKeySequence(Qt::CTRL | Qt::Key_PageDown), dbSBtnLast},
        {QKeySequence(Qt::CTRL | Qt::Key_Up), dbSBtnPrior},
        {QKeySequence(Qt::CTRL | Qt::Key_Down), dbSBtnNext},
        {QKeySequence(Qt::CTRL | Qt::Key_End), dbSBtnLast},
    };
    for (const auto& [sequence, button] : moves) {
        auto* key = new QShortcut(sequence, Widget());
        connect(key, &QShortcut::activated, this,
                [this, b = QPointer<TSpeedButton>(button)] { PressButton(b); });
    }
    auto* find = new QShortcut(QKeySequence::Find, Widget());
    connect(find, &QShortcut::activated, this, [this] { ShowFindBar(true); });
    // Taking back a saved change: Ctrl+Z (an edit keeps it for its own typing while a
    // category is changed or added), and the list's context menu.
    for (TDBEdit* edit : {DBEdit7, DBEdit8, DBEdit1, DBEdit2, DBEdit3, DBEdit4, DBEdit5, DBEdit6})
        if (QLineEdit* line = edit->EditWidget()) line->installEventFilter(this);
    auto* undo = new QShortcut(QKeySequence::Undo, Widget());
    connect(undo, &QShortcut::activated, this,
            [this] { CallGuarded([this] { TakeBackLastSave(); }); });
    auto* takeBack = new QAction(tr("Take back the last save (Ctrl+Z)"), DBGrid1->View());
    connect(takeBack, &QAction::triggered, this,
            [this] { CallGuarded([this] { TakeBackLastSave(); }); });
    DBGrid1->View()->setContextMenuPolicy(Qt::ActionsContextMenu);
    DBGrid1->View()->addAction(takeBack);
}

void TFormMorvane::PressButton(TSpeedButton* Button) {
    // Only what a click could do: a disabled button ignores its key too.
    if (!Button || !Button->Enabled() || !Button->Widget()->isEnabled()) return;
    const QPointer<TFormMorvane> self(this);
    CallGuarded([Button] { Button->Click(); });
    // A key that starts an edit puts the keyboard where the typing goes.
    if (!self || !CDS_TaxItem->Active()) return;
    const bool editing = CDS_TaxItem->State() == dsEdit || CDS_TaxItem->State() == dsInsert;
    QWidget* focus = QApplication::focusWidget();
    if (editing && (!focus || focus == DBGrid1->View() || FFindBar->isAncestorOf(focus)))
        DBEdit7->SetFocus();
}

void TFormMorvane::ShowFindBar(bool Show) {
    if (!Show) {
        FFindBar->Close();
        return;
    }
    FFindPanel->SetVisible(true);
    FFindBar->Open();
}

QString TFormMorvane::PositionText() const {
    return FPosition ? FPosition->text() : QString();
}

void TFormMorvane::UpdatePosition() {
    if (!FPosition) return;
    const int rows = CDS_TaxItem && CDS_TaxItem->Active() ? CDS_TaxItem->RowCount() : 0;
    const int at = rows > 0 ? CDS_TaxItem->CurrentRow() + 1 : 0;
    FPosition->setText(at > 0 ? tr("Row %1 of %2").arg(at).arg(rows) : QString());
    FPosition->setGeometry(0, 0, Panel2->Widget()->width() - 8, Panel2->Widget()->height());
}

bool TFormMorvane::eventFilter(QObject* Watched, QEvent* Event) {
    // While the window browses, an edit has no typing of a change to undo: Ctrl+Z in it
    // is the window's, and takes back a save.
    if (Event->type() == QEvent::ShortcutOverride && qobject_cast<QLineEdit*>(Watched) &&
        static_cast<QKeyEvent*>(Event)->matches(QKeySequence::Undo) && CDS_TaxItem->Active() &&
        CDS_TaxItem->State() == dsBrowse)
        return true;
    if (Panel2 && Watched == Panel2->Widget() && Event->type() == QEvent::Resize) UpdatePosition();
    if (Panel2 && Watched == Panel2->Widget() && Event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) {
        ListPending();
        return true;
    }
    return TForm::eventFilter(Watched, Event);
}

TFormMorvane::~TFormMorvane() {
    // Nothing listens once the window goes; the link goes before the data source it
    // follows.
    FLive.reset();
    FPositionLink.reset();
    if (FormMorvane == this) FormMorvane = nullptr;
}

template <class T> void TFormMorvane::Bind(T*& Member, const char* Name) {
    Member = qobject_cast<T*>(FindComponent(QString::fromLatin1(Name)));
    if (!Member)
        throw std::runtime_error(QStringLiteral("The window description has no %1 of class %2")
                                     .arg(QString::fromLatin1(Name),
                                          QString::fromLatin1(T::staticMetaObject.className()))
                                     .toStdString());
}

void TFormMorvane::SpeedButtonNClick(QObject*) {
    Close();
}

void TFormMorvane::ApplyPending() {
    // What happened besides writing this user's changes: another user's version taken,
    // a category found deleted already. The status line tells it as it was.
    QStringList outcomes;
    int written = 0;
    // Each round either writes everything or meets one refusal; a user who keeps
    // resolving conflicts with a busy third user gets the dialog again each time.
    for (;;) {
        const int before = CDS_TaxItem->ChangeCount();
        const std::vector<uint32_t> ids = CDS_TaxItem->ChangeLog().Ids();
        const std::vector<TUpdateRecord> delta = CDS_TaxItem->Delta();
        // What left the log in this round was written: it can be taken back later.
        const auto keep = [&] {
            if (FTakingBack) return;
            for (size_t i = 0; i < ids.size(); ++i)
                if (!CDS_TaxItem->ChangeLog().Find(ids[i])) FSaved.push_back(delta[i]);
        };
        try {
            CDS_TaxItem->ApplyUpdates(0);
            keep();
            ShowSaved(written + before, outcomes);
            return;
        } catch (const EApplyError& e) {
            keep();
            written += std::max(0, before - CDS_TaxItem->ChangeCount());
            // A wait for another user's lock that ended with their commit: the row did
            // change, and is resolved as any change is.
            std::optional<TRowConflict> conflict;
            if (e.kind == db::DbError::Kind::Conflict)
                conflict = CDS_TaxItem->ReadConflict(e);
            else if (e.kind == db::DbError::Kind::Locked)
                conflict = ChangedMeanwhile(e);
            if (conflict) {
                QString why;
                if (ResolveConflict(*conflict, e.Unwritten, outcomes, why)) continue;
                ShowPendingStatus(why);
                return;
            }
            ReportRefusal(e);
            return;
        }
    }
}

void TFormMorvane::ReportRefusal(const EApplyError& Refusal) {
    QString message = Refusal.Message();
    switch (Refusal.kind) {
    case db::DbError::Kind::Constraint: {
        const QString holder = DuplicateCodeMessage(Refusal);
        if (!holder.isEmpty()) {
            message = holder + u'\n' + message;
            CDS_TaxItemTAX_ITEM_NO->FocusControl();
        }
        ShowPendingStatus(tr("the database refused a change"));
        break;
    }
    case db::DbError::Kind::Locked:
        message = tr("Another user is saving %1 at this moment. Your change is kept; save "
                     "it again in a moment.")
                      .arg(CDS_TaxItem->DescribeChange(Refusal.Refused)) +
                  u'\n' + message;
        ShowPendingStatus(tr("another user is saving the same category right now"));
        break;
    case db::DbError::Kind::Lost:
    case db::DbError::Kind::Unreachable:
        ShowPendingStatus(tr("no connection to the database"));
        break;
    case db::DbError::Kind::InDoubt:
        ShowPendingStatus(tr("the connection broke while a change was being committed"));
        break;
    case db::DbError::Kind::Cancelled:
        ShowPendingStatus(tr("the wait for the database server was cancelled"));
        break;
    default:
        ShowPendingStatus(tr("the database refused a change"));
    }
    // What to do with the changes kept, in the words of the buttons that do it.
    const QString edit = ButtonWord(dbSBtnEdit), save = ButtonWord(dbSBtnSave),
                  restore = ButtonWord(dbSBtnCancel);
    message += u'\n';
    if (Refusal.kind == db::DbError::Kind::Locked)
        message += tr("These changes are kept in this window only. To send them again, click "
                      "%1 and then %2; to discard them, click %1 and then %3.")
                       .arg(edit, save, restore);
    else if (WorthSendingAgain(Refusal.kind))
        message += tr("These changes are kept in this window only. To send them again "
                      "once the database answers, click %1 and then %2; to discard "
                      "them, click %1 and then %3.")
                       .arg(edit, save, restore);
    else
        message += tr("These changes are kept in this window only. To discard them, "
                      "click %1 and then %2.")
                       .arg(edit, restore);
    MessageDlg(message, mtError, mbOK, 0);
}

std::optional<TRowConflict> TFormMorvane::ChangedMeanwhile(const EApplyError& Refusal) {
    if (Refusal.Refused.Kind == TUpdateKind::ukInsert) return std::nullopt;
    try {
        TRowConflict c = CDS_TaxItem->ReadConflict(Refusal);
        if (c.Gone || c.Renamed || !SameStoredValues(c.Theirs, Refusal.Refused.OldValues)) return c;
    } catch (const std::exception&) {
        // Not known: reported as the lock it was.
    }
    return std::nullopt;
}

bool TFormMorvane::WorthSendingAgain(db::DbError::Kind Kind) {
    return db::DbError::Unreached(Kind) || Kind == db::DbError::Kind::Locked ||
           Kind == db::DbError::Kind::InDoubt;
}

QString TFormMorvane::CodeOf(const std::vector<db::Param>& Values) const {
    const int key = CDS_TaxItem->KeyFieldIndex();
    if (key < 0 || size_t(key) >= Values.size()) return {};
    return db::ValueText(Values[size_t(key)]).trimmed();
}

bool TFormMorvane::ResolveConflict(TRowConflict& conflict,
                                   const std::vector<TUpdateRecord>& HeldBehind,
                                   QStringList& Outcomes, QString& Why) {
    Why = conflict.Gone      ? tr("another user deleted the category")
          : conflict.Renamed ? tr("another user gave the category another code")
                             : tr("another user changed the same category");
    const TConflictChoices& choices = ChoicesFor(conflict.Case());
    const QString code =
        CodeOf(conflict.Mine.OldValues.empty() ? conflict.Mine.NewValues : conflict.Mine.OldValues);
    if (choices.Offered.empty()) {
        // Deleting what is deleted already: nothing to ask, but it was not this user's doing
        // unless an earlier attempt of theirs, whose answer was lost, did it.
        CDS_TaxItem->Resolve(conflict, choices.Default);
        Outcomes << (conflict.Mine.InDoubt
                         ? tr("category '%1' deleted").arg(code)
                         : tr("category '%1' had been deleted by another user").arg(code));
        return true;
    }
    TConflictView view;
    view.Conflict = &conflict;
    view.Code = code;
    view.TheirCode = CodeOf(conflict.Theirs);
    view.HeldBehind = CDS_TaxItem->DescribeChanges(HeldBehind);
    for (int f = 0; f < CDS_TaxItem->FieldCount(); ++f) {
        const auto text = [&](const std::vector<db::Param>& Values) {
            return size_t(f) < Values.size() ? db::ValueText(Values[size_t(f)]) : QString();
        };
        view.Labels << CDS_TaxItem->Fields(f)->DisplayLabel();
        view.Read << text(conflict.Mine.OldValues);
        view.Theirs << text(conflict.Theirs);
        view.Mine << db::ValueText(conflict.MineAt(f));
    }
    const TConflictAnswer answer = ConflictDlg(view);
    if (answer == TConflictAnswer::Later) return false;
    CDS_TaxItem->Resolve(conflict, answer);
    if (answer == TConflictAnswer::TakeTheirs) {
        switch (conflict.Case()) {
        case TConflictCase::Gone:
            Outcomes << tr("your change to category '%1' discarded: another user had deleted it")
                            .arg(code);
            break;
        case TConflictCase::DeletingChanged:
        case TConflictCase::DeletingRenamed:
            Outcomes << tr("category '%1' kept as another user left it").arg(view.TheirCode);
            break;
        default:
            Outcomes << tr("took the other user's version of category '%1'").arg(view.TheirCode);
        }
    }
    return true;
}

QString TFormMorvane::DuplicateCodeMessage(const EApplyError& Refusal) {
    const int key = CDS_TaxItem->KeyFieldIndex();
    if (Refusal.Refused.Kind == TUpdateKind::ukDelete || key < 0 ||
        size_t(key) >= Refusal.Refused.NewValues.size())
        return {};
    const db::Param& code = Refusal.Refused.NewValues[size_t(key)];
    if (size_t(key) < Refusal.Refused.OldValues.size() &&
        SameParam(code, Refusal.Refused.OldValues[size_t(key)]))
        return {}; // the code did not change: some other rule refused it
    try {
        const std::vector<db::Param> holder =
            DSP_TaxItem->ReadRow(CDS_TaxItem->ColumnNames(), key, code);
        if (holder.empty()) return {};
        return tr("The code '%1' is already used by the category '%2'.")
            .arg(db::ValueText(code).trimmed(),
                 holder.size() > 1 ? db::ValueText(holder[1]).trimmed() : QString());
    } catch (const std::exception&) {
        return {}; // the refusal itself is what the user needs to hear about
    }
}

void TFormMorvane::ShowStatus(const QString& Text) {
    FStatus = Text;
    Panel2->SetCaption(Text);
}

void TFormMorvane::ShowSaved(int Written, const QStringList& Outcomes) {
    FLastWritten = Written;
    QStringList parts;
    if (Written > 0 || Outcomes.isEmpty())
        parts << tr("Saved %1").arg(QTime::currentTime().toString(QStringLiteral("HH:mm")));
    parts << Outcomes;
    //: Joins the parts of the status line.
    ShowStatus(parts.join(tr("; ")));
}

QStringList TFormMorvane::PendingNames() const {
    QStringList names;
    for (const TUpdateRecord& c : CDS_TaxItem->Delta()) {
        if (c.Kind == TUpdateKind::ukDelete)
            names << tr("%1 (deleted)").arg(CodeOf(c.OldValues));
        else
            names << CodeOf(c.NewValues);
    }
    return names;
}

void TFormMorvane::ShowPendingStatus(const QString& Why) {
    const int pending = CDS_TaxItem->ChangeCount();
    if (pending == 0) {
        ShowStatus(QString());
        return;
    }
    // A click on the status line lists them all.
    ShowStatus(tr("%n change(s) not saved: %1", "", pending).arg(Why) + u' ' +
               tr("(%1)").arg(FewNames(PendingNames())));
}

QString TFormMorvane::FewNames(QStringList Names) {
    // Few enough to read at a glance in the status line.
    constexpr int kNamed = 3;
    if (Names.size() > kNamed) {
        Names = Names.mid(0, kNamed);
        Names << QStringLiteral("…");
    }
    return Names.join(tr(", "));
}

void TFormMorvane::ListPending() {
    if (!CDS_TaxItem || !CDS_TaxItem->Active() || CDS_TaxItem->ChangeCount() == 0) return;
    MessageDlg(tr("Not saved yet:") + u'\n' +
                   CDS_TaxItem->DescribeChanges(CDS_TaxItem->Delta())
                       .replace(QStringLiteral("; "), QStringLiteral("\n")),
               mtInformation, mbOK, 0);
}

void TFormMorvane::CDS_TaxItemAfterPost(TDataSet*) {
    ApplyPending();
}

void TFormMorvane::CDS_TaxItemAfterDelete(TDataSet*) {
    ApplyPending();
}

bool TFormMorvane::CloseQuery() {
    if (!CDS_TaxItem || !CDS_TaxItem->Active()) return true;
    // What is typed reaches the record when the edits hand it over.
    if (CDS_TaxItem->State() == dsEdit || CDS_TaxItem->State() == dsInsert)
        CDS_TaxItem->UpdateRecord();
    const bool typing = CDS_TaxItem->Modified();
    const int pending = CDS_TaxItem->ChangeCount();
    if (pending == 0 && !typing) return true;
    QString message;
    if (typing)
        message += tr("The category being edited has not been sent to the database.") + u'\n';
    if (pending > 0)
        message += tr("%n change(s) sent but not written (refused, or waiting for the database): "
                      "%1.",
                      "", pending)
                       .arg(PendingNames().join(tr(", "))) +
                   u'\n';
    message += tr("Close the window and lose them? (Cancel keeps the window open.)");
    return MessageDlg(message, mtWarning, TMsgDlgButtons(mbOK) | mbCancel, 0, mbCancel) == mrOk;
}

void TFormMorvane::CDS_TaxItemAfterCancel(TDataSet*) {
    const int pending = CDS_TaxItem->ChangeCount();
    if (pending == 0) return;
    // The edit just cancelled was the user's typing; the changes that wait to be written
    // are work of its own, dropped only when the user says so.
    const QString question = tr("%n change(s) not written to the database yet: %1.", "", pending)
                                 .arg(CDS_TaxItem->DescribeChanges(CDS_TaxItem->Delta())) +
                             u'\n' +
                             tr("Discard them too? (Cancel keeps them, to be saved later.)");
    if (MessageDlg(question, mtConfirmation, TMsgDlgButtons(mbOK) | mbCancel, 0, mbCancel) !=
        mrOk) {
        ShowPendingStatus(tr("kept to be saved later"));
        return;
    }
    CDS_TaxItem->CancelUpdates();
    ShowStatus(tr("Unsaved changes discarded"));
}

void RegisterMorvaneClasses() {
    RegisterControlClasses();
    RegisterDataClasses();
    RegisterDBButtonClasses();
}

int RunMorvane(TApplication& App) {
    RegisterMorvaneClasses();
    App.Initialize();
    App.SetTitle(QStringLiteral("稅籍類別設定"));
    try {
        App.CreateForm(FormMorvane);
    } catch (...) {
        App.HandleException();
        return TApplication::ExitStatus(EXIT_FAILURE);
    }
    return App.Run();
}
