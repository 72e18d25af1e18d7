#include "sync/SyncRun.h"

#include "sync/ICalendarMapping.h"

#include "core/DataChain.h"
#include "core/ServiceRoutines.h"
#include "core/TdmAdmin.h"
#include "core/TdmConnection.h"
#include "core/TdmMain.h"
#include "core/TdmModify.h"
#include "core/registry/NewRecordRegistry.h"
#include "core/services/IPhoneList.h"
#include "core/sql/TSQLBoundText.h"
#include "core/sql/TSQLRightsCondition.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Transaction.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"
#include "platform/util/TextLength.h"

#include <QHash>
#include <QLocale>
#include <QSet>

#include <algorithm>

namespace vcrm {

namespace {

const QString kTaskRights = QStringLiteral("cm_admTaskRight");
const QString kContactRights = QStringLiteral("cm_admContactRight");
constexpr int kTaskDataType = 4;
constexpr int kContactDataType = 2;
constexpr int kCanWrite = 2;

const QString kTaskSelect = QStringLiteral(
    "SELECT cm_Task.ID, cm_Task.Name, cm_Task.Description, cm_Task.StartDateTime, cm_Task.EndDateTime,\r\n"
    "  cm_Task.CompletedDateTime, cm_Task.AlarmDateTime, cm_Task.DonePercent, cm_Task.RecordCreator_id,\r\n"
    "  cm_Task.CreateDate, cm_Task.RecordModifier_id, cm_Task.EditDate, cm_Task.Manager_ID, cm_Task.isTask,\r\n"
    "  cm_Task.isAppointment, cm_Task.RealWork, cm_Task.Company_id, cm_Company.Name AS CompanyName,\r\n"
    "  cm_Task.TaskState_ID, cm_Task.Type_id, cm_Task.Priority_id\r\n"
    "FROM cm_Task LEFT OUTER JOIN cm_Company ON cm_Task.Company_id = cm_Company.ID\r\n");
// The texts keep the sizes of their columns, which the query gives them: a
// text taken from the server is never cut shorter than the column holds.
const QStringList kTaskWritten = {
    QStringLiteral("Name"), QStringLiteral("Description"), QStringLiteral("StartDateTime"),
    QStringLiteral("EndDateTime"), QStringLiteral("CompletedDateTime"), QStringLiteral("AlarmDateTime"),
    QStringLiteral("DonePercent"), QStringLiteral("RecordCreator_id"), QStringLiteral("CreateDate"),
    QStringLiteral("RecordModifier_id"), QStringLiteral("EditDate"), QStringLiteral("Manager_ID"),
    QStringLiteral("isTask"), QStringLiteral("isAppointment"), QStringLiteral("RealWork"),
    QStringLiteral("Company_id"), QStringLiteral("TaskState_ID"), QStringLiteral("Type_id"),
    QStringLiteral("Priority_id")};

const QString kContactSelect = QStringLiteral(
    "SELECT ID, Name, Dear, City_id, Country_id, Company_id, Department_id, Phone1, PhoneType1_id, Phone2,\r\n"
    "  PhoneType2_id, Phone3, PhoneType3_id, Phone4, PhoneType4_id, Address, PostCode, EMailAddress1,\r\n"
    "  EMailAddress2, WEBAddress, AccountManager_id, FullPositionName, Sex, Description, RecordCreator_id,\r\n"
    "  CreateDate, RecordModifier_id, EditDate\r\n"
    "FROM cm_Contact WHERE ID = :ID");
const QStringList kContactWritten = {
    QStringLiteral("Name"), QStringLiteral("Dear"), QStringLiteral("City_id"), QStringLiteral("Country_id"),
    QStringLiteral("Company_id"), QStringLiteral("Department_id"), QStringLiteral("Phone1"),
    QStringLiteral("PhoneType1_id"), QStringLiteral("Phone2"), QStringLiteral("PhoneType2_id"), QStringLiteral("Phone3"),
    QStringLiteral("PhoneType3_id"), QStringLiteral("Phone4"), QStringLiteral("PhoneType4_id"), QStringLiteral("Address"),
    QStringLiteral("PostCode"), QStringLiteral("EMailAddress1"), QStringLiteral("EMailAddress2"),
    QStringLiteral("WEBAddress"), QStringLiteral("AccountManager_id"), QStringLiteral("FullPositionName"),
    QStringLiteral("Sex"), QStringLiteral("Description"), QStringLiteral("RecordCreator_id"),
    QStringLiteral("CreateDate"), QStringLiteral("RecordModifier_id"), QStringLiteral("EditDate")};

Connection& db()
{
    if (!dmConnection)
        throw Error(QStringLiteral("No database connection"));
    return dmConnection->ADOConnection();
}

void stamp(DataSet& d)
{
    const QDateTime now = QDateTime::currentDateTime();
    Field& creator = d.fieldByName(QStringLiteral("RecordCreator_id"));
    if (creator.isNull() || d.state() == DataSet::State::Insert) {
        creator.setAsInteger(CurrentUserID);
        d.fieldByName(QStringLiteral("CreateDate")).setAsDateTime(now);
    }
    d.fieldByName(QStringLiteral("RecordModifier_id")).setAsInteger(CurrentUserID);
    d.fieldByName(QStringLiteral("EditDate")).setAsDateTime(now);
}

// A date the account gives as none (missing, or centuries ahead) becomes now.
QDateTime dateOrNow(const QDateTime& dt)
{
    const QDateTime now = QDateTime::currentDateTime();
    return !dt.isValid() || dt > now.addYears(500) ? now : dt;
}

void setDate(Field& f, const QDateTime& dt)
{
    if (dt.isValid())
        f.setAsDateTime(dt.toLocalTime());
    else
        f.clear();
}

void setId(Field& f, qint64 id)
{
    if (id > 0)
        f.setAsInteger(id);
    else
        f.clear();
}

// The id of the row named exactly so in a dictionary table; 0 when none.
qint64 idByName(const QString& table, const QString& name)
{
    if (name.trimmed().isEmpty())
        return 0;
    SqlQuery q(&db());
    q.setSql(QStringLiteral("SELECT ID FROM %1 WHERE Name = :Name").arg(table));
    q.paramByName(QStringLiteral("Name")).setAsString(name.trimmed());
    q.open();
    return q.isEmpty() ? 0 : q.field(0).asInteger();
}

bool mayWrite(const QString& rightsTable, qint64 id)
{
    return CurrentUserIsAdmin || dmAdmin->GetRights(rightsTable, id, CurrentUserID) >= kCanWrite;
}

// The database id an item carries: only a positive integer counts.
qint64 linkedId(const SyncItem& item)
{
    bool ok = false;
    const qint64 id = item.billingInformation.trimmed().toLongLong(&ok);
    return ok && id > 0 ? id : 0;
}

// The text cut to what the field's column holds (no size: whole).
QString fitted(const Field& field, const QString& text)
{
    return field.size() > 0 && columnCharacters(text) > field.size() ? columnPrefix(text, field.size()) : text;
}

// The user's words for a synchronised column in the summary.
QString columnCaption(const QString& column, bool contact)
{
    static const QHash<QString, const char*> captions = {
        {QStringLiteral("Dear"), "Dear"},
        {QStringLiteral("Phone1"), "Phone"},
        {QStringLiteral("Phone2"), "Phone"},
        {QStringLiteral("Phone3"), "Phone"},
        {QStringLiteral("Phone4"), "Phone"},
        {QStringLiteral("Address"), "Address"},
        {QStringLiteral("PostCode"), "Post code"},
        {QStringLiteral("EMailAddress1"), "E-mail"},
        {QStringLiteral("EMailAddress2"), "E-mail"},
        {QStringLiteral("WEBAddress"), "Site"},
        {QStringLiteral("FullPositionName"), "Position"},
        {QStringLiteral("Sex"), "Gender"},
        {QStringLiteral("Description"), "Description"},
        {QStringLiteral("City_id"), "City"},
        {QStringLiteral("Country_id"), "Country"},
        {QStringLiteral("Company_id"), "Company"},
        {QStringLiteral("Department_id"), "Department"},
    };
    if (column == QLatin1String("Name"))
        return TranslateText(contact ? QStringLiteral("Contact name") : QStringLiteral("Name"));
    const char* caption = captions.value(column, nullptr);
    return caption ? TranslateText(QString::fromLatin1(caption)) : column;
}

// A value quoted in a summary line: a long one by its beginning.
QString quoted(const QString& text)
{
    constexpr qsizetype kShown = 60;
    return QStringLiteral("\"%1\"").arg(columnCharacters(text) > kShown ? columnPrefix(text, kShown) + QChar(0x2026) : text);
}

QString shownTime(const QDateTime& dt)
{
    return dt.isValid() ? QLocale().toString(dt.toLocalTime(), QLocale::ShortFormat) : QStringLiteral("-");
}

// The numbers of a printf-style text put in its "%d"s in order: the
// translation keeps the placeholders, whatever its words around them.
QString withNumbers(QString text, std::initializer_list<qint64> numbers)
{
    qsizetype from = 0;
    for (qint64 n : numbers) {
        const qsizetype at = text.indexOf(QLatin1String("%d"), from);
        if (at < 0)
            break;
        const QString number = QString::number(n);
        text.replace(at, 2, number);
        from = at + number.size();
    }
    return text;
}

// The number columns of a contact with their kind columns, in the order of
// the phone kinds of the settings (business, fax, mobile, home).
const std::pair<const char*, const char*> kPhones[] = {
    {"Phone1", "PhoneType1_id"}, {"Phone2", "PhoneType2_id"}, {"Phone3", "PhoneType3_id"}, {"Phone4", "PhoneType4_id"}};

// The contact's columns as a card gives them: texts ("" for none) and
// dictionary ids (0 for none); the description only when the card has a note.
QVariantMap contactColumns(const SyncItem& item)
{
    QString address = item.businessAddress;
    for (const QString& part : {item.businessAddressStreet, item.businessAddressState})
        if (!part.isEmpty())
            address += (address.isEmpty() ? QString() : QStringLiteral(", ")) + part;
    QVariantMap c{
        {QStringLiteral("Name"), item.fileAs},
        {QStringLiteral("Dear"), item.fullName},
        {QStringLiteral("City_id"), idByName(QStringLiteral("cm_City"), item.businessAddressCity)},
        {QStringLiteral("Country_id"), idByName(QStringLiteral("cm_Country"), item.businessAddressCountry)},
        {QStringLiteral("Company_id"), idByName(QStringLiteral("cm_Company"), item.companyName)},
        {QStringLiteral("Department_id"), idByName(QStringLiteral("cm_Department"), item.department)},
        {QString::fromLatin1(kPhones[0].first), item.businessTelephoneNumber},
        {QString::fromLatin1(kPhones[1].first), item.businessFaxNumber},
        {QString::fromLatin1(kPhones[2].first), item.mobileTelephoneNumber},
        {QString::fromLatin1(kPhones[3].first), item.homeTelephoneNumber},
        {QStringLiteral("Address"), address},
        {QStringLiteral("PostCode"), item.businessAddressPostalCode},
        {QStringLiteral("EMailAddress1"), item.email1Address},
        {QStringLiteral("EMailAddress2"), item.email2Address},
        {QStringLiteral("WEBAddress"), item.webPage},
        {QStringLiteral("FullPositionName"), item.jobTitle},
        {QStringLiteral("Sex"), item.gender == 1   ? TranslateText(QStringLiteral("Female"))
                                : item.gender == 2 ? TranslateText(QStringLiteral("Male"))
                                                   : QString()},
    };
    if (!item.body.isEmpty())
        c.insert(QStringLiteral("Description"), item.body);
    return c;
}

// A row's column in the form contactColumns gives it.
QVariant columnValue(DataSet& row, const QString& column, const QVariant& like)
{
    const Field& f = row.fieldByName(column);
    if (like.typeId() == QMetaType::LongLong)
        return f.isNull() ? qint64(0) : qint64(f.asInteger());
    return f.isNull() ? QString() : f.asString();
}

// A contact's column as its card shows it: a dictionary's by the row's name.
QString shownColumn(DataSet& row, const QString& column)
{
    static const QHash<QString, QString> dictionaries = {
        {QStringLiteral("City_id"), QStringLiteral("cm_City")},
        {QStringLiteral("Country_id"), QStringLiteral("cm_Country")},
        {QStringLiteral("Company_id"), QStringLiteral("cm_Company")},
        {QStringLiteral("Department_id"), QStringLiteral("cm_Department")},
    };
    const Field& f = row.fieldByName(column);
    const QString table = dictionaries.value(column);
    if (table.isEmpty() || f.isNull())
        return f.asString();
    SqlQuery q(&db());
    q.setSql(QStringLiteral("SELECT Name FROM %1 WHERE ID = :ID").arg(table));
    q.paramByName(QStringLiteral("ID")).setAsInteger(f.asInteger());
    q.open();
    return q.isEmpty() ? QString() : q.field(0).asString();
}

// The card's texts as the row's columns can hold them: what the database
// stores of a longer one is no change of it.
QVariantMap fittedColumns(QVariantMap columns, DataSet& row)
{
    for (auto it = columns.begin(); it != columns.end(); ++it)
        if (it.value().typeId() != QMetaType::LongLong)
            it.value() = fitted(row.fieldByName(it.key()), it.value().toString());
    return columns;
}

} // namespace

SyncRun::SyncRun(SyncAccount& account, const SyncOptions& options, SyncState& state, QObject* parent)
    : QObject(parent), m_account(account), m_options(options), m_state(state)
{
    const DataChain task = MakeDataChain(this, QStringLiteral("SyncTask"),
                                         kTaskSelect + QStringLiteral("WHERE cm_Task.ID = :ID"), false);
    m_task = task.cd;
    WriterHooks taskHooks;
    taskHooks.BeforeSave = [](DataSet& d) {
        stamp(d);
        dmAdmin->AskRightsBeforeSave(d.state() == DataSet::State::Insert, kTaskRights,
                                     d.fieldByName(QStringLiteral("ID")).asInteger(),
                                     d.fieldByName(QStringLiteral("Manager_ID")).asInteger());
    };
    taskHooks.AfterSave = [](DataSet& d, bool inserting) {
        dmAdmin->SetRightsAfterPost(inserting, kTaskRights, d.fieldByName(QStringLiteral("ID")).asInteger(),
                                    d.fieldByName(QStringLiteral("Manager_ID")).asInteger(), kTaskDataType, 0);
    };
    WireRecordWriter(*m_task, QStringLiteral("cm_Task"), kTaskWritten, QString(), taskHooks);

    const DataChain contact = MakeDataChain(this, QStringLiteral("SyncContact"), kContactSelect, false);
    m_contact = contact.cd;
    WriterHooks contactHooks;
    contactHooks.BeforeSave = [](DataSet& d) {
        stamp(d);
        dmAdmin->AskRightsBeforeSave(d.state() == DataSet::State::Insert, kContactRights,
                                     d.fieldByName(QStringLiteral("ID")).asInteger(),
                                     d.fieldByName(QStringLiteral("AccountManager_id")).asInteger());
    };
    contactHooks.AfterSave = [](DataSet& d, bool inserting) {
        dmAdmin->SetRightsAfterPost(inserting, kContactRights, d.fieldByName(QStringLiteral("ID")).asInteger(),
                                    d.fieldByName(QStringLiteral("AccountManager_id")).asInteger(), kContactDataType, 0);
    };
    WireRecordWriter(*m_contact, QStringLiteral("cm_Contact"), kContactWritten, QString(), contactHooks);
}

SyncRun::~SyncRun() = default;

void SyncRun::progress(const QString& text, int max, int pos)
{
    if (onProgress)
        onProgress(text, max, pos);
}

QList<SyncFolder> SyncRun::chosenFolders()
{
    QList<SyncFolder> list;
    for (const QString& id : m_options.folders) {
        QString error;
        bool missing = false;
        if (auto f = m_account.folder(id, error, &missing)) {
            if (!std::any_of(list.cbegin(), list.cend(), [&](const SyncFolder& g) { return g.id == f->id; }))
                list.append(*f);
        } else if (missing) {
            m_counters.problems.append(error); // a missing collection is skipped
        } else {
            throw Error(error);
        }
    }
    return list;
}

QPair<int, int> SyncRun::count(const QDateTime& since)
{
    int items = 0;
    for (const SyncFolder& f : chosenFolders()) {
        QString error;
        const auto entries = m_account.client().list(QUrl(f.id), error);
        if (!entries)
            continue;
        for (const auto& e : *entries)
            items += !e.lastModified.isValid() || e.lastModified >= since ? 1 : 0;
    }
    SqlQuery q(&db());
    q.setSql(QStringLiteral("SELECT count(*) AS cnt FROM cm_Task WHERE (cm_Task.EditDate >= :ED) AND (cm_Task.EditDate < :ED2)"));
    q.paramByName(QStringLiteral("ED")).setAsDateTime(since);
    q.paramByName(QStringLiteral("ED2")).setAsDateTime(QDateTime::currentDateTime());
    q.open();
    return {items, int(q.field(0).asInteger())};
}

void SyncRun::run(const QDateTime& since)
{
    m_counters = {};
    m_start = {};
    m_folders = chosenFolders();
    m_counters.foldersReached = int(m_folders.size());
    if (m_folders.isEmpty()) {
        // nothing to read from and nowhere to write to: the run changes nothing
        m_counters.noFolder = true;
        return;
    }
    // in whole seconds, as the server keeps its times: a change in this
    // second is looked at again by the next run rather than missed
    m_start = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
    const QDateTime start = m_start;
    try {
        // contacts first: tasks may name them as participants
        for (const SyncFolder& f : m_folders)
            if (f.kind == SyncItemKind::Contact)
                importFolder(f, since);
        for (const SyncFolder& f : m_folders)
            if (f.kind != SyncItemKind::Contact)
                importFolder(f, since);
        progress(TranslateText(QStringLiteral("Outlook to Vantorell CRM synchronization complete")));
        exportChanges(since, start);
    } catch (...) {
        // what was agreed before the failure stays agreed
        try {
            m_state.save();
        } catch (const Error&) {
            // the failure that ended the run is the one to report
        }
        throw;
    }
    m_state.save();
}

QDateTime SyncRun::resumeFrom() const
{
    const QDateTime& retry = m_counters.retryFrom;
    return retry.isValid() && (!m_start.isValid() || retry < m_start) ? retry : m_start;
}

void SyncRun::importFolder(const SyncFolder& folder, const QDateTime& since)
{
    QString error;
    progress(TranslateText(QStringLiteral("Synchronize \"%s\" folder...")).replace(QStringLiteral("%s"), folder.name));
    // a version both sides hold already (one this or an earlier run wrote,
    // listed again as changed) is no change to take in
    const auto agreed = [this](const QString& href, const QString& etag) {
        const auto last = m_state.last(href);
        return last && !etag.isEmpty() && last->etag == etag;
    };
    auto items = m_account.itemsChangedAfter(folder, since, error, &m_counters.problems, agreed);
    if (!items)
        throw Error(error);
    for (qsizetype i = 0; i < items->size(); ++i) {
        progress(withNumbers(TranslateText(QStringLiteral("Folder \"%s\": Synchronize item %d of %d")),
                             {i + 1, items->size()})
                     .replace(QStringLiteral("%s"), folder.name),
                 int(items->size()), int(i + 1));
        importItem((*items)[i]);
    }
    progress(TranslateText(QStringLiteral("Folder \"%s\" Synchronized")).replace(QStringLiteral("%s"), folder.name));
}

void SyncRun::importItem(SyncItem& item)
{
    switch (item.kind) {
    case SyncItemKind::Mail:
        ++m_counters.mailSeen;
        m_counters.mailCounted += m_options.countMail ? 1 : 0;
        break;
    case SyncItemKind::Task: importTask(item); break;
    case SyncItemKind::Contact: importContact(item); break;
    case SyncItemKind::Appointment: importAppointment(item); break;
    }
}

bool SyncRun::prepareTaskRow(const SyncItem& item, qint64& id, bool& existing, bool serverWins)
{
    id = linkedId(item);
    m_task->close();
    m_task->paramByName(QStringLiteral("ID")).setAsInteger(id > 0 ? id : -1);
    m_task->open();
    existing = !m_task->isEmpty();
    if (!existing) { // new, or the linked task was deleted: made again
        m_task->insert();
        return true;
    }
    if (!mayWrite(kTaskRights, id)) {
        ++m_counters.refused;
        return false;
    }
    if (!serverWins) {
        const auto agreed = m_state.last(item.href);
        if (agreed && agreed->etag == item.etag)
            return false; // not changed on the server since both sides agreed
        const bool appointment = m_task->fieldByName(QStringLiteral("isAppointment")).asInteger() == 1;
        // changed on the server only: its copy goes in; changed on both sides
        // (or no agreed version known): the newer copy wins
        if (!agreed || databaseChanged(*agreed, *m_task, appointment)) {
            const QDateTime edited = m_task->fieldByName(QStringLiteral("EditDate")).asDateTime();
            if (edited.isValid() && item.lastModificationTime.isValid() && edited >= item.lastModificationTime)
                return false; // the database copy is as new or newer: the export writes it
            if (agreed)
                reportConflict(item, Kept::ServerTaken, replacedTaskEdit(*m_task, item, appointment));
        }
    }
    m_task->edit();
    return true;
}

void SyncRun::importTask(SyncItem& item, bool serverWins)
{
    ++m_counters.tasksSeen;
    if (!m_options.importTasks)
        return;
    qint64 id = 0;
    bool existing = false;
    if (!prepareTaskRow(item, id, existing, serverWins))
        return;
    DataSet& d = *m_task;
    putText(d.fieldByName(QStringLiteral("Name")), item.subject, item);
    putText(d.fieldByName(QStringLiteral("Description")), item.body, item);
    setDate(d.fieldByName(QStringLiteral("CompletedDateTime")), item.complete ? dateOrNow(item.dateCompleted) : QDateTime());
    setDate(d.fieldByName(QStringLiteral("StartDateTime")), dateOrNow(item.start));
    setDate(d.fieldByName(QStringLiteral("EndDateTime")), dateOrNow(item.end));
    // an existing task keeps the share and the work an item leaves out (a
    // client that drops what it does not know): the item says nothing of them
    if (!existing || item.hasPercentComplete)
        d.fieldByName(QStringLiteral("DonePercent")).setAsInteger(item.percentComplete);
    setDate(d.fieldByName(QStringLiteral("AlarmDateTime")), item.reminderSet ? item.reminderTime : QDateTime());
    if (!existing || item.hasActualWork)
        d.fieldByName(QStringLiteral("RealWork")).setAsInteger(item.actualWork);
    const int status = int(item.status);
    if (status >= 0 && status < 5 && m_options.states[status] > 0)
        d.fieldByName(QStringLiteral("TaskState_ID")).setAsInteger(m_options.states[status]);
    setId(d.fieldByName(QStringLiteral("Type_id")), m_options.taskType);
    d.fieldByName(QStringLiteral("isAppointment")).setAsInteger(0);
    d.fieldByName(QStringLiteral("isTask")).setAsInteger(1);
    if (!existing) // an existing task keeps its responsible
        d.fieldByName(QStringLiteral("Manager_ID")).setAsInteger(CurrentUserID);
    setDefaultPriority(d);
    if (!writeTaskImport(item, existing, false))
        return;
    m_counters.seriesImported += item.recurring ? 1 : 0;
    ++m_counters.tasksImported;
}

void SyncRun::importAppointment(SyncItem& item, bool serverWins)
{
    ++m_counters.appointmentsSeen;
    if (!m_options.importAppointments)
        return;
    qint64 id = 0;
    bool existing = false;
    if (!prepareTaskRow(item, id, existing, serverWins))
        return;
    DataSet& d = *m_task;
    const QDateTime start = dateOrNow(item.start);
    const QDateTime end = dateOrNow(item.end);
    putText(d.fieldByName(QStringLiteral("Name")), item.subject, item);
    putText(d.fieldByName(QStringLiteral("Description")), item.body, item);
    setDate(d.fieldByName(QStringLiteral("StartDateTime")), start);
    setDate(d.fieldByName(QStringLiteral("EndDateTime")), end);
    if (!existing) // an event has no done share: a task's stays as it is
        d.fieldByName(QStringLiteral("DonePercent")).setAsInteger(0);
    setDate(d.fieldByName(QStringLiteral("AlarmDateTime")),
            item.reminderSet ? start.addSecs(-60LL * item.reminderMinutesBeforeStart) : QDateTime());
    const QDateTime now = QDateTime::currentDateTime();
    setId(d.fieldByName(QStringLiteral("TaskState_ID")),
          now > end ? m_options.pastState : now >= start ? m_options.currentState : m_options.futureState);
    setId(d.fieldByName(QStringLiteral("Type_id")), m_options.appointmentType);
    d.fieldByName(QStringLiteral("isAppointment")).setAsInteger(1);
    d.fieldByName(QStringLiteral("isTask")).setAsInteger(1);
    if (!existing)
        d.fieldByName(QStringLiteral("Manager_ID")).setAsInteger(CurrentUserID);
    setDefaultPriority(d);
    if (!writeTaskImport(item, existing, true))
        return;
    m_counters.seriesImported += item.recurring ? 1 : 0;
    ++m_counters.appointmentsImported;
}

bool SyncRun::writeTaskImport(SyncItem& item, bool existing, bool appointment)
{
    // the link is written last, just before the commit: nothing of the
    // database's can fail after the server's item names the row
    Transaction transaction(db());
    m_task->post();
    const qint64 id = m_task->fieldByName(QStringLiteral("ID")).asInteger();
    linkParticipants(id, item.recipients, existing);
    const Link link = linkItem(item, id);
    if (link == Link::Missing) {
        dropUnlinkedImport(transaction, item);
        return false;
    }
    transaction.commit();
    if (link == Link::Agreed) {
        // a later edit of the row is told from the row as written over the
        // item: the import fills in what the item may leave out (a due date, an end)
        SyncItem held = item;
        fillFromTask(held, *m_task, appointment);
        m_state.remember(item.href, item.etag, ICalendarMapping::write(held));
    }
    return true;
}

void SyncRun::dropUnlinkedImport(Transaction& transaction, const SyncItem& item)
{
    transaction.rollback();
    holdForRetry(item.lastModificationTime);
}

SyncRun::Link SyncRun::linkItem(SyncItem& item, qint64 id)
{
    const QString link = QString::number(id);
    bool readAgain = false;
    for (int attempt = 0; attempt < 2 && item.billingInformation != link; ++attempt) {
        item.billingInformation = link;
        QString error;
        switch (m_account.save(item, error)) {
        case SyncAccount::SaveResult::Saved:
        case SyncAccount::SaveResult::Unchanged: return readAgain ? Link::Written : Link::Agreed;
        case SyncAccount::SaveResult::Gone:
        case SyncAccount::SaveResult::Failed:
            m_counters.problems.append(item.href + QStringLiteral(": ") + error);
            return Link::Missing;
        case SyncAccount::SaveResult::Conflict:
            // `item` is now the server's new copy: the link goes onto it
            // unless that copy links another record already
            if (item.billingInformation == link)
                return Link::Written; // linked meanwhile, in a copy the database has not taken
            if (attempt == 1 || !item.billingInformation.trimmed().isEmpty()) {
                reportConflict(item, Kept::ServerOnly);
                return Link::Missing;
            }
            readAgain = true;
            break;
        }
    }
    if (item.billingInformation != link)
        return Link::Missing;
    return readAgain ? Link::Written : Link::Agreed;
}

qint64 SyncRun::defaultPriority()
{
    if (!m_defaultPriority) {
        m_defaultPriority = 0;
        SqlQuery q(&db());
        q.setSql(QStringLiteral("SELECT ID FROM cm_TaskPriority ORDER BY OrderNumber, ID"));
        q.open();
        if (!q.isEmpty())
            m_defaultPriority = q.field(0).asInteger();
    }
    return *m_defaultPriority;
}

// A task without a priority cannot be saved in its card: one taken in from
// the account gets the dictionary's first, as a task made in the program does.
void SyncRun::setDefaultPriority(DataSet& task)
{
    Field& priority = task.fieldByName(QStringLiteral("Priority_id"));
    if (priority.isNull())
        setId(priority, defaultPriority());
}

// Participants are the contacts named exactly so; those already linked keep
// their row (role, description), those no longer named are taken off.
void SyncRun::linkParticipants(qint64 taskId, const QStringList& names, bool existing)
{
    QSet<qint64> wanted;
    for (const QString& name : names) {
        SqlQuery q(&db());
        q.setSql(QStringLiteral("SELECT ID FROM cm_Contact WHERE Name = :Name"));
        q.paramByName(QStringLiteral("Name")).setAsString(name.trimmed());
        q.open();
        for (q.first(); !q.eof(); q.next())
            wanted.insert(q.field(0).asInteger());
    }
    QSet<qint64> present;
    if (existing) {
        SqlQuery q(&db());
        q.setSql(QStringLiteral("SELECT Contact_id FROM cm_ContactInTask WHERE Task_id = :Task_id"));
        q.paramByName(QStringLiteral("Task_id")).setAsInteger(taskId);
        q.open();
        for (q.first(); !q.eof(); q.next())
            present.insert(q.field(0).asInteger());
    }
    for (qint64 contact : present - wanted) {
        SqlQuery q(&db());
        q.setSql(QStringLiteral("DELETE FROM cm_ContactInTask WHERE Task_id = :Task_id AND Contact_id = :Contact_id"));
        q.paramByName(QStringLiteral("Task_id")).setAsInteger(taskId);
        q.paramByName(QStringLiteral("Contact_id")).setAsInteger(contact);
        q.execSql();
    }
    for (qint64 contact : wanted - present) {
        SqlQuery q(&db());
        q.setSql(QStringLiteral("INSERT INTO cm_ContactInTask (Contact_id, Task_id) VALUES (:Contact_id, :Task_id)"));
        q.paramByName(QStringLiteral("Task_id")).setAsInteger(taskId);
        q.paramByName(QStringLiteral("Contact_id")).setAsInteger(contact);
        q.execSql();
    }
}

void SyncRun::importContact(SyncItem& item)
{
    ++m_counters.contactsSeen;
    if (!m_options.importContacts)
        return;
    const qint64 id = linkedId(item);
    m_contact->close();
    m_contact->paramByName(QStringLiteral("ID")).setAsInteger(id > 0 ? id : -1);
    m_contact->open();
    const bool existing = !m_contact->isEmpty();
    if (existing && !mayWrite(kContactRights, id)) {
        ++m_counters.refused;
        return;
    }
    const QVariantMap card = contactColumns(item);
    // a linked contact takes only what the card changed; a new one all of it
    const QStringList columns = existing ? changedContactColumns(item, card) : card.keys();
    if (columns.isEmpty()) {
        // from now on the card's changes are told from this version
        m_state.remember(item.href, item.etag, item.source);
        return;
    }
    DataSet& d = *m_contact;
    existing ? d.edit() : d.insert();
    for (const QString& column : columns) {
        const QVariant value = card.value(column);
        if (value.typeId() == QMetaType::LongLong)
            setId(d.fieldByName(column), value.toLongLong());
        else
            putText(d.fieldByName(column), value.toString(), item);
    }
    const qint64 phoneTypes[] = {m_options.phoneBusiness, m_options.phoneFax, m_options.phoneMobile, m_options.phoneHome};
    for (size_t i = 0; i < std::size(kPhones); ++i)
        if (!existing || columns.contains(QString::fromLatin1(kPhones[i].first)))
            setId(d.fieldByName(QString::fromLatin1(kPhones[i].second)), phoneTypes[i]);
    if (!existing)
        d.fieldByName(QStringLiteral("AccountManager_id")).setAsInteger(CurrentUserID);
    Link link = Link::Missing;
    if (!existing && m_options.showContactEdit) {
        // the card saves the contact itself, while the user takes his time
        // over it: the link follows its save
        const qint64 savedId = confirmNewContact(d);
        if (savedId <= 0)
            return; // cancelled in the card: not imported, the item stays unlinked
        // the id on the card makes the next change of it update this contact
        link = linkItem(item, savedId);
    } else {
        // the contact and the link on its card go in together, as a task's do;
        // the phone list the calls are found by takes the numbers the card
        // changed, in the contact's own transaction, as the contact card does
        Transaction transaction(db());
        const WrittenWithRecord phones(d, [&d] {
            if (IPhoneList* list = PhoneList())
                list->SaveChangedPhones(IPhoneList::Contact, d, int(std::size(kPhones)));
        });
        d.post();
        link = linkItem(item, d.fieldByName(QStringLiteral("ID")).asInteger());
        if (link == Link::Missing) {
            dropUnlinkedImport(transaction, item);
            return;
        }
        transaction.commit();
    }
    if (link == Link::Agreed)
        m_state.remember(item.href, item.etag, item.source);
    ++m_counters.contactsImported;
}

QStringList SyncRun::changedContactColumns(const SyncItem& item, const QVariantMap& card)
{
    DataSet& row = *m_contact;
    const QDateTime edited = row.fieldByName(QStringLiteral("EditDate")).asDateTime();
    const bool databaseNewer = edited.isValid() && item.lastModificationTime.isValid() && edited >= item.lastModificationTime;
    std::optional<SyncItem> agreed;
    if (const auto last = m_state.last(item.href)) {
        if (last->etag == item.etag)
            return {}; // not changed on the server since both sides agreed
        QString error;
        agreed = ParseSyncItem(last->text, true, error);
    }
    if (!agreed) // nothing tells who changed what: the newer copy wins whole
        return databaseNewer ? QStringList() : card.keys();
    const QVariantMap was = fittedColumns(contactColumns(*agreed), row);
    const QVariantMap now = fittedColumns(card, row);
    QStringList theirs;
    QStringList clashing;
    bool oursDiffer = false; // the database holds an edit of its own the card does not show
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        const QVariant base = was.value(it.key(), QString());
        const QVariant ours = columnValue(row, it.key(), it.value());
        const bool theyChanged = it.value() != base;
        const bool weChanged = ours != base && ours != it.value();
        oursDiffer = oursDiffer || weChanged;
        if (theyChanged)
            theirs.append(it.key());
        if (theyChanged && weChanged)
            clashing.append(it.key());
    }
    if (theirs.isEmpty())
        return {}; // the card changed nothing the contact holds
    if (oursDiffer) {
        QStringList replaced; // the database's values the server's newer ones replace
        if (!databaseNewer)
            for (const QString& column : clashing)
                replaced << columnCaption(column, true) + u' ' + quoted(shownColumn(row, column));
        reportConflict(item, clashing.isEmpty() ? Kept::Merged : databaseNewer ? Kept::DatabaseValues : Kept::ServerValues,
                       replaced.join(QStringLiteral(", ")));
    }
    if (databaseNewer)
        for (const QString& column : clashing)
            theirs.removeAll(column);
    return theirs;
}

