#pragma once

#include "core/DataChain.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

namespace vcrm {

class ClientDataSet;
class SqlQuery;

// The records many forms share: contacts, companies, their groups, the base
// dictionaries, the contact and company lookups with the rights filter, and
// the dates of a contact. Every client dataset writes through the record
// writer. Lists are reached by their name ("Contact", "Bank", ...) or through
// the accessors of the most used ones.
class TdmMain : public QObject
{
    Q_OBJECT
public:
    explicit TdmMain(QObject* parent = nullptr);
    ~TdmMain() override;

    // The chain of a list by name ("ContactType", "Contact", "ContactLookup"
    // ...); throws Error for an unknown name.
    const DataChain& Chain(const QString& Name) const;
    QStringList ChainNames() const;

    ClientDataSet& cdContact() const { return *Chain(QStringLiteral("Contact")).cd; }
    ClientDataSet& cdCompany() const { return *Chain(QStringLiteral("Company")).cd; }
    ClientDataSet& cdGroup() const { return *Chain(QStringLiteral("Group")).cd; }
    ClientDataSet& cdCompanyGroup() const { return *Chain(QStringLiteral("CompanyGroup")).cd; }
    ClientDataSet& cdContactLookup() const { return *Chain(QStringLiteral("ContactLookup")).cd; }
    ClientDataSet& cdWorkerLookup() const { return *Chain(QStringLiteral("WorkerLookup")).cd; }
    ClientDataSet& cdCompanyLookup() const { return *Chain(QStringLiteral("CompanyLookup")).cd; }
    // A list's client dataset for one who keeps the pointer: no wait for a
    // background read (the dataset's own opening waits for it).
    ClientDataSet* ListDataSet(const QString& Name) const;

    // The contacts section's two statements: every contact, and the members
    // of one group (parameter GroupID).
    static QString tmpContactAll();
    static QString tmpContactByGroup();

    // Registers the lookups as following their sources in the dataset change
    // times (contact lookups follow cdContact, the company lookup cdCompany).
    void RegisterLookups();
    // Reopens the contact and company lookups when their source changed.
    void RefreshLookups();
    // Starts reading the contact and company lookups in the background, each
    // on a connection of its own (start-up: the long lists load while the
    // rest of the program starts). Until one has its rows it stays closed;
    // its first use through Chain (and so through the accessors) waits for
    // them. A lookup of a large table (LargeLookupRows) is not read here: it
    // reads a page at a time as it is used.
    void LoadLookupsInBackground();

    // 1 when TableName has a row whose FieldName equals Value, else -1.
    // The names come from code; the value is bound.
    int HasRows(const QString& TableName, const QString& FieldName, qint64 Value) const;
    // The first rights table still naming the contact group (2 contact, 3
    // company, 4 default, 5 document, 6 marketing event, 7 message, 8 product,
    // 9 sale, 10 task rights), else 1 when it has members, else -1.
    int FindGroupUsage(qint64 GroupId) const;

    // Set by the contacts section before it inserts a contact group.
    QString NewGroupParentId;

Q_SIGNALS:
    // The contact list changed (saved or deleted): the sales module's project
    // list follows it.
    void contactsChanged();

private:
    DataChain& add(const QString& name, const QString& sql);
    void buildDictionaries();
    void buildCompanies();
    void buildContacts();
    void buildGroups();
    void buildLookups();
    void markChanged(const QString& name);
    void postContact(DataSet& d);
    void giveWorkerOwnRights(qint64 contactId);
    void deleteContact(DataSet& d);

    void finishBackgroundRead(const QString& name) const;

    QHash<QString, DataChain> m_chains;
    QStringList m_order;
    bool m_contactLookupDecided = false;
    bool m_companyLookupDecided = false;
    // the steps that decide a lookup's statement before it opens, by list name
    QHash<QString, std::function<void(SqlQuery&)>> m_lookupSteps;
    // lookups being read in the background: the change-time generation
    // taken when each read began
    mutable QHash<QString, quint64> m_readGenerations;
};

// The program's one instance, set by the program body (and by test fixtures).
extern TdmMain* dmMain;

// A contact or company lookup over a table of more rows than this is read a
// page at a time as it is used instead of whole (0: always whole); tests
// lower it.
extern int LargeLookupRows;

} // namespace vcrm
