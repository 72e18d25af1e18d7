/*
 * Shows the campaign memberships of one company or contact and keeps the figures of the affected
 * campaigns in step with each change. ShowRecord stores the subject id and the edit flag, then
 * reopen binds the id to the query and loads the list; the buttons and the menu take their state
 * from that list. Adding, deleting and toggling write through the same data chain and then go
 * through recount, which hands each campaign to the static routines of TdmMarketing. The
 * registration routine at the end builds two page factories over the one class, differing in
 * section, order and subject kind.
 */
#include "marketing/TfmCompanyEvents.h"

#include "controls/ControlTypes.h"
#include "controls/TWebStyleButton.h"
#include "controls/TWebTabSheet.h"
#include "core/MessageDlg.h"
#include "core/SectionOpeners.h"
#include "core/TdmConnection.h"
#include "core/TdmModify.h"
#include "core/services/IMainWindow.h"
#include "customers/TfmCompany.h"
#include "forms/EditFormRoutines.h"
#include "forms/GridRoutines.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "framework/templates/DetailPageRegistry.h"
#include "framework/templates/TfmInnerTemplate.h"
#include "marketing/TdmMarketing.h"
#include "platform/data/AutoEdit.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridItemDelegate.h"
#include "platform/grid/GridColumn.h"
#include "platform/i18n/TranslateText.h"

#include <QAction>
#include <QHash>
#include <QMenu>
#include <QTreeView>
#include <QVBoxLayout>

