/*
 * Lays a report template out into pages of positioned display items. Once datasets, band plans and
 * expressions are ready, a pass opens the first page, walks the rows of the master bands, prints
 * the summary and closes the last page. A body band is rendered at its own origin, compared with
 * the room left, and only then moved to its place, so a page break can fall between rendering and
 * placing. Position, page number, aggregates and output are shared by all steps and set afresh for
 * each pass. When the total page count is used, the layout runs twice.
 */
#include "platform/report/ReportEngineRun.h"
#include "platform/i18n/TranslateText.h"

#include "platform/data/Field.h"
#include "platform/richtext/RtfReader.h"

#include <QFontMetricsF>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace vcrm {

namespace {

constexpr int kMaxPages = 100000;

QFontMetricsF metricsFor(const QFont& font)
{
    static QImage device(1, 1, QImage::Format_ARGB32); // 96 dpi, as report units
    return QFontMetricsF(font, &device);
}

// Text is judged by its wording, not as a number: an empty text, 0 and false in any case, with or
// without blanks around them, are false, and other text such as no is true.
bool truthy(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return false;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        return !s.isEmpty() && s != u"0" && s.compare(u"false", Qt::CaseInsensitive) != 0;
    }
    return v.toBool() || v.toDouble() != 0;
}

QString rtfToHtml(const QByteArray& rtf)
{
    QTextDocument doc;
    RtfReader::read(rtf, doc);
    return doc.toHtml();
}

// A value put into RTF source: its own braces and backslashes are text, and
// characters beyond ASCII are written as \uN.
QString rtfEscaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\\' || c == u'{' || c == u'}')
            out += u'\\' + QString(c);
        else if (c == u'\n')
            out += QStringLiteral("\\line ");
        else if (c.unicode() > 127)
            out += QStringLiteral("\\u%1?").arg(qint16(c.unicode()));
        else
            out += c;
    }
    return out;
}

} // namespace

void ReportEngine::Run::resetForPass()
{
    // Font and image indices belong to one PreparedReport, so the new one must get its fonts and
    // images registered again before any band is rendered.
    out = PreparedReport();
    measures.clear(); // font indices are given afresh below
    out.name = tpl.name;
    out.pageLayout = tpl.pageLayout;
    page = tpl.pageSize();
    pageNo = 0;
    y = 0;
    line = 0;
    outBytes = 0;
    pageHasBody = false;
    for (auto& a : aggregates)
        a.reset();
    for (auto& b : bands)
        for (auto& o : b.objects) {
            o.font = out.fontIndex(o.object->font);
            o.imageWarned = false;
            o.cutWarned = false; // each pass reports afresh: the last pass's warnings are kept
            o.fileImage = o.fileImageSource >= 0 ? out.addImage(fileImages[size_t(o.fileImageSource)]) : -1;
            // Marks objects the page-counting pass may skip: their frame does not depend on their
            // text, and none of their expressions has a routine. Objects with a routine are
            // evaluated in both passes.
            o.textOnly = o.object->kind == ObjectKind::Text && !o.object->autoHeight
                         && std::all_of(o.pieces.begin(), o.pieces.end(), [&](const TextPiece& piece) {
                                return piece.expression < 0 || expressions[size_t(piece.expression)].routine.isEmpty();
                            });
        }
    footerHeight = pageFooter >= 0 ? tpl.bands[size_t(pageFooter)].height : 0;
    columnFooterHeight = columnFooter >= 0 ? tpl.bands[size_t(columnFooter)].height : 0;
    // Body bands must end above this line. On a page 1000 high with footers of 50 and 30 it lies
    // at 920.
    bottomLimit = page.height() - footerHeight - columnFooterHeight;
}

// The band's items at the band's origin, and its height.

