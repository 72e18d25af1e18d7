/*
 * Runs the stored refill before the base class opens the list, even if the refill throws.
 */
#include "platform/widgets/RefillingComboBox.h"

#include "platform/data/DataErrorReporter.h"

namespace vcrm {

void RefillingComboBox::showPopup()
{
    if (m_refill) {
        try {
            m_refill();
        } catch (...) {
            reportCurrentDataError();
        }
    }
    QComboBox::showPopup();
}

} // namespace vcrm
