#include "core/TfrmChangeLogOptions.h"

#include "core/TdmConnection.h"
#include "core/WriterSession.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"

namespace vcrm {

TfrmChangeLogOptions* frmChangeLogOptions = nullptr;

TfrmChangeLogOptions::TfrmChangeLogOptions(QWidget* parent)
    : QDialog(parent)
    , m_qrSections(new SqlQuery(this))
    , m_qrUpdateAction(new SqlQuery(this))
{
    setObjectName(QStringLiteral("frmChangeLogOptions"));
    setWindowTitle(TranslateText(QStringLiteral("Change log options")));
    m_qrSections->setObjectName(QStringLiteral("qrSections"));
    m_qrSections->setSql(QStringLiteral("select * from cm_Sections"));
    m_qrUpdateAction->setObjectName(QStringLiteral("qrUpdateAction"));
    m_qrUpdateAction->setSql(QStringLiteral("select * from cm_ChangeLogAction"));
}

TfrmChangeLogOptions::~TfrmChangeLogOptions() = default;

void TfrmChangeLogOptions::OpenLists()
{
    if (!dmConnection)
        throw Error(QStringLiteral("The change log options have no database connection"));
    for (SqlQuery* list : {m_qrSections, m_qrUpdateAction}) {
        list->close();
        list->setConnection(&dmConnection->ADOConnection());
        list->open();
    }
}

bool TfrmChangeLogOptions::IsChangeLogged(const QString& TableName, int ActionId)
{
    if (!m_qrSections->isActive() || !m_qrUpdateAction->isActive())
        OpenLists();
    if (!m_qrUpdateAction->locate(QStringLiteral("id"), ActionId)
        || m_qrUpdateAction->fieldByName(QStringLiteral("Enabled")).asInteger() != 1)
        return false;
    if (ActionId == 0)
        return true;
    if (m_qrSections->locate(QStringLiteral("TableName"), TableName, DataSet::CaseInsensitive))
        return m_qrSections->fieldByName(QStringLiteral("ChangeLog")).asInteger() == 1;
    return CurrentWriterSession().ChangeLogOtherTables;
}

} // namespace vcrm

#include "moc_TfrmChangeLogOptions.cpp"
