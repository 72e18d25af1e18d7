/*
 * Holds the definition of one section filter and moves it between a dataset row, an ini file and
 * the filter builder. The central piece is FilterString, a condition with a marker in it that is
 * replaced by the comparison the user builds. Filters of the lookup types also offer a list of
 * values, whose dataset is opened at first use and then kept. ToFilterField hands the builder
 * callbacks, one of which reads that dataset through this object, so the filter must outlive the
 * field. The connection used by the group code is supplied here too.
 */
#include "framework/groups/TSectionFilter.h"

#include "core/SectionsRoutines.h"
#include "core/ServiceRoutines.h"
#include "core/SystemDictionaries.h"
#include "core/TdmConnection.h"
#include "framework/groups/SectionConnection.h"
#include "framework/groups/TfrmSectionFilterEdit.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SqlQuery.h"
#include "platform/i18n/TranslateText.h"
#include "platform/store/IniFile.h"
#include "platform/util/Error.h"
#include "platform/store/FileIo.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace vcrm {

// The module pointer is tested on each call and nothing is cached, so callers get the connection
// of the module that exists at that moment.
Connection& GroupsConnection()
{
    if (!dmConnection)
        throw Error(QStringLiteral("The section has no database connection"));
    return dmConnection->ADOConnection();
}

