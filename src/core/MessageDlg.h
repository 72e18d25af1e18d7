#pragma once

#include <QString>

#include <functional>
#include <initializer_list>

namespace vcrm {

// The program's one message box. The numbers of the dialog types, the button
// bits and the modal results are fixed: every caller passes and tests them.
enum TMsgDlgType { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3, mtCustom = 4 };

enum TMsgDlgBtn {
    mbYes = 0, mbNo = 1, mbOK = 2, mbCancel = 3, mbAbort = 4, mbRetry = 5,
    mbIgnore = 6, mbAll = 7, mbNoToAll = 8, mbYesToAll = 9, mbHelp = 10
};
inline constexpr int kMsgDlgButtonCount = 11;

// A set of buttons: bit (1 << TMsgDlgBtn) for each one present.
using TMsgDlgButtons = unsigned;

constexpr TMsgDlgButtons msgButtons(std::initializer_list<TMsgDlgBtn> buttons)
{
    TMsgDlgButtons set = 0;
    for (TMsgDlgBtn b : buttons)
        set |= 1u << b;
    return set;
}
constexpr bool hasButton(TMsgDlgButtons set, TMsgDlgBtn button) { return (set >> button) & 1u; }

namespace MsgButtons {
inline constexpr TMsgDlgButtons OK = msgButtons({mbOK});
inline constexpr TMsgDlgButtons OKCancel = msgButtons({mbOK, mbCancel});
inline constexpr TMsgDlgButtons YesNo = msgButtons({mbYes, mbNo});
inline constexpr TMsgDlgButtons YesNoCancel = msgButtons({mbYes, mbNo, mbCancel});
inline constexpr TMsgDlgButtons AbortRetryIgnore = msgButtons({mbAbort, mbRetry, mbIgnore});
} // namespace MsgButtons

// Per button kind: component name ("Yes"), source caption ("&Yes") and modal
// result (Help has none: it shows help instead).
QString msgDlgButtonName(TMsgDlgBtn button);
QString msgDlgButtonCaption(TMsgDlgBtn button);
int msgDlgModalResult(TMsgDlgBtn button);
// The caption of a dialog type ("Warning"...); empty for the custom type,
// which takes the application's title.
QString msgDlgTypeCaption(TMsgDlgType type);

// The default button: the given one when it is in the set, else OK if present,
// else Yes if present, else Retry (which may itself be absent: then no button
// is the default).
TMsgDlgBtn msgDlgDefaultButton(TMsgDlgButtons buttons, TMsgDlgBtn given);
// The button that answers Escape: Cancel if present, else No if present, else
// OK (absent too: then Escape does nothing).
TMsgDlgBtn msgDlgCancelButton(TMsgDlgButtons buttons);

// Shows the box modally over the active window and returns the modal result
// of the pressed button, or 0 when the box was closed otherwise. The text is
// shown as it stands (callers translate it). Callable from anywhere on the
// main thread.
int ShowMessageDlg(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext,
                   TMsgDlgBtn defaultButton = mbOK);

// What the Help button does with the box's help context; the main window
// installs the program's help viewer here.
void setMessageDlgHelpHandler(std::function<void(int helpContext)> handler);
void showMessageDlgHelp(int helpContext);

} // namespace vcrm
