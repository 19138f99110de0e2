/*
 * Asks the user a question and turns the answer into a TModalResult. MessageDlg sends each call to
 * the installed handler or, when none is set, to DefaultMessageDlg, which builds a QMessageBox
 * from the kButtons table and looks up the clicked button. The handler is the only state shared
 * between calls.
 */
#include "platform/controls/Dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <utility>

namespace Dialogs {

namespace {

// Built on first use, so a handler can be installed even during static initialisation. The
// reference lets SetMessageDlgHandler replace the stored handler in place.
TMessageDlgHandler& CurrentHandler() {
    static TMessageDlgHandler handler;
    return handler;
}

struct ButtonInfo {
    TMsgDlgBtn button;
    QMessageBox::StandardButton standard;
    TModalResult result;
};

constexpr ButtonInfo kButtons[] = {
    {mbYes, QMessageBox::Yes, mrYes},
    {mbNo, QMessageBox::No, mrNo},
    {mbOK, QMessageBox::Ok, mrOk},
    {mbCancel, QMessageBox::Cancel, mrCancel},
    {mbAbort, QMessageBox::Abort, mrAbort},
    {mbRetry, QMessageBox::Retry, mrRetry},
    {mbIgnore, QMessageBox::Ignore, mrIgnore},
    {mbAll, QMessageBox::YesToAll, mrAll},
    {mbNoToAll, QMessageBox::NoToAll, mrNoToAll},
    {mbYesToAll, QMessageBox::YesToAll, mrYesToAll},
    {mbHelp, QMessageBox::Help, mrNone},
};

// The answer when the box ends without a click on one of its buttons, as when TApplication rejects
// an open dialog on a termination signal. The order matters: Yes, No and Cancel together give
// mrCancel, Yes and No give mrNo.
TModalResult EscapeResult(TMsgDlgButtons Buttons) {
    if (Buttons.testFlag(mbCancel)) return mrCancel;
    if (Buttons.testFlag(mbNo)) return mrNo;
    if (Buttons.testFlag(mbOK)) return mrOk;
    return mrCancel;
}

} // namespace

TModalResult DefaultMessageDlg(const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                               int /*HelpCtx: there is no help system*/, TMsgDlgBtn Default) {
    QMessageBox box;
    switch (DlgType) {
    case mtWarning:
        box.setIcon(QMessageBox::Warning);
        box.setWindowTitle(QObject::tr("Warning"));
        break;
    case mtError:
        box.setIcon(QMessageBox::Critical);
        box.setWindowTitle(QObject::tr("Error"));
        break;
    case mtInformation:
        box.setIcon(QMessageBox::Information);
        box.setWindowTitle(QObject::tr("Information"));
        break;
    case mtConfirmation:
        box.setIcon(QMessageBox::Question);
        box.setWindowTitle(QObject::tr("Confirm"));
        break;
    case mtCustom:
        box.setIcon(QMessageBox::NoIcon);
        box.setWindowTitle(QApplication::applicationDisplayName());
        break;
    }
    box.setText(Msg);
    // Without this the loop below would add no button; EscapeResult then sees mbOK as well and
    // answers mrOk.
    if (!Buttons) Buttons = mbOK;
    std::vector<std::pair<QAbstractButton*, TModalResult>> map;
    for (const ButtonInfo& b : kButtons) {
        if (!Buttons.testFlag(b.button) || b.button == mbHelp) continue;
        // mbAll and mbYesToAll share a Qt standard button; the second gets a plain one.
        QAbstractButton* button = nullptr;
        if (b.button == mbAll)
            button = box.addButton(QObject::tr("All"), QMessageBox::AcceptRole);
        else
            button = box.addButton(b.standard);
        // A Default of 0 matches no row, which leaves the choice to QMessageBox.
        if (b.button == Default) {
            if (auto* push = qobject_cast<QPushButton*>(button)) box.setDefaultButton(push);
        }
        // Answers are matched by button pointer, because the "All" button has no standard button
        // value that exec() could return for it.
        map.emplace_back(button, b.result);
    }
    box.exec();
    for (const auto& [button, result] : map)
        if (box.clickedButton() == button) return result;
    return EscapeResult(Buttons);
}

TModalResult MessageDlg(const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                        int HelpCtx, TMsgDlgBtn Default) {
    // A copy: the handler may replace itself while it runs.
    TMessageDlgHandler handler = CurrentHandler();
    // The handler's signature has no Default, so only the standard box learns which button was
    // preferred.
    if (handler) return handler(Msg, DlgType, Buttons, HelpCtx);
    return DefaultMessageDlg(Msg, DlgType, Buttons, HelpCtx, Default);
}

TMessageDlgHandler SetMessageDlgHandler(TMessageDlgHandler Handler) {
    return std::exchange(CurrentHandler(), std::move(Handler));
}

} // namespace Dialogs
