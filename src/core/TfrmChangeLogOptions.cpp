/*
 * Decides whether a change to a table is to be logged, from two queries kept open and two hashes
 * that remember earlier answers. IsChangeLogged opens the queries when needed and searches them
 * only for keys not yet remembered; signals from either query empty both hashes, so an answer
 * never outlives the rows it came from.
 */
#include "core/TfrmChangeLogOptions.h"

#include "core/TdmConnection.h"
#include "core/WriterSession.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"

namespace vcrm {

// Null until it is assigned, so code that may run earlier has to test it.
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
    for (SqlQuery* list : {m_qrSections, m_qrUpdateAction}) {
        connect(list, &DataSet::stateChanged, this, &TfrmChangeLogOptions::forgetLookups);
        connect(list, &DataSet::rowsReset, this, &TfrmChangeLogOptions::forgetLookups);
        connect(list, &DataSet::rowInserted, this, &TfrmChangeLogOptions::forgetLookups);
        connect(list, &DataSet::rowRemoved, this, &TfrmChangeLogOptions::forgetLookups);
        connect(list, &DataSet::rowChanged, this, &TfrmChangeLogOptions::forgetLookups);
        connect(list, &DataSet::fieldChanged, this, &TfrmChangeLogOptions::forgetLookups);
    }
    buildView();
}

void TfrmChangeLogOptions::forgetLookups()
{
    m_actionEnabled.clear();
    m_tableLogged.clear();
}

TfrmChangeLogOptions::~TfrmChangeLogOptions() = default;

void TfrmChangeLogOptions::OpenLists()
{
    // Checked before anything is closed, so a failed call leaves both lists as they were.
    if (!dmConnection)
        throw Error(QStringLiteral("The change log options have no database connection"));
    forgetLookups();
    for (SqlQuery* list : {m_qrSections, m_qrUpdateAction}) {
        list->close();
        list->setConnection(&dmConnection->ADOConnection());
        list->open();
    }
}

bool TfrmChangeLogOptions::IsChangeLogged(const QString& TableName, int ActionId)
{
    // One closed list is enough to reopen both, and OpenLists may throw from here.
    if (!m_qrSections->isActive() || !m_qrUpdateAction->isActive())
        OpenLists();
    auto action = m_actionEnabled.constFind(ActionId);
    if (action == m_actionEnabled.cend()) {
        // The field is read only if locate found the row; otherwise the current row would belong
        // to another action. A missing row is remembered as false.
        const bool enabled = m_qrUpdateAction->locate(QStringLiteral("id"), ActionId)
                             && m_qrUpdateAction->fieldByName(QStringLiteral("Enabled")).asInteger() == 1;
        action = m_actionEnabled.insert(ActionId, enabled);
    }
    if (!*action)
        return false;
    if (ActionId == 0)
        return true;
    auto table = m_tableLogged.constFind(TableName);
    if (table == m_tableLogged.cend()) {
        // Gives 1 for a ChangeLog of 1, 0 for another value such as 2, and -1 for no row. The hash
        // key keeps its case, so "Clients" and "CLIENTS" take two entries with the same answer.
        const int logged = m_qrSections->locate(QStringLiteral("TableName"), TableName, DataSet::CaseInsensitive)
                               ? int(m_qrSections->fieldByName(QStringLiteral("ChangeLog")).asInteger() == 1)
                               : -1;
        table = m_tableLogged.insert(TableName, logged);
    }
    if (*table >= 0)
        return *table == 1;
    // Read afresh on each call and not remembered, so a changed setting applies at once.
    return CurrentWriterSession().ChangeLogOtherTables;
}

} // namespace vcrm

#include "moc_TfrmChangeLogOptions.cpp"
