/*
 * Builds the query, dataset and writer chains for the configuration tables and answers typed
 * lookups of system parameters. The constructor sets up the chains and opens none of them; callers
 * open them through the accessors or through the methods here. Parameter reading takes two steps:
 * OpenSysInfo copies the matching rows into a snapshot, and the static lookups work on that copy
 * alone, without the database. The values of a custom dictionary hang on one query parameter,
 * which both selects the rows shown and stamps the rows saved. Scripts are read by a plain query
 * but stored through a writer chain built for the single call.
 */
#include "core/TdmAddInfo.h"

#include "core/ServiceRoutines.h"
#include "core/TdmConnection.h"
#include "platform/data/AutoEdit.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SqlQuery.h"
#include "platform/i18n/TranslateText.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlDialect.h"
#include "platform/util/DateTimeUtil.h"
#include "platform/util/Error.h"

#include <QRegularExpression>

namespace vcrm {

// Stays null until the program sets it: the constructor does not assign it and the destructor does
// not clear it.
TdmAddInfo* dmAddInfo = nullptr;

namespace {

// The display text of every parameter by its type, in the engine's own text
// conversions (the dialect writes the date as day.month.year).
QString sysInfoSql(const SqlDialect& dialect)
{
    // Types 2 and 5 share IntValue, so a boolean shows as its number. The WHERE clause lets in
    // types 1 to 5 only, which leaves type 4, the date, as the one case that reaches ELSE. A new
    // type needs both a WHEN branch and a place in the WHERE list.
    return QStringLiteral(
               "SELECT id, Group_id, Code, FieldDataType,\r\n"
               "  CASE WHEN FieldDataType = 1 THEN StringValue\r\n"
               "       WHEN FieldDataType IN (2, 5) THEN CAST(IntValue AS VARCHAR(250))\r\n"
               "       WHEN FieldDataType = 3 THEN CAST(FloatValue AS VARCHAR(250))\r\n"
               "       ELSE %1 END AS Value,\r\n"
               "  DateValue, IntValue, FloatValue, StringValue, Description\r\n"
               "FROM cm_SysInfo\r\n"
               "WHERE FieldDataType IN (1, 2, 3, 4, 5)")
        .arg(dialect.dayMonthYearText(QStringLiteral("DateValue")));
}

// Shared by both chains over cm_SysInfo, so that they write the same columns. The computed Value
// column is absent because the table has no such column to write.
const QStringList kSysInfoWritten = {QStringLiteral("Group_id"),    QStringLiteral("Code!"),
                                     QStringLiteral("FieldDataType"), QStringLiteral("StringValue"),
                                     QStringLiteral("IntValue"),    QStringLiteral("FloatValue"),
                                     QStringLiteral("DateValue"),   QStringLiteral("Description")};

} // namespace

// The chains are made first and wired to their writers afterwards, since the wiring needs each
// chain's client dataset. No connection is needed at this point.
TdmAddInfo::TdmAddInfo(QObject* parent)
    : QObject(parent)
    , m_qrExecScript(new SqlQuery(this))
{
    setObjectName(QStringLiteral("dmAddInfo"));
    m_addInfoType = MakeDataChain(this, QStringLiteral("AddInfoType"), AddInfoTypeListSQL());
    m_sysInfoGroup = MakeDataChain(this, QStringLiteral("SysInfoGroup"),
                                   QStringLiteral("SELECT *\r\nFROM cm_SysInfoGroup\r\nORDER BY cm_SysInfoGroup.Name"));
    // This text uses a default dialect only as a start; the hook below replaces it once the
    // provider has a connection to ask.
    m_sysInfo = MakeDataChain(this, QStringLiteral("SysInfo"), sysInfoSql(SqlDialect()));
    SetChainBeforeOpen(m_sysInfo, [](SqlQuery& provider) {
        // the display texts in the engine's own conversions
        const QString sql = sysInfoSql(provider.connection()->dialect());
        // An engine whose dialect gives the same text leaves the provider's query untouched.
        if (sql != provider.sql())
            provider.setSql(sql);
    });
    // Unlike the list above, this query does not filter on FieldDataType, so a row of an unknown
    // type can reach a snapshot; GetSysInfo then answers with the caller's default.
    m_actualSysInfo = MakeDataChain(this, QStringLiteral("ActualSysInfo"),
                                    QStringLiteral("SELECT id, Group_id, Code, FieldDataType, DateValue, IntValue, "
                                                   "FloatValue, StringValue, Description\r\n"
                                                   "FROM cm_SysInfo"),
                                    false);
    m_interest = MakeDataChain(this, QStringLiteral("Interest"),
                               QStringLiteral("SELECT *\r\nFROM cm_Interest\r\nORDER BY Name"));
    m_interestType = MakeDataChain(this, QStringLiteral("InterestType"),
                                   QStringLiteral("SELECT *\r\nFROM cm_InterestType\r\nORDER BY Name"));
    m_loyaltyType = MakeDataChain(this, QStringLiteral("LoyaltyType"),
                                  QStringLiteral("SELECT *\r\nFROM cm_LoyaltyType\r\nORDER BY Name"));
    m_customDictionary = MakeDataChain(this, QStringLiteral("CustomDictionary"),
                                       QStringLiteral("SELECT *\r\nFROM cm_CustomDictionary\r\nORDER BY Name"));
    m_dictValue = MakeDataChain(this, QStringLiteral("DictValue"),
                                QStringLiteral("SELECT id, DictionaryValue, CustomDictionary_id\r\n"
                                               "FROM cm_CustomDictionaryValue\r\n"
                                               "WHERE CustomDictionary_id = :CustomDictionary_id\r\n"
                                               "ORDER BY DictionaryValue"));
    m_qrExecScript->setObjectName(QStringLiteral("qrExecScript"));
    m_qrExecScript->setSql(QStringLiteral("SELECT *\r\nFROM cm_EditFormScript\r\nWHERE Code = :Code"));

    // The display text of a parameter is written by its editor, the values by the writer.
    WireRecordWriter(*m_addInfoType.cd, QStringLiteral("cm_AddInfoType"),
                     {QStringLiteral("SystemDictionary"), QStringLiteral("XPos"), QStringLiteral("YPos"),
                      QStringLiteral("Name!100"), QStringLiteral("Code:50"), QStringLiteral("DataType"),
                      QStringLiteral("IsDefault"), QStringLiteral("FieldDataType"),
                      QStringLiteral("CustomDictionary_id")},
                     QStringLiteral("msgDeleteAddInfoType"));
    WireRecordWriter(*m_sysInfoGroup.cd, QStringLiteral("cm_SysInfoGroup"),
                     {QStringLiteral("Name"), QStringLiteral("IsRoot"), QStringLiteral("Parent_id"),
                      QStringLiteral("Description")},
                     QStringLiteral("msgDeleteGroup"));
    // A new parameter belongs to the group selected in the dictionary's tree.
    for (const DataChain* chain : {&m_sysInfo, &m_actualSysInfo}) {
        WireRecordWriter(*chain->cd, QStringLiteral("cm_SysInfo"), kSysInfoWritten, QStringLiteral("msgDeleteSysInfo"));
        chain->cd->setOnNewRecord([this](DataSet& d) {
            // The group is looked up when the record is created, not when the handler is wired.
            // With the group list closed or empty, Group_id is left unset here.
            ClientDataSet& groups = *m_sysInfoGroup.cd;
            if (groups.isActive() && !groups.isEmpty())
                d.fieldByName(QStringLiteral("Group_id")).setValue(groups.fieldByName(QStringLiteral("id")).value());
        });
    }
    WireRecordWriter(*m_interest.cd, QStringLiteral("cm_Interest"), {QStringLiteral("Name")},
                     QStringLiteral("msgDeleteRecord"));
    WireRecordWriter(*m_interestType.cd, QStringLiteral("cm_InterestType"), {QStringLiteral("Name")},
                     QStringLiteral("msgDeleteRecord"));
    WireRecordWriter(*m_loyaltyType.cd, QStringLiteral("cm_LoyaltyType"),
                     {QStringLiteral("Name!100"), QStringLiteral("Description")}, QStringLiteral("msgDeleteRecord"));
    WireRecordWriter(*m_customDictionary.cd, QStringLiteral("cm_CustomDictionary"),
                     {QStringLiteral("Name"), QStringLiteral("Description")},
                     QStringLiteral("msgDeleteCustomDictionary"));
    WriterHooks values;
    // The dictionary id comes from the parameter the rows were opened with, not from the editor: a
    // value added while dictionary 7 is open is saved with CustomDictionary_id 7.
    values.BeforeSave = [this](DataSet& d) {
        d.fieldByName(QStringLiteral("CustomDictionary_id"))
            .setValue(m_dictValue.qr->paramByName(QStringLiteral("CustomDictionary_id")).value());
    };
    WireRecordWriter(*m_dictValue.cd, QStringLiteral("cm_CustomDictionaryValue"),
                     {QStringLiteral("DictionaryValue:200"), QStringLiteral("CustomDictionary_id")},
                     QStringLiteral("msgDeleteCustomDictionaryValue"), values);
}

TdmAddInfo::~TdmAddInfo() = default;

TSysInfoSnapshot TdmAddInfo::OpenSysInfo(const QString& CodeMask)
{
    // The mask is a LIKE pattern ("%" any text, "_" one character, letters in
    // either case), matched here rather than by the engine: the table is
    // small, and engines differ in how LIKE treats case.
    QString pattern;
    // Translates the mask one character at a time: "Mail_%" becomes "Mail", then ".", then ".*".
    // Other characters are escaped, so a dot in a code matches only a dot. A backslash is literal
    // too, so a mask cannot ask for a literal "%" or "_".
    for (const QChar c : CodeMask)
        pattern += c == u'%' ? QStringLiteral(".*") : c == u'_' ? QStringLiteral(".")
                                                                : QRegularExpression::escape(QString(c));
    // Anchoring makes the mask cover the whole code: "Mail" does not match "MailHost", while
    // "mail%" does. The later lookup in the snapshot still needs the exact spelling "MailHost".
    const QRegularExpression mask(QRegularExpression::anchoredPattern(pattern),
                                  QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    ClientDataSet& cd = *m_actualSysInfo.cd;
    cd.close();
    // The mask is captured by value because the dataset stays open with this predicate after the
    // method has returned.
    cd.setFilterPredicate([mask](const DataSet& d) {
        return mask.match(d.fieldByName(QStringLiteral("Code")).asString()).hasMatch();
    });
    cd.setFiltered(true);
    cd.open();
    TSysInfoSnapshot snapshot;
    // Set even when no code matches the mask: an empty snapshot with Valid true means that the
    // read took place and found nothing.
    snapshot.Valid = true;
    // The column positions are looked up once, before the loop, which then reads by row and column
    // number without moving the dataset's current row.
    const int code = cd.fieldByName(QStringLiteral("Code")).index();
    const int type = cd.fieldByName(QStringLiteral("FieldDataType")).index();
    const int str = cd.fieldByName(QStringLiteral("StringValue")).index();
    const int integer = cd.fieldByName(QStringLiteral("IntValue")).index();
    const int real = cd.fieldByName(QStringLiteral("FloatValue")).index();
    const int date = cd.fieldByName(QStringLiteral("DateValue")).index();
    for (int row = 0; row < cd.recordCount(); ++row) {
        TSysInfoRow r;
        // A NULL type becomes 0, which is none of the known types, so GetSysInfo falls back to the
        // default for that row.
        r.FieldDataType = cd.storedValue(row, type).toInt();
        r.StringValue = cd.storedValue(row, str);
        r.IntValue = cd.storedValue(row, integer);
        r.FloatValue = cd.storedValue(row, real);
        r.DateValue = cd.storedValue(row, date);
        // the code is unique; should a database hold it twice, the first row counts
        snapshot.Rows.insert(cd.storedValue(row, code).toString(), r);
    }
    return snapshot;
}

QVariant TdmAddInfo::GetSysInfo(const TSysInfoSnapshot& Params, const QString& Code, const QVariant& Default)
{
    const auto it = Params.Rows.constFind(Code);
    if (it == Params.Rows.cend())
        return Default;
    const TSysInfoRow& r = *it;
    // Tells an empty column from a stored value. Default is not used for an empty column: an
    // integer parameter holding NULL gives 0 even when the caller passed 5.
    const auto present = [](const QVariant& v) { return v.isValid() && !v.isNull(); };
    switch (r.FieldDataType) {
    case sitString:
        return present(r.StringValue) ? r.StringValue.toString() : QString();
    // A boolean comes back as an int, not as a bool; GetSysInfoFlag relies on this when it
    // compares with 1.
    case sitInteger:
    case sitBoolean:
        return present(r.IntValue) ? r.IntValue.toInt() : 0;
    case sitFloat:
        return present(r.FloatValue) ? r.FloatValue.toDouble() : 0.0;
    case sitDate:
        return present(r.DateValue) ? variantToDateTime(r.DateValue) : daysToDateTime(0);
    default:
        return Default;
    }
}

bool TdmAddInfo::GetSysInfoFlag(const TSysInfoSnapshot& Params, const QString& Code, bool Default)
{
    // The default travels as 1 or 0 so that a missing code passes through the same test as a
    // stored value. A stored 2, an empty integer or a text such as "yes" gives false, even when
    // Default is true.
    const QVariant value = GetSysInfo(Params, Code, Default ? 1 : 0);
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok && number == 1;
}

void TdmAddInfo::OpenDictionaryValues(int DictionaryId)
{
    Param& param = m_dictValue.qr->paramByName(QStringLiteral("CustomDictionary_id"));
    // The validity test matters for id 0: a parameter never set would also convert to 0 and be
    // taken for a dictionary already open.
    if (m_dictValue.cd->isActive() && param.value().isValid() && param.value().toInt() == DictionaryId)
        return;
    // The dataset is closed before the parameter changes, because the save hook reads the same
    // parameter: rows of the old dictionary still open would otherwise be saved under the new id.
    m_dictValue.cd->close();
    param.setAsInteger(DictionaryId);
    m_dictValue.cd->open();
}

void TdmAddInfo::MoveSysInfoToGroup(qint64 ItemId, qint64 GroupId)
{
    ClientDataSet& list = *m_sysInfo.cd;
    if (!list.isActive())
        list.open();
    // This comes before locate because locate changes the current row, and the edit below applies
    // to whichever row is current.
    list.checkBrowseMode();
    if (!list.locate(QStringLiteral("id"), ItemId))
        throw Error(QStringLiteral("The system parameter %1 is not in the list").arg(ItemId));
    // Only this list is changed. The ActualSysInfo dataset is not reopened here.
    AutoEdit change(list);
    list.fieldByName(QStringLiteral("Group_id")).setAsInteger(GroupId);
    change.post();
}

QString TdmAddInfo::GetScriptBody(const QString& Code)
{
    if (!dmConnection)
        throw Error(QStringLiteral("No database connection for qrExecScript"));
    m_qrExecScript->close();
    // The constructor gives this query no connection, so it is set on each call, while the query
    // is closed.
    m_qrExecScript->setConnection(&dmConnection->ADOConnection());
    m_qrExecScript->paramByName(QStringLiteral("Code")).setAsString(Code);
    m_qrExecScript->open();
    // The text is copied out before the query closes. A missing row and a row with an empty body
    // both give an empty string, so callers cannot tell them apart.
    const QString body =
        m_qrExecScript->isEmpty() ? QString() : m_qrExecScript->fieldByName(QStringLiteral("ScriptBody")).asString();
    m_qrExecScript->close();
    return body;
}

void TdmAddInfo::SaveScriptBody(const QString& Code, const QString& Text)
{
    // A local owner limits the chain to this call, also when a step below throws.
    QObject owner;
    const DataChain chain = MakeDataChain(&owner, QStringLiteral("EditFormScript"),
                                          QStringLiteral("SELECT id, Code, ScriptBody FROM cm_EditFormScript "
                                                         "WHERE Code = :Code"),
                                          false);
    SetChainBeforeOpen(chain, [Code](SqlQuery& provider) { provider.paramByName(QStringLiteral("Code")).setAsString(Code); });
    WriterHooks hooks;
    // checked where the row is written, whoever asks for the write
    hooks.BeforeSave = [](DataSet&) {
        // The flag is read when the hook runs, not when it is wired, so the user's rights at the
        // moment of writing decide.
        if (!CurrentUserIsAdmin)
            throw Error(TranslateText(QStringLiteral("Only an administrator may change scripts.")));
    };
    WireRecordWriter(*chain.cd, QStringLiteral("cm_EditFormScript"),
                     {QStringLiteral("Code!100"), QStringLiteral("ScriptBody")}, QString(), hooks);
    chain.cd->open();
    // The open was limited to this Code, so an empty result means that no script is stored yet.
    // Only the insert sets Code; an update leaves it as it stands and replaces the body.
    if (chain.cd->isEmpty()) {
        chain.cd->append();
        chain.cd->fieldByName(QStringLiteral("Code")).setAsString(Code);
    } else {
        chain.cd->edit();
    }
    chain.cd->fieldByName(QStringLiteral("ScriptBody")).setAsString(Text);
    chain.cd->post();
}

} // namespace vcrm

#include "moc_TdmAddInfo.cpp"
