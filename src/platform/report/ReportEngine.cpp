#include "platform/report/ReportEngine.h"
#include "platform/i18n/TranslateText.h"

#include "platform/report/ReportEngineRun.h"

#include "platform/data/Field.h"
#include "platform/data/FieldValue.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionDefaults.h"
#include "platform/db/PgStatementCache.h"
#include "platform/grid/DisplayFormat.h"
#include "platform/script/ScriptEngine.h"
#include "platform/script/ScriptIdentifierResolver.h"
#include "platform/script/ScriptRegistry.h"

#include <QLocale>
#include <QHash>
#include <QImage>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>

#include <libpq-fe.h>

#include <cmath>
#include <optional>

namespace vcrm {

namespace {

constexpr qint64 kExpressionSteps = 1000000;

bool isIdentStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// A date the engine hands over as ISO text ("2024-03-01", "2024-03-01
// 10:15:00"): SQLite gives expressions and computed columns no date type.
bool looksLikeIsoDate(const QString& text)
{
    static const QRegularExpression iso(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}([ T]\\d{2}:\\d{2}(:\\d{2}(\\.\\d+)?)?)?$"));
    return text.size() >= 10 && text.size() <= 26 && text[4] == u'-' && iso.match(text).hasMatch();
}

QString valueText(const QVariant& v, FieldType type, const QString& format)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (!format.isEmpty()) {
        // a display format asks for a date: ISO text is taken as one
        if ((type == FieldType::String || type == FieldType::Memo) && v.typeId() == QMetaType::QString
            && looksLikeIsoDate(v.toString()) && fieldvalue::toDateTime(v).isValid())
            type = FieldType::DateTime;
        return DisplayFormat::format(type, v, format);
    }
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        // written with the decimal sign of the interface's language (QLocale()
        // follows it), like the formatted cells beside them; grouping is a
        // format's to ask for
        QLocale locale;
        locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
        return locale.toString(v.toDouble(), 'g', 15);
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

// A connection of its own, switched to queries only: a template's SQL can
// read everything the user's database holds but change nothing.
void openReadOnly(Connection& session, const Connection& source)
{
    session.open(source.connectionString());
    session.setReadOnlySession();
}

} // namespace

struct ReportSessionKeeper::Kept
{
    Connection connection;
    QString source; // the connection string it was opened from
    bool lent = false;
    QTimer idle;

    // Begins the next report's read-only transaction on the kept session;
    // false when the session cannot serve a report reading `source` as a
    // new one would.
    bool resume(const Connection& from)
    {
        // a new connection takes the time-outs the user has now
        const ConnectionTimeouts t = defaultConnectionTimeouts();
        if (from.connectionString() != source || connection.commandTimeout() != t.command
            || connection.connectTimeout() != t.connect || connection.networkTimeout() != t.network)
            return false;
        pg_conn* conn = connection.pgHandle();
        if (!conn)
            return false; // closed for being idle
        // a session the server dropped while it waited (a restart, the
        // server's idle limit) has the server's goodbye waiting on the socket
        PQconsumeInput(conn);
        if (PQstatus(conn) != CONNECTION_OK || PQtransactionStatus(conn) != PQTRANS_IDLE)
            return false;
        try {
            connection.setReadOnlySession(); // a new transaction, a new snapshot
        } catch (const Error&) {
            return false;
        }
        return true;
    }

