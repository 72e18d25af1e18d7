#include "reports/ReportBlobWriter.h"

#include "core/DataChain.h"
#include "core/TdmModify.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"

namespace vcrm {

ReportBlobWriter::ReportBlobWriter(Connection& connection, const QString& Column)
    : m_column(Column), m_query(std::make_unique<SqlQuery>(&connection)), m_data(std::make_unique<ClientDataSet>())
{
    // the column name is the caller's constant, never outside input
    m_query->setSql(QStringLiteral("select id, %1 from cm_Report where id = :id").arg(m_column));
    m_data->setProvider(m_query.get());
    WireRecordWriter(*m_data, QStringLiteral("cm_Report"), {m_column}, QString());
}

ReportBlobWriter::~ReportBlobWriter() = default;

void ReportBlobWriter::Read(qint64 ReportId)
{
    m_reportId = ReportId;
    m_data->close();
    m_query->paramByName(QStringLiteral("id")).setAsInteger(ReportId);
    m_data->open();
    if (m_data->isEmpty())
        throw Error(TranslateText(QStringLiteral("The report %1 does not exist any more")).arg(ReportId));
    m_data->fieldByName(m_column).setReadOnly(false);
}

QByteArray ReportBlobWriter::Stored() const
{
    if (!m_data->isActive() || m_data->isEmpty())
        return {};
    return m_data->fieldByName(m_column).value().toByteArray();
}

ReportBlobWriter::Outcome ReportBlobWriter::Save(const QByteArray& Value)
{
    if (!m_data->isActive() || m_data->isEmpty())
        throw Error(TranslateText(QStringLiteral("The report %1 does not exist any more")).arg(m_reportId));
    try {
        m_data->edit();
        m_data->fieldByName(m_column).setValue(Value.isEmpty() ? QVariant() : QVariant(Value));
        m_data->post();
        return Outcome::Saved;
    } catch (const RecordDeletedMeanwhile&) {
        // the user has been told: the report is gone, and nothing can be
        // stored; the lists that show it read their reports again
        if (dmModify)
            dmModify->RecordGone(QStringLiteral("cm_Report"), m_reportId);
        return Outcome::Gone;
    } catch (const Abort&) {
        if (m_data->isEditing()) {
            // back to editing: what was read stays the base of the next save
            m_data->cancel();
            return Outcome::KeptEditing;
        }
        // the stored row was read again: it is what he sees now
        m_data->fieldByName(m_column).setReadOnly(false);
        return Outcome::TookStored;
    } catch (...) {
        if (m_data->isEditing())
            m_data->cancel();
        throw;
    }
}

} // namespace vcrm
