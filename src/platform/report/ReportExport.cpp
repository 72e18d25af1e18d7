/*
 * Turns a prepared report into export files, printed pages, page images or a text dump.
 * exportReport picks the writer from the file's extension. The CSV, text, HTML, workbook and RTF
 * writers first let tabulate flatten the pages' plain texts into one grid, so lines, pictures and
 * rich text do not reach them, while the PDF writer paints whole pages through printReport.
 * Progress is asked while pages are tabulated or painted: the grid writers can be cancelled only
 * before they open any file, the PDF writer only before its file is committed.
 */
#include "platform/report/ReportExport.h"

#include "platform/grid/DisplayFormat.h"
#include "platform/richtext/RtfWriter.h"
#include "platform/util/Error.h"
#include "platform/store/FileIo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryFile>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextStream>
#include <QTextTable>

#include <xlsxwriter.h>

#include <cstdio>
#include <map>
#include <set>

#include <sys/stat.h>

namespace vcrm {

namespace {

[[noreturn]] void writeFailed(const QString& fileName, const QString& why)
{
    throw Error(QStringLiteral("Cannot export to the file %1: %2").arg(QDir::toNativeSeparators(fileName), why));
}

// The report's texts as rows of cells: items of one page whose tops agree
// form a row; distinct left edges over the whole report form the columns.
struct Cell
{
    QString text;
    QVariant value; // the typed value of a text that shows one value
    QString format; // the value's display format in the template
    bool isEmpty() const { return text.isEmpty(); }
};

// The grid shared by the text-based writers. Each row holds exactly columnX.size() cells, empty
// ones included, so a cell's index is also its column on every page.
struct Table
{
    std::vector<std::vector<Cell>> rows; // a row of cells per line
    // One entry per page, in ascending order. A page without texts adds no rows and so has the
    // same start as the page after it: starts 0, 5, 5 mean that the second page is empty.
    std::vector<int> pageStarts;         // first row of each page
    // Left edges rounded to whole report units, ascending and without duplicates.
    std::vector<double> columnX;
};

// Throws Abort when the callback returns false; without a callback the work cannot be cancelled.
// It is called before a page is handled, so three pages report 0, 1 and 2 of 3.
void step(const ReportProgress& progress, int done, int total)
{
    if (progress && !progress(done, total))
        throw Abort();
}

// Works in two passes, because a row can be sized only once the left edges of all pages are known.
// The first pass collects the edges and numbers them from left to right; the second groups each
// page's texts by rounded top and puts each text into the column of its edge.
Table tabulate(const PreparedReport& report, const ReportProgress& progress)
{
    Table t;
    std::set<long> xs;
    for (const PreparedPage& page : report.pages)
        for (const DisplayItem& it : page.items)
            if (it.kind == DisplayItem::Text && !it.text.isEmpty())
                xs.insert(std::lround(it.rect.left()));
    std::map<long, int> column;
    for (long x : xs) {
        column.emplace(x, int(t.columnX.size()));
        t.columnX.push_back(double(x));
    }
    const int total = report.pageCount();
    for (const PreparedPage& page : report.pages) {
        step(progress, int(t.pageStarts.size()), total);
        t.pageStarts.push_back(int(t.rows.size()));
        std::map<long, std::vector<const DisplayItem*>> lines;
        // The filter and the rounding must stay the same as in the first pass. An edge missing
        // from the column map would be inserted by operator[] with index 0, and its text would
        // land in the first column.
        for (const DisplayItem& it : page.items)
            if (it.kind == DisplayItem::Text && !it.text.isEmpty())
                lines[std::lround(it.rect.top())].push_back(&it);
        // The map is ordered by top, so rows come out from top to bottom whatever the order of the
        // page's display list.
        for (auto& [top, items] : lines) {
            std::vector<Cell> row(t.columnX.size());
            for (const DisplayItem* it : items) {
                Cell& cell = row[size_t(column[std::lround(it->rect.left())])];
                if (cell.isEmpty()) {
                    cell.text = it->text;
                    cell.value = it->value;
                    cell.format = it->format;
                } else { // two texts in one cell: only text can hold both
                    // Texts are joined in display list order. Dropping the value and its format
                    // makes the workbook writer store the joined text instead of the first item's
                    // number or date.
                    cell.text += u' ' + it->text;
                    cell.value = QVariant();
                    cell.format.clear();
                }
            }
            t.rows.push_back(std::move(row));
        }
    }
    return t;
}

// Writes through a ChosenSaveFile: the target changes only when all was written.
template<typename Fn>
void writeAtomically(const QString& fileName, Fn&& fill)
{
    ChosenSaveFile file(fileName);
    if (!file.open())
        writeFailed(fileName, file.errorString());
    fill(file);
    if (!file.commit())
        writeFailed(fileName, file.errorString());
}

// Quotes a field only when it holds the separator, a quote or a line break. Inner quotes are
// doubled before the outer ones are added, so a;"b" becomes "a;""b""".
QString csvField(const QString& text)
{
    if (!text.contains(u';') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString q = text;
    q.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

// The cell formats of a workbook, made once for each number format.
class XlsxFormats
{
public:
    explicit XlsxFormats(lxw_workbook* book)
        : m_book(book)
    {
    }
    // The format showing a value of `type` as the template's display format
    // does; without one (or one the sheet cannot show alike) numbers keep
    // the sheet's general format and dates show their date, and their time
    // when they have one.
    lxw_format* of(FieldType type, const QString& templateFormat, bool withTime)
    {
        QString numberFormat = DisplayFormat::sheetFormat(type, templateFormat);
        if (numberFormat.isEmpty() && isDateTimeType(type))
            numberFormat = withTime ? QStringLiteral("dd.mm.yyyy hh:mm:ss") : QStringLiteral("dd.mm.yyyy");
        if (numberFormat.isEmpty())
            return nullptr;
        // A reference into the map: a new key starts as a null pointer, and the assignment below
        // stores the created format for later cells.
        lxw_format*& format = m_formats[numberFormat];
        if (!format) {
            format = workbook_add_format(m_book);
            format_set_num_format(format, numberFormat.toUtf8().constData());
        }
        return format;
    }

private:
    lxw_workbook* m_book;
    std::map<QString, lxw_format*> m_formats; // owned by the workbook
};

// A cell of the value's own type: numbers stay numbers whatever their display
// text ("369,732.05"), and texts stay texts ("007").
lxw_error writeXlsxCell(lxw_worksheet* sheet, XlsxFormats& formats, lxw_row_t r, lxw_col_t c, const Cell& cell)
{
    // The most characters an Excel cell can hold; longer text is cut to this length before it is
    // converted to UTF-8.
    constexpr qsizetype kMaxCell = 32767;
    const QVariant& v = cell.value;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = v.toDouble();
        // Infinity and NaN have no number form in a sheet, so they fall through to the display
        // text.
        if (std::isfinite(number))
            return worksheet_write_number(sheet, r, c, number, formats.of(FieldType::Float, cell.format, false));
        break;
    }
    case QMetaType::Bool:
        return worksheet_write_boolean(sheet, r, c, v.toBool(), nullptr);
    case QMetaType::QDate:
    case QMetaType::QDateTime: {
        const QDateTime dt = v.typeId() == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime();
        // Sheet dates start in 1900 and end in 9999; a date outside these years, or an invalid
        // one, is written as its display text.
        if (dt.isValid() && dt.date().year() >= 1900 && dt.date().year() <= 9999) {
            const QTime time = dt.time();
            // Milliseconds go into the fractional seconds: 5 s and 250 ms become 5.25.
            lxw_datetime when = {dt.date().year(), dt.date().month(), dt.date().day(), time.hour(), time.minute(),
                                 time.second() + time.msec() / 1000.0};
            // A date and time at exactly midnight counts as a date alone, so without a template
            // format it shows no 00:00:00.
            const bool withTime = v.typeId() == QMetaType::QDateTime && time != QTime(0, 0);
            return worksheet_write_datetime(sheet, r, c, &when, formats.of(FieldType::DateTime, cell.format, withTime));
        }
        break;
    }
    default:
        break;
    }
    return worksheet_write_string(sheet, r, c, cell.text.left(kMaxCell).toUtf8().constData(), nullptr);
}

} // namespace

// Only the part after the last dot counts: "sales.2.PDF" is a PDF export, and a name without a dot
// gives nothing.
std::optional<ReportExportFormat> reportExportFormat(const QString& fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == u"rtf")
        return ReportExportFormat::Rtf;
    if (ext == u"pdf")
        return ReportExportFormat::Pdf;
    if (ext == u"xlsx")
        return ReportExportFormat::Xlsx;
    if (ext == u"html" || ext == u"htm")
        return ReportExportFormat::Html;
    if (ext == u"csv")
        return ReportExportFormat::Csv;
    if (ext == u"txt")
        return ReportExportFormat::Txt;
    return std::nullopt;
}