    // Ends the report's transaction; false when the session is not as a
    // report leaves it, or the server refuses to clean it up.
    bool putAway()
    {
        pg_conn* conn = connection.pgHandle();
        if (!conn || PQstatus(conn) != CONNECTION_OK)
            return false;
        // The report's own transaction is still open (a failed statement
        // leaves it aborted); a session outside it, or still running a
        // statement, may hold what a rollback does not undo.
        const PGTransactionStatusType state = PQtransactionStatus(conn);
        if (state != PQTRANS_INTRANS && state != PQTRANS_INERROR)
            return false;
        try {
            connection.execute(QStringLiteral("ROLLBACK"));
            connection.execute(QStringLiteral("SELECT pg_advisory_unlock_all()"));
            // a statement prepared for a report of "select *" would no
            // longer run once a column is added to its table
            connection.execute(QStringLiteral("DEALLOCATE ALL"));
            connection.pgStatements().forget();
        } catch (const Error&) {
            return false;
        }
        return true;
    }
};

ReportSessionKeeper::ReportSessionKeeper() = default;

ReportSessionKeeper::~ReportSessionKeeper() = default;

bool ReportSessionKeeper::holdsSession() const
{
    return m_kept && m_kept->connection.isOpen();
}

Connection* ReportSessionKeeper::lend(const Connection& source)
{
    if (!source.dialect().isServer() || (m_kept && m_kept->lent))
        return nullptr;
    if (m_kept && !m_kept->resume(source))
        m_kept.reset();
    if (!m_kept) {
        auto kept = std::make_unique<Kept>();
        openReadOnly(kept->connection, source);
        kept->source = source.connectionString();
        kept->idle.setSingleShot(true);
        Kept* k = kept.get();
        QObject::connect(&k->idle, &QTimer::timeout, [k] {
            if (!k->lent)
                k->connection.close();
        });
        m_kept = std::move(kept);
    }
    m_kept->idle.stop();
    m_kept->lent = true;
    return &m_kept->connection;
}

void ReportSessionKeeper::giveBack()
{
    m_kept->lent = false;
    bool kept = false;
    try {
        kept = m_kept->putAway();
    } catch (...) {
    }
    if (!kept) {
        m_kept.reset();
        return;
    }
    m_kept->idle.start(qMax(0, m_idleSeconds) * 1000);
}

bool ReportEngine::Run::hasIdentifier(const QString& name) const
{
    if (findSlot(name))
        return true;
    const qsizetype sep = name.indexOf(QLatin1String("__"));
    return sep > 0 && datasetIndex(name.left(sep)) >= 0;
}

QVariant ReportEngine::Run::readIdentifier(const QString& name)
{
    if (auto s = findSlot(name))
        return slotValue(*s, name);
    const qsizetype sep = name.indexOf(QLatin1String("__"));
    return fieldValue(datasetIndex(name.left(sep)), name.mid(sep + 2));
}

void ReportEngine::Run::writeIdentifier(const QString& name, const QVariant&)
{
    throw Error(TranslateText(QStringLiteral("%1 cannot be changed by a report expression")).arg(name));
}

std::optional<ReportEngine::Run::Slot> ReportEngine::Run::findSlot(const QString& name) const
{
    auto it = names.constFind(name.toLower());
    if (it != names.constEnd())
        return *it;
    QVariant dummy;
    if (e.m_variables && e.m_variables(name, dummy))
        return Slot{SlotKind::Variable, -1};
    return std::nullopt;
}

QVariant ReportEngine::Run::slotValue(const Slot& s, const QString& name) const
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

int ReportEngine::Run::datasetIndex(const QString& name) const
{
    for (size_t i = 0; i < tpl.datasets.size(); ++i)
        if (tpl.datasets[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

const Field& ReportEngine::Run::fieldOf(int ds, const QString& field) const
{
    const SqlQuery& q = *datasets[size_t(ds)];
    const Field* f = q.isActive() ? q.findField(field) : nullptr;
    if (!f)
        throw Error(TranslateText(QStringLiteral("The dataset \"%1\" has no field \"%2\"")).arg(tpl.datasets[size_t(ds)].name, field));
    return *f;
}

QVariant ReportEngine::Run::fieldValue(int ds, const QString& field) const
{
    const Field& f = fieldOf(ds, field);
    if (datasets[size_t(ds)]->isEmpty())
        return {};
    return f.value();
}

void ReportEngine::Run::openDataset(int i, const SqlQuery* master)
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
            throw Error(TranslateText(QStringLiteral("Report dataset \"%1\": no value for the parameter :%2")).arg(def.name, p.name()));
    }
    try {
        q.open();
    } catch (const Error& err) {
        throw Error(TranslateText(QStringLiteral("Report dataset \"%1\" failed: %2")).arg(def.name, err.message()));
    }
}

void ReportEngine::Run::createDatasets()
{
    for (const ReportDatasetDef& def : tpl.datasets) {
        auto q = std::make_unique<SqlQuery>(&readOnly);
        q->setObjectName(def.name);
        q->setSql(spliceReportFilters(def.sql, e.m_variables, e.m_connection.dialect().engine()));
        datasets.push_back(std::move(q));
    }
    // datasets without a master open once; the others with each master row
    for (size_t i = 0; i < tpl.datasets.size(); ++i)
        if (tpl.datasets[i].master.isEmpty())
            openDataset(int(i), nullptr);
}

// "Main.Name" -> "Main__Name" (the resolver's spelling), outside quoted
// texts and comments.

QString ReportEngine::Run::rewriteFieldReferences(const QString& text) const
{
    QString out;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == u'\'' || c == u'{') { // a string or a comment is copied as it stands
            qsizetype j = text.indexOf(c == u'{' ? u'}' : u'\'', i + 1);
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

int ReportEngine::Run::addExpression(const QString& text, const QString& owner)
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
        x.fieldKey = x.field.toLower();
    } else if (auto p = plainName.match(text); p.hasMatch() && findSlot(p.captured(1))) {
        x.slot = findSlot(p.captured(1));
    } else {
        x.routine = QStringLiteral("__ReportExpr%1").arg(expressions.size());
    }
    expressions.push_back(std::move(x));
    return int(expressions.size() - 1);
}

void ReportEngine::Run::compileExpressions()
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
            throw Error(TranslateText(QStringLiteral("Report expressions do not compile: %1")).arg(err->message));
        const Expression& x = expressions[size_t(idx)];
        throw Error(TranslateText(QStringLiteral("Report %1: the expression \"%2\" does not compile: %3"))
                        .arg(x.owner, x.text.left(200), err->message));
    }
}

