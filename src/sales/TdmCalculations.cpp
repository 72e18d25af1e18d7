/*
 * Sets up two editable lists, ABC calculations and the measures they refer to, as data chains with
 * a record writer wired to each. The rules sit in the writers' hooks, so they hold for whichever
 * window posts a record: the three class percentages must total 100, and changes to measures are
 * refused to users who are not administrators. A refusal shows a translated warning and then
 * aborts the operation.
 */
#include "sales/TdmCalculations.h"

#include "core/MessageDlg.h"
#include "core/ServiceRoutines.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Field.h"
#include "platform/data/FieldType.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"

namespace vcrm {

// Starts as null, and the constructor does not set it; the code that creates the module has to.
TdmCalculations* dmCalculations = nullptr;

namespace {

void refuse(const char* key)
{
    ShowMessageDlg(TranslateText(QString::fromLatin1(key)), mtWarning, MsgButtons::OK, 0);
    abortOperation();
}

// The unnamed parameter is there to fit the hook's signature. The flag is read when a hook runs,
// not when the hooks are wired.
void onlyAdministrators(DataSet&)
{
    if (!CurrentUserIsAdmin)
        refuse("msgOnlyAdminCanChangeABCMeasure");
}

} // namespace

TdmCalculations::TdmCalculations(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("dmCalculations"));
    m_calculation = MakeDataChain(
        this, QStringLiteral("Calculation"),
        QStringLiteral("select cm_ABCCalculation.*, cm_ABCMeasure.Name as MeasureName, "
                       "cm_Contact.Name as ResponsibleName\r\n"
                       "from cm_ABCCalculation\r\n"
                       "  left join cm_Contact on cm_Contact.id = cm_ABCCalculation.Responsible_id\r\n"
                       "  left join cm_ABCMeasure on cm_ABCMeasure.id = cm_ABCCalculation.Measure_id\r\n"
                       "order by cm_ABCCalculation.Name"));
    // Declares these columns as dates before the writer is wired, so that they are handled as
    // date-times and not by their stored form.
    for (const char* name : {"DateBegin", "DateEnd", "CalculatedAt"})
        m_calculation.cd->addField({QString::fromLatin1(name), FieldType::DateTime});
    WriterHooks calculation;
    // the classes share the whole: a run with other totals sorts nothing right
    calculation.BeforeSave = [](DataSet& d) {
        const auto percent = [&d](const char* name) { return d.fieldByName(QString::fromLatin1(name)).asInteger(); };
        // 70, 20 and 10 pass; 70, 20 and 5 make 95 and are refused. The values are read as
        // integers.
        if (percent("APercent") + percent("BPercent") + percent("CPercent") != 100)
            refuse("msgABCPercentsMustTotal100");
    };
    WireRecordWriter(*m_calculation.cd, QStringLiteral("cm_ABCCalculation"),
                     {QStringLiteral("Name!150"), QStringLiteral("Responsible_id!"), QStringLiteral("Measure_id!"),
                      QStringLiteral("DateBegin!"), QStringLiteral("DateEnd!"), QStringLiteral("Description"),
                      QStringLiteral("APercent!"), QStringLiteral("BPercent!"), QStringLiteral("CPercent!"),
                      QStringLiteral("DataType!"), QStringLiteral("CalculatedAt")},
                     QStringLiteral("msgDeleteABCCalculation"), calculation);

    m_measure = MakeDataChain(this, QStringLiteral("Measure"),
                              QStringLiteral("select id, Name, Description, SQLText, DataType from cm_ABCMeasure\r\n"
                                             "order by Name"));
    WriterHooks measure;
    // Saving and deleting share one check, so a measure cannot be deleted by someone who may not
    // edit it.
    measure.BeforeSave = onlyAdministrators;
    measure.BeforeDelete = onlyAdministrators;
    WireRecordWriter(*m_measure.cd, QStringLiteral("cm_ABCMeasure"),
                     {QStringLiteral("Name!150"), QStringLiteral("Description"), QStringLiteral("SQLText!"),
                      QStringLiteral("DataType!")},
                     QStringLiteral("msgDeleteABCMeasure"), measure);
}

TdmCalculations::~TdmCalculations() = default;

} // namespace vcrm

#include "moc_TdmCalculations.cpp"
