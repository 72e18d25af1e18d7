/*
 * Keeps the phone numbers of contacts and companies in two tables of the same shape, each number
 * both as typed and as bare digits. A Kind picks the table, link field and data set for one shared
 * set of methods. SavePhones passes numbers to WritePhone, which looks for a matching row with
 * FindPhoneID, opens the subject's rows with OpenPhones and changes or appends one; the
 * before-post handler then works out the digits and saves the record. MigratePhones sends the
 * numbered phone columns of the subject tables down the same path.
 */
#include "callcentre/TdmCallCenter.h"

#include "core/DataChain.h"
#include "core/TdmConnection.h"
#include "core/TdmModify.h"
#include "platform/data/AutoEdit.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/Params.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlDialect.h"
#include "platform/db/Transaction.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"

#include <QRegularExpression>

namespace vcrm {

TdmCallCenter* dmCallCenter = nullptr;

namespace {

// These arrays are indexed by Kind, contacts first and companies second, so an entry has to take
// the same position in each.
constexpr const char* kSubjectTables[] = {"cm_Contact", "cm_Company"};
constexpr const char* kPhoneTables[] = {"cm_ContactPhone", "cm_CompanyPhone"};
constexpr const char* kLinkFields[] = {"Contact_id", "Company_id"};
constexpr const char* kDeleteTexts[] = {"msgDeleteContactPhone", "msgDeleteCompanyPhone"};
constexpr const char* kMigrationTexts[] = {"Optimizing contacts phone numbers", "Optimizing companies phone numbers"};
constexpr int kLegacyPhones[] = {4, 3}; // Phone1.. of contacts, of companies

int checkedKind(int kind)
{
    // Runs before a Kind is used as an index, so an unknown one raises an error instead of reading
    // past an array.
    if (kind != TdmCallCenter::Contact && kind != TdmCallCenter::Company)
        throw Error(QStringLiteral("Unknown phone kind %1").arg(kind));
    return kind;
}

QString textOf(const QVariantMap& values, const char* name)
{
    const QVariant value = values.value(QString::fromLatin1(name));
    return value.isValid() && !value.isNull() ? value.toString() : QString();
}

} // namespace

TdmCallCenter::TdmCallCenter(QObject* parent, Connection* connection)
    : QObject(parent)
    , m_connection(connection)
{
    setObjectName(QStringLiteral("dmCallCenter"));
    setUpKind(Contact, m_queries[Contact], m_datasets[Contact]);
    setUpKind(Company, m_queries[Company], m_datasets[Company]);
}

TdmCallCenter::~TdmCallCenter()
{
    // The data sets and queries are child objects that QObject deletes later, so the closing
    // happens while both still exist.
    for (ClientDataSet* data : m_datasets)
        data->close();
}

QString TdmCallCenter::SubjectTable(int Kind)
{
    return QString::fromLatin1(kSubjectTables[checkedKind(Kind)]);
}

QString TdmCallCenter::PhoneTable(int Kind)
{
    return QString::fromLatin1(kPhoneTables[checkedKind(Kind)]);
}

QString TdmCallCenter::LinkField(int Kind)
{
    return QString::fromLatin1(kLinkFields[checkedKind(Kind)]);
}

ClientDataSet& TdmCallCenter::PhoneDataSet(int Kind)
{
    return *m_datasets[size_t(checkedKind(Kind))];
}

Connection& TdmCallCenter::connection() const
{
    // A connection given to the constructor wins over the shared one, which is looked up on each
    // call and may not exist yet.
    if (m_connection)
        return *m_connection;
    if (!dmConnection)
        throw Error(QStringLiteral("The database connection has not been created"));
    return dmConnection->ADOConnection();
}

void TdmCallCenter::setUpKind(int Kind, SqlQuery*& query, ClientDataSet*& data)
{
    const QString table = PhoneTable(Kind);
    query = new SqlQuery(this);
    query->setObjectName(Kind == Contact ? QStringLiteral("qrContactPhone") : QStringLiteral("qrCompanyPhone"));
    // both parameters are named ContactID; the type's name is shown only
    const QString link = table + u'.' + LinkField(Kind);
    // %2 is the qualified link field, cm_ContactPhone.Contact_id for a contact. The outer join
    // keeps phones that have no type.
    query->setSql(QStringLiteral("select %1.id, %1.Phone, %1.PhoneType_id,\r\n"
                                 "  %1.OptimizedPhone, %2, cm_PhoneType.Name as PhoneTypeName\r\n"
                                 "from %1\r\n"
                                 "left outer join cm_PhoneType on cm_PhoneType.id = %1.PhoneType_id\r\n"
                                 "where %2 = :ContactID")
                      .arg(table, link));
    data = new ClientDataSet(this);
    data->setObjectName(Kind == Contact ? QStringLiteral("cdContactPhone") : QStringLiteral("cdCompanyPhone"));
    data->setProvider(query);
    NoteWrittenTable(*data, table);
    // The digits are worked out from Phone on each post, so a different OptimizedPhone set by a
    // caller does not last. The table name is captured by value because the handler runs after
    // this method has ended.
    data->setBeforePost([table](DataSet& d) {
        Field& optimized = d.fieldByName(QStringLiteral("OptimizedPhone"));
        optimized.setValue(GetOptimizedPhone(d.fieldByName(QStringLiteral("Phone")).asString()));
        dmModify->SaveRecord(table, d);
    });
    data->setBeforeDelete([table, Kind](DataSet& d) {
        dmModify->DeleteRecord(table, d, TranslateText(QString::fromLatin1(kDeleteTexts[Kind])));
    });
}

void TdmCallCenter::markWrittenFields(int Kind)
{
    ClientDataSet& data = PhoneDataSet(Kind);
    for (const QString& name : {QStringLiteral("Phone"), QStringLiteral("PhoneType_id"), QStringLiteral("OptimizedPhone"),
                                LinkField(Kind)})
        data.fieldByName(name).setTag(kWrittenFieldTag);
}

QString TdmCallCenter::PhoneWithoutExtension(const QString& Phone)
{
    // The extension must follow a digit and run to the end of the text: "+7 (495) 123-45-67 ext.
    // 12" becomes "+7 (495) 123-45-67", while "x123" is left whole. A comma counts as well, so
    // "123-45-67, 89" loses the 89.
    static const QRegularExpression extension(
        QStringLiteral(R"((?<=\d)[\s.)-]*(?:доб|ext|x|#|,)\.?\s*\d[\d\s-]*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch found = extension.match(Phone);
    return found.hasMatch() ? Phone.left(found.capturedStart()).trimmed() : Phone;
}

QString TdmCallCenter::LookupDigits(const QString& Digits)
{
    // Ten digits leave out the country code: 74951234567 and 84951234567 both give 4951234567. A
    // shorter number is kept whole.
    return Digits.size() >= 10 ? Digits.right(10) : Digits;
}

QString TdmCallCenter::GetOptimizedPhone(const QString& Phone)
{
    QString digits;
    for (const QChar c : PhoneWithoutExtension(Phone)) {
        // Only ASCII digits count; QChar::isDigit would also let through the digits of other
        // scripts.
        if (c >= u'0' && c <= u'9')
            digits += c;
    }
    return digits;
}

bool TdmCallCenter::PhoneTypeExists(qint64 PhoneTypeID)
{
    SqlQuery query(&connection());
    query.setSql(QStringLiteral("select id from cm_PhoneType where id = :id"));
    query.paramByName(QStringLiteral("id")).setAsInteger(PhoneTypeID);
    query.open();
    return !query.isEmpty();
}

void TdmCallCenter::OpenPhones(int Kind, qint64 SubjectID)
{
    ClientDataSet& data = PhoneDataSet(Kind);
    SqlQuery& query = *m_queries[size_t(Kind)];
    // Controls are held while the rows are replaced and released in reverse order. The catch block
    // does the same before passing the error on, or they would stay disabled.
    data.disableControls();
    query.disableControls();
    try {
        data.close();
        query.close();
        // The connection is resolved again on each opening, and the query is moved to it only
        // while closed.
        if (query.connection() != &connection())
            query.setConnection(&connection());
        query.paramByName(QStringLiteral("ContactID")).setAsInteger(SubjectID);
        data.open();
        markWrittenFields(Kind);
    } catch (...) {
        query.enableControls();
        data.enableControls();
        throw;
    }
    query.enableControls();
    data.enableControls();
}

qint64 TdmCallCenter::FindPhoneID(int Kind, qint64 SubjectID, bool ByOptimized, const QString& Phone)
{
    const QString digits = ByOptimized ? Phone : GetOptimizedPhone(Phone);
    // Gives -1 for a number without digits, and for a ByOptimized text that is not pure digits
    // already.
    if (digits.isEmpty() || GetOptimizedPhone(digits) != digits)
        return -1;
    Connection& c = connection();
    SqlQuery query(&c);
    // an inner number (up to four digits) matches only itself; a longer one
    // also matches a stored number that ends with it (the caller's number
    // without the country or area code), the same number first
    const bool inner = digits.size() <= 4;
    const QString match = inner ? QStringLiteral("OptimizedPhone = :digits")
                                : QStringLiteral("(OptimizedPhone = :digits or OptimizedPhone like :ending)");
    // For 74951234567 the order puts that same number before 84951234567, which matches by its
    // ending only; among equals the lowest id wins.
    query.setSql(c.dialect().selectFirstRow(
        QStringLiteral("id"), QStringLiteral("from ") + PhoneTable(Kind) + QStringLiteral(" where ") + LinkField(Kind)
                                  + QStringLiteral(" = :subject and ") + match
                                  + QStringLiteral(" order by case when OptimizedPhone = :digits then 0 else 1 end, id")));
    query.paramByName(QStringLiteral("subject")).setAsInteger(SubjectID);
    for (int i = 0; i < 2; ++i) // the condition and the order
        query.paramByName(QStringLiteral("digits"), i).setAsString(digits);
    if (!inner)
        query.paramByName(QStringLiteral("ending")).setAsString(QLatin1Char('%') + LookupDigits(digits));
    query.open();
    return query.isEmpty() ? -1 : query.fieldByName(QStringLiteral("id")).asInteger();
}

bool TdmCallCenter::PrepareSubjectsByPhone(SqlQuery& query, int Kind, const QString& Phone) const
{
    // The query is only prepared here and the caller opens it. On false its text and parameters
    // are left as they were.
    const QString digits = GetOptimizedPhone(Phone);
    if (digits.isEmpty())
        return false;
    const QString subject = SubjectTable(Kind);
    const QString phones = PhoneTable(Kind);
    const bool inner = digits.size() <= 4;
    // distinct, because one subject can have several phones that match. The longer form needs no
    // separate test for equality, as the % in the pattern also stands for nothing.
    query.setSql(QStringLiteral("select distinct %1.id, %1.Name from %2 inner join %1 on %1.id = %2.%3 where ")
                     .arg(subject, phones, LinkField(Kind))
                 + phones + (inner ? QStringLiteral(".OptimizedPhone = :digits") : QStringLiteral(".OptimizedPhone like :ending"))
                 + QStringLiteral(" order by %1.Name").arg(subject));
    if (inner)
        query.paramByName(QStringLiteral("digits")).setAsString(digits);
    else
        query.paramByName(QStringLiteral("ending")).setAsString(QLatin1Char('%') + LookupDigits(digits));
    return true;
}

qint64 TdmCallCenter::WritePhone(int Kind, QVariantMap Values, bool SetType, bool ByOptimized)
{
    const QString link = LinkField(Kind);
    const qint64 subject = Values.value(link).toLongLong();
    const QString oldPhone = textOf(Values, "OldPhone");
    const QString phone = textOf(Values, "Phone");
    const QString optimized = textOf(Values, "OptimizedPhone");
    const QString key = ByOptimized ? optimized : phone;
    if (GetOptimizedPhone(key).isEmpty() || optimized.isEmpty())
        return -1; // a text without digits is never written
    const bool byOldNumber = !oldPhone.isEmpty();
    // A given OldPhone names the row to change and is reduced to digits first, whatever
    // ByOptimized says. With no match the id is -1 and a row is appended.
    const qint64 id = FindPhoneID(Kind, subject, ByOptimized && !byOldNumber, byOldNumber ? oldPhone : key);

    OpenPhones(Kind, subject);
    ClientDataSet& data = PhoneDataSet(Kind);
    if (id != -1) {
        // The row may be gone between the look-up and the opening of the list; an error is raised
        // then, rather than changing whichever row is current.
        if (!data.locate(QStringLiteral("id"), id))
            throw Error(TranslateText(QStringLiteral("Can't find specified phone for updating")));
        if (!SetType)
            Values.remove(QStringLiteral("PhoneType_id"));
        // found by its digits, the row keeps its own spelling of the number:
        // a shorter or differently written text never replaces it
        if (!byOldNumber)
            Values.remove(QStringLiteral("Phone"));
    }
    // When "+7 495 123-45-67" is stored and 4951234567 comes in without an OldPhone, the row keeps
    // its spelling, and the handler works out the digits from that again, over the ones set below.
    AutoEdit change(data, id == -1 ? AutoEdit::Start::Append : AutoEdit::Start::Edit);
    const auto type = Values.find(QStringLiteral("PhoneType_id"));
    // A type of 0 or less means none and is written as null.
    if (type != Values.end() && type->isValid() && !type->isNull() && !type->toString().isEmpty()
        && type->toLongLong() <= 0)
        *type = QVariant();
    // OldPhone has no field in the data set and is passed over; the link field in Values ties an
    // appended row to its subject.
    for (auto it = Values.cbegin(); it != Values.cend(); ++it) {
        if (Field* field = data.findField(it.key()))
            field->setValue(it.value());
    }
    change.post();
    return data.fieldByName(QStringLiteral("id")).asInteger();
}

bool TdmCallCenter::SavePhones(int Kind, qint64 SubjectID, const QStringList& Phones,
                               const QList<QVariant>& PhoneTypes, const QStringList& OldPhones)
{
    // A number without digits is skipped inside WritePhone and leaves any old row as it is.
    // PhoneTypes and OldPhones may be shorter than Phones: the type is then empty, and the row is
    // looked up by the new number.
    for (qsizetype i = 0; i < Phones.size(); ++i) {
        QVariantMap values;
        values.insert(LinkField(Kind), SubjectID);
        values.insert(QStringLiteral("Phone"), Phones.at(i));
        values.insert(QStringLiteral("PhoneType_id"), PhoneTypes.value(i));
        values.insert(QStringLiteral("OptimizedPhone"), GetOptimizedPhone(Phones.at(i)));
        if (i < OldPhones.size())
            values.insert(QStringLiteral("OldPhone"), OldPhones.at(i));
        WritePhone(Kind, values, true, false);
    }
    return true;
}

bool TdmCallCenter::MigratePhones(int Kind)
{
    const int phones = kLegacyPhones[checkedKind(Kind)];
    report(TranslateText(QString::fromLatin1(kMigrationTexts[Kind])), 0, 0);
    m_migrated[checkedKind(Kind)] = 0;
    bool result = true;
    try {
        Connection& c = connection();
        SqlQuery subjects(&c);
        subjects.setSql(QStringLiteral("select id from ") + SubjectTable(Kind) + QStringLiteral(" order by id"));
        subjects.open();
        QList<qint64> ids;
        for (subjects.first(); !subjects.eof(); subjects.next())
            ids.append(subjects.fieldByName(QStringLiteral("id")).asInteger());
        subjects.close();

        // Each record's numbers are read in the transaction that writes them,
        // its row held on a server: another user may change or delete the
        // record while the run goes through the others, and a number read at
        // the start would then be written over his change, or for a record
        // that is gone.
        QString columns = QStringLiteral("id");
        // For a contact the list runs from id, Phone1, PhoneType1_id up to Phone4, PhoneType4_id;
        // arg() fills both places of %1.
        for (int i = 1; i <= phones; ++i)
            columns += QStringLiteral(", Phone%1, PhoneType%1_id").arg(i);
        SqlQuery subject(&c);
        subject.setSql(QStringLiteral("select ") + columns + QStringLiteral(" from ") + SubjectTable(Kind)
                       + QStringLiteral(" where id = :id")
                       + (c.dialect().isServer() ? QStringLiteral(" for update") : QString()));
        int row = 0;
        for (const qint64 id : std::as_const(ids)) {
            report(TranslateText(QString::fromLatin1(kMigrationTexts[Kind])), int(ids.size()), ++row);
            // One transaction for each record, so an error later in the run leaves the records
            // already committed in place.
            Transaction transaction(c);
            subject.close();
            subject.paramByName(QStringLiteral("id")).setAsInteger(id);
            subject.open();
            if (subject.isEmpty())
                continue; // deleted meanwhile: its phones went with it
            ++m_migrated[checkedKind(Kind)];
            QStringList numbers;
            QList<QVariant> types;
            for (int i = 1; i <= phones; ++i) {
                numbers.append(subject.fieldByName(QStringLiteral("Phone%1").arg(i)).asString());
                types.append(subject.fieldByName(QStringLiteral("PhoneType%1_id").arg(i)).value());
            }
            subject.close();
            // SavePhones stands first so that it runs whatever result holds. A second run finds
            // the rows already written. Two numbers of one record such as 74951234567 and
            // 84951234567 end in a single row, which keeps the first spelling and takes the last
            // type.
            result = SavePhones(Kind, id, numbers, types, {}) && result;
            transaction.commit();
        }
    } catch (...) {
        // The closing report is sent on an error too, so the receiver is not left with a run in
        // progress.
        report(QString(), 0, 0);
        throw;
    }
    report(QString(), 0, 0);
    return result;
}

bool TdmCallCenter::OptimizePhoneNumbers()
{
    // Companies are started only once the contacts have returned true.
    return MigratePhones(Contact) && MigratePhones(Company);
}

void TdmCallCenter::report(const QString& text, int count, int position) const
{
    if (m_progress)
        m_progress(text, count, position);
}

} // namespace vcrm

#include "moc_TdmCallCenter.cpp"