double ReportEngine::Run::renderBand(int bandIdx, std::vector<DisplayItem>& items)
{
    BandPlan& plan = bands[size_t(bandIdx)];
    const ReportBand& b = *plan.band;
    double height = b.height;
    items.reserve(items.size() + plan.objects.size());
    for (ObjectPlan& op : plan.objects) {
        const ReportObject& o = *op.object;
        // The frame's bottom still counts, so the band gets the same height, and the same page
        // breaks, as in the pass that renders the text.
        if (countingPages && op.textOnly) {
            height = std::max(height, o.rect.bottom());
            continue;
        }
        DisplayItem it;
        it.rect = o.rect;
        it.color = o.color.rgba();
        it.fill = o.fill.isValid() ? o.fill.rgba() : 0;
        it.frameColor = o.frameColor.rgba();
        it.frameWidth = float(o.frameWidth);
        it.frameSides = quint8(o.frameSides);
        it.align = quint16(o.align);
        it.wordWrap = o.wordWrap;
        it.font = op.font;
        it.radius = float(o.radius);
        switch (o.kind) {
        case ObjectKind::Text:
        case ObjectKind::RichText: {
            it.kind = o.kind == ObjectKind::Text ? DisplayItem::Text : DisplayItem::RichText;
            it.text = objectText(op, it.kind == DisplayItem::RichText, &it.value);
            if (it.value.isValid())
                it.format = o.format;
            // The cut comes before measuring, so the height and fit checks below work on the text
            // that is really kept.
            if (it.text.size() > kMaxTextLength) {
                it.text.truncate(kMaxTextLength);
                if (!op.cutWarned) {
                    warnings << TranslateText(QStringLiteral("The text of band \"%1\", object \"%2\" is longer than %3 "
                                                             "characters and was cut on page %4"))
                                    .arg(b.name, o.name)
                                    .arg(kMaxTextLength)
                                    .arg(pageNo);
                    op.cutWarned = true;
                }
            }
            if (o.autoHeight) {
                double needed = 0;
                if (it.kind == DisplayItem::Text) {
                    int flags = int(o.align);
                    if (o.wordWrap)
                        flags |= Qt::TextWordWrap;
                    // Width is limited to the frame less 4, as in checkTextFits, while the height
                    // of 1e6 is in effect unlimited, so the result tells how tall the wrapped text
                    // is.
                    needed = metricsFor(o.font)
                                 .boundingRect(QRectF(0, 0, std::max(1.0, o.rect.width() - 4), 1e6), flags, it.text)
                                 .height();
                } else {
                    QTextDocument doc;
                    doc.setDefaultFont(o.font);
                    doc.setHtml(it.text);
                    doc.setTextWidth(o.rect.width());
                    needed = doc.size().height();
                }
                // Automatic height only lets an object grow; a short text keeps the designed
                // frame.
                it.rect.setHeight(std::max(o.rect.height(), needed));
            }
            // This must follow the growth above, because the check compares the text with the
            // item's final rectangle.
            if (it.kind == DisplayItem::Text)
                checkTextFits(b, op, it);
            break;
        }
        case ObjectKind::Line:
            it.kind = DisplayItem::Line;
            it.color = o.frameColor.rgba();
            break;
        case ObjectKind::Rect:
            it.kind = DisplayItem::Rect;
            break;
        case ObjectKind::CheckBox:
            it.kind = DisplayItem::CheckBox;
            it.checked = truthy(evaluate(op.expression));
            break;
        case ObjectKind::Image:
            it.kind = DisplayItem::Image;
            // For an image item the checked flag carries the keep-aspect setting.
            it.checked = o.keepAspect;
            if (op.expression >= 0) {
                const QVariant v = evaluate(op.expression);
                QImage img;
                if (v.isValid() && !v.isNull())
                    img = QImage::fromData(v.toByteArray());
                // A null value leaves the picture out silently. Only data that is present but
                // cannot be decoded gives a warning, once per object and pass.
                if (img.isNull()) {
                    if (v.isValid() && !v.isNull() && !op.imageWarned) {
                        warnings << TranslateText(QStringLiteral("An image of band \"%1\", object \"%2\" did not load"))
                                        .arg(b.name, o.name);
                        op.imageWarned = true;
                    }
                } else {
                    it.image = out.addImage(img);
                }
            } else {
                it.image = op.fileImage;
            }
            break;
        }
        // A band stretches to its lowest object: with a height of 20 and an object from 2 to 32
        // the result is 32.
        height = std::max(height, it.rect.bottom());
        items.push_back(std::move(it));
    }
    return height;
}

