/*
 * Sorts companies or products into classes A, B and C by their share of a measured total and
 * stores the result. The RunABCCalculation at the end takes the current calculation of the data
 * module and calls the one above it, which reads the calculation, has ABCMeasureStatement build a
 * query, evaluates it on a read-only connection, orders the values and passes them to ClassifyABC.
 * Old rows are deleted and new ones inserted in one transaction, together with CalculatedAt.
 * ClassifyABC relies on the descending order made by its caller.
 */
#include "sales/ABCCalculationRun.h"

#include "controls/ControlTypes.h"
#include "core/DatabaseHelpers.h"
#include "core/MessageDlg.h"
#include "core/TdmConnection.h"
#include "core/services/IMainWindow.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Params.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlDialect.h"
#include "platform/db/Transaction.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/DateTimeUtil.h"
#include "platform/util/Error.h"
#include "sales/TdmCalculations.h"

#include <QDateTime>

#include <algorithm>
#include <functional>
#include <vector>

namespace vcrm {

namespace {

struct Subject
{
    qint64 id;
    double value;
};

struct Tables
{
    const char* subject;
    const char* values;
};

// 1 means companies, 2 products, and other numbers give nullptr: ABCMeasureStatement throws on it,
// RunABCCalculation returns without running.
const Tables* tablesOf(int dataType)
{
    static const Tables companies{"cm_Company", "cm_ABCCompanyValue"};
    static const Tables products{"cm_Product", "cm_ABCProductValue"};
    return dataType == 1 ? &companies : dataType == 2 ? &products : nullptr;
}

// A ";" outside quotes would start a second statement.
bool isSingleStatement(const QString& text)
{
    // Null outside quotes, otherwise the quote that must close the text. A doubled quote inside a
    // literal closes and reopens it at once, so in 'it''s; x' the semicolon still counts as
    // quoted.
    QChar quote;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"')
            quote = c;
        else if (c == u';' && !text.mid(i + 1).trimmed().isEmpty())
            return false;
        else if (c == u';')
            return true; // a closing ";" alone
    }
    return true;
}

QString withoutClosingSemicolon(QString text)
{
    text = text.trimmed();
    // Each round also trims what stood before the semicolon, so "x ; " comes out as "x".
    while (text.endsWith(u';'))
        text = text.chopped(1).trimmed();
    return text;
}

void bindPeriod(SqlQuery& q, const QDate& begin, const QDate& end)
{
    // the whole of both days: the measure compares date-times with them
    for (int i = 0; i < q.params().count(); ++i) {
        // Walks the parameters instead of asking by name, because a name used twice in the measure
        // is two parameters and both need the value. An end of 31 March is bound as 31 March
        // 23:59:59.
        Param& p = q.params().at(i);
        if (p.name().compare(QLatin1String("StartDate"), Qt::CaseInsensitive) == 0)
            p.setValue(dateTimeToStored(QDateTime(begin, QTime(0, 0))));
        else if (p.name().compare(QLatin1String("DueDate"), Qt::CaseInsensitive) == 0)
            p.setValue(dateTimeToStored(QDateTime(end, QTime(23, 59, 59))));
    }
}

std::vector<Subject> evaluate(Connection& db, const QString& statement, const QDate& begin, const QDate& end,
                              const TSQLParamList& conditionParams)
{
    // a connection of its own, for queries only: the measure can read what
    // the database holds and change nothing
    Connection readOnly;
    readOnly.open(db.connectionString());
    // Must run before the measure's statement: from here on the session is read-only.
    readOnly.execute(readOnly.dialect().readOnlySessionStatement());
    SqlQuery q(&readOnly);
    q.setSql(statement);
    BindSQLParams(q, conditionParams);
    // Comes after BindSQLParams, so a parameter called StartDate or DueDate takes the
    // calculation's period even if the condition brought a value for it.
    bindPeriod(q, begin, end);
    q.open();
    std::vector<Subject> subjects;
    // A null measure counts as 0, so the subject still takes part in the ranking.
    for (q.first(); !q.eof(); q.next())
        subjects.push_back({q.field(0).asInteger(), q.field(1).isNull() ? 0.0 : q.field(1).asFloat()});
    return subjects;
}

void execute(Connection& db, const QString& sql, const std::function<void(SqlQuery&)>& bind)
{
    SqlQuery q(&db);
    q.setSql(sql);
    bind(q);
    q.execSql();
}

} // namespace

// Adds up the shares in the order given; the running sum decides the class, so the caller passes
// the values from largest to smallest. With 50, 30, 15, 5 and limits 80 and 15 the sums are 50,
// 80, 95, 100: A, A, B, and the last keeps the Category a new TABCClass starts with. A value that
// crosses a limit falls into the later class.
std::vector<TABCClass> ClassifyABC(const std::vector<double>& Values, qint64 APercent, qint64 BPercent,
                                   const std::function<void(int Index)>& Step)
{
    double total = 0;
    for (double v : Values)
        total += v;
    std::vector<TABCClass> classes;
    classes.reserve(Values.size());
    double cumulative = 0;
    for (double v : Values) {
        if (Step)
            Step(int(classes.size()));
        TABCClass c;
        c.Share = total != 0 ? v * 100.0 / total : 0.0;
        cumulative += c.Share;
        if (cumulative >= 0 && cumulative <= double(APercent))
            c.Category = 'A';
        else if (cumulative > double(APercent) && cumulative <= double(APercent + BPercent))
            c.Category = 'B';
        classes.push_back(c);
    }
    return classes;
}

