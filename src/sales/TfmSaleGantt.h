#pragma once

#include "framework/TfmStageGantt.h"

namespace vcrm {

// The Gantt page of the Projects section: the stage Gantt page over the
// stages of the projects (cm_SaleStageInSale), edited in the section's stage
// dialog under the projects' rights.
class TfmSaleGantt : public TfmStageGantt
{
public:
    // SelectedProjects gives the projects to draw, in order, each with its
    // name: the selected rows of the list, or the current one alone (then
    // without a name, so the captions carry no prefix).
    using ProjectsSource = OwnersSource;
    explicit TfmSaleGantt(ProjectsSource SelectedProjects, QWidget* parent = nullptr);
};

} // namespace vcrm
