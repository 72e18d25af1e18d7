/*
 * Swaps the process's call view makers for ones that build recording views, and puts the former
 * ones back on destruction.
 */
#include "RecordingCallViews.h"

namespace vcrm::test {

RecordingCallViews::RecordingCallViews()
    : m_previous(CallViewMakers())
{
    TCallViewMakers makers;
    makers.CallDetails = [this]() -> ICallDetailsFrame* {
        auto* frame = new RecordingCallFrame;
        // The handler is looked up when the call completes, so a test may set onComplete after the
        // frame was made.
        frame->onComplete = [this](RecordingCallFrame& f) {
            if (onComplete)
                onComplete(f);
        };
        frames.emplace_back(frame);
        return frame;
    };
    makers.Dial = [this]() -> ICallCenterDial* {
        m_dial = new RecordingDialPanel;
        ++m_dialsMade;
        return m_dial;
    };
    SetCallViewMakers(makers);
}

RecordingCallViews::~RecordingCallViews()
{
    SetCallViewMakers(m_previous);
    // A view that was already deleted has left its QPointer null, and deleting null does nothing.
    for (const auto& frame : frames)
        delete frame.data();
    delete m_dial.data();
}

RecordingCallFrame* RecordingCallViews::frameOf(int callId) const
{
    for (const auto& frame : frames)
        if (frame && frame->CallID() == callId)
            return frame;
    return nullptr;
}

} // namespace vcrm::test