// Shifts items from band to page coordinates and moves them into the last page, so the caller must
// not use their contents afterwards. The size is an estimate made of the item structures and two
// bytes per character of text; image data is not counted in it.
void ReportEngine::Run::place(std::vector<DisplayItem>& items, double at)
{
    auto& dest = out.pages.back().items;
    for (DisplayItem& it : items) {
        outBytes += qint64(sizeof(DisplayItem)) + it.text.size() * qint64(sizeof(QChar));
        it.rect.translate(0, at);
        dest.push_back(std::move(it));
    }
    if (outBytes > e.m_maxBytes)
        throw Error(TranslateText(QStringLiteral("The report is larger than %1 MB (page %2); narrow it with a filter"))
                        .arg(QString::number(double(e.m_maxBytes) / (1 << 20), 'g', 3))
                        .arg(pageNo));
}

// Joins literal pieces and evaluated expressions into one text. Literals go in as they are, while
// values are escaped for the format around them: in HTML a<b becomes a&lt;b, in RTF a brace gets a
// backslash. The typed value is requested only for the piece marked as the single expression.
QString ReportEngine::Run::objectText(ObjectPlan& op, bool rich, QVariant* typedValue)
{
    const ReportObject& o = *op.object;
    // a rich text written as RTF (or a field holding RTF, as descriptions
    // are stored) is read by the RTF codec and shown as its HTML
    const bool rtf = rich && o.text.trimmed().startsWith(QLatin1String("{\\rtf"));
    QString text;
    for (size_t k = 0; k < op.pieces.size(); ++k) {
        const TextPiece& piece = op.pieces[k];
        if (piece.expression < 0) {
            text += piece.literal;
            continue;
        }
        QString value = evaluateText(piece.expression, o.format, int(k) == op.singleExpression ? typedValue : nullptr);
        // When a rich text consists of one expression whose value is itself RTF, that value is the
        // whole document and must not be escaped.
        if (rich && op.pieces.size() == 1 && RtfReader::isRtf(value.toUtf8()))
            return rtfToHtml(value.toUtf8());
        if (rtf)
            value = rtfEscaped(value);
        else if (rich) // values are text, never markup
            value = value.toHtmlEscaped();
        text += value;
    }
    // Conversion waits until all pieces are joined, because a single literal may hold only part of
    // an RTF group.
    return rtf ? rtfToHtml(text.toUtf8()) : text;
}

// Prepares a quick upper bound for text widths. The slack of 15 percent of the line height per
// character leaves room for kerning, and fonts with extra spacing or changed capitals are excluded
// because single advances do not describe them. An advance of -1 means not measured yet. Members
// are initialised in declaration order, so metrics must be declared before kerningSlack.
ReportEngine::Run::TextMeasure::TextMeasure(const QFont& font)
    : metrics(metricsFor(font)),
      kerningSlack(metrics.height() * 0.15),
      plain(font.letterSpacing() == 0 && font.wordSpacing() == 0 && font.capitalization() == QFont::MixedCase),
      advances(0x500, -1.0f)
{
}

// Returns a width the text should not exceed, or nothing when no such bound can be given and the
// caller has to measure exactly. With a line height of 20 the slack is 3, so two characters of
// advance 7 and 8 give 7 + 3 + 8 + 3 = 21.
std::optional<double> ReportEngine::Run::TextMeasure::widthAtMost(const QString& text)
{
    if (!plain)
        return std::nullopt;
    double sum = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Latin, Greek and Cyrillic letters stand for one glyph each; marks
        // that combine with a neighbour and control characters do not
        if (u < 0x20 || (u >= 0x7f && u < 0xa0) || u == 0xad || (u >= 0x300 && u < 0x370) || u >= advances.size())
            return std::nullopt;
        float& advance = advances[u];
        if (advance < 0)
            advance = float(metrics.horizontalAdvance(c));
        sum += advance + kerningSlack;
    }
    return sum;
}

// Measures are created on first use, one per font index, with a negative index sharing slot 0.
// They are held by pointer, so a reference returned earlier stays valid when the vector grows,
// until resetForPass clears it.
ReportEngine::Run::TextMeasure& ReportEngine::Run::measureFor(const ObjectPlan& op)
{
    const size_t index = size_t(std::max<qint16>(op.font, 0));
    if (measures.size() <= index)
        measures.resize(index + 1);
    if (!measures[index])
        measures[index] = std::make_unique<TextMeasure>(op.object->font);
    return *measures[index];
}