bool exportReport(const PreparedReport& report, const QString& fileName, const OverwriteConfirm& confirm,
                  const ReportProgress& progress)
{
    refuseLiveDatabaseTarget(fileName); // before any other word about it, the question to replace it among them
    // The format is settled before the question about replacing, so the user is not asked about a
    // file that could not be written anyway.
    const auto format = reportExportFormat(fileName);
    if (!format)
        throw Error(QStringLiteral("Cannot export to \"%1\": unknown file type \"%2\"")
                        .arg(QDir::toNativeSeparators(fileName), QFileInfo(fileName).suffix()));
    // A missing confirmation function counts as a refusal: an existing file is then kept and the
    // result is false.
    if (QFileInfo::exists(fileName) && !(confirm && confirm(fileName)))
        return false;
    switch (*format) {
    case ReportExportFormat::Rtf: writeReportRtf(report, fileName, progress); break;
    case ReportExportFormat::Pdf: writeReportPdf(report, fileName, progress); break;
    case ReportExportFormat::Xlsx: writeReportXlsx(report, fileName, progress); break;
    case ReportExportFormat::Html: writeReportHtml(report, fileName, progress); break;
    case ReportExportFormat::Csv: writeReportCsv(report, fileName, progress); break;
    case ReportExportFormat::Txt: writeReportTxt(report, fileName, progress); break;
    }
    return true;
}

