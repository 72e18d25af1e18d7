/*
 * Builds the translated message around the given name and shows it in an information box whose
 * only button is OK.
 */
#include "core/FunctionUnavailable.h"

#include "core/MessageDlg.h"
#include "core/ServiceRoutines.h"
#include "platform/i18n/TranslateText.h"

namespace vcrm {

void ShowFunctionUnavailable(const QString& Name)
{
    ShowMessageDlg(FormatPercentS(TranslateText(QStringLiteral("msgFunctionNotAvailable%s")), {Name}), mtInformation,
                   MsgButtons::OK, 0);
}

} // namespace vcrm
