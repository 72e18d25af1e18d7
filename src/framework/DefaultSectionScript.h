#pragma once

#include <QString>
#include <QStringList>

namespace vcrm {

// The text the script editor offers as the start of a section's script: one
// empty procedure per event the section templates fire, then one per action
// of the section's actions panel. ActionCodes is null for a section without
// an actions panel.
QString DefaultSectionScript(const QStringList* ActionCodes);

} // namespace vcrm
