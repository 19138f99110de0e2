#pragma once
// Message boxes. Every message box of the program goes through MessageDlg, which calls
// one replaceable handler: by default a modal QMessageBox; tests install a handler that
// answers at once. Closing a box without choosing answers mrCancel (mrNo when the box
// has No but no Cancel, mrOk when it has only OK).

#include <QFlags>
#include <QObject>
#include <QString>

#include <functional>

namespace Dialogs {
Q_NAMESPACE

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
Q_ENUM_NS(TMsgDlgType)

enum TMsgDlgBtn {
    mbYes = 0x001,
    mbNo = 0x002,
    mbOK = 0x004,
    mbCancel = 0x008,
    mbAbort = 0x010,
    mbRetry = 0x020,
    mbIgnore = 0x040,
    mbAll = 0x080,
    mbNoToAll = 0x100,
    mbYesToAll = 0x200,
    mbHelp = 0x400,
};
Q_DECLARE_FLAGS(TMsgDlgButtons, TMsgDlgBtn)
Q_FLAG_NS(TMsgDlgButtons)

enum TModalResult {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
};
Q_ENUM_NS(TModalResult)

using TMessageDlgHandler = std::function<TModalResult(const QString& Msg, TMsgDlgType DlgType,
                                                      TMsgDlgButtons Buttons, int HelpCtx)>;

// Shows Msg with the icon of DlgType and the given buttons; returns the answer. Default
// is the button Enter presses (one of Buttons); without one, the box picks its own
// (OK or Yes). A question whose hasty answer loses work names the safe one.
TModalResult MessageDlg(const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                        int HelpCtx, TMsgDlgBtn Default = TMsgDlgBtn(0));
// Installs Handler for every later MessageDlg and returns the one it replaces. An
// empty handler restores the standard message box.
TMessageDlgHandler SetMessageDlgHandler(TMessageDlgHandler Handler);
// The standard message box itself.
TModalResult DefaultMessageDlg(const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                               int HelpCtx, TMsgDlgBtn Default = TMsgDlgBtn(0));

} // namespace Dialogs

Q_DECLARE_OPERATORS_FOR_FLAGS(Dialogs::TMsgDlgButtons)

using Dialogs::MessageDlg;
using Dialogs::SetMessageDlgHandler;
using Dialogs::TMessageDlgHandler;
using Dialogs::TModalResult;
using Dialogs::TMsgDlgBtn;
using Dialogs::TMsgDlgButtons;
using Dialogs::TMsgDlgType;
using namespace Dialogs; // the value names (mbOK, mtError, mrYes, ...) read as in the forms
