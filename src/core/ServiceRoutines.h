#pragma once

#include <QDate>
#include <QString>
#include <QTime>
#include <QVariant>

class QDate;
class QDateTime;
class QIcon;
class QTime;

namespace vcrm {

class Registry;
struct TSQLBoundText;

// ---- The logged-in user, set at login -------------------------------------
extern int CurrentUserID;
extern bool CurrentUserIsAdmin;
extern QString CurrentUserName;
extern QString CurrentUserEMail;
extern QVariant CurrentUserCompanyID;
extern QString PluginFolder; // the executable's folder + "Plugins/"
// False when the first command-line argument contains "NOPLUGIN" (any case); set by the login.
extern bool PluginsEnabled;

int GetCurrentUserID();
bool IsCurrentUserAdmin();

// ---- Database type and program version ------------------------------------
// The database type this build accepts in cm_Version (1, "MS Access").
inline constexpr int DatabaseType = 1;
extern const char* const DatabaseTypeNames[3];

// Written only by BuildVersionCaption. cm_Version.version is compared with
// ProgramVersion, so its formula (major + minor/10 + release/100) must stay.
extern double ProgramVersion;
extern QString VersionCaption;
void BuildVersionCaption();
QString GetVersionCaption();

// ---- Intervals --------------------------------------------------------------
// minute(s), hour(s), day(s), week(s), month(s): the source texts until
// TranslateIntervalUnitNames runs at start-up.
extern QString IntervalUnitNames[5];
void TranslateIntervalUnitNames();

// Hours = Minutes div 60, Mins = Minutes mod 60; Text is "1 h. 30 min." in the
// interface language, without the hours part when there are none.
void MinutesToHoursText(int Minutes, int& Hours, int& Mins, QString& Text);
// The largest of month (43800 minutes), week, day or hour that divides Minutes
// exactly, else minutes: 1440 gives "1 day(s)", 90 gives "90 minute(s)".
QString IntervalToText(int Minutes);

// ---- Text --------------------------------------------------------------------
// The text as a LIKE pattern that matches it literally: "%", "_" and the
// dialect's escape character are escaped with that character. Bind the
// pattern as a parameter and compare with SqlDialect::like, which names the
// escape; it is never spliced into the statement, so quotes stay as they are.
QString EscapeLikePattern(const QString& Text);
// Replaces Pattern (case-sensitive) until none is left; when Replacement itself
// contains Pattern every occurrence is replaced once, so it always ends.
void ReplaceAll(QString& Text, const QString& Pattern, const QString& Replacement);
// False when a '9' position of Mask has no character or an underscore in Text.
bool IsMaskFilled(const QString& Text, const QString& Mask);

// The footer text of printed reports and lists, set once at start-up.
extern QString ReportFooterTitle;
void InitReportFooterTitle();

// ---- Dates -------------------------------------------------------------------
QString FormatShortDate(const QDate& Date);
// Puts Args in place of the "%s" marks of Format, in order (message texts
// keep the marks of their source); a mark without an argument becomes "".
// Arguments are inserted as they stand, never read as marks themselves.
QString FormatPercentS(const QString& Format, const QStringList& Args);
QDateTime DateOnly(const QDateTime& DateTime);
QTime TruncTimeToSeconds(const QDateTime& DateTime); // time of day, no ms
QTime TruncTimeToMinutes(const QDateTime& DateTime); // time of day, no seconds
// 1 (Monday) to 7 (Sunday), from the work-week check boxes of the general
// settings; any other value reads Monday.
bool IsWorkDay(int DayOfWeek);

// The criteria of the possible-duplicate check when a new record is saved
// (the "Confirmation" page of the general settings).
enum class TDuplicateCheck
{
    CompanyName,
    CompanyEmail,
    CompanyPhone,
    ContactName, // "Last name and First name"
    ContactEmail,
    ContactPhone
};

// The home page's choices of the general settings ("Additional" page): the
// days of contact events shown, the period of the projects shown (an invalid
// date reads today) and whether overdue projects and tasks are always shown.
struct THomePageOptions
{
    int DateRange = 7;
    QDate SaleDateBegin;
    QDate SaleDateEnd;
    bool DueSales = false;
    bool DueTask = false;
};

// What these routines read of the general settings dialog. The dialog installs
// itself in ServiceOptions when it is created; until then IsWorkDay answers
// with the dialog's defaults (Monday to Friday) and GetTempFileName is empty.
class IServiceOptions
{
public:
    virtual QString TempPath() const = 0;
    virtual void SetTempPath(const QString& path) = 0;
    virtual bool IsWorkDayChecked(int dayOfWeek) const = 0; // 1..7
    // "Highlight overdue tasks and projects": grids colour overdue rows.
    virtual bool HighLightDelayed() const { return false; }
    // The work day of the calendars (the Tasks options' start and end time).
    virtual QTime WorkDayStart() const { return QTime(9, 0); }
    virtual QTime WorkDayEnd() const { return QTime(18, 0); }
    // "ShowDataOnlyWithFilter": the company and contact lists stay empty
    // until a filter is set.
    virtual bool ShowDataOnlyWithFilter() const { return false; }
    // "Expand first level of groups tree": group trees open two levels deep
    // when first shown.
    virtual bool ExpandGroupsTree() const { return true; }
    // "DetectFileDoubleClick": a double click on an attached file opens it
    // for editing (otherwise only the button does).
    virtual bool EditFileOnDoubleClick() const { return true; }
    // Whether a criterion of the duplicate check is switched on.
    virtual bool DuplicateCheckOn(TDuplicateCheck) const { return false; }
    // The phone type a new record's phone Index (1..4) starts with; -1: none.
    virtual int DefaultPhoneType(int) const { return -1; }
    virtual THomePageOptions HomePageOptions() const { return {}; }
protected:
    ~IServiceOptions() = default;
};
extern IServiceOptions* ServiceOptions; // not owned

// The general settings the sections read, with the settings dialog's
// defaults while it does not exist.
bool ShowDataOnlyWithFilterOption();
bool ExpandGroupsTreeOption();
bool EditFileOnDoubleClickOption();
bool DuplicateCheckOption(TDuplicateCheck Criterion);
int DefaultPhoneTypeOption(int Index);
// The dialog's defaults while it does not exist: 7 days, the current year, no
// overdue items.
THomePageOptions HomePageOptionsValue();

// ---- Files -------------------------------------------------------------------
// A path for a copy of a stored file in the temporary folder. Only the
// file-name part of Name is used (names come from the database), so the result
// and any file it deletes are always inside the temporary folder. An existing
// file of that name is deleted; when it cannot be, "name[n].ext" is tried for
// n = 1, 2, ... Throws Error for an empty name, "." or "..".
QString GetTempFileName(const QString& Name);
// The desktop's icon for the file type of FileName (the file need not exist).
QIcon GetFileIcon(const QString& FileName, bool Small);

void UpdateCrc32(const char* Buffer, quint32& Crc, qint64 Count);
// The standard CRC-32 of the whole file and its size. ReadError is 1 when
// reading failed (Crc 0, Size what was read). Throws Error when the file
// cannot be opened.
void GetFileCrc(const QString& FileName, quint32& Crc, qint64& Size, int& ReadError);

// ---- Registry shortcuts --------------------------------------------------------
// The one registry object of the run, opened on the per-user registry file at
// its first use and kept to the end of the run.
Registry& SharedRegistry();
// An integer below \Software\Vantorell\Q&R\ + SubKey (created when missing);
// reading gives Default when the value does not exist. The key is closed
// afterwards, also on error. Writing a value the program left as these
// routines last read or wrote it, while the store holds one, writes
// nothing: the value another instance stored meanwhile stays.
void WriteRegistryInteger(const QString& SubKey, const QString& Name, int Value);
int ReadRegistryInteger(const QString& SubKey, const QString& Name, int Default);

// ---- Additional-field types ------------------------------------------------------
// The read (or write) filter on cm_AddInfoType for the current user, after
// Prefix ("and"), with the user as a bound value; empty for an administrator.
// RightColumn is "CanRead" or "CanWrite"; it holds for the user's own rows and
// for his groups' rows alike. Throws Error for any other column.
TSQLBoundText GetAddInfoTypeRightsFilter(const QString& Prefix, const QString& RightColumn);
QString AddInfoTypeListSQL();

} // namespace vcrm
