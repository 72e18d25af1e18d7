#pragma once

#include <QString>

namespace vcrm {

class IReportRunner;
class TfmInnerTemplate;

// The report filter of a section's chosen rows, or of the focused row
// (when HasCurrent) while fewer than two are chosen: "Filter" is
// "IdColumn in (ids)" with the ids read from the list as integers (nothing
// else reaches the text), "FilterText" is Label + ": " + the names in quotes
// joined by " or "; "Filter2" and "FilterText2" are emptied.
void SetSelectionReportFilter(const TfmInnerTemplate& Section, IReportRunner& Runner, const QString& IdColumn,
                              const QString& Label, bool HasCurrent, const QString& Separator);

} // namespace vcrm
