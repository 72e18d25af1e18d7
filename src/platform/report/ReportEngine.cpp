#include "platform/report/ReportEngine.h"

#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/grid/DisplayFormat.h"
#include "platform/script/ScriptEngine.h"
#include "platform/script/ScriptIdentifierResolver.h"
#include "platform/script/ScriptRegistry.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QRegularExpression>
#include <QTextDocument>

#include <cmath>
#include <optional>

namespace vcrm {

namespace {

constexpr int kMaxPages = 100000;
constexpr qint64 kExpressionSteps = 1000000;

bool isIdentStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// The filter variables the filter dialog fills: Filter, Filter2 .. Filter10.
bool isFilterVariable(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^filter([2-9]|10)?$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(name).hasMatch();
}

// A filter condition must stay one condition: no statement separator and no
// parenthesis that closes what it did not open (both outside quoted texts).
void checkFilterText(const QString& name, const QString& text)
{
    int depth = 0;
    QChar quote;
    for (const QChar c : text) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"')
            quote = c;
        else if (c == u'(')
            ++depth;
        else if (c == u')' && --depth < 0)
            break;
        else if (c == u';')
            depth = -1000;
        if (depth < 0)
            break;
    }
    if (depth != 0 || !quote.isNull())
        throw Error(QStringLiteral("The report filter %1 is not a single condition: %2").arg(name, text.left(200)));
}

QFontMetricsF metricsFor(const QFont& font)
{
    static QImage device(1, 1, QImage::Format_ARGB32); // 96 dpi, as report units
    return QFontMetricsF(font, &device);
}

QString valueText(const QVariant& v, FieldType type, const QString& format)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (!format.isEmpty())
        return DisplayFormat::format(type, v, format);
    switch (v.typeId()) {
    case QMetaType::Double: {
        const double d = v.toDouble();
        return QString::number(d, 'g', 15);
    }
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QByteArray:
        return {};
    default:
        return v.toString();
    }
}

FieldType typeOfValue(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return FieldType::Float;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return FieldType::Integer;
    case QMetaType::Bool:
        return FieldType::Boolean;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return FieldType::DateTime;
    default:
        return FieldType::String;
    }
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

QString spliceReportFilters(const QString& sql, const ReportEngine::VariableLookup& variables)
{
    QString out;
    out.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        // quoted texts and comments pass unchanged
        if (c == u'\'' || c == u'"') {
            qsizetype j = sql.indexOf(c, i + 1);
            j = j < 0 ? n : j + 1;
            out += QStringView(sql).mid(i, j - i);
            i = j;
            continue;
        }
        if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            qsizetype j = sql.indexOf(u'\n', i);
            j = j < 0 ? n : j;
            out += QStringView(sql).mid(i, j - i);
            i = j;
            continue;
        }
        if (c == u'[') {
            const qsizetype j = sql.indexOf(u']', i + 1);
            if (j > i) {
                const QString name = sql.mid(i + 1, j - i - 1).trimmed();
                if (isFilterVariable(name)) {
                    QVariant value;
                    const QString text = variables && variables(name, value) ? value.toString().trimmed() : QString();
                    if (!text.isEmpty()) {
                        checkFilterText(name, text);
                        out += QStringLiteral(" AND (") + text + u')';
                    }
                    i = j + 1;
                    continue;
                }
            }
        }
        out += c;
        ++i;
    }
    return out;
}

