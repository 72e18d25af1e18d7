/*
 * Declares two widgets that fill the groups and filter places of a section frame with fixed
 * answers. Calls that would move, lock or set up a real part do nothing here, so the frame can
 * treat both kinds alike. Each widget returns itself from Widget and owns the dispatcher it hands
 * out.
 */
#pragma once

#include "framework/templates/ISectionFrameParts.h"

#include <QWidget>

#include <memory>

class QLabel;

namespace vcrm {

// Stand-ins for the group tree and filter panel while a section has none of
// its own: one root group holding every record, and no filter condition.
class TPlaceholderGroupsPart : public QWidget, public ISectionGroupsPart
{
    Q_OBJECT
public:
    explicit TPlaceholderGroupsPart(QWidget* Parent);
    ~TPlaceholderGroupsPart() override;

    qint64 GetGroupId() const override { return 0; }
    QString GetGroupName() const override;
    bool GetIsRoot() const override { return true; }
    bool GetIsFiltered() const override { return false; }
    void Refresh() override;
    // With a single group there is nowhere to move, so an unknown id is ignored too.
    void LocateId(qint64) override {}
    void LocateRoot() override {}
    QWidget* Widget() override { return this; }
    TEventsDispatcher& GetDispatcher() override { return *m_dispatcher; }
    void InitializePart() override {}
    void SetReadOnly(bool) override {}
    void UpdateMenu() override {}
    void SetDataGrid(DataGrid*) override {}

private:
    std::unique_ptr<TEventsDispatcher> m_dispatcher;
};

class TPlaceholderFilterPart : public QWidget, public ISectionFilterPart
{
    Q_OBJECT
public:
    explicit TPlaceholderFilterPart(QWidget* Parent);
    ~TPlaceholderFilterPart() override;

    // A default-constructed condition.
    TSectionFilterCondition GetFilterCondition() const override { return {}; }
    void ClearConditions() override {}
    QWidget* Widget() override { return this; }
    TEventsDispatcher& GetDispatcher() override { return *m_dispatcher; }
    void InitializePart() override {}
    void SetReadOnly(bool) override {}
    void UpdateMenu() override {}

private:
    // Nothing in this class sends through it, but GetDispatcher returns a reference, so the object
    // must exist from construction on.
    std::unique_ptr<TEventsDispatcher> m_dispatcher;
};

} // namespace vcrm
