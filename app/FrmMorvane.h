#pragma once
// The program's one window: the tax categories in a grid on the left, the current
// category's fields on the right, the toolbar panel on top. Everything it shows is read
// from its stored description (:/forms/FrmMorvane.form); constructing it reads the
// description, which opens the database connection and fetches every category.
// Construction fails (and leaves nothing behind) when the description cannot be read or
// the database cannot be reached.
//
// Every posted or deleted category is applied to the database at once; a cancel throws
// away whatever is still pending. A refusal is reported naming the category it is about
// and every change held behind it; those stay pending until a cancel. Closing the window
// while a category is being edited writes nothing: freeing the form closes the client
// dataset without posting. Before closing with anything unsaved, the window asks, and
// keeping the window open is the answer Enter gives. Cancelling an edit while changes
// wait to be written asks before discarding them too.

#include "app/LiveUpdates.h"
#include "platform/controls/TForm.h"
#include "platform/data/TDataSet.h"

#include <memory>

class TPanel;
class TSpeedButton;
class TDBSpeedButton;
class TDBGrid;
class TSplitter;
class TLabel;
class TDBEdit;
class TSQLConnection;
class TSQLDataSet;
class TDataSetProvider;
class TClientDataSet;
class TStringField;
class TDataSource;
class TCategoryWork;
struct TWorkOutcome;

class TFormMorvane : public TForm {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TFormMorvane(TComponent* AOwner = nullptr);
    ~TFormMorvane() override;

    // The components of the stored description, bound by name once it is read.
    TPanel* Panel1 = nullptr;
    TPanel* Panel6 = nullptr;
    // The record toolbar on Panel6: nine data-aware buttons on DS_TaxItem, then the
    // close button. Their settings are all in the stored description.
    TDBSpeedButton* dbSBtnNew1 = nullptr;
    TDBSpeedButton* dbSBtnDelete1 = nullptr;
    TDBSpeedButton* dbSBtnEdit = nullptr;
    TDBSpeedButton* dbSBtnSave = nullptr;
    TDBSpeedButton* dbSBtnCancel = nullptr;
    TDBSpeedButton* dbSBtnFirst = nullptr;
    TDBSpeedButton* dbSBtnPrior = nullptr;
    TDBSpeedButton* dbSBtnNext = nullptr;
    TDBSpeedButton* dbSBtnLast = nullptr;
    TSpeedButton* SpeedButtonN = nullptr;
    TDBGrid* DBGrid1 = nullptr;
    TSplitter* Splitter1 = nullptr;
    TPanel* Panel3 = nullptr;
    TLabel* Label3 = nullptr;
    TLabel* Label4 = nullptr;
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* Label5 = nullptr;
    TLabel* Label6 = nullptr;
    TDBEdit* DBEdit7 = nullptr;
    TDBEdit* DBEdit8 = nullptr;
    TDBEdit* DBEdit1 = nullptr;
    TDBEdit* DBEdit2 = nullptr;
    TDBEdit* DBEdit3 = nullptr;
    TDBEdit* DBEdit4 = nullptr;
    TDBEdit* DBEdit5 = nullptr;
    TDBEdit* DBEdit6 = nullptr;
    TPanel* Panel2 = nullptr;
    TSQLConnection* SQLConnection1 = nullptr;
    TSQLDataSet* SQL_TaxItem = nullptr;
    TDataSetProvider* DSP_TaxItem = nullptr;
    TClientDataSet* CDS_TaxItem = nullptr;
    TStringField* CDS_TaxItemTAX_ITEM_NO = nullptr;
    TStringField* CDS_TaxItemTAX_ITEM_NAME = nullptr;
    TStringField* CDS_TaxItemTAX_ITEM_NO_A = nullptr;
    TStringField* CDS_TaxItemTAX_ITEM_NAME_A = nullptr;
    TStringField* CDS_TaxItemPER_A = nullptr;
    TStringField* CDS_TaxItemTAX_ITEM_NO_B = nullptr;
    TStringField* CDS_TaxItemTAX_ITEM_NAME_B = nullptr;
    TStringField* CDS_TaxItemPER_B = nullptr;
    TDataSource* DS_TaxItem = nullptr;