void printReport(const PreparedReport& report, QPagedPaintDevice& device, int fromPage, int toPage,
                 const ReportProgress& progress)
{
    const int count = report.pageCount();
    // With ten pages, from 3 to 0 means pages 3 to 10. For a report without pages the end stays 0,
    // so the check below throws, and a PDF export of such a report fails with that error.
    if (toPage <= 0)
        toPage = count;
    if (fromPage < 1 || toPage > count || fromPage > toPage)
        throw Error(QStringLiteral("The pages %1 to %2 are not in the report (it has %3)").arg(fromPage).arg(toPage).arg(count));
    // Set before the painter begins, because beginning already opens the first page. The margins
    // are cleared after this call, since the layout brings its own.
    device.setPageLayout(report.pageLayout);
    // the layout's margins are drawn by paintPage itself
    device.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    QPainter painter;
    if (!painter.begin(&device))
        throw Error(QStringLiteral("Cannot start printing the report"));
    // Report units are 1/96 inch; a device with 300 dots per inch gets a scale of 3.125.
    const double scale = device.logicalDpiX() / 96.0;
    for (int i = fromPage - 1; i < toPage; ++i) {
        step(progress, i - fromPage + 1, toPage - fromPage + 1);
        // The painter's start has opened the first sheet, so a new one is needed only from the
        // second printed page on.
        if (i > fromPage - 1 && !device.newPage())
            throw Error(QStringLiteral("Cannot start a new page"));
        // Saved and restored around each page; otherwise the scale would multiply from page to
        // page, along with any painter state paintPage leaves behind.
        painter.save();
        painter.scale(scale, scale);
        report.paintPage(painter, i);
        painter.restore();
    }
    if (!painter.end())
        throw Error(QStringLiteral("Cannot finish printing the report"));
}

void writeReportPdf(const PreparedReport& report, const QString& fileName, const ReportProgress& progress)
{
    writeAtomically(fileName, [&](QIODevice& file) {
        // Lives inside the lambda, so the PDF writer is finished and destroyed before
        // writeAtomically commits the file.
        QPdfWriter pdf(&file);
        pdf.setCreator(QStringLiteral("Vantorell CRM"));
        pdf.setTitle(report.name);
        pdf.setResolution(300);
        printReport(report, pdf, 1, 0, progress);
    });
}

void writeReportCsv(const PreparedReport& report, const QString& fileName, const ReportProgress& progress)
{
    const Table t = tabulate(report, progress);
    writeAtomically(fileName, [&](QIODevice& file) {
        QTextStream out(&file);
        out.setEncoding(QStringConverter::Utf8);
        for (const auto& row : t.rows) {
            QStringList cells;
            // Empty cells are written too, which gives every line the same number of fields.
            for (const Cell& c : row)
                cells << csvField(c.text);
            out << cells.join(u';') << "\r\n";
        }
        // The stream buffers its output, so a failed write may show in the status only after the
        // flush.
        out.flush();
        if (out.status() != QTextStream::Ok)
            writeFailed(fileName, file.errorString());
    });
}

