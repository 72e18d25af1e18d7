/*
 * Puts plugin widgets on host panels and hangs those panels on detail pages and behind section bar
 * buttons. A button click goes to PluginButtonClick, which makes the panel on the first click,
 * refreshes the plugin and shows the panel. Panels and plugin pages carry the plugin id as a
 * widget property, which RefreshPluginDetail reads back from the active page. Calls into a plugin
 * go through dmPlugin->CallPlugin, where an exception disables the plugin instead of reaching the
 * window. The plugin list has to be built before buttons or pages are made.
 */
#include "plugins/PluginHosting.h"

#include "controls/TWebPageControl.h"
#include "controls/TWebTabSheet.h"
#include "core/SectionOpeners.h"
#include "core/ServiceRoutines.h"
#include "core/services/IMainWindow.h"
#include "plugins/TdmPlugin.h"
#include "plugins/VantorellPlugin.h"

#include <QAction>
#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

namespace vcrm {

namespace {

constexpr char kPluginIdProperty[] = "PluginId";

struct SectionButton
{
    // Qt parents own the button and the panel; QPointer turns null when one is deleted, so a
    // deleted panel is made again on the next click.
    QPointer<QAction> button;
    QPointer<QWidget> panel;
};

QHash<int, SectionButton>& sectionButtons()
{
    static QHash<int, SectionButton> buttons;
    return buttons;
}

// Plugin ids start at 1, so 0 stands for no widget or a page that is not a plugin's.
int pluginIdOf(const QWidget* w)
{
    return w ? w->property(kPluginIdProperty).toInt() : 0;
}

QIcon glyphOf(const TPluginRow& row)
{
    // Only the last suffix is dropped: "crm.tasks.so" looks for "crm.tasks.png", then
    // "crm.tasks.bmp".
    const QString stem = PluginFolder + QFileInfo(row.FileName).completeBaseName();
    for (const char* ext : {".png", ".bmp"})
        if (QFileInfo(stem + QLatin1String(ext)).isFile())
            return QIcon(stem + QLatin1String(ext));
    return QIcon();
}

} // namespace

QWidget* CreatePluginHost(int PluginId, QWidget* Parent)
{
    auto* host = new QWidget(Parent);
    host->setObjectName(QStringLiteral("Plugin%1Host").arg(PluginId));
    host->setProperty(kPluginIdProperty, PluginId);
    host->setAutoFillBackground(true);
    QPalette palette = host->palette();
    palette.setColor(QPalette::Window, QColor(0xF2, 0xF2, 0xF2));
    host->setPalette(palette);
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    // Loading comes first, since CallPlugin runs nothing for a plugin that is not loaded.
    if (!dmPlugin || !dmPlugin->LoadPlugin(PluginId))
        return host;
    // the widget fills the panel and follows its size through the layout
    dmPlugin->CallPlugin(PluginId, [&](plugin::IPlugin& p) {
        if (QWidget* widget = p.CreateWidget(host)) {
            // The panel owns the widget even when the plugin ignored the parent it was given;
            // setParent hides a widget, hence the show() below.
            widget->setParent(host);
            layout->addWidget(widget);
            widget->show();
        }
    });
    return host;
}

void RefreshPlugin(int PluginId)
{
    if (dmPlugin)
        dmPlugin->CallPlugin(PluginId, [](plugin::IPlugin& p) { p.RefreshData(); });
}

void AddPluginPages(int SectionBit, TWebPageControl& PageControl)
{
    if (!dmPlugin || SectionBit <= 0)
        return;
    for (const TPluginRow& row : dmPlugin->PluginsOfType(plugin::DetailPage)) {
        // SubType is a bit mask: 5 puts the page in the sections with bits 1 and 4, not in the one
        // with bit 2.
        if (!(row.SubType & SectionBit))
            continue;
        auto* sheet = new TWebTabSheet(&PageControl, row.Caption);
        sheet->setObjectName(QStringLiteral("tsPlugin%1").arg(row.id));
        sheet->setProperty(kPluginIdProperty, row.id);
        auto* layout = new QVBoxLayout(sheet);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(CreatePluginHost(row.id, sheet));
    }
}

bool RefreshPluginDetail(int SectionBit, qint64 RecordId, const QString& Ids, TWebPageControl& PageControl)
{
    // Only the plugin on the active page is refreshed. The result tells whose page it is, so it is
    // true even when the plugin is disabled and nothing ran.
    const int id = pluginIdOf(PageControl.activePage());
    if (id <= 0 || !dmPlugin)
        return false;
    // "1,2,3": the sections join the selected ids with a blank as well
    QString ids = Ids;
    ids.remove(u' ');
    // The plugin gets a pointer into this local array, valid only during the call.
    const QByteArray text = ids.toLatin1();
    dmPlugin->CallPlugin(id, [&](plugin::IPlugin& p) { p.RefreshDetailData(SectionBit, int(RecordId), text.constData()); });
    return true;
}

void CreatePluginButtons()
{
    IMainWindow* main = MainWindow();
    if (!PluginsEnabled || !dmPlugin || !main)
        return;
    for (const TPluginRow& row : dmPlugin->PluginsOfType(plugin::Section)) {
        QAction* button = main->AddSectionButton(QStringLiteral("Plugin%1").arg(row.id), row.Caption, glyphOf(row));
        if (!button)
            return;
        // The lambdas run long after the loop, when the row is gone, so they take the id by value.
        const int id = row.id;
        QObject::connect(button, &QAction::triggered, button, [id] { PluginButtonClick(id); });
        sectionButtons().insert(id, {button, nullptr});
        RegisterHistoryReopener(SectionCode::PluginBase + id, [id] { PluginButtonClick(id); });
    }
}

void PluginButtonClick(int PluginId)
{
    IMainWindow* main = MainWindow();
    SectionButton& entry = sectionButtons()[PluginId];
    if (!main || !dmPlugin)
        return;
    if (!entry.panel) {
        entry.panel = CreatePluginHost(PluginId, main->Window());
        entry.panel->setObjectName(QStringLiteral("Plugin%1Panel").arg(PluginId));
    }
    // The refresh runs on every click and before the panel is shown, so the user does not see the
    // old data first.
    RefreshPlugin(PluginId);
    // the history takes the code once however often the shown section is clicked
    main->ShowFrame(entry.panel, SectionCode::PluginBase + PluginId);
    if (entry.button)
        entry.button->setChecked(true);
}

// Walks the section buttons until one has the handle. Plugins passed on the way that were not
// loaded yet get loaded, as a handle exists only after loading.
void ShowPluginSection(qint64 LibraryHandle)
{
    if (!dmPlugin || LibraryHandle <= 0)
        return;
    for (auto it = sectionButtons().cbegin(); it != sectionButtons().cend(); ++it) {
        const TPluginRow* row = dmPlugin->FindPlugin(it.key());
        // a button without a panel yet: its plugin is loaded now to learn its handle
        if (row && !it.value().panel && row->LibraryHandle == 0)
            dmPlugin->LoadPlugin(row->id);
        row = dmPlugin->FindPlugin(it.key());
        if (row && row->LibraryHandle == LibraryHandle && it.value().button) {
            // Triggering the button takes the same way as a user's click.
            it.value().button->trigger();
            return;
        }
    }
}

QWidget* PluginSectionPanel(int PluginId)
{
    return sectionButtons().value(PluginId).panel;
}

} // namespace vcrm
