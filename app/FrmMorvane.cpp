#include "app/FrmMorvane.h"

#include "app/CategoryWork.h"
#include "app/ConflictDialog.h"
#include "app/FindBar.h"
#include "app/FirstStart.h"
#include "app/LiveUpdates.h"
#include "app/Passwords.h"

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

namespace {
// How often steps that wait for a question's answer look whether it was given.
constexpr int kQuestionLookMs = 100;
} // namespace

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
    FWork = std::make_unique<TCategoryWork>(CDS_TaxItem,
                                            [](TConflictView& View) { return ConflictDlg(View); });
    FWork->SetButtonWords(
        {ButtonWord(dbSBtnEdit), ButtonWord(dbSBtnSave), ButtonWord(dbSBtnCancel)});
    // A row the clerk can hardly have seen is not deleted without a word; Enter keeps it.
    dbSBtnDelete1->OnBeforeAction = [this](QObject*, bool& ActionIsDone) {
        const QString ask = FWork->DeleteQuestion();
        if (ask.isEmpty()) return;
        const QString asked = FWork->CurrentCode();
        ActionIsDone =
            MessageDlg(ask, mtConfirmation, TMsgDlgButtons(mbYes) | mbNo, 0, mbNo) != mrYes;
        if (!ActionIsDone && FWork->CurrentCode() != asked) {
            ActionIsDone = true;
            Show(FWork->NotDeleted());
        }
    };
    FPositionLink = std::make_unique<TPositionLink>(
        [this] { UpdatePosition(); },
        [this] {
            // Once the save or cancel is over: what
            // waited for the edit to end.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    AfterQuestions([this] {
                        if (!FWork) return;
                        if (FLive && FLive->Listening()) {
                            // Read by the live
                            // updates' worker.
                            FLive->Reread(FWork->TakeWaitingOthers());
                            FLive->Pull();
                        }
                        Show(FWork->Browsing());
                    });
                },
                Qt::QueuedConnection);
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
        SQLConnection1, [this](TOthersSaved Saved) { TakeOthers(std::move(Saved)); });
    // On a worker: the window does not wait for it.
    FLive->Start(
        {DSP_TaxItem->TableName(), CDS_TaxItem->ColumnNames(), CDS_TaxItem->KeyFieldIndex()},
        FStartPoint);
    NameControlsForAssistiveTools();
}

void TFormMorvane::Loaded() {
    TForm::Loaded();
    if (auto* query = qobject_cast<TSQLDataSet*>(FindComponent(QStringLiteral("SQL_TaxItem"))))
        query->SetOnOpening([this, query](db::Transaction& Tr) {
            // Only a database on a server has anyone listening.
            const TSQLConnection* connection = query->SQLConnection();
            if (connection &&
                db::NamesServer(
                    TSQLConnection::ConnectParamsFrom(connection->ParamsInUse()).database))
                FStartPoint = TLogReader::ReadStartPoint(Tr);
        });
}

void TFormMorvane::TakeOthers(TOthersSaved Saved) {
    AfterQuestions([this, saved = std::make_shared<TOthersSaved>(std::move(Saved))] {
        Show(FWork->TakeOthers(saved->Changes, saved->Rows, saved->ReadAtMs));
        MarksFade();
    });
}

void TFormMorvane::AfterQuestions(std::function<void()> Step) {
    if (!QApplication::activeModalWidget() && FAfterQuestions.empty()) {
        Step();
        return;
    }
    FAfterQuestions.push_back(std::move(Step));
    if (FAfterQuestions.size() == 1)
        QTimer::singleShot(kQuestionLookMs, this, &TFormMorvane::RunAfterQuestions);
}

void TFormMorvane::RunAfterQuestions() {
    // In order; a step may ask a question of its own, and the rest wait for it.
    while (!FAfterQuestions.empty() && !QApplication::activeModalWidget()) {
        std::function<void()> step = std::move(FAfterQuestions.front());
        FAfterQuestions.erase(FAfterQuestions.begin());
        step();
    }
    if (!FAfterQuestions.empty())
        QTimer::singleShot(kQuestionLookMs, this, &TFormMorvane::RunAfterQuestions);
}