QVariant ReportEngine::Run::evaluate(int index, FieldType* type)
{
    const Expression& x = expressions[size_t(index)];
    try {
        if (x.dataset >= 0) {
            const SqlQuery& q = *datasets[size_t(x.dataset)];
            const Field* found = q.isActive() ? q.findField(x.fieldKey) : nullptr;
            const Field& f = found ? *found : fieldOf(x.dataset, x.field); // names the field as written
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
        throw Error(TranslateText(QStringLiteral("Report %1: the expression \"%2\" failed: %3"))
                        .arg(x.owner, x.text.left(200), err.message()));
    }
}

bool ReportEngine::Run::isDatasetField(int index) const
{
    return expressions[size_t(index)].dataset >= 0;
}

QString ReportEngine::Run::evaluateText(int index, const QString& format, QVariant* typedValue)
{
    FieldType type = FieldType::String;
    const QVariant v = evaluate(index, &type);
    if (typedValue && v.isValid() && !v.isNull()) {
        // numbers, dates and Booleans keep their type for the exports that
        // can hold it; texts stay texts whatever they look like
        if (isNumericType(type))
            *typedValue = fieldvalue::toFloat(v) ? QVariant(*fieldvalue::toFloat(v)) : QVariant();
        else if (isDateTimeType(type) && type != FieldType::Time)
            *typedValue = fieldvalue::toDateTime(v).isValid() ? QVariant(fieldvalue::toDateTime(v)) : QVariant();
        else if (type == FieldType::Boolean)
            *typedValue = v.toBool();
        else if (isDatasetField(index) && v.typeId() == QMetaType::QString && looksLikeIsoDate(v.toString())
                 && fieldvalue::toDateTime(v).isValid()) {
            // the schema keeps dates as ISO text in text columns (on either
            // engine): they are dates all the same
            const QDateTime when = fieldvalue::toDateTime(v);
            *typedValue = v.toString().size() == 10 ? QVariant(when.date()) : QVariant(when);
        }
    }
    return valueText(v, type, format);
}

void ReportEngine::Run::planBands()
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
            plan.condition = addExpression(b.condition, TranslateText(QStringLiteral("band \"%1\", group condition")).arg(b.name));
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
            s.expression = addExpression(def.expression, TranslateText(QStringLiteral("aggregate \"%1\"")).arg(def.name));
        aggregates.push_back(s);
    }
    for (size_t i = 0; i < tb.size(); ++i) {
        const ReportBand& b = tb[i];
        for (const ReportObject& o : b.objects) {
            ObjectPlan op;
            op.object = &o;
            const QString owner = TranslateText(QStringLiteral("band \"%1\", object \"%2\"")).arg(b.name, o.name);
            if (o.kind == ObjectKind::Text || o.kind == ObjectKind::RichText) {
                QList<TextPart> parts;
                try {
                    parts = splitTextExpressions(o.text);
                } catch (const ReportTemplateError& err) {
                    throw Error(TranslateText(QStringLiteral("Report %1: %2")).arg(owner, err.reason()));
                }
                if (o.kind == ObjectKind::Text && parts.size() == 1 && parts.front().isExpression)
                    op.singleExpression = int(op.pieces.size());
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
                    planWarnings << TranslateText(QStringLiteral("The image \"%1\" of %2 did not load")).arg(o.file, owner);
                else {
                    op.fileImageSource = int(fileImages.size());
                    fileImages.push_back(img);
                }
            }
            bands[i].objects.push_back(std::move(op));
        }
    }
}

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

void ReportEngine::setProgress(Progress progress)
{
    m_progress = std::move(progress);
}

PreparedReport ReportEngine::prepare(const ReportTemplate& report)
{
    std::unique_ptr<Connection> own;
    Connection* session = m_keeper ? m_keeper->lend(m_connection) : nullptr;
    if (!session) {
        own = std::make_unique<Connection>();
        openReadOnly(*own, m_connection);
        session = own.get();
    }
    // after the run is gone, its datasets with it
    const auto giveBack = qScopeGuard([&] {
        if (!own)
            m_keeper->giveBack();
    });
    Run run(*this, report, *session);
    return run.run();
}

PreparedReport ReportEngine::prepare(const QByteArray& templateXml)
{
    return prepare(ReportTemplate::parse(templateXml));
}

} // namespace vcrm
