#pragma once

#include "framework/TfmStageGantt.h"

namespace vcrm {

// The Gantt page of the Marketing section: the stage Gantt page over the
// stages of the campaigns (cm_EventStageInEvent), edited in the page's own
// stage dialog under the campaigns' rights.
class TfmMarketingGantt : public TfmStageGantt
{
public:
    using EventsSource = OwnersSource;
    explicit TfmMarketingGantt(EventsSource SelectedEvents, QWidget* parent = nullptr);
};

} // namespace vcrm
