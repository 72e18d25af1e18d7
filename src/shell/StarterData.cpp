#include "shell/StarterData.h"

#include "shell/StarterLookups.h"
#include "shell/StarterRows.h"

#include "framework/DefaultSectionScript.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/db/DataVersion.h"
#include "platform/db/SchemaInstaller.h"
#include "platform/db/Transaction.h"
#include "platform/filter/FilterStream.h"
#include "platform/i18n/Dictionary.h"
#include "platform/i18n/InterfaceLocale.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"

#include <QFile>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QVariantMap>

#include <initializer_list>
#include <utility>

namespace vcrm {

namespace {

using Text = StarterText;

// ---- the rows of a new database

// Reference rows of db/ (written in English) and their names in Russian.
struct Renamed
{
    const char* table;
    const char* where; // which row, a fixed condition
    Text name;
};

const Renamed kRenamed[] = {
    {"cm_Group", "IsRoot = 1", {"All contacts", "Все контакты"}},
    {"cm_CompanyGroup", "IsRoot = 1", {"All companies", "Все компании"}},
    {"cm_ProductGroup", "IsRoot = 1", {"All products", "Все продукты"}},
    {"cm_MarketingEventGroup", "IsRoot = 1", {"All marketing events", "Все мероприятия"}},
    {"cm_DocumentGroup", "IsRoot = 1", {"All documents", "Все документы"}},
    {"cm_LibraryGroup", "IsRoot = 1", {"All library items", "Вся библиотека"}},
    {"cm_ReportGroup", "IsRoot = 1", {"Reports", "Отчёты"}},
    {"cm_MailMessageTemplateGroup", "IsRoot = 1", {"Templates", "Шаблоны"}},
    {"cm_SysInfoGroup", "IsRoot = 1", {"System parameters", "Системные параметры"}},
    {"cm_MailGroup", "SysCode = 25", {"E-mail", "Почта"}},
    {"cm_MailGroup", "SysCode = 90", {"Inbox", "Входящие"}},
    {"cm_MailGroup", "SysCode = 35", {"Outbox", "Исходящие"}},
    {"cm_MailGroup", "SysCode = 44", {"Sent", "Отправленные"}},
    {"cm_MailGroup", "SysCode = 26", {"Drafts", "Черновики"}},
    {"cm_MailGroup", "SysCode = 37", {"Deleted", "Удалённые"}},
    {"cm_Currency", "Code = 'BASE'", {"Base currency", "Базовая валюта"}},
    {"cm_TaskState", "isStart = 1", {"New", "Новая"}},
    {"cm_TaskState", "isFinish = 1", {"Completed", "Выполнена"}},
    {"cm_SaleState", "IsStart = 1", {"Open", "Открыт"}},
    {"cm_SaleState", "IsFinish = 1", {"Closed", "Закрыт"}},
    {"cm_DocumentType", "Code = 'Invoice'", {"Invoice", "Счёт"}},
    {"cm_DocumentState", "IsStart = 1", {"New", "Новый"}},
    {"cm_DocumentState", "IsFinish = 1", {"Paid", "Оплачен"}},
    {"cm_AddInfoType", "Code = 'PaymentAmount'", {"Payment amount", "Сумма оплаты"}},
    {"cm_Sections", "TableName = 'cm_Company'", {"Companies", "Компании"}},
    {"cm_Sections", "TableName = 'cm_Contact'", {"Contacts", "Контакты"}},
    {"cm_Sections", "TableName = 'cm_Sale'", {"Sales", "Проекты"}},
    {"cm_Sections", "TableName = 'cm_Task'", {"Tasks", "Задачи"}},
    {"cm_Sections", "TableName = 'cm_Product'", {"Products", "Продукты"}},
    {"cm_Sections", "TableName = 'cm_MarketingEvent'", {"Marketing events", "Мероприятия"}},
    {"cm_Sections", "TableName = 'cm_Report'", {"Reports", "Отчёты"}},
    {"cm_Sections", "TableName = 'cm_MailMessage'", {"E-mail", "Почта"}},
    {"cm_Sections", "TableName = 'cm_LibraryItem'", {"Library", "Библиотека"}},
    {"cm_Sections", "TableName = 'cm_ProductIntegration'", {"Products integration", "Комплектация продуктов"}},
    {"cm_Sections", "TableName = 'cm_Document'", {"Documents", "Документы"}},
    {"cm_Sections", "TableName = 'cm_ProductInDocument'", {"Products in document", "Продукты в документе"}},
    {"cm_Sections", "TableName = 'cm_PriceTypeInCompany'", {"Price type in company", "Тип цены в компании"}},
    {"cm_Sections", "TableName = 'cm_ProductInSale'", {"Products in sale", "Продукты в проекте"}},
};

// A task type with the results a task of it may end with.
struct TaskType
{
    Text name;
    std::initializer_list<Text> results;
};

const TaskType kTaskTypes[] = {
    {{"Call", "Звонок"}, {{"Reached", "Дозвонились"}, {"No answer", "Не дозвонились"}}},
    {{"Meeting", "Встреча"}, {{"Held", "Состоялась"}, {"Cancelled", "Отменена"}}},
    {{"To-do", "Дело"}, {{"Done", "Выполнено"}, {"Not done", "Не выполнено"}}},
    {{"E-mail", "Письмо"}, {{"Sent", "Отправлено"}, {"Answered", "Получен ответ"}}},
};

// In the order of OrderNumber; the middle one is the usual.
const Text kTaskPriorities[] = {{"Low", "Низкий"}, {"Normal", "Обычный"}, {"High", "Высокий"}};

const Text kSaleTypes[] = {{"Sale", "Продажа"}, {"Service", "Услуги"}};

// Document types besides the invoice of db/, each with a start and a finish
// state; colours ($BBGGRR) are those of the text in the documents list.
struct DocumentType
{
    const char* code;
    Text name;
    Text start;
    Text finish;
};

const DocumentType kDocumentTypes[] = {
    {"Contract", {"Contract", "Договор"}, {"Draft", "Черновик"}, {"Signed", "Подписан"}},
    {"Offer", {"Offer", "Коммерческое предложение"}, {"Draft", "Черновик"}, {"Sent", "Отправлено"}},
};
constexpr int kStartStateColor = 8388608; // navy
constexpr int kFinishStateColor = 32768;  // dark green

// ---- the rows of the upgrade steps (a new database gets them too)

// An action of a section's actions panel running one script routine.
struct Action
{
    const char* code;
    Text name;
    const char* routine;
    bool beginGroup = false;
};

struct SectionActions
{
    int section;
    const char* scriptObject; // the section frame's name, its script's code
    std::initializer_list<Action> actions;
};

const SectionActions kSectionActions[] = {
    {1,
     "fmCompany",
     {{"NEWTASK", {"New task for the company", "Новая задача по компании"}, "CreateCompanyTask"},
      {"NEWCONTACT", {"New contact of the company", "Новый контакт компании"}, "CreateCompanyContact"},
      {"NEWSALE", {"New project for the company", "Новый проект по компании"}, "CreateCompanySale"}}},
    {2,
     "fmContact",
     {{"NEWTASK", {"New task for the contact", "Новая задача по контакту"}, "CreateContactTask"},
      {"NEWNOTE", {"New note on the contact", "Новая заметка по контакту"}, "CreateContactNote"}}},
    {3,
     "fmSales",
     {{"NEWDOCUMENT", {"New document for the project", "Новый документ по проекту"}, "CreateSaleDocument"},
      {"NEWTASK", {"New task for the project", "Новая задача по проекту"}, "CreateSaleTask"},
      {"NEWNOTE", {"New note on the project", "Новая заметка по проекту"}, "CreateSaleNote"},
      {"FILLSTAGES", {"Fill in the stages", "Заполнить этапы"}, "FillSaleStages", true},
      {"AGREEMENTNUMBER", {"Set the agreement number", "Присвоить номер договора"}, "SetAgreementNumber"},
      {"SUMBYPLAN", {"Amount from the product plan", "Сумма по плану продуктов"}, "CalcSaleSumByProductPlan"},
      {"SUMBYORDER", {"Amount from the ordered products", "Сумма по заказанным продуктам"},
       "CalcSaleSumByProductsInOrder"},
      {"NOTIFY", {"Notify of the project", "Уведомить о проекте"}, "SendSaleNotification", true}}},
    {4,
     "fmTask",
     {{"NOTIFY", {"Notify of the task", "Уведомить о задаче"}, "SendTaskNotification"},
      {"NEWNOTE", {"New note on the task", "Новая заметка по задаче"}, "CreateTaskNote"}}},
    {7, "fmMarketing", {{"FILLSTAGES", {"Fill in the stages", "Заполнить этапы"}, "FillMarketingEventStages"}}},
    {8,
     "fmReport",
     {{"DESIGN", {"Report designer", "Дизайнер отчёта"}, "DesignReport"},
      {"FILTERS", {"Customize the report's filters", "Настроить фильтры отчёта"}, "CustomizeReportFilters"},
      {"EXPORT", {"Export the report to a file", "Сохранить отчёт в файл"}, "SaveReportToFile", true},
      {"IMPORT", {"Import a report from a file", "Загрузить отчёт из файла"}, "LoadReportFromFile"}}},
    {9,
     "fmEmail",
     {{"SENDRECEIVE", {"Send and receive", "Отправить и получить"}, "SendReceiveMail"},
      {"SEND", {"Send", "Отправить"}, "SendMail"},
      {"RECEIVE", {"Receive", "Получить"}, "ReceiveMail"},
      {"FROMTEMPLATE", {"New message from a template", "Новое сообщение по шаблону"}, "CreateMessageFromTemplate",
       true},
      {"PRINT", {"Print the message", "Печать сообщения"}, "PrintMessage"},
      {"ADDSENDER", {"Add the sender to contacts", "Добавить отправителя в контакты"}, "AddSenderToContacts"},
      {"ACCOUNTS", {"Mail accounts", "Почтовые учётные записи"}, "CustomizeMailAccounts", true},
      {"RULES", {"Message rules", "Правила обработки сообщений"}, "CustomizeMailRules"},
      {"TEMPLATES", {"Message templates", "Шаблоны сообщений"}, "CustomizeMailTemplates"}}},
};

// Filter definitions of the sections' filter panels. SystemType: 0 text,
// 4 date, 11 a choice from CustomLookupSQL (id, Name).
struct FilterDefinition
{
    int section;
    const char* code;
    Text name;
    int systemType;
    const char* filterString;
    const char* lookupSql = nullptr;
};

const char kWorkers[] = "select id, Name from cm_Contact where isWorker = 1 order by Name";

// Each document type has states of its own, and several types name a state
// alike ("Draft"): the Documents filter offers each name once, standing for
// the states of that name of every type. A name is keyed on the smallest id
// of its states, and a document's state is compared by that key.
const char kDocumentStateNames[] = "select min(id) as id, Name from cm_DocumentState group by Name order by Name";
const char kDocumentStateCondition[] =
    "(select min(k.id) from cm_DocumentState k inner join cm_DocumentState s on s.Name = k.Name "
    "where s.id = cm_Document.DocumentState_id) #SIGNVALUE#";
// What the filter read before, one row per state of every type.
const char kDocumentStateRowsBefore[] = "select id, Name from cm_DocumentState order by Name";
const char kDocumentStateConditionBefore[] = "cm_Document.DocumentState_id #SIGNVALUE#";
const char kCities[] = "select id, Name from cm_City order by Name";

const FilterDefinition kFilters[] = {
    {1, "NAME", {"Name", "Название"}, 0, "cm_Company.Name #SIGNVALUE#"},
    {1, "CITY", {"City", "Город"}, 11, "cm_Company.City_id #SIGNVALUE#", kCities},
    {1, "RESPONSIBLE", {"Responsible", "Ответственный"}, 11, "cm_Company.AccountManager_id #SIGNVALUE#", kWorkers},
    {1, "TYPE", {"Type", "Тип"}, 11, "cm_Company.CompanyType_id #SIGNVALUE#",
     "select id, Name from cm_CompanyType order by Name"},
    {1, "CREATED", {"Created", "Дата создания"}, 4, "cm_Company.CreateDate #SIGNVALUE#"},
    {2, "NAME", {"Name", "ФИО"}, 0, "cm_Contact.Name #SIGNVALUE#"},
    {2, "CITY", {"City", "Город"}, 11, "cm_Contact.City_id #SIGNVALUE#", kCities},
    {2, "COMPANY", {"Company", "Компания"}, 11, "cm_Contact.Company_id #SIGNVALUE#",
     "select id, Name from cm_Company order by Name"},
    {2, "RESPONSIBLE", {"Responsible", "Ответственный"}, 11, "cm_Contact.AccountManager_id #SIGNVALUE#", kWorkers},
    {2, "CREATED", {"Created", "Дата создания"}, 4, "cm_Contact.CreateDate #SIGNVALUE#"},
    {3, "NAME", {"Name", "Название"}, 0, "cm_Sale.Name #SIGNVALUE#"},
    {3, "STATE", {"State", "Состояние"}, 11, "cm_Sale.SaleState_id #SIGNVALUE#",
     "select id, Name from cm_SaleState order by Name"},
    {3, "TYPE", {"Type", "Тип"}, 11, "cm_Sale.SaleType_id #SIGNVALUE#",
     "select id, Name from cm_SaleType order by Name"},
    {3, "RESPONSIBLE", {"Responsible", "Ответственный"}, 11, "cm_Sale.Responsible_id #SIGNVALUE#", kWorkers},
    {3, "START", {"Start date", "Дата начала"}, 4, "cm_Sale.StartDate #SIGNVALUE#"},
    {4, "NAME", {"Name", "Название"}, 0, "cm_Task.Name #SIGNVALUE#"},
    {4, "STATE", {"State", "Состояние"}, 11, "cm_Task.TaskState_ID #SIGNVALUE#",
     "select id, Name from cm_TaskState order by Name"},
    {4, "TYPE", {"Type", "Тип"}, 11, "cm_Task.Type_id #SIGNVALUE#", "select id, Name from cm_TaskType order by Name"},
    {4, "RESPONSIBLE", {"Responsible", "Ответственный"}, 11, "cm_Task.Manager_ID #SIGNVALUE#", kWorkers},
    {4, "START", {"Start", "Начало"}, 4, "cm_Task.StartDateTime #SIGNVALUE#"},
    {5, "NAME", {"Name", "Название"}, 0, "cm_Product.Name #SIGNVALUE#"},
    {5, "CODE", {"Code", "Код"}, 0, "cm_Product.Code #SIGNVALUE#"},
    {5, "TYPE", {"Type", "Тип"}, 11, "cm_Product.ProductType_id #SIGNVALUE#",
     "select id, Name from cm_ProductType order by Name"},
    {7, "NAME", {"Name", "Название"}, 0, "cm_MarketingEvent.Name #SIGNVALUE#"},
    {7, "CODE", {"Code", "Код"}, 0, "cm_MarketingEvent.Code #SIGNVALUE#"},
    {7, "STATE", {"State", "Состояние"}, 11, "cm_MarketingEvent.EventState_id #SIGNVALUE#",
     "select id, Name from cm_EventState order by Name"},
    {7, "TYPE", {"Type", "Тип"}, 11, "cm_MarketingEvent.EventType_id #SIGNVALUE#",
     "select id, Name from cm_EventType order by Name"},
    {7, "RESPONSIBLE", {"Responsible", "Ответственный"}, 11, "cm_MarketingEvent.Responsible_id #SIGNVALUE#", kWorkers},
    {7, "START", {"Start date", "Дата начала"}, 4, "cm_MarketingEvent.DateBegin #SIGNVALUE#"},
    {9, "SUBJECT", {"Subject", "Тема"}, 0, "cm_MailMessage.messagesubject #SIGNVALUE#"},
    {9, "SENDER", {"Sender", "Отправитель"}, 0, "cm_MailMessage.sendername #SIGNVALUE#"},
    {9, "DATE", {"Date", "Дата"}, 4, "cm_MailMessage.messagedate #SIGNVALUE#"},
    {12, "NAME", {"Name", "Название"}, 0, "cm_Document.Name #SIGNVALUE#"},
    {12, "NUMBER", {"Number", "Номер"}, 0, "cm_Document.Number #SIGNVALUE#"},
    {12, "STATE", {"State", "Состояние"}, 11, kDocumentStateCondition, kDocumentStateNames},
    {12, "RESPONSIBLE", {"Responsible", "Ответственный"}, 11, "cm_Document.Responsible_id #SIGNVALUE#", kWorkers},
    {12, "DATE", {"Date", "Дата"}, 4, "cm_Document.DocumentDate #SIGNVALUE#"},
    {10, "NAME", {"Name", "Название"}, 0, "cm_LibraryItem.Name #SIGNVALUE#"},
    {10, "CODE", {"Code", "Код"}, 0, "cm_LibraryItem.Code #SIGNVALUE#"},
    {10, "KEYWORDS", {"Keywords", "Ключевые слова"}, 0, "cm_LibraryItem.KeyWords #SIGNVALUE#"},
    {10, "TYPE", {"Type", "Тип"}, 11, "cm_LibraryItem.LibraryType_id #SIGNVALUE#",
     "select id, Name from cm_LibraryType order by Name"},
    {10, "CREATED", {"Created", "Дата создания"}, 4, "cm_LibraryItem.CreateDate #SIGNVALUE#"},
};

// ---- statements

bool hasDataVersionTable(Connection& connection)
{
    const QString sql = connection.dialect().isServer()
                            ? QStringLiteral("select count(*) from information_schema.tables where table_schema = "
                                             "current_schema() and lower(table_name) = 'cm_dataversion'")
                            : QStringLiteral("select count(*) from sqlite_master where type = 'table' and "
                                             "lower(name) = 'cm_dataversion'");
    return StarterScalar(connection, sql).toLongLong() > 0;
}

// The text of a script routine's procedure, as the default script writes it
// with nothing inside.
QString emptyBody()
{
    return QStringLiteral("begin\n  ") + TranslateText(QStringLiteral("//Place your code here."))
           + QStringLiteral("\nend;\n");
}

QString actionProcedure(const Action& action)
{
    return QStringLiteral("procedure On%1Execute;\nbegin\n  %2;\nend;\n")
        .arg(QString::fromLatin1(action.code), QString::fromLatin1(action.routine));
}

// Whether a script declares the procedure run by an action.
bool declares(const QString& script, const Action& action)
{
    const QRegularExpression header(
        QStringLiteral("\\bprocedure\\s+On%1Execute\\b").arg(QRegularExpression::escape(QString::fromLatin1(action.code))),
        QRegularExpression::CaseInsensitiveOption);
    return header.match(script).hasMatch();
}

// The section's script with a procedure for every action added: a section
// without a script gets the default section script, each added action's
// procedure calling its routine; a script the section has keeps every line
// and gets the procedures it lacks at its end.
void writeScript(Connection& connection, const SectionActions& section, const QList<const Action*>& added)
{
    if (added.isEmpty())
        return;
    const QString code = QString::fromLatin1(section.scriptObject);
    SqlQuery stored(&connection);
    stored.setSql(QStringLiteral("select id, ScriptBody from cm_EditFormScript where Code = :Code"));
    stored.paramByName(QStringLiteral("Code")).setValue(code);
    stored.open();
    if (stored.isEmpty()) {
        QStringList codes;
        for (const Action& action : section.actions)
            codes << QString::fromLatin1(action.code);
        QString script = DefaultSectionScript(&codes);
        for (const Action& action : section.actions) {
            const QString empty =
                QStringLiteral("procedure On%1Execute;\n").arg(QString::fromLatin1(action.code)) + emptyBody();
            script.replace(empty, actionProcedure(action));
        }
        StarterExec(connection, QStringLiteral("insert into cm_EditFormScript (Code, ScriptBody) values (:Code, :ScriptBody)"),
             {{QStringLiteral("Code"), code}, {QStringLiteral("ScriptBody"), script}});
        return;
    }
    QString script = stored.fieldByName(QStringLiteral("ScriptBody")).asString();
    const qint64 id = stored.fieldByName(QStringLiteral("id")).asInteger();
    bool changed = false;
    for (const Action* action : added) {
        if (declares(script, *action))
            continue;
        if (!script.isEmpty() && !script.endsWith(u'\n'))
            script += u'\n';
        script += u'\n' + actionProcedure(*action);
        changed = true;
    }
    if (changed)
        StarterExec(connection, QStringLiteral("update cm_EditFormScript set ScriptBody = :ScriptBody where id = :id"),
             {{QStringLiteral("ScriptBody"), script}, {QStringLiteral("id"), id}});
}

// The actions a section lacks (by code), after those it has, and their
// procedures in its script.
void addActions(Connection& connection, int language)
{
    for (const SectionActions& section : kSectionActions) {
        QList<const Action*> added;
        for (const Action& action : section.actions) {
            const QVariantMap key{{QStringLiteral("Section_id"), section.section},
                                  {QStringLiteral("Code"), QString::fromLatin1(action.code)}};
            if (StarterExists(connection,
                       QStringLiteral("select count(*) from cm_SectionAction where Section_id = :Section_id and "
                                      "Code = :Code"),
                       key))
                continue;
            const int position = StarterScalar(connection,
                                        QStringLiteral("select max(PositionIndex) from cm_SectionAction where "
                                                       "Section_id = :Section_id"),
                                        {{QStringLiteral("Section_id"), section.section}})
                                     .toInt()
                                 + 1;
            QVariantMap row = key;
            row.insert(QStringLiteral("Name"), action.name.in(language));
            row.insert(QStringLiteral("PositionIndex"), position);
            row.insert(QStringLiteral("BeginGroup"), action.beginGroup ? 1 : 0);
            StarterExec(connection,
                 QStringLiteral("insert into cm_SectionAction (Section_id, Code, Name, PositionIndex, BeginGroup) "
                                "values (:Section_id, :Code, :Name, :PositionIndex, :BeginGroup)"),
                 row);
            added << &action;
        }
        writeScript(connection, section, added);
    }
}

void addFilters(Connection& connection, int language)
{
    for (const FilterDefinition& filter : kFilters) {
        const QVariantMap key{{QStringLiteral("Section_id"), filter.section},
                              {QStringLiteral("Code"), QString::fromLatin1(filter.code)}};
        if (StarterExists(connection,
                   QStringLiteral("select count(*) from cm_SectionFilter where Section_id = :Section_id and Code = :Code"),
                   key))
            continue;
        QVariantMap row = key;
        row.insert(QStringLiteral("DisplayName"), filter.name.in(language));
        row.insert(QStringLiteral("SystemType"), filter.systemType);
        row.insert(QStringLiteral("FilterString"), QString::fromLatin1(filter.filterString));
        const bool lookup = filter.lookupSql != nullptr;
        row.insert(QStringLiteral("CustomLookupSQL"), lookup ? QVariant(QString::fromLatin1(filter.lookupSql)) : QVariant());
        row.insert(QStringLiteral("KeyFieldName"), lookup ? QVariant(QStringLiteral("id")) : QVariant());
        row.insert(QStringLiteral("DisplayFieldName"), lookup ? QVariant(QStringLiteral("Name")) : QVariant());
        StarterExec(connection,
             QStringLiteral("insert into cm_SectionFilter (Section_id, Code, DisplayName, SystemType, FilterString, "
                            "CustomLookupSQL, KeyFieldName, DisplayFieldName) values (:Section_id, :Code, "
                            ":DisplayName, :SystemType, :FilterString, :CustomLookupSQL, :KeyFieldName, "
                            ":DisplayFieldName)"),
             row);
    }
}

// The bill report (written in English), in the database's language.
void addBillReport(Connection& connection, int language)
{
    if (StarterExists(connection, QStringLiteral("select count(*) from cm_Report where Code = :Code"),
               {{QStringLiteral("Code"), QStringLiteral("RPT_SALE_BILL")}}))
        return;
    QFile file(QString::fromLatin1(kBillReportScript));
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("The program holds no bill report (%1)").arg(file.fileName()));
    SchemaInstaller::executeScript(connection, QString::fromUtf8(file.readAll()));
    StarterLookups::translateBillReport(connection, language);
}

// Step 1: the bill report, the section actions with their script routines
// and the filter definitions.
void step1(Connection& connection, int language)
{
    addBillReport(connection, language);
    addActions(connection, language);
    addFilters(connection, language);
}

// Step 2: a first row of every dictionary a window requires, a first report
// group, the product lines' arithmetic and the bill in the Projects section.
void step2(Connection& connection, int language)
{
    StarterLookups::addDictionaryRows(connection, language);
    StarterLookups::addStages(connection, language);
    StarterLookups::addReportGroup(connection, language);
    StarterLookups::addProductLineScripts(connection);
    StarterLookups::placeBillReport(connection);
}

// Step 3: the project lines carry their discount and tax, and the bill asks
// for what its lines add up to: the line script and the bill where their
// users left them as the program wrote them.
void step3(Connection& connection)
{
    StarterLookups::upgradeProductLineScript(connection);
    StarterLookups::upgradeBillReport(connection);
}

// Step 4: the filter fields of the sections that had none (products,
// campaigns, library), so their filter panels add conditions.
void step4(Connection& connection, int language)
{
    addFilters(connection, language);
}

// Step 5: the bill dates the project in the language's short date form
// (its English bill had written it dd.mm.yyyy), where its users left the
// bill as the program wrote it.
void step5(Connection& connection)
{
    StarterLookups::upgradeBillReport(connection);
}

// Step 6: the Documents filter offers each state name once (see
// kDocumentStateNames), where its users left the filter as the program wrote it.
void step6(Connection& connection)
{
    StarterExec(connection,
                QStringLiteral("update cm_SectionFilter set FilterString = :Condition, CustomLookupSQL = :Names "
                               "where Section_id = 12 and Code = 'STATE' and FilterString = :ConditionBefore "
                               "and CustomLookupSQL = :NamesBefore"),
                {{QStringLiteral("Condition"), QString::fromLatin1(kDocumentStateCondition)},
                 {QStringLiteral("Names"), QString::fromLatin1(kDocumentStateNames)},
                 {QStringLiteral("ConditionBefore"), QString::fromLatin1(kDocumentStateConditionBefore)},
                 {QStringLiteral("NamesBefore"), QString::fromLatin1(kDocumentStateRowsBefore)}});
}

// The ids of the document states each keyed on its name (the smallest id of
// the states so named, compared as the Documents filter's condition compares
// them); a state named alike nowhere else keys on itself.
QHash<qint64, qint64> documentStateKeys(Connection& connection)
{
    QHash<qint64, qint64> keys;
    SqlQuery states(&connection);
    states.setSql(QStringLiteral("select s.id, (select min(k.id) from cm_DocumentState k where k.Name = s.Name) "
                                 "from cm_DocumentState s"));
    states.open();
    for (states.first(); !states.eof(); states.next())
        keys.insert(states.field(0).asInteger(), states.field(1).asInteger());
    return keys;
}

// Step 7: the documents' groups stored before step 6 on the state chose a
// state by its own id, and the condition now compares a name's key, so a
// group on a state keyed otherwise (a second type's "Draft") found nothing:
// their state conditions take the key of the state's name. Only where the
// Documents filter compares keys (its users kept it as the program writes
// it); a group a user changed is read as the user wrote it.
void step7(Connection& connection)
{
    if (!StarterExists(connection,
                       QStringLiteral("select count(*) from cm_SectionFilter where Section_id = 12 and "
                                      "Code = 'STATE' and FilterString = :Condition"),
                       {{QStringLiteral("Condition"), QString::fromLatin1(kDocumentStateCondition)}}))
        return;
    const QHash<qint64, qint64> keys = documentStateKeys(connection);
    QList<std::pair<qint64, QByteArray>> rewritten;
    {
        SqlQuery groups(&connection);
        groups.setSql(QStringLiteral("select id, Filter from cm_DocumentGroup where Filter is not null order by id"));
        groups.open();
        for (groups.first(); !groups.eof(); groups.next()) {
            const QByteArray keyed = RekeyFilterStream(groups.field(1).asBytes(), QStringLiteral("STATE"), keys);
            if (!keyed.isNull())
                rewritten.append({groups.field(0).asInteger(), keyed});
        }
    }
    for (const auto& [id, filter] : rewritten) {
        SqlQuery update(&connection);
        update.setSql(QStringLiteral("update cm_DocumentGroup set Filter = :Filter where id = :id"));
        update.paramByName(QStringLiteral("Filter")).setAsBlob(filter);
        update.paramByName(QStringLiteral("id")).setAsInteger(id);
        update.execSql();
    }
}

// Step 8: the bill's line that says no project is selected has a frame of
// two lines (one cut it after its first), where its users left the bill as
// the program wrote it.
void step8(Connection& connection)
{
    StarterLookups::upgradeBillReport(connection);
}

void runStep(Connection& connection, int step, int language)
{
    switch (step) {
    case 8:
        step8(connection);
        break;
    case 7:
        step7(connection);
        break;
    case 6:
        step6(connection);
        break;
    case 5:
        step5(connection);
        break;
    case 4:
        step4(connection, language);
        break;
    case 3:
        step3(connection);
        break;
    case 1:
        step1(connection, language);
        break;
    case 2:
        step2(connection, language);
        break;
    default:
        throw Error(QStringLiteral("No data upgrade step %1").arg(step));
    }
}

void fillDictionaries(Connection& connection, int language)
{
    if (language == Dictionary::Russian) {
        for (const Renamed& r : kRenamed) {
            StarterExec(connection,
                 QStringLiteral("update %1 set Name = :Name where %2 and Name = :English")
                     .arg(QLatin1String(r.table), QLatin1String(r.where)),
                 {{QStringLiteral("Name"), r.name.in(language)},
                  {QStringLiteral("English"), QString::fromUtf8(r.name.en)}});
        }
    }
    for (const TaskType& type : kTaskTypes) {
        StarterExec(connection, QStringLiteral("insert into cm_TaskType (Name) values (:Name)"),
             {{QStringLiteral("Name"), type.name.in(language)}});
        const QVariant id = StarterScalar(connection, QStringLiteral("select max(id) from cm_TaskType where Name = :Name"),
                                   {{QStringLiteral("Name"), type.name.in(language)}});
        for (const Text& result : type.results)
            StarterExec(connection, QStringLiteral("insert into cm_TaskResult (Name, TaskType_id) values (:Name, :Type)"),
                 {{QStringLiteral("Name"), result.in(language)}, {QStringLiteral("Type"), id}});
    }
    int order = 0;
    for (const Text& priority : kTaskPriorities)
        StarterExec(connection, QStringLiteral("insert into cm_TaskPriority (Name, OrderNumber) values (:Name, :Order)"),
             {{QStringLiteral("Name"), priority.in(language)}, {QStringLiteral("Order"), ++order}});
    for (const Text& type : kSaleTypes)
        StarterExec(connection, QStringLiteral("insert into cm_SaleType (Name) values (:Name)"),
             {{QStringLiteral("Name"), type.in(language)}});
    for (const DocumentType& type : kDocumentTypes) {
        StarterExec(connection, QStringLiteral("insert into cm_DocumentType (Code, Name) values (:Code, :Name)"),
             {{QStringLiteral("Code"), QString::fromLatin1(type.code)}, {QStringLiteral("Name"), type.name.in(language)}});
        const QVariant id = StarterScalar(connection, QStringLiteral("select max(id) from cm_DocumentType where Code = :Code"),
                                   {{QStringLiteral("Code"), QString::fromLatin1(type.code)}});
        for (const auto& [state, start] : {std::pair{&type.start, true}, std::pair{&type.finish, false}})
            StarterExec(connection,
                 QStringLiteral("insert into cm_DocumentState (DocumentType_id, Name, Color, IsStart, IsFinish) "
                                "values (:Type, :Name, :Color, :IsStart, :IsFinish)"),
                 {{QStringLiteral("Type"), id},
                  {QStringLiteral("Name"), state->in(language)},
                  {QStringLiteral("Color"), start ? kStartStateColor : kFinishStateColor},
                  {QStringLiteral("IsStart"), start ? 1 : 0},
                  {QStringLiteral("IsFinish"), start ? 0 : 1}});
    }
}

// Runs `work` with the program's dictionary and its locale in `language`, so
// the texts and the date the default section script takes from them are in
// the database's language.
template<typename Work>
void inLanguage(int language, Work work)
{
    Dictionary& dictionary = Dictionary::instance();
    const int before = dictionary.language();
    const QLocale locale;
    const QSignalBlocker quiet(&dictionary); // a language of the moment, not the user's choice
    const auto restore = qScopeGuard([&] {
        dictionary.setLanguage(before);
        QLocale::setDefault(locale);
    });
    dictionary.setLanguage(language);
    applyInterfaceLocale(language);
    work();
}

} // namespace

