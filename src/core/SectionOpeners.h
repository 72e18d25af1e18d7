#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

class QWidget;

namespace vcrm {

class DataGrid;
class DataSet;

// The codes the navigation history records, one per section.
namespace SectionCode {
inline constexpr int Reports = 0;
inline constexpr int Contacts = 1;
inline constexpr int Projects = 2;
inline constexpr int Tasks = 3;
inline constexpr int Home = 4;
inline constexpr int ReportPreview = 5;
inline constexpr int Notes = 6;
inline constexpr int Email = 7;
inline constexpr int Processes = 8;
inline constexpr int Companies = 9;
inline constexpr int Site = 10;
inline constexpr int Marketing = 12;
inline constexpr int Products = 13;
inline constexpr int Library = 14;
inline constexpr int Documents = 15;
inline constexpr int PluginBase = 1000; // + the plugin's id
inline constexpr int None = -1;         // a section the history never records
} // namespace SectionCode

// What an opener is asked to show: a record and, for some sections, a detail
// page, a period or an address. 0 or -1 mean "none".
struct TSectionRequest
{
    int id = 0;
    int page = -1;
    int contactId = 0;
    QDateTime periodStart;
    QDateTime periodEnd;
    QString address;
    bool hasRecord() const { return id > 0; }
};

// How a section is reached. Every section registers one opener under the name
// of its section button; the main window creates the section's frame on first
// use through it, shows and hides it, and records it in the history.
struct TSectionOpener
{
    QString button; // "bCompany", "bChangeLog", ...
    // Creates the section's frame once, owned and parented by the main
    // window's client area.
    std::function<QWidget*(QWidget* clientArea)> create;
    // Runs before every show (the main data source is enabled here).
    std::function<void(QWidget* frame)> activate;
    // Looks the requested record up; false shows "msgRecordNotFound_FilterExists".
    // Called only for a request with a record.
    std::function<bool(QWidget* frame, const TSectionRequest& request)> locate;
    // Hands the frame the address of a request that has one (a web page to
    // show); runs after activate, also when the section is shown already.
    std::function<void(QWidget* frame, const QString& address)> navigate;
    // Runs when another section replaces this one (its data source is disabled).
    std::function<void(QWidget* frame)> deactivate;
    // Runs when the general settings changed while the section is shown.
    std::function<void(QWidget* frame)> optionsChanged;
    // Runs when the main window closes, for every section that was created
    // (pending descriptions and attached files are posted here).
    std::function<void(QWidget* frame)> closing;
};

// The openers of this run, by button name. A later registration under the same
// button replaces the earlier one; sections register before the main window
// opens them (their module's start-up).
void RegisterSectionOpener(TSectionOpener opener);
void UnregisterSectionOpener(const QString& button);
const TSectionOpener* FindSectionOpener(const QString& button);

// Where a go-to command (a grid's "Go to ..." items) leads for a section code:
// a subsystem may register its own target (a record that opens in a window of
// its own, say); otherwise the section whose button records that code opens
// at the record through the main window.
void RegisterGoToTarget(int SectionCode, std::function<void(const QVariant& Id)> Target);
// False when nothing serves the code (no target, no section, no main window).
bool GoToSection(int SectionCode, const QVariant& Id);

// How Back and Forward show again a history entry that no section button
// records (the report preview, a plugin's section): the subsystem that owns
// the code registers it. ReopenHistoryCode is false when nothing serves it.
void RegisterHistoryReopener(int SectionCode, std::function<void()> Reopen);
bool ReopenHistoryCode(int SectionCode);

// Moves a section's list to a record, as the openers do: false when the list
// is closed or the record is not in it. A column filter of the grid that
// hides the record is cleared; when the list is narrowed to a group and the
// record is not found, the root group (IsRoot = 1) of GroupDataSet is chosen
// and the record looked up once more.
bool LocateSectionRecord(DataSet* DataSet, vcrm::DataSet* GroupDataSet, qint64 Id, DataGrid* Grid);

// When an opener records its section in the history.
enum class THistoryRecord {
    First,         // before anything else, also when the section is shown already
    WhenSwitching, // only when another section was shown
    Never
};

// The section buttons, in the order of the section bar, with the history code
// each one records and how its opener behaves.
struct TSectionButtonInfo
{
    const char* name;
    const char* caption;
    const char* shortcut; // empty: none
    int historyCode;      // SectionCode::None: back, forward, change log
    THistoryRecord record;
    // True: opening the section while it is shown does nothing more, not even
    // locating the record.
    bool stopsWhenShown;
    bool onBar; // false: the button is in the section menu only
};
const std::vector<TSectionButtonInfo>& SectionButtons();
const TSectionButtonInfo* FindSectionButton(const QString& name);
const TSectionButtonInfo* FindSectionButtonByCode(int historyCode);

// The history of visited sections with the insertion rule of the main window:
// a new code goes right after the current entry (forward entries stay), the
// same code twice in a row is recorded once, nothing is recorded while
// navigating.
class TSectionHistory
{
public:
    const QList<int>& entries() const { return m_entries; }
    int index() const { return m_index; }
    bool navigating() const { return m_navigating; }
    void setNavigating(bool value) { m_navigating = value; }

    void add(int code);
    bool canGoBack() const { return m_index > 0; }
    bool canGoForward() const { return m_index >= 0 && m_index < m_entries.size() - 1; }
    // Moves the index; returns the code now current, or SectionCode::None.
    int back();
    int forward();
    int current() const { return m_index >= 0 ? m_entries.at(m_index) : SectionCode::None; }

private:
    QList<int> m_entries;
    int m_index = -1;
    bool m_navigating = false;
};

} // namespace vcrm
