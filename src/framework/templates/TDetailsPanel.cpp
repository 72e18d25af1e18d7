#include "framework/templates/TDetailsPanel.h"

#include "controls/TWebPageControl.h"
#include "controls/TWebTabSheet.h"
#include "core/CommandGuard.h"
#include "core/PageControlLayout.h"
#include "framework/templates/IDetailPage.h"
#include "framework/templates/SectionTemplateTools.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"

#include <QVBoxLayout>

#include <algorithm>

namespace vcrm {

TDetailsPanel::TDetailsPanel(TWebPageControl& Pages, int SectionId, const QString& LayoutKey)
    : m_pages(&Pages)
    , m_sectionId(SectionId)
    , m_layoutKey(LayoutKey)
{
    connect(&Pages, &TWebPageControl::changed, this, [this] {
        runCommand(m_pages, [this] { pageChanged(); });
    });
}

TDetailsPanel::~TDetailsPanel() = default;

void TDetailsPanel::AddPages(std::vector<TDetailPageFactory> OwnPages)
{
    std::vector<TDetailPageFactory> all;
    const auto known = [&all, this](const QString& key) {
        return entryOf(key) || std::any_of(all.cbegin(), all.cend(), [&key](const TDetailPageFactory& page) {
                   return page.Key == key;
               });
    };
    for (TDetailPageFactory& page : OwnPages)
        if (!known(page.Key)) {
            page.SectionId = m_sectionId;
            all.push_back(std::move(page));
        }
    for (TDetailPageFactory& page : RegisteredDetailPages(m_sectionId))
        if (!known(page.Key))
            all.push_back(std::move(page));
    std::stable_sort(all.begin(), all.end(),
                     [](const TDetailPageFactory& a, const TDetailPageFactory& b) { return a.Order < b.Order; });
    m_entries.reserve(m_entries.size() + all.size());
    for (TDetailPageFactory& page : all)
        addPage(std::move(page));
}

void TDetailsPanel::addPage(TDetailPageFactory Factory)
{
    if (!m_pages)
        return;
    Entry entry;
    // the sheet is made before it joins the list: the control may activate
    // it at once, and its content is made only when it is really shown
    auto* sheet = new TWebTabSheet;
    sheet->setObjectName(Factory.Key);
    sheet->setCaption(TranslateText(Factory.Caption));
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    entry.factory = std::move(Factory);
    entry.sheet = sheet;
    m_entries.push_back(std::move(entry));
    sheet->setPageControl(m_pages);
}

void TDetailsPanel::LoadLayout()
{
    if (!m_pages)
        return;
    LoadPageControlLayout(*m_pages, m_layoutKey);
    // the section's own first page while the user shows it, else the user's
    // first page, whichever page was first before
    if (TWebTabSheet* first = m_firstPage.isEmpty() ? nullptr : Page(m_firstPage); first && first->tabVisible())
        m_pages->setActivePage(first);
    else if (m_pages->tabCount() > 0)
        m_pages->setActivePage(m_pages->pageOfTab(0));
}

void TDetailsPanel::ShowMenu(const QPoint& GlobalPos)
{
    if (m_pages)
        ShowPageControlMenu(GlobalPos, *m_pages, m_layoutKey);
}

void TDetailsPanel::Start()
{
    if (m_started)
        return;
    m_started = true;
    if (Entry* active = m_pages ? entryOf(m_pages->activePage()) : nullptr)
        tell(*active);
}

void TDetailsPanel::RecordChanged(bool Editable, qint64 Id)
{
    m_id = std::max<qint64>(Id, 0);
    m_editable = Editable && m_id > 0;
    if (!m_started)
        return;
    Entry* active = m_pages ? entryOf(m_pages->activePage()) : nullptr;
    if (active)
        tell(*active);
    else
        m_told = nullptr;
}

TWebTabSheet* TDetailsPanel::Page(const QString& Key) const
{
    const Entry* entry = entryOf(Key);
    return entry ? entry->sheet.data() : nullptr;
}

IDetailPage* TDetailsPanel::Content(const QString& Key) const
{
    const Entry* entry = entryOf(Key);
    return entry && entry->widget ? entry->content : nullptr;
}

TDetailsPanel::Entry* TDetailsPanel::entryOf(const TWebTabSheet* Sheet)
{
    if (!Sheet)
        return nullptr;
    for (Entry& entry : m_entries)
        if (entry.sheet == Sheet)
            return &entry;
    return nullptr;
}

const TDetailsPanel::Entry* TDetailsPanel::entryOf(const QString& Key) const
{
    for (const Entry& entry : m_entries)
        if (entry.sheet && entry.factory.Key == Key)
            return &entry;
    return nullptr;
}

void TDetailsPanel::pageChanged()
{
    if (!m_started)
        return; // the host is still adding its pages and their layout
    TWebTabSheet* active = m_pages ? m_pages->activePage() : nullptr;
    Entry* entry = entryOf(active);
    if (!entry)
        m_told = nullptr;
    // a page the host told already (it follows the same change) is not told twice
    else if (m_told != active || m_toldEditable != m_editable || m_toldId != m_id)
        tell(*entry);
    Q_EMIT ActivePageChanged();
}

void TDetailsPanel::tell(Entry& Page)
{
    if (!Page.made) {
        Page.made = true; // once, also when the factory fails or makes nothing
        IDetailPage* content = Page.factory.Create ? Page.factory.Create(*Page.sheet) : nullptr;
        if (content && content->Widget()) {
            Page.content = content;
            Page.widget = content->Widget();
            if (Page.sheet->layout()->indexOf(Page.widget) < 0)
                Page.sheet->layout()->addWidget(Page.widget);
            Page.widget->show();
        }
    }
    if (!Page.widget)
        return;
    m_told = Page.sheet;
    m_toldEditable = m_editable;
    m_toldId = m_id;
    try {
        Page.content->ShowRecord(m_editable, m_id);
    } catch (const Abort&) {
        throw; // the page stopped of its own accord: it shows what it chose to
    } catch (...) {
        // whatever the page kept, it is not the record's: the page is hidden
        // until a reading succeeds, and told the record again when it
        // becomes active
        m_told = nullptr;
        ShowDetailPageRead(*Page.sheet, *Page.widget, false);
        throw;
    }
    ShowDetailPageRead(*Page.sheet, *Page.widget, true);
}

} // namespace vcrm

#include "moc_TDetailsPanel.cpp"