    // The close button's click: closes the window, which ends the program.
    Q_INVOKABLE void SpeedButtonNClick(QObject* Sender);
    // Applies the posted change to the database; the first refusal throws.
    Q_INVOKABLE void CDS_TaxItemAfterPost(TDataSet* DataSet);
    // Applies the deletion to the database, as after a post.
    Q_INVOKABLE void CDS_TaxItemAfterDelete(TDataSet* DataSet);
    // Throws away every change still pending, refused ones included.
    Q_INVOKABLE void CDS_TaxItemAfterCancel(TDataSet* DataSet);

    // Asks before closing when a change is not saved: one being typed, or ones the
    // database refused (and those held behind them).
    bool CloseQuery() override;

    // Where the current category is: "第 12 / 318 筆" (empty with no rows).
    QString PositionText() const;
    // Whether other users' saves show here as they happen (a server whose database
    // logs its changes).
    bool LiveUpdates() const;
    // Takes back this user's last saved change (Ctrl+Z, or the list's context menu):
    // written as any save is, so another user's change made since is asked about.
    // Repeatable, newest first. False when there is nothing to take back.
    bool TakeBackLastSave();
    int SavedChangesToTakeBack() const;
    // The clerk's work with the table: what this window binds and shows.
    TCategoryWork* Work() const { return FWork.get(); }
    // The find bar above the grid (Ctrl+F opens it).
    class TFindBar* FindBar() const {
        return FFindBar;
    }

    // The bottom panel's status line: what is not saved, why, and which categories wait
    // (a click on it lists them all); or when the last save went through and what else
    // happened (another user's version taken, a category found deleted).
    QString StatusText() const { return FStatus; }

protected:
    // Before the connection and the dataset complete their loading: the first read
    // also reads where the change log stands (one moment, for the live updates).
    void Loaded() override;

private:
    template <class T> void Bind(T*& Member, const char* Name);
    // Others' saves, prepared elsewhere: taken once no question waits for the clerk.
    void TakeOthers(TOthersSaved Saved);
    // Runs Step now, or once no question (a modal box) waits for the clerk's answer:
    // nothing changes under a question, and no wait box opens over it.
    void AfterQuestions(std::function<void()> Step);
    void RunAfterQuestions();
    // Shows what a step of the clerk's work did: the status line, the error box, the
    // focus on the code when the code was refused.
    void Show(const TWorkOutcome& Outcome);
    void ShowStatus(const QString& Text);
    // The marks of rows other users changed fade: the list is drawn again then.
    void MarksFade();
    // A toolbar button's caption as a message names it: without its function key.
    static QString ButtonWord(const TSpeedButton* Button);
    // Lists every change that waits (a click on the status line).
    void ListPending();
    // The keyboard: each toolbar button whose caption ends in a function key ("儲存F8")
    // answers that key, Ctrl+F opens the find bar, Ctrl+Home/End (Ctrl+PgUp/PgDn in an
    // edit) and Ctrl+Up/Down move as the first, last, prior and next buttons do; always
    // only as far as the button is enabled.
    void BindKeys();
    void PressButton(TSpeedButton* Button);
    void ShowFindBar(bool Show);
    void UpdatePosition();
    // Accessible names and descriptions of the toolbar buttons and the edits.
    void NameControlsForAssistiveTools();
    bool eventFilter(QObject* Watched, QEvent* Event) override;

    QString FStatus;
    TFindBar* FFindBar = nullptr;
    TPanel* FFindPanel = nullptr;
    class QLabel* FPosition = nullptr;
    std::unique_ptr<class TPositionLink> FPositionLink;
    std::unique_ptr<TCategoryWork> FWork;
    std::unique_ptr<TLiveUpdates> FLive;
    TLiveUpdates::TStartPoint FStartPoint; // the log as the first read saw it
    std::vector<std::function<void()>> FAfterQuestions;
};

// The main form once the application has created it.
extern TFormMorvane* FormMorvane;

// Makes every class the stored description names known to the reader.
void RegisterMorvaneClasses();

// The program after the application object exists: creates the main form and runs the
// event loop. A failure while the form is created is shown in the standard error box
// and ends the program with a non-zero status, without showing the window.
int RunMorvane(class TApplication& App);