void StarterData::fill(Connection& connection, int language)
{
    inLanguage(language, [&] {
        Transaction transaction(connection);
        fillDictionaries(connection, language);
        for (int step = 1; step <= kDataVersion; ++step)
            runStep(connection, step, language);
        // the schema's own bill came in English
        StarterLookups::translateBillReport(connection, language);
        StarterExec(connection, QStringLiteral("update cm_DataVersion set DataVersion = :Version"),
             {{QStringLiteral("Version"), kDataVersion}});
        transaction.commit();
    });
}

int StarterData::dataVersion(Connection& connection)
{
    if (!hasDataVersionTable(connection))
        return 0;
    return StarterScalar(connection, QStringLiteral("select max(DataVersion) from cm_DataVersion")).toInt();
}

StarterData::Upgrade StarterData::upgrade(Connection& connection, int language)
{
    const auto refuseNewer = [](int version) {
        if (version > kDataVersion)
            throw Error(TranslateText(QStringLiteral("msgDataVersionNewer"), version, kDataVersion));
    };
    int version = dataVersion(connection);
    refuseNewer(version);
    if (version == kDataVersion)
        return Upgrade::Current;
    inLanguage(language, [&] {
        Transaction transaction(connection);
        if (!hasDataVersionTable(connection)) {
            SchemaInstaller::executeScript(connection,
                                           QStringLiteral("CREATE TABLE cm_DataVersion (DataVersion INTEGER NOT NULL);"));
            StarterExec(connection, QStringLiteral("insert into cm_DataVersion (DataVersion) values (0)"));
        }
        // another workstation upgrading at the same time waits here (SQLite's
        // transaction is an immediate one already), and then finds the work done
        if (connection.dialect().isServer())
            connection.execute(QStringLiteral("LOCK TABLE cm_DataVersion IN EXCLUSIVE MODE"));
        version = dataVersion(connection);
        refuseNewer(version);
        for (int step = version + 1; step <= kDataVersion; ++step)
            runStep(connection, step, language);
        if (version < kDataVersion) {
            StarterExec(connection, QStringLiteral("delete from cm_DataVersion"));
            StarterExec(connection, QStringLiteral("insert into cm_DataVersion (DataVersion) values (:Version)"),
                 {{QStringLiteral("Version"), kDataVersion}});
        }
        transaction.commit();
    });
    return Upgrade::Upgraded;
}

} // namespace vcrm
