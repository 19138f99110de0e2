#pragma once
// Answering message boxes in tests: every box the program shows while a recorder lives
// is answered at once, never left to block, and kept for the test to look at.

#include "platform/controls/Dialogs.h"

#include <QStringList>

#include <functional>
#include <vector>

struct TShownBox {
    QString Msg;
    TMsgDlgType Type;
    TMsgDlgButtons Buttons;
    int HelpCtx;
};

// Answers every message box with Answer while it lives, and keeps what was shown.
// WhileShown, when set, runs while a box is open, before it is answered: what the
// user or the program does meanwhile.
class TRecordedDialogs {
public:
    explicit TRecordedDialogs(TModalResult Answer = mrOk) : FAnswer(Answer) {
        FPrevious = SetMessageDlgHandler(
            [this](const QString& Msg, TMsgDlgType T, TMsgDlgButtons B, int H) {
                shown.push_back({Msg, T, B, H});
                if (WhileShown) WhileShown();
                return FAnswer;
            });
    }
    ~TRecordedDialogs() { SetMessageDlgHandler(FPrevious); }
    TRecordedDialogs(const TRecordedDialogs&) = delete;
    TRecordedDialogs& operator=(const TRecordedDialogs&) = delete;

    void SetAnswer(TModalResult Answer) { FAnswer = Answer; }
    // The texts shown, all of them or those of one type.
    QStringList Messages() const {
        QStringList out;
        for (const TShownBox& s : shown)
            out << s.Msg;
        return out;
    }
    QStringList Messages(TMsgDlgType Type) const {
        QStringList out;
        for (const TShownBox& s : shown)
            if (s.Type == Type) out << s.Msg;
        return out;
    }

    std::vector<TShownBox> shown;
    std::function<void()> WhileShown;

private:
    TModalResult FAnswer;
    TMessageDlgHandler FPrevious;
};