// Marks an item as clipped when its text is too large for the frame. A single line goes through
// three tests of rising cost: the length times the widest character, the cached bound, and exact
// measuring. Wrapped or multi-line text is always measured exactly. The 0.5 added to the limits
// absorbs rounding.
void ReportEngine::Run::checkTextFits(const ReportBand& b, ObjectPlan& op, DisplayItem& it)
{
    const ReportObject& o = *op.object;
    const double width = std::max(1.0, it.rect.width() - 4);
    if (it.text.isEmpty())
        return;
    TextMeasure& measure = measureFor(op);
    const QFontMetricsF& fm = measure.metrics;
    bool fits = true;
    if (!o.wordWrap && !it.text.contains(u'\n')) {
        // most texts are short enough to fit without shaping them
        if (it.text.size() * fm.maxWidth() > width) {
            const std::optional<double> bound = measure.widthAtMost(it.text);
            // A bound within the width proves the text fits. A larger or absent bound proves
            // nothing, so only then is the line measured exactly.
            if (!bound || *bound > width)
                fits = fm.horizontalAdvance(it.text) <= width + 0.5;
        }
        fits = fits && fm.height() <= it.rect.height() + 0.5;
    } else {
        int flags = int(o.align);
        if (o.wordWrap)
            flags |= Qt::TextWordWrap;
        const QRectF needed = fm.boundingRect(QRectF(0, 0, width, 1e6), flags, it.text);
        fits = needed.height() <= it.rect.height() + 0.5 && needed.width() <= width + 0.5;
    }
    if (fits)
        return;
    // Each item is marked, but the warning comes once per object and pass. The flag is shared with
    // the length cut in renderBand, so an object cut there gives no second warning.
    it.clipped = true;
    if (!op.cutWarned) {
        warnings << TranslateText(QStringLiteral("The text of band \"%1\", object \"%2\" does not fit its frame "
                                                 "and was cut (first on page %3)"))
                        .arg(b.name, o.name)
                        .arg(pageNo);
        op.cutWarned = true;
    }
}

// Prints at a given height without testing for a page break or moving y. Footers need this: they
// lie below bottomLimit, where printBand would start another page or cut them.
void ReportEngine::Run::printFixedBand(int bandIdx, double at)
{
    std::vector<DisplayItem> items;
    renderBand(bandIdx, items);
    place(items, at);
}

void ReportEngine::Run::startPage()
{
    if (pageNo >= kMaxPages)
        throw Error(TranslateText(QStringLiteral("The report has more than %1 pages")).arg(kMaxPages));
    const size_t lastItems = out.pages.empty() ? 0 : out.pages.back().items.size();
    out.pages.emplace_back();
    out.pages.back().items.reserve(lastItems); // pages of a list are much alike
    ++pageNo;
    // Clearing pageHasBody before the headers are printed keeps printBand from starting yet
    // another page for a header that does not fit.
    y = 0;
    pageHasBody = false;
    // The finished page's footer has already shown its totals, so page aggregates can start over
    // before the new headers are evaluated.
    for (auto& a : aggregates)
        if (a.resetPage)
            a.reset();
    // the report title opens the first page, the page header follows it
    if (pageNo == 1 && reportTitle >= 0)
        printBand(reportTitle, false);
    if (pageHeader >= 0)
        printBand(pageHeader, false);
    if (columnHeader >= 0)
        printBand(columnHeader, false);
}

void ReportEngine::Run::finishPage()
{
    // The column footer follows directly below the last band, while the page footer stays at the
    // bottom edge. bottomLimit holds back the designed height of both.
    if (columnFooter >= 0)
        printFixedBand(columnFooter, y);
    if (pageFooter >= 0)
        printFixedBand(pageFooter, page.height() - footerHeight);
}

void ReportEngine::Run::newPage()
{
    // The order matters: footers go to the last page in the output and must show its number and
    // totals, which startPage replaces.
    finishPage();
    startPage();
}

// Prints a body band at the current position, starting a new page first
// when it does not fit. A band taller than a whole page is clipped.

