/*
 * Closes and opens a data set with its controls disabled, enabling them again even on an
 * exception.
 */
#include "core/SectionsRoutines.h"

#include "platform/data/DataSet.h"

namespace vcrm {

void ReopenDataSet(DataSet& Data)
{
    Data.disableControls();
    try {
        Data.close();
        Data.open();
    } catch (...) {
        Data.enableControls();
        throw;
    }
    Data.enableControls();
}

} // namespace vcrm
