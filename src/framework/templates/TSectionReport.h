#pragma once

#include "controls/TWebStyleLabel.h"

#include <QLabel>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>



namespace vcrm {

class Connection;
class DataSet;
class TLinkBox;
class TSectionReportGroup;

// Whether the report Id is still stored. The lists of reports show them as
// they were read, and another user may have deleted one since: then nothing
// is run or opened, the user is told, and every list of reports reads its
// rows again.
bool ReportStillStored(Connection& connection, qint64 Id);

// Called before every report run: the section fills the report variables
// from its selected records.
using TReportParamsCallback = std::function<void()>;

// One report of the reports panel with its link label.
class TSectionReport : public QObject
{
    Q_OBJECT
public:
    explicit TSectionReport(TSectionReportGroup* Group);
    ~TSectionReport() override;

    TSectionReportGroup* Group() const { return m_group; }
    qint64 id = 0;
    QString Code;
    QString Name;
    QString Description;
    int Chapter = 0;
    int NeedFilterForm = 0;
    int IsInternal = 0; // read and kept; the panel does not use it

    // Clears the report variables, lets the section fill them, runs the report.
    virtual void Run();
    virtual void LoadFromDataSet(const DataSet& Data);
    virtual void CreateLabel(TLinkBox& Parent);
    virtual void UpdateLabel();
    virtual void FreeLabel();
    TWebStyleLabel* Label() const { return m_label; }

private:
    TSectionReportGroup* m_group;
    QPointer<TWebStyleLabel> m_label;
};

// A report group of the reports panel's tree: its child groups (sorted by
// name) and its reports, read depth-first from the root group.
class TSectionReportGroup
{
public:
    TSectionReportGroup(TSectionReportGroup* Parent, TReportParamsCallback Callback);
    virtual ~TSectionReportGroup();
    TSectionReportGroup(const TSectionReportGroup&) = delete;
    TSectionReportGroup& operator=(const TSectionReportGroup&) = delete;

    TSectionReportGroup* Parent() const { return m_parent; }
    qint64 id = -1;
    qint64 Parent_id = -1;
    QString Name;
    QString Description;
    bool IsRoot = false;
    const TReportParamsCallback& Callback() const { return m_callback; }

    virtual int GetGroupCount() const { return int(m_groups.size()); }
    virtual int GetReportCount() const { return int(m_reports.size()); }
    virtual TSectionReportGroup* GetGroup(int Index) const { return m_groups.value(Index); }
    virtual TSectionReport* GetReport(int Index) const { return m_reports.value(Index); }
    // The group's name below its parents' names ("A\B"); the root adds nothing.
    virtual QString GetPath() const;
    bool Enabled() const { return m_enabled; }
    virtual void SetEnabled(bool Value);

    virtual void LoadFromDataSet(const DataSet& Data);
    virtual void ClearGroups();
    virtual void ClearReports();
    virtual void DeleteGroup(int Index);
    virtual void DeleteReport(int Index);
    virtual void LoadGroups();
    virtual void LoadReports();
    // The id of the root report group, -1 when there is none.
    static qint64 GetRootId();
    // This group's groups and reports and theirs, as LoadGroups and then
    // LoadReports give them, read in two statements (every group, every
    // report) rather than two a group. With FindRoot the group takes the id
    // of the root group first (-1 when there is none).
    void LoadTree(bool FindRoot);
    virtual void CreateCaptionLabel(TLinkBox& Parent);
    virtual void UpdateCaptionLabel();
    virtual void FreeCaptionLabel();
    QLabel* CaptionLabel() const { return m_caption; }
    // Frees the labels of this group and every group below it.
    virtual void HideAll();
    // Shows the caption and reports of Chapter of this group, then of its
    // child groups; whether anything was shown.
    virtual bool Show(TLinkBox& Parent, int Chapter);
    // Reports of Chapter directly in this group.
    int CountChapterReports(int Chapter) const;

private:
    struct TreeRows;
    void fillFrom(const TreeRows& Rows);
    // Whether this group or one above it has `Id`: a group listed as its own
    // descendant would never end the walk.
    bool isOrIsBelow(qint64 Id) const;

    TSectionReportGroup* m_parent;
    TReportParamsCallback m_callback;
    QList<TSectionReportGroup*> m_groups; // owned
    QList<TSectionReport*> m_reports;     // owned
    QPointer<QLabel> m_caption;
    bool m_enabled = true;
};

} // namespace vcrm
