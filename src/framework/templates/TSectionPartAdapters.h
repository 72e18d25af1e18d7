#pragma once

#include "framework/templates/ISectionFrameParts.h"

#include <memory>

namespace vcrm {

class TfmGroupsTemplate;
class TfmSectionFilterTemplate;

// The program's group tree as a part of the section frame.
class TSectionGroupsPart : public ISectionGroupsPart
{
public:
    TSectionGroupsPart(QWidget* Panel, int SectionId);
    ~TSectionGroupsPart() override;

    TfmGroupsTemplate* Tree() const { return m_tree.get(); }

    qint64 GetGroupId() const override;
    QString GetGroupName() const override;
    bool GetIsRoot() const override;
    bool GetIsFiltered() const override;
    void Refresh() override;
    void LocateId(qint64 GroupId) override;
    void LocateRoot() override;
    QWidget* Widget() override;
    TEventsDispatcher& GetDispatcher() override;
    void InitializePart() override;
    void SetReadOnly(bool Value) override;
    void UpdateMenu() override;
    void SetDataGrid(DataGrid* Grid) override;

private:
    int m_sectionId;
    std::unique_ptr<TfmGroupsTemplate> m_tree;
};

// The program's filter panel as a part of the section frame; bound to the
// group tree when the section has one (it follows the current group).
class TSectionFilterPart : public ISectionFilterPart
{
public:
    TSectionFilterPart(QWidget* Panel, ISectionGroupTree* Groups, int SectionId);
    ~TSectionFilterPart() override;

    TfmSectionFilterTemplate* Panel() const { return m_panel.get(); }

    TSectionFilterCondition GetFilterCondition() const override;
    void ClearConditions() override;
    QWidget* Widget() override;
    TEventsDispatcher& GetDispatcher() override;
    void InitializePart() override;
    void SetReadOnly(bool Value) override;
    void UpdateMenu() override;

private:
    int m_sectionId;
    std::unique_ptr<TfmSectionFilterTemplate> m_panel;
};

} // namespace vcrm
