#pragma once

#include "framework/templates/TfmInnerTemplate.h"

#include <QPointer>

#include <functional>

class QAction;
class QMenu;

namespace vcrm {

class ReportDesigner;
class TreeList;
class TWebPanel;
class TWebStyleButton;
class TfrmReportGroupEdit;
struct TreeDropInfo;

// The Reports section: the tree of report groups, the reports of the chosen
// group the user may read, and the rights of the current report. Every user
// previews what he may read; administrators add, copy, design, export and
// import reports and keep the groups; a report is moved by dragging it onto
// a group. The list is read again only when another group is chosen.
class TfmReport : public TfmInnerTemplate
{
    Q_OBJECT
public:
    explicit TfmReport(QWidget* Owner);
    ~TfmReport() override;

    // The one Reports section while it exists.
    static TfmReport* Instance();

    // Where the file commands get their file name: Save is true for the save
    // dialog; Proposed is the name it offers. Empty: cancelled. Not set: the
    // program's file dialogs.
    using FileChooser = std::function<QString(bool Save, const QString& Proposed)>;
    static void SetFileChooser(FileChooser Chooser);

    // The owner's set-up: the groups opened with the root expanded, the
    // list, and the second level when the option says so.
    void Start();

    TreeList* tlReportGroup() const { return m_tlReportGroup; }
    QMenu* pmGroup() const { return m_pmGroup; }
    QAction* lblNewGroup() const { return m_lblNewGroup; }
    QAction* lblEditGroup() const { return m_lblEditGroup; }
    QAction* lblDeleteGroup() const { return m_lblDeleteGroup; }
    QAction* N2() const { return m_N2; }
    TWebStyleButton* lblPreview() const { return m_lblPreview; }
    TfrmReportGroupEdit* GroupEdit();
    // The designer window last opened, while it is open.
    ReportDesigner* Designer() const;
    bool CanWrite() const { return m_canWrite; }

    void RefreshReportList();
    void UpdateCanWrite();
    void RecordChanged() override;
    void UpdateButtons() override;

    // The report commands.
    void grdDataDblClick();
    void AddRecord() override;
    void EditRecord() override;
    void CopyRecord() override;
    void DesignReport();
    // The report's filter set in the report filters dictionary (administrators).
    void CustomizeReportFilters();
    void SaveReportToFile();
    void LoadReportFromFile();
    // The group commands.
    void lblNewGroupClick();
    void lblEditGroupClick();
    void lblDeleteGroupClick();
    void N2Click();
    // Whether the report being dragged may go to the group of a tree row,
    // and the move itself.
    bool tlReportGroupDragOver(const TreeDropInfo& Info);
    void tlReportGroupDragDrop(const TreeDropInfo& Info);
    void grdDataStartDrag();

private:
    void buildColumns();
    void buildGroupPanel();
    void buildServicePanel();
    void tlReportGroupChangeNodeEx();
    void afterPost(bool Posted);
    bool isRootGroup() const;
    qint64 currentGroupId() const;
    QVariant reportValue(const char* Name) const;

    TreeList* m_tlReportGroup = nullptr; // child of its panel
    QMenu* m_pmGroup = nullptr;
    QAction* m_lblNewGroup = nullptr;
    QAction* m_lblEditGroup = nullptr;
    QAction* m_lblDeleteGroup = nullptr;
    QAction* m_N2 = nullptr;
    TWebStyleButton* m_lblPreview = nullptr;
    TfrmReportGroupEdit* m_groupEdit = nullptr; // child, on first use
    QPointer<QWidget> m_designerWindow;
    bool m_canWrite = false;
    bool m_started = false;
    qint64 m_draggedReport = -1;
};

extern TfmReport* fmReport;

} // namespace vcrm
