#pragma once

#include "platform/data/ClientDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Params.h"
#include "platform/data/SqlQuery.h"

#include <QObject>

#include <functional>
#include <memory>

namespace vcrm {

class Connection;
class ReportSessionKeeper;
class TfmReportPreview;

// The report data module: the stored reports and report groups, the filter
// set of one report, a scratch table, and the report variables that every
// report run reads (ReportParams).
class TdmReport : public QObject
{
    Q_OBJECT
public:
    // A random integer from 0 to bound - 1 (the random part of a generated
    // report code); tests give their own.
    using RandomSource = std::function<int(int bound)>;

    // The datasets run on `connection`. With `previewParent` the preview
    // frame is created on it (hidden) when none exists yet.
    explicit TdmReport(Connection& connection, QWidget* previewParent = nullptr, QObject* parent = nullptr);
    ~TdmReport() override;

    SqlQuery qryReportTemplate; // Select * from cm_report where id = :id
    SqlQuery qryTemplateByCode; // Select cm_report.* from cm_report where code = :code
    SqlQuery qrReportGroup;
    ClientDataSet cdReportGroup;
    SqlQuery qrReport;
    ClientDataSet cdReport;
    MemTable mdFilters;   // Name, FieldSQLName, Order, Group, FilterTypeIndex
    MemTable TempMemData; // scratch table for exporting and importing reports
    QString tmpReportAll;     // the two report list statements, filled by the Reports section
    QString tmpReportByGroup;

    Params ReportParams;  // the report variables
    int NewGroupParentId = 0;

    void setRandomSource(RandomSource source) { m_random = std::move(source); }

    // The handlers the datasets are wired to.
    void cdReportGroupAfterInsert(DataSet& dataSet);
    void cdReportGroupBeforePost(DataSet& dataSet);
    void cdReportGroupBeforeDelete(DataSet& dataSet);
    void cdReportBeforePost(DataSet& dataSet);
    void cdReportBeforeDelete(DataSet& dataSet);
    void mdFiltersAfterInsert(DataSet& dataSet);

    Connection& connection() const { return m_connection; }
    // Where the reports of the run keep their read-only server session from
    // one report to the next.
    ReportSessionKeeper& reportSessions() const { return *m_reportSessions; }

private:
    bool codeTaken(const QString& code, const QVariant& exceptId) const;

    Connection& m_connection;
    RandomSource m_random;
    std::unique_ptr<ReportSessionKeeper> m_reportSessions;
};

extern TdmReport* dmReport;

} // namespace vcrm