QString ABCMeasureStatement(const QString& SQLText, int DataType)
{
    const Tables* tables = tablesOf(DataType);
    if (!tables)
        throw Error(QStringLiteral("Unknown ABC data type %1").arg(DataType));
    // The whole text is tested before the closing semicolon is cut, so "x; y" is refused while
    // "x;" passes.
    if (!isSingleStatement(SQLText))
        throw Error(TranslateText(QStringLiteral("msgABCMeasureMustBeOneExpression")));
    QString expression = withoutClosingSemicolon(SQLText);
    // the macros were written inside quotes as date literals; they become
    // bound parameters, quoted or not
    for (const char* macro : {"StartDate", "DueDate"}) {
        const QString name = QString::fromLatin1(macro);
        const QString parameter = QString(QLatin1Char(':') + name);
        // The quoted form goes first: '#StartDate#' becomes :StartDate. Replacing the bare form
        // first would leave ':StartDate', a text literal and no parameter.
        expression.replace(QStringLiteral("'#%1#'").arg(name), parameter, Qt::CaseInsensitive);
        expression.replace(QStringLiteral("#%1#").arg(name), parameter, Qt::CaseInsensitive);
    }
    const QString table = QString::fromLatin1(tables->subject);
    // Both arguments go in with one arg call, so a %1 or %2 inside the measure's own text is not
    // replaced. The expression becomes a column worked out for each subject row.
    return QStringLiteral("select %1.id as Subj_id, (%2) as CalculationValue\r\nfrom %1").arg(table, expression);
}

TABCRunResult RunABCCalculation(Connection& Db, qint64 CalculationId, const TABCProgress& Progress,
                                const TSQLBoundText& Condition)
{
    const auto status = [&Progress](const char* text) {
        if (Progress.Status)
            Progress.Status(TranslateText(QString::fromLatin1(text)));
    };
    const auto progress = [&Progress](int max, int position) {
        if (Progress.Progress)
            Progress.Progress(max, position);
    };
    // the status bar is cleared on every way out
    struct Cleared
    {
        const TABCProgress& p;
        ~Cleared()
        {
            if (p.Status)
                p.Status(QString());
            if (p.Progress)
                p.Progress(0, 0);
        }
    } cleared{Progress};

    SqlQuery calc(&Db);
    calc.setSql(QStringLiteral("select c.DataType, c.DateBegin, c.DateEnd, c.APercent, c.BPercent, c.CPercent, "
                               "m.SQLText\r\nfrom cm_ABCCalculation c inner join cm_ABCMeasure m on m.id = "
                               "c.Measure_id\r\nwhere c.id = :id"));
    calc.paramByName(QStringLiteral("id")).setValue(CalculationId);
    calc.open();
    TABCRunResult result;
    // Also empty when the calculation's measure is gone, as the inner join then finds no row; the
    // result goes back untouched.
    if (calc.isEmpty())
        return result;
    const int dataType = int(calc.fieldByName(QStringLiteral("DataType")).asInteger());
    const Tables* tables = tablesOf(dataType);
    if (!tables)
        return result;
    const qint64 a = calc.fieldByName(QStringLiteral("APercent")).asInteger();
    const qint64 b = calc.fieldByName(QStringLiteral("BPercent")).asInteger();
    // With the sum at 100, C is the remainder and need not be passed to ClassifyABC.
    if (a + b + calc.fieldByName(QStringLiteral("CPercent")).asInteger() != 100)
        throw Error(TranslateText(QStringLiteral("msgABCPercentsMustTotal100")));
    const QDate begin = storedToDateTime(calc.fieldByName(QStringLiteral("DateBegin")).asString()).date();
    const QDate end = storedToDateTime(calc.fieldByName(QStringLiteral("DateEnd")).asString()).date();
    status("ABCAnalisys: Open data...");
    // The statement ends with its "from" table, so a condition can follow as a where clause; the
    // parentheses keep it one unit.
    QString statement = ABCMeasureStatement(calc.fieldByName(QStringLiteral("SQLText")).asString(), dataType);
    if (!Condition.IsEmpty())
        statement += QStringLiteral("\r\nwhere (%1)").arg(Condition.Text);
    std::vector<Subject> subjects = evaluate(Db, statement, begin, end, Condition.Params);
    if (subjects.empty())
        return result; // the stored classes and CalculatedAt stay as they were
    status("ABCAnalisys: Calculating...");
    // Largest first, as ClassifyABC needs; stable, so equal values keep the order the query gave
    // them.
    std::stable_sort(subjects.begin(), subjects.end(),
                     [](const Subject& x, const Subject& y) { return x.value > y.value; });
    std::vector<double> ordered;
    ordered.reserve(subjects.size());
    for (const Subject& s : subjects)
        ordered.push_back(s.value);
    const int last = int(subjects.size()) - 1;
    const std::vector<TABCClass> classes = ClassifyABC(ordered, a, b, [&](int index) {
        if (index % 100 == 0)
            progress(last, index);
    });
    // Counts the classified subjects, so A + B + C can exceed Rows when one was deleted before its
    // insert.
    for (const TABCClass& c : classes)
        (c.Category == 'A' ? result.A : c.Category == 'B' ? result.B : result.C)++;

    const QString values = QString::fromLatin1(tables->values);
    Transaction t(Db);
    // A new run replaces the old rows; within the transaction the delete takes effect together
    // with the inserts and CalculatedAt.
    execute(Db, QStringLiteral("delete from %1 where Calculation_id = :id").arg(values),
            [&](SqlQuery& q) { q.paramByName(QStringLiteral("id")).setValue(CalculationId); });
    status("ABCAnalisys: Writing data...");
    // one statement for every row, prepared once. A company or product
    // another user deleted since its value was read gets no row: its
    // values went with it, and the run writes the others
    SqlQuery insert(&Db);
    insert.setSql(QStringLiteral("insert into %1 (Calculation_id, Subj_id, CalculationValue, Category, PositionNumber, "
                                 "PercentOfTotal) select :calc, :subj, :value, :category, :position, :share "
                                 "where exists (select 1 from %2 where id = :subj)")
                      .arg(values, QString::fromLatin1(tables->subject)));
    Param& calcParam = insert.paramByName(QStringLiteral("calc"));
    Param& subjParam = insert.paramByName(QStringLiteral("subj"));
    // The name subj stands twice in the statement and is two parameters; the second feeds the
    // exists test and needs the same id.
    Param& storedParam = insert.paramByName(QStringLiteral("subj"), 1);
    Param& valueParam = insert.paramByName(QStringLiteral("value"));
    Param& categoryParam = insert.paramByName(QStringLiteral("category"));
    Param& positionParam = insert.paramByName(QStringLiteral("position"));
    Param& shareParam = insert.paramByName(QStringLiteral("share"));
    calcParam.setValue(CalculationId);
    int position = 0;
    qint64 written = 0;
    for (const Subject& s : subjects) {
        const TABCClass& c = classes[std::size_t(position)];
        if (position % 10 == 0)
            progress(last, position);
        subjParam.setValue(s.id);
        storedParam.setValue(s.id);
        valueParam.setValue(s.value);
        categoryParam.setValue(QString(QLatin1Char(c.Category)));
        // Stored positions start at 1 while classes is indexed from 0, so the increment must come
        // after the lookup above. A subject that gets no row still uses up its number.
        positionParam.setValue(++position);
        shareParam.setValue(c.Share);
        written += insert.execSql();
    }
    execute(Db, QStringLiteral("update cm_ABCCalculation set CalculatedAt = :now where id = :id"), [&](SqlQuery& q) {
        q.paramByName(QStringLiteral("now")).setValue(dateTimeToStored(QDateTime::currentDateTime()));
        q.paramByName(QStringLiteral("id")).setValue(CalculationId);
    });
    t.commit();
    result.Ran = true;
    result.Rows = int(written);
    return result;
}

