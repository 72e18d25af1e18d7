/*
 * Looks for existing companies or contacts that resemble the one on an edit card and asks the user
 * what to do. The SQL builders turn the card's values and the enabled criteria into one statement,
 * open runs it in the query kept for that kind, and the ask methods show the rows in a dialog
 * owned by the card. takeAnswer turns the choice into true or false for the caller. For "go to" it
 * also closes the card and leaves the opening of the section to a timer that waits until card and
 * row are released.
 */
#include "customers/TdmChecker.h"

#include "core/ServiceRoutines.h"
#include "core/TdmConnection.h"
#include "core/services/IMainWindow.h"
#include "core/SectionOpeners.h"
#include "core/sql/TSQLRightsCondition.h"
#include "controls/ControlTypes.h"
#include "forms/TfrmEditTemplate.h"
#include "customers/TdictCheckCompany.h"
#include "customers/TdictCheckContact.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlDialect.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace vcrm {

TdmChecker* dmChecker = nullptr;

namespace {

bool filled(const QString& text)
{
    // Text of blanks alone counts as empty, otherwise it would become a criterion of its own. The
    // callers still bind the text untrimmed.
    return !text.trimmed().isEmpty();
}

QStringList filledOnly(const QStringList& texts)
{
    QStringList result;
    for (const QString& t : texts)
        if (filled(t) && !result.contains(t))
            result << t;
    return result;
}

// "(c1 = :p OR c2 = :p ...)" for every value, each value bound once.
QString equalToAny(const QStringList& columns, const QStringList& values, const QString& prefix,
                   TSQLParamList& params)
{
    // For three phone columns and two values this gives six alternatives but only two parameters,
    // CheckPhone1 and CheckPhone2, each used three times. Callers pass a non-empty list, as no
    // values would leave an empty pair of brackets.
    QStringList alternatives;
    for (int i = 0; i < values.size(); ++i) {
        const QString param = prefix + QString::number(i + 1);
        params.append(TSQLParamList::value_type(param, values[i]));
        for (const QString& column : columns)
            alternatives << QStringLiteral("%1 = :%2").arg(column, param);
    }
    return u'(' + alternatives.join(QStringLiteral(" OR ")) + u')';
}

// The readable half with the criteria and the user's read rights, then the
// masked half of the records he may not read.
TSQLBoundText withRights(const QString& readable, const QString& masked, const QStringList& criteria,
                         TSQLParamList params, const QString& subject, const QString& rightsTable, qint64 userId,
                         bool isAdmin)
{
    TSQLBoundText result;
    // No criteria gives an empty statement, which open takes as nothing to search. Without this
    // check the WHERE would have an empty condition.
    if (criteria.isEmpty())
        return result;
    const QString where = QStringLiteral(" WHERE (") + criteria.join(QStringLiteral(" OR ")) + QStringLiteral(") ");
    const TSQLBoundText rights = RightsCondition(subject, rightsTable, userId, isAdmin);
    // No rights condition means that the user may read everything, so the masked half is not
    // needed.
    if (rights.IsEmpty()) {
        result.Text = readable + where;
    } else {
        // A record falls into one half or the other by the same condition, plain and negated. The
        // rights text is used without brackets, so it has to be a single predicate or bring its
        // own, or NOT would apply to its first part alone.
        result.Text = readable + where + QStringLiteral(" AND ") + rights.Text + QStringLiteral(" UNION ") + masked
                      + where + QStringLiteral(" AND NOT ") + rights.Text;
        // The rights text stands twice in the statement but its values are added once, as
        // parameters go by name.
        AppendSQLParams(params, rights.Params);
    }
    result.Params = params;
    return result;
}

} // namespace

TCheckCriteria TCheckCriteria::Companies()
{
    // The values fill the fields by position, so their order must follow the struct: name, e-mail,
    // phone.
    return {DuplicateCheckOption(TDuplicateCheck::CompanyName), DuplicateCheckOption(TDuplicateCheck::CompanyEmail),
            DuplicateCheckOption(TDuplicateCheck::CompanyPhone)};
}

