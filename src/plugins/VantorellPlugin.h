#pragma once

// The interface between the program and its plugin libraries. A plugin is a
// shared library in the program's Plugins folder that exports one C entry,
// VantorellPluginEntry, returning a PluginEntry. Plugins are built against
// this header; the program refuses a library built against another
// InterfaceVersion without calling anything else of it. Any change to the
// classes below changes kPluginInterfaceVersion.

#include <QSqlDatabase>
#include <QString>

#include <cstdint>

class QDateTime;
class QWidget;

namespace vcrm::plugin {

inline constexpr std::int32_t kPluginInterfaceVersion = 1;

// Where the program shows the plugin's widget.
enum PluginType : std::int32_t {
    HomePanel = 1,  // a panel in the middle group of the home page
    Section = 2,    // a section of its own behind a button on the section bar
    DetailPage = 3, // a page among the detail pages of the sections in SubType
};

// The sections that take a detail page (PluginInfo::SubType, a bit set).
enum SectionBit : std::int32_t {
    Companies = 1,
    Contacts = 2,
    Projects = 4,
    Tasks = 8,
    Documents = 16,
    Products = 32,
    MarketingEvents = 64,
    LibraryAndEmail = 128, // the Library and the E-mail sections share it
};

struct PluginInfo
{
    std::int32_t Type = 0;
    std::int32_t SubType = 0;
    // UTF-8, zero-terminated; the program reads at most 251 bytes of it.
    char Caption[252] = {};
};

class IPlugin;

// The program's session, handed to the plugin after every load. Calls come
// on the program's main thread, and the plugin calls back on it only.
class ISessionConnector
{
public:
    // Tells the plugin of a committed change of a record: Action 1 insert,
    // 2 update, 3 delete (the change log's numbers).
    class IEvents
    {
    public:
        virtual void OnUpdateRecord(const QString& TableName, int Action, qint64 Id) = 0;

    protected:
        ~IEvents() = default;
    };

    // Opens lookup dictionary Dictionary for picking; the ids of the picked
    // rows joined by ",", empty when cancelled or when no dictionary has
    // that number.
    virtual QString ExecDictionary(int Dictionary, bool MultiSelect) = 0;
    // The program's open database connection. Its password stays with the
    // program: ConnectionString() names the database without it. On a
    // server, a statement waits for the server as the program's own do: the
    // program's windows answer meanwhile, and when the server stays silent
    // the user may cancel the wait; the statement then fails (lastError).
    // The handle's driver is then the program's own, not Qt's for the server
    // (driverName() is empty); its SQL is the server's all the same.
    virtual QSqlDatabase ConnectionObject() = 0;
    virtual QString ConnectionString() = 0;
    // 0 for a user without a company.
    virtual int UserCompanyID() = 0;
    virtual int UserID() = 0;
    virtual bool UserIsAdmin() = 0;
    virtual QString UserName() = 0;
    virtual void ShowCampaign(int Id) = 0;
    virtual void ShowCompany(int Id) = 0;
    virtual void ShowOpportunity(int Id) = 0;
    virtual void ShowOrder(int Id, const QDateTime& DateBegin, const QDateTime& DateEnd) = 0;
    // Shows the section (type 2) of the plugin with that handle.
    virtual void ShowPlugin(qint64 PluginHandle) = 0;
    virtual void ShowTask(int Id, const QDateTime& DateBegin, const QDateTime& DateEnd, int ContactId) = 0;
    virtual void ShowContact(int Id) = 0;
    // A plugin's handle for ShowPlugin; 0 for an object the program did not load.
    virtual qint64 PluginHandle(const IPlugin* Plugin) = 0;
    // One listener at a time (nullptr: none); not owned.
    virtual void SetEvents(IEvents* Events) = 0;

protected:
    ~ISessionConnector() = default;
};

class IPlugin
{
public:
    // Fills the plugin's type, sections and caption; called once at
    // discovery.
    virtual void GetInfo(PluginInfo& Info) = 0;
    // After every load; the connector lives as long as the program.
    virtual void SetSessionInfo(ISessionConnector* Connector) = 0;
    // The plugin's widget, made as a child of Host (the program lays it out
    // to fill the host); nullptr when the plugin has none.
    virtual QWidget* CreateWidget(QWidget* Host) = 0;
    // Type 1: the home page refreshes; type 2: its section is shown.
    virtual void RefreshData() = 0;
    // Type 3: the current record of a section changed while the plugin's
    // page is the active one: the section's bit, the current record's id
    // and the ids of the selected rows joined by ",".
    virtual void RefreshDetailData(int SectionBit, int RecordId, const char* Ids) = 0;

protected:
    ~IPlugin() = default;
};

// The layout of this struct is the same in every version of the interface.
struct PluginEntry
{
    std::int32_t InterfaceVersion = kPluginInterfaceVersion;
    IPlugin* Plugin = nullptr; // only valid when InterfaceVersion is the program's
};

} // namespace vcrm::plugin

// The one export of a plugin library.
#define VCRM_PLUGIN_ENTRY_NAME "VantorellPluginEntry"
extern "C" {
using VantorellPluginEntryFunction = const vcrm::plugin::PluginEntry* (*)();
}
