/*
 * Fits two concrete widgets, the group tree and the filter panel, to the part interfaces of the
 * section frame. Each adapter creates and owns its widget, keeps the section id from construction
 * and hands it over in InitializePart; the remaining methods forward straight to the widget. The
 * filter part is also given the tree of the groups part, so the groups part is built first.
 */
#include "framework/templates/TSectionPartAdapters.h"

#include "framework/groups/TfmGroupsTemplate.h"
#include "framework/groups/TfmSectionFilterTemplate.h"
#include "platform/grid/DataGrid.h"

namespace vcrm {

TSectionGroupsPart::TSectionGroupsPart(QWidget* Panel, int SectionId)
    : m_sectionId(SectionId)
    , m_tree(std::make_unique<TfmGroupsTemplate>(Panel))
{
}

// Defaulted here rather than in the header, which only forward-declares the template classes:
// unique_ptr needs the complete type to delete it.
TSectionGroupsPart::~TSectionGroupsPart() = default;

qint64 TSectionGroupsPart::GetGroupId() const
{
    return m_tree->GetGroupId();
}

QString TSectionGroupsPart::GetGroupName() const
{
    return m_tree->GetGroupName();
}

bool TSectionGroupsPart::GetIsRoot() const
{
    return m_tree->GetIsRoot();
}

bool TSectionGroupsPart::GetIsFiltered() const
{
    return m_tree->GetIsFiltered();
}

void TSectionGroupsPart::Refresh()
{
    m_tree->Refresh();
}

void TSectionGroupsPart::LocateId(qint64 GroupId)
{
    m_tree->LocateId(GroupId);
}

void TSectionGroupsPart::LocateRoot()
{
    m_tree->LocateRoot();
}

QWidget* TSectionGroupsPart::Widget()
{
    return m_tree.get();
}

TEventsDispatcher& TSectionGroupsPart::GetDispatcher()
{
    return m_tree->GetDispatcher();
}

void TSectionGroupsPart::InitializePart()
{
    // The id goes in first, so Initialize already runs with the section set.
    m_tree->SetSectionId(m_sectionId);
    m_tree->Initialize();
}

void TSectionGroupsPart::SetReadOnly(bool Value)
{
    m_tree->SetReadOnly(Value);
}

void TSectionGroupsPart::UpdateMenu()
{
    m_tree->UpdateMenu();
}

void TSectionGroupsPart::SetDataGrid(DataGrid* Grid)
{
    m_tree->SetDropSource(Grid);
}

TSectionFilterPart::TSectionFilterPart(QWidget* Panel, ISectionGroupTree* Groups, int SectionId)
    : m_sectionId(SectionId)
{
    // Groups may be null or another kind of part, such as a placeholder: the cast then gives null
    // and the panel is built without a tree.
    auto* part = dynamic_cast<TSectionGroupsPart*>(Groups);
    m_panel = std::make_unique<TfmSectionFilterTemplate>(Panel, part ? static_cast<IGroups*>(part->Tree()) : nullptr);
}

TSectionFilterPart::~TSectionFilterPart() = default;

TSectionFilterCondition TSectionFilterPart::GetFilterCondition() const
{
    return m_panel->GetFilterCondition();
}

void TSectionFilterPart::ClearConditions()
{
    m_panel->ClearConditions();
}

QWidget* TSectionFilterPart::Widget()
{
    return m_panel.get();
}

TEventsDispatcher& TSectionFilterPart::GetDispatcher()
{
    return m_panel->GetDispatcher();
}

void TSectionFilterPart::InitializePart()
{
    m_panel->SetSectionId(m_sectionId);
    m_panel->SetupFilterBox();
}

void TSectionFilterPart::SetReadOnly(bool Value)
{
    m_panel->SetReadOnly(Value);
}

void TSectionFilterPart::UpdateMenu()
{
    m_panel->UpdateMenu();
}

} // namespace vcrm
