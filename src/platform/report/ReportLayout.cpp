#include "platform/report/ReportEngineRun.h"

#include "platform/data/Field.h"

#include <QFontMetricsF>
#include <QTextDocument>

#include <cmath>

namespace vcrm {

namespace {

constexpr int kMaxPages = 100000;

QFontMetricsF metricsFor(const QFont& font)
{
    static QImage device(1, 1, QImage::Format_ARGB32); // 96 dpi, as report units
    return QFontMetricsF(font, &device);
}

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

} // namespace

void ReportEngine::Run::resetForPass()
{
    out = PreparedReport();
    out.name = tpl.name;
    out.pageLayout = tpl.pageLayout;
    page = tpl.pageSize();
    pageNo = 0;
    y = 0;
    line = 0;
    pageHasBody = false;
    for (auto& a : aggregates)
        a.reset();
    for (auto& b : bands)
        for (auto& o : b.objects) {
            o.font = out.fontIndex(o.object->font);
            o.imageWarned = false;
            o.fileImage = o.fileImageSource >= 0 ? out.addImage(fileImages[size_t(o.fileImageSource)]) : -1;
        }
    footerHeight = pageFooter >= 0 ? tpl.bands[size_t(pageFooter)].height : 0;
    columnFooterHeight = columnFooter >= 0 ? tpl.bands[size_t(columnFooter)].height : 0;
    bottomLimit = page.height() - footerHeight - columnFooterHeight;
}

// The band's items at the band's origin, and its height.

double ReportEngine::Run::renderBand(int bandIdx, std::vector<DisplayItem>& items)
{
    BandPlan& plan = bands[size_t(bandIdx)];
    const ReportBand& b = *plan.band;
    double height = b.height;
    for (ObjectPlan& op : plan.objects) {
        const ReportObject& o = *op.object;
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
            QString text;
            for (const TextPiece& piece : op.pieces) {
                if (piece.expression < 0)
                    text += piece.literal;
                else if (it.kind == DisplayItem::RichText) // values are text, never markup
                    text += evaluateText(piece.expression, o.format).toHtmlEscaped();
                else
                    text += evaluateText(piece.expression, o.format);
            }
            it.text = std::move(text);
            if (o.autoHeight) {
                double needed = 0;
                if (it.kind == DisplayItem::Text) {
                    int flags = int(o.align);
                    if (o.wordWrap)
                        flags |= Qt::TextWordWrap;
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
                it.rect.setHeight(std::max(o.rect.height(), needed));
            }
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
            it.checked = o.keepAspect;
            if (op.expression >= 0) {
                const QVariant v = evaluate(op.expression);
                QImage img;
                if (v.isValid() && !v.isNull())
                    img = QImage::fromData(v.toByteArray());
                if (img.isNull()) {
                    if (v.isValid() && !v.isNull() && !op.imageWarned) {
                        warnings << QStringLiteral("An image of band \"%1\", object \"%2\" did not load")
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
        height = std::max(height, it.rect.bottom());
        items.push_back(std::move(it));
    }
    return height;
}

void ReportEngine::Run::place(std::vector<DisplayItem>& items, double at)
{
    auto& dest = out.pages.back().items;
    for (DisplayItem& it : items) {
        it.rect.translate(0, at);
        dest.push_back(std::move(it));
    }
}

void ReportEngine::Run::printFixedBand(int bandIdx, double at)
{
    std::vector<DisplayItem> items;
    renderBand(bandIdx, items);
    place(items, at);
}

void ReportEngine::Run::startPage()
{
    if (pageNo >= kMaxPages)
        throw Error(QStringLiteral("The report has more than %1 pages").arg(kMaxPages));
    out.pages.emplace_back();
    ++pageNo;
    y = 0;
    pageHasBody = false;
    for (auto& a : aggregates)
        if (a.resetPage)
            a.reset();
    if (pageHeader >= 0)
        printBand(pageHeader, false);
    if (pageNo == 1 && reportTitle >= 0)
        printBand(reportTitle, false);
    if (columnHeader >= 0)
        printBand(columnHeader, false);
}

void ReportEngine::Run::finishPage()
{
    if (columnFooter >= 0)
        printFixedBand(columnFooter, y);
    if (pageFooter >= 0)
        printFixedBand(pageFooter, page.height() - footerHeight);
}

void ReportEngine::Run::newPage()
{
    finishPage();
    startPage();
}

// Prints a body band at the current position, starting a new page first
// when it does not fit. A band taller than a whole page is clipped.

void ReportEngine::Run::printBand(int bandIdx, bool body)
{
    const ReportBand& b = *bands[size_t(bandIdx)].band;
    if (body && b.startNewPage && pageHasBody)
        newPage();
    std::vector<DisplayItem> items;
    double h = renderBand(bandIdx, items);
    if (y + h > bottomLimit && pageHasBody) {
        newPage();
        items.clear();
        h = renderBand(bandIdx, items); // page numbers are those of the new page
    }
    const double room = bottomLimit - y;
    if (h > room) {
        warnings << QStringLiteral("The band \"%1\" is taller than the page and was cut on page %2")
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
        for (int d : plan.details)
            runDetail(d, q);
        q.next();
        if (q.eof())
            break;
        const QVariantList next = groupValues(plan);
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
            for (int g = groups - 1; g >= changed; --g)
                if (plan.footers[size_t(g)] >= 0)
                    printBand(plan.footers[size_t(g)]);
            q.next();
            for (int g = changed; g < groups; ++g) {
                resetGroupAggregates(plan.groups[size_t(g)]);
                printBand(plan.groups[size_t(g)]);
            }
            current = next;
            lineNo = 0;
        }
    }
    if (rowNo > 0) {
        q.last();
        for (int g = groups - 1; g >= 0; --g)
            if (plan.footers[size_t(g)] >= 0)
                printBand(plan.footers[size_t(g)]);
    }
}

void ReportEngine::Run::runDetail(int bandIdx, const SqlQuery& master)
{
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
    openConnection();
    createDatasets();
    planBands();
    compileExpressions();
    totalPages = 0;
    pass();
    if (usesTotalPages) {
        totalPages = out.pageCount();
        warnings.clear();
        pass();
    }
    out.warnings = planWarnings + warnings;
    return std::move(out);
}

} // namespace vcrm
