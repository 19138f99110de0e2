// Fuzz target for the button kit on a live dataset.
//
// Each input is a sequence of operations on one in-memory client dataset (no
// provider, no database), its data source, an edit on the CODE field, a button of
// every type, and two menu items: dataset calls, clicks through a button (in code,
// by the mouse, through a linked menu item), typing, freeing buttons and menu items,
// linking and unlinking items, switching a button's automatic enabling, closing and
// opening the dataset, applying and cancelling the change log. Every click answers
// its question through the dialog handler.
//
// After every operation the kit and the dataset must agree with a small model of
// what must hold: the number of rows, the current row, the state, the begin/end-of-
// data flags after a move, and every live button's (and its menu item's) enabled
// state as the enabling rule written out below gives it. A disagreement, a sanitizer
// report or an escaping failure other than the data layer's own refusals is a finding.

#include "dbbuttons/DBSBtn.h"
#include "dbbuttons/DRefresh.h"
#include "platform/controls/Dialogs.h"
#include "platform/controls/TDBEdit.h"
#include "platform/controls/TMenuItem.h"
#include "platform/controls/TPanel.h"
#include "platform/data/TClientDataSet.h"
#include "platform/data/TDataSource.h"
#include "platform/data/TField.h"

#include <QApplication>
#include <QMouseEvent>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

[[noreturn]] void Finding(const char* What, const QString& Detail) {
    std::fprintf(stderr, "FINDING: %s\n%s\n", What, Detail.toUtf8().constData());
    std::abort();
}

// The input, read a byte at a time; zeros once it is used up.
class TBytes {
public:
    TBytes(const uint8_t* Data, size_t Size) : FData(Data), FSize(Size) {}
    bool More() const { return FPos < FSize; }
    int Next(int Below) { return More() ? FData[FPos++] % Below : 0; }

private:
    const uint8_t* FData;
    size_t FSize;
    size_t FPos = 0;
};

// What must hold, kept beside the dataset and moved by the actions that ran.
struct TModel {
    bool Active = true;
    int Rows = 0;
    int Cur = -1; // 0-based; -1 with no rows
    TDataSetState State = dsBrowse;
    bool Modified = false;
    int InsertAt = 0;
    int SavedCur = -1;
    bool CurKnown = true;   // false once a cancel returns to a row the model never saw
    bool FlagsKnown = true; // Bof and Eof below are what the dataset must show
    bool Bof = true, Eof = true;

    void Sync(const TDataSet* D) {
        Active = D->Active();
        Rows = D->RecordCount();
        Cur = D->RecNo() - 1;
        State = D->State();
        Bof = D->Bof();
        Eof = D->Eof();
        Modified = D->Modified();
        FlagsKnown = true;
        CurKnown = true;
        // An insert seen only now (typing into an empty dataset starts one) is posted
        // where it stands; where a cancel would return to is unknown.
        InsertAt = Cur;
        SavedCur = -2;
    }

    // Leaving an edit before a move: post when something changed, else cancel.
    void CheckBrowseMode() {
        if (State == dsBrowse) return;
        if (Modified)
            Post();
        else
            Cancel();
    }
    void Post() {
        if (State == dsInsert) {
            ++Rows;
            Cur = InsertAt;
        }
        State = dsBrowse;
        Modified = false;
        FlagsKnown = false;
    }
    void Cancel() {
        if (State == dsInsert) {
            Cur = SavedCur;
            CurKnown = SavedCur != -2;
        }
        State = dsBrowse;
        Modified = false;
        FlagsKnown = false;
    }
    // At is known when it does not depend on an unknown current row (appending).
    void StartInsert(int At, bool AtKnown) {
        SavedCur = CurKnown ? Cur : -2;
        CurKnown = AtKnown;
        InsertAt = At;
        Cur = At;
        State = dsInsert;
        Modified = false;
        FlagsKnown = false;
    }
    void Move(TDBButtonType Type) {
        CheckBrowseMode();
        if (!CurKnown && (Type == nbNext || Type == nbPrior)) return Unknown();
        CurKnown = true;
        FlagsKnown = true;
        if (Rows == 0) {
            Cur = -1;
            Bof = Eof = true;
            return;
        }
        switch (Type) {
        case nbFirst:
            Cur = 0, Bof = true, Eof = false;
            break;
        case nbLast:
            Cur = Rows - 1, Bof = false, Eof = true;
            break;
        case nbNext:
            if (Cur >= Rows - 1)
                Bof = false, Eof = true;
            else
                ++Cur, Bof = Eof = false;
            break;
        default: // nbPrior
            if (Cur <= 0)
                Bof = true, Eof = false;
            else
                --Cur, Bof = Eof = false;
            break;
        }
    }
    void Unknown() {
        CurKnown = false;
        FlagsKnown = false;
    }
    // The action of a button of Type that ran to its end.
    void Apply(TDBButtonType Type) {
        switch (Type) {
        case nbFirst:
        case nbPrior:
        case nbNext:
        case nbLast:
            return Move(Type);
        case nbInsert:
            CheckBrowseMode(); // before the place is taken
            return StartInsert(std::max(Cur, 0), CurKnown);
        case nbAppend:
            CheckBrowseMode();
            return StartInsert(Rows, true);
        case nbEdit:
            if (State != dsBrowse) return;
            if (Rows == 0) return StartInsert(0, true);
            State = dsEdit;
            Modified = false;
            return;
        case nbPost:
            if (State != dsBrowse) Post();
            return;
        case nbCancel:
            if (State != dsBrowse) Cancel();
            return;
        case nbDelete:
            if (State == dsInsert) return Cancel();
            --Rows;
            Cur = std::min(Cur, Rows - 1);
            State = dsBrowse;
            Modified = false;
            FlagsKnown = false;
            return;
        case nbRefresh: // leaves an edit first; no provider: the rows stay as they are
            CheckBrowseMode();
            return;
        case nbCustom:
            return;
        }
    }
};

