/*
 * Shows the target audience of one campaign in a grid and lets the user add, delete, mark and mail
 * its members. ShowRecord names the campaign and has dmMarketing open its members in a shared data
 * set; the other commands work on that data set's current row or on the grid's selection.
 * UpdateButtons derives what is allowed from the data set's state, and the enabled buttons then
 * serve as the permission check of AddMembers and DeleteMembers. Changes are reported to the owner
 * through the UpdateFigures callback. Mailing notes the chosen ids, reads the members again and
 * mails those still found.
 */
#include "marketing/TfmEventAudience.h"

#include "controls/ControlTypes.h"
#include "controls/DrawnIcons.h"
#include "controls/TWebStyleButton.h"
#include "controls/TWebTabSheet.h"
#include "core/CommandGuard.h"
#include "core/MessageDlg.h"
#include "core/TdmConnection.h"
#include "core/services/IEmailService.h"
#include "core/services/IMainWindow.h"
#include "forms/EditFormRoutines.h"
#include "forms/GridRoutines.h"
#include "forms/menus/dxGridMenus.h"
#include "core/SectionOpeners.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "marketing/MarketingAudience.h"
#include "marketing/TdmMarketing.h"
#include "marketing/TfrmEventMemberEdit.h"
#include "platform/data/AutoEdit.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Field.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridItemDelegate.h"
#include "platform/i18n/TranslateText.h"
#include "framework/templates/SectionTemplateTools.h"

#include <QAbstractItemView>
#include <QTreeView>
#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace vcrm {

namespace {

constexpr int kMailTemplateDictionary = 54;

} // namespace

