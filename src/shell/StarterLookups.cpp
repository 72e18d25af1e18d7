#include "shell/StarterLookups.h"

#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/db/DataVersion.h"
#include "platform/util/Error.h"
#include "platform/i18n/Dictionary.h"
#include "platform/i18n/InterfaceLocale.h"
#include "shell/StarterRows.h"

#include <QCryptographicHash>
#include <QFile>

#include <algorithm>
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

// The product lines' scripts: the rounding to the cent, half away from zero
// as the project's own sums round (the small addend absorbs the binary
// error of a product like 1.005 * 100), a line's arithmetic, and the close
// that recalculates once more.
const char kCentsFunction[] =
    "function Cents(X: Double): Double;\n"
    "begin\n"
    "  if X < 0 then\n"
    "    Result := -Int(-X * 100 + 0.5 + 0.000001) / 100\n"
    "  else\n"
    "    Result := Int(X * 100 + 0.5 + 0.000001) / 100;\n"
    "end;\n"
    "\n";
const char kFormClose[] =
    "\n"
    "function OnFormClose: Boolean;\n"
    "begin\n"
    "  Recalculate;\n"
    "  Result := True;\n"
    "end;\n";
// A document line's price and amounts follow its price in currency, rate
// and quantity. Its whole script is also the one a project line had before
// its lines carried the discount and the tax: a project line form still
// holding it word for word was never changed by its users.
const char kDocumentLineArithmetic[] =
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
    "end;\n";

// A project line carries every amount the project's sums add up: as the
// project itself reckons, the gross amount (amount in currency times the
// rate) less the discount is the amount, the line's tax is its percent of
// that plus its fixed part, and the amount with tax is the amount plus the
// tax; each to the cent as above. An empty discount is none, and no tax
// makes the amount with tax the amount.
const char kProductLineArithmetic[] =
    "function TaxOf(Amount: Double): Double;\n"
    "var\n"
    "  Q: Variant;\n"
    "begin\n"
    "  Result := 0;\n"
    "  if VarIsNull(fTax_id) then\n"
    "    Exit;\n"
    "  Q := OpenSQL('select PercentAmount, FixedAmount from cm_Tax where id = ' + IntToStr(fTax_id));\n"
    "  if not Q.Eof then\n"
    "    Result := Cents(Q.FieldByName('PercentAmount').AsFloat * Amount / 100 + Q.FieldByName('FixedAmount').AsFloat);\n"
    "  Q.Free;\n"
    "end;\n"
    "\n"
    "procedure Recalculate;\n"
    "var\n"
    "  Rate, Gross, Discount, Net, Tax: Double;\n"
    "begin\n"
    "  if not VarIsNull(fCurrencyRate) then\n"
    "    Rate := fCurrencyRate\n"
    "  else\n"
    "    Rate := 1;\n"
    "  if not VarIsNull(fPriceInCurrency) then\n"
    "    fPrice := Cents(fPriceInCurrency * Rate);\n"
    "  if VarIsNull(fPriceInCurrency) or VarIsNull(fQuantity) then\n"
    "    Exit;\n"
    "  if VarIsNull(fDiscountAmount) then\n"
    "    Discount := 0\n"
    "  else\n"
    "    Discount := Cents(fDiscountAmount);\n"
    "  fAmountInCurrency := Cents(fPriceInCurrency * fQuantity);\n"
    "  Gross := Cents(fAmountInCurrency * Rate);\n"
    "  Net := Gross - Discount;\n"
    "  Tax := TaxOf(Net);\n"
    "  fDiscountAmount := Discount;\n"
    "  if Gross <> 0 then\n"
    "    fDiscountPercent := Cents(Discount / Gross * 100)\n"
    "  else\n"
    "    fDiscountPercent := 0;\n"
    "  fAmount := Net;\n"
    "  fTaxAmount := Tax;\n"
    "  fAmountWithTax := Cents(Net + Tax);\n"
    "end;\n"
    "\n"
    "procedure OnDataChange(FieldName: string);\n"
    "var\n"
    "  Name: string;\n"
    "begin\n"
    "  Name := UpperCase(FieldName);\n"
    "  if (Name = 'FPRICEINCURRENCY') or (Name = 'FCURRENCYRATE') or (Name = 'FQUANTITY') or\n"
    "     (Name = 'FDISCOUNTAMOUNT') or (Name = 'FTAX_ID') then\n"
    "    Recalculate;\n"
    "end;\n";

QString lineScript(const char* arithmetic)
{
    return QString::fromLatin1(kCentsFunction) + QString::fromLatin1(arithmetic) + QString::fromLatin1(kFormClose);
}

// The starter line script of a project's lines.
QString productLineScript()
{
    return lineScript(kProductLineArithmetic);
}

QString documentLineScript()
{
    return lineScript(kDocumentLineArithmetic);
}

struct LineForm
{
    const char* code;
    QString (*script)();
};
const LineForm kProductLineForms[] = {{"frmProductsInSaleEdit", productLineScript},
                                      {"frmProductsInDocumentEdit", documentLineScript}};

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

