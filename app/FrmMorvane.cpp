#include "app/FrmMorvane.h"

#include "app/ConflictDialog.h"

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
#include "platform/data/TDataSetProvider.h"
#include "platform/data/TDataSource.h"
#include "platform/data/TField.h"
#include "platform/data/TSQLConnection.h"
#include "platform/data/TSQLDataSet.h"

#include <QTime>

#include <cstdlib>
#include <stdexcept>

TFormMorvane* FormMorvane = nullptr;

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
    // The bottom panel carries the status line, read from the left.
    Panel2->SetAlignment(TPanel::taLeftJustify);
}

TFormMorvane::~TFormMorvane() {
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
    // Each round either writes everything or meets one refusal; a user who keeps
    // resolving conflicts with a busy third user gets the dialog again each time.
    for (;;) {
        try {
            CDS_TaxItem->ApplyUpdates(0);
            ShowStatus(tr("Saved %1").arg(QTime::currentTime().toString(QStringLiteral("HH:mm"))));
            return;
        } catch (const EApplyError& e) {
            if (e.kind == db::DbError::Kind::Conflict) {
                if (ResolveConflict(e)) continue;
                ShowPendingStatus(tr("another user changed the same category"));
                return;
            }
            QString message = e.message();
            if (e.kind == db::DbError::Kind::Constraint) {
                const QString holder = DuplicateCodeMessage(e);
                if (!holder.isEmpty()) {
                    message = holder + u'\n' + message;
                    CDS_TaxItemTAX_ITEM_NO->FocusControl();
                }
            }
            switch (e.kind) {
            case db::DbError::Kind::Lost:
            case db::DbError::Kind::Unreachable:
                ShowPendingStatus(tr("no connection to the database"));
                break;
            case db::DbError::Kind::Cancelled:
                ShowPendingStatus(tr("the wait for the database server was cancelled"));
                break;
            default:
                ShowPendingStatus(tr("the database refused a change"));
            }
            message += u'\n';
            if (db::DbError::Unreached(e.kind))
                message += tr("These changes are kept in this window only. To send them again "
                              "once the database answers, click 修改 and then 儲存; to discard "
                              "them, click 修改 and then 還原.");
            else
                message += tr("These changes are kept in this window only. To discard them, "
                              "click 修改 and then 還原.");
            throw EApplyError(e.kind, message, e.RefusedRow, e.Refused, e.Reason, e.Unwritten);
        }
    }
}

bool TFormMorvane::ResolveConflict(const EApplyError& Refusal) {
    TRowConflict conflict = CDS_TaxItem->ReadConflict(Refusal);
    // Deleting what another user deleted already: done, nothing to ask.
    if (conflict.Gone && conflict.Mine.Kind == TUpdateKind::ukDelete) {
        CDS_TaxItem->Resolve(conflict, TConflictAnswer::TakeTheirs);
        return true;
    }
    TConflictView view;
    view.Conflict = &conflict;
    view.Code = CDS_TaxItem
                    ->ValueText(0, conflict.Mine.OldValues.empty() ? conflict.MineAt(0)
                                                                   : conflict.Mine.OldValues[0])
                    .trimmed();
    for (int f = 0; f < CDS_TaxItem->FieldCount(); ++f) {
        const auto text = [&](const std::vector<db::Param>& Values) {
            return size_t(f) < Values.size() ? CDS_TaxItem->ValueText(f, Values[size_t(f)])
                                             : QString();
        };
        view.Labels << CDS_TaxItem->Fields(f)->DisplayLabel();
        view.Read << text(conflict.Mine.OldValues);
        view.Theirs << text(conflict.Theirs);
        view.Mine << CDS_TaxItem->ValueText(f, conflict.MineAt(f));
    }
    const TConflictAnswer answer = ConflictDlg(view);
    if (answer == TConflictAnswer::Later) return false;
    CDS_TaxItem->Resolve(conflict, answer);
    return true;
}

QString TFormMorvane::DuplicateCodeMessage(const EApplyError& Refusal) {
    if (Refusal.Refused.Kind == TUpdateKind::ukDelete || Refusal.Refused.NewValues.empty())
        return {};
    const db::Param& code = Refusal.Refused.NewValues[0];
    if (!Refusal.Refused.OldValues.empty() && SameParam(code, Refusal.Refused.OldValues[0]))
        return {}; // the code did not change: some other rule refused it
    try {
        const std::vector<db::Param> holder =
            DSP_TaxItem->ReadRow(CDS_TaxItem->ColumnNames(), 0, code);
        if (holder.empty()) return {};
        return tr("The code '%1' is already used by the category '%2'.")
            .arg(CDS_TaxItem->ValueText(0, code).trimmed(),
                 holder.size() > 1 ? CDS_TaxItem->ValueText(1, holder[1]).trimmed() : QString());
    } catch (const std::exception&) {
        return {}; // the refusal itself is what the user needs to hear about
    }
}

void TFormMorvane::ShowStatus(const QString& Text) {
    FStatus = Text;
    Panel2->SetCaption(Text);
}

void TFormMorvane::ShowPendingStatus(const QString& Why) {
    const int pending = CDS_TaxItem->ChangeCount();
    ShowStatus(pending == 0 ? QString() : tr("%n change(s) not saved: %1", "", pending).arg(Why));
}

void TFormMorvane::CDS_TaxItemAfterPost(TDataSet*) {
    ApplyPending();
}

void TFormMorvane::CDS_TaxItemAfterDelete(TDataSet*) {
    ApplyPending();
}

bool TFormMorvane::CloseQuery() {
    if (!CDS_TaxItem || !CDS_TaxItem->Active()) return true;
    const int pending = CDS_TaxItem->ChangeCount();
    // What is typed reaches the record when the edits hand it over.
    if (CDS_TaxItem->State() == dsEdit || CDS_TaxItem->State() == dsInsert)
        CDS_TaxItem->UpdateRecord();
    const bool typing = CDS_TaxItem->Modified();
    if (pending == 0 && !typing) return true;
    QString message;
    if (typing) message += tr("The category being edited has not been saved.") + u'\n';
    if (pending > 0)
        message +=
            tr("%n change(s) the database has not accepted will be lost.", "", pending) + u'\n';
    message += tr("Close the window anyway?");
    return MessageDlg(message, mtWarning, TMsgDlgButtons(mbOK) | mbCancel, 0) == mrOk;
}

void TFormMorvane::CDS_TaxItemAfterCancel(TDataSet*) {
    const bool hadPending = CDS_TaxItem->ChangeCount() > 0;
    CDS_TaxItem->CancelUpdates();
    if (hadPending) ShowStatus(tr("Unsaved changes discarded"));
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
        return EXIT_FAILURE;
    }
    return App.Run();
}
