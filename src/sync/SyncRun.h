#pragma once

#include "sync/SyncAccount.h"
#include "sync/SyncState.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace vcrm {

class ClientDataSet;
class DataSet;
class Field;
class Transaction;

// What the synchronisation settings decide (OutlookSyncSettings.ini).
struct SyncOptions
{
    QStringList folders; // folder ids taking part, in order
    bool importTasks = false;
    bool importAppointments = false;
    bool importContacts = false;
    bool countMail = false;
    bool exportTasks = false;       // also the gate of the whole export
    bool exportAppointments = false;
    // a new contact is shown in the contact card first and counts only when confirmed there
    bool showContactEdit = false;
    // task states for the item states not started .. deferred; 0 = none
    qint64 states[5] = {0, 0, 0, 0, 0};
    qint64 taskType = 0;
    qint64 appointmentType = 0;
    qint64 futureState = 0;
    qint64 currentState = 0;
    qint64 pastState = 0;
    qint64 phoneBusiness = 0;
    qint64 phoneFax = 0;
    qint64 phoneMobile = 0;
    qint64 phoneHome = 0;
};

struct SyncCounters
{
    int tasksSeen = 0, tasksImported = 0;
    int appointmentsSeen = 0, appointmentsImported = 0;
    int contactsSeen = 0, contactsImported = 0;
    int mailSeen = 0, mailCounted = 0;
    int tasksConsidered = 0, tasksExported = 0;
    int appointmentsConsidered = 0, appointmentsExported = 0;
    int refused = 0;   // linked to a record the user may not change
    // changed on both sides since they last agreed, the server's copy (or
    // the server's value of a field changed on both sides) newer
    int conflicts = 0;
    // of those, the ones whose server copy (or its changes) went into the database
    int conflictsTaken = 0;
    // changed on both sides since they last agreed, the database's copy
    // newer: written over the other change
    int conflictsOverwritten = 0;
    // each change on both sides: the item named, and which copy was kept where
    QStringList conflictLines;
    int seriesImported = 0; // repeating items taken in as one occurrence
    int seriesExported = 0; // repeating items written back without their times
    int foldersReached = 0; // chosen folders the account has
    bool noFolder = false;  // folders were chosen but none was reached: nothing synchronised
    bool cancelled = false; // the user stopped the run while it waited for the server
    QStringList problems; // items that could not be read or written
    // The earliest change that could not be brought across (a database
    // change not written to the server, a server item not taken in): the
    // next run must start no later, so that it tries again. Invalid when none.
    QDateTime retryFrom;
};

// One synchronisation run between the database and the account: import of
// what changed in the chosen folders after a moment, then export of the
// tasks changed in the database between that moment and the run's start.
// Runs on the current connection as the logged-in user.
class SyncRun : public QObject
{
    Q_OBJECT
public:
    // `state` holds the versions both sides last agreed on; the run reads
    // and updates it and puts it into its file at the end, also of a failed run.
    SyncRun(SyncAccount& account, const SyncOptions& options, SyncState& state, QObject* parent = nullptr);
    ~SyncRun() override;

    // Progress for the status bar: text, maximum, position (0, 0 hides).
    std::function<void(const QString&, int, int)> onProgress;

    // Throws Error on a failure that ends the run (account unreachable,
    // database refusal); the counters hold what was done until then.
    void run(const QDateTime& since);
    // Items changed in the folders after the moment, and tasks changed in the database since then.
    QPair<int, int> count(const QDateTime& since);