// The grid gets its columns first, then the data set and last the stored layout, which needs the
// columns to be there. The page is a child of Sheet and its own controls are children of the page,
// so Qt deletes them with their parent.
TfmEventAudience::TfmEventAudience(TWebTabSheet& Sheet, Options Options)
    : QWidget(&Sheet)
    , m_options(std::move(Options))
{
    setObjectName(QStringLiteral("fmEventAudience"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* buttons = new QHBoxLayout;
    m_new = new TWebStyleButton(this);
    m_new->setObjectName(QStringLiteral("btnNewSubject"));
    m_new->setCaption(TranslateText(QStringLiteral("Add...")));
    m_delete = new TWebStyleButton(this);
    m_delete->setObjectName(QStringLiteral("btnDeleteSubject"));
    m_delete->setCaption(TranslateText(QStringLiteral("Delete...")));
    buttons->addWidget(m_new);
    buttons->addWidget(m_delete);
    buttons->addStretch();
    layout->addLayout(buttons);

    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("grdSubject"));
    m_grid->setKeyField(QStringLiteral("id"));
    m_grid->setMultiSelect(true);
    GridColumn image;
    image.fieldName = QStringLiteral("ImageIndexField");
    image.caption = QStringLiteral(" ");
    image.width = 28;
    // The stored number picks the icon: 1 shows the contact icon, 2 the company icon. The caption
    // text is switched off for the cells, which keeps the column at 28 pixels.
    image.kind = ColumnKind::ValueList;
    image.valueListShowsCaption = false;
    image.valueList = {{QVariant(1), TranslateText(QStringLiteral("Contact")), drawnIcon(DrawnIcon::Contact)},
                       {QVariant(2), TranslateText(QStringLiteral("Company")), drawnIcon(DrawnIcon::Company)}};
    m_grid->addColumn(image);
    GridColumn subject;
    subject.fieldName = QStringLiteral("Subject");
    subject.caption = TranslateText(QStringLiteral("EventObject"));
    subject.width = 320;
    m_grid->addColumn(subject);
    GridColumn response;
    response.fieldName = QStringLiteral("HasResponse");
    response.caption = TranslateText(QStringLiteral("HasResponce"));
    response.kind = ColumnKind::Check;
    response.width = 90;
    m_grid->addColumn(response);
    // Without the data module the grid stays unbound; the methods below test dmMarketing in the
    // same way before they touch the list.
    if (dmMarketing)
        m_grid->setDataSet(&dmMarketing->cdEventMember());
    layout->addWidget(m_grid, 1);
    m_grid->restoreLayout(QStringLiteral("fmMarketing\\grdObjects"));

    connect(m_new, &QAbstractButton::clicked, this, [this] { runCommand(this, [this] { AddMembers(); }); });
    connect(m_delete, &QAbstractButton::clicked, this, [this] { runCommand(this, [this] { DeleteMembers(); }); });
    // a click or Space on the response tick stores it and counts the figures again
    // a refused tick (or recount) is said here: nothing may leave the view's event
    GridItemDelegate::of(*m_grid)->setCheckClickHandler(
        [this](int column, int) { runCommand(this, [this, column] { CellClicked(column); }); });
    m_grid->view()->installEventFilter(this);

    // the member's contact or company in its section
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("pmSubject"));
    QAction* contact = menu->addAction(TranslateText(QStringLiteral("Go to contact...")));
    QAction* company = menu->addAction(TranslateText(QStringLiteral("Go to company...")));
    // Reads an id from the row that is current at the moment of the call. A closed or empty list,
    // a missing data module and a null field all give 0, so callers need just the one test for an
    // id above 0.
    const auto idOf = [](const char* field) -> qint64 {
        const ClientDataSet* list = dmMarketing ? &dmMarketing->cdEventMember() : nullptr;
        if (!list || !list->isActive() || list->isEmpty())
            return 0;
        const Field& f = list->fieldByName(QString::fromLatin1(field));
        return f.isNull() ? 0 : f.asInteger();
    };
    // The id is read when the command is triggered, not when the menu was built, so it belongs to
    // the row current by then. An id of 0 or a missing main window ends the command quietly.
    connect(contact, &QAction::triggered, this, [this, idOf] {
        runCommand(this, [idOf] {
            if (IMainWindow* window = MainWindow(); window && idOf("Contact_id") > 0)
                window->OpenContacts(int(idOf("Contact_id")), 0);
        });
    });
    connect(company, &QAction::triggered, this, [this, idOf] {
        runCommand(this, [idOf] {
            TSectionRequest request;
            request.id = int(idOf("Company_id"));
            if (IMainWindow* window = MainWindow(); window && request.id > 0)
                window->OpenSection(QStringLiteral("bCompany"), request);
        });
    });
    // Both commands follow the current row: where Contact_id is null, idOf gives 0 and the contact
    // command is greyed out, while a Company_id of 15 enables the company command.
    AttachGridPopupMenu(m_grid, menu, [contact, company, idOf] {
        contact->setEnabled(idOf("Contact_id") > 0);
        company->setEnabled(idOf("Company_id") > 0);
    });
}

