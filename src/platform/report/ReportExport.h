#pragma once

#include "platform/report/PreparedReport.h"

#include <QImage>
#include <QString>

#include <functional>
#include <optional>

class QIODevice;
class QPagedPaintDevice;

namespace vcrm {

enum class ReportExportFormat { Pdf, Xlsx, Html, Csv, Txt };

// The export format named by a file's extension, compared without regard to
// case (".TXT" is a text export); nothing for any other extension.
std::optional<ReportExportFormat> reportExportFormat(const QString& fileName);

// Asked before an existing file is replaced; false keeps the file.
using OverwriteConfirm = std::function<bool(const QString& fileName)>;

// Exports by the file's extension. Returns false when the file exists and the
// confirmation declined (nothing written). Throws Error naming the file for
// an unknown extension or a failed write; a failed export leaves no file
// behind and an existing file untouched.
bool exportReport(const PreparedReport& report, const QString& fileName, const OverwriteConfirm& confirm);

// The writers behind exportReport; each writes the whole file or throws.
void writeReportPdf(const PreparedReport& report, const QString& fileName);
void writeReportXlsx(const PreparedReport& report, const QString& fileName);
void writeReportHtml(const PreparedReport& report, const QString& fileName);
void writeReportCsv(const PreparedReport& report, const QString& fileName);
void writeReportTxt(const PreparedReport& report, const QString& fileName);

// Paints every page onto a printer or PDF writer, one report page per sheet.
void printReport(const PreparedReport& report, QPagedPaintDevice& device);
// One page as an image of the whole sheet at the given resolution, white background.
QImage renderReportPage(const PreparedReport& report, int page, double dpi = 96);
// A readable dump of the display lists, one item per line, for comparisons.
QString dumpReport(const PreparedReport& report);

} // namespace vcrm