namespace {

const char* kindWord(const SyncItem& item)
{
    return item.kind == SyncItemKind::Contact       ? "Contact"
           : item.kind == SyncItemKind::Appointment ? "Appointment"
                                                    : "Task";
}

QString itemName(const SyncItem& item)
{
    return item.kind != SyncItemKind::Contact ? item.subject : item.fileAs.isEmpty() ? item.fullName : item.fileAs;
}

} // namespace

void SyncRun::putText(Field& field, const QString& text, const SyncItem& item)
{
    const QString stored = fitted(field, text);
    field.setAsString(stored);
    if (stored.size() == text.size())
        return;
    const bool contact = item.kind == SyncItemKind::Contact;
    m_counters.problems.append(
        TranslateText(QStringLiteral("%1 %2: %3 has %4 characters, the database holds %5; the first %5 were stored, "
                                     "the server keeps the whole text."))
            .arg(TranslateText(QString::fromLatin1(kindWord(item))), quoted(itemName(item)),
                 columnCaption(field.fieldName(), contact), QString::number(columnCharacters(text)),
                 QString::number(field.size())));
}

void SyncRun::reportConflict(const SyncItem& item, Kept kept, const QString& replaced)
{
    const char* what = "";
    switch (kept) {
    case Kept::ServerTaken: what = "the server's newer copy was taken into the database over the database's change"; break;
    case Kept::ServerOnly: what = "the server's copy was kept there, the database's copy was not written"; break;
    case Kept::DatabaseWritten: what = "the database's newer copy was written to the server over the server's change"; break;
    case Kept::Merged:
        what = "the server's changes were taken into the database, the database's changes of other fields were kept";
        break;
    case Kept::ServerValues:
        what = "the server's newer values were taken into the database over the database's change of the same fields";
        break;
    case Kept::DatabaseValues:
        what = "the database's newer values of the fields changed on both sides were kept, the server keeps its own";
        break;
    }
    if (kept == Kept::DatabaseWritten) {
        ++m_counters.conflictsOverwritten;
    } else {
        ++m_counters.conflicts;
        if (kept == Kept::ServerTaken || kept == Kept::Merged || kept == Kept::ServerValues)
            ++m_counters.conflictsTaken;
    }
    QString line = TranslateText(QStringLiteral("%1 \"%2\": changed on both sides; %3."))
                       .arg(TranslateText(QString::fromLatin1(kindWord(item))), itemName(item),
                            TranslateText(QString::fromLatin1(what)));
    if (!replaced.isEmpty())
        line += u' ' + TranslateText(QStringLiteral("The database's change that was replaced: %1.")).arg(replaced);
    m_counters.conflictLines.append(line);
}