namespace {

const QString kSection = QStringLiteral("SectionFilter");
const QString kLookupSection = QStringLiteral("CustomLookupSQL");
const QString kFilterSection = QStringLiteral("FilterString");
// OpenQuery puts this parameter in place of the user id macro, so a stored lookup statement should
// not use the name for anything else.
const QString kUserParam = QStringLiteral("SectionFilterUserID");

// A column the dataset lacks reads as an invalid value, so a query that selects only some columns
// still loads, with defaults for the rest.
QVariant valueOf(const DataSet& data, const char* name)
{
    const Field* field = data.findField(QString::fromLatin1(name));
    return field ? field->value() : QVariant();
}

// A column the dataset lacks is passed over without an error.
void setValue(DataSet& data, const char* name, const QVariant& value)
{
    if (Field* field = data.findField(QString::fromLatin1(name)))
        field->setValue(value);
}

void writeMultiLine(IniFile& ini, const QString& section, const QString& text)
{
    // The old lines go first because readMultiLine takes all keys of the section. If five lines
    // were replaced by two without this, Item_2 to Item_4 would come back as part of the new text.
    ini.eraseSection(section);
    if (text.isEmpty())
        return;
    // The two-character break must stand first in the pattern: otherwise "a\r\nb" would split into
    // three lines with an empty one in the middle.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (int i = 0; i < lines.size(); ++i)
        ini.writeString(section, QStringLiteral("Item_%1").arg(i), lines[i]);
}

QString readMultiLine(const IniFile& ini, const QString& section)
{
    if (!ini.sectionExists(section))
        return QString();
    QStringList lines;
    // Lines are taken in the order readSection lists the keys; the numbers in the names are not
    // sorted. The join uses \r\n, so a text saved with bare \n breaks comes back with \r\n.
    for (const QString& key : ini.readSection(section))
        lines << ini.readString(section, key, QString());
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace

// Returns false and leaves Type untouched for numbers without a builder type, such as 7 and 8. The
// three lookup numbers share one type here; GetLookupDataSet tells them apart.
bool SectionFilterFieldType(int SystemType, FilterDataType& Type)
{
    switch (SystemType) {
    case 0: Type = FilterDataType::Text; return true;
    case 1: Type = FilterDataType::Integer; return true;
    case 2: Type = FilterDataType::Float; return true;
    case 3: Type = FilterDataType::DateTime; return true;
    case 4: Type = FilterDataType::Date; return true;
    case 5: Type = FilterDataType::Time; return true;
    case 6: Type = FilterDataType::Boolean; return true;
    case 9:
    case 10:
    case 11: Type = FilterDataType::ExtLookup; return true;
    default: return false;
    }
}

TSectionFilter::TSectionFilter() = default;
TSectionFilter::~TSectionFilter() = default;

// Copies the definition only, not the opened lookup, whose query belongs to the source.
// BuilderName is copied here although neither the dataset nor the file stores it.
void TSectionFilter::Assign(const TSectionFilter& Source)
{
    id = Source.id;
    Section_id = Source.Section_id;
    Code = Source.Code;
    DisplayName = Source.DisplayName;
    SystemType = Source.SystemType;
    Dictionary_id = Source.Dictionary_id;
    CustomLookupSQL = Source.CustomLookupSQL;
    KeyFieldName = Source.KeyFieldName;
    DisplayFieldName = Source.DisplayFieldName;
    FilterString = Source.FilterString;
    BuilderName = Source.BuilderName;
}

void TSectionFilter::LoadFromDataSet(const DataSet& DataSet)
{
    // A missing column and a Null both give the fallback. For the ids that is -1, which keeps
    // "none" apart from a stored 0.
    const auto integer = [&](const char* name, qint64 fallback) {
        const QVariant v = valueOf(DataSet, name);
        return v.isValid() && !v.isNull() ? v.toLongLong() : fallback;
    };
    id = integer("id", -1);
    Section_id = int(integer("Section_id", -1));
    Code = valueOf(DataSet, "Code").toString();
    DisplayName = valueOf(DataSet, "DisplayName").toString();
    SystemType = int(integer("SystemType", 0));
    Dictionary_id = int(integer("Dictionary_id", -1));
    CustomLookupSQL = valueOf(DataSet, "CustomLookupSQL").toString();
    KeyFieldName = valueOf(DataSet, "KeyFieldName").toString();
    DisplayFieldName = valueOf(DataSet, "DisplayFieldName").toString();
    FilterString = valueOf(DataSet, "FilterString").toString();
}

// The id is not written, although LoadFromDataSet reads it, so saving leaves the row's key alone.
void TSectionFilter::SaveToDataSet(DataSet& DataSet) const
{
    setValue(DataSet, "Section_id", Section_id);
    setValue(DataSet, "Code", Code);
    setValue(DataSet, "DisplayName", DisplayName);
    setValue(DataSet, "SystemType", SystemType);
    setValue(DataSet, "Dictionary_id", Dictionary_id);
    setValue(DataSet, "CustomLookupSQL", CustomLookupSQL);
    setValue(DataSet, "KeyFieldName", KeyFieldName);
    setValue(DataSet, "DisplayFieldName", DisplayFieldName);
    setValue(DataSet, "FilterString", FilterString);
}

bool TSectionFilter::Edit(const QString& Caption)
{
    return EditSectionFilter(Caption, *this);
}

// Returns -1 when the section has no filter with this code, the same value that an unsaved
// filter's id loads as.
qint64 TSectionFilter::FindId(int SectionId, const QString& Code)
{
    SqlQuery query(&GroupsConnection());
    query.setSql(QStringLiteral("select id from cm_SectionFilter where Section_id = :Section_id and Code = :Code"));
    query.paramByName(QStringLiteral("Section_id")).setAsInteger(SectionId);
    query.paramByName(QStringLiteral("Code")).setAsString(Code);
    query.open();
    return query.isEmpty() ? -1 : query.field(0).asInteger();
}

std::unique_ptr<SqlQuery> TSectionFilter::OpenQuery(const QString& SQL)
{
    auto query = std::make_unique<SqlQuery>(&GroupsConnection());
    // The macro becomes a bound parameter, so the user id is passed as a value and not pasted into
    // the text. A statement without the macro has no such parameter, which is why it is looked up
    // with find and may be null.
    query->setSql(ReplaceStrings(SQL, {UserIdMacro()}, {u':' + kUserParam}));
    if (Param* user = query->params().find(kUserParam))
        user->setAsInteger(CurrentUserID);
    query->open();
    return query;
}

// Opens the lookup on the first call and returns the same dataset afterwards. Null means the type
// has no lookup or the system dictionary was not found; that result is not remembered, so the next
// call tries again.
DataSet* TSectionFilter::GetLookupDataSet()
{
    if (m_lookup)
        return m_lookup;
    switch (SystemType) {
    case 9: {
        const int index = FindSystemDictionary(Dictionary_id);
        if (index > 0 && SystemDictionaries[size_t(index)].DataSet) {
            // This dataset belongs to the system dictionaries table and is only borrowed, so
            // m_ownLookup stays out of it.
            m_lookup = SystemDictionaries[size_t(index)].DataSet;
            if (!m_lookup->isActive())
                m_lookup->open();
        }
        break;
    }
    case 10: {
        auto query = std::make_unique<SqlQuery>(&GroupsConnection());
        // The result has just these two columns, so KeyFieldName and DisplayFieldName must name
        // them for ToFilterField to list any values.
        query->setSql(QStringLiteral("select id, DictionaryValue from cm_CustomDictionaryValue where "
                                     "CustomDictionary_id = :Dictionary_id"));
        query->paramByName(QStringLiteral("Dictionary_id")).setAsInteger(Dictionary_id);
        query->open();
        // The owner is set before the raw pointer is taken from it, because query is null after
        // the move.
        m_ownLookup = std::move(query);
        m_lookup = m_ownLookup.get();
        break;
    }
    case 11:
        m_ownLookup = OpenQuery(CustomLookupSQL);
        m_lookup = m_ownLookup.get();
        break;
    default:
        break;
    }
    return m_lookup;
}

void TSectionFilter::RefreshLookup()
{
    // A lookup that was not opened yet needs no refresh, as its first use will read it anyway. For
    // type 9 the shared dataset itself is closed and reopened, which its other users see too.
    if (SystemType < 9 || SystemType > 11 || !m_lookup)
        return;
    m_lookup->close();
    m_lookup->open();
}

bool TSectionFilter::HasBuilderField() const
{
    FilterDataType type;
    // without the marker the comparison would vanish and the condition select
    // whatever the bare text selects
    return SectionFilterFieldType(SystemType, type) && FilterString.contains(SignValueMarker(), Qt::CaseInsensitive);
}

// Puts the comparison where the marker stands: a condition made of "Price" and the marker, given
// "> 5", becomes "Price > 5".
QString TSectionFilter::ConditionSql(const QString& Comparison) const
{
    return ReplaceStrings(FilterString, {SignValueMarker()}, {Comparison});
}

FilterField TSectionFilter::ToFilterField()
{
    FilterField field;
    field.name = BuilderName.isEmpty() ? Code : BuilderName;
    field.caption = DisplayName;
    // The result is not checked, and a type without a builder equivalent leaves field.type at its
    // default. HasBuilderField answers that question beforehand.
    SectionFilterFieldType(SystemType, field.type);
    // The text is copied into the callback, so the field goes on building the same condition even
    // if this filter is edited later.
    const QString filterString = FilterString;
    field.comparisonSql = [filterString](const QString& comparison) {
        return ReplaceStrings(filterString, {SignValueMarker()}, {comparison});
    };
    if (field.type == FilterDataType::ExtLookup) {
        // Runs when the builder asks for the values, not when the field is made, so the lookup is
        // opened only if needed. An unavailable dataset or a wrong field name gives an empty list,
        // not an error.
        field.lookupItems = [this] {
            QList<FilterLookupItem> items;
            DataSet* data = GetLookupDataSet();
            if (!data || !data->isActive())
                return items;
            const Field* key = data->findField(KeyFieldName);
            const Field* shown = data->findField(DisplayFieldName);
            if (!key || !shown)
                return items;
            for (int row = 0; row < data->recordCount(); ++row) {
                // Int keys are widened to 64 bits so that keys from int and bigint columns have
                // the same type; an int 7 becomes a qint64 7, and text keys pass unchanged.
                const QVariant k = data->storedValue(row, key->index());
                items.append({k.metaType().id() == QMetaType::Int ? QVariant(k.toLongLong()) : k,
                              data->storedValue(row, shown->index()).toString()});
            }
            return items;
        };
    }
    return field;
}

void TSectionFilter::SaveToFile(const QString& FileName) const
{
    refuseLiveDatabaseTarget(FileName); // said as a save, before the file is read
    IniFile ini(FileName, IniFile::Mode::InMemory);
    ini.checkReadable();
    ini.writeInteger(kSection, QStringLiteral("ID"), int(id));
    ini.writeInteger(kSection, QStringLiteral("SectionID"), Section_id);
    ini.writeString(kSection, QStringLiteral("Code"), Code);
    ini.writeString(kSection, QStringLiteral("DisplayName"), DisplayName);
    ini.writeInteger(kSection, QStringLiteral("SystemType"), SystemType);
    ini.writeInteger(kSection, QStringLiteral("DictionaryID"), Dictionary_id);
    ini.writeString(kSection, QStringLiteral("KeyFieldName"), KeyFieldName);
    ini.writeString(kSection, QStringLiteral("DisplayFieldName"), DisplayFieldName);
    writeMultiLine(ini, kLookupSection, CustomLookupSQL);
    writeMultiLine(ini, kFilterSection, FilterString);
    ini.updateFile();
}

// Reads and checks the numbers, the code and the filter string in local variables before it sets a
// member, so a file refused with an Error leaves the filter as it was.
void TSectionFilter::LoadFromFile(const QString& FileName)
{
    // The messages show the bare file name without its folder.
    const QString shown = QFileInfo(FileName).fileName();
    const auto damaged = [&](const QString& why) {
        return Error(TranslateText(QStringLiteral("The filter file %1 cannot be read: %2")).arg(shown, why));
    };
    IniFile ini(FileName, IniFile::Mode::InMemory);
    if (!ini.loadError().isEmpty())
        throw damaged(ini.loadError());
    if (!ini.sectionExists(kSection))
        throw damaged(TranslateText(QStringLiteral("it holds no filter definition")));
    const auto integer = [&](const char* key, int fallback, bool& ok) {
        const QString text = ini.readString(kSection, QString::fromLatin1(key), QString()).trimmed();
        if (text.isEmpty())
            return fallback;
        bool parsed = false;
        const int v = text.toInt(&parsed);
        // Once false, the flag stays false through the later numbers, so one test after all four
        // is enough. A missing or blank number takes the fallback and does not count as damage,
        // while "12x" does.
        ok = ok && parsed;
        return v;
    };
    bool ok = true;
    const int fileId = integer("ID", -1, ok);
    const int section = integer("SectionID", -1, ok);
    const int type = integer("SystemType", 0, ok);
    const int dictionary = integer("DictionaryID", -1, ok);
    // The range lets 7 and 8 through although they have no builder type; such a filter loads, but
    // HasBuilderField answers false for it.
    if (!ok || type < 0 || type > 11)
        throw damaged(TranslateText(QStringLiteral("a number in it is damaged")));
    const QString filter = readMultiLine(ini, kFilterSection);
    const QString code = ini.readString(kSection, QStringLiteral("Code"), QString());
    // Only these two are required. An empty caption, lookup statement or field name is accepted as
    // it is.
    if (code.isEmpty() || !filter.contains(SignValueMarker(), Qt::CaseInsensitive))
        throw damaged(TranslateText(QStringLiteral("its code or filter string is missing")));
    id = fileId;
    Section_id = section;
    Code = code;
    DisplayName = ini.readString(kSection, QStringLiteral("DisplayName"), QString());
    SystemType = type;
    Dictionary_id = dictionary;
    KeyFieldName = ini.readString(kSection, QStringLiteral("KeyFieldName"), QString());
    DisplayFieldName = ini.readString(kSection, QStringLiteral("DisplayFieldName"), QString());
    CustomLookupSQL = readMultiLine(ini, kLookupSection);
    FilterString = filter;
}

} // namespace vcrm