// One preparation: the datasets, the compiled expressions and the layout state.
struct ReportEngine::Run : ScriptIdentifierResolver
{
    enum class SlotKind { Variable, Aggregate, Page, TotalPages, Line };
    struct Slot
    {
        SlotKind kind;
        int index = -1;
    };
    struct Expression
    {
        QString text;
        QString owner; // "band \"B\", object \"O\""
        int dataset = -1; // a plain "Dataset.Field"
        QString field;
        std::optional<Slot> slot; // a plain name
        QString routine;          // anything else: a compiled routine
    };
    struct TextPiece
    {
        QString literal;
        int expression = -1;
    };
    struct ObjectPlan
    {
        const ReportObject* object = nullptr;
        std::vector<TextPiece> pieces; // text and rich text
        int expression = -1;           // check box, image from a field
        qint16 font = -1;
        int fileImageSource = -1; // index into fileImages
        qint32 fileImage = -1;    // index into the pass's images
        bool imageWarned = false;
    };
    struct BandPlan
    {
        const ReportBand* band = nullptr;
        std::vector<ObjectPlan> objects;
        int dataset = -1;
        int condition = -1; // group header
        std::vector<int> groups;   // data band: its group headers, outermost first
        std::vector<int> footers;  // data band: the footer of each group (-1 none)
        std::vector<int> details;  // data band: detail bands
    };
    struct AggregateState
    {
        const ReportAggregateDef* def = nullptr;
        int expression = -1;
        int band = -1;
        int resetGroup = -1; // band index of the group header
        bool resetPage = false;
        double sum = 0;
        qint64 count = 0;
        std::optional<double> min, max;
        void reset()
        {
            sum = 0;
            count = 0;
            min.reset();
            max.reset();
        }
        QVariant value() const
        {
            switch (def->function) {
            case AggregateFunction::Sum:
                return sum;
            case AggregateFunction::Count:
                return count;
            case AggregateFunction::Avg:
                return count ? QVariant(sum / double(count)) : QVariant();
            case AggregateFunction::Min:
                return min ? QVariant(*min) : QVariant();
            case AggregateFunction::Max:
                return max ? QVariant(*max) : QVariant();
            }
            return {};
        }
    };

    Run(ReportEngine& owner, const ReportTemplate& t) : e(owner), tpl(t), script(owner.m_functions) {}

    ReportEngine& e;
    const ReportTemplate& tpl;
    Connection readOnly;
    std::vector<std::unique_ptr<SqlQuery>> datasets;
    std::vector<Expression> expressions;
    QHash<QString, Slot> names;
    std::vector<BandPlan> bands;
    std::vector<AggregateState> aggregates;
    ScriptEngine script;
    bool usesTotalPages = false;

    // layout state
    PreparedReport out;
    QSizeF page;
    double y = 0;
    int pageNo = 0;
    int totalPages = 0;
    int line = 0;
    bool pageHasBody = false;
    bool inPageBand = false;
    double bottomLimit = 0;
    int pageHeader = -1, pageFooter = -1, columnHeader = -1, columnFooter = -1, reportTitle = -1, summary = -1;
    QStringList warnings;

    // --- ScriptIdentifierResolver
    bool hasIdentifier(const QString& name) const override
    {
        if (findSlot(name))
            return true;
        const qsizetype sep = name.indexOf(QLatin1String("__"));
        return sep > 0 && datasetIndex(name.left(sep)) >= 0;
    }
    QVariant readIdentifier(const QString& name) override
    {
        if (auto s = findSlot(name))
            return slotValue(*s, name);
        const qsizetype sep = name.indexOf(QLatin1String("__"));
        return fieldValue(datasetIndex(name.left(sep)), name.mid(sep + 2));
    }
    void writeIdentifier(const QString& name, const QVariant&) override
    {
        throw Error(QStringLiteral("%1 cannot be changed by a report expression").arg(name));
    }

    std::optional<Slot> findSlot(const QString& name) const
    {
        auto it = names.constFind(name.toLower());
        if (it != names.constEnd())
            return *it;
        QVariant dummy;
        if (e.m_variables && e.m_variables(name, dummy))
            return Slot{SlotKind::Variable, -1};
        return std::nullopt;
    }

    QVariant slotValue(const Slot& s, const QString& name) const
    {
        switch (s.kind) {
        case SlotKind::Variable: {
            QVariant v;
            if (e.m_variables && e.m_variables(name, v))
                return v;
            return s.index >= 0 ? tpl.variables[size_t(s.index)].value : QVariant();
        }
        case SlotKind::Aggregate:
            return aggregates[size_t(s.index)].value();
        case SlotKind::Page:
            return pageNo;
        case SlotKind::TotalPages:
            return totalPages;
        case SlotKind::Line:
            return line;
        }
        return {};
    }