QString SyncRun::replacedTaskEdit(DataSet& row, const SyncItem& server, bool appointment)
{
    SyncItem ours = server;
    fillFromTask(ours, row, appointment);
    QStringList parts;
    const auto quoteText = [&parts](const char* caption, const QString& mine, const QString& theirs) {
        if (mine != theirs)
            parts << TranslateText(QString::fromLatin1(caption)) + u' ' + quoted(mine);
    };
    const auto quoteTime = [&parts](const char* caption, const QDateTime& mine, const QDateTime& theirs) {
        if (mine.isValid() != theirs.isValid() || (mine.isValid() && mine.toSecsSinceEpoch() != theirs.toSecsSinceEpoch()))
            parts << TranslateText(QString::fromLatin1(caption)) + u' ' + shownTime(mine);
    };
    quoteText("Name", ours.subject, server.subject);
    quoteText("Description", ours.body, server.body);
    quoteTime("Start", ours.start, server.start);
    quoteTime("End", ours.end, server.end);
    if (!appointment) {
        quoteTime("Completed", ours.complete ? ours.dateCompleted : QDateTime(),
             server.complete ? server.dateCompleted : QDateTime());
        if (ours.percentComplete != server.percentComplete)
            parts << TranslateText(QStringLiteral("Percent complete")) + u' ' + QString::number(ours.percentComplete);
    }
    quoteTime("Reminder", ours.reminderSet ? ours.reminderTime : QDateTime(),
         server.reminderSet ? server.reminderTime : QDateTime());
    return parts.join(QStringLiteral(", "));
}

