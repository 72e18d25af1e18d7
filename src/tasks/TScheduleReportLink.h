#pragma once

#include "platform/print/ReportLink.h"

namespace vcrm {

// Prints a container as it is drawn on the screen: one picture of the whole
// component at its current size (the section makes the schedule's box as
// high as the whole day before it asks for the preview).
class TScheduleReportLink : public ReportLink
{
    Q_OBJECT
public:
    explicit TScheduleReportLink(QObject* parent = nullptr);

protected:
    void constructReport(ReportCell& root) override;
};

} // namespace vcrm
