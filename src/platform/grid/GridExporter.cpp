/*
 * Writes what a data grid shows to an .html or .xlsx file. rows() flattens the header, groups,
 * data and footers into one list, with addRows recursing through the group tree, and both writers
 * walk that list from top to bottom. Cell i of a row belongs to m_columns[i]. The HTML prints the
 * texts, while the sheet prefers the typed values and falls back to the texts.
 */
#include "platform/grid/GridExporter.h"

#include "platform/data/Field.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/DataGridModel.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"
#include "platform/store/FileIo.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vcrm {

namespace {

[[noreturn]] void throwWriteError(const QString& fileName, const QString& reason)
{
    throw Error(TranslateText(QStringLiteral("Cannot write the file \"%1\": %2"))
                    .arg(QDir::toNativeSeparators(fileName), reason));
}

// The most characters a spreadsheet cell holds; the writer refuses a longer
// text outright, which would leave the cell empty without a word.
constexpr qsizetype kMaxCellText = 32767;

// Cuts by UTF-16 units before the conversion, so the limit is not counted in UTF-8 bytes.
QByteArray sheetText(const QString& text)
{
    if (text.size() <= kMaxCellText)
        return text.toUtf8();
    // If the unit at index 32766 opens a surrogate pair, the cut moves to 32766 units and the
    // whole character is dropped.
    qsizetype length = kMaxCellText;
    if (text.at(length - 1).isHighSurrogate())
        --length; // never half a character
    return text.left(length).toUtf8();
}

} // namespace

// The column list is taken once, here: columns shown, hidden or moved later do not change this
// exporter's output. The grid is held by reference and must outlive the exporter.
GridExporter::GridExporter(const DataGrid& grid)
    : m_grid(grid)
    , m_columns(grid.visibleColumnsInOrder())
{
}

// Takes a dataset row, not a position on screen; callers translate a position with orderedRow
// first. Texts and values are added in pairs, so both lists share the index of m_columns.
GridExporter::Row GridExporter::dataRow(int sourceRow, int level) const
{
    const DataGridModel& model = *m_grid.model();
    Row row;
    row.kind = Row::Kind::Data;
    row.level = level;
    row.sourceRow = sourceRow;
    for (int c : m_columns) {
        row.texts << model.cellText(sourceRow, c);
        row.values << model.cellValue(sourceRow, c);
    }
    return row;
}

// Adds a group's heading, then its contents, then its footer, so a nested group is complete before
// its parent's footer follows. Whether a group is expanded is not asked, which is why collapsed
// groups are exported in full.
void GridExporter::addRows(std::vector<Row>& rows, int node) const
{
    const DataGridModel& model = *m_grid.model();
    const GroupIndex& groups = model.groups();
    const GroupIndex::Node& g = groups.node(node);
    Row group;
    group.kind = Row::Kind::Group;
    group.level = g.level;
    group.text = model.groupText(node);
    rows.push_back(group);
    if (groups.isLastLevel(node)) {
        // The innermost groups hold a half-open range of ordered positions: begin 4 and end 7 give
        // positions 4, 5 and 6.
        for (int p = g.begin; p < g.end; ++p)
            rows.push_back(dataRow(model.orderedRow(p), g.level + 1));
    } else {
        // Child groups are numbered in succession: firstChild 5 with childCount 3 visits nodes 5,
        // 6 and 7.
        for (int child = 0; child < g.childCount; ++child)
            addRows(rows, g.firstChild + child);
    }
    if (!model.groupFootersVisible())
        return;
    Row footer;
    footer.kind = Row::Kind::GroupFooter;
    footer.level = g.level + 1;
    for (int c : m_columns) {
        QStringList texts;
        QVariant value;
        // A column can have several summaries in one group footer. Their texts are joined with a
        // space, such as "10 3", and as no single value stands for both, the typed value stays
        // Null and the sheet gets the joined text. With exactly one summary its value is kept.
        for (int item : model.groupSummaryItemsOfColumn(c)) {
            texts << model.groupSummaryText(node, item);
            value = model.groupSummaryValue(node, item);
        }
        footer.texts << texts.join(QLatin1Char(' '));
        footer.values << (texts.size() == 1 ? value : QVariant());
    }
    rows.push_back(footer);
}

