/*
 * Holds the datasets of the stored reports and report groups and wires their handlers. cdReport
 * and cdReportGroup read through qrReport and qrReportGroup, while their before-post and
 * before-delete handlers pass the row to dmModify to be written. The constructor sets statements
 * and handlers but opens none of the datasets; opening them is left to the users of the module. A
 * report's code is generated if need be, and checked, just before the row is saved.
 */
#include "reports/TdmReport.h"

#include "core/DataChain.h"
#include "core/TdmModify.h"
#include "reports/TfmReportPreview.h"
#include "platform/data/Field.h"
#include "platform/report/ReportEngine.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"

#include <QRandomGenerator>

namespace vcrm {

// The constructor does not set this pointer; the destructor clears it.
TdmReport* dmReport = nullptr;

namespace {

// Runs after each open, when the dataset has its fields. The id is in neither list of names and so
// is not tagged here.
void markWritten(DataSet& data, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        data.fieldByName(QLatin1String(n)).setTag(kWrittenFieldTag);
}

} // namespace

TdmReport::TdmReport(Connection& connection, QWidget* previewParent, QObject* parent)
    : QObject(parent), qryReportTemplate(&connection), qryTemplateByCode(&connection), qrReportGroup(&connection),
      qrReport(&connection), m_connection(connection),
      m_random([](int bound) { return int(QRandomGenerator::global()->bounded(bound)); }),
      m_reportSessions(std::make_unique<ReportSessionKeeper>())
{
    setObjectName(QStringLiteral("dmReport"));
    qryReportTemplate.setObjectName(QStringLiteral("qryReportTemplate"));
    qryReportTemplate.setSql(QStringLiteral("Select * from cm_report where id = :id"));
    qryTemplateByCode.setObjectName(QStringLiteral("qryTemplateByCode"));
    qryTemplateByCode.setSql(QStringLiteral("Select cm_report.* from cm_report where code = :code"));
    qrReportGroup.setSql(QStringLiteral("select g.* from cm_ReportGroup g"));
    cdReportGroup.setObjectName(QStringLiteral("cdReportGroup"));
    cdReportGroup.setProvider(&qrReportGroup);
    // Both list statements end in a blank, so that a further condition and the order clause can be
    // appended as they are.
    tmpReportAll = QStringLiteral(
        "Select id, name, code, Description, ReportGroup_id , isInternal, chapter, NeedFilterForm from cm_report ");
    tmpReportByGroup = tmpReportAll + QStringLiteral("where ReportGroup_id = :ReportGroup_id ");
    qrReport.setSql(tmpReportAll + QStringLiteral("order by name"));
    // Tag holds the id of the group whose reports were read last. -1 matches no group, so the
    // first refresh of the list runs the query.
    qrReport.setProperty("Tag", -1);
    cdReport.setObjectName(QStringLiteral("cdReport"));
    cdReport.setProvider(&qrReport);

    cdReportGroup.setAfterOpen([](DataSet& d) { markWritten(d, {"Name", "parent_id", "Description", "isroot"}); });
    cdReportGroup.setAfterInsert([this](DataSet& d) { cdReportGroupAfterInsert(d); });
    cdReportGroup.setBeforePost([this](DataSet& d) { cdReportGroupBeforePost(d); });
    NoteWrittenTable(cdReportGroup, QStringLiteral("cm_ReportGroup"));
    cdReportGroup.setBeforeDelete([this](DataSet& d) { cdReportGroupBeforeDelete(d); });
    cdReport.setAfterOpen([](DataSet& d) {
        markWritten(d, {"Name", "Code", "ReportGroup_id", "Description", "isInternal", "Chapter", "NeedFilterForm"});
        d.fieldByName(QStringLiteral("Name")).setDisplayLabel(QStringLiteral("ReportName"));
    });
    cdReport.setOnNewRecord([](DataSet& d) {
        d.fieldByName(QStringLiteral("isInternal")).setValue(0);
        d.fieldByName(QStringLiteral("Chapter")).setValue(0);
        d.fieldByName(QStringLiteral("NeedFilterForm")).setValue(1);
    });
    cdReport.setBeforePost([this](DataSet& d) { cdReportBeforePost(d); });
    NoteWrittenTable(cdReport, QStringLiteral("cm_Report"));
    cdReport.setBeforeDelete([this](DataSet& d) { cdReportBeforeDelete(d); });

    mdFilters.setObjectName(QStringLiteral("mdFilters"));
    mdFilters.addField({QStringLiteral("Name"), FieldType::String, 50});
    mdFilters.addField({QStringLiteral("FieldSQLName"), FieldType::String, 100});
    mdFilters.addField({QStringLiteral("Order"), FieldType::Integer});
    mdFilters.addField({QStringLiteral("Group"), FieldType::Integer, 0, true});
    mdFilters.addField({QStringLiteral("FilterTypeIndex"), FieldType::String, 20});
    mdFilters.setAfterInsert([this](DataSet& d) { mdFiltersAfterInsert(d); });
    TempMemData.setObjectName(QStringLiteral("TempMemData"));

    // The preview frame is shared through a global: a second module finds it and creates none.
    if (previewParent && !fmReportPreview) {
        fmReportPreview = new TfmReportPreview(previewParent);
        fmReportPreview->hide();
    }
}

TdmReport::~TdmReport()
{
    // A module that is not the global one leaves the pointer alone when it goes.
    if (dmReport == this)
        dmReport = nullptr;
}

void TdmReport::cdReportGroupAfterInsert(DataSet& d)
{
    // NewGroupParentId has to be set before insert() is called, since this handler runs within it.
    d.fieldByName(QStringLiteral("parent_id")).setValue(NewGroupParentId);
    d.fieldByName(QStringLiteral("isroot")).setValue(0);
}

void TdmReport::cdReportGroupBeforePost(DataSet& d)
{
    dmModify->SaveRecord(QStringLiteral("cm_ReportGroup"), d);
}

void TdmReport::cdReportGroupBeforeDelete(DataSet& d)
{
    dmModify->DeleteRecord(QStringLiteral("cm_ReportGroup"), d, TranslateText(QStringLiteral("cmdDeleteReportGroup")));
}

bool TdmReport::codeTaken(const QString& code, const QVariant& exceptId) const
{
    SqlQuery q(&m_connection);
    q.setSql(QStringLiteral("select count(*) as n from cm_Report where Code = :code and id <> :id"));
    q.paramByName(QStringLiteral("code")).setAsString(code);
    // A missing id becomes -1, so for a new report the rows compared include the original of a
    // copy.
    q.paramByName(QStringLiteral("id")).setAsInteger(exceptId.isValid() && !exceptId.isNull() ? exceptId.toLongLong() : -1);
    q.open();
    return q.field(0).value().toLongLong() > 0;
}

void TdmReport::cdReportBeforePost(DataSet& d)
{
    Field& code = d.fieldByName(QStringLiteral("Code"));
    // a new row has no id of its own yet (a copy carries its original's)
    const QVariant id = d.state() == DataSet::State::Insert ? QVariant() : d.fieldByName(QStringLiteral("id")).value();
    if (d.state() == DataSet::State::Insert) {
        // A new report goes into the current group, which replaces a ReportGroup_id that a copy
        // brought along. Without a current group the field keeps its value.
        cdReportGroup.isActive() && !cdReportGroup.isEmpty()
            ? d.fieldByName(QStringLiteral("ReportGroup_id")).setValue(cdReportGroup.fieldByName(QStringLiteral("id")).value())
            : void();
        // A code the user typed is kept; only a null one is generated.
        if (code.isNull()) {
            const QString group = cdReportGroup.isActive() && !cdReportGroup.isEmpty()
                                      ? cdReportGroup.fieldByName(QStringLiteral("Name")).asString()
                                      : QString();
            // a generated code that happens to be taken is drawn again
            for (int attempt = 0; attempt < 20; ++attempt) {
                // In a group named Sales, with 12 reports listed and 4711 drawn, the number is 12
                // + 4711 + 1 = 4724 and the code Sales4724. If all 20 draws are taken, the last
                // one stays in the field and the check below refuses it.
                const QString candidate = group + QString::number(cdReport.recordCount() + m_random(100000) + 1);
                code.setValue(candidate);
                if (!codeTaken(candidate, id))
                    break;
            }
        }
    }
    // Reports are run by their code and the first row found wins: two
    // reports of one code would make one of them unreachable.
    if (!code.isNull() && codeTaken(code.asString(), id))
        throw Error(TranslateText(QStringLiteral("A report with the code \"%1\" already exists")).arg(code.asString()));
    // Reached only with a null code or one no other report has: the error above stops the post
    // before anything is saved.
    dmModify->SaveRecord(QStringLiteral("cm_Report"), d);
}

void TdmReport::cdReportBeforeDelete(DataSet& d)
{
    dmModify->DeleteRecord(QStringLiteral("cm_Report"), d, TranslateText(QStringLiteral("cmdDeleteReport")));
}

void TdmReport::mdFiltersAfterInsert(DataSet& d)
{
    // the new row is already in the count: the first row gets 1
    const int others = d.recordCount() - (d.state() == DataSet::State::Insert ? 1 : 0);
    // With three rows there and the new one counted, recordCount() is 4, others is 3 and the new
    // row gets Order 4.
    d.fieldByName(QStringLiteral("Order")).setValue(others + 1);
    // 1 is the lowest group the edit form accepts, so an untouched new row passes its check.
    d.fieldByName(QStringLiteral("Group")).setValue(1);
}

} // namespace vcrm

#include "moc_TdmReport.cpp"
