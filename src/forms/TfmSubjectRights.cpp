/*
 * Lists the users and groups granted on one record in the inherited rights grid, and opens the
 * contact behind a user's row. SetRightsTable has to come first: it builds the query for one
 * rights table and leaves the list closed. ShowRights then binds the record's id and opens or
 * rereads the list. The contact action follows the current row through updateGoTo.
 */
#include "forms/TfmSubjectRights.h"

#include "core/CommandGuard.h"
#include "core/ServiceRoutines.h"
#include "core/TdmAdmin.h"
#include "core/services/IMainWindow.h"
#include "core/SystemSettings.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/CustomGrid.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"

#include <QAction>
#include <QMenu>

namespace vcrm {

namespace {

// "%1" is the rights table, taken from the section table only.
const char kListSql[] =
    "SELECT %1.id, %1.Contact_id, %1.Group_id, %1.Subj_id, %1.CanRead,\r\n"
    "       %1.CanWrite, cm_Group.Name, '0' AS IsUser, cm_Group.IsPrivate AS ImageIndex\r\n"
    "FROM %1 INNER JOIN\r\n"
    "       cm_Group ON %1.Group_id = cm_Group.id\r\n"
    "WHERE %1.Subj_id = :Subj_id\r\n"
    "UNION\r\n"
    "SELECT %1.id, %1.Contact_id, %1.Group_id, %1.Subj_id, %1.CanRead,\r\n"
    "       %1.CanWrite, cm_Contact.Name AS Name, '1' AS IsUser, 2 AS ImageIndex\r\n"
    "FROM %1 INNER JOIN\r\n"
    "       cm_Contact ON %1.Contact_id = cm_Contact.id\r\n"
    "WHERE %1.Subj_id = :Subj_id\r\n"
    "ORDER BY ImageIndex, Name";

} // namespace

TfmSubjectRights::TfmSubjectRights(QWidget* parent)
    : TfmRightsFrame(QStringLiteral("fmSubjectRights"), parent)
    , m_actGoToContact(new QAction(TranslateText(QStringLiteral("Go to contact...")), this))
{
    m_actGoToContact->setObjectName(QStringLiteral("actGoToContact"));
    connect(m_actGoToContact, &QAction::triggered, this, [this] { runCommand(this, [this] { goToContact(); }); });
    connect(m_cdRights, &DataSet::recordChanged, this, &TfmSubjectRights::updateGoTo);
    connect(m_grid, &CustomGrid::rowDoubleClicked, this, [this](int) {
        // Brings the action up to date first, so the test below judges the row as it is now.
        updateGoTo();
        if (m_actGoToContact->isEnabled())
            runCommand(this, [this] { goToContact(); });
    });
    m_pmGrid->addAction(m_actGoToContact);
    // No table is set yet, so the action starts disabled.
    updateGoTo();
}

void TfmSubjectRights::SetRightsTable(const QString& TableName)
{
    m_table = CheckedRightsTable(TableName);
    Editable = true;
    m_cdRights->close();
    // arg() puts the name in at every %1 as plain SQL text, which is why it passes
    // CheckedRightsTable first; Subj_id stays a bound parameter.
    m_qrRights->setSql(QString::fromLatin1(kListSql).arg(m_table));
    UpdateButtons();
}

void TfmSubjectRights::ShowRights(qint64 SubjId)
{
    if (m_table.isEmpty())
        return;
    m_qrRights->paramByName(QStringLiteral("Subj_id")).setAsInteger(SubjId);
    // An open list is reread with its position kept; one just closed by SetRightsTable has no
    // position to keep and is simply opened.
    if (m_cdRights->isActive())
        RefreshKeepPosition();
    else
        m_cdRights->open();
    UpdateButtons();
    updateGoTo();
}

void TfmSubjectRights::AfterDelete()
{
    // his own access may have changed with the rows he removed
    if (!CurrentUserIsAdmin && SubjectGrid && SubjectGrid->dataSet() && SubjectGrid->dataSet()->isActive()) {
        DataSet* data = SubjectGrid->dataSet();
        // Read before the refresh, which may move the focus; without a valid key there is no row
        // to return to.
        const QVariant key = SubjectGrid->focusedKeyValue();
        data->refresh();
        if (key.isValid())
            SubjectGrid->locateKey(key);
    }
}

void TfmSubjectRights::updateGoTo()
{
    // The order matters: the field is read only once the list is open and has a row. A Contact_id
    // of 42 enables the action, 0 does not.
    const bool enabled = !m_table.isEmpty() && m_cdRights->isActive() && !m_cdRights->isEmpty()
                         && m_cdRights->fieldByName(QStringLiteral("Contact_id")).asInteger() > 0;
    m_actGoToContact->setEnabled(enabled);
}

void TfmSubjectRights::goToContact()
{
    if (!m_cdRights->isActive() || m_cdRights->isEmpty())
        return;
    const qint64 contact = m_cdRights->fieldByName(QStringLiteral("Contact_id")).asInteger();
    if (contact <= 0)
        return;
    // Directly connected slots run before the main window opens the contact; without a main window
    // the signal is all that happens.
    Q_EMIT goToContactRequested(contact);
    if (IMainWindow* window = MainWindow())
        window->OpenContacts(static_cast<int>(contact), 0);
}

} // namespace vcrm

#include "moc_TfmSubjectRights.cpp"
