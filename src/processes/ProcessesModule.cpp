/*
 * Hands the main window an opener for the process list, with callbacks that create the frame,
 * locate a record in it and save its grid layout on closing. The create callback makes the
 * designer a child of the frame, sets the captions and opens the lists before Initialize runs.
 */
#include "processes/ProcessesModule.h"

#include "core/SectionOpeners.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"
#include "platform/i18n/TranslateText.h"
#include "processes/TfmProcess.h"
#include "processes/TfrmProcessEdit.h"
#include "tasks/TdmTask.h"

#include <utility>

namespace vcrm {

void RegisterProcessesModule()
{
    static bool registered = false;
    // The exchange returns the old flag while setting it, so the first call goes on and a later
    // one leaves before a second opener is registered.
    if (std::exchange(registered, true))
        return;
    TSectionOpener opener;
    opener.button = QStringLiteral("bProcess");
    opener.create = [](QWidget* parent) {
        auto* frame = new TfmProcess(parent);
        frame->EditForm = new TfrmProcessEdit(frame);
        frame->AddCaption = TranslateText(QStringLiteral("msgAddProcess"));
        frame->EditCaption = TranslateText(QStringLiteral("msgEditProcess"));
        frame->CopyCaption = TranslateText(QStringLiteral("msgCopyProcess"));
        frame->DeleteConfirmText = TranslateText(QStringLiteral("msgDelProcess"));
        if (dmTask) {
            for (ClientDataSet* list : {&dmTask->cdProcess(), &dmTask->cdTaskType(), &dmTask->cdTaskResult()})
                if (!list->isActive())
                    list->open();
        }
        frame->Initialize(QStringLiteral("fmProcess\\grdData"));
        frame->UpdateButtons();
        return frame;
    };
    // The cast relies on the frame being the one the create callback returned.
    opener.locate = [](QWidget* frame, const TSectionRequest& request) {
        return LocateSectionRecord(dmTask ? &dmTask->cdProcess() : nullptr, nullptr, request.id,
                                   static_cast<TfmProcess*>(frame)->grdData());
    };
    opener.closing = [](QWidget* frame) { static_cast<TfmProcess*>(frame)->SaveLayout(); };
    RegisterSectionOpener(opener);
}

} // namespace vcrm