qint64 SyncRun::confirmNewContact(DataSet& prepared)
{
    // the card's list carries the contact's fields but not its description
    // or the audit columns, which its own writer fills
    static const QSet<QString> notOnCard = {QStringLiteral("Description"), QStringLiteral("RecordCreator_id"),
                                            QStringLiteral("CreateDate"), QStringLiteral("RecordModifier_id"),
                                            QStringLiteral("EditDate")};
    QVariantMap presets;
    for (const QString& name : kContactWritten) {
        const Field& field = prepared.fieldByName(name);
        if (!notOnCard.contains(name) && !field.isNull())
            presets.insert(name, field.value());
    }
    const QString description = prepared.fieldByName(QStringLiteral("Description")).asString();
    prepared.cancel();
    const TNewRecordHandler card = FindNewRecordHandler(QStringLiteral("Contact"));
    if (!card)
        throw Error(TranslateText(QStringLiteral("msgCantActivateContactPage")));
    if (!card(presets) || !dmMain)
        return 0;
    // the confirmed card leaves the new contact as the list's current row
    const qint64 id = dmMain->cdContact().fieldByName(QStringLiteral("id")).asInteger();
    if (id > 0 && !description.isEmpty()) {
        SqlQuery q(&db());
        q.setSql(QStringLiteral("UPDATE cm_Contact SET Description = :Description WHERE id = :id"));
        q.paramByName(QStringLiteral("Description")).setAsString(description);
        q.paramByName(QStringLiteral("id")).setAsInteger(id);
        q.execSql();
    }
    return id;
}

