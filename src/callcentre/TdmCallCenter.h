#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <array>
#include <functional>

namespace vcrm {

class ClientDataSet;
class Connection;
class DataSet;
class SqlQuery;

// The phones of contacts (kind 0) and companies (kind 1): cm_ContactPhone and
// cm_CompanyPhone with their column OptimizedPhone (the digits of Phone,
// recomputed on every post through this module), the writes of the cards and
// of call registration, and the move of the old Phone1.. columns of contacts
// and companies into the phone tables.
//
// A phone row is matched by its digits: a stored number that ends with the
// digits looked for matches (a caller's number comes without the country or
// area code the card has), except for an inner number of up to four digits,
// which matches only itself (an extension 204 must not take over a longer
// stored number ending in 204).
class TdmCallCenter : public QObject
{
    Q_OBJECT

public:
    enum Kind { Contact = 0, Company = 1 };

    // Reports the migration: its status text, the row count and the row
    // (from 1); ("", 0, 0) at its end.
    using Progress = std::function<void(const QString& text, int count, int position)>;

    // The connection is dmConnection's when none is given.
    explicit TdmCallCenter(QObject* parent = nullptr, Connection* connection = nullptr);
    ~TdmCallCenter() override;

    // The per-kind tables.
    static QString SubjectTable(int Kind);
    static QString PhoneTable(int Kind);
    static QString LinkField(int Kind);
    ClientDataSet& PhoneDataSet(int Kind);
    ClientDataSet& cdContactPhone() { return PhoneDataSet(Contact); }
    ClientDataSet& cdCompanyPhone() { return PhoneDataSet(Company); }

    // The characters '0' to '9' of the phone, in order.
    static QString GetOptimizedPhone(const QString& Phone);
    // The number as written without its extension ("доб. 123", "ext. 5",
    // "x5", "#5", ", 5" after the number's digits): what is dialled and
    // looked up. The extension is for the person who answers.
    static QString PhoneWithoutExtension(const QString& Phone);
    // The digits a lookup compares the end of a stored number with: the last
    // ten when there are at least ten, so that a national prefix (7, 8, +7)
    // does not decide; else all of them.
    static QString LookupDigits(const QString& Digits);
    bool PhoneTypeExists(qint64 PhoneTypeID);
    // Re-opens the kind's dataset on the subject's phones.
    void OpenPhones(int Kind, qint64 SubjectID);
    // The id of the subject's phone row whose digits are Phone's or end with
    // them (only the same for up to four digits), -1 when there is none (or
    // Phone has no digit). ByOptimized says Phone is given as digits already.
    qint64 FindPhoneID(int Kind, qint64 SubjectID, bool ByOptimized, const QString& Phone);
    // Sets up `query` to list the contacts (kind 0) or companies (kind 1)
    // that own a phone matching the number's digits by the rule above,
    // columns id and Name, ordered by name, each once. False (query left
    // alone) for a number without digits: it matches nothing.
    bool PrepareSubjectsByPhone(SqlQuery& query, int Kind, const QString& Phone) const;
    // Inserts or updates one phone row from named values (the link field,
    // "Phone", "PhoneType_id", "OptimizedPhone", optionally "OldPhone", the
    // number the row had before an edit). Returns its id, or -1 when nothing
    // was written (no digits). A row found by its old number that is gone
    // meanwhile throws Error "Can't find specified phone for updating". A row
    // found by its digits keeps its own text: it is never replaced by
    // another spelling of the same number. SetType false keeps the row's type.
    qint64 WritePhone(int Kind, QVariantMap Values, bool SetType, bool ByOptimized);
    // Writes a card's phones in order (empty ones skipped); OldPhones[i] is
    // the number phone i had when the card was opened. Always true.
    bool SavePhones(int Kind, qint64 SubjectID, const QStringList& Phones, const QList<QVariant>& PhoneTypes,
                    const QStringList& OldPhones);
    // Copies the kind's old Phone1.. columns into its phone table; running it
    // again adds nothing for unchanged phones. Errors of a row pass on.
    bool MigratePhones(int Kind);
    // How many contacts (Kind 0) or companies (1) the last MigratePhones of
    // the kind went through.
    int MigratedCount(int Kind) const { return m_migrated[Kind == 1 ? 1 : 0]; }
    // MigratePhones for contacts, then for companies.
    bool OptimizePhoneNumbers();

    // Until the main window exists the migration reports through this; the
    // main window installs its status bar here.
    void setProgress(Progress progress) { m_progress = std::move(progress); }

private:
    Connection& connection() const;
    void setUpKind(int Kind, SqlQuery*& query, ClientDataSet*& data);
    void markWrittenFields(int Kind);
    void report(const QString& text, int count, int position) const;

    Connection* m_connection; // not owned; null: dmConnection's
    std::array<SqlQuery*, 2> m_queries{};     // children
    std::array<ClientDataSet*, 2> m_datasets{}; // children
    Progress m_progress;
    std::array<int, 2> m_migrated{};
};

extern TdmCallCenter* dmCallCenter;

} // namespace vcrm