bool TFormMorvane::TakeBackLastSave() {
    const int before = FWork->SavedToTakeBack();
    Show(FWork->TakeBack());
    return FWork->SavedToTakeBack() < before;
}

int TFormMorvane::SavedChangesToTakeBack() const {
    return FWork->SavedToTakeBack();
}

bool TFormMorvane::LiveUpdates() const {
    return FLive && FLive->Listening();
}

void TFormMorvane::Show(const TWorkOutcome& Outcome) {
    if (!Outcome.Status.isNull()) ShowStatus(Outcome.Status);
    if (!Outcome.Notice.isEmpty()) MessageDlg(Outcome.Notice, mtInformation, mbOK, 0);
    if (Outcome.CodeRefused) CDS_TaxItemTAX_ITEM_NO->FocusControl();
    if (!Outcome.Error.isEmpty()) MessageDlg(Outcome.Error, mtError, mbOK, 0);
}

void TFormMorvane::MarksFade() {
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

void TFormMorvane::ShowStatus(const QString& Text) {
    FStatus = Text;
    Panel2->SetCaption(Text);
}

void TFormMorvane::ListPending() {
    const QString list = FWork ? FWork->WaitingList() : QString();
    if (!list.isEmpty()) MessageDlg(list, mtInformation, mbOK, 0);
}

void TFormMorvane::CDS_TaxItemAfterPost(TDataSet*) {
    Show(FWork->Apply());
}

void TFormMorvane::CDS_TaxItemAfterDelete(TDataSet*) {
    Show(FWork->Apply());
}

bool TFormMorvane::CloseQuery() {
    if (!CDS_TaxItem || !CDS_TaxItem->Active()) return true;
    // What is typed reaches the record when the edits hand it over.
    if (CDS_TaxItem->State() == dsEdit || CDS_TaxItem->State() == dsInsert)
        CDS_TaxItem->UpdateRecord();
    const QString question = FWork->CloseQuestion();
    return question.isEmpty() ||
           MessageDlg(question, mtWarning, TMsgDlgButtons(mbOK) | mbCancel, 0, mbCancel) == mrOk;
}

void TFormMorvane::CDS_TaxItemAfterCancel(TDataSet*) {
    // The edit just cancelled was the clerk's typing; the changes that wait to be
    // written are work of their own, dropped only when the clerk says so.
    const QString question = FWork->DiscardQuestion();
    if (question.isEmpty()) return;
    if (MessageDlg(question, mtConfirmation, TMsgDlgButtons(mbOK) | mbCancel, 0, mbCancel) != mrOk)
        Show(FWork->KeepWaiting());
    else
        Show(FWork->Discard());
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
    // Nothing set up yet: asked once, instead of an error nobody started from a menu reads.
    InstallWindowPasswords();
    if (NeedsFirstStart() && !FirstStartDlg()) return EXIT_SUCCESS;
    OfferToMovePassword(QString::fromLatin1(kWindowConnection));
    try {
        App.CreateForm(FormMorvane);
    } catch (...) {
        App.HandleException();
        return TApplication::ExitStatus(EXIT_FAILURE);
    }
    return App.Run();
}

void TFormMorvane::NameControlsForAssistiveTools() {
    // A screen reader announces a control by its accessible name. A toolbar button's is
    // its caption without the function key (the key is the shortcut, not the name), with
    // its hint as the description ("short|long": the long part). An edit's is its
    // field's label: the labels beside the edits name a group (one for a code, a name
    // and a percentage), which says nothing about the edit alone.
    for (int i = 0; i < ComponentCount(); ++i) {
        if (auto* button = qobject_cast<TSpeedButton*>(Components(i))) {
            button->Widget()->setAccessibleName(ButtonWord(button));
            button->Widget()->setAccessibleDescription(
                button->Hint().section(QLatin1Char('|'), -1));
        } else if (auto* edit = qobject_cast<TDBEdit*>(Components(i))) {
            const TField* field =
                edit->Field() ? edit->Field() : CDS_TaxItem->FindField(edit->DataField());
            if (!field) continue;
            edit->EditWidget()->setAccessibleName(field->DisplayLabel());
            if (edit->Widget() != edit->EditWidget())
                edit->Widget()->setAccessibleName(field->DisplayLabel());
        }
    }
}
