#pragma once

#include "platform/report/PreparedReport.h"

#include <QImage>
#include <QString>

#include <functional>
#include <optional>

class QIODevice;
class QPagedPaintDevice;

namespace vcrm {

enum class ReportExportFormat { Rtf, Pdf, Xlsx, Html, Csv, Txt };

// The export format named by a file's extension, compared without regard to
// case (".TXT" is a text export); nothing for any other extension.
std::optional<ReportExportFormat> reportExportFormat(const QString& fileName);

// Asked before an existing file is replaced; false keeps the file.
using OverwriteConfirm = std::function<bool(const QString& fileName)>;
// Told how many of the pages are done; false cancels (the work throws Abort
// and leaves no file behind).
using ReportProgress = std::function<bool(int done, int total)>;

// Exports by the file's extension. Returns false when the file exists and the
// confirmation declined (nothing written). Throws Error naming the file for
// an unknown extension or a failed write; a failed export leaves no file
// behind and an existing file untouched.
bool exportReport(const PreparedReport& report, const QString& fileName, const OverwriteConfirm& confirm,
                  const ReportProgress& progress = {});

// The writers behind exportReport; each writes the whole file or throws.
// RTF: the texts of each page as a table, read by word processors and by
// RtfReader. xlsx: a text that shows one number, date or Boolean becomes a
// cell of that type; every other text a text cell.
void writeReportRtf(const PreparedReport& report, const QString& fileName, const ReportProgress& progress = {});
void writeReportPdf(const PreparedReport& report, const QString& fileName, const ReportProgress& progress = {});
void writeReportXlsx(const PreparedReport& report, const QString& fileName, const ReportProgress& progress = {});
void writeReportHtml(const PreparedReport& report, const QString& fileName, const ReportProgress& progress = {});
void writeReportCsv(const PreparedReport& report, const QString& fileName, const ReportProgress& progress = {});
void writeReportTxt(const PreparedReport& report, const QString& fileName, const ReportProgress& progress = {});

// Paints pages fromPage to toPage (1-based; toPage 0: to the end) onto a
// printer or PDF writer, one report page per sheet. Throws Error for a range
// outside the report.
void printReport(const PreparedReport& report, QPagedPaintDevice& device, int fromPage = 1, int toPage = 0,
                 const ReportProgress& progress = {});
// One page as an image of the whole sheet at the given resolution, white background.
QImage renderReportPage(const PreparedReport& report, int page, double dpi = 96);
// A readable dump of the display lists, one item per line, for comparisons.
QString dumpReport(const PreparedReport& report);

} // namespace vcrm
