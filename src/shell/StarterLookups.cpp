#include "shell/StarterLookups.h"

#include "platform/db/Connection.h"
#include "platform/i18n/Dictionary.h"
#include "platform/i18n/InterfaceLocale.h"
#include "shell/StarterRows.h"

#include <initializer_list>

namespace vcrm {

namespace {

// A dictionary row: its name and, for tables that need one, its code.
struct LookupRow
{
    StarterText name;
    StarterText code = {nullptr, nullptr};
};

struct LookupRows
{
    const char* table;
    std::initializer_list<LookupRow> rows;
};

// The dictionaries the edit dialogs and commands require a row of. The four
// phone types are those the contact synchronisation asks for.
const LookupRows kStarterLookups[] = {
    {"cm_ProductType", {{{"Goods", "Товар"}}, {{"Service", "Услуга"}}}},
    {"cm_PriceType", {{{"Retail", "Розничная"}}, {{"Wholesale", "Оптовая"}}}},
    {"cm_Unit", {{{"Piece", "Штука"}, {"pcs", "шт"}}, {{"Hour", "Час"}, {"h", "ч"}}}},
    {"cm_LibraryType", {{{"Document", "Документ"}}, {{"Article", "Статья"}}}},
    {"cm_EventType", {{{"Exhibition", "Выставка"}}, {{"Seminar", "Семинар"}}, {{"Mailing", "Рассылка"}}}},
    {"cm_DocumentSignatureType", {{{"Director", "Руководитель"}}, {{"Chief accountant", "Главный бухгалтер"}}}},
    {"cm_PhoneType", {{{"Work", "Рабочий"}}, {{"Fax", "Факс"}}, {{"Mobile", "Мобильный"}}, {{"Home", "Домашний"}}}},
    {"cm_Industry", {{{"Trade", "Торговля"}}, {{"Manufacturing", "Производство"}}, {{"Services", "Услуги"}}}},
    {"cm_Source", {{{"Website", "Сайт"}}, {{"Recommendation", "Рекомендация"}}, {{"Advertising", "Реклама"}}}},
    {"cm_ContactDateType", {{{"Birthday", "День рождения"}}}},
};

// A stage of a project's or a campaign's plan: its days after the start
// (projects) and its usual length in days.
struct StageRow
{
    StarterText name;
    int fromBegin;
    int duration;
};

const StarterText kSaleStageGroup = {"Standard sale", "Типовая продажа"};
const StageRow kSaleStages[] = {
    {{"First contact", "Первый контакт"}, 0, 5},
    {{"Offer", "Коммерческое предложение"}, 5, 10},
    {{"Contract", "Договор"}, 15, 10},
};
// Every campaign type gets these stages.
const StageRow kEventStages[] = {
    {{"Preparation", "Подготовка"}, 0, 10},
    {{"Holding", "Проведение"}, 0, 1},
    {{"Results", "Подведение итогов"}, 0, 5},
};

// The measures of the ABC analysis: one of companies (1), one of products (2).
struct MeasureRow
{
    StarterText name;
    const char* sql;
    int dataType;
};
const MeasureRow kMeasures[] = {
    {{"Amount of the company's projects", "Сумма проектов компании"},
     "select coalesce(sum(s.Amount), 0) from cm_Sale s where s.Company_id = cm_company.id", 1},
    {{"Quantity of the product in projects", "Количество продукта в проектах"},
     "select coalesce(sum(ps.Quantity), 0) from cm_ProductInSale ps where ps.Product_id = cm_product.id", 2},
};

const StarterText kFirstReportGroup = {"General reports", "Общие отчёты"};

// The line's price and amounts follow its price in currency, rate and
// quantity, to the cent, half away from zero as the project's own sums
// round (the small addend absorbs the binary error of a product like
// 1.005 * 100).
const char kProductLineScript[] =
    "function Cents(X: Double): Double;\n"
    "begin\n"
    "  if X < 0 then\n"
    "    Result := -Int(-X * 100 + 0.5 + 0.000001) / 100\n"
    "  else\n"
    "    Result := Int(X * 100 + 0.5 + 0.000001) / 100;\n"
    "end;\n"
    "\n"
    "procedure Recalculate;\n"
    "var\n"
    "  Rate: Double;\n"
    "begin\n"
    "  if not VarIsNull(fCurrencyRate) then\n"
    "    Rate := fCurrencyRate\n"
    "  else\n"
    "    Rate := 1;\n"
    "  if not VarIsNull(fPriceInCurrency) then\n"
    "    fPrice := Cents(fPriceInCurrency * Rate);\n"
    "  if not VarIsNull(fPriceInCurrency) and not VarIsNull(fQuantity) then\n"
    "  begin\n"
    "    fAmountInCurrency := Cents(fPriceInCurrency * fQuantity);\n"
    "    fAmount := Cents(fAmountInCurrency * Rate);\n"
    "  end;\n"
    "end;\n"
    "\n"
    "procedure OnDataChange(FieldName: string);\n"
    "var\n"
    "  Name: string;\n"
    "begin\n"
    "  Name := UpperCase(FieldName);\n"
    "  if (Name = 'FPRICEINCURRENCY') or (Name = 'FCURRENCYRATE') or (Name = 'FQUANTITY') then\n"
    "    Recalculate;\n"
    "end;\n"
    "\n"
    "function OnFormClose: Boolean;\n"
    "begin\n"
    "  Recalculate;\n"
    "  Result := True;\n"
    "end;\n";

const char* const kProductLineForms[] = {"frmProductsInSaleEdit", "frmProductsInDocumentEdit"};

constexpr int kBillChapter = 3;
const char kBillCode[] = "RPT_SALE_BILL";

// The bill's texts: its name and description, and each caption of its
// template as it stands between a tag's '>' and '<'.
const StarterText kBillName = {"Bill", "Счёт"};
const StarterText kBillDescription = {"The bill of a project: its product lines and sums, the two companies.",
                                      "Счёт по проекту: его продукты и суммы, обе компании."};
const StarterText kBillCaptions[] = {
    {"Bill for the project \"[Bill.SaleName]\"", "Счёт по проекту \"[Bill.SaleName]\""},
    {"Agreement: [Bill.AgreementNumber]", "Договор: [Bill.AgreementNumber]"},
    {"Seller:", "Продавец:"},
    {"Customer:", "Покупатель:"},
    {"Phone: [Bill.SellerPhone]   Account: [Bill.SellerAccount]",
     "Телефон: [Bill.SellerPhone]   Расчётный счёт: [Bill.SellerAccount]"},
    {"Phone: [Bill.ClientPhone]   Account: [Bill.ClientAccount]",
     "Телефон: [Bill.ClientPhone]   Расчётный счёт: [Bill.ClientAccount]"},
    {"No.", "№"},
    {"Product", "Продукт"},
    {"Qty", "Кол-во"},
    {"Unit", "Ед."},
    {"Price", "Цена"},
    {"Discount", "Скидка"},
    {"Amount", "Сумма"},
    {"With tax", "С налогом"},
    {"Amount:", "Сумма:"},
    {"Discount:", "Скидка:"},
    {"Tax:", "Налог:"},
    {"Total to pay:", "Итого к оплате:"},
    {"Lines: [LineCount]", "Строк: [LineCount]"},
    {"Page [Page] of [TotalPages]", "Страница [Page] из [TotalPages]"},
    {"No project is selected: choose a project in the Projects section and print its bill from there.",
     "Проект не выбран: выберите проект в разделе «Проекты» и напечатайте счёт оттуда."},
};

bool holdsNoRow(Connection& connection, const char* table)
{
    return !StarterExists(connection, QStringLiteral("select count(*) from %1").arg(QLatin1String(table)));
}

} // namespace

void StarterLookups::addDictionaryRows(Connection& connection, int language)
{
    for (const LookupRows& lookup : kStarterLookups) {
        if (!holdsNoRow(connection, lookup.table))
            continue;
        for (const LookupRow& row : lookup.rows) {
            if (row.code.en) {
                StarterExec(connection,
                            QStringLiteral("insert into %1 (Name, Code) values (:Name, :Code)").arg(QLatin1String(lookup.table)),
                            {{QStringLiteral("Name"), row.name.in(language)}, {QStringLiteral("Code"), row.code.in(language)}});
            } else {
                StarterExec(connection, QStringLiteral("insert into %1 (Name) values (:Name)").arg(QLatin1String(lookup.table)),
                            {{QStringLiteral("Name"), row.name.in(language)}});
            }
        }
    }
    // a city needs a country: the one of the database's language, named as
    // its locale names it (not one country's name in every language)
    if (holdsNoRow(connection, "cm_Country"))
        StarterExec(connection, QStringLiteral("insert into cm_Country (Name) values (:Name)"),
                    {{QStringLiteral("Name"), interfaceLocale(language).nativeTerritoryName()}});
}

void StarterLookups::addStages(Connection& connection, int language)
{
    if (holdsNoRow(connection, "cm_SaleStage")) {
        StarterExec(connection, QStringLiteral("insert into cm_SaleStageGroup (Name) values (:Name)"),
                    {{QStringLiteral("Name"), kSaleStageGroup.in(language)}});
        const QVariant group = StarterScalar(connection, QStringLiteral("select max(id) from cm_SaleStageGroup"));
        int order = 0;
        for (const StageRow& stage : kSaleStages)
            StarterExec(connection,
                        QStringLiteral("insert into cm_SaleStage (Name, OrderNumber, Group_id, AverageDuration, FromBegin) "
                                       "values (:Name, :Order, :Group, :Duration, :FromBegin)"),
                        {{QStringLiteral("Name"), stage.name.in(language)},
                         {QStringLiteral("Order"), ++order},
                         {QStringLiteral("Group"), group},
                         {QStringLiteral("Duration"), stage.duration},
                         {QStringLiteral("FromBegin"), stage.fromBegin}});
    }
    if (holdsNoRow(connection, "cm_EventStage")) {
        int order = 0;
        for (const StageRow& stage : kEventStages)
            StarterExec(connection,
                        QStringLiteral("insert into cm_EventStage (Name, OrderNumber, EventType_id, AverageDuration) "
                                       "select :Name, :Order, id, :Duration from cm_EventType"),
                        {{QStringLiteral("Name"), stage.name.in(language)},
                         {QStringLiteral("Order"), ++order},
                         {QStringLiteral("Duration"), stage.duration}});
    }
    if (holdsNoRow(connection, "cm_ABCMeasure")) {
        for (const MeasureRow& measure : kMeasures)
            StarterExec(connection,
                        QStringLiteral("insert into cm_ABCMeasure (Name, SQLText, DataType) values (:Name, :SQLText, "
                                       ":DataType)"),
                        {{QStringLiteral("Name"), measure.name.in(language)},
                         {QStringLiteral("SQLText"), QString::fromLatin1(measure.sql)},
                         {QStringLiteral("DataType"), measure.dataType}});
    }
}

void StarterLookups::addReportGroup(Connection& connection, int language)
{
    if (StarterExists(connection, QStringLiteral("select count(*) from cm_ReportGroup where IsRoot = 0 or IsRoot is null")))
        return;
    StarterExec(connection,
                QStringLiteral("insert into cm_ReportGroup (Name, Parent_id, IsRoot) select :Name, id, 0 from "
                               "cm_ReportGroup where IsRoot = 1"),
                {{QStringLiteral("Name"), kFirstReportGroup.in(language)}});
}

void StarterLookups::addProductLineScripts(Connection& connection)
{
    for (const char* form : kProductLineForms) {
        const QVariantMap code{{QStringLiteral("Code"), QString::fromLatin1(form)}};
        if (StarterExists(connection, QStringLiteral("select count(*) from cm_EditFormScript where Code = :Code"), code))
            continue;
        QVariantMap row = code;
        row.insert(QStringLiteral("ScriptBody"), QString::fromLatin1(kProductLineScript));
        StarterExec(connection, QStringLiteral("insert into cm_EditFormScript (Code, ScriptBody) values (:Code, :ScriptBody)"),
                    row);
    }
}

void StarterLookups::placeBillReport(Connection& connection)
{
    StarterExec(connection, QStringLiteral("update cm_Report set Chapter = :Chapter where Code = :Code and "
                                           "(Chapter = 0 or Chapter is null)"),
                {{QStringLiteral("Chapter"), kBillChapter}, {QStringLiteral("Code"), QString::fromLatin1(kBillCode)}});
}

void StarterLookups::translateBillReport(Connection& connection, int language)
{
    if (language != Dictionary::Russian)
        return;
    const QVariantMap code{{QStringLiteral("Code"), QString::fromLatin1(kBillCode)}};
    QString body = StarterScalar(connection, QStringLiteral("select Body from cm_Report where Code = :Code"), code).toString();
    for (const StarterText& caption : kBillCaptions)
        body.replace(u'>' + QString::fromUtf8(caption.en) + u'<', u'>' + caption.in(language) + u'<');
    QVariantMap row = code;
    row.insert(QStringLiteral("Name"), kBillName.in(language));
    row.insert(QStringLiteral("Description"), kBillDescription.in(language));
    row.insert(QStringLiteral("Body"), body);
    StarterExec(connection,
                QStringLiteral("update cm_Report set Name = :Name, Description = :Description, Body = :Body where Code = :Code"),
                row);
}

} // namespace vcrm
