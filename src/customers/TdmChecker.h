#pragma once

#include "core/sql/TSQLBoundText.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class QDialog;

namespace vcrm {

class Connection;
class DataSet;
class SqlDialect;
class SqlQuery;

// What a new company is compared by: the texts as typed in its card (no
// escaping: the checker binds them).
struct TCompanyCheckValues
{
    QString Name;
    QString EMail;
    QStringList Phones; // Phone1..Phone3; empty ones are skipped
};

// What a new contact is compared by, as typed in its card.
struct TContactCheckValues
{
    QString Name;
    QStringList EMails; // EMailAddress1, EMailAddress2
    QStringList Phones; // Phone1..Phone4
};

// Which criteria of a check take part (the "Confirmation" page of the
// general settings, unless a caller gives its own).
struct TCheckCriteria
{
    bool Name = false;
    bool EMail = false;
    bool Phone = false;
    static TCheckCriteria Companies(); // from the general settings
    static TCheckCriteria Contacts();
};

// The possible-duplicate check when a new company or contact is saved: the
// existing records that share its name (a substring, any case), e-mail or a
// phone (equal to one of the phone columns). Records the user may read are
// listed in full (AccessRights "1"); the others only with id and name
// (AccessRights "0", the other columns Null: the dialogs draw them as
// "no access"). The masked rows still tell the user that such a name exists.
//
// Every value is bound: names and company e-mails as a LIKE pattern with the
// dialect's ESCAPE, phones and contact e-mails by equality; the user's id of
// the rights condition too.
class TdmChecker : public QObject
{
    Q_OBJECT
public:
    // The answers of the duplicate dialogs (their modal results).
    enum Answer { AddAnyway = 1, ContinueEditing = 2, GoToExisting = 5 };

    // The connection is dmConnection's when none is given.
    explicit TdmChecker(QObject* parent = nullptr, Connection* connection = nullptr);
    ~TdmChecker() override;

    // Columns AccessRights, ID, Name, Phone1..Phone3, EmailAddress.
    SqlQuery& qrCheckCompany() const { return *m_qrCheckCompany; }
    // Columns AccessRights, ID, Name, IsWorker, CompanyName, DepartmentName,
    // EMailAddress1, EMailAddress2, Phone1..Phone4.
    SqlQuery& qrCheckContact() const { return *m_qrCheckContact; }

    // The statements of the checks for a user; empty when no criterion has
    // a value (nothing to compare).
    static TSQLBoundText CompanyCheckSQL(const TCompanyCheckValues& Values, const TCheckCriteria& Criteria,
                                         const SqlDialect& Dialect, qint64 UserId, bool IsAdmin);
    static TSQLBoundText ContactCheckSQL(const TContactCheckValues& Values, const TCheckCriteria& Criteria,
                                         const SqlDialect& Dialect, qint64 UserId, bool IsAdmin);

    // Closes the query, then opens it on the statement for the logged-in
    // user. False when no criterion applied: nothing ran and the query stays
    // closed. Errors of the statement pass on.
    bool FindCompanyDuplicates(const TCompanyCheckValues& Values, const TCheckCriteria& Criteria);
    bool FindContactDuplicates(const TContactCheckValues& Values, const TCheckCriteria& Criteria);

    // The whole check of a card being confirmed for a new record (criteria
    // from the general settings). True: nothing found, or the user chose to
    // add the record anyway; the card goes on saving. False: the card stays
    // open ("Continue editing", or the window closed), or, for "Go to ...",
    // the card was told to close with Cancel and the chosen record opens in
    // its section once the card has closed and its row was given up.
    // Card is the card's window; Edited its record's dataset.
    bool CheckCompanyDuplicates(QDialog& Card, DataSet* Edited, const TCompanyCheckValues& Values);
    bool CheckContactDuplicates(QDialog& Card, DataSet* Edited, const TContactCheckValues& Values);

    // Runs Action after Card has closed and Edited left its edit state (the
    // edit runner gives the new row up after the card's loop ended); a
    // pending action is dropped when the card is gone. Queued, never inside
    // the card's own handlers.
    static void RunWhenCardClosed(QDialog& Card, DataSet* Edited, std::function<void()> Action);

private:
    Connection& connection() const;
    bool open(SqlQuery& query, const TSQLBoundText& sql);
    int askCompany(QDialog& Card);
    int askContact(QDialog& Card);

    Connection* m_connection; // not owned; null: dmConnection's
    SqlQuery* m_qrCheckCompany; // child
    SqlQuery* m_qrCheckContact; // child
};

// The program's one instance (created at start-up).
extern TdmChecker* dmChecker;

} // namespace vcrm