TCheckCriteria TCheckCriteria::Contacts()
{
    return {DuplicateCheckOption(TDuplicateCheck::ContactName), DuplicateCheckOption(TDuplicateCheck::ContactEmail),
            DuplicateCheckOption(TDuplicateCheck::ContactPhone)};
}

TdmChecker::TdmChecker(QObject* parent, Connection* connection)
    : QObject(parent)
    , m_connection(connection)
    , m_qrCheckCompany(new SqlQuery(this))
    , m_qrCheckContact(new SqlQuery(this))
{
    setObjectName(QStringLiteral("dmChecker"));
    m_qrCheckCompany->setObjectName(QStringLiteral("qrCheckCompany"));
    m_qrCheckContact->setObjectName(QStringLiteral("qrCheckContact"));
}

TdmChecker::~TdmChecker() = default;

Connection& TdmChecker::connection() const
{
    // A connection given to the constructor takes precedence; otherwise dmConnection must exist by
    // the time of the call.
    return m_connection ? *m_connection : dmConnection->ADOConnection();
}

// The criteria are joined by OR later, so one match is enough to list a company. Name and e-mail
// match anywhere in the column: the name "Nord" also finds "Nordwind". Phones must be equal, but
// any typed phone may match any of the three phone columns.
TSQLBoundText TdmChecker::CompanyCheckSQL(const TCompanyCheckValues& Values, const TCheckCriteria& Criteria,
                                          const SqlDialect& Dialect, qint64 UserId, bool IsAdmin)
{
    QStringList criteria;
    TSQLParamList params;
    if (Criteria.Name && filled(Values.Name)) {
        criteria << Dialect.like(QStringLiteral("cm_Company.Name"), QStringLiteral(":CheckName"));
        params.append(TSQLParamList::value_type(QStringLiteral("CheckName"), u'%' + EscapeLikePattern(Values.Name) + u'%'));
    }
    if (Criteria.EMail && filled(Values.EMail)) {
        criteria << Dialect.like(QStringLiteral("cm_Company.EMailAddress"), QStringLiteral(":CheckEMail"));
        params.append(TSQLParamList::value_type(QStringLiteral("CheckEMail"), u'%' + EscapeLikePattern(Values.EMail) + u'%'));
    }
    const QStringList phones = filledOnly(Values.Phones);
    if (Criteria.Phone && !phones.isEmpty())
        criteria << equalToAny({QStringLiteral("cm_Company.Phone1"), QStringLiteral("cm_Company.Phone2"),
                                QStringLiteral("cm_Company.Phone3")},
                               phones, QStringLiteral("CheckPhone"), params);
    // The first half of a UNION names the result's columns. The dialog looks for AccessRights, ID
    // and the others under these names.
    const QString readable = QStringLiteral(
        "SELECT DISTINCT '1' AS AccessRights, cm_Company.ID, cm_Company.Name, cm_Company.Phone1, cm_Company.Phone2, "
        "cm_Company.Phone3, cm_Company.EMailAddress AS EmailAddress FROM cm_Company");
    // the columns of a record the user may not read stay empty: the dialog
    // writes "no access" in them
    const QString masked = QStringLiteral(
        "SELECT DISTINCT '0' AS AccessRights, cm_Company.ID, cm_Company.Name, NULL, NULL, NULL, NULL "
        "FROM cm_Company");
    return withRights(readable, masked, criteria, params, QStringLiteral("cm_Company.id"),
                      QStringLiteral("cm_admCompanyRight"), UserId, IsAdmin);
}