// Builds the list anew on each call, from the grid as it is at that moment.
std::vector<GridExporter::Row> GridExporter::rows() const
{
    const DataGridModel& model = *m_grid.model();
    std::vector<Row> rows;
    Row header;
    header.kind = Row::Kind::Header;
    for (int c : m_columns)
        header.texts << m_grid.columnCaption(c);
    rows.push_back(header);
    if (model.isGrouped()) {
        for (int node = 0; node < model.groups().topCount(); ++node)
            addRows(rows, node);
    } else {
        const int count = model.rowCount();
        // Room for the data rows plus the header and the summary footer: 1000 rows reserve 1002.
        rows.reserve(size_t(count) + 2);
        for (int p = 0; p < count; ++p)
            rows.push_back(dataRow(model.orderedRow(p), 0));
    }
    if (m_grid.isFooterVisible() && model.hasFooterSummaries()) {
        Row footer;
        footer.kind = Row::Kind::Footer;
        for (int c : m_columns) {
            footer.texts << model.footerText(c);
            // A column without a summary still adds a Null, so the values stay lined up with the
            // columns.
            footer.values << (m_grid.column(c).footerSummary == SummaryKind::None ? QVariant() : model.footerValue(c));
        }
        rows.push_back(footer);
    }
    return rows;
}

void GridExporter::writeHtml(const QString& fileName) const
{
    QString html = QStringLiteral(
        "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title></title>\n<style>\n"
        "table { border-collapse: collapse; }\ntd, th { border: 1px solid #a0a0a0; padding: 2px 4px; }\n"
        "th, .group, .footer { background: #e0e0e0; }\n.group, .footer { font-weight: bold; }\n"
        "</style>\n</head>\n<body>\n<table>\n");
    const auto cells = [this](const Row& row, const char* tag) {
        QString out;
        for (qsizetype i = 0; i < row.texts.size(); ++i) {
            const int c = m_columns[size_t(i)];
            const ColumnAlignment a = m_grid.columnAlignment(c);
            const char* align = a == ColumnAlignment::Right ? " align=\"right\"" : a == ColumnAlignment::Center ? " align=\"center\"" : "";
            const QString text = row.texts[i].toHtmlEscaped();
            // The three arguments are filled in together, so a "%1" inside a cell's text is left
            // as it is.
            out += QStringLiteral("<%1%2>%3</%1>").arg(QLatin1String(tag), QLatin1String(align),
                                                     text.isEmpty() ? QStringLiteral("&nbsp;") : text);
        }
        return out;
    };
    // A colspan must be at least 1, even when no column is visible.
    const int span = qMax(1, int(m_columns.size()));
    for (const Row& row : rows()) {
        switch (row.kind) {
        case Row::Kind::Header:
            html += QStringLiteral("<tr>") + cells(row, "th") + QStringLiteral("</tr>\n");
            break;
        case Row::Kind::Group:
            // The group's text goes in last, so no later arg call can replace a "%1" inside it.
            // The indent grows by 16 pixels a level: level 2 gets 4 + 32 = 36.
            html += QStringLiteral("<tr class=\"group\"><td colspan=\"%1\" style=\"padding-left: %2px\">%3</td></tr>\n")
                        .arg(span)
                        .arg(4 + row.level * 16)
                        .arg(row.text.toHtmlEscaped());
            break;
        case Row::Kind::Data:
            html += QStringLiteral("<tr>") + cells(row, "td") + QStringLiteral("</tr>\n");
            break;
        case Row::Kind::GroupFooter:
        case Row::Kind::Footer:
            html += QStringLiteral("<tr class=\"footer\">") + cells(row, "td") + QStringLiteral("</tr>\n");
            break;
        }
    }
    html += QStringLiteral("</table>\n</body>\n</html>\n");
    ChosenSaveFile file(fileName); // replaces the file only once all of it is written
    if (!file.open())
        throwWriteError(fileName, file.errorString());
    file.write(html.toUtf8());
    if (!file.commit())
        throwWriteError(fileName, file.errorString());
}

