/*
 * Gives scripts their global routines, the variable GP and the objects Connection, SystemParams
 * and SectionData. RegisterScriptObjects fills the global registry and leaves a library hook,
 * which prepares a scripter through SetStandartScripterParams. Routine arguments arrive as a
 * QVariantList and pass through small converters that turn Null into zero, false or empty text.
 * Database routines get the current connection from connection(), and table and column names
 * handed over by a script go through requireColumns before they are joined into SQL. One static
 * state keeps weak pointers to the objects shared between calls, so a destroyed object reads as
 * null.
 */
#include "framework/ScriptObjects.h"

#include "core/FunctionUnavailable.h"
#include "core/TdmConnection.h"
#include "core/TdmModify.h"
#include "core/registry/ScriptLibraryRegistry.h"
#include "core/services/EmailSendOptions.h"
#include "core/services/IEmailService.h"
#include "core/services/IMainWindow.h"
#include "forms/TfrmEditTemplate.h"
#include "framework/TScriptConnection.h"
#include "framework/TSystemParams.h"
#include "framework/TfmSectionData.h"
#include "framework/templates/TfmSectionTemplate.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/i18n/TranslateText.h"
#include "platform/script/ScriptDataSet.h"
#include "platform/script/ScriptEngine.h"
#include "platform/script/ScriptError.h"
#include "platform/script/ScriptRegistry.h"

#include <QAction>
#include <QPointer>
#include <QRegularExpression>
#include <QWidget>

#include <cmath>
#include <memory>

namespace vcrm {

namespace {

constexpr int kDocumentsSection = 12;

// Only sessionParams is owned here. The QPointers clear themselves when their QObject is
// destroyed, so the code below tests them for null instead of being told about a reconnect or a
// closed section.
struct ScriptObjectsState
{
    // Stays empty when SessionSystemParams was already set before registration; that instance then
    // belongs to whoever set it.
    std::unique_ptr<TSystemParams> sessionParams; // the program's instance
    QPointer<QObject> gp;                         // what GP holds; never owned
    QPointer<TScriptConnection> connection;       // a child of the connection's data module
    QPointer<TdmConnection> connectionModule;     // the module the object above was made for
    QPointer<TfmSectionData> sectionData;         // the Documents section's list, for RefreshData
};

ScriptObjectsState& state()
{
    // Built on the first call, so its use does not depend on the order in which other statics are
    // initialised.
    static ScriptObjectsState s;
    return s;
}

// ---- conversions of the script's values

[[noreturn]] void convertError(const QVariant& value, const char* type)
{
    // Both a text that is no number and a number out of range end here, so a script meets the same
    // EConvertError for either.
    throw ScriptError(QStringLiteral("'%1' is not a valid %2 value").arg(value.toString(), QLatin1String(type)),
                      QString(), 0, 0, QStringLiteral("EConvertError"));
}

bool isNullValue(const QVariant& value)
{
    // An empty text is not Null: integerOf gives 0 for an invalid value but raises EConvertError
    // for "".
    return !value.isValid() || value.typeId() == QMetaType::Nullptr;
}

double realOf(const QVariant& value, const char* type)
{
    // Types outside this list, such as dates and objects, are refused instead of being left to
    // QVariant, whose failed conversions quietly give 0.
    switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool() ? 1.0 : 0.0;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: return value.toDouble();
    case QMetaType::QString: {
        bool ok = false;
        const double d = value.toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(d))
            return d;
        break;
    }
    default: break;
    }
    convertError(value, type);
}

// 0 for Null and Empty, else the value as an integer (halves to even, as
// the dialect rounds); a text that is no number raises EConvertError.
qint64 integerOf(const QVariant& value)
{
    if (isNullValue(value))
        return 0;
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        // Whole numbers are read directly because a double holds integers exactly only up to 2^53;
        // "9007199254740993" would lose its last digit on the way through realOf. A text such as
        // "2.5" fails here and goes on to the rounding below.
        const qint64 i = value.toString().trimmed().toLongLong(&ok);
        if (ok)
            return i;
    } else if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int) {
        return value.toLongLong();
    }
    const double d = realOf(value, "integer");
    // Written as a negated "less than" so that NaN, for which every comparison is false, is
    // refused too. The limit lies just under the largest qint64 (about 9.223e18), which keeps the
    // cast below defined.
    if (!(std::fabs(d) < 9.2e18))
        convertError(value, "integer");
    // In the default rounding mode 2.5 gives 2, 3.5 gives 4 and -0.5 gives 0.
    return qint64(std::nearbyint(d));
}