// Whether a live button of Type must be enabled on the open dataset D: the rule as
// the toolbar's user knows it, written out here rather than read from the kit's
// tables (a wrong table must not pass).
//  - First and Prior are off at the begin of data, Next and Last at its end, all
//    four on an empty dataset and while a row is edited or inserted;
//  - New (insert, append) is off on a read-only dataset and while editing; Delete and
//    Edit also on an empty one;
//  - Save and Cancel are on exactly while a row is edited or inserted;
//  - Refresh is off while editing; a custom button is always on.
bool ExpectedOn(TDBButtonType Type, const TDataSet* D) {
    const bool Bof = D->Bof(), Eof = D->Eof();
    const bool Empty = Bof && Eof;
    const bool ReadOnly = !D->CanModify();
    const bool Editing = D->State() == dsEdit || D->State() == dsInsert;
    switch (Type) {
    case nbCustom:
        return true;
    case nbFirst:
    case nbPrior:
        return !Bof && !Empty && !Editing;
    case nbNext:
    case nbLast:
        return !Eof && !Empty && !Editing;
    case nbInsert:
    case nbAppend:
        return !ReadOnly && !Editing;
    case nbDelete:
    case nbEdit:
        return !ReadOnly && !Empty && !Editing;
    case nbPost:
    case nbCancel:
        return Editing;
    case nbRefresh:
        return !Editing;
    }
    Finding("a button type the oracle does not know", QString::number(int(Type)));
}

struct TBench {
    std::unique_ptr<TComponent> Owner = std::make_unique<TComponent>();
    TClientDataSet* Cds = new TClientDataSet(Owner.get());
    TStringField* Code = new TStringField(Owner.get());
    TDataSource* Ds = new TDataSource(Owner.get());
    TPanel* Panel = new TPanel(Owner.get());
    QPointer<TDBEdit> Edit;
    std::vector<QPointer<TDBSpeedButton>> Buttons;
    std::vector<QPointer<TMenuItem>> Items;
    // How many links each item has had. Buttons sharing an item each write their own
    // state into it, the last to change winning: only an item one button ever linked
    // has one state it must show.
    std::map<TMenuItem*, int> Links;
    std::vector<TDBButtonType> Ran; // actions that ran to their end, in order
    bool Failed = false;            // an action failed (it may have changed things first)
    TModalResult Answer = mrOk;

    explicit TBench(int Rows) {
        Code->SetFieldName(QStringLiteral("CODE"));
        Code->SetSize(10);
        Code->SetDataSet(Cds);
        Ds->SetDataSet(Cds);
        Cds->CreateDataSet();
        for (int i = 0; i < Rows; ++i)
            Cds->AppendRecord({QString::number(i)});
        Cds->MergeChangeLog();
        Cds->First();
        Panel->SetBounds(0, 0, 400, 30);
        Panel->Widget()->show();
        Edit = new TDBEdit(Owner.get());
        Edit->SetParent(Panel);
        Edit->SetDataSource(Ds);
        Edit->SetDataField(QStringLiteral("CODE"));
        for (int t = nbCustom; t <= nbRefresh; ++t) {
            auto* B = new TDBSpeedButton(Owner.get());
            B->SetBounds(30 + t * 25, 0, 25, 25);
            B->SetParent(Panel);
            B->SetDataButtonType(TDBButtonType(t));
            B->SetDataSource(Ds);
            B->OnAfterAction = [this, B](QObject*, bool& Error) {
                if (Error)
                    Failed = true;
                else
                    Ran.push_back(B->DataButtonType());
            };
            Buttons.push_back(B);
        }
        for (int i = 0; i < 2; ++i)
            Items.push_back(new TMenuItem(Owner.get()));
    }
};

