#pragma once

#include "../SectionDataFixture.h"

#include "core/SectionEventCode.h"
#include "core/TEventsDispatcher.h"
#include "core/TStorage.h"
#include "framework/templates/ISectionFrameParts.h"
#include "framework/templates/TfmSectionTemplate.h"
#include "platform/grid/DataGridReportLink.h"

#include <QApplication>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

namespace vcrm::test {

// The report title of the print preview that Print opens; the preview is
// closed at once. "<none>" when no preview came up.
inline QString printedTitle(const std::function<void()>& print)
{
    QString title = QStringLiteral("<none>");
    // The preview is modal, so print does not return while it is open. The timer fires inside the
    // preview's own event loop, which is the one place from which it can be read and closed.
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        // Not up yet: the next tick looks again.
        if (!preview)
            return;
        if (auto* link = preview->findChild<DataGridReportLink*>())
            title = link->reportTitle();
        // Ends the modal loop so that print returns. The title has to be read before this.
        preview->reject();
    });
    watch.start();
    print();
    return title;
}

// A group tree part standing in for the real one: its current group, and
// what the section frame asked of it.
class FakeGroupsPart : public QWidget, public ISectionGroupsPart
{
public:
    explicit FakeGroupsPart(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("fakeGroups"));
        new QVBoxLayout(this);
        layout()->addWidget(new QLabel(QStringLiteral("All\n  Manuals\n  Drafts")));
    }
    qint64 GetGroupId() const override { return groupId; }
    QString GetGroupName() const override { return QStringLiteral("All"); }
    // Group 0 stands for the root, which is also where LocateRoot goes.
    bool GetIsRoot() const override { return groupId == 0; }
    bool GetIsFiltered() const override { return false; }
    void Refresh() override { ++refreshes; }
    // Moves without sending an event, so a test that wants the frame to react dispatches one
    // itself.
    void LocateId(qint64 Id) override { groupId = Id; }
    void LocateRoot() override { groupId = 0; }
    QWidget* Widget() override { return this; }
    TEventsDispatcher& GetDispatcher() override { return dispatcher; }
    void InitializePart() override { ++initialized; }
    void SetReadOnly(bool Value) override { readOnly = Value; }
    void UpdateMenu() override { ++menuUpdates; }
    void SetDataGrid(DataGrid* Grid) override { grid = Grid; }

    TEventsDispatcher dispatcher;
    qint64 groupId = 0;
    int refreshes = 0;
    int initialized = 0;
    int menuUpdates = 0;
    bool readOnly = false;
    DataGrid* grid = nullptr;
};

class FakeFilterPart : public QWidget, public ISectionFilterPart
{
public:
    explicit FakeFilterPart(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("fakeFilter"));
        new QVBoxLayout(this);
        layout()->addWidget(new QLabel(QStringLiteral("Name contains ...")));
    }
    // Tests write the condition directly and then dispatch seFilterApplied; the list asks for it
    // here when it is read again.
    TSectionFilterCondition GetFilterCondition() const override { return condition; }
    void ClearConditions() override { condition = {}; }
    QWidget* Widget() override { return this; }
    TEventsDispatcher& GetDispatcher() override { return dispatcher; }
    void InitializePart() override { ++initialized; }
    void SetReadOnly(bool Value) override { readOnly = Value; }
    void UpdateMenu() override {}

    TEventsDispatcher dispatcher;
    TSectionFilterCondition condition;
    int initialized = 0;
    bool readOnly = false;
};

// The record list of the test section: counts what the frame asks of it.
class CountingData : public TfmSectionData
{
public:
    using TfmSectionData::TfmSectionData;
    // Counts and still reads the records, since tests check the real record count after a refresh.
    void Refresh() override
    {
        ++refreshes;
        TfmSectionData::Refresh();
    }
    // Counted but not carried out, like the grouping below, so the event tests leave the records
    // as they are.
    void RefreshCurrentRecord() override { ++currentRefreshes; }
    void PutSelectedInGroup(qint64 GroupId) override { putInGroup << GroupId; }
    int refreshes = 0;
    int currentRefreshes = 0;
    QList<qint64> putInGroup;
};

// A small section built from the template: the library's items with fake
// group and filter parts and a details page of its own.
class TestSection : public TfmSectionTemplate
{
public:
    // The name is set here because a section's stored script is looked up by it; a test passes
    // fmDocuments to get the documents' script.
    TestSection(QWidget* owner, const QString& key, int section, const QString& name = QStringLiteral("fmTestSection"))
        : TfmSectionTemplate(owner, key, section)
    {
        setObjectName(name);
        // The frame receives ownership and the test keeps the address. The explicit conversion to
        // the base pointer is needed because the lambda's return type must fit the factory's.
        DataFrameClass = [this](QWidget* o, const QString& k, int s) {
            auto frame = std::make_unique<CountingData>(o, k, s);
            data = frame.get();
            return std::unique_ptr<TfmSectionData>(std::move(frame));
        };
        GroupsFrameClass = [this](QWidget* parent, int) {
            auto part = std::make_unique<FakeGroupsPart>(parent);
            groups = part.get();
            return std::unique_ptr<ISectionGroupsPart>(std::move(part));
        };
        FilterFrameClass = [this](QWidget* parent, ISectionGroupTree* tree, int) {
            auto part = std::make_unique<FakeFilterPart>(parent);
            filter = part.get();
            // Remembers the tree the frame passed in, so a test can check that the filter was
            // bound to the groups, or to nothing in a section without them.
            filterGotTree = tree;
            return std::unique_ptr<ISectionFilterPart>(std::move(part));
        };
    }

    CountingData* data = nullptr;
    FakeGroupsPart* groups = nullptr;
    FakeFilterPart* filter = nullptr;
    ISectionGroupTree* filterGotTree = nullptr;
};

} // namespace vcrm::test