void ReportEngine::Run::printBand(int bandIdx, bool body)
{
    const ReportBand& b = *bands[size_t(bandIdx)].band;
    // A forced page start is ignored while the page has no body band yet, so it does not leave an
    // empty page behind.
    if (body && b.startNewPage && pageHasBody)
        newPage();
    std::vector<DisplayItem> items;
    double h = renderBand(bandIdx, items);
    // Without a body band on the page a new one would offer no more room, so the band is cut below
    // instead of breaking pages forever.
    if (y + h > bottomLimit && pageHasBody) {
        newPage();
        items.clear();
        h = renderBand(bandIdx, items); // page numbers are those of the new page
    }
    const double room = bottomLimit - y;
    // With a room of 100, an item starting at 110 is dropped and one from 80 to 130 is shortened
    // to end at 100. The band then takes exactly the room left.
    if (h > room) {
        warnings << TranslateText(QStringLiteral("The band \"%1\" is taller than the page and was cut on page %2"))
                        .arg(b.name)
                        .arg(pageNo);
        h = std::max(0.0, room);
        std::vector<DisplayItem> kept;
        for (DisplayItem& it : items) {
            if (it.rect.top() >= h)
                continue;
            if (it.rect.bottom() > h)
                it.rect.setBottom(h);
            kept.push_back(std::move(it));
        }
        items.swap(kept);
    }
    place(items, y);
    y += h;
    if (body)
        pageHasBody = true;
}

// Adds the current row to the aggregates of this band. Count takes every row without evaluating
// anything; the others skip null, non-numeric and infinite values and count only what they add.
// The values 10, null and 20 give sum 30, count 2, minimum 10 and maximum 20.
void ReportEngine::Run::accumulate(int bandIdx)
{
    for (auto& a : aggregates) {
        if (a.band != bandIdx)
            continue;
        if (a.def->function == AggregateFunction::Count) {
            ++a.count;
            continue;
        }
        const QVariant v = evaluate(a.expression);
        if (!v.isValid() || v.isNull())
            continue;
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            continue;
        a.sum += d;
        ++a.count;
        a.min = a.min ? std::min(*a.min, d) : d;
        a.max = a.max ? std::max(*a.max, d) : d;
    }
}

void ReportEngine::Run::resetGroupAggregates(int groupBand)
{
    for (auto& a : aggregates)
        if (a.resetGroup == groupBand)
            a.reset();
}

QVariantList ReportEngine::Run::groupValues(const BandPlan& plan)
{
    QVariantList values;
    for (int g : plan.groups)
        values << evaluate(bands[size_t(g)].condition);
    return values;
}

// Prints one master band over its dataset, with group headers, footers and detail bands. Groups
// are ordered from the outermost to the innermost. The query's cursor is shared with the
// expressions, so it must stand on the right row whenever a band is printed or a group value is
// read.
void ReportEngine::Run::runDataBand(int bandIdx)
{
    BandPlan& plan = bands[size_t(bandIdx)];
    SqlQuery& q = *datasets[size_t(plan.dataset)];
    q.first();
    int rowNo = 0;
    int lineNo = 0; // Line counts the rows of the current group
    QVariantList current;
    const int groups = int(plan.groups.size());
    while (!q.eof() && !q.isEmpty()) {
        ++rowNo;
        if (rowNo == 1) {
            current = groupValues(plan);
            keepHeadersWithRow(plan, bandIdx, 0);
            for (int g = 0; g < groups; ++g) {
                resetGroupAggregates(plan.groups[size_t(g)]);
                printBand(plan.groups[size_t(g)]);
            }
        }
        line = ++lineNo;
        // after printing, so that a row that starts a new page counts
        // towards that page's totals
        printBand(bandIdx);
        accumulate(bandIdx);
        rowDone();
        for (int d : plan.details)
            runDetail(d, q);
        q.next();
        if (q.eof())
            break;
        const QVariantList next = groupValues(plan);
        // Finds the outermost group that changed; all groups inside it end too, even if their own
        // value is the same. Going from DE, Bonn to DE, Ulm gives 1 and renews only the inner
        // group, going to FR, Bonn gives 0 and renews both.
        int changed = groups;
        for (int g = 0; g < groups; ++g) {
            if (next[g] != current[g]) {
                changed = g;
                break;
            }
        }
        if (changed < groups) {
            // footers read the last row of the group that ends
            q.prior();
            // Footers close from the innermost group outwards and come before the resets below, so
            // that they still show the totals of the group that ends.
            for (int g = groups - 1; g >= changed; --g)
                if (plan.footers[size_t(g)] >= 0)
                    printBand(plan.footers[size_t(g)]);
            // The cursor returns to the first row of the new group, which its headers read.
            q.next();
            keepHeadersWithRow(plan, bandIdx, changed);
            for (int g = changed; g < groups; ++g) {
                resetGroupAggregates(plan.groups[size_t(g)]);
                printBand(plan.groups[size_t(g)]);
            }
            current = next;
            lineNo = 0;
        }
    }
    if (rowNo > 0) {
        // The loop left the cursor past the end; the closing footers need the last row again.
        q.last();
        for (int g = groups - 1; g >= 0; --g)
            if (plan.footers[size_t(g)] >= 0)
                printBand(plan.footers[size_t(g)]);
    }
}