void SyncRun::exportChanges(const QDateTime& since, const QDateTime& start)
{
    if (!m_options.exportTasks)
        return;
    SqlQuery q(&db());
    TSQLBoundText rights = RightsCondition(QStringLiteral("cm_Task.id"), kTaskRights, CurrentUserID, CurrentUserIsAdmin);
    QString sql = kTaskSelect + QStringLiteral("WHERE (cm_Task.EditDate >= :ED) AND (cm_Task.EditDate < :ED2)");
    if (!rights.IsEmpty())
        sql += QStringLiteral(" AND ") + rights.Text;
    q.setSql(sql);
    BindSQLParams(q, rights.Params);
    q.paramByName(QStringLiteral("ED")).setAsDateTime(since);
    q.paramByName(QStringLiteral("ED2")).setAsDateTime(start);
    q.open();
    const int total = q.recordCount();
    int i = 0;
    for (q.first(); !q.eof(); q.next()) {
        progress(TranslateText(QStringLiteral("Exported to Outlook:")), total, ++i);
        const bool appointment = q.fieldByName(QStringLiteral("isAppointment")).asInteger() == 1;
        if (appointment) {
            ++m_counters.appointmentsConsidered;
            if (!m_options.exportAppointments)
                continue;
        } else {
            ++m_counters.tasksConsidered;
        }
        const qint64 id = q.fieldByName(QStringLiteral("ID")).asInteger();
        const SyncItemKind kind = appointment ? SyncItemKind::Appointment : SyncItemKind::Task;
        const QDateTime edited = q.fieldByName(QStringLiteral("EditDate")).asDateTime();
        std::optional<SyncItem> item = m_account.findByDatabaseId(m_folders, kind, id);
        std::optional<SyncState::Version> agreed;
        bool theirsChanged = false;
        if (item) {
            agreed = m_state.last(item->href);
            // only what the two sides last agreed on tells who changed the item
            if (agreed && agreed->etag != item->etag && agreed->text != item->source)
                theirsChanged = true;
            if (agreed && !databaseChanged(*agreed, q, appointment)) {
                // an edit the item does not show (or none): nothing to send;
                // a change of the other side is the import's to take
                if (!theirsChanged && agreed->etag != item->etag)
                    m_state.remember(item->href, item->etag, item->source); // the same text under a new tag
                continue;
            }
            // changed on both sides: the newer copy wins (the server keeps the
            // time of its last write; a client may leave LAST-MODIFIED stale)
            if (theirsChanged && item->lastModificationTime.isValid() && item->lastModificationTime > edited) {
                takeOverConflict(*item, q, appointment);
                continue;
            }
        } else {
            item = m_account.createItem(kind, m_folders);
        }
        if (!item) {
            // a folder made on the server later takes the change then
            holdForRetry(edited);
            m_counters.problems.append(TranslateText(QStringLiteral("The account has no folder for this kind of item.")));
            continue;
        }
        fillFromTask(*item, q, appointment);
        QString error;
        switch (m_account.save(*item, error)) {
        case SyncAccount::SaveResult::Saved:
            appointment ? ++m_counters.appointmentsExported : ++m_counters.tasksExported;
            m_counters.seriesExported += item->recurring ? 1 : 0;
            if (theirsChanged)
                reportConflict(*item, Kept::DatabaseWritten);
            m_state.remember(item->href, item->etag, item->source);
            break;
        case SyncAccount::SaveResult::Unchanged: m_state.remember(item->href, item->etag, item->source); break;
        case SyncAccount::SaveResult::Conflict:
            // written by someone else between our read and our write, so
            // after this task's change: the server's copy, read again, wins
            takeOverConflict(*item, q, appointment);
            break;
        case SyncAccount::SaveResult::Failed:
        // deleted on the server meanwhile: the next run makes it again, as it
        // does for an item deleted before the run
        case SyncAccount::SaveResult::Gone:
            holdForRetry(edited);
            m_counters.problems.append(item->href + QStringLiteral(": ") + error);
            break;
        }
    }
}

