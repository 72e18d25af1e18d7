#pragma once

#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace vcrm {

class Registry;

// A page a subsystem adds to the general settings dialog, after the dialog's
// own pages. The dialog creates the page's controls once on the page widget
// and calls load and save with the user's settings registry (the key is the
// page's to choose).
struct TOptionsPageEntry
{
    QString caption; // shown through TranslateText
    int position = -1; // the page's place among the dialog's pages; -1: after them
    std::function<void(QWidget* page)> create;
    std::function<void(Registry& settings)> load;
    std::function<void(Registry& settings)> save;
};
void RegisterOptionsPage(TOptionsPageEntry entry);
const std::vector<TOptionsPageEntry>& OptionsPages();

} // namespace vcrm