// Group headers never stand alone at the bottom of a page: when the headers
// from group `fromGroup` on and the first row after them do not fit, the
// page ends before them.
void ReportEngine::Run::keepHeadersWithRow(const BandPlan& plan, int dataBand, int fromGroup)
{
    // A page without body bands is left as it is, since breaking it would gain nothing. The sum
    // uses designed heights, not stretched ones: at y 850 with a limit of 900, two headers of 20
    // and a row of 15 need 905, so a new page starts.
    if (!pageHasBody || size_t(fromGroup) >= plan.groups.size())
        return;
    double needed = tpl.bands[size_t(dataBand)].height;
    for (size_t g = size_t(fromGroup); g < plan.groups.size(); ++g)
        needed += tpl.bands[size_t(plan.groups[g])].height;
    if (y + needed > bottomLimit)
        newPage();
}

// Counts master rows only, and goes on counting through a second pass. The total handed out is
// never below the rows done, and a callback that returns false ends the run by exception.
void ReportEngine::Run::rowDone()
{
    ++rowsDone;
    if (e.m_progress && !e.m_progress(rowsDone, std::max(rowsDone, rowsTotal)))
        throw Abort();
}

void ReportEngine::Run::runDetail(int bandIdx, const SqlQuery& master)
{
    // A dataset with a master is opened again for the master's current row; one without a master
    // runs through the same rows each time. The line number is put back at the end, so bands
    // printed later see the master's own.
    BandPlan& plan = bands[size_t(bandIdx)];
    if (!tpl.datasets[size_t(plan.dataset)].master.isEmpty())
        openDataset(plan.dataset, &master);
    SqlQuery& q = *datasets[size_t(plan.dataset)];
    const int saveLine = line;
    int rowNo = 0;
    for (q.first(); !q.eof() && !q.isEmpty(); q.next()) {
        line = ++rowNo;
        printBand(bandIdx);
        accumulate(bandIdx);
    }
    line = saveLine;
}

void ReportEngine::Run::pass()
{
    resetForPass();
    startPage();
    for (size_t i = 0; i < bands.size(); ++i)
        if (tpl.bands[i].type == BandType::MasterData)
            runDataBand(int(i));
    if (summary >= 0)
        printBand(summary);
    finishPage();
}

PreparedReport ReportEngine::Run::run()
{
    createDatasets();
    planBands();
    compileExpressions();
    rowsTotal = 0;
    for (size_t i = 0; i < bands.size(); ++i)
        if (tpl.bands[i].type == BandType::MasterData && bands[i].dataset >= 0)
            rowsTotal += datasets[size_t(bands[i].dataset)]->recordCount();
    // Both passes report their rows, so 500 rows count as 1000 steps.
    if (usesTotalPages)
        rowsTotal *= 2;
    totalPages = 0;
    // with "page N of M" a first pass counts the pages; what texts of fixed
    // size show does not change where pages break, so that pass leaves them out
    countingPages = usesTotalPages;
    pass();
    countingPages = false;
    if (usesTotalPages) {
        // Only the second pass knows the total; during the first it is 0. Warnings of the first
        // pass are dropped because the second raises them again, while planWarnings are held apart
        // and survive.
        totalPages = out.pageCount();
        warnings.clear();
        pass();
    }
    out.warnings = planWarnings + warnings;
    // The output is a member, so without the move it would be copied; the run must not be used
    // again afterwards.
    return std::move(out);
}

} // namespace vcrm