void SyncRun::holdForRetry(const QDateTime& edited)
{
    if (edited.isValid() && (!m_counters.retryFrom.isValid() || edited < m_counters.retryFrom))
        m_counters.retryFrom = edited;
}

void SyncRun::fillFromTask(SyncItem& item, DataSet& row, bool appointment)
{
    const qint64 id = row.fieldByName(QStringLiteral("ID")).asInteger();
    // a text the column could not hold whole stays whole on the server: the
    // stored beginning of it is no edit to write back
    const auto kept = [&row](const char* column, const QString& server) {
        const Field& f = row.fieldByName(QString::fromLatin1(column));
        return f.asString() == fitted(f, server) ? server : f.asString();
    };
    item.subject = kept("Name", item.subject);
    item.body = kept("Description", item.body);
    item.companies = row.fieldByName(QStringLiteral("CompanyName")).asString();
    // the user goes onto a new item only: an item from the server keeps its attendees
    const QStringList names = item.source.isEmpty() ? QStringList{CurrentUserName} : QStringList();
    SqlQuery p(&db());
    p.setSql(QStringLiteral("SELECT cm_Contact.Name FROM cm_ContactInTask INNER JOIN cm_Contact ON "
                            "cm_ContactInTask.Contact_id = cm_Contact.ID WHERE cm_ContactInTask.Task_id = :Taskid"));
    p.paramByName(QStringLiteral("Taskid")).setAsInteger(id);
    p.open();
    QStringList participants;
    for (p.first(); !p.eof(); p.next())
        participants.append(p.field(0).asString());
    item.recipients = names + participants;
    item.contactNames = participants.join(QStringLiteral("; "));
    item.start = row.fieldByName(QStringLiteral("StartDateTime")).asDateTime();
    item.end = row.fieldByName(QStringLiteral("EndDateTime")).asDateTime();
    const QDateTime alarm = row.fieldByName(QStringLiteral("AlarmDateTime")).asDateTime();
    item.reminderSet = alarm.isValid();
    item.reminderTime = alarm;
    item.reminderMinutesBeforeStart = alarm.isValid() && item.start.isValid() ? int(alarm.secsTo(item.start) / 60) : 0;
    if (!appointment) {
        item.dateCompleted = row.fieldByName(QStringLiteral("CompletedDateTime")).asDateTime();
        item.complete = item.dateCompleted.isValid();
        item.percentComplete = int(row.fieldByName(QStringLiteral("DonePercent")).asInteger());
        item.actualWork = int(row.fieldByName(QStringLiteral("RealWork")).asInteger());
        const qint64 state = row.fieldByName(QStringLiteral("TaskState_ID")).asInteger();
        for (int s = 0; s < 5; ++s)
            if (state > 0 && state == m_options.states[s]) {
                item.status = SyncTaskStatus(s);
                break;
            }
    }
    item.billingInformation = QString::number(id);
}

