#pragma once

#include <QString>

#include <functional>

namespace vcrm {

// What a subsystem does during one of the start-up's progress steps. The steps
// and their order are the main window's (each is named by the message key of
// its progress text, "msgTaxOpens", "msgEmailSettingsOpens", ...); a subsystem
// attaches its work to the step where it belongs. A step nobody attached work
// to only shows its text.
void RegisterStartupStep(const QString& step, std::function<void()> action);
// Runs the work attached to a step, in the order it was registered; false when
// there was none.
bool RunStartupStep(const QString& step);
void ClearStartupSteps();

} // namespace vcrm
