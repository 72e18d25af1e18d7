#pragma once

#include <QtGlobal>

class QString;
class QWidget;

namespace vcrm {

class TWebPageControl;

// Where the plugins' widgets live: a host panel that the plugin's widget
// fills, on the home page (type 1), as a section of its own behind a section
// bar button (type 2), or on a detail page of the sections of its bits
// (type 3).

// Loads the plugin and makes its widget on a new host panel (owned by
// Parent); the panel stays empty when the plugin cannot be loaded or makes
// no widget. The panel's "PluginId" property names the plugin.
QWidget* CreatePluginHost(int PluginId, QWidget* Parent);
// The plugin's RefreshData; nothing for a plugin not loaded or disabled.
void RefreshPlugin(int PluginId);

// Adds the detail pages of the type-3 plugins whose SubType holds
// SectionBit, each with its plugin's widget.
void AddPluginPages(int SectionBit, TWebPageControl& PageControl);
// When the active page of PageControl is a plugin's: its RefreshDetailData
// with the section's bit, the record and the ids; true then.
bool RefreshPluginDetail(int SectionBit, qint64 RecordId, const QString& Ids, TWebPageControl& PageControl);

// The section bar buttons of the type-2 plugins ("Plugin" + id), when
// plugins are enabled.
void CreatePluginButtons();
// A plugin section button was clicked: the plugin's panel is made on the
// first click, recorded in the history (1000 + id), refreshed and shown.
void PluginButtonClick(int PluginId);
// Shows the section of the plugin with that library handle; nothing when no
// plugin section has it.
void ShowPluginSection(qint64 LibraryHandle);
// The panel of a plugin section, nullptr before its first click.
QWidget* PluginSectionPanel(int PluginId);

} // namespace vcrm