// Checks the target, builds the workbook under a temporary name and replaces the target only after
// workbook_close has succeeded.
void GridExporter::writeXlsx(const QString& fileName) const
{
    refuseLiveDatabaseTarget(fileName);
    const QFileInfo target(fileName);
    if (!target.absoluteDir().exists())
        throwWriteError(fileName, TranslateText(QStringLiteral("the folder does not exist")));
    // written beside the target under another name, then renamed over it, so
    // a failure never leaves a partial file
    QTemporaryFile temp(target.absoluteDir().filePath(QStringLiteral(".export-XXXXXX.xlsx")));
    // The unique name exists only once open() has created the file. Until auto-removal is switched
    // off below, temp's destructor deletes the file when the function is left early.
    if (!temp.open())
        throwWriteError(fileName, temp.errorString());
    const QByteArray tempName = QFile::encodeName(temp.fileName());
    temp.close();

    lxw_workbook* book = workbook_new(tempName.constData());
    if (!book)
        throwWriteError(fileName, TranslateText(QStringLiteral("out of memory")));
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format* boldGrey = workbook_add_format(book);
    format_set_bold(boldGrey);
    format_set_bg_color(boldGrey, 0xE0E0E0);
    lxw_format* dateFormat = workbook_add_format(book);
    format_set_num_format(dateFormat, "dd.mm.yyyy");
    lxw_format* dateTimeFormat = workbook_add_format(book);
    format_set_num_format(dateTimeFormat, "dd.mm.yyyy hh:mm");

    // The value's type decides the cell's type, so numbers, flags and dates arrive as such and not
    // as text. Other types, and Null, are written as text, and an empty text leaves the cell
    // unwritten.
    const auto writeCell = [&](lxw_row_t r, lxw_col_t c, const QString& text, const QVariant& value, lxw_format* format) {
        switch (value.typeId()) {
        case QMetaType::LongLong:
        case QMetaType::Int:
        case QMetaType::Double:
            worksheet_write_number(sheet, r, c, value.toDouble(), format);
            return;
        case QMetaType::Bool:
            worksheet_write_boolean(sheet, r, c, value.toBool(), format);
            return;
        case QMetaType::QDate:
        case QMetaType::QDateTime: {
            const QDateTime dt = value.toDateTime();
            lxw_datetime when{dt.date().year(), dt.date().month(), dt.date().day(), dt.time().hour(),
                              dt.time().minute(), double(dt.time().second())};
            // Data cells come without a format and get one here by their time: 00:00 shows the
            // date alone, 14:30 shows date and time. A QDate converts to the start of its day, so
            // it normally shows without a time.
            worksheet_write_datetime(sheet, r, c, &when,
                                     format ? format : dt.time() == QTime(0, 0) ? dateFormat : dateTimeFormat);
            return;
        }
        default:
            if (!text.isEmpty())
                worksheet_write_string(sheet, r, c, sheetText(text).constData(), format);
        }
    };
    lxw_row_t r = 0;
    for (const Row& row : rows()) {
        if (row.kind == Row::Kind::Group) {
            // A group's text sits in the first column, indented by two spaces a level: level 2
            // gets four.
            worksheet_write_string(sheet, r, 0, sheetText(QString(row.level * 2, QLatin1Char(' ')) + row.text).constData(), bold);
        } else {
            lxw_format* format = row.kind == Row::Kind::Data ? nullptr : boldGrey;
            for (qsizetype i = 0; i < row.texts.size(); ++i)
                writeCell(r, lxw_col_t(i), row.texts[i], row.kind == Row::Kind::Header ? QVariant() : row.values.value(i), format);
        }
        ++r;
    }
    // Pixels divided by 7 give the sheet's column width, with 4 as the least: 140 pixels give 20,
    // and 21 pixels would give 3 but are raised to 4.
    for (size_t i = 0; i < m_columns.size(); ++i)
        worksheet_set_column(sheet, lxw_col_t(i), lxw_col_t(i), qMax(4.0, m_grid.columnWidth(m_columns[i]) / 7.0), nullptr);
    // The file is written only now, so errors such as a full disk show up here. The call also
    // frees the workbook with its sheet and formats, so none of those pointers may be used after
    // it.
    const lxw_error error = workbook_close(book);
    if (error != LXW_NO_ERROR) {
        QFile::remove(temp.fileName());
        throwWriteError(fileName, QString::fromUtf8(lxw_strerror(error)));
    }
    // Without this, temp's destructor would still try to delete the file under its temporary name.
    temp.setAutoRemove(false);
    replaceChosenFile(temp.fileName(), fileName);
}

} // namespace vcrm
