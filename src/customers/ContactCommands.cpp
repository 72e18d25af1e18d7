// The Contacts section's e-mail panel, report parameters, go-to commands of
// the list and the commands scripts call.

#include "customers/TfmContact.h"

#include "controls/TWebPanel.h"
#include "controls/TWebStyleButton.h"
#include "core/CommandGuard.h"
#include "core/FunctionUnavailable.h"
#include "core/MessageDlg.h"
#include "core/SectionOpeners.h"
#include "core/ServiceRoutines.h"
#include "core/StoredChoice.h"
#include "core/TdmMain.h"
#include "core/TdmModify.h"
#include "core/TdmConnection.h"
#include "core/registry/NewRecordRegistry.h"
#include "core/services/IEmailService.h"
#include "core/services/IMainWindow.h"
#include "core/services/INotesService.h"
#include "core/services/IReportRunner.h"
#include "forms/GridRoutines.h"
#include "framework/TMassEmail.h"
#include "framework/templates/SelectionReportFilter.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"

#include <QAction>
#include <QHash>
#include <QCheckBox>
#include <QLayout>
#include <QMenu>

namespace vcrm {

namespace {

const QString kMailOptionsKey = QStringLiteral("Contacts");
constexpr int kMailTemplateDictionary = 54;

} // namespace

// Builds the e-mail panel: two send buttons and two options restored from the stored settings. The
// stored value names equal the check boxes' object names. The toggled handlers are connected last,
// so restoring the ticks does not write them straight back.
void TfmContact::buildMailPanel()
{
    TWebPanel* mail = AddLeftPanel(QStringLiteral("E-mail"), QStringLiteral("Contacts\\E-mail"));
    mail->setObjectName(QStringLiteral("pnlEmail"));
    auto* send = new TWebStyleButton(mail);
    send->setObjectName(QStringLiteral("lblSendEmail"));
    send->setCaption(TranslateText(QStringLiteral("Send e-mail")));
    m_showEditWindow = new QCheckBox(TranslateText(QStringLiteral("Display message edit window")), mail);
    m_showEditWindow->setObjectName(QStringLiteral("dxShowEditWindow"));
    m_useTemplate = new QCheckBox(TranslateText(QStringLiteral("Use message template")), mail);
    m_useTemplate->setObjectName(QStringLiteral("dxUseTemplate"));
    m_showEditWindow->setChecked(ReadRegistryInteger(kMailOptionsKey, QStringLiteral("dxShowEditWindow"), 1) != 0);
    m_useTemplate->setChecked(ReadRegistryInteger(kMailOptionsKey, QStringLiteral("dxUseTemplate"), 0) != 0);
    auto* sendAll = new TWebStyleButton(mail);
    sendAll->setObjectName(QStringLiteral("lblSendToAllGroup"));
    sendAll->setCaption(TranslateText(QStringLiteral("Send e-mail to all group member")));
    for (QWidget* w : std::initializer_list<QWidget*>{send, m_showEditWindow, m_useTemplate, sendAll})
        mail->layout()->addWidget(w);
    // The click runs inside runCommand, as do the other commands wired up here, rather than
    // calling the handler directly from the signal.
    connect(send, &QAbstractButton::clicked, this, [this] { runCommand(this, [this] { lblSendEmailClick(); }); });
    connect(sendAll, &QAbstractButton::clicked, this, [this] { runCommand(this, [this] { lblSendToAllGroupClick(); }); });
    // each choice stores only itself: the other may have been changed by
    // another instance of the program meanwhile; one that could not be
    // stored is shown as stored again
    for (const auto& [box, name] : {std::pair{m_showEditWindow, "dxShowEditWindow"}, {m_useTemplate, "dxUseTemplate"}})
        connect(box, &QCheckBox::toggled, this, [this, box, name = QString::fromLatin1(name)](bool on) {
            runCommand(this, [&] { StoreTick(box, on, [&] { WriteRegistryInteger(kMailOptionsKey, name, on ? 1 : 0); }); });
        });
}

// The actions belong to the grid's popup menu and go with it. They are kept as members because
// GotoCompany and GotoResponsible name them in their messages.
void TfmContact::buildGridMenu()
{
    // the list's own menu: the contact's company and responsible
    m_actGotoCompany = new QAction(TranslateText(QStringLiteral("Go to company...")), pmGrid());
    m_actGotoCompany->setObjectName(QStringLiteral("btnGotoCompany"));
    m_actGotoResp = new QAction(TranslateText(QStringLiteral("Go to responsible...")), pmGrid());
    m_actGotoResp->setObjectName(QStringLiteral("btnGotoResp"));
    pmGrid()->addAction(m_actGotoCompany);
    pmGrid()->addAction(m_actGotoResp);
    connect(m_actGotoCompany, &QAction::triggered, this, [this] { runCommand(this, [this] { GotoCompany(); }); });
    connect(m_actGotoResp, &QAction::triggered, this, [this] { runCommand(this, [this] { GotoResponsible(); }); });
}

// Guards the readers of the current row: a closed or empty list has no row whose fields could be
// read.
bool TfmContact::hasContacts() const
{
    const ClientDataSet& list = dmMain->cdContact();
    return list.isActive() && !list.isEmpty();
}

// Gives the id and name of the contacts to be mailed, in the order of the selection. The names
// come from the list as it was read; they serve membersToMail for naming contacts that have since
// been deleted.
QList<std::pair<qint64, QString>> TfmContact::contactsToMail() const
{
    QList<std::pair<qint64, QString>> chosen;
    ClientDataSet& list = dmMain->cdContact();
    if (!list.isActive() || list.isEmpty())
        return chosen;
    // Reads whichever row the list stands on, so the cursor must be placed before each call.
    const auto shown = [&list] {
        return std::pair{list.fieldByName(QStringLiteral("id")).asInteger(),
                         list.fieldByName(QStringLiteral("Name")).asString()};
    };
    // With no selection or a single one, the current row is taken. Sending therefore works without
    // an explicit selection as long as the list has a row.
    if (GetSelectedCount() < 2) {
        chosen << shown();
        return chosen;
    }
    // The loop below moves the list's cursor, which is shared with the rest of the section, so the
    // current id is remembered here and located again afterwards.
    const qint64 current = GetCurrentId();
    // A selected id that is not in the list is skipped, so the result may be shorter than the
    // selection.
    for (const QVariant& id : GetSelectedValues(*grdData(), QStringLiteral("id"), false))
        if (list.locate(QStringLiteral("id"), id.toLongLong()))
            chosen << shown();
    list.locate(QStringLiteral("id"), current);
    return chosen;
}

// Reads all chosen contacts in one query, then goes through Chosen again to split them into
// members and Gone. A contact without a stored row goes into Gone by its old name, and his
// deletion is reported to dmModify.
QList<TMassEmail::Member> TfmContact::membersToMail(const QList<std::pair<qint64, QString>>& Chosen,
                                                    QStringList& Gone) const
{
    // as stored now: another user may have changed a contact's name or
    // addresses, or deleted him, since the list was read or while the
    // template was chosen
    QHash<qint64, TMassEmail::Member> stored;
    QStringList ids;
    // The ids are 64-bit integers turned into decimal digits, so joining them into the statement
    // needs no quoting: 5 and 12 give "IN (5,12)".
    for (const auto& [id, name] : Chosen)
        ids << QString::number(id);
    if (!ids.isEmpty() && dmConnection) {
        SqlQuery q(&dmConnection->ADOConnection());
        q.setSql(QStringLiteral("SELECT id, Name, Dear, EMailAddress1, EMailAddress2, Sex FROM cm_Contact WHERE id IN (")
                 + ids.join(u',') + u')');
        q.open();
        // The fields are read by position, so the order of the SELECT list and the indexes 0 to 5
        // must be changed together.
        for (q.first(); !q.eof(); q.next()) {
            TMassEmail::Member m;
            m.Name = q.field(1).asString();
            m.Dear = q.field(2).asString();
            m.Email1 = q.field(3).asString();
            m.Email2 = q.field(4).asString();
            m.Sex = q.field(5).asString();
            stored.insert(q.field(0).asInteger(), m);
        }
    }
    QList<TMassEmail::Member> members;
    // Walking Chosen instead of the query's rows keeps the order of the selection, since the
    // SELECT has no ORDER BY.
    for (const auto& [id, name] : Chosen) {
        const auto found = stored.constFind(id);
        if (found == stored.cend()) {
            Gone << name;
            if (dmModify)
                dmModify->RecordGone(QStringLiteral("cm_Contact"), id);
        } else {
            members << *found;
        }
    }
    return members;
}

// Checks come first, from the cheapest on: grouping, mail service, default account. Then the
// recipients are fixed, the template is chosen and the stored addresses are read, before
// RunMassEmail does the sending. Each early return leaves without anything sent.
void TfmContact::lblSendEmailClick()
{
    if (!grdData()->groupedColumns().empty()) {
        ShowMessageDlg(TranslateText(QStringLiteral("CantSendEmailWhenColumnGrouped")), mtWarning, MsgButtons::OK, 0);
        return;
    }
    IEmailService* mail = EmailService();
    if (!mail) {
        ShowFunctionUnavailable(TranslateText(QStringLiteral("Send e-mail")));
        return;
    }
    if (!mail->CheckDefaultAccount())
        return;
    // Taken before the template dictionary opens, so the recipients are those that were selected
    // at the click.
    const QList<std::pair<qint64, QString>> chosen = contactsToMail();
    qint64 templateId = 0;
    if (m_useTemplate->isChecked()) {
        templateId = ShowDictionary(kMailTemplateDictionary, nullptr, QString(), QString(), true, false, false, 0);
        // An id below 1 means no template was chosen. The whole command ends, rather than sending
        // without the template the user had asked for.
        if (templateId < 1)
            return;
    }
    QStringList gone;
    // Read after the dictionary was closed, which keeps the time between reading the addresses and
    // using them short.
    const QList<TMassEmail::Member> members = membersToMail(chosen, gone);
    // The warning does not stop the run: the contacts that still exist are mailed.
    if (!gone.isEmpty())
        ShowMessageDlg(TranslateText(QStringLiteral("msgMailContactsDeletedMeanwhile"), gone.join(QStringLiteral(", "))),
                       mtWarning, MsgButtons::OK, 0);
    TMassEmail run;
    m_mailRun = &run;
    run.TemplateId = templateId;
    run.ShowEditor = m_showEditWindow->isChecked();
    // with the composer shown the user may still type an address
    run.OpenWithoutAddress = true;
    m_lastMail = RunMassEmail(this, run, members, &dmMain->cdContact(), QStringLiteral("msgEmailForContactNotFound"));
    m_mailRun = nullptr;
}

// Selects all rows of the grid and then goes the way of the ordinary send command. The selection
// stays afterwards.
void TfmContact::lblSendToAllGroupClick()
{
    // lblSendEmailClick makes the same test, but only after selectAll; testing here too leaves the
    // user's selection untouched when the command is refused.
    if (!grdData()->groupedColumns().empty()) {
        ShowMessageDlg(TranslateText(QStringLiteral("CantSendEmailWhenColumnGrouped")), mtWarning, MsgButtons::OK, 0);
        return;
    }
    grdData()->selectAll();
    lblSendEmailClick();
}

void TfmContact::SetReportParams()
{
    IReportRunner* runner = ReportRunner();
    if (!runner)
        return;
    // Parameters left from an earlier report must go before this section's filter is set. With no
    // runner there is nothing to prepare, and the method returns silently.
    runner->ClearParams();
    SetSelectionReportFilter(*this, *runner, QStringLiteral("cm_Contact.id"), QStringLiteral("Contact"),
                             hasContacts() && GetCurrentId() > 0, QStringLiteral(","));
}

// A contact without a company, or an empty list, ends the command silently. The message appears
// only when there is a company but no window, or the window could not open its section.
void TfmContact::GotoCompany()
{
    const qint64 company = hasContacts() ? GetFieldValue(QStringLiteral("Company_id")).toLongLong() : 0;
    if (company <= 0)
        return;
    TSectionRequest request;
    request.id = int(company);
    IMainWindow* window = MainWindow();
    if (!window || !window->OpenSection(QStringLiteral("bCompany"), request))
        ShowFunctionUnavailable(m_actGotoCompany->text());
}

void TfmContact::GotoResponsible()
{
    const qint64 responsible = hasContacts() ? GetFieldValue(QStringLiteral("AccountManager_id")).toLongLong() : 0;
    if (responsible <= 0)
        return;
    IMainWindow* window = MainWindow();
    if (!window || !window->OpenContacts(int(responsible), 0))
        ShowFunctionUnavailable(m_actGotoResp->text());
}

// The list must be in browse state: during an insert or edit the current row may hold values that
// are not stored yet. The note receives the contact's name, not his id.
void TfmContact::CreateContactNote()
{
    const ClientDataSet& list = dmMain->cdContact();
    if (!list.isActive() || list.state() != DataSet::State::Browse || list.isEmpty())
        return;
    INotesService* notes = NotesService();
    if (!notes) {
        ShowFunctionUnavailable(QStringLiteral("CreateContactNote"));
        return;
    }
    notes->NewNote(GetFieldValue(QStringLiteral("Name")).toString());
}

void TfmContact::CreateContactTask()
{
    const ClientDataSet& list = dmMain->cdContact();
    if (!list.isActive() || list.state() != DataSet::State::Browse || list.isEmpty())
        return;
    const TNewRecordHandler task = FindNewRecordHandler(QStringLiteral("Task"));
    // Tested before RefreshLookups, so that nothing is reloaded when no task editor is registered.
    if (!task) {
        ShowFunctionUnavailable(QStringLiteral("CreateContactTask"));
        return;
    }
    dmMain->RefreshLookups();
    // the contact becomes a participant only when the editor was confirmed
    const qint64 company = GetFieldValue(QStringLiteral("Company_id")).toLongLong();
    // A contact without a company passes an empty QVariant rather than 0: Company_id 15 is handed
    // on as 15, while 0 becomes a null value.
    const TNewRecord created = task({{QStringLiteral("Contact_id"), GetCurrentId()},
                                     {QStringLiteral("Company_id"), company > 0 ? QVariant(company) : QVariant()}});
    OfferGoToCreatedRecord(created);
    RecordChanged();
}

} // namespace vcrm