// Imitates the page's layout in fixed-width characters: each text is padded to the character
// column derived from its left edge. A text that runs past the next column pushes that one to the
// right instead of being overwritten.
void writeReportTxt(const PreparedReport& report, const QString& fileName, const ReportProgress& progress)
{
    const Table t = tabulate(report, progress);
    constexpr double kCharWidth = 7; // report units per character column
    writeAtomically(fileName, [&](QIODevice& file) {
        QTextStream out(&file);
        out.setEncoding(QStringConverter::Utf8);
        size_t page = 0;
        for (size_t r = 0; r < t.rows.size(); ++r) {
            if (page + 1 < t.pageStarts.size() && int(r) == t.pageStarts[page + 1]) {
                out << "\f\n";
                ++page;
            }
            QString line;
            for (size_t c = 0; c < t.rows[r].size(); ++c) {
                const QString& cell = t.rows[r][c].text;
                if (cell.isEmpty())
                    continue;
                // An edge at 100 units gives character column 14. If the line has 10 characters, 4
                // spaces are added; if it already has 14 or more, a single space keeps the two
                // texts apart.
                const int at = int(t.columnX[c] / kCharWidth);
                if (line.size() < at)
                    line += QString(at - line.size(), u' ');
                else if (!line.isEmpty())
                    line += u' ';
                QString flat = cell;
                // A line break inside a cell would split the row and lose the alignment of the
                // cells after it.
                flat.replace(u'\n', u' ');
                line += flat;
            }
            out << line << '\n';
        }
        out.flush();
    });
}

void writeReportHtml(const PreparedReport& report, const QString& fileName, const ReportProgress& progress)
{
    const Table t = tabulate(report, progress);
    writeAtomically(fileName, [&](QIODevice& file) {
        QTextStream out(&file);
        out.setEncoding(QStringConverter::Utf8);
        out << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" << report.name.toHtmlEscaped()
            << "</title>\n<style>table{border-collapse:collapse}td{padding:1px 6px;vertical-align:top}"
               "tr.page td{border-top:1px solid #888}</style></head><body>\n<table>\n";
        size_t page = 0;
        for (size_t r = 0; r < t.rows.size(); ++r) {
            bool pageStart = false;
            // A loop, not a single test, because pages without texts share their start with the
            // next page and all of them must be passed at this row. The very first page gets no
            // dividing line.
            while (page < t.pageStarts.size() && int(r) == t.pageStarts[page]) {
                pageStart = page > 0;
                ++page;
            }
            out << (pageStart ? "<tr class=\"page\">" : "<tr>");
            for (const Cell& cell : t.rows[r])
                out << "<td>" << cell.text.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")) << "</td>";
            out << "</tr>\n";
        }
        out << "</table>\n</body></html>\n";
        out.flush();
    });
}

void writeReportXlsx(const PreparedReport& report, const QString& fileName, const ReportProgress& progress)
{
    const Table t = tabulate(report, progress);
    const QFileInfo target(fileName);
    // written beside the target under another name and renamed over it, so
    // a failed export leaves neither a half file nor a damaged old one
    QTemporaryFile temp(target.absoluteDir().filePath(QStringLiteral(".report-XXXXXX.xlsx")));
    if (!temp.open())
        writeFailed(fileName, temp.errorString());
    const QByteArray tempName = QFile::encodeName(temp.fileName());
    temp.close();
    lxw_workbook* book = workbook_new(tempName.constData());
    if (!book)
        writeFailed(fileName, QStringLiteral("the workbook could not be created"));
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    XlsxFormats formats(book);
    lxw_error err = LXW_NO_ERROR;
    // The bounds are the size of an xlsx sheet, 1,048,576 rows by 16,384 columns; cells beyond
    // them are not written. The first failed cell ends both loops.
    for (size_t r = 0; r < t.rows.size() && r < 1048576 && err == LXW_NO_ERROR; ++r) {
        for (size_t c = 0; c < t.rows[r].size() && c < 16384 && err == LXW_NO_ERROR; ++c) {
            const Cell& cell = t.rows[r][c];
            if (cell.isEmpty())
                continue;
            err = writeXlsxCell(sheet, formats, lxw_row_t(r), lxw_col_t(c), cell);
        }
    }
    // Closing writes the file and frees the workbook with its sheet and formats, so it has to run
    // even after a failed cell, and none of them may be used afterwards.
    const lxw_error closed = workbook_close(book);
    if (err != LXW_NO_ERROR || closed != LXW_NO_ERROR) {
        QFile::remove(temp.fileName());
        // The cell error is reported in preference to the closing error, since it came first.
        writeFailed(fileName, QString::fromUtf8(lxw_strerror(err != LXW_NO_ERROR ? err : closed)));
    }
    // From here the file belongs to replaceChosenFile, and the temporary object must no longer
    // delete it by name.
    temp.setAutoRemove(false);
    // the temporary file is private (0600); the export gets the mode the others get
    replaceChosenFile(temp.fileName(), fileName);
}

