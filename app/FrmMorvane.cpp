#include "app/FrmMorvane.h"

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
    try {
        CDS_TaxItem->ApplyUpdates(0);
    } catch (const EApplyError& e) {
        throw EApplyError(e.kind,
                          e.message() + u'\n' +
                              tr("These changes are kept in this window only. To discard them, "
                                 "click 修改 and then 還原."),
                          e.Refused, e.Reason, e.Unwritten);
    }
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
    CDS_TaxItem->CancelUpdates();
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