    int datasetIndex(const QString& name) const
    {
        for (size_t i = 0; i < tpl.datasets.size(); ++i)
            if (tpl.datasets[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    }

    const Field& fieldOf(int ds, const QString& field) const
    {
        const SqlQuery& q = *datasets[size_t(ds)];
        const Field* f = q.isActive() ? q.findField(field) : nullptr;
        if (!f)
            throw Error(QStringLiteral("The dataset \"%1\" has no field \"%2\"").arg(tpl.datasets[size_t(ds)].name, field));
        return *f;
    }

    QVariant fieldValue(int ds, const QString& field) const
    {
        const Field& f = fieldOf(ds, field);
        if (datasets[size_t(ds)]->isEmpty())
            return {};
        return f.value();
    }

    // --- preparation
    void openConnection()
    {
        // A connection of its own, switched to queries only: a template's SQL
        // can read everything the user's database holds but change nothing.
        readOnly.open(e.m_connection.connectionString());
        readOnly.execute(readOnly.dialect().readOnlySessionStatement());
    }

    void openDataset(int i, const SqlQuery* master)
    {
        SqlQuery& q = *datasets[size_t(i)];
        const ReportDatasetDef& def = tpl.datasets[size_t(i)];
        q.close();
        Params& params = q.params();
        for (int k = 0; k < params.count(); ++k) {
            Param& p = params.at(k);
            const Field* mf = master && master->isActive() ? master->findField(p.name()) : nullptr;
            if (mf) {
                p.setValue(master->isEmpty() ? QVariant() : mf->value());
                continue;
            }
            QVariant v;
            if (e.m_variables && e.m_variables(p.name(), v)) {
                p.setValue(v);
                continue;
            }
            bool found = false;
            for (size_t vi = 0; vi < tpl.variables.size() && !found; ++vi) {
                if (tpl.variables[vi].name.compare(p.name(), Qt::CaseInsensitive) == 0) {
                    p.setValue(tpl.variables[vi].value);
                    found = true;
                }
            }
            if (!found)
                throw Error(QStringLiteral("Report dataset \"%1\": no value for the parameter :%2").arg(def.name, p.name()));
        }
        try {
            q.open();
        } catch (const Error& err) {
            throw Error(QStringLiteral("Report dataset \"%1\" failed: %2").arg(def.name, err.message()));
        }
    }

    void createDatasets()
    {
        for (const ReportDatasetDef& def : tpl.datasets) {
            auto q = std::make_unique<SqlQuery>(&readOnly);
            q->setObjectName(def.name);
            q->setSql(spliceReportFilters(def.sql, e.m_variables));
            datasets.push_back(std::move(q));
        }
        // datasets without a master open once; the others with each master row
        for (size_t i = 0; i < tpl.datasets.size(); ++i)
            if (tpl.datasets[i].master.isEmpty())
                openDataset(int(i), nullptr);
    }

    // "Main.Name" -> "Main__Name" (the resolver's spelling), outside quoted
    // texts and comments.
    QString rewriteFieldReferences(const QString& text) const
    {
        QString out;
        const qsizetype n = text.size();
        qsizetype i = 0;
        while (i < n) {
            const QChar c = text[i];
            if (c == u'\'') {
                qsizetype j = text.indexOf(u'\'', i + 1);
                j = j < 0 ? n : j + 1;
                out += QStringView(text).mid(i, j - i);
                i = j;
                continue;
            }
            if (c == u'{') {
                qsizetype j = text.indexOf(u'}', i + 1);
                j = j < 0 ? n : j + 1;
                out += QStringView(text).mid(i, j - i);
                i = j;
                continue;
            }
            if (isIdentStart(c) && (i == 0 || (text[i - 1] != u'.' && !isIdentChar(text[i - 1])))) {
                qsizetype j = i;
                while (j < n && isIdentChar(text[j]))
                    ++j;
                const QString first = text.mid(i, j - i);
                qsizetype k = j;
                while (k < n && text[k].isSpace())
                    ++k;
                if (k < n && text[k] == u'.' && datasetIndex(first) >= 0) {
                    qsizetype m = k + 1;
                    while (m < n && text[m].isSpace())
                        ++m;
                    qsizetype m2 = m;
                    while (m2 < n && isIdentChar(text[m2]))
                        ++m2;
                    if (m2 > m && isIdentStart(text[m])) {
                        out += first + QStringLiteral("__") + text.mid(m, m2 - m);
                        i = m2;
                        continue;
                    }
                }
                out += first;
                i = j;
                continue;
            }
            out += c;
            ++i;
        }
        return out;
    }

    int addExpression(const QString& text, const QString& owner)
    {
        Expression x;
        x.text = text;
        x.owner = owner;
        static const QRegularExpression fieldRef(QStringLiteral("^\\s*([A-Za-z_]\\w*)\\s*\\.\\s*([A-Za-z_]\\w*)\\s*$"));
        static const QRegularExpression plainName(QStringLiteral("^\\s*([A-Za-z_]\\w*)\\s*$"));
        static const QRegularExpression totalPagesRe(QStringLiteral("\\bTotalPages\\b"),
                                                     QRegularExpression::CaseInsensitiveOption);
        if (totalPagesRe.match(text).hasMatch())
            usesTotalPages = true;
        if (auto m = fieldRef.match(text); m.hasMatch() && datasetIndex(m.captured(1)) >= 0) {
            x.dataset = datasetIndex(m.captured(1));
            x.field = m.captured(2);
        } else if (auto p = plainName.match(text); p.hasMatch() && findSlot(p.captured(1))) {
            x.slot = findSlot(p.captured(1));
        } else {
            x.routine = QStringLiteral("__ReportExpr%1").arg(expressions.size());
        }
        expressions.push_back(std::move(x));
        return int(expressions.size() - 1);
    }

    void compileExpressions()
    {
        QString source;
        QHash<int, int> lineToExpression;
        int lineNo = 1;
        for (size_t i = 0; i < expressions.size(); ++i) {
            const Expression& x = expressions[i];
            if (x.routine.isEmpty())
                continue;
            QString body = rewriteFieldReferences(x.text);
            body.replace(u'\n', u' ').replace(u'\r', u' ');
            source += QStringLiteral("function %1: Variant;\nbegin\nResult := %2\n;\nend;\n").arg(x.routine, body);
            for (int k = 0; k < 5; ++k)
                lineToExpression.insert(lineNo + k, int(i));
            lineNo += 5;
        }
        if (source.isEmpty())
            return;
        script.setResolver(this);
        script.setStepLimit(kExpressionSteps);
        script.setScriptText(source);
        if (auto err = script.checkSyntax()) {
            const int idx = lineToExpression.value(err->line, -1);
            if (idx < 0)
                throw Error(QStringLiteral("Report expressions do not compile: %1").arg(err->message));
            const Expression& x = expressions[size_t(idx)];
            throw Error(QStringLiteral("Report %1: the expression \"%2\" does not compile: %3")
                            .arg(x.owner, x.text.left(200), err->message));
        }
    }

    QVariant evaluate(int index, FieldType* type = nullptr)
    {
        const Expression& x = expressions[size_t(index)];
        try {
            if (x.dataset >= 0) {
                const Field& f = fieldOf(x.dataset, x.field);
                if (type)
                    *type = f.dataType();
                return datasets[size_t(x.dataset)]->isEmpty() ? QVariant() : f.value();
            }
            QVariant v = x.slot ? slotValue(*x.slot, x.text.trimmed()) : script.call(x.routine);
            if (type)
                *type = typeOfValue(v);
            return v;
        } catch (const Abort&) {
            throw;
        } catch (const Error& err) {
            throw Error(QStringLiteral("Report %1: the expression \"%2\" failed: %3")
                            .arg(x.owner, x.text.left(200), err.message()));
        }
    }

    QString evaluateText(int index, const QString& format)
    {
        FieldType type = FieldType::String;
        const QVariant v = evaluate(index, &type);
        return valueText(v, type, format);
    }

    void planBands()
    {
        const auto& tb = tpl.bands;
        bands.resize(tb.size());
        auto bandIndex = [&](const QString& name) {
            for (size_t i = 0; i < tb.size(); ++i)
                if (tb[i].name.compare(name, Qt::CaseInsensitive) == 0)
                    return int(i);
            return -1;
        };
        // names expressions can read
        for (size_t i = 0; i < tpl.variables.size(); ++i)
            names.insert(tpl.variables[i].name.toLower(), Slot{SlotKind::Variable, int(i)});
        for (size_t i = 0; i < tpl.aggregates.size(); ++i)
            names.insert(tpl.aggregates[i].name.toLower(), Slot{SlotKind::Aggregate, int(i)});
        names.insert(QStringLiteral("page"), Slot{SlotKind::Page});
        names.insert(QStringLiteral("totalpages"), Slot{SlotKind::TotalPages});
        names.insert(QStringLiteral("line"), Slot{SlotKind::Line});

        for (size_t i = 0; i < tb.size(); ++i) {
            const ReportBand& b = tb[i];
            BandPlan& plan = bands[i];
            plan.band = &b;
            if (!b.dataset.isEmpty())
                plan.dataset = datasetIndex(b.dataset);
            switch (b.type) {
            case BandType::PageHeader: pageHeader = int(i); break;
            case BandType::PageFooter: pageFooter = int(i); break;
            case BandType::ColumnHeader: columnHeader = int(i); break;
            case BandType::ColumnFooter: columnFooter = int(i); break;
            case BandType::ReportTitle: reportTitle = int(i); break;
            case BandType::Summary: summary = int(i); break;
            case BandType::GroupHeader: {
                plan.condition = addExpression(b.condition, QStringLiteral("band \"%1\", group condition").arg(b.name));
                BandPlan& data = bands[size_t(bandIndex(b.group))];
                data.groups.push_back(int(i));
                data.footers.push_back(-1);
                break;
            }
            case BandType::DetailData:
                bands[size_t(bandIndex(b.master))].details.push_back(int(i));
                break;
            default:
                break;
            }
        }
        for (size_t i = 0; i < tb.size(); ++i) {
            if (tb[i].type != BandType::GroupFooter)
                continue;
            const int header = bandIndex(tb[i].group);
            BandPlan& data = bands[size_t(bandIndex(tb[size_t(header)].group))];
            for (size_t g = 0; g < data.groups.size(); ++g)
                if (data.groups[g] == header)
                    data.footers[g] = int(i);
        }
        for (const ReportAggregateDef& def : tpl.aggregates) {
            AggregateState s;
            s.def = &def;
            s.band = bandIndex(def.band);
            if (def.reset.compare(u"page", Qt::CaseInsensitive) == 0)
                s.resetPage = true;
            else if (!def.reset.isEmpty())
                s.resetGroup = bandIndex(def.reset);
            if (!def.expression.isEmpty())
                s.expression = addExpression(def.expression, QStringLiteral("aggregate \"%1\"").arg(def.name));
            aggregates.push_back(s);
        }
        for (size_t i = 0; i < tb.size(); ++i) {
            const ReportBand& b = tb[i];
            for (const ReportObject& o : b.objects) {
                ObjectPlan op;
                op.object = &o;
                const QString owner = QStringLiteral("band \"%1\", object \"%2\"").arg(b.name, o.name);
                if (o.kind == ObjectKind::Text || o.kind == ObjectKind::RichText) {
                    QList<TextPart> parts;
                    try {
                        parts = splitTextExpressions(o.text);
                    } catch (const ReportTemplateError& err) {
                        throw Error(QStringLiteral("Report %1: %2").arg(owner, err.reason()));
                    }
                    for (const TextPart& part : parts) {
                        TextPiece piece;
                        if (part.isExpression)
                            piece.expression = addExpression(part.text, owner);
                        else
                            piece.literal = part.text;
                        op.pieces.push_back(std::move(piece));
                    }
                } else if (o.kind == ObjectKind::CheckBox || (o.kind == ObjectKind::Image && !o.text.isEmpty())) {
                    op.expression = addExpression(o.text, owner);
                }
                if (o.kind == ObjectKind::Image && !o.file.isEmpty()) {
                    QImage img(o.file);
                    if (img.isNull())
                        planWarnings << QStringLiteral("The image \"%1\" of %2 did not load").arg(o.file, owner);
                    else {
                        op.fileImageSource = int(fileImages.size());
                        fileImages.push_back(img);
                    }
                }
                bands[i].objects.push_back(std::move(op));
            }
        }
    }
    std::vector<QImage> fileImages;
    QStringList planWarnings;

    // --- layout
    void resetForPass()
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
    double footerHeight = 0;
    double columnFooterHeight = 0;

    // The band's items at the band's origin, and its height.
    double renderBand(int bandIdx, std::vector<DisplayItem>& items)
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

    void place(std::vector<DisplayItem>& items, double at)
    {
        auto& dest = out.pages.back().items;
        for (DisplayItem& it : items) {
            it.rect.translate(0, at);
            dest.push_back(std::move(it));
        }
    }

    void printFixedBand(int bandIdx, double at)
    {
        std::vector<DisplayItem> items;
        renderBand(bandIdx, items);
        place(items, at);
    }

    void startPage()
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

    void finishPage()
    {
        if (columnFooter >= 0)
            printFixedBand(columnFooter, y);
        if (pageFooter >= 0)
            printFixedBand(pageFooter, page.height() - footerHeight);
    }

    void newPage()
    {
        finishPage();
        startPage();
    }

    // Prints a body band at the current position, starting a new page first
    // when it does not fit. A band taller than a whole page is clipped.
    void printBand(int bandIdx, bool body = true)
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

    void accumulate(int bandIdx)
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

    void resetGroupAggregates(int groupBand)
    {
        for (auto& a : aggregates)
            if (a.resetGroup == groupBand)
                a.reset();
    }

    QVariantList groupValues(const BandPlan& plan)
    {
        QVariantList values;
        for (int g : plan.groups)
            values << evaluate(bands[size_t(g)].condition);
        return values;
    }

    void runDataBand(int bandIdx)
    {
        BandPlan& plan = bands[size_t(bandIdx)];
        SqlQuery& q = *datasets[size_t(plan.dataset)];
        q.first();
        int rowNo = 0;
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
            line = rowNo;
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
            }
        }
        if (rowNo > 0) {
            q.last();
            for (int g = groups - 1; g >= 0; --g)
                if (plan.footers[size_t(g)] >= 0)
                    printBand(plan.footers[size_t(g)]);
        }
    }

    void runDetail(int bandIdx, const SqlQuery& master)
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

    void pass()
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

    PreparedReport run()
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
};

ReportEngine::ReportEngine(Connection& connection) : m_connection(connection) {}

ReportEngine::~ReportEngine() = default;

void ReportEngine::setVariables(VariableLookup lookup)
{
    m_variables = std::move(lookup);
}

void ReportEngine::setFunctions(ScriptRegistry* registry)
{
    m_functions = registry;
}

PreparedReport ReportEngine::prepare(const ReportTemplate& report)
{
    Run run(*this, report);
    return run.run();
}

PreparedReport ReportEngine::prepare(const QByteArray& templateXml)
{
    return prepare(ReportTemplate::parse(templateXml));
}

} // namespace vcrm