    const SyncCounters& counters() const { return m_counters; }
    // Where the next run starts: the moment before this run read either
    // side (whole seconds, as the server keeps its times), or the earliest
    // change it could not write. Whatever changed since, also during the
    // run or after it, is looked at again; the versions both sides agreed
    // on tell which of those items still need anything. Invalid before a
    // run that reached a folder.
    QDateTime resumeFrom() const;
    // The summary the user sees, one line each, ending in "\n".
    static QString summary(const SyncCounters& counters);

private:
    QList<SyncFolder> chosenFolders();
    void importFolder(const SyncFolder& folder, const QDateTime& since);
    void importItem(SyncItem& item);
    // Positions the task dataset on the row for the item; false to skip the
    // item. `serverWins`: the item's copy goes in whatever the row says.
    bool prepareTaskRow(const SyncItem& item, qint64& id, bool& existing, bool serverWins);
    void importTask(SyncItem& item, bool serverWins = false);
    void importAppointment(SyncItem& item, bool serverWins = false);
    // The database row (task query fields) put over the item's values.
    void fillFromTask(SyncItem& item, DataSet& row, bool appointment);
    // Whether the row, written over the agreed version, changes it.
    bool databaseChanged(const SyncState::Version& agreed, DataSet& row, bool appointment);
    // A change on both sides whose server copy is newer: the copy goes into
    // the database at once when its import is on, else stays on the server;
    // reported either way. `row` is the task as the database holds it.
    void takeOverConflict(SyncItem& item, DataSet& row, bool appointment);
    // The database's values of the task that differ from the server's copy,
    // quoted for the summary: the edit the server's copy replaces.
    QString replacedTaskEdit(DataSet& row, const SyncItem& server, bool appointment);
    // Writes a text from the server into its column; a text longer than the
    // column holds is stored by its beginning, whole characters, and named
    // in the summary.
    void putText(Field& field, const QString& text, const SyncItem& item);
    void importContact(SyncItem& item);
    // The columns of the linked contact the card changes since the version
    // both sides agreed on, minus those the database changed later on its
    // side; reports a change on both sides. Empty: nothing to write.
    QStringList changedContactColumns(const SyncItem& item, const QVariantMap& card);
    // How a change on both sides of an item ended.
    enum class Kept {
        ServerTaken,     // the server's newer copy went into the database
        ServerOnly,      // the server's copy stays there, the database's is not written
        DatabaseWritten, // the database's newer copy was written over the server's
        Merged,          // a contact: the card's changes taken, the database's other fields kept
        ServerValues,    // a contact: fields changed on both sides take the server's newer values
        DatabaseValues,  // a contact: fields changed on both sides keep the database's newer values
    };
    // `replaced`: the database's values the server's replaced, quoted.
    void reportConflict(const SyncItem& item, Kept kept, const QString& replaced = {});
    // The contact card of the Contacts section on the prepared values; the
    // new contact's id, 0 when the user cancelled.
    qint64 confirmNewContact(DataSet& prepared);
    // How the record's id stands on the server's item.
    enum class Link {
        Agreed,  // the item carries it over the version that was taken in
        Written, // it went onto another client's copy read again: the two
                 // sides do not agree on that one yet, and the next run decides it
        Missing, // the item does not carry it (the write failed, the item is
                 // gone, or another record's id is on it)
    };
    // Writes the record's id onto the item.
    Link linkItem(SyncItem& item, qint64 id);
    // Writes the task row the item was put into, its participants and the
    // link, all or nothing; then the version both sides now agree on. False
    // when the link could not be written: nothing was taken in, and the next
    // run reads the item again.
    bool writeTaskImport(SyncItem& item, bool existing, bool appointment);
    // A record the server's item could not be linked to goes back out of
    // the database: the item, still unlinked, would otherwise come in again
    // as a second record, and the record go to the server as a second item.
    // The next run starts early enough to read the item again.
    void dropUnlinkedImport(Transaction& transaction, const SyncItem& item);
    // The first row of the priority dictionary, the one a new task gets; 0 when there is none.
    qint64 defaultPriority();
    void setDefaultPriority(DataSet& task);
    void linkParticipants(qint64 taskId, const QStringList& names, bool existing);
    void exportChanges(const QDateTime& since, const QDateTime& start);
    void exportTask(SyncItem& item, bool appointment);
    // A change that could not be brought across (a database edit kept from
    // the server, or a server item not taken in): the next run starts no
    // later than its time.
    void holdForRetry(const QDateTime& edited);
    void progress(const QString& text, int max = 0, int pos = 0);

    SyncAccount& m_account;
    SyncOptions m_options;
    SyncState& m_state;
    SyncCounters m_counters;
    QList<SyncFolder> m_folders;
    ClientDataSet* m_task = nullptr;    // child
    ClientDataSet* m_contact = nullptr; // child
    std::optional<qint64> m_defaultPriority;
    QDateTime m_start; // before the run read either side
};

} // namespace vcrm
