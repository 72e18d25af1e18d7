/*
 * Keeps what is needed to move between the program's sections: callbacks registered at run time,
 * the fixed table of section buttons and the history of visited codes. Openers are found by button
 * name, history reopeners and go-to targets by section code. GoToSection prefers a registered
 * target and otherwise goes from code to button to opener before asking the main window.
 * LocateSectionRecord then serves to put a data set on one record. The registries are shared by
 * the whole program and have no locking.
 */
#include "core/SectionOpeners.h"

#include "core/services/IMainWindow.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/grid/DataGrid.h"

#include <QHash>

namespace vcrm {

namespace {

std::vector<TSectionOpener>& openers()
{
    // Created on first use, so registering works even from the initialisation of another file's
    // static objects.
    static std::vector<TSectionOpener> list;
    return list;
}

QHash<int, std::function<void()>>& historyReopeners()
{
    static QHash<int, std::function<void()>> reopeners;
    return reopeners;
}

} // namespace

// Registering again replaces the earlier function, and an empty one removes the entry.
void RegisterHistoryReopener(int SectionCode, std::function<void()> Reopen)
{
    if (Reopen)
        historyReopeners().insert(SectionCode, std::move(Reopen));
    else
        historyReopeners().remove(SectionCode);
}

bool ReopenHistoryCode(int SectionCode)
{
    // Works on a copy, so the function may register or remove reopeners while it runs. An unknown
    // code yields an empty function, hence the test.
    const auto reopen = historyReopeners().value(SectionCode);
    if (!reopen)
        return false;
    reopen();
    return true;
}

void RegisterSectionOpener(TSectionOpener opener)
{
    // Removing first keeps one opener per button, so the latest registration wins. It must come
    // before the move, which may empty opener.button.
    UnregisterSectionOpener(opener.button);
    openers().push_back(std::move(opener));
}

void UnregisterSectionOpener(const QString& button)
{
    auto& list = openers();
    std::erase_if(list, [&](const TSectionOpener& o) { return o.button == button; });
}

// The pointer leads into the vector: use it at once, as any later registration or removal can
// invalidate it.
const TSectionOpener* FindSectionOpener(const QString& button)
{
    for (const TSectionOpener& o : openers())
        if (o.button == button)
            return &o;
    return nullptr;
}

const std::vector<TSectionButtonInfo>& SectionButtons()
{
    // the section bar in its order; back, home and forward lead
    using R = THistoryRecord;
    static const std::vector<TSectionButtonInfo> buttons = {
        {"bBack", "Back", "Alt+Left", SectionCode::None, R::Never, false, true},
        {"bHome", "Home", "Ctrl+H", SectionCode::Home, R::First, true, true},
        {"bForward", "Forward", "Alt+Right", SectionCode::None, R::Never, false, true},
        {"bCompany", "Companies", "Ctrl+1", SectionCode::Companies, R::WhenSwitching, false, true},
        {"bContact", "Contacts", "Ctrl+2", SectionCode::Contacts, R::WhenSwitching, false, true},
        {"bSales", "Projects", "Ctrl+3", SectionCode::Projects, R::First, true, true},
        {"bMarketing", "Marketing", "Ctrl+4", SectionCode::Marketing, R::First, true, true},
        {"bTask", "Tasks", "Ctrl+6", SectionCode::Tasks, R::WhenSwitching, false, true},
        {"bDocuments", "Documents", "Ctrl+5", SectionCode::Documents, R::First, false, true},
        {"bProducts", "Products", "Ctrl+8", SectionCode::Products, R::First, false, true},
        {"bProcess", "Processes", "Ctrl+9", SectionCode::Processes, R::First, true, true},
        {"bReport", "Reports", "", SectionCode::Reports, R::First, true, true},
        {"bLibrary", "Library", "", SectionCode::Library, R::First, false, true},
        {"E-mail", "E-mail", "Ctrl+0", SectionCode::Email, R::First, true, true},
        {"bSite", "Site", "", SectionCode::Site, R::First, true, true},
        // never shown, and not placed on the bar
        {"bNotes", "Notes", "", SectionCode::Notes, R::First, true, false},
        {"bChangeLog", "Change log", "", SectionCode::None, R::Never, false, false},
    };
    return buttons;
}

const TSectionButtonInfo* FindSectionButton(const QString& name)
{
    for (const TSectionButtonInfo& b : SectionButtons())
        if (name == QLatin1String(b.name))
            return &b;
    return nullptr;
}

const TSectionButtonInfo* FindSectionButtonByCode(int historyCode)
{
    // Several buttons, such as bBack and bForward, carry None, so a search for it would return the
    // first of them instead of no button.
    if (historyCode == SectionCode::None)
        return nullptr;
    for (const TSectionButtonInfo& b : SectionButtons())
        if (b.historyCode == historyCode)
            return &b;
    return nullptr;
}

// Tries the data as it stands, then without the grid's column filters, then from the root group.
// On failure the cleared selection and filters are not restored, and the group data set may have
// moved.
bool LocateSectionRecord(DataSet* DataSet, vcrm::DataSet* GroupDataSet, qint64 Id, DataGrid* Grid)
{
    if (!DataSet || !DataSet->isActive())
        return false;
    if (Grid)
        Grid->clearSelection();
    const QString id = QStringLiteral("id");
    // Reads the id back from the current row, so success means that the row really is the one
    // asked for.
    auto found = [&] { return DataSet->locate(id, Id) && DataSet->fieldByName(id).asInteger() == Id; };
    // False without a grid, which is also what keeps clearFilter from using a null Grid.
    auto filtered = [&] {
        if (!Grid)
            return false;
        for (int c = 0; c < Grid->columnCount(); ++c)
            if (!Grid->columnFilter(c).isEmpty())
                return true;
        return false;
    };
    auto clearFilter = [&] {
        for (int c = 0; c < Grid->columnCount(); ++c)
            Grid->setColumnFilter(c, {});
    };
    if (found()) {
        if (!filtered())
            return true;
        // the grid's own filter may hide the row: cleared, the row shows
        clearFilter();
        return found();
    }
    if (filtered())
        clearFilter();
    // With the group data set on its root row, the record gets one last search.
    if (GroupDataSet && GroupDataSet->isActive() && GroupDataSet->locate(QStringLiteral("IsRoot"), 1))
        return found();
    return false;
}

// Inserts after the current position: with codes 1, 2, 3 and the position on 1, adding 9 gives 1,
// 9, 2, 3 with the position on 9, and forward then leads to 2. Nothing is added during navigation,
// for None, or when the code is already the current one.
void TSectionHistory::add(int code)
{
    if (m_navigating || code == SectionCode::None)
        return;
    if (m_entries.isEmpty()) {
        m_entries.append(code);
        m_index = 0;
        return;
    }
    if (m_entries.at(m_index) == code)
        return;
    // the forward entries stay behind the new one
    m_entries.insert(m_index + 1, code);
    ++m_index;
}

int TSectionHistory::back()
{
    if (!canGoBack())
        return SectionCode::None;
    // Moves first, then reads, so the result is the entry now current; forward does the same the
    // other way.
    return m_entries.at(--m_index);
}

int TSectionHistory::forward()
{
    if (!canGoForward())
        return SectionCode::None;
    return m_entries.at(++m_index);
}

namespace {

QHash<int, std::function<void(const QVariant&)>>& goToTargets()
{
    static QHash<int, std::function<void(const QVariant&)>> all;
    return all;
}

} // namespace

void RegisterGoToTarget(int SectionCode, std::function<void(const QVariant& Id)> Target)
{
    if (Target)
        goToTargets().insert(SectionCode, std::move(Target));
    else
        goToTargets().remove(SectionCode);
}

bool GoToSection(int SectionCode, const QVariant& Id)
{
    // A registered target takes over completely: the call counts as done whatever the target does
    // with the Id.
    if (const auto target = goToTargets().value(SectionCode)) {
        target(Id);
        return true;
    }
    const TSectionButtonInfo* button = FindSectionButtonByCode(SectionCode);
    IMainWindow* window = MainWindow();
    // Checked before the window is asked, so a section with a button but no opener gives false.
    if (!button || !window || !FindSectionOpener(QString::fromLatin1(button->name)))
        return false;
    TSectionRequest request;
    // An Id that is empty or not a number becomes 0.
    request.id = Id.toInt();
    return window->OpenSection(QString::fromLatin1(button->name), request);
}

} // namespace vcrm
