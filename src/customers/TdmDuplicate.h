#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace vcrm {

class ClientDataSet;

// Which likenesses make two records a pair of double entries.
struct TDuplicateCriteria
{
    bool Name = false;
    bool Phone = false;
    bool Address = false;
    bool EMail = false;

    bool any() const { return Name || Phone || Address || EMail; }
};

// The search for double entries: pairs of contacts, or of companies, that
// share a name, a phone number, an e-mail address or the whole address
// (address, city and country). Every record is listed once per partner,
// the partner's name in DblName.
//
// Each likeness is its own join under UNION, each served by an index of the
// column compared, instead of one self-join whose ORed conditions can only
// be met by comparing every record with every other. The statement runs on a
// connection of its own with a progress window whose Cancel stops it on the
// database (TDuplicateSearch).
class TdmDuplicate : public QObject
{
    Q_OBJECT
public:
    explicit TdmDuplicate(QObject* parent = nullptr);
    ~TdmDuplicate() override;

    // The pairs found last: contacts and companies.
    ClientDataSet& cdDuplicate() const { return *m_cdDuplicate; }
    ClientDataSet& cdDuplicateCompany() const { return *m_cdDuplicateCompany; }

    // The statements (no values to bind: the criteria only choose joins).
    static QString DuplicateContactsSql(const TDuplicateCriteria& Criteria);
    static QString DuplicateCompaniesSql(const TDuplicateCriteria& Criteria);

    // Searches and shows the result: "msgDoublesNotFound" when nothing was
    // found, else the result window (dictionary 44 or 45). False when the
    // user cancelled the search (the last result is then left as it was).
    bool FindDuplicateContacts(const TDuplicateCriteria& Criteria);
    bool FindDuplicateCompanies(const TDuplicateCriteria& Criteria);

private:
    bool find(ClientDataSet& Data, const QString& Sql, int DictionaryCode);

    ClientDataSet* m_cdDuplicate;        // child
    ClientDataSet* m_cdDuplicateCompany; // child
};

extern TdmDuplicate* dmDuplicate; // created at start-up (StartupOrder::Duplicate)

} // namespace vcrm