void SendMouse(QWidget* W, QEvent::Type Type) {
    const QPointF P(5, 5);
    QMouseEvent E(Type, P, W->mapToGlobal(P), Qt::LeftButton,
                  Type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(W, &E);
}

void Check(TBench& B, const TModel& M, const QString& Trace) {
    const TClientDataSet* D = B.Cds;
    auto Fail = [&](const char* What, auto Expected, auto Actual) {
        Finding(What, QStringLiteral("expected %1, found %2\n").arg(Expected).arg(Actual) + Trace);
    };
    if (D->Active() != M.Active) Fail("active", M.Active, D->Active());
    for (const QPointer<TDBSpeedButton>& Btn : B.Buttons) {
        if (!Btn || !Btn->RuntimeEnabled()) continue;
        const bool Expected = M.Active && ExpectedOn(Btn->DataButtonType(), D);
        if (Btn->Enabled() != Expected) Fail("a button's enabled state", Expected, Btn->Enabled());
        if (TMenuItem* Item = Btn->MenuItem();
            Item && B.Links[Item] == 1 && Item->Enabled() != Expected)
            Fail("a menu item's enabled state", Expected, Item->Enabled());
    }
    if (!M.Active) return;
    if (D->State() != M.State) Fail("state", int(M.State), int(D->State()));
    if (D->RecordCount() != M.Rows) Fail("row count", M.Rows, D->RecordCount());
    if (M.CurKnown && D->RecNo() - 1 != M.Cur) Fail("current row", M.Cur, D->RecNo() - 1);
    if (M.FlagsKnown && (D->Bof() != M.Bof || D->Eof() != M.Eof))
        Fail("begin/end-of-data flags", int(M.Bof) * 2 + M.Eof, int(D->Bof()) * 2 + D->Eof());
    if (M.Rows == 0 && M.State == dsBrowse && !(D->Bof() && D->Eof()))
        Fail("flags of an empty dataset", 3, int(D->Bof()) * 2 + D->Eof());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: at exit Qt's own globals may already be gone.
    new QApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TBytes In(Data, Size);
    TBench B(In.Next(4));
    SetMessageDlgHandler([&B](const QString&, TMsgDlgType, TMsgDlgButtons, int) -> TModalResult {
        return B.Answer;
    });
    TModel M;
    M.Sync(B.Cds);
    QString Trace;
    int Ops = 0;
    while (In.More() && ++Ops <= 64) {
        const int Op = In.Next(12);
        const int Arg = In.Next(256);
        TDBSpeedButton* Btn = B.Buttons[size_t(Arg % B.Buttons.size())];
        TMenuItem* Item = B.Items[size_t(Arg % B.Items.size())];
        Trace += QStringLiteral("op %1 arg %2\n").arg(Op).arg(Arg);
        B.Ran.clear();
        B.Failed = false;
        bool Modelled = true; // the model can follow what this operation does
        try {
            switch (Op) {
            case 0: // a click in code; the question answered by Arg
                B.Answer = Arg & 1 ? mrOk : mrCancel;
                if (Btn) Btn->Click();
                break;
            case 1: // a mouse click
                if (Btn) {
                    SendMouse(Btn->Widget(), QEvent::MouseButtonPress);
                    if (Btn) SendMouse(Btn->Widget(), QEvent::MouseButtonRelease);
                }
                break;
            case 2: // a click on a menu item
                if (Item) Item->Click();
                break;
            case 3: // link or unlink a menu item
                if (Btn && !(Arg & 64) && Item && Btn->MenuItem() != Item) ++B.Links[Item];
                if (Btn) Btn->SetMenuItem(Arg & 64 ? nullptr : Item);
                break;
            case 4: // free a button
                delete Btn;
                break;
            case 5: // free a menu item
                B.Links.erase(Item);
                delete Item;
                break;
            case 6: // a button's automatic enabling off or on
                if (Btn) Btn->SetEnabled(Arg & 1);
                break;
            case 7: // typing into the edit
                if (B.Edit) B.Edit->SetText(QString::number(Arg % 100));
                Modelled = false;
                break;
            case 8: // apply (the rows stay) or cancel the change log
                if (Arg & 1) {
                    B.Cds->MergeChangeLog();
                } else {
                    B.Cds->CancelUpdates();
                    Modelled = false;
                }
                break;
            case 9: // close or open the dataset
                if (B.Cds->Active())
                    B.Cds->Close();
                else
                    B.Cds->Open();
                Modelled = false;
                break;
            case 10: // read-only on or off
                B.Cds->SetReadOnly(Arg & 1);
                B.Ds->DataSet()->Resync(); // which redisplays the edit's text too
                Modelled = false;
                break;
            case 11: // a refresh outside any button
                RefreshDataSet(B.Cds);
                M.Apply(nbRefresh);
                break;
            }
        } catch (const std::exception&) {
            // The data layer refusing an operation (an empty dataset to delete from,
            // a read-only one to edit) is no finding; the model follows the dataset.
            Modelled = false;
        }
        if (Modelled && !B.Failed)
            for (TDBButtonType T : B.Ran)
                M.Apply(T);
        else
            M.Sync(B.Cds);
        // Typed text reaches the record only when the edit is left (a post or a move).
        if (B.Edit && B.Edit->Modified()) M.Modified = true;
        Check(B, M, Trace);
        Trace += QStringLiteral("  -> rows %1 row %2 state %3\n")
                     .arg(B.Cds->RecordCount())
                     .arg(B.Cds->RecNo() - 1)
                     .arg(int(B.Cds->State()));
    }
    SetMessageDlgHandler(nullptr);
    return 0;
}