bool SyncRun::databaseChanged(const SyncState::Version& agreed, DataSet& row, bool appointment)
{
    QString error;
    auto item = ParseSyncItem(agreed.text, false, error);
    if (!item)
        return true;
    item->source = agreed.text;
    fillFromTask(*item, row, appointment);
    return ICalendarMapping::write(*item) != agreed.text;
}

void SyncRun::takeOverConflict(SyncItem& item, DataSet& row, bool appointment)
{
    if (!(appointment ? m_options.importAppointments : m_options.importTasks)) {
        // kept on the server only: the database's copy waits for its next change
        reportConflict(item, Kept::ServerOnly);
        return;
    }
    // what the database held, read before the server's copy replaces it
    const QString replaced = replacedTaskEdit(row, item, appointment);
    appointment ? importAppointment(item, true) : importTask(item, true);
    reportConflict(item, Kept::ServerTaken, replaced);
}

QString SyncRun::summary(const SyncCounters& c)
{
    const auto line = [](const char* text, int done, int of) -> QString {
        return withNumbers(TranslateText(QString::fromLatin1(text)), {done, of}) + u'\n';
    };
    QString s;
    if (c.noFolder)
        s = TranslateText(QStringLiteral("No chosen folder was found in the account: nothing was synchronized, and the "
                                         "time of the last synchronization stays as it was."))
            + u'\n' + u' ' + u'\n';
    else if (c.cancelled)
        s = TranslateText(QStringLiteral("The synchronization was cancelled: what is counted below was brought across, "
                                         "the rest was not; the next synchronization starts from the same time."))
            + u'\n' + u' ' + u'\n';
    else
        s = TranslateText(QStringLiteral("Synchronization complete.")) + u'\n' + u' ' + u'\n';
    s += TranslateText(QStringLiteral("Impored from Outlook:")) + u'\n'
        + line("Appointments: %d of %d", c.appointmentsImported, c.appointmentsSeen)
        + line("Tasks: %d of %d", c.tasksImported, c.tasksSeen)
        + line("Contacts: %d of %d", c.contactsImported, c.contactsSeen)
        + line("E-Mail messages: %d of %d", c.mailCounted, c.mailSeen) + u' ' + u'\n'
        + TranslateText(QStringLiteral("Exported to Outlook:")) + u'\n'
        + line("Appointments: %d of %d", c.appointmentsExported, c.appointmentsConsidered)
        + line("Tasks: %d of %d", c.tasksExported, c.tasksConsidered);
    if (c.seriesImported > 0)
        s += TranslateText(QStringLiteral("Repeating items taken in as their next occurrence (the series stays on the "
                                          "server): %1")).arg(c.seriesImported) + u'\n';
    if (c.seriesExported > 0)
        s += TranslateText(QStringLiteral("Repeating items whose times stay as the series on the server: %1"))
                 .arg(c.seriesExported) + u'\n';
    if (c.refused > 0)
        s += TranslateText(QStringLiteral("Skipped, not yours to change: %1")).arg(c.refused) + u'\n';
    // the server's copy kept there only, and taken into the database, counted apart
    if (c.conflicts - c.conflictsTaken > 0)
        s += TranslateText(QStringLiteral("Changed on both sides, the server's newer copy kept there only: %1"))
                 .arg(c.conflicts - c.conflictsTaken) + u'\n';
    if (c.conflictsTaken > 0)
        s += TranslateText(QStringLiteral("Changed on both sides, the server's newer changes taken into the database: %1"))
                 .arg(c.conflictsTaken) + u'\n';
    if (c.conflictsOverwritten > 0)
        s += TranslateText(QStringLiteral("Changed on both sides, the newer copy from the database written: %1"))
                 .arg(c.conflictsOverwritten) + u'\n';
    for (const QString& conflict : c.conflictLines)
        s += conflict + u'\n';
    for (const QString& p : c.problems)
        s += p + u'\n';
    return s;
}

} // namespace vcrm