double floatOf(const QVariant& value)
{
    return isNullValue(value) ? 0.0 : realOf(value, "floating point");
}

// Beyond real booleans and the words true and false, the value is judged as a rounded integer: "2"
// is true, 0.4 rounds to 0 and is false, Null is false, and a text like "yes" raises
// EConvertError.
bool booleanOf(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
    }
    return integerOf(value) != 0;
}

QString textOf(const QVariant& value)
{
    return isNullValue(value) ? QString() : value.toString();
}

// The lines of a string list the script hands over (its Text), or none.
QStringList linesOf(const QVariant& value)
{
    // A value that holds no object, a plain text included, counts as no list and gives no lines;
    // only an object without a Text property is an error.
    auto* object = value.value<QObject*>();
    if (!object)
        return {};
    const QVariant text = object->property("Text");
    if (!text.isValid())
        throw Error(TranslateText(QStringLiteral("A string list is expected")));
    // Accepts both line endings and drops the empty lines at the end only: "a\r\n\r\nb\r\n" splits
    // into "a\r", "\r", "b\r" and "", and comes out as "a", "", "b".
    QStringList lines = text.toString().split(u'\n');
    for (QString& line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// ---- the database

Connection& connection()
{
    // Routines that need the database fail with a message here, whereas scriptConnection() answers
    // nullptr so that a scripter can still be prepared while disconnected.
    if (!dmConnection)
        throw Error(TranslateText(QStringLiteral("There is no database connection")));
    return dmConnection->ADOConnection();
}

bool isPlainName(const QString& name)
{
    // Letters, digits and underscores of ASCII only; a name with a dot, a blank or quotes does not
    // pass, so a table cannot be given with a schema prefix.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return pattern.match(name).hasMatch();
}

// A table the schema knows with the columns named: the names go into the
// statement's text, so nothing else may.
void requireColumns(Connection& db, const QString& table, const QStringList& columns)
{
    if (!isPlainName(table))
        throw Error(TranslateText(QStringLiteral("Unknown table: %1")).arg(table));
    SqlQuery query(&db);
    query.setSql(db.dialect().columnTypesStatement());
    query.paramByName(QStringLiteral("table")).setValue(table);
    query.open();
    QStringList known;
    for (query.first(); !query.eof(); query.next())
        known << query.fieldByName(QStringLiteral("name")).asString().toLower();
    // The schema statement gives no rows for a table it does not know, so an empty list means an
    // unknown table, not one without columns.
    if (known.isEmpty())
        throw Error(TranslateText(QStringLiteral("Unknown table: %1")).arg(table));
    // Names are compared in lower case, so a script may write a column in any case. The first one
    // that fails stops the call before the caller's own statement is built.
    for (const QString& column : columns)
        if (!isPlainName(column) || !known.contains(column.toLower()))
            throw Error(TranslateText(QStringLiteral("Unknown column %1 of table %2")).arg(column, table));
}

// Shared by the update and the select, which must both bind :AddInfotypeCode and :Subj_id. An
// unknown code makes the subquery Null, the comparison then holds for no row, and the statement
// finds nothing instead of failing.
const QString kAddInfoCondition = QStringLiteral(
    " where InfoType_id = (select id from cm_AddInfoType where code = :AddInfotypeCode) and Subj_id = :Subj_id");

// Arguments in order: table, info type code, column, subject id, new value. getAddInfo takes the
// same first four, so the column is args[2] in both.
QVariant setAddInfo(const QVariantList& args)
{
    const QString table = textOf(args[0]);
    const QString column = textOf(args[2]);
    Connection& db = connection();
    requireColumns(db, table, {column, QStringLiteral("InfoType_id"), QStringLiteral("Subj_id")});
    // a text longer than its column is refused on either engine alike, as
    // a record's texts are: the server would refuse it, SQLite would keep it
    if (dmModify && args[4].typeId() == QMetaType::QString)
        dmModify->CheckTextLength(table, column, args[4].toString(), textOf(args[1]));
    SqlQuery command(&db);
    command.setSql(QStringLiteral("update ") + table + QStringLiteral(" set ") + column + QStringLiteral(" = :VALUE")
                   + kAddInfoCondition);
    // A nullptr value is replaced by an invalid variant, so both forms that isNullValue accepts
    // are bound alike.
    command.paramByName(QStringLiteral("VALUE")).setValue(isNullValue(args[4]) ? QVariant() : args[4]);
    command.paramByName(QStringLiteral("AddInfotypeCode")).setValue(textOf(args[1]));
    command.paramByName(QStringLiteral("Subj_id")).setValue(integerOf(args[3]));
    command.execSql(); // an absent row is not created
    return QVariant();
}

QVariant getAddInfo(const QVariantList& args)
{
    const QString table = textOf(args[0]);
    const QString column = textOf(args[2]);
    Connection& db = connection();
    requireColumns(db, table, {column, QStringLiteral("InfoType_id"), QStringLiteral("Subj_id")});
    SqlQuery query(&db);
    query.setSql(QStringLiteral("select ") + column + QStringLiteral(" as value from ") + table + kAddInfoCondition);
    query.paramByName(QStringLiteral("AddInfotypeCode")).setValue(textOf(args[1]));
    query.paramByName(QStringLiteral("Subj_id")).setValue(integerOf(args[3]));
    query.open();
    // No row and a stored Null may look the same to the script: in neither case is an error
    // raised.
    if (query.isEmpty())
        return QVariant();
    query.first();
    return query.field(0).value();
}

QVariant getDefaultId(const QVariantList& args)
{
    const QString table = textOf(args[0]);
    Connection& db = connection();
    requireColumns(db, table, {QStringLiteral("id"), QStringLiteral("isDefault")});
    SqlQuery query(&db);
    // When several rows are marked as default, the order makes the lowest id win: with 7 and 3
    // marked, the result is 3. Without a marked row the routine gives 0.
    query.setSql(db.dialect().selectFirstRow(QStringLiteral("id"),
                                             QStringLiteral("from ") + table
                                                 + QStringLiteral(" where isDefault = 1 order by id")));
    query.open();
    if (query.isEmpty())
        return 0;
    query.first();
    return integerOf(query.field(0).value());
}

QVariant getDocumentCode(const QVariantList& args)
{
    const qint64 id = integerOf(args[0]);
    SqlQuery query(&connection());
    query.setSql(QStringLiteral("select Code from cm_DocumentType where id = :id"));
    query.paramByName(QStringLiteral("id")).setValue(id);
    query.open();
    // An unknown type and a type whose Code is Null both give an empty text.
    if (query.isEmpty())
        return QString();
    query.first();
    return textOf(query.field(0).value());
}

QVariant execSql(const QVariantList& args)
{
    SqlQuery command(&connection());
    command.setSql(textOf(args[0]));
    command.execSql();
    return QVariant();
}

QVariant openSql(const QVariantList& args)
{
    auto query = std::make_unique<SqlQuery>(&connection());
    query->setSql(textOf(args[0]));
    query->open(); // an error frees the query on the way out
    // Ownership moves to the script's data set here; until then the unique_ptr holds the query.
    return ScriptDataSet::scriptOwned(std::move(query));
}

// The field of the current row; nullptr when there is no query, no row or
// no such field.
const Field* currentField(const QVariantList& args)
{
    // The inactive and empty tests come before the field lookup, so a caller gets a field only
    // when there is a row to read its value from.
    DataSet* data = ScriptDataSet::dataSetOf(args[0]);
    if (!data || !data->isActive() || data->isEmpty())
        return nullptr;
    return data->findField(textOf(args[1]));
}

// ---- mail, the main window and the edit dialogs

QVariant sendEmail(const QVariantList& args)
{
    EmailSendOptions options;
    options.Recipients = textOf(args[0]);
    options.Subject = textOf(args[1]);
    options.HtmlBody = textOf(args[2]);
    options.TextBody = textOf(args[3]);
    // The last three arguments are optional: the editor is shown unless the script says otherwise,
    // template 0 means none, and no list means no attachments.
    options.ShowEditor = args.size() > 4 ? booleanOf(args[4]) : true;
    options.TemplateId = args.size() > 5 ? integerOf(args[5]) : 0;
    options.Attachments = args.size() > 6 ? linesOf(args[6]) : QStringList();
    options.Modal = true;
    // Looked up after the arguments are converted, so a bad argument raises its error even where
    // mail is unavailable.
    IEmailService* mail = EmailService();
    if (!mail) {
        ShowFunctionUnavailable(QStringLiteral("SendEmail"));
        return QVariant();
    }
    if (options.TemplateId != 0) {
        // the template gives subject and body: the two bodies are not used
        options.HtmlBody.clear();
        options.TextBody.clear();
        mail->SendEmailByTemplate(options);
    } else {
        mail->SendEmail(options);
    }
    return QVariant();
}

QVariant showOptions(const QVariantList& args)
{
    const qint64 page = integerOf(args[0]);
    if (IMainWindow* window = MainWindow())
        window->ShowOptions(int(page));
    return QVariant();
}

QVariant dial(const QVariantList&)
{
    // the main window's own command, with its checks (connected, enabled)
    if (IMainWindow* window = MainWindow())
        if (QAction* command = window->FindCommand(QStringLiteral("ccDial")))
            command->trigger();
    return QVariant();
}

QVariant setControlEnabled(const QVariantList& args)
{
    // Both arguments are converted before the form is looked up, so a bad value raises an error
    // even with no form open. A missing form or control is passed over silently.
    const QString code = textOf(args[0]);
    const bool enabled = booleanOf(args[1]);
    if (TfrmEditTemplate* form = TfrmEditTemplate::CurrentEditForm())
        if (QWidget* control = form->GetAddInfoControl(code))
            control->setEnabled(enabled);
    return QVariant();
}

QVariant refreshData(const QVariantList&)
{
    // Acts on the list of the Documents section prepared last; does nothing before there is one or
    // after it has been destroyed.
    if (TfmSectionData* data = state().sectionData)
        data->RefreshData();
    return QVariant();
}

void registerRoutines(ScriptRegistry& r)
{
    // The two numbers are the fewest and the most arguments. The handlers index args up to the
    // minimum without a size test, so lowering one here needs a matching test there, as sendEmail
    // has for its arguments 4 to 6.
    r.addFunction(QStringLiteral("SendEmail"), 4, 7, sendEmail);
    r.addFunction(QStringLiteral("SetAddInfo"), 5, 5, setAddInfo);
    r.addFunction(QStringLiteral("GetAddInfo"), 4, 4, getAddInfo);
    // a scripter prepares itself (the per-scripter routine of the library
    // below); a scripter outside the forms and sections has nothing to get
    r.addFunction(QStringLiteral("SetStandartScripterParams"), 0, 1, [](const QVariantList&) { return QVariant(); });
    r.addFunction(QStringLiteral("ExecSQL"), 1, 1, execSql);
    r.addFunction(QStringLiteral("OpenSQL"), 1, 1, openSql);
    r.addFunction(QStringLiteral("ShowOptions"), 1, 1, showOptions);
    r.addFunction(QStringLiteral("Dial"), 0, 0, dial);
    r.addFunction(QStringLiteral("AsInt"), 1, 1, [](const QVariantList& a) { return QVariant(integerOf(a[0])); });
    r.addFunction(QStringLiteral("AsReal"), 1, 1, [](const QVariantList& a) { return QVariant(floatOf(a[0])); });
    // Missing query, row or field gives 0 here and an empty text in the routine below, the same as
    // a Null field, so a script cannot tell these cases apart.
    r.addFunction(QStringLiteral("FieldIntValueByName"), 2, 2, [](const QVariantList& a) {
        const Field* field = currentField(a);
        return QVariant(field ? integerOf(field->value()) : 0);
    });
    r.addFunction(QStringLiteral("FieldStrValueByName"), 2, 2, [](const QVariantList& a) {
        const Field* field = currentField(a);
        return QVariant(field ? field->asString() : QString());
    });
    r.addFunction(QStringLiteral("SetControlEnabled"), 2, 2, setControlEnabled);
    r.addFunction(QStringLiteral("GetDefaultID"), 1, 1, getDefaultId);
    r.addFunction(QStringLiteral("GetDocumentCode"), 1, 1, getDocumentCode);
    r.addFunction(QStringLiteral("RefreshData"), 0, 0, refreshData);
}

void registerSystemParams(ScriptRegistry& r)
{
    ScriptObjectsState& s = state();
    // An instance set earlier is kept, so parameters already held by the program are not replaced
    // by a fresh set.
    if (!SessionSystemParams) {
        s.sessionParams = std::make_unique<TSystemParams>();
        SessionSystemParams = s.sessionParams.get();
    }
    s.gp = SessionSystemParams;
    r.addClass(TSystemParams::staticMetaObject);
    // The getter and setter go through state() on each access, so all scripts share one GP.
    // Assigning it leaves SessionSystemParams unchanged but alters what ScriptSystemParams() hands
    // to scripters prepared later.
    r.addVariable(
        QStringLiteral("GP"), [] { return QVariant::fromValue<QObject*>(state().gp.data()); },
        [](const QVariant& value) {
            if (isNullValue(value)) {
                state().gp = nullptr;
                return;
            }
            // The type must be exactly QObject*; a number or text is refused here instead of
            // turning silently into a null pointer.
            if (value.typeId() != QMetaType::QObjectStar)
                throw Error(TranslateText(QStringLiteral("GP takes an object")));
            // the program never frees an object a script assigns here
            state().gp = value.value<QObject*>();
        });
}

TScriptConnection* scriptConnection()
{
    ScriptObjectsState& s = state();
    if (!dmConnection)
        return nullptr;
    // Remade after a reconnect. Since connectionModule is a QPointer, it is null once the old
    // module is gone, so a new module at the same address is still recognised as a different one.
    if (!s.connection || s.connectionModule != dmConnection) {
        // If the old module was destroyed it took this child along and the pointer is null, which
        // delete accepts; if the module still lives, its outdated object is removed here.
        delete s.connection.data();
        s.connection = new TScriptConnection(dmConnection->ADOConnection(), dmConnection);
        s.connectionModule = dmConnection;
    }
    return s.connection;
}

} // namespace

QObject* ScriptSystemParams()
{
    // Gives what GP holds now, which may be an object assigned by a script, or nullptr after GP
    // was set to Null or its object was destroyed.
    return state().gp;
}

void SetStandartScripterParams(ScriptEngine& Scripter, QObject* Owner)
{
    // Objects that do not exist at this moment are skipped, not set to null. Calling the routine
    // again, as a script can, picks up a connection or a GP object that has appeared since.
    if (TScriptConnection* connection = scriptConnection())
        Scripter.setObject(QStringLiteral("Connection"), connection);
    if (QObject* params = ScriptSystemParams())
        Scripter.setObject(QStringLiteral("SystemParams"), params);
    // The cast gives null for an owner that is no section, and for a null owner. Any owner other
    // than a Documents section with its list leaves the remembered sectionData as it was.
    auto* section = qobject_cast<TfmSectionTemplate*>(Owner);
    if (section && section->SectionId() == kDocumentsSection && section->Data()) {
        Scripter.setObject(QStringLiteral("SectionData"), section->Data());
        state().sectionData = section->Data();
    }
}

void RegisterScriptObjects()
{
    static bool registered = false;
    // Sets the flag and reads its old value in one step, so a second call returns before
    // registering anything twice.
    if (std::exchange(registered, true))
        return;
    ScriptRegistry& global = ScriptRegistry::global();
    registerRoutines(global);
    registerSystemParams(global);
    RegisterScriptLibrary([](ScriptEngine& scripter, QObject* owner) {
        SetStandartScripterParams(scripter, owner);
        // The script may call the routine after its owner has been destroyed; the guarded pointer
        // is then null and only the section part is left out. The scripter itself is captured by
        // reference, so the routine must not outlive it.
        QPointer<QObject> guardedOwner = owner;
        scripter.registry().addFunction(QStringLiteral("SetStandartScripterParams"), 0, 1,
                                        [&scripter, guardedOwner](const QVariantList&) {
                                            SetStandartScripterParams(scripter, guardedOwner);
                                            return QVariant();
                                        });
    });
}

} // namespace vcrm
