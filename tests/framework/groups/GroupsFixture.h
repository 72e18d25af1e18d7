#pragma once

#include "../SectionDataFixture.h"

#include "core/IEventsListener.h"
#include "core/SectionEventCode.h"
#include "core/TEventsDispatcher.h"
#include "framework/groups/TfmGroupsTemplate.h"
#include "framework/groups/TfmSectionFilterTemplate.h"
#include "platform/filter/FilterBox.h"

#include <QHBoxLayout>

namespace vcrm::test {

// Every event a part sent, as "code:value".
class EventLog : public IEventsListener
{
public:
    void HandleEvent(int Code, const QVariant& Value, QObject*) override
    {
        events << QStringLiteral("%1:%2").arg(Code).arg(Value.isValid() ? Value.toString() : QStringLiteral("-"));
        if (onEvent)
            onEvent(Code, Value);
    }
    QStringList events;
    std::function<void(int, const QVariant&)> onEvent;
};

// A group tree whose edit dialog is a function (the dialog itself is tested
// on its own): it names the group and says OK or Cancel.
class ScriptedGroupTree : public TfmGroupsTemplate
{
public:
    using TfmGroupsTemplate::TfmGroupsTemplate;
    std::function<bool(DataSet&)> dialog = [](DataSet&) { return true; };

protected:
    bool ShowGroupEditForm(const QString&) override
    {
        DataSet& groups = Groups();
        if (dialog(groups)) {
            groups.post();
            return true;
        }
        groups.cancel();
        return false;
    }
};

// The library section (SectionDataFixture's rows) assembled as the section
// frame assembles it: the real group tree and filter panel beside the record
// list, the list read again when the panel applies a filter and rows dropped
// on a group put into it.
class GroupsFixture : public SectionDataFixture
{
protected:
    void assemble()
    {
        m_window = std::make_unique<QWidget>();
        auto* row = new QHBoxLayout(m_window.get());
        auto* left = new QWidget(m_window.get());
        auto* groupsPanel = new QWidget(left);
        auto* filterPanel = new QWidget(left);
        auto* leftLayout = new QVBoxLayout(left);
        leftLayout->addWidget(groupsPanel);
        leftLayout->addWidget(filterPanel);
        row->addWidget(left);
        tree = new ScriptedGroupTree(groupsPanel);
        panel = new TfmSectionFilterTemplate(filterPanel, tree);
        auto* right = new QWidget(m_window.get());
        new QVBoxLayout(right);
        row->addWidget(right, 1);
        m_frame = std::make_unique<TfmSectionData>(right, QStringLiteral("Library\\15\\Grid"), 10);
        m_frame->ScriptCaller = &m_script;
        m_frame->GroupsFrame = tree;
        m_frame->FilterFrame = panel;
        tree->SetDropSource(&m_frame->GetGrid());
        tree->GetDispatcher().AddListener(&treeEvents);
        panel->GetDispatcher().AddListener(&panelEvents);
        panelEvents.onEvent = [this](int code, const QVariant&) {
            if (code == seFilterApplied && m_frame->Initialized())
                m_frame->Refresh();
        };
        treeEvents.onEvent = [this](int code, const QVariant& value) {
            if (code == seItemsDropped)
                m_frame->PutSelectedInGroup(value.toLongLong());
        };
        tree->SetSectionId(10);
        panel->SetSectionId(10);
        panel->SetupFilterBox();
        m_frame->Initialize();
        m_frame->Activate();
        m_window->resize(900, 500);
    }

    void TearDown() override
    {
        if (tree) {
            tree->GetDispatcher().RemoveListener(&treeEvents);
            panel->GetDispatcher().RemoveListener(&panelEvents);
        }
        m_frame.reset();
        m_window.reset();
        tree = nullptr;
        panel = nullptr;
        SectionDataFixture::TearDown();
    }

    // A condition in the panel's box on a field by caption.
    int addCondition(const QString& caption, FilterOperator op, const QVariantList& values)
    {
        FilterBox& box = panel->Box();
        QString name;
        for (const FilterField& f : box.model().fields()) {
            if (f.caption == caption)
                name = f.name;
        }
        EXPECT_FALSE(name.isEmpty()) << caption.toStdString();
        const int row = box.addCondition(name);
        box.setOperator(row, op);
        box.setValues(row, values);
        return row;
    }

    ScriptedGroupTree* tree = nullptr;          // child of the window
    TfmSectionFilterTemplate* panel = nullptr;  // child of the window
    EventLog treeEvents;
    EventLog panelEvents;
};

} // namespace vcrm::test
