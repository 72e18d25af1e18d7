#pragma once

#include <QWidget>

#include <memory>

class QAction;
class QMenu;

namespace vcrm {

class ClientDataSet;
class DataGrid;
class SqlQuery;
class TEventsDispatcher;
class TWebStyleButton;

// The groups the current record of a section belongs to (through the
// section's link table), from which the user can take the record out.
// Sends seItemGroupsChanged after a removal, also when it failed.
class TfmItemGroups : public QWidget
{
    Q_OBJECT
public:
    explicit TfmItemGroups(QWidget* Owner);
    ~TfmItemGroups() override;

    void Initialize(int SectionId);
    void SetSectionId(int Id);
    int SectionId() const { return m_sectionId; }
    // The record whose groups are shown; reads them.
    void SetSubjectId(qint64 Id);
    qint64 SubjectId() const { return m_subjectId; }
    void SetReadOnly(bool Value);
    bool ReadOnly() const { return m_readOnly; }

    // Selected rows, or 1 when none is selected but one is focused.
    int GetSelectedCount() const;
    bool CanDelete() const;
    // Asks, then removes the record from every selected group.
    void DeleteSelected();
    void Refresh();
    void UpdateButtons();
    QString BuildSQL() const;

    TEventsDispatcher& GetDispatcher() const { return *m_dispatcher; }
    SqlQuery& GetQuery() const { return *m_qrData; }
    ClientDataSet& GetDataSet() const { return *m_cdData; }
    DataGrid& Grid() const { return *m_grdData; }
    TWebStyleButton& btnDelete() const { return *m_btnDelete; }
    QAction& pmiDelete() const { return *m_pmiDelete; }

private:
    void RemoveRow(const QVariant& Id);

    int m_sectionId = -1;
    qint64 m_subjectId = -1;
    bool m_readOnly = false;
    std::unique_ptr<TEventsDispatcher> m_dispatcher;
    SqlQuery* m_qrData;         // child
    ClientDataSet* m_cdData;    // child
    DataGrid* m_grdData;        // child
    TWebStyleButton* m_btnDelete; // child
    QMenu* m_pmnuData;          // child
    QAction* m_pmiDelete;
    QAction* m_pmiRefresh;
    QAction* m_pmiSelectAll;
};

} // namespace vcrm