// Handles Delete, Ctrl+A and F5 of the grid's view. Returning true ends the event here, so the
// view does not act on the same key as well; other keys go on to the base class.
bool TfmEventAudience::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == m_grid->view() && Event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(Event);
        // The keypad flag is removed before the comparison, so Delete on the numeric keypad counts
        // as a plain Delete. Shift+Delete and Ctrl+Delete still differ from NoModifier and pass
        // through.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() == Qt::Key_Delete && mods == Qt::NoModifier) {
            DeleteMembers();
            return true;
        }
        if (key->key() == Qt::Key_A && mods == Qt::ControlModifier) {
            m_grid->selectAll();
            return true;
        }
        if (key->key() == Qt::Key_F5 && mods == Qt::NoModifier) {
            runCommand(this, [this] { RefreshPageListKeepPosition(*m_grid); });
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

// Stores the layout under the same key the constructor restores it from; the two texts must stay
// equal. The grid still exists here, because QWidget deletes its children after this body has run.
TfmEventAudience::~TfmEventAudience()
{
    m_grid->storeLayoutOnClose(QStringLiteral("fmMarketing\\grdObjects"));
}

// An Id of 0 or less makes the page read-only whatever Editable says. Both fields are set before
// UpdateButtons, which reads them.
void TfmEventAudience::ShowRecord(bool Editable, qint64 Id)
{
    m_editable = Editable && Id > 0;
    m_id = Id;
    if (dmMarketing)
        dmMarketing->OpenEventMembers(Id);
    UpdateButtons();
}

void TfmEventAudience::UpdateButtons()
{
    const ClientDataSet* list = dmMarketing ? &dmMarketing->cdEventMember() : nullptr;
    // Requiring the Browse state keeps both buttons off while a row is being edited or inserted.
    const bool browsing = list && list->isActive() && list->state() == DataSet::State::Browse;
    m_new->setEnabled(browsing && m_id > 0 && m_editable);
    // The list is dereferenced without a null test: an enabled m_new implies browsing, which
    // implies a list, and the && stops before isEmpty otherwise.
    m_delete->setEnabled(m_new->isEnabled() && !list->isEmpty());
}

// Creates the dialog at first use and then keeps it for later calls. Its parent is the window,
// which may delete it first; the QPointer is null then and the next call makes a new one.
TfrmEventMemberEdit* TfmEventAudience::SourceDialog()
{
    if (!m_dialog)
        m_dialog = new TfrmEventMemberEdit(window());
    return m_dialog;
}

// The order matters: members are added first, then the figures are counted, then the list is read
// again. UpdateFigures can lead to ShowRecord with another campaign, so the final reading uses
// m_id and not the id noted at the start.
int TfmEventAudience::AddMembers()
{
    if (!m_new->isEnabled() || !dmConnection)
        return 0;
    // Noted before the modal dialog opens, so the members go to the campaign the command was
    // started for even if m_id changes meanwhile.
    const qint64 event = m_id;
    int added = 0;
    TfrmEventMemberEdit* dialog = SourceDialog();
    if (dialog->ShowModal() == ModalResult::mrOk)
        added = AddAudience(dmConnection->ADOConnection(), event, dialog->Request());
    // the coverage follows the audience even when the dialog was cancelled
    if (m_options.UpdateFigures)
        m_options.UpdateFigures(true);
    // the campaign shown now: another one when this one was deleted meanwhile
    if (dmMarketing)
        dmMarketing->OpenEventMembers(m_id);
    UpdateButtons();
    return added;
}

// The figures are recounted when DeleteGridRecords reports true; the buttons are refreshed in both
// cases, since Delete must go off once the list is empty. The callback is tested first because
// calling an empty std::function throws.
void TfmEventAudience::DeleteMembers()
{
    if (!m_delete->isEnabled())
        return;
    if (DeleteGridRecords(m_grid, TranslateText(QStringLiteral("msgSureToDeleteCampaignObjects")))
        && m_options.UpdateFigures)
        m_options.UpdateFigures(true);
    UpdateButtons();
}

void TfmEventAudience::CellClicked(int Column)
{
    if (!dmMarketing || Column < 0 || Column >= m_grid->columnCount())
        return;
    // The column is recognised by its field name and not by its position, so the test holds
    // wherever the tick column stands.
    if (m_grid->column(Column).fieldName != QLatin1String("HasResponse"))
        return;
    ClientDataSet& members = dmMarketing->cdEventMember();
    if (!members.isActive() || members.isEmpty() || !m_editable)
        return;
    const Field& response = members.fieldByName(QStringLiteral("HasResponse"));
    // Null counts as no response: null and 0 become 1, and 1 becomes 0. The old value is worked
    // out before the edit starts.
    const bool had = !response.isNull() && response.asInteger() == 1;
    AutoEdit change(members);
    members.fieldByName(QStringLiteral("HasResponse")).setAsInteger(had ? 0 : 1);
    // The post comes before the recount, so the figures include the new tick; if it throws, no
    // recount follows. UpdateFigures gets false because a tick does not change who is in the
    // audience, which leaves the coverage as it is.
    change.post();
    if (m_options.UpdateFigures)
        m_options.UpdateFigures(false);
}

// Collects id and shown name in the order of the list, not in the order of selection. An id that
// is selected but not in the list is left out.
QList<std::pair<qint64, QString>> TfmEventAudience::chosenMembers(bool All) const
{
    QList<std::pair<qint64, QString>> chosen;
    if (!dmMarketing)
        return chosen;
    ClientDataSet& list = dmMarketing->cdEventMember();
    QList<qint64> ids;
    if (!All)
        for (const QVariant& id : GetSelectedValues(*m_grid, QStringLiteral("id"), false))
            ids << id.toLongLong();
    // The loop runs the shared cursor to the end, which would move the grid's current row. With
    // row 3 current, the loop ends past the last row and setRecNo(3) goes back.
    const int at = list.recNo();
    for (list.first(); !list.eof(); list.next()) {
        const qint64 id = list.fieldByName(QStringLiteral("id")).asInteger();
        if (All || ids.contains(id))
            chosen.append({id, list.fieldByName(QStringLiteral("Subject")).asString()});
    }
    list.setRecNo(at);
    return chosen;
}

// Looks each id up in the list as it is now and keeps the order of Chosen. The name comes along
// with the id because a member that is no longer found has no row left to read it from.
QList<TMassEmail::Member> TfmEventAudience::membersToMail(const QList<std::pair<qint64, QString>>& Chosen,
                                                          QStringList& Gone) const
{
    QList<TMassEmail::Member> members;
    if (!dmMarketing)
        return members;
    ClientDataSet& list = dmMarketing->cdEventMember();
    for (const auto& [id, shown] : Chosen) {
        if (!list.locate(QStringLiteral("id"), id)) {
            Gone << shown;
            continue;
        }
        TMassEmail::Member m;
        // A member without a company id is mailed as a contact, one with an id as a company.
        m.IsContact = list.fieldByName(QStringLiteral("Company_id")).isNull();
        m.Name = list.fieldByName(QStringLiteral("Subject")).asString();
        m.Dear = list.fieldByName(QStringLiteral("Dear")).asString();
        m.Email1 = list.fieldByName(QStringLiteral("email1")).asString();
        m.Email2 = list.fieldByName(QStringLiteral("email2")).asString();
        members << m;
    }
    list.first();
    return members;
}

void TfmEventAudience::SendEmail(bool All)
{
    // Cleared before the checks, so a command that ends early leaves an empty result and not that
    // of the previous run.
    m_lastMail = {};
    ClientDataSet* list = dmMarketing ? &dmMarketing->cdEventMember() : nullptr;
    if (!list || !list->isActive() || list->isEmpty()) {
        ShowMessageDlg(TranslateText(QStringLiteral("No target audience objects in list for sending e-mail!!!")),
                       mtWarning, MsgButtons::OK, 0);
        return;
    }
    IEmailService* mail = EmailService();
    if (!mail || !mail->CheckDefaultAccount())
        return;
    // Taken before the template is picked and the list is read again, so the choice is the one the
    // user saw when starting the command.
    const QList<std::pair<qint64, QString>> chosen = chosenMembers(All);
    qint64 templateId = 0;
    if (m_options.UseTemplate && m_options.UseTemplate()) {
        // An id below 1 means no template was picked and ends the command. With the template
        // option off, templateId stays 0 and the mailing goes on.
        templateId = ShowDictionary(kMailTemplateDictionary, nullptr, QString(), QString(), true, false, false, 0);
        if (templateId < 1)
            return;
    }
    // the chosen members as stored now: another user may have changed their
    // names or addresses, or taken them off the audience, since the list was
    // read or while the template was chosen; those gone get no message
    dmMarketing->OpenEventMembers(m_id);
    QStringList gone;
    const QList<TMassEmail::Member> members = membersToMail(chosen, gone);
    // The missing names are told in one message before sending; the remaining members are still
    // mailed.
    if (!gone.isEmpty())
        ShowMessageDlg(TranslateText(QStringLiteral("msgAudienceMembersDeletedMeanwhile"), gone.join(QStringLiteral(", "))),
                       mtWarning, MsgButtons::OK, 0);
    TMassEmail run;
    m_mail = &run;
    run.TemplateId = templateId;
    run.ShowEditor = m_options.ShowEditWindow && m_options.ShowEditWindow();
    // The run lives on the stack and is reachable through MailRun while it sends. The guard clears
    // the pointer also when RunMassEmail throws, and it does so before run itself is destroyed.
    const auto forget = qScopeGuard([this] { m_mail = nullptr; });
    m_lastMail = RunMassEmail(this, run, members, list, QStringLiteral("msgEmailForSubjNotFound"));
}

} // namespace vcrm

#include "moc_TfmEventAudience.cpp"
