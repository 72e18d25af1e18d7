#pragma once

#include "core/IEventsListener.h"
#include "framework/ISectionParts.h"

#include <QByteArray>
#include <QPointer>
#include <QWidget>

#include <memory>

class QAction;
class QMenu;
class QPushButton;

namespace vcrm {

class DataSet;
class FilterBox;
class IGroups;
class TEventsDispatcher;
class TSectionFilters;

// The filter box of a section: conditions on the section's filter
// definitions, applied as one SQL condition with bound values that the
// record list narrows its rows by (seFilterApplied). With a group tree it
// follows the tree: a dynamic group's stored filter is loaded and applied
// when the group is selected, "Save" stores the box into that group, and the
// filter last applied on a plain group comes back on the next plain group.
class TfmSectionFilterTemplate : public QWidget, public ISectionFilterPanel, public IEventsListener
{
    Q_OBJECT
public:
    // Parented client-aligned on Panel; Groups may be null (a section without
    // groups). Registers with the groups' dispatcher until destroyed.
    TfmSectionFilterTemplate(QWidget* Panel, IGroups* Groups);
    ~TfmSectionFilterTemplate() override;

    // Loads the section's definitions (nothing when unchanged).
    void SetSectionId(int Id);
    int SectionId() const { return m_sectionId; }
    // Once, after all parts of the section exist.
    void SetupFilterBox();

    // --- ISectionFilterPanel: the condition last applied, as SQL with bound
    // values (what the record list reads; edits in the box count once applied)
    TSectionFilterCondition GetFilterCondition() const override;
    // Empties the box (not applied) and forgets the plain groups' last filter.
    void ClearConditions() override;
    // The box's condition as SQL text (empty when the box holds no condition).
    QString GetFilterText() const;
    // The box as a user reads it ("Price more than 5 and ...").
    QString GetFilterCaption() const;

    int GetConditionCount() const;
    int GetCurrentConditionIndex() const;
    bool IsModified() const { return !m_applied; }
    // Whether Apply would change the list: the box differs from what was
    // applied, and it is not an empty box where no condition is applied.
    bool CanApply() const;
    bool IsStored() const { return m_stored; }
    bool KeepLast() const { return m_keepLast; }
    bool CanSaveForGroup() const;
    bool CanLoadFromGroup() const;
    bool IsDynamicGroupSelected() const;
    void SetReadOnly(bool Value);

    TEventsDispatcher& GetDispatcher() const { return *m_dispatcher; }
    TSectionFilters& Filters() const { return *m_filters; }
    FilterBox& Box() const { return *m_fboxFilters; }
    QPushButton& btnApply() const { return *m_btnApply; }
    QPushButton& btnSaveForGroup() const { return *m_btnSaveForGroup; }
    QPushButton& btnClear() const { return *m_btnClear; }
    QMenu& pmnuFilter() const { return *m_pmnuFilter; }
    QAction& pmiConfigureFilters() const { return *m_pmiConfigureFilters; }

    // --- commands
    // Broadcasts the box when it changed since the last time. A box holding a
    // value that does not parse is not applied: the user is told why. When the
    // list cannot be read with the new condition (a definition's SQL fails),
    // the previous condition is applied again and the error goes on.
    bool Apply();
    void LoadGroupFilter();
    void SaveGroupFilter();
    void RefreshProperties();
    void ConfigureFilters();
    void Indent();
    void Outdent();
    void DeleteCondition();
    void UpdateMenu();

    // The box into a blob field (empty box: the field is emptied) and posts;
    // a blob back into the box. A blob that cannot be used (another version,
    // damaged, a definition gone) is ignored with a message: the box starts empty.
    void SaveToField(DataSet& DataSet, const QString& FieldName);
    void LoadFromField(const DataSet& DataSet, const QString& FieldName);
    void SaveLastFilter();
    void LoadLastFilter();

    void HandleEvent(int Code, const QVariant& Value, QObject* Sender) override;

private:
    void buildControls();
    void buildMenu();
    void boxChanged();
    bool loadBytes(const QByteArray& Bytes);
    // The group tree while it exists (it may go before this panel).
    IGroups* groups() const;

    int m_sectionId = -1;
    IGroups* m_groups; // not owned
    // Set when the groups are a QObject: tells when they are gone.
    QPointer<QObject> m_groupsObject;
    bool m_groupsTracked = false;
    std::unique_ptr<TEventsDispatcher> m_dispatcher;
    std::unique_ptr<TSectionFilters> m_filters;
    QByteArray m_lastFilter; // the box last applied (the Part's cdLastFilter)
    TSectionFilterCondition m_appliedCondition;
    bool m_applied = true;
    bool m_stored = true;
    bool m_readOnly = false;
    bool m_keepLast = true;
    bool m_loading = false;

    FilterBox* m_fboxFilters;   // child
    QPushButton* m_btnApply;    // child
    QPushButton* m_btnSaveForGroup;
    QPushButton* m_btnClear;
    QMenu* m_pmnuFilter;        // child
    QAction* m_pmiRefreshLookups;
    QAction* m_pmiRefreshProperties;
    QAction* m_pmiDelete;
    QAction* m_pmiClear;
    QAction* m_pmiIdent;
    QAction* m_pmiOutdent;
    QAction* m_pmiSaveToMemory;
    QAction* m_pmiLoadFromMemory;
    QAction* m_pmiConfigureFilters;
};

} // namespace vcrm