// Builds a text document with one table per page and converts it to RTF completely in memory, so
// the target is opened only when all the bytes are ready.
void writeReportRtf(const PreparedReport& report, const QString& fileName, const ReportProgress& progress)
{
    const Table t = tabulate(report, progress);
    QTextDocument doc;
    doc.setMetaInformation(QTextDocument::DocumentTitle, report.name);
    QTextCursor cursor(&doc);
    QTextTableFormat tableFormat;
    tableFormat.setBorderStyle(QTextFrameFormat::BorderStyle_None);
    tableFormat.setCellPadding(2);
    // A report without texts has no columns, but a table format needs at least one.
    const int columns = std::max(1, int(t.columnX.size()));
    for (size_t page = 0; page < t.pageStarts.size(); ++page) {
        const int first = t.pageStarts[page];
        const int end = page + 1 < t.pageStarts.size() ? t.pageStarts[page + 1] : int(t.rows.size());
        if (page > 0) {
            // The page break is a property of the block inserted between two tables. An empty page
            // still gets this block, though no table follows it.
            QTextBlockFormat breakBefore;
            breakBefore.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            cursor.movePosition(QTextCursor::End);
            cursor.insertBlock(breakBefore);
        }
        if (end <= first)
            continue;
        QTextTable* table = cursor.insertTable(end - first, columns, tableFormat);
        for (int r = first; r < end; ++r)
            for (int c = 0; c < int(t.rows[size_t(r)].size()); ++c)
                if (!t.rows[size_t(r)][size_t(c)].isEmpty())
                    table->cellAt(r - first, c).firstCursorPosition().insertText(t.rows[size_t(r)][size_t(c)].text);
        // Inserting a table leaves the cursor in its first cell; without this move the next page's
        // block and table would not start after it.
        cursor.movePosition(QTextCursor::End);
    }
    const QByteArray rtf = RtfWriter::write(doc);
    writeAtomically(fileName, [&](QIODevice& file) {
        if (file.write(rtf) != rtf.size())
            writeFailed(fileName, file.errorString());
    });
}

// The page is counted from 0, unlike the range given to printReport. The size is rounded up so
// that a fraction of a pixel at the right or bottom edge is not cut off.
QImage renderReportPage(const PreparedReport& report, int page, double dpi)
{
    const QSizeF paper = report.paperSize();
    const double scale = dpi / 96.0;
    QImage image(QSize(int(std::ceil(paper.width() * scale)), int(std::ceil(paper.height() * scale))),
                 QImage::Format_RGB32);
    // 3780 dots per metre is 96 dots per inch. It stays fixed whatever the requested resolution,
    // because the painter's scale does the enlarging; a higher value here would enlarge fonts
    // sized in points a second time.
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(scale, scale);
    report.paintPage(painter, page);
    // Ended before the return, so that the image is not handed over while a painter is still
    // active on it.
    painter.end();
    return image;
}

QString dumpReport(const PreparedReport& report)
{
    // Indexed by the item's kind, so the names must keep the order of the DisplayItem kinds, and a
    // new kind needs a name here.
    static const char* kinds[] = {"text", "line", "rect", "image", "checkbox", "richtext"};
    QString out;
    QTextStream s(&out);
    s << "report \"" << report.name << "\" pages " << report.pageCount() << '\n';
    for (const QString& w : report.warnings)
        s << "warning " << w << '\n';
    for (int p = 0; p < report.pageCount(); ++p) {
        s << "page " << (p + 1) << '\n';
        for (const DisplayItem& it : report.pages[size_t(p)].items) {
            // Positions and sizes are rounded to one decimal, so smaller differences do not show
            // up in a comparison.
            s << "  " << kinds[it.kind] << ' ' << QString::number(it.rect.x(), 'f', 1) << ','
              << QString::number(it.rect.y(), 'f', 1) << ' ' << QString::number(it.rect.width(), 'f', 1) << 'x'
              << QString::number(it.rect.height(), 'f', 1);
            if (it.kind == DisplayItem::CheckBox)
                s << (it.checked ? " checked" : " unchecked");
            if (it.kind == DisplayItem::Image)
                s << (it.image >= 0 ? " image" : " no-image");
            if (it.kind == DisplayItem::Text || it.kind == DisplayItem::RichText) {
                QString text = it.text;
                // Line breaks become a visible \n, which keeps each item on one line of the dump.
                text.replace(u'\n', QStringLiteral("\\n"));
                s << " \"" << text << '"';
            }
            s << '\n';
        }
    }
    return out;
}

} // namespace vcrm