TABCRunResult RunABCCalculation(const TSQLBoundText& Condition)
{
    if (!dmCalculations || !dmConnection)
        throw Error(QStringLiteral("The ABC data module is not ready"));
    ClientDataSet& calc = dmCalculations->cdCalculation();
    if (!calc.isActive() || calc.isEmpty())
        return {};
    // Read before the run and used again after the refresh to find the row.
    const qint64 id = calc.fieldByName(QStringLiteral("id")).asInteger();
    // a calculation another user deleted has nothing to run: said, and the
    // calculations read again
    if (!RowsStillStored(dmConnection->ADOConnection(), QStringLiteral("cm_ABCCalculation"), {id},
                         TranslateText(QStringLiteral("msgListedRecordDeletedMeanwhile")), [&calc] { calc.refresh(); }))
        return {};
    TABCProgress progress;
    if (MainWindow()) {
        // MainWindow() is asked again at each call, so a window gone during the run is skipped.
        progress.Status = [](const QString& text) {
            if (IMainWindow* window = MainWindow())
                window->SetStatusText(text);
        };
        progress.Progress = [](int max, int position) {
            if (IMainWindow* window = MainWindow())
                window->SetStatusProgress(max, position);
        };
    }
    // Taken now, from the row being run, since the refresh below reloads the data set.
    const int dataType = int(calc.fieldByName(QStringLiteral("DataType")).asInteger());
    const TABCRunResult result = RunABCCalculation(dmConnection->ADOConnection(), id, progress, Condition);
    calc.refresh();
    calc.locate(QStringLiteral("id"), id);
    // the message names the section whose tab shows the classes
    if (result.Ran)
        ShowMessageDlg(TranslateText(QStringLiteral("msgABCCalculationFinished"),
            TranslateText(dataType == 2 ? QStringLiteral("Products") : QStringLiteral("Companies"))),
                       mtInformation, MsgButtons::OK, 0);
    return result;
}

} // namespace vcrm