// Differs from the company check in the e-mail: a contact has two, and they are compared for
// equality with both columns instead of by a pattern.
TSQLBoundText TdmChecker::ContactCheckSQL(const TContactCheckValues& Values, const TCheckCriteria& Criteria,
                                          const SqlDialect& Dialect, qint64 UserId, bool IsAdmin)
{
    QStringList criteria;
    TSQLParamList params;
    if (Criteria.Name && filled(Values.Name)) {
        criteria << Dialect.like(QStringLiteral("cm_Contact.Name"), QStringLiteral(":CheckName"));
        params.append(TSQLParamList::value_type(QStringLiteral("CheckName"), u'%' + EscapeLikePattern(Values.Name) + u'%'));
    }
    const QStringList emails = filledOnly(Values.EMails);
    if (Criteria.EMail && !emails.isEmpty())
        criteria << equalToAny({QStringLiteral("cm_Contact.EMailAddress1"), QStringLiteral("cm_Contact.EMailAddress2")},
                               emails, QStringLiteral("CheckEMail"), params);
    const QStringList phones = filledOnly(Values.Phones);
    if (Criteria.Phone && !phones.isEmpty())
        criteria << equalToAny({QStringLiteral("cm_Contact.Phone1"), QStringLiteral("cm_Contact.Phone2"),
                                QStringLiteral("cm_Contact.Phone3"), QStringLiteral("cm_Contact.Phone4")},
                               phones, QStringLiteral("CheckPhone"), params);
    // Outer joins keep contacts that have no company or department; an inner join would drop them
    // from the check.
    const QString from = QStringLiteral(
        " FROM (cm_Contact LEFT OUTER JOIN cm_Company ON cm_Contact.Company_id = cm_Company.ID)"
        " LEFT OUTER JOIN cm_Department ON cm_Contact.Department_id = cm_Department.ID");
    const QString readable = QStringLiteral(
        "SELECT DISTINCT '1' AS AccessRights, cm_Contact.ID, cm_Contact.Name AS Name, cm_Contact.IsWorker, "
        "cm_Company.Name AS CompanyName, cm_Department.Name AS DepartmentName, cm_Contact.EMailAddress1, "
        "cm_Contact.EMailAddress2, cm_Contact.Phone1, cm_Contact.Phone2, cm_Contact.Phone3, cm_Contact.Phone4")
        + from;
    // Name and IsWorker are given for unreadable contacts too, so the dialog can still tell
    // employees. Eight NULLs stand for company, department, two e-mails and four phones.
    const QString masked = QStringLiteral(
        "SELECT DISTINCT '0' AS AccessRights, cm_Contact.ID, cm_Contact.Name AS Name, cm_Contact.IsWorker, "
        "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL")
        + from;
    return withRights(readable, masked, criteria, params, QStringLiteral("cm_Contact.id"),
                      QStringLiteral("cm_admContactRight"), UserId, IsAdmin);
}

bool TdmChecker::open(SqlQuery& query, const TSQLBoundText& sql)
{
    // Closing first means that an empty statement leaves no rows of the previous check behind.
    query.close();
    if (sql.IsEmpty())
        return false;
    query.setConnection(&connection());
    query.setSql(sql.Text);
    // Binding follows setSql, as the parameters belong to the statement just set.
    BindSQLParams(query, sql.Params);
    query.open();
    return true;
}

// False means that there was nothing to search by, not that nothing was found; the caller still
// has to test the query for rows.
bool TdmChecker::FindCompanyDuplicates(const TCompanyCheckValues& Values, const TCheckCriteria& Criteria)
{
    return open(*m_qrCheckCompany,
                CompanyCheckSQL(Values, Criteria, connection().dialect(), CurrentUserID, CurrentUserIsAdmin));
}

bool TdmChecker::FindContactDuplicates(const TContactCheckValues& Values, const TCheckCriteria& Criteria)
{
    return open(*m_qrCheckContact,
                ContactCheckSQL(Values, Criteria, connection().dialect(), CurrentUserID, CurrentUserIsAdmin));
}

int TdmChecker::askCompany(QDialog& Card)
{
    // A card checked several times reuses its dialog instead of gathering a new one with each
    // attempt. The card is the parent and deletes it.
    auto* dialog = Card.findChild<TdictCheckCompany*>(QString(), Qt::FindDirectChildrenOnly);
    if (!dialog)
        dialog = new TdictCheckCompany(&Card);
    dialog->SetMainDataSet(m_qrCheckCompany);
    return dialog->ShowModal();
}

int TdmChecker::askContact(QDialog& Card)
{
    auto* dialog = Card.findChild<TdictCheckContact*>(QString(), Qt::FindDirectChildrenOnly);
    if (!dialog)
        dialog = new TdictCheckContact(&Card);
    dialog->SetMainDataSet(m_qrCheckContact);
    return dialog->ShowModal();
}