// The bill bodies earlier programs stored, as their SHA-256, with the
// language each was written in. A stored bill that is still one of them was
// never changed by its users. The first two are the bills before the lines
// carried their discount and tax; the next two wrote the project's date as
// dd.mm.yyyy in every language instead of the language's short date; the last
// two cut the line that says no project is selected after its first line.
struct EarlierBill
{
    const char* sha256;
    int language;
};
const EarlierBill kEarlierBills[] = {
    {"28ff3a897d722b1d49f3590ae718f839b4786387e2fd224d3121c7cc6dc43237", Dictionary::English},
    {"1cf70c7981264d9b14fd81dc59b51265be113bb8d1df536b3f4deac224ab2ddc", Dictionary::English},
    {"7763848a446e4941f969684c67f71b507485415db5d3b5b8d0ff6d95b7099a5a", Dictionary::Russian},
    {"1b6a402aff248fecc71e98de8904b36dbf301f0026265d7aaf2e4aaac61bf07f", Dictionary::English},
    {"d63f57089a313867d71facd6050a8931c977f7d864a03a574d3d077926f2b082", Dictionary::Russian},
    {"8c4dac91c00230e02feae0bcc3a2d27209306cd120558809a35709d36cba2a28", Dictionary::English},
    {"f44bfebc7fc6777f8a49ccc1beabc3a828c02563ec83739ff6e5c5b9fb88dc81", Dictionary::Russian},
};

QString translatedBill(QString body, int language)
{
    for (const StarterText& caption : kBillCaptions)
        body.replace(u'>' + QString::fromUtf8(caption.en) + u'<', u'>' + caption.in(language) + u'<');
    return body;
}

// The bill's template as the program holds it (in English): the literal of
// its insert statement.
QString programBill()
{
    QFile file(QString::fromLatin1(kBillReportScript));
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("The program holds no bill report (%1)").arg(file.fileName()));
    const QString script = QString::fromUtf8(file.readAll());
    const QString end = QStringLiteral("</report>\n");
    const qsizetype from = script.indexOf(QStringLiteral("'\n<report"));
    const qsizetype to = script.indexOf(end + u'\'');
    if (from < 0 || to < from)
        throw Error(QStringLiteral("The program's bill report is not readable (%1)").arg(file.fileName()));
    return script.mid(from + 1, to + end.size() - from - 1).replace(QStringLiteral("''"), QStringLiteral("'"));
}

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
    for (const LineForm& form : kProductLineForms) {
        const QVariantMap code{{QStringLiteral("Code"), QString::fromLatin1(form.code)}};
        if (StarterExists(connection, QStringLiteral("select count(*) from cm_EditFormScript where Code = :Code"), code))
            continue;
        QVariantMap row = code;
        row.insert(QStringLiteral("ScriptBody"), form.script());
        StarterExec(connection, QStringLiteral("insert into cm_EditFormScript (Code, ScriptBody) values (:Code, :ScriptBody)"),
                    row);
    }
}

void StarterLookups::upgradeProductLineScript(Connection& connection)
{
    const QString earlier = documentLineScript();
    SqlQuery stored(&connection);
    stored.setSql(QStringLiteral("select id, ScriptBody from cm_EditFormScript where Code = :Code"));
    stored.paramByName(QStringLiteral("Code")).setValue(QString::fromLatin1(kProductLineForms[0].code));
    stored.open();
    for (stored.first(); !stored.eof(); stored.next()) {
        // an editor may have saved it with other line ends, unchanged all the same
        QString body = stored.fieldByName(QStringLiteral("ScriptBody")).asString();
        body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (body != earlier)
            continue;
        StarterExec(connection, QStringLiteral("update cm_EditFormScript set ScriptBody = :ScriptBody where id = :id"),
                    {{QStringLiteral("ScriptBody"), productLineScript()},
                     {QStringLiteral("id"), stored.fieldByName(QStringLiteral("id")).asInteger()}});
    }
}

void StarterLookups::upgradeBillReport(Connection& connection)
{
    const QVariantMap code{{QStringLiteral("Code"), QString::fromLatin1(kBillCode)}};
    const QString body = StarterScalar(connection, QStringLiteral("select Body from cm_Report where Code = :Code"), code)
                             .toString();
    const QByteArray hash = QCryptographicHash::hash(body.toUtf8(), QCryptographicHash::Sha256).toHex();
    const auto earlier = std::find_if(std::begin(kEarlierBills), std::end(kEarlierBills),
                                      [&](const EarlierBill& bill) { return hash == bill.sha256; });
    if (earlier == std::end(kEarlierBills))
        return;
    QVariantMap row = code;
    row.insert(QStringLiteral("Body"), translatedBill(programBill(), earlier->language));
    StarterExec(connection, QStringLiteral("update cm_Report set Body = :Body where Code = :Code"), row);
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
    const QString body = translatedBill(
        StarterScalar(connection, QStringLiteral("select Body from cm_Report where Code = :Code"), code).toString(),
        language);
    QVariantMap row = code;
    row.insert(QStringLiteral("Name"), kBillName.in(language));
    row.insert(QStringLiteral("Description"), kBillDescription.in(language));
    row.insert(QStringLiteral("Body"), body);
    StarterExec(connection,
                QStringLiteral("update cm_Report set Name = :Name, Description = :Description, Body = :Body where Code = :Code"),
                row);
}

} // namespace vcrm