namespace vcrm {

namespace {

constexpr int kCompaniesSection = 1;
constexpr int kContactsSection = 2;
// Passed to ShowDictionary, whose positive result is then used as the MarketingEvent_id of the new
// memberships.
constexpr int kCampaignDictionary = 55;

// Field: the membership's subject column, one of two fixed names.
QString eventMemberSql(const QString& Field)
{
    // Every %1 takes the same column name, so the parameter is named like the column: for a
    // contact the condition reads cm_EventMember.Contact_id = :Contact_id. The inner join leaves
    // out a membership whose campaign row does not exist.
    return QStringLiteral(
               "SELECT cm_EventMember.id, cm_EventMember.%1, cm_EventMember.MarketingEvent_id,\r\n"
               "  cm_EventMember.HasResponse, cm_MarketingEvent.Name AS EventName, cm_MarketingEvent.Responsible_id\r\n"
               "FROM cm_EventMember INNER JOIN cm_MarketingEvent ON cm_MarketingEvent.id = cm_EventMember.MarketingEvent_id\r\n"
               "WHERE cm_EventMember.%1 = :%1")
        .arg(Field);
}

QString fieldOf(TfmCompanyEvents::Subject Kind)
{
    // The name serves as selected column, query parameter and written column alike, so reopen and
    // AddMembers can use it for all three.
    return Kind == TfmCompanyEvents::Subject::Company ? QStringLiteral("Company_id") : QStringLiteral("Contact_id");
}

qint64 idOf(const DataSet& Row, const char* Name)
{
    // A null reads as 0, which the callers treat as no record because they test ids for being
    // above 0.
    const Field& f = Row.fieldByName(QString::fromLatin1(Name));
    return f.isNull() ? 0 : f.asInteger();
}

} // namespace

// Both sections keep the grid's layout under the Companies section's key.
TfmCompanyEvents::TfmCompanyEvents(QWidget* Parent, Subject Kind)
    : TfmDetailListPage(Parent,
                        Kind == Subject::Company ? QStringLiteral("fmCompanyEvents") : QStringLiteral("fmContactEvents"),
                        QStringLiteral("fmCompany\\grdMarketingEvent"))
    , m_kind(Kind)
    , m_chain(MakeDataChain(this, QStringLiteral("EventMember"), eventMemberSql(fieldOf(Kind))))
{
    // Only the membership's own columns are named for writing; EventName and Responsible_id come
    // from the joined campaign and are there for display and navigation.
    WireRecordWriter(*m_chain.cd, QStringLiteral("cm_EventMember"),
                     {subjectField(), QStringLiteral("MarketingEvent_id"), QStringLiteral("HasResponse")},
                     QStringLiteral("cmdMarketingCantDeleteEventMember"));
    AddButton("btnNewEvent", "Add...", [this] { btnNewEventClick(); });
    SetDeleteButton(AddButton("btnDeleteEvent", "Delete...", [this] { btnDeleteEventClick(); }));
    grdData()->setObjectName(QStringLiteral("grdMarketingEvent"));
    AddColumn("id", "id", false);
    AddColumn("EventName", Kind == Subject::Company ? "Marketing event" : "Campaign");
    AddColumn("HasResponse", "Response", true, ColumnKind::Check);
    SetList(m_chain.cd);
    QMenu* menu = MakeMenu("pmMarketingEvent", [this] { updateMenu(); });
    m_goToEvent = menu->addAction(TranslateText(QStringLiteral("Go to marketing event...")));
    m_goToEvent->setObjectName(QStringLiteral("miGoToEvent"));
    m_goToResponsible = menu->addAction(TranslateText(QStringLiteral("Go to responsible...")));
    m_goToResponsible->setObjectName(QStringLiteral("miGoToResponsible"));
    connect(m_goToEvent, &QAction::triggered, this, [this] { Run([this] { GoToEvent(); }); });
    connect(m_goToResponsible, &QAction::triggered, this, [this] { Run([this] { GoToResponsible(); }); });
    FinishGrid();
    // Whether the responsible can be opened depends on the current row, so the menu is worked out
    // again whenever the row changes.
    connect(m_chain.cd, &DataSet::afterScroll, this, [this] { updateMenu(); });
    connect(grdData(), &CustomGrid::rowDoubleClicked, this, [this] {
        // The action's state is refreshed first, since it is what decides whether the double click
        // opens the campaign.
        updateMenu();
        if (m_goToEvent->isEnabled())
            Run([this] { GoToEvent(); });
    });
    // the response tick is stored (and the campaign's figures counted again) here
    GridItemDelegate::of(*grdData())->setCheckClickHandler([this](int column, int) {
        // The row argument is ignored: ToggleResponse works on the list's current record, so the
        // clicked row has to be the current one by then.
        if (column == grdData()->columnOfField(QStringLiteral("HasResponse")))
            Run([this] { ToggleResponse(); });
    });
    pnlButtons()->show();
    UpdateButtons();
}

void TfmCompanyEvents::ShowRecord(bool Editable, qint64 Id)
{
    // The parameter hides the member of the same name, hence this->. Without a record (id 0 or
    // below) the page is read-only whatever the caller asks. Both members are set before reopen,
    // which reads the id and updates the buttons from the flag.
    this->Editable = Editable && Id > 0;
    m_subjectId = Id;
    reopen();
}

// Loads the memberships of m_subjectId afresh. With an id of 0 or below the list is left closed,
// so no rows of the previous record remain.
void TfmCompanyEvents::reopen()
{
    ClientDataSet* list = m_chain.cd;
    list->disableControls();
    try {
        list->close();
        if (m_subjectId > 0) {
            m_chain.qr->paramByName(subjectField()).setAsInteger(m_subjectId);
            list->open();
        }
    } catch (...) {
        // Balances disableControls before the error goes on; otherwise the grid would stay
        // detached from the list after a failed opening.
        list->enableControls();
        UpdateButtons();
        throw;
    }
    list->enableControls();
    UpdateButtons();
}

QString TfmCompanyEvents::subjectField() const
{
    return fieldOf(m_kind);
}

void TfmCompanyEvents::UpdateButtons()
{
    // Adding needs just an open list, even an empty one, while deleting needs at least one row.
    Button(QStringLiteral("btnNewEvent"))->setEnabled(Editable && ListOpen());
    Button(QStringLiteral("btnDeleteEvent"))->setEnabled(Editable && ListHasRows());
    updateMenu();
}

void TfmCompanyEvents::updateMenu()
{
    const bool rows = ListHasRows();
    m_goToEvent->setEnabled(rows);
    // The row test comes first, so the field is read only when there is a current row. A campaign
    // with a null Responsible_id gives 0 and leaves the action disabled.
    m_goToResponsible->setEnabled(rows && idOf(*m_chain.cd, "Responsible_id") > 0);
}

QList<qint64> TfmCompanyEvents::ChosenCompanies()
{
    QList<qint64> ids;
    TfmCompany* section = TfmCompany::Instance();
    if (!section)
        return ids;
    // Ids not above 0 and repeats are dropped while the order is kept: 7, 0, 7, 9 gives 7, 9.
    for (const QVariant& id : GetSelectedValues(*section->grdData(), QStringLiteral("id"), false))
        if (id.toLongLong() > 0 && !ids.contains(id.toLongLong()))
            ids << id.toLongLong();
    return ids;
}

QString TfmCompanyEvents::ListedName(qint64 Id) const
{
    // the list the records were chosen in, as ChosenSubjects reads it
    const TfmInnerTemplate* host = nullptr;
    // Climbs from the page's parent and stops at the nearest section frame, so with nested frames
    // the innermost one counts.
    for (QWidget* w = parentWidget(); w && !host; w = w->parentWidget())
        host = qobject_cast<const TfmInnerTemplate*>(w);
    // Outside a section frame a company page falls back to the Companies section's grid, if that
    // section exists; a contact page has no such fallback and gets an empty name.
    const DataGrid* grid = host ? host->grdData()
                                : (m_kind == Subject::Company && TfmCompany::Instance() ? TfmCompany::Instance()->grdData()
                                                                                         : nullptr);
    const DataSet* rows = grid ? grid->dataSet() : nullptr;
    if (!rows || !rows->isActive() || !rows->findField(QStringLiteral("id")) || !rows->findField(QStringLiteral("Name")))
        return QString();
    return rows->lookup(QStringLiteral("id"), Id, QStringLiteral("Name")).toString().trimmed();
}

QList<qint64> TfmCompanyEvents::ChosenSubjects() const
{
    // the section whose detail panel holds the page
    const TfmInnerTemplate* host = nullptr;
    for (QWidget* w = parentWidget(); w && !host; w = w->parentWidget())
        host = qobject_cast<const TfmInnerTemplate*>(w);
    // An empty result is no error: btnNewEventClick then uses the record shown on the page.
    if (!host)
        return m_kind == Subject::Company ? ChosenCompanies() : QList<qint64>();
    QList<qint64> ids;
    for (const QVariant& id : GetSelectedValues(*host->grdData(), QStringLiteral("id"), false))
        if (id.toLongLong() > 0 && !ids.contains(id.toLongLong()))
            ids << id.toLongLong();
    return ids;
}

void TfmCompanyEvents::btnNewEventClick()
{
    // The method is public and can be called without the button, so the button's state is checked
    // here as well.
    if (!Button(QStringLiteral("btnNewEvent"))->isEnabled())
        return;
    const int event = ShowDictionary(kCampaignDictionary, nullptr, QString(), QString(), true, false, false, 0);
    if (event <= 0) {
        UpdateButtons();
        return;
    }
    const int answer = ShowMessageDlg(TranslateText(m_kind == Subject::Company
                                                         ? QStringLiteral("msgSetResponceMark")
                                                         : QStringLiteral("msgDoYouWantToSetResponceFlag")),
                                      mtConfirmation, MsgButtons::YesNoCancel, 0);
    // Cancelling and closing the question both stop before anything is written. Yes and No both go
    // on; they differ only in the response mark the new members get.
    if (answer == ModalResult::mrCancel || answer == ModalResult::mrNone) {
        UpdateButtons();
        return;
    }
    QList<qint64> subjects = ChosenSubjects();
    if (subjects.isEmpty())
        subjects << m_subjectId;
    AddMembers(event, subjects, answer == ModalResult::mrYes);
    UpdateButtons();
}

// Returns how many rows were really added, which can be fewer than the subjects passed. Without
// edit rights, an open list or a valid campaign it returns 0 and touches nothing.
int TfmCompanyEvents::AddMembers(qint64 EventId, const QList<qint64>& Subjects, bool HasResponse)
{
    if (!Editable || !ListOpen() || EventId <= 0)
        return 0;
    const QString field = subjectField();
    SqlQuery member(&dmConnection->ADOConnection());
    // Looks for an existing membership of the subject in this campaign; the query object is reused
    // for each subject with new parameter values.
    member.setSql(QStringLiteral("SELECT id FROM cm_EventMember WHERE MarketingEvent_id = :Event_id AND %1 = :%1")
                      .arg(field));
    ClientDataSet* list = m_chain.cd;
    int added = 0;
    // named as listed before anything is written: a record found gone has
    // the lists that show it read again
    QHash<qint64, QString> names;
    for (const qint64 subject : Subjects)
        names.insert(subject, ListedName(subject));
    // the chosen members and the campaign's figures counted with them are
    // stored together, or nothing is
    PostRowsTogether(*list, [&] {
        for (const qint64 subject : Subjects) {
            // a member already taking part would be counted twice in the coverage
            if (subject <= 0)
                continue;
            member.close();
            member.paramByName(QStringLiteral("Event_id")).setAsInteger(EventId);
            member.paramByName(field).setAsInteger(subject);
            member.open();
            // An existing membership is skipped as it stands: its response mark is not changed
            // even when the user answered Yes, and it is not counted as added.
            if (!member.isEmpty())
                continue;
            list->append();
            list->fieldByName(field).setAsInteger(subject);
            list->fieldByName(QStringLiteral("HasResponse")).setAsInteger(HasResponse ? 1 : 0);
            list->fieldByName(QStringLiteral("MarketingEvent_id")).setAsInteger(EventId);
            try {
                list->post();
            } catch (const ReferenceDeletedMeanwhile& gone) {
                // of several records chosen, the kind alone does not tell which is gone
                if (gone.Column.compare(field, Qt::CaseInsensitive) == 0)
                    throw gone.NamedAs(names.value(subject));
                // When another reference is the missing one, such as the campaign, the error goes
                // on unchanged, because the subject's name would point to the wrong record.
                throw;
            }
            ++added;
        }
        member.close();
        // Runs inside the same unit as the inserts, after the last of them, so the counts include
        // the new members and a failure here undoes the rows too.
        recount({EventId});
    });
    // The appended rows carry only the three written columns; reading the list again brings in the
    // campaign name and the responsible from the join.
    reopen();
    return added;
}

void TfmCompanyEvents::btnDeleteEventClick()
{
    if (!Button(QStringLiteral("btnDeleteEvent"))->isEnabled())
        return;
    // every campaign a chosen membership belongs to is counted again
    QList<qint64> events;
    // Collected before the deletion, because afterwards the rows that name these campaigns are
    // gone from the grid.
    for (const QVariant& id : GetSelectedValues(*grdData(), QStringLiteral("MarketingEvent_id"), false))
        if (!events.contains(id.toLongLong()))
            events << id.toLongLong();
    const QString question = m_kind == Subject::Company ? QStringLiteral("msgDoYouWantToDeleteCompanyFromEvent")
                                                        : QStringLiteral("msgDoYouWantToDeleteContactFromEvent");
    // The count follows the deletion so that it sees the remaining members, and is skipped when
    // the deletion does not report success.
    if (DeleteGridRecords(grdData(), TranslateText(question)))
        recount(events);
    UpdateButtons();
}

void TfmCompanyEvents::ToggleResponse()
{
    ClientDataSet* list = m_chain.cd;
    if (!Editable || !ListHasRows())
        return;
    const Field& mark = list->fieldByName(QStringLiteral("HasResponse"));
    // Worked out before editing starts: 1 gives 0, while 0 and null both give 1.
    const int value = !mark.isNull() && mark.asInteger() == 1 ? 0 : 1;
    AutoEdit change(*list);
    list->fieldByName(QStringLiteral("HasResponse")).setAsInteger(value);
    change.post();
    recount({idOf(*list, "MarketingEvent_id")});
}

// Stores the figures of each campaign given, passing over ids of 0 or below, which stand for a
// null campaign reference.
void TfmCompanyEvents::recount(const QList<qint64>& Events)
{
    Connection& db = dmConnection->ADOConnection();
    for (const qint64 event : Events) {
        if (event <= 0)
            continue;
        // Coverage must come before the responses, because the response percentage is taken of the
        // planned coverage. If an audience grows from 40 to 50 with 10 responses and the campaign
        // follows its audience, this order gives 20 percent; the reverse would store 25.
        TdmMarketing::UpdateCoverage(db, event);
        int count = 0;
        double percent = 0;
        // The count and percentage are handed back through the arguments but not used here; the
        // call is made for what it stores.
        TdmMarketing::UpdateResponse(db, event, count, percent);
    }
}

void TfmCompanyEvents::GoToEvent()
{
    // Refreshes the action's state before relying on it, since this can be called directly and not
    // just from the menu.
    updateMenu();
    if (!m_goToEvent->isEnabled())
        return;
    TSectionRequest request;
    request.id = int(idOf(*m_chain.cd, "MarketingEvent_id"));
    // Without a main window the command does nothing.
    if (IMainWindow* window = MainWindow())
        window->OpenSection(QStringLiteral("bMarketing"), request);
}

void TfmCompanyEvents::GoToResponsible()
{
    updateMenu();
    if (!m_goToResponsible->isEnabled())
        return;
    if (IMainWindow* window = MainWindow())
        window->OpenContacts(int(idOf(*m_chain.cd, "Responsible_id")), 0);
}

void RegisterCompanyEventsPage()
{
    TDetailPageFactory page;
    page.SectionId = kCompaniesSection;
    page.Key = QStringLiteral("tsMarketingEvent");
    page.Caption = QStringLiteral("dMarketingEvent");
    page.Order = 60;
    page.Create = [](TWebTabSheet& Sheet) -> IDetailPage* {
        auto* frame = new TfmCompanyEvents(&Sheet);
        // A widget holds one layout, so one is made only when the sheet has none; the frame is
        // then added to whichever is there.
        if (!Sheet.layout()) {
            auto* layout = new QVBoxLayout(&Sheet);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        Sheet.layout()->addWidget(frame);
        return frame;
    };
    RegisterDetailPage(page);

    // Copied after the company page is fully filled in, so the key and caption carry over and only
    // section, order and creator are replaced. A field set on the first factory below this point
    // would not reach the contact page.
    TDetailPageFactory contact = page;
    contact.SectionId = kContactsSection;
    contact.Order = 65; // after the contact's documents
    contact.Create = [](TWebTabSheet& Sheet) -> IDetailPage* {
        auto* frame = new TfmCompanyEvents(&Sheet, TfmCompanyEvents::Subject::Contact);
        if (!Sheet.layout()) {
            auto* layout = new QVBoxLayout(&Sheet);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        Sheet.layout()->addWidget(frame);
        return frame;
    };
    RegisterDetailPage(contact);
}

} // namespace vcrm

#include "moc_TfmCompanyEvents.cpp"