namespace {

// The answer of a check dialog for the card; for "go to", the id of the
// chosen row, read before anything closes the query.
bool takeAnswer(int answer, SqlQuery& query, QDialog& Card, DataSet* Edited, const QString& button)
{
    // True tells the caller that no duplicate stands in the way. Continuing to edit, closing the
    // dialog and "go to" all give false.
    if (answer == TdmChecker::AddAnyway)
        return true;
    if (answer == TdmChecker::GoToExisting && query.isActive() && !query.isEmpty()) {
        TSectionRequest request;
        // The id is copied into the request and the request into the lambda, because the action
        // runs later, when the query may hold other rows.
        request.id = query.fieldByName(QStringLiteral("ID")).asInteger();
        // the card closes with Cancel once its OK handler returned
        if (auto* card = qobject_cast<TfrmEditTemplate*>(&Card))
            card->SetModalResult(ModalResult::mrCancel);
        else
            Card.reject();
        TdmChecker::RunWhenCardClosed(Card, Edited, [button, request] {
            if (IMainWindow* window = MainWindow())
                window->OpenSection(button, request);
        });
    }
    return false;
}

} // namespace

bool TdmChecker::CheckCompanyDuplicates(QDialog& Card, DataSet* Edited, const TCompanyCheckValues& Values)
{
    // Nothing to search by and nothing found both count as no duplicates, and no dialog appears.
    if (!FindCompanyDuplicates(Values, TCheckCriteria::Companies()) || m_qrCheckCompany->isEmpty())
        return true;
    return takeAnswer(askCompany(Card), *m_qrCheckCompany, Card, Edited, QStringLiteral("bCompany"));
}

bool TdmChecker::CheckContactDuplicates(QDialog& Card, DataSet* Edited, const TContactCheckValues& Values)
{
    if (!FindContactDuplicates(Values, TCheckCriteria::Contacts()) || m_qrCheckContact->isEmpty())
        return true;
    return takeAnswer(askContact(Card), *m_qrCheckContact, Card, Edited, QStringLiteral("bContact"));
}

namespace {

struct PendingAfterCard
{
    // QPointer turns null when its object is destroyed, so a deleted card or data set counts as
    // closed instead of leaving a dangling pointer.
    QPointer<QDialog> card;
    QPointer<DataSet> edited;
    std::function<void()> action;
    int tries = 0;
};

void pollCard(const std::shared_ptr<PendingAfterCard>& pending)
{
    // polled, not run from the card's own signals: the edit runner gives the
    // row up only after the card's modal loop has returned
    constexpr int kIntervalMs = 20;
    constexpr int kGiveUpTries = 1500; // half a minute
    // Both must be over: a card that is hidden while its row is still being edited keeps the
    // action waiting.
    const bool cardOpen = pending->card && pending->card->isVisible();
    const bool rowOpen = pending->edited && pending->edited->isEditing();
    if (!cardOpen && !rowOpen) {
        pending->action();
        return;
    }
    // After the last try the action is dropped without a message. The 1500 waits of 20 ms make 30
    // seconds, or more if the event loop is busy.
    if (++pending->tries > kGiveUpTries)
        return;
    // The lambda's copy of the shared pointer keeps the state alive between polls; once no further
    // poll is set, it is freed.
    QTimer::singleShot(kIntervalMs, [pending] { pollCard(pending); });
}

} // namespace

void TdmChecker::RunWhenCardClosed(QDialog& Card, DataSet* Edited, std::function<void()> Action)
{
    // Edited may be null, in which case only the card is waited for.
    auto pending = std::make_shared<PendingAfterCard>(PendingAfterCard{&Card, Edited, std::move(Action), 0});
    // Even the first poll goes through the event loop, so the action never runs inside the caller,
    // which is still in the card's own handler.
    QTimer::singleShot(0, [pending] { pollCard(pending); });
}

} // namespace vcrm

#include "moc_TdmChecker.cpp"
