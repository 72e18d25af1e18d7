// The call tab, the dial panel and the two dialogs, made for the call
// processor on the main window's extra panel.
#include "callcentre/ICallViews.h"
#include "callcentre/TfmCallCenterDial.h"
#include "callcentre/TfmCallDetails.h"
#include "callcentre/TfrmCallCenterOptions.h"
#include "controls/ControlTypes.h"
#include "controls/TWebPageControl.h"
#include "controls/TWebTabSheet.h"
#include "core/services/IMainWindow.h"

namespace vcrm {

namespace {

// Gives null when there is no main window or it has no extra panel; the makers below pass that
// null on instead of creating a frame.
TWebTabSheet* newExtraSheet(const char* name)
{
    IMainWindow* window = MainWindow();
    TWebPageControl* pages = window ? window->ExtraPageControl() : nullptr;
    if (!pages)
        return nullptr;
    auto* sheet = new TWebTabSheet(pages);
    sheet->setObjectName(QString::fromLatin1(name));
    return sheet;
}

QWidget* dialogParent()
{
    return MainWindow() ? MainWindow()->Window() : nullptr;
}

} // namespace

// Must run before the call-centre commands are used, since they test these makers and report a
// function as unavailable when its maker is empty.
void RegisterCallCentreViews()
{
    TCallViewMakers makers;
    makers.CallDetails = []() -> ICallDetailsFrame* {
        TWebTabSheet* sheet = newExtraSheet("tsCallDetails");
        return sheet ? new TfmCallDetails(sheet) : nullptr;
    };
    makers.Dial = []() -> ICallCenterDial* {
        TWebTabSheet* sheet = newExtraSheet("tsCallCenterDial");
        return sheet ? new TfmCallCenterDial(sheet) : nullptr;
    };
    // The dialog lives only for this call, and any result but OK gives false.
    makers.Options = [](int PageIndex) {
        TfrmCallCenterOptions dialog(dialogParent());
        dialog.SetPage(PageIndex);
        return dialog.ShowModal() == ModalResult::mrOk;
    };
    makers.SelectOperator = [] {
        TfrmCallCenterOperators dialog(dialogParent());
        // The id is read while the dialog still exists; -1 stands for no choice.
        return dialog.ShowModal() == ModalResult::mrOk ? dialog.GetSelectedID() : -1;
    };
    // The whole set is replaced at once, so all four makers are filled in first.
    SetCallViewMakers(std::move(makers));
}

} // namespace vcrm
