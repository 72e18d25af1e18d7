#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace vcrm {

class TdmReport;

// One report as a definition file (*.rtp) carries it: the columns of
// cm_Report without its id and group.
struct TReportDefinition
{
    QString Name;
    QString Code;
    QString Description;
    QByteArray Body;      // the template; empty: none
    QByteArray FilterSet; // the stored filter set, kept as it is; empty: none
    int IsInternal = 0;
    int Chapter = 0;
    int NeedFilterForm = 1;
};

// The file is our own: a header (magic "VRTP", a format version) followed by
// a memory table of one row with the columns above. Nothing of a file is
// stored before all of it was read and checked.
namespace ReportDefinitionFile {

inline constexpr quint32 kMagic = 0x56525450; // "VRTP"
inline constexpr quint16 kVersion = 1;
// Larger files are refused before they are read.
inline constexpr qint64 kMaxFileSize = 32 * 1024 * 1024;
inline constexpr qint64 kMaxFilterSetSize = 1024 * 1024;

QByteArray Write(const TReportDefinition& Definition);
// Throws Error naming what is wrong: a foreign, damaged, truncated or newer
// file, a missing column, a template that does not read (with its line and
// column), a filter set the filter-set check refuses.
TReportDefinition Read(const QByteArray& Data);

// Writes through a temporary file: a failed save leaves no half-written file.
void Save(const QString& FileName, const TReportDefinition& Definition);
TReportDefinition Load(const QString& FileName);

// How a stored filter set is checked beyond its size; throws Error for one
// that cannot be used. Not set: only the size is checked.
using FilterSetCheck = std::function<void(const QByteArray& FilterSet)>;
void SetFilterSetCheck(FilterSetCheck Check);

} // namespace ReportDefinitionFile

// The definition of stored report Id (throws Error when it does not exist).
TReportDefinition ReadReportDefinition(TdmReport& Module, qint64 Id);
// Stores Definition as a new report of group GroupId through the record
// writer (a change-log row; a code that exists is refused) and gives it the
// current user's default report rights; returns its id. All or nothing.
qint64 ImportReportDefinition(TdmReport& Module, const TReportDefinition& Definition, qint64 GroupId);

} // namespace vcrm
