/*
 * Holds the data and the choices behind the message box. One table gives each button its name,
 * caption and modal result, and it is indexed directly by TMsgDlgBtn, so its rows must stay in the
 * order of that enum. Other functions pick the default and Escape buttons from a set, and a single
 * shared handler answers requests for help.
 */
#include "core/MessageDlg.h"

#include "controls/ControlTypes.h"

namespace vcrm {

namespace {

struct ButtonInfo
{
    const char* name;
    const char* caption;
    int modalResult;
};

// In the order the buttons appear, left to right.
constexpr ButtonInfo kButtons[kMsgDlgButtonCount] = {
    {"Yes", "&Yes", ModalResult::mrYes},
    {"No", "&No", ModalResult::mrNo},
    {"OK", "OK", ModalResult::mrOk},
    {"Cancel", "Cancel", ModalResult::mrCancel},
    {"Abort", "&Abort", ModalResult::mrAbort},
    {"Retry", "&Retry", ModalResult::mrRetry},
    {"Ignore", "&Ignore", ModalResult::mrIgnore},
    {"All", "&All", ModalResult::mrAll},
    {"NoToAll", "N&o to All", ModalResult::mrNoToAll},
    {"YesToAll", "Yes to &All", ModalResult::mrYesToAll},
    {"Help", "&Help", ModalResult::mrNone},
};

std::function<void(int)>& helpHandler()
{
    static std::function<void(int)> handler;
    return handler;
}

} // namespace

QString msgDlgButtonName(TMsgDlgBtn button)
{
    return QString::fromLatin1(kButtons[button].name);
}

QString msgDlgButtonCaption(TMsgDlgBtn button)
{
    return QString::fromLatin1(kButtons[button].caption);
}

int msgDlgModalResult(TMsgDlgBtn button)
{
    return kButtons[button].modalResult;
}

QString msgDlgTypeCaption(TMsgDlgType type)
{
    switch (type) {
    case mtWarning: return QStringLiteral("Warning");
    case mtError: return QStringLiteral("Error");
    case mtInformation: return QStringLiteral("Information");
    case mtConfirmation: return QStringLiteral("Confirm");
    case mtCustom: break;
    }
    return QString();
}

// For {Yes, No} with mbOK given, OK is missing and Yes is chosen; {Abort, Retry, Ignore} ends at
// Retry.
TMsgDlgBtn msgDlgDefaultButton(TMsgDlgButtons buttons, TMsgDlgBtn given)
{
    if (hasButton(buttons, given))
        return given;
    if (hasButton(buttons, mbOK))
        return mbOK;
    if (hasButton(buttons, mbYes))
        return mbYes;
    return mbRetry;
}

// For {Abort, Retry, Ignore} this gives mbOK, which the set lacks, so the result has to be checked
// against the set.
TMsgDlgBtn msgDlgCancelButton(TMsgDlgButtons buttons)
{
    if (hasButton(buttons, mbCancel))
        return mbCancel;
    if (hasButton(buttons, mbNo))
        return mbNo;
    return mbOK;
}

void setMessageDlgHelpHandler(std::function<void(int)> handler)
{
    helpHandler() = std::move(handler);
}

void showMessageDlgHelp(int helpContext)
{
    // Calling an empty std::function would throw, so without a handler the request is ignored.
    if (helpHandler())
        helpHandler()(helpContext);
}

} // namespace vcrm
