#pragma once
// Shared by the button kit's tests: a form-like owner with a shown panel for the
// buttons, an in-memory client dataset of tax categories and its data source; and a
// dialog handler that answers every message box at once and records it.

#include "dbbuttons/DBSBtn.h"
#include "platform/classes/TComponent.h"
#include "platform/controls/Dialogs.h"
#include "platform/controls/TPanel.h"
#include "platform/controls/TTimer.h"
#include "platform/data/TClientDataSet.h"
#include "platform/data/TDataSource.h"
#include "platform/data/TField.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStringList>
#include <QTest>

#include <memory>
#include <vector>

// A form-like owner: CDS (fields CODE size 10, NAME size 30) with rows "R1".."Rn",
// current on the first; DS on it; Panel, shown, for the buttons.
struct TButtonBench {
    std::unique_ptr<TComponent> owner = std::make_unique<TComponent>();
    TPanel* panel = nullptr;
    TClientDataSet* cds = nullptr;
    TStringField* code = nullptr;
    TStringField* name = nullptr;
    TDataSource* ds = nullptr;

    explicit TButtonBench(int Rows = 5) {
        panel = new TPanel(owner.get());
        panel->SetName(QStringLiteral("Panel"));
        panel->SetBounds(0, 0, 400, 40);
        cds = new TClientDataSet(owner.get());
        cds->SetName(QStringLiteral("CDS"));
        code = AddField(QStringLiteral("CODE"), 10);
        name = AddField(QStringLiteral("NAME"), 30);
        ds = new TDataSource(owner.get());
        ds->SetName(QStringLiteral("DS"));
        ds->SetDataSet(cds);
        cds->CreateDataSet();
        for (int i = 1; i <= Rows; ++i)
            cds->AppendRecord({QStringLiteral("R%1").arg(i), QStringLiteral("Name %1").arg(i)});
        cds->MergeChangeLog();
        cds->First();
        panel->Widget()->show();
        // Painting (which pauses a held button's repetition) needs an exposed window.
        if (!QTest::qWaitForWindowExposed(panel->Widget())) qWarning("the panel was not exposed");
    }

    TStringField* AddField(const QString& FieldName, int Size) {
        auto* f = new TStringField(owner.get());
        f->SetName(QStringLiteral("CDS") + FieldName);
        f->SetFieldName(FieldName);
        f->SetSize(Size);
        f->SetDataSet(cds);
        return f;
    }

    // A button of that type on the panel, linked to DS unless Linked is false.
    TDBSpeedButton* Button(TDBButtonType Type, bool Linked = true) {
        auto* b = new TDBSpeedButton(owner.get());
        b->SetBounds(panel->ControlCount() * 30, 0, 25, 25);
        b->SetParent(panel);
        b->SetDataButtonType(Type);
        if (Linked) b->SetDataSource(ds);
        return b;
    }

    QString Code() const { return code->AsString(); }
};

// The repeat timer a button owns while its mouse button is held; nullptr when none.
inline TTimer* RepeatTimerOf(TComponent* Button) {
    for (int i = 0; i < Button->ComponentCount(); ++i)
        if (auto* t = qobject_cast<TTimer*>(Button->Components(i))) return t;
    return nullptr;
}

// Frees objects whose deletion was deferred (a timer freed from its own handler).
inline void ProcessDeferredDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A mouse move with buttons held: QTest's own moves carry no buttons.
inline void MoveHeld(QWidget* W, QPoint P, Qt::MouseButtons Buttons = Qt::LeftButton) {
    QMouseEvent e(QEvent::MouseMove, QPointF(P), W->mapToGlobal(QPointF(P)), Qt::NoButton, Buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(W, &e);
}

struct TShownBox {
    QString Msg;
    TMsgDlgType Type;
    TMsgDlgButtons Buttons;
    int HelpCtx;
};

// Answers every message box with Answer while it lives, and keeps what was shown.
class TRecordedDialogs {
public:
    explicit TRecordedDialogs(TModalResult Answer = mrOk) : FAnswer(Answer) {
        FPrevious = SetMessageDlgHandler([this](const QString& Msg, TMsgDlgType T, TMsgDlgButtons B, int H) {
            shown.push_back({Msg, T, B, H});
            return FAnswer;
        });
    }
    ~TRecordedDialogs() { SetMessageDlgHandler(FPrevious); }
    TRecordedDialogs(const TRecordedDialogs&) = delete;
    TRecordedDialogs& operator=(const TRecordedDialogs&) = delete;

    void SetAnswer(TModalResult Answer) { FAnswer = Answer; }
    QStringList Messages(TMsgDlgType Type) const {
        QStringList out;
        for (const TShownBox& s : shown)
            if (s.Type == Type) out << s.Msg;
        return out;
    }

    std::vector<TShownBox> shown;

private:
    TModalResult FAnswer;
    TMessageDlgHandler FPrevious;
};
