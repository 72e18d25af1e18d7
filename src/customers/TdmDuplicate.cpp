/*
 * Builds SQL that pairs contacts or companies alike in chosen ways, runs it and loads the pairs
 * into an in-memory dataset for a result window. Each criterion adds joins yielding id pairs; wrap
 * merges them and fetches the listed record (C1) with its partner's name and id (C2). The search
 * itself is done by TDuplicateSearch, and find copies its rows by position, so the column tables
 * and the select lists must keep the same order. Deleting a row in a result dataset deletes the
 * real record through dmModify, then clears the other rows that mention it.
 */
#include "customers/TdmDuplicate.h"

#include "core/MessageDlg.h"
#include "core/TdmConnection.h"
#include "core/TdmModify.h"
#include "core/services/IMainWindow.h"
#include "customers/TDuplicateSearch.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"

#include <QApplication>
#include <QScopeGuard>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <utility>

namespace vcrm {

TdmDuplicate* dmDuplicate = nullptr;

namespace {

// Dictionary codes that find hands to ShowDictionary to open the matching result window.
constexpr int kContactsWindow = 44;
constexpr int kCompaniesWindow = 45;

// One field of a result dataset; its place in the array is the place of its value in a found row.
struct Column
{
    const char* name;
    FieldType type;
    // Null leaves the field's display label unset here; other texts pass through TranslateText
    // once, when the module is constructed.
    const char* label;
};

// Same order as the select list in DuplicateContactsSql, because find fills fields by index: value
// 0 is DblName, value 4 is id. A column added to one must be added to the other at the same place.
// The names id and DblId are also looked up by wireDelete.
const Column kContactColumns[] = {
    {"DblName", FieldType::String, "Dubl"},
    {"DblId", FieldType::Integer, nullptr},
    {"EmailAddress1", FieldType::String, "E-mail"},
    {"EmailAddress2", FieldType::String, "E-mail2"},
    {"id", FieldType::Integer, nullptr},
    {"FullName", FieldType::String, nullptr},
    {"Phone1", FieldType::String, nullptr},
    {"Phone2", FieldType::String, nullptr},
    {"Phone3", FieldType::String, nullptr},
    {"Phone4", FieldType::String, nullptr},
    {"CountryName", FieldType::String, nullptr},
    {"CityName", FieldType::String, nullptr},
    {"PostCode", FieldType::String, nullptr},
    {"Address", FieldType::String, nullptr},
    {"City_id", FieldType::Integer, nullptr},
    {"Country_id", FieldType::Integer, nullptr},
};

// Same order as the select list in DuplicateCompaniesSql. Here id is value 3, not 4, since a
// company has a single e-mail column.
const Column kCompanyColumns[] = {
    {"DblName", FieldType::String, "Duplicate"},
    {"DblId", FieldType::Integer, nullptr},
    {"EmailAddress", FieldType::String, "E-mail"},
    {"id", FieldType::Integer, nullptr},
    {"Name", FieldType::String, nullptr},
    {"FullName", FieldType::String, nullptr},
    {"Phone1", FieldType::String, nullptr},
    {"Phone2", FieldType::String, nullptr},
    {"Phone3", FieldType::String, nullptr},
    {"CountryName", FieldType::String, nullptr},
    {"CityName", FieldType::String, nullptr},
    {"PostCode", FieldType::String, nullptr},
    {"Address", FieldType::String, nullptr},
    {"City_id", FieldType::Integer, nullptr},
    {"Country_id", FieldType::Integer, nullptr},
};

template <size_t N>
void declare(ClientDataSet& data, const Column (&columns)[N])
{
    for (const Column& c : columns) {
        Field& field = data.addField(FieldDef{QString::fromLatin1(c.name), c.type});
        if (c.label)
            field.setDisplayLabel(TranslateText(QString::fromLatin1(c.label)));
    }
}

// One likeness: the pairs (Id1, Id2) of different records of Table joined
// on On, the first record's side narrowed by Where.
QString pairs(const char* table, const QString& on, const QString& where = QString())
{
    // The test is <> rather than <, so when the condition is symmetric a pair comes out both ways:
    // records 5 and 9 give (5, 9) and (9, 5), and each is listed with the other as partner. Both
    // arguments go in with one arg call, so the text of On is not searched for place markers
    // again.
    return QStringLiteral("select C1.id as Id1, C2.id as Id2 from %1 C1 join %1 C2 on %2 and C2.id <> C1.id")
               .arg(QString::fromLatin1(table), on)
           + (where.isEmpty() ? QString() : QStringLiteral(" where ") + where);
}

// The phones: each of the first record's phones against each of the
// second's first three, one join per pair of columns so that the index of
// the second's column serves it. Empty and Null phones match nothing.
QStringList phonePairs(const char* table, int ownPhones)
{
    // Yields ownPhones times three joins: 12 for contacts with four phones, 9 for companies with
    // three.
    QStringList joins;
    for (int n = 1; n <= ownPhones; ++n)
        for (int m = 1; m <= 3; ++m)
            joins << pairs(table, QStringLiteral("C2.Phone%1 = C1.Phone%2").arg(m).arg(n),
                           QStringLiteral("C1.Phone%1 <> ''").arg(n));
    return joins;
}

// The addresses: equal address, city and country; a Null in any of them
// matches nothing.
QString addressPairs(const char* table)
{
    return pairs(table, QStringLiteral("C2.Address = C1.Address and C2.City_id = C1.City_id "
                                       "and C2.Country_id = C1.Country_id"));
}

// E-mail addresses compare as the mail indexes keep them (lower case, no
// surrounding blanks); blank ones match nothing.
QString mailPairs(const char* table, const char* own, const char* other)
{
    // The filter on C1 is enough to keep blanks out: an equal C2 address cannot be blank when the
    // C1 one is not. A Null address fails the comparison too.
    return pairs(table,
                 QStringLiteral("lower(trim(C2.%1)) = lower(trim(C1.%2))")
                     .arg(QString::fromLatin1(other), QString::fromLatin1(own)),
                 QStringLiteral("trim(C1.%1) <> ''").arg(QString::fromLatin1(own)));
}

// Turns the joins into the final statement. The plain UNION removes repeated pairs, so two records
// sharing a name and two phones still give one row. Joins must not be empty, or the derived table
// would have no select in it; the callers return early in that case.
QString wrap(const QString& select, const QStringList& joins, const char* table, const char* order)
{
    // City and country are outer joined so that a record without them stays in the list. C1 is the
    // listed record and C2 its partner, as in pairs.
    return select + QStringLiteral(" from (") + joins.join(QStringLiteral(" union ")) + QStringLiteral(") P")
           + QStringLiteral(" join %1 C1 on C1.id = P.Id1 join %1 C2 on C2.id = P.Id2").arg(QString::fromLatin1(table))
           + QStringLiteral(" left outer join cm_City on C1.City_id = cm_City.id"
                            " left outer join cm_Country on C1.Country_id = cm_Country.id")
           + QStringLiteral(" order by ") + QString::fromLatin1(order);
}

// A row deleted in a result window deletes its record through the record
// writer; the record's other rows (one per partner) and the rows naming it
// as the partner then leave the list too, without being written again.
void wireDelete(ClientDataSet& data, const char* table, const char* errorKey)
{
    // Shared by the two handlers of one dataset. Each call of wireDelete makes its own, so
    // contacts and companies do not affect each other.
    struct State
    {
        // Id of the record just deleted, carried from the before handler to the after handler; 0
        // when there is none.
        qint64 deleted = 0;
        // True while the after handler removes leftover rows; both handlers then return at once,
        // so these removals neither write to the database nor start the clean-up again.
        bool dropping = false;
    };
    auto state = std::make_shared<State>();
    data.setBeforeDelete([table, errorKey, state](DataSet& d) {
        if (state->dropping)
            return;
        if (!dmModify)
            throw Error(QStringLiteral("The search for double entries has no record writer"));
        // The id is read while the row still exists, but stored only after DeleteRecord has
        // returned. If that throws, no id is left behind for a later clean-up.
        const qint64 id = d.fieldByName(QStringLiteral("id")).asInteger();
        dmModify->DeleteRecord(QString::fromLatin1(table), d, TranslateText(QString::fromLatin1(errorKey)));
        state->deleted = id;
    });
    data.setAfterDelete([state](DataSet& d) {
        if (state->dropping || state->deleted <= 0)
            return;
        // Taking the id resets it to 0, so one deletion is cleaned up once.
        const qint64 gone = std::exchange(state->deleted, 0);
        const int position = d.recNo();
        state->dropping = true;
        d.disableControls();
        // Runs on an exception as well, so the handlers and the controls come back in any case. On
        // the normal path the controls are enabled after the cursor has been placed.
        const auto restore = qScopeGuard([&] {
            state->dropping = false;
            d.enableControls();
        });
        // These references follow the current row, so the loop reads new values from them after
        // each move.
        const Field& id = d.fieldByName(QStringLiteral("id"));
        const Field& partner = d.fieldByName(QStringLiteral("DblId"));
        d.first();
        // After a removal the cursor already stands on the following row, so next is called only
        // for rows that stay. Example: with record 1 deleted, the row with id 2 and DblId 1 goes,
        // while id 2 with DblId 3 stays.
        while (!d.eof()) {
            if (id.asInteger() == gone || partner.asInteger() == gone)
                d.deleteRecord();
            else
                d.next();
        }
        // The old position may lie past the end of the shortened list: position 6 with 4 rows left
        // becomes 4.
        if (!d.isEmpty())
            d.setRecNo(std::clamp(position, 1, d.recordCount()));
    });
}

} // namespace

TdmDuplicate::TdmDuplicate(QObject* parent)
    : QObject(parent)
    , m_cdDuplicate(new ClientDataSet(this))
    , m_cdDuplicateCompany(new ClientDataSet(this))
{
    setObjectName(QStringLiteral("dmDuplicate"));
    m_cdDuplicate->setObjectName(QStringLiteral("cdDuplicate"));
    m_cdDuplicateCompany->setObjectName(QStringLiteral("cdDuplicateCompany"));
    // The fields are declared before the delete handlers are wired, since those look up id and
    // DblId by name.
    declare(*m_cdDuplicate, kContactColumns);
    declare(*m_cdDuplicateCompany, kCompanyColumns);
    // a deleted row's record goes through the shared delete rules
    wireDelete(*m_cdDuplicate, "cm_Contact", "msgDeleteContact");
    wireDelete(*m_cdDuplicateCompany, "cm_Company", "msgDeleteCompany");
}

TdmDuplicate::~TdmDuplicate() = default;

// With all four criteria set this gives 1 name, 12 phone, 4 e-mail and 1 address join, 18 in all.
// With none set the result is empty, which find takes as nothing to search.
QString TdmDuplicate::DuplicateContactsSql(const TDuplicateCriteria& Criteria)
{
    QStringList joins;
    if (Criteria.Name)
        joins << pairs("cm_Contact", QStringLiteral("C2.Name = C1.Name"));
    if (Criteria.Phone)
        joins << phonePairs("cm_Contact", 4); // the second contact's fourth phone is not compared
    // Both addresses of one contact are compared with both of the other, so a match across the two
    // columns counts too.
    if (Criteria.EMail)
        for (const char* own : {"EMailAddress1", "EMailAddress2"})
            for (const char* other : {"EMailAddress1", "EMailAddress2"})
                joins << mailPairs("cm_Contact", own, other);
    if (Criteria.Address)
        joins << addressPairs("cm_Contact");
    if (joins.isEmpty())
        return QString();
    return wrap(QStringLiteral("select C2.Name as DblName, C2.id as DblId, C1.EMailAddress1 as EmailAddress1, "
                               "C1.EMailAddress2 as EmailAddress2, C1.id, C1.Name as FullName, C1.Phone1, C1.Phone2, "
                               "C1.Phone3, C1.Phone4, cm_Country.Name as CountryName, cm_City.Name as CityName, "
                               "C1.PostCode, C1.Address, C1.City_id, C1.Country_id"),
                joins, "cm_Contact", "C1.Name, C1.id, C2.Name, C2.id");
}

// Works like DuplicateContactsSql, but a company has one e-mail column and three phones: all
// criteria together give 12 joins.
QString TdmDuplicate::DuplicateCompaniesSql(const TDuplicateCriteria& Criteria)
{
    QStringList joins;
    if (Criteria.Name)
        joins << pairs("cm_Company", QStringLiteral("C2.Name = C1.Name"));
    if (Criteria.EMail)
        joins << mailPairs("cm_Company", "EMailAddress", "EMailAddress");
    if (Criteria.Phone)
        joins << phonePairs("cm_Company", 3);
    if (Criteria.Address)
        joins << addressPairs("cm_Company");
    if (joins.isEmpty())
        return QString();
    return wrap(QStringLiteral("select C2.Name as DblName, C2.id as DblId, C1.EMailAddress as EmailAddress, C1.id, C1.Name, "
                               "C1.FullName, C1.Phone1, C1.Phone2, C1.Phone3, cm_Country.Name as CountryName, "
                               "cm_City.Name as CityName, C1.PostCode, C1.Address, C1.City_id, C1.Country_id"),
                joins, "cm_Company", "C1.Name, C1.id, C2.Name, C2.id");
}

bool TdmDuplicate::FindDuplicateContacts(const TDuplicateCriteria& Criteria)
{
    return find(*m_cdDuplicate, DuplicateContactsSql(Criteria), kContactsWindow);
}

bool TdmDuplicate::FindDuplicateCompanies(const TDuplicateCriteria& Criteria)
{
    return find(*m_cdDuplicateCompany, DuplicateCompaniesSql(Criteria), kCompaniesWindow);
}

// Common path of both searches. False means no criterion was chosen or Run returned false; true
// means the search was completed, even if it found nothing.
bool TdmDuplicate::find(ClientDataSet& Data, const QString& Sql, int DictionaryCode)
{
    if (Sql.isEmpty())
        return false;
    if (!dmConnection)
        throw Error(QStringLiteral("The search for double entries has no database connection"));
    QWidget* parent = MainWindow() ? MainWindow()->Window() : QApplication::activeWindow();
    TDuplicateSearch search(dmConnection->ADOConnection().connectionString(), Sql);
    // Leaving here, before Data is touched, keeps the previous result intact.
    if (!search.Run(parent))
        return false;

    // the rows into the result dataset; nothing of them is written back
    Data.disableControls();
    // The earlier result is emptied first, so rows of two searches never mix.
    Data.close();
    Data.open();
    Data.emptyTable();
    for (const QVariantList& row : search.Rows()) {
        Data.append();
        // Copies by position, stopping at the shorter of row and field list.
        for (int c = 0; c < row.size() && c < Data.fieldCount(); ++c)
            Data.field(c).setValue(row.at(c));
        Data.post();
    }
    Data.first();
    Data.enableControls();

    if (Data.isEmpty()) {
        ShowMessageDlg(TranslateText(QStringLiteral("msgDoublesNotFound")), mtInformation, MsgButtons::OK, 0);
        return true;
    }
    ShowDictionary(DictionaryCode, nullptr, QString(), QString(), false, false, false, 0);
    return true;
}

} // namespace vcrm

#include "moc_TdmDuplicate.cpp"
