/*
 * Holds process-wide state (the current user, the version caption, the options object) and general
 * helpers for texts, times, files, checksums and registry values. Option queries go through
 * ServiceOptions and use a built-in default while it is null, so they work before the options
 * exist. The translated names and the version caption are filled by their own start-up functions
 * and hold plain or empty text until those run. The rights filter reads the current user's globals
 * at each call, so these must be set before it is used.
 */
#include "core/ServiceRoutines.h"

#include "platform/db/SqlDialect.h"

#include "core/TStorage.h"
#include "core/TdmConnection.h"
#include "platform/db/Connection.h"
#include "core/sql/TSQLRightsCondition.h"
#include "platform/i18n/TranslateText.h"
#include "platform/store/FileIo.h"
#include "platform/store/Registry.h"
#include "platform/store/StoredValues.h"
#include "platform/util/DateTimeUtil.h"
#include "platform/util/Error.h"
#include "platform/util/Version.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>

namespace vcrm {

int CurrentUserID = 0;
bool CurrentUserIsAdmin = false;
QString CurrentUserName;
QString CurrentUserEMail;
QVariant CurrentUserCompanyID;
QString PluginFolder;
bool PluginsEnabled = true;

const char* const DatabaseTypeNames[3] = {"MS SQL", "MS Access", "CACHE"};
double ProgramVersion = 0.0;
QString VersionCaption;

// May be null. The option functions below then answer with their own defaults, and GetTempFileName
// returns an empty name.
IServiceOptions* ServiceOptions = nullptr;

bool ShowDataOnlyWithFilterOption()
{
    return ServiceOptions ? ServiceOptions->ShowDataOnlyWithFilter() : false;
}

THomePageOptions HomePageOptionsValue()
{
    if (ServiceOptions)
        return ServiceOptions->HomePageOptions();
    // Without options the sales period is the current calendar year, 1 January to 31 December.
    THomePageOptions o;
    const QDate today = QDate::currentDate();
    o.SaleDateBegin = QDate(today.year(), 1, 1);
    o.SaleDateEnd = QDate(today.year(), 12, 31);
    return o;
}

bool ExpandGroupsTreeOption()
{
    return ServiceOptions ? ServiceOptions->ExpandGroupsTree() : true;
}

bool EditFileOnDoubleClickOption()
{
    return ServiceOptions ? ServiceOptions->EditFileOnDoubleClick() : true;
}

bool DuplicateCheckOption(TDuplicateCheck Criterion)
{
    return ServiceOptions ? ServiceOptions->DuplicateCheckOn(Criterion) : false;
}

int DefaultPhoneTypeOption(int Index)
{
    return ServiceOptions ? ServiceOptions->DefaultPhoneType(Index) : -1;
}

namespace {

const char* const kIntervalUnitSources[5] = {"minute(s)", "hour(s)", "day(s)", "week(s)", "month(s)"};

} // namespace

// Same order as kIntervalUnitSources, and IntervalToText addresses it by index. The initial values
// keep intervals readable before the translation runs.
QString IntervalUnitNames[5] = {QStringLiteral("minute(s)"), QStringLiteral("hour(s)"),
                                QStringLiteral("day(s)"), QStringLiteral("week(s)"),
                                QStringLiteral("month(s)")};

int GetCurrentUserID()
{
    return CurrentUserID;
}

bool IsCurrentUserAdmin()
{
    return CurrentUserIsAdmin;
}

void BuildVersionCaption()
{
    // The version lives in the build (CMake's project version) instead of a
    // Windows version resource; the build number of the resource was never used.
    VersionCaption.clear();
    // Folds the three parts into one number: 2.3.4 becomes 2.34.
    ProgramVersion = kVersionMajor + kVersionMinor / 10.0 + kVersionRelease / 100.0;
    VersionCaption = QString::fromLatin1(kVersionText) + QStringLiteral(" ENG");
}

// The result depends on when it is called: the plain caption before the connection opens, the
// caption with the engine name afterwards. Ask again after connecting instead of keeping the first
// answer.
QString GetVersionCaption()
{
    // The engine is known only once the connection is open: the caption is
    // built before it, and the same build runs on either engine.
    if (dmConnection == nullptr || !dmConnection->ADOConnection().isOpen())
        return VersionCaption;
    return VersionCaption + u' ' + TranslateText(QStringLiteral("for")) + u' '
           + (dmConnection->ADOConnection().dialect().isServer() ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite"));
}

void TranslateIntervalUnitNames()
{
    // Translates from the source texts and not from the current names, so it can run again after a
    // language change.
    for (int i = 0; i < 5; ++i)
        IntervalUnitNames[i] = TranslateText(QString::fromLatin1(kIntervalUnitSources[i]));
}

void MinutesToHoursText(int Minutes, int& Hours, int& Mins, QString& Text)
{
    // Division truncates toward zero, so both parts carry the sign: -90 gives Hours -1 and Mins
    // -30, while the text has a single leading minus.
    Hours = Minutes / 60;
    Mins = Minutes % 60;
    // A negative duration is written as one signed amount ("-1 h. 30 min."),
    // not as a lone negative minutes part with the hours lost.
    const qint64 whole = Minutes;
    // Calculated in 64 bits because the smallest int has no positive counterpart in 32.
    const qint64 magnitude = whole < 0 ? -whole : whole;
    const qint64 hours = magnitude / 60;
    Text = whole < 0 ? QStringLiteral("-") : QString();
    // The hours part is left out when it is zero, but the minutes are always written, so a
    // duration of 0 still gives a text.
    if (hours > 0)
        Text += QString::number(hours) + u' ' + TranslateText(QStringLiteral("ч.")) + u' ';
    Text += QString::number(magnitude % 60) + u' ' + TranslateText(QStringLiteral("мин."));
}

QString IntervalToText(int Minutes)
{
    // Minutes per unit, paired with the index into IntervalUnitNames, largest first. A month is a
    // twelfth of 365 days (43800), so 30 days, 43200 minutes, are shown as 30 days and not as a
    // month.
    static const int kUnits[4][2] = {{43800, 4}, {10080, 3}, {1440, 2}, {60, 1}};
    // Zero is divisible by every unit and would come out as months; it is shown in minutes
    // instead.
    if (Minutes != 0) {
        for (const auto& unit : kUnits) {
            // Only an exact multiple takes the larger unit: 20160 is 2 weeks, 1500 is 25 hours,
            // and 90 stays 90 minutes.
            if (Minutes % unit[0] == 0)
                return QString::number(Minutes / unit[0]) + u' ' + IntervalUnitNames[unit[1]];
        }
    }
    return QString::number(Minutes) + u' ' + IntervalUnitNames[0];
}

QString EscapeLikePattern(const QString& Text)
{
    return SqlDialect::escapeLikePattern(Text);
}

void ReplaceAll(QString& Text, const QString& Pattern, const QString& Replacement)
{
    if (Pattern.isEmpty())
        return;
    if (Replacement.contains(Pattern)) {
        // Searching from the start again would find the replacement forever.
        Text.replace(Pattern, Replacement);
        return;
    }
    // Replacing may create a new occurrence across the seam; one can only start
    // within Pattern's length before the replaced place, so the search resumes
    // there (the same result as searching from the very start, without the cost).
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = Text.indexOf(Pattern, from);
        if (at < 0)
            return;
        Text.replace(at, Pattern.size(), Replacement);
        // With "ab" replaced by nothing in "aabb", the match at 1 leaves "ab"; the search resumes
        // at 1 - 2 + 1 = 0, finds the new pair and empties the text.
        from = qMax<qsizetype>(0, at - Pattern.size() + 1);
    }
}

bool IsMaskFilled(const QString& Text, const QString& Mask)
{
    for (qsizetype i = 0; i < Mask.size(); ++i) {
        // Only the '9' places of the mask are checked, and a place counts as filled when the text
        // reaches it and has no '_' there. For "99-99" the text "12-3_" fails; whether the
        // character is a digit is not tested.
        if (Mask.at(i) != u'9')
            continue;
        if (i >= Text.size() || Text.at(i) == u'_')
            return false;
    }
    return true;
}

QString FormatShortDate(const QDate& Date)
{
    return formatShortDate(Date);
}

QDateTime DateOnly(const QDateTime& DateTime)
{
    if (!DateTime.isValid())
        return DateTime;
    return QDateTime(DateTime.date(), QTime(0, 0));
}

QTime TruncTimeToSeconds(const QDateTime& DateTime)
{
    const QTime t = DateTime.time();
    return QTime(t.hour(), t.minute(), t.second());
}

QTime TruncTimeToMinutes(const QDateTime& DateTime)
{
    const QTime t = DateTime.time();
    return QTime(t.hour(), t.minute());
}

bool IsWorkDay(int DayOfWeek)
{
    // A number outside 1 to 7 is treated as day 1. Without options days 1 to 5 are working days.
    if (DayOfWeek < 1 || DayOfWeek > 7)
        DayOfWeek = 1;
    if (ServiceOptions)
        return ServiceOptions->IsWorkDayChecked(DayOfWeek);
    return DayOfWeek <= 5;
}

namespace {

// The last path component, whichever separator the stored name used.
QString plainFileName(const QString& name)
{
    // Without a separator both searches give -1, so the cut starts at 0 and the whole name is
    // kept.
    const qsizetype cut = qMax(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    return name.mid(cut + 1);
}

bool removeExisting(const QString& path)
{
    const QFileInfo info(path);
    // exists() follows a link, so a link whose target is gone looks absent; isSymLink() catches it
    // and lets it be removed. True means that the path is free.
    if (!info.exists() && !info.isSymLink())
        return true;
    return QFile::remove(path);
}

} // namespace

QString GetTempFileName(const QString& Name)
{
    if (!ServiceOptions)
        return QString();
    const QString name = plainFileName(Name);
    // Checked after the folders are cut off, since a name ending in a separator becomes empty
    // here, and "." or ".." would denote a folder instead of a file in it.
    if (name.isEmpty() || name == u"." || name == u"..")
        throw Error(TranslateText(QStringLiteral("msgInvalidTempFileName"), Name));

    QString folder = ServiceOptions->TempPath();
    if (!folder.endsWith(u'/')) {
        folder += u'/';
        // The corrected path is stored back, so later calls find the trailing slash in place.
        ServiceOptions->SetTempPath(folder);
    }
    QDir().mkdir(folder);

    QString fileName = folder + name;
    const QFileInfo parts(name);
    // Only the last extension is split off: "a.tar.gz" gives "a.tar" and ".gz". A name ending in a
    // dot keeps that dot as its suffix.
    const QString base = parts.completeBaseName();
    const QString suffix = parts.suffix().isEmpty() && !name.endsWith(u'.')
                               ? QString()
                               : u'.' + parts.suffix();
    // An older file of this name is deleted. When that fails, numbered names are tried:
    // "report.doc", then "report[1].doc", "report[2].doc", until one is free.
    for (int n = 1; !removeExisting(fileName); ++n)
        fileName = folder + base + u'[' + QString::number(n) + u']' + suffix;
    return fileName;
}

QIcon GetFileIcon(const QString& FileName, bool Small)
{
    // Decided by the extension alone, so the file need not exist and is not opened.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(FileName, QMimeDatabase::MatchExtension);
    // Falls back from the type's own icon to its generic one and then to a plain text icon; when
    // the theme has none of them, the null icon is returned.
    QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    if (icon.isNull())
        icon = QIcon::fromTheme(QStringLiteral("text-x-generic"));
    const int side = Small ? 16 : 32;
    return icon.isNull() ? icon : QIcon(icon.pixmap(side, side));
}

namespace {

struct Crc32Table
{
    quint32 entries[256];
    constexpr Crc32Table() : entries{}
    {
        for (quint32 i = 0; i < 256; ++i) {
            // Entry i is the CRC-32 of the single byte i, without the initial and final inversion,
            // using the reflected polynomial. Entry 128 shifts down to 1 in seven steps and
            // becomes the polynomial itself in the eighth.
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
            entries[i] = c;
        }
    }
};

constexpr Crc32Table kCrc32;

} // namespace

// Continues a running value, so a file can be fed block by block. The caller starts with all bits
// set and inverts the result at the end, as GetFileCrc does.
void UpdateCrc32(const char* Buffer, quint32& Crc, qint64 Count)
{
    for (qint64 i = 0; i < Count; ++i)
        Crc = kCrc32.entries[(Crc ^ quint8(Buffer[i])) & 0xFF] ^ (Crc >> 8);
}

void GetFileCrc(const QString& FileName, quint32& Crc, qint64& Size, int& ReadError)
{
    refuseLiveDatabaseFile(FileName);
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(TranslateText(QStringLiteral("msgCantOpenFile"), FileName, file.errorString()));
    Crc = 0xFFFFFFFFu;
    Size = 0;
    ReadError = 0;
    // Read in blocks: the result is that of the whole file without holding it.
    char block[64 * 1024];
    for (;;) {
        const qint64 got = file.read(block, sizeof block);
        // A read failure is reported through ReadError and not thrown, unlike a failure to open.
        // Size keeps the bytes read so far. Test ReadError and not Crc, because an empty file also
        // ends with a Crc of 0.
        if (got < 0) {
            Crc = 0;
            ReadError = 1;
            return;
        }
        if (got == 0)
            break;
        UpdateCrc32(block, Crc, got);
        Size += got;
    }
    Crc = ~Crc;
}

Registry& SharedRegistry()
{
    // Created on the first call and shared by all callers from then on.
    static Registry registry;
    return registry;
}

namespace {


// Runs an action on the open key and closes it whatever happens.
template <class Action>
auto withRegistryKey(const QString& subKey, Action action)
{
    return withOpenKey(SharedRegistry(), TStorage::defaultRoot() + QLatin1Char('\\') + subKey, action);
}

// The values these routines last read or wrote: one the program left as it
// read it is not written again over what another instance stored meanwhile.
StoredValues& registryIntegers()
{
    static StoredValues values;
    return values;
}

} // namespace

void WriteRegistryInteger(const QString& SubKey, const QString& Name, int Value)
{
    registryIntegers().writing(
        [&] { withRegistryKey(SubKey, [&](Registry& r) { registryIntegers().write(r, Name, Value); }); });
}

int ReadRegistryInteger(const QString& SubKey, const QString& Name, int Default)
{
    return withRegistryKey(SubKey, [&](Registry& r) {
        // a value missing counts as read with its default: written back
        // unchanged, it does not replace one another instance stored meanwhile
        const int value = r.valueExists(Name) ? r.readInteger(Name) : Default;
        registryIntegers().remember(r, Name, value);
        return value;
    });
}

TSQLBoundText GetAddInfoTypeRightsFilter(const QString& Prefix, const QString& RightColumn)
{
    // The comparison is exact and case-sensitive, and it runs for administrators too, so a wrong
    // column name shows up for any user.
    if (RightColumn != u"CanRead" && RightColumn != u"CanWrite")
        throw Error(QStringLiteral("Unknown rights column: %1").arg(RightColumn));
    TSQLBoundText filter = RightsCondition(
        QStringLiteral("cm_AddInfoType.id"), QStringLiteral("cm_admAddInfoTypeRight"), CurrentUserID,
        CurrentUserIsAdmin, RightColumn == u"CanRead" ? TRightsColumn::CanRead : TRightsColumn::CanWrite);
    // The prefix (a joining " and ", say) is added only when there is a condition, so the result
    // can be appended to a statement without leaving a dangling keyword.
    if (!filter.IsEmpty())
        filter.Text = Prefix + filter.Text;
    return filter;
}

QString AddInfoTypeListSQL()
{
    // The outer join keeps the fields that have no custom dictionary; their DictionaryName is
    // null.
    return QStringLiteral(
        " SELECT     cm_AddInfoType.SystemDictionary, cm_AddInfoType.XPos, cm_AddInfoType.YPos, "
        "cm_CustomDictionary.Name AS DictionaryName, cm_AddInfoType.Name, cm_AddInfoType.Code, "
        "cm_AddInfoType.DataType, cm_AddInfoType.id,        cm_AddInfoType.IsDefault, "
        "cm_AddInfoType.FieldDataType, cm_AddInfoType.CustomDictionary_id  FROM         "
        "cm_AddInfoType LEFT OUTER JOIN        cm_CustomDictionary ON "
        "cm_AddInfoType.CustomDictionary_id = cm_CustomDictionary.id ORDER BY cm_AddInfoType.Name");
}

QString FormatPercentS(const QString& Format, const QStringList& Args)
{
    QString text;
    int next = 0;
    for (int i = 0; i < Format.size(); ++i) {
        if (Format[i] == u'%' && i + 1 < Format.size() && Format[i + 1] == u's') {
            // value() gives an empty string past the end, so "%s of %s" with the single argument
            // "2" becomes "2 of ". Inserted text is not scanned again, so a "%s" inside an
            // argument stays, and surplus arguments are ignored.
            text += Args.value(next++);
            ++i;
        } else {
            text += Format[i];
        }
    }
    return text;
}

QString ReportFooterTitle;

// Fills the title at run time because it needs the translation; until this has run the title is
// empty.
void InitReportFooterTitle()
{
    ReportFooterTitle = TranslateText(QStringLiteral("Report created by Vantorell CRM - ")) + QStringLiteral("www.vantorell.com");
}

} // namespace vcrm
