/*
 * Builds the sales data module: projects with their contacts, stages and product lines, the
 * dictionaries around them, prices, currencies and rates. The constructor makes the lists and
 * wires their writers, whose hooks stamp records, check rights, refuse duplicates and report
 * changes. The Open methods close a list, bind its parameters and open it again, so a list is tied
 * to the record it was last opened for. The static methods work on a given connection and leave
 * the lists alone. A hook refuses a record by showing a warning and then calling abortOperation.
 */
#include "sales/TdmSales.h"

#include "core/MessageDlg.h"
#include "core/ServiceRoutines.h"
#include "core/SystemSettings.h"
#include "core/TDatasetsChangeTimes.h"
#include "core/TdmAdmin.h"
#include "core/TdmConnection.h"
#include "core/TdmMain.h"
#include "core/TdmModify.h"
#include "core/services/IMainWindow.h"
#include "core/sql/TSQLRightsCondition.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/MoneyField.h"
#include "platform/data/FieldType.h"
#include "platform/data/Params.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/DateTimeUtil.h"
#include "platform/util/Error.h"

#include <vector>

namespace vcrm {

// Null until the code that creates the module sets it; TdictCurrency, for one, tests it before
// use.
TdmSales* dmSales = nullptr;

namespace {

QString latin(const char* text)
{
    return QString::fromLatin1(text);
}

constexpr int kSaleDataType = 3;
// The one key under which rights to projects are handled here: the list condition, the lookup,
// saving, deleting and the grants to participants. These uses must stay in step, or rights would
// be granted under one key and looked for under another.
const QString kSaleRights = QStringLiteral("cm_admSaleRight");

// The columns and joins of the project list; the conditions follow.
const char* const kSaleSelect =
    "SELECT cm_Sale.id, cm_Sale.Name, cm_Sale.Company_id, cm_Sale.Probability, cm_Sale.StartDate,\r\n"
    "  cm_Sale.CloseByDate, cm_Sale.ActualCloseDate, cm_Sale.SaleState_id, cm_Sale.SaleType_id,\r\n"
    "  cm_Sale.Responsible_id, cm_Sale.AgreementNumber, cm_Sale.Currency_id, cm_Sale.AmountInCurrency,\r\n"
    "  cm_Sale.CurrencyRate, cm_Sale.DiscountAmount, cm_Sale.DiscountPercent, cm_Sale.Amount, cm_Sale.Tax_id,\r\n"
    "  cm_Sale.TaxAmount, cm_Sale.AmountWithTax, cm_Sale.RecordCreator_id, cm_Sale.CreateDate,\r\n"
    "  cm_Sale.RecordModifier_id, cm_Sale.EditDate, cm_Company.Name AS CompanyName,\r\n"
    "  cm_SaleState.Name AS SaleStateName, cm_Contact.Name AS ResponsibleName, cm_SaleState.Color AS color,\r\n"
    "  cm_SaleState.IsFinish, cm_Tax.Name AS TaxName, cm_Currency.Name AS CurrencyName,\r\n"
    "  cm_SaleType.Name AS SaleTypeName\r\n"
    "FROM cm_Sale\r\n"
    "  LEFT OUTER JOIN cm_SaleType ON cm_SaleType.id = cm_Sale.SaleType_id\r\n"
    "  LEFT OUTER JOIN cm_Currency ON cm_Currency.id = cm_Sale.Currency_id\r\n"
    "  LEFT OUTER JOIN cm_Company ON cm_Company.id = cm_Sale.Company_id\r\n"
    "  LEFT OUTER JOIN cm_SaleState ON cm_SaleState.id = cm_Sale.SaleState_id\r\n"
    "  LEFT OUTER JOIN cm_Contact ON cm_Contact.id = cm_Sale.Responsible_id\r\n"
    "  LEFT OUTER JOIN cm_Tax ON cm_Tax.id = cm_Sale.Tax_id";

// Has neither WHERE nor ORDER BY because buildSales appends both before each open. The inner join
// on cm_Contact drops projects that have no responsible.
const char* const kSaleLookup =
    "SELECT cm_Sale.ID, cm_Sale.Company_id, cm_Sale.Name, cm_Company.Name AS CompanyName,\r\n"
    "  cm_Contact.Name AS ResponsibleName\r\n"
    "FROM (cm_Sale INNER JOIN cm_Contact ON cm_Contact.id = cm_Sale.Responsible_id)\r\n"
    "  LEFT OUTER JOIN cm_Company ON cm_Company.id = cm_Sale.Company_id";

// The inner join leaves out participants whose contact no longer exists, while a missing role
// still shows with an empty name. OpenContactsOfSale binds :Sale_id.
const char* const kContactInSale =
    "SELECT cm_ContactInSale.ID, cm_ContactInSale.Contact_id, cm_ContactInSale.SaleRole_id,\r\n"
    "  cm_ContactInSale.Sale_id, cm_ContactInSale.Description, cm_Contact.Name AS ContactName,\r\n"
    "  cm_SaleRole.Name AS SaleRoleName, cm_Contact.isWorker AS IsWorker, cm_Contact.Phone1,\r\n"
    "  cm_Contact.Company_id, cm_Contact.AccountManager_id\r\n"
    "FROM cm_ContactInSale INNER JOIN cm_Contact ON cm_Contact.id = cm_ContactInSale.Contact_id\r\n"
    "  LEFT OUTER JOIN cm_SaleRole ON cm_SaleRole.id = cm_ContactInSale.SaleRole_id\r\n"
    "WHERE cm_ContactInSale.Sale_id = :Sale_id";

// Stages come in the order set in their dictionary, with the row id deciding between equal
// numbers. SaleType_id is taken from the project, not from the stage row. OpenStagesOfSale binds
// :Sale_id.
const char* const kStageInSale =
    "SELECT cm_SaleStageInSale.id, cm_SaleStageInSale.SaleStage_id, cm_SaleStageInSale.Sale_id,\r\n"
    "  cm_SaleStageInSale.DateBegin, cm_SaleStageInSale.DateEnd, cm_SaleStageInSale.ActualDateBegin,\r\n"
    "  cm_SaleStageInSale.ActualDateEnd, cm_SaleStage.Name AS SaleStageName, cm_Sale.SaleType_id\r\n"
    "FROM cm_SaleStageInSale\r\n"
    "  LEFT OUTER JOIN cm_SaleStage ON cm_SaleStage.id = cm_SaleStageInSale.SaleStage_id\r\n"
    "  LEFT OUTER JOIN cm_Sale ON cm_Sale.id = cm_SaleStageInSale.Sale_id\r\n"
    "WHERE cm_SaleStageInSale.Sale_id = :Sale_id\r\n"
    "ORDER BY cm_SaleStage.OrderNumber, cm_SaleStageInSale.id";

const char* const kProductGroup = "SELECT * FROM cm_ProductGroup ORDER BY cm_ProductGroup.Name";

// Both joins are inner, so a price whose type or currency is missing is not listed.
// OpenPricesOfProduct binds :Product_id.
const char* const kProductPrice =
    "SELECT cm_ProductPrice.id, cm_ProductPrice.Product_id, cm_ProductPrice.PriceType_id,\r\n"
    "  cm_ProductPrice.Currency_id, cm_ProductPrice.Coeficient, cm_ProductPrice.Price,\r\n"
    "  cm_PriceType.Name AS PriceTypeName, cm_Currency.Name AS CurrencyName\r\n"
    "FROM cm_ProductPrice\r\n"
    "  INNER JOIN cm_PriceType ON cm_PriceType.id = cm_ProductPrice.PriceType_id\r\n"
    "  INNER JOIN cm_Currency ON cm_Currency.id = cm_ProductPrice.Currency_id\r\n"
    "WHERE cm_ProductPrice.Product_id = :Product_id\r\n"
    "ORDER BY cm_PriceType.Name";

const char* const kProductLookup =
    "SELECT cm_Product.ID, cm_Product.Code, cm_Product.Name, cm_Product.Price, cm_Product.Currency_id,\r\n"
    "  cm_Product.DefaultUnit_id, cm_Product.StoreUnits, cm_Unit.Name AS UnitName,\r\n"
    "  cm_Currency.Name AS CurrencyName\r\n"
    "FROM cm_Product\r\n"
    "  LEFT OUTER JOIN cm_Unit ON cm_Unit.id = cm_Product.DefaultUnit_id\r\n"
    "  LEFT OUTER JOIN cm_Currency ON cm_Currency.id = cm_Product.Currency_id\r\n"
    "ORDER BY cm_Product.Name";

// PriceWithTax is computed here and has no column of its own in the table: an amount of 120 for a
// quantity of 4 gives 30. The CASE avoids a division by zero, so a quantity of 0 or null gives
// null.
const char* const kProductInSale =
    "SELECT cm_ProductInSale.id, cm_ProductInSale.Sale_id, cm_ProductInSale.Product_id,\r\n"
    "  cm_ProductInSale.Quantity, cm_ProductInSale.Price, cm_ProductInSale.AmountInCurrency,\r\n"
    "  cm_ProductInSale.CurrencyRate, cm_ProductInSale.Amount, cm_ProductInSale.Description,\r\n"
    "  cm_ProductInSale.Unit_id, cm_ProductInSale.Currency_id, cm_ProductInSale.AmountWithTax,\r\n"
    "  cm_ProductInSale.TaxAmount, cm_ProductInSale.Tax_id, cm_ProductInSale.DiscountAmount,\r\n"
    "  cm_ProductInSale.DiscountPercent, cm_ProductInSale.SerialNumber, cm_ProductInSale.Loaded,\r\n"
    "  cm_ProductInSale.LoadedDate, cm_ProductInSale.PriceInCurrency, cm_Product.Name AS ProductName,\r\n"
    "  cm_Unit.Name AS UnitName, cm_Currency.Name AS CurrencyName, cm_Tax.Name AS TaxName,\r\n"
    "  CASE WHEN cm_ProductInSale.Quantity <> 0\r\n"
    "    THEN cm_ProductInSale.AmountWithTax / cm_ProductInSale.Quantity END AS PriceWithTax\r\n"
    "FROM cm_ProductInSale\r\n"
    "  LEFT OUTER JOIN cm_Tax ON cm_Tax.id = cm_ProductInSale.Tax_id\r\n"
    "  LEFT OUTER JOIN cm_Product ON cm_Product.id = cm_ProductInSale.Product_id\r\n"
    "  LEFT OUTER JOIN cm_Unit ON cm_Unit.id = cm_ProductInSale.Unit_id\r\n"
    "  LEFT OUTER JOIN cm_Currency ON cm_Currency.id = cm_ProductInSale.Currency_id\r\n"
    "WHERE cm_ProductInSale.Sale_id = :Sale_id";

// Qt turns the null QTime into midnight when the date is valid, so this is the start of the
// current day.
QDateTime today()
{
    return QDateTime(QDate::currentDate(), QTime());
}

// Cuts the milliseconds off: 10:15:30.750 becomes 10:15:30.000.
QDateTime nowToTheSecond()
{
    const QDateTime t = QDateTime::currentDateTime();
    return t.addMSecs(-t.time().msec());
}

void declareDates(ClientDataSet& data, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        data.addField({latin(name), FieldType::DateTime});
}

// Refuses a second row marked as the default of its table: the warning names
// the row that is the default already, and the post is cancelled.
void refuseSecondDefault(DataSet& d, const QString& table, const QString& flag, const QString& messageKey)
{
    // A flag that is null or other than 1 needs no query, as such a row does not claim to be the
    // default.
    if (!dmConnection || d.fieldByName(flag).isNull() || d.fieldByName(flag).asInteger() != 1)
        return;
    SqlQuery q(&dmConnection->ADOConnection());
    // Table and flag are put into the text because SQL parameters cannot stand for names; the
    // callers pass fixed names. The id is bound as a value.
    q.setSql(QStringLiteral("SELECT Name FROM %1 WHERE %2 = 1 AND id <> :id").arg(table, flag));
    const Field& id = d.fieldByName(QStringLiteral("id"));
    // A new row has no id yet and is compared as 0. With a null parameter the test id <> :id would
    // be true for no row, and an existing default would go unnoticed.
    q.paramByName(QStringLiteral("id")).setAsInteger(id.isNull() ? 0 : id.asInteger());
    q.open();
    if (q.isEmpty())
        return;
    // The name is read out before the query closes, and the query is closed before the message box
    // waits for the user.
    const QString name = q.field(0).asString();
    q.close();
    ShowMessageDlg(TranslateText(messageKey, name), mtWarning, MsgButtons::OK, 0);
    abortOperation();
}

// Without a main window the callers get a default-constructed TSystemSettings, so they need no
// null test of their own.
TSystemSettings currentSettings()
{
    if (IMainWindow* main = MainWindow())
        return main->SystemSettings();
    return {};
}

} // namespace

// buildSales has to run before RegisterLookup, which needs both project lists. Hooks that use
// lists built later, such as cdSaleState in the project's AfterSave, are fine because they fetch
// the list when they run.
TdmSales::TdmSales(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("dmSales"));
    buildCurrency();
    buildRates();
    buildSales();
    buildProjectLists();
    buildDictionaries();
    buildProductLists();
    if (DatasetsChangeTimes)
        DatasetsChangeTimes->RegisterLookup(&cdSale(), &cdSaleLookup());
    if (dmMain)
        connect(dmMain, &TdmMain::contactsChanged, this, &TdmSales::contactsChanged);
}

TdmSales::~TdmSales() = default;

// Makes a chain and files it under its name; a second call with the same name would replace the
// first entry. The builders finish with the returned reference before they add the next chain, so
// they do not rely on it surviving a later insertion into m_chains.
DataChain& TdmSales::add(const QString& name, const QString& sql)
{
    DataChain& chain = m_chains[name];
    chain = MakeDataChain(this, name, sql);
    return chain;
}

const DataChain& TdmSales::Chain(const QString& name) const
{
    // constFind leaves the container as it is, where operator[] would add an empty chain for a
    // mistyped name. The caller gets an exception with the name instead.
    const auto it = m_chains.constFind(name);
    if (it == m_chains.constEnd())
        throw Error(QStringLiteral("dmSales has no list %1").arg(name));
    return *it;
}

// Reports that the projects changed. The constructor registered the lookup as depending on them,
// so the next RefreshLookups can tell that it is out of date.
void TdmSales::markSaleChanged()
{
    if (DatasetsChangeTimes)
        DatasetsChangeTimes->DatasetChanged(&cdSale());
}

void TdmSales::contactsChanged()
{
    // names of responsibles and contacts are joined into these lists
    markSaleChanged();
    for (ClientDataSet* list : {&cdSale(), &cdContactInSale()}) {
        // A list that is closed has nothing to reload, and one in insert or edit state holds input
        // not yet posted, which a refresh would disturb. Such a list keeps the old names until it
        // is next loaded.
        if (list->isActive() && list->state() == DataSet::State::Browse)
            list->refresh();
    }
}

QString TdmSales::SaleSelect()
{
    return latin(kSaleSelect);
}

TSQLBoundText TdmSales::SaleListCondition(const TSaleListPeriod& Period, qint64 ContactId, bool IsAdmin)
{
    // running on From (until its planned or its actual close), or starting
    // between From and To; the dates are bound, whole days
    TSQLBoundText c;
    // Take a period from 10 to 20 March. A project from 1 to 15 March matches the first part; one
    // planned until 5 March but closed on 12 March matches the second; one that starts on 18 March
    // matches the third. One that ran from 1 to 5 March matches none. The outer brackets keep the
    // OR parts together when more conditions are added.
    c.Text = QStringLiteral(
        " (((cm_Sale.StartDate <= :DateBegin) and (:DateBegin <= cm_Sale.CloseByDate))"
        " OR ((cm_Sale.StartDate <= :DateBegin) and (:DateBegin <= cm_Sale.ActualCloseDate)"
        " and (not (cm_Sale.ActualCloseDate is Null)))"
        " OR ((:DateBegin <= cm_Sale.StartDate) and (cm_Sale.StartDate <= :DateEnd))) ");
    if (Period.ShowAllOpen) // a project without a state is open too
        c.Text = QStringLiteral("((%1) OR (COALESCE(cm_SaleState.IsFinish, 0) <> 1))").arg(c.Text);
    // From is bound at the start of its day and To at 23:59:59, so a project that starts at some
    // hour of the last day is still inside the period.
    c.Params = {{QStringLiteral("DateBegin"), QVariant(QDateTime(Period.From, QTime(0, 0)))},
                {QStringLiteral("DateEnd"), QVariant(QDateTime(Period.To, QTime(23, 59, 59)))}};
    const TSQLBoundText rights = RightsCondition(QStringLiteral("cm_Sale.id"), kSaleRights, ContactId, IsAdmin);
    if (!rights.IsEmpty()) {
        // The period part is put in brackets before the rights are added with AND. Without them
        // AND would bind tighter than OR, and the rights would limit just the last alternative.
        c.Text = QStringLiteral("(%1) AND %2").arg(c.Text, rights.Text);
        // The values must go along with the text: a placeholder in the rights condition without
        // its value would be left unbound.
        AppendSQLParams(c.Params, rights.Params);
    }
    return c;
}

// Rebuilds the project list from scratch: the period and the user's rights first, then the
// caller's extra condition, which can narrow the result but not widen it.
void TdmSales::OpenSaleList(const TSaleListPeriod& Period, const TSQLBoundText& Extra,
                            const std::function<void(SqlQuery&)>& BeforeOpen)
{
    TSQLBoundText c = SaleListCondition(Period, CurrentUserID, CurrentUserIsAdmin);
    if (!Extra.IsEmpty()) {
        // The brackets keep an OR inside the extra condition from escaping the rights. Plain
        // joining, not arg(), leaves percent signs in the text, as in a LIKE pattern, untouched.
        c.Text += QStringLiteral(" AND (") + Extra.Text + u')';
        AppendSQLParams(c.Params, Extra.Params);
    }
    ClientDataSet& list = cdSale();
    // The order matters: close, set the text, bind the values to the parameters of that text, then
    // open. BeforeOpen comes last before the open, so it can add to or replace what was bound.
    list.close();
    list.provider()->setSql(SaleSelect() + QStringLiteral("\r\nWHERE ") + c.Text);
    BindSQLParams(*list.provider(), c.Params);
    if (BeforeOpen)
        BeforeOpen(*list.provider());
    list.open();
}

// With the change registry a lookup is reloaded when its source has changed. Without it nothing
// can tell, so both lookups are closed and opened again.
void TdmSales::RefreshLookups()
{
    for (ClientDataSet* lookup : {&cdSaleLookup(), &cdProductLookup()}) {
        if (DatasetsChangeTimes)
            DatasetsChangeTimes->RefreshIfChanged(lookup);
        else {
            lookup->close();
            lookup->open();
        }
    }
}

// Closes the list before looking at the id, so for an id of 0 or less the prices of the former
// product do not stay on show.
void TdmSales::OpenPricesOfProduct(qint64 ProductId)
{
    ClientDataSet& prices = cdProductPrice();
    prices.close();
    if (ProductId <= 0)
        return;
    Chain(QStringLiteral("ProductPrice")).qr->paramByName(QStringLiteral("Product_id")).setAsInteger(ProductId);
    prices.open();
}

// Tells whether another price row of the product has this type. PriceId names the row being
// edited, which must not count as its own duplicate; a row not yet saved passes 0.
bool TdmSales::PriceTypeTaken(Connection& Db, qint64 ProductId, qint64 PriceTypeId, qint64 PriceId)
{
    SqlQuery q(&Db);
    q.setSql(QStringLiteral("SELECT id FROM cm_ProductPrice WHERE Product_id = :Product_id AND PriceType_id = "
                            ":PriceType_id AND id <> :id"));
    q.paramByName(QStringLiteral("Product_id")).setAsInteger(ProductId);
    q.paramByName(QStringLiteral("PriceType_id")).setAsInteger(PriceTypeId);
    q.paramByName(QStringLiteral("id")).setAsInteger(PriceId);
    q.open();
    return !q.isEmpty();
}

// The list is closed first, so without a valid project id the contacts of the former project
// disappear instead of staying on show.
void TdmSales::OpenContactsOfSale(qint64 SaleId)
{
    ClientDataSet& list = cdContactInSale();
    list.close();
    if (SaleId < 1)
        return;
    list.provider()->paramByName(QStringLiteral("Sale_id")).setAsInteger(SaleId);
    list.open();
}

// Works as OpenContactsOfSale does: an id below 1 leaves the stage list closed and thus empty.
void TdmSales::OpenStagesOfSale(qint64 SaleId)
{
    ClientDataSet& list = cdSaleStageInSale();
    list.close();
    if (SaleId < 1)
        return;
    list.provider()->paramByName(QStringLiteral("Sale_id")).setAsInteger(SaleId);
    list.open();
}

void TdmSales::buildSales()
{
    DataChain& chain = add(QStringLiteral("Sale"), SaleSelect());
    ClientDataSet& sale = *chain.cd;
    declareDates(sale, {"StartDate", "CloseByDate", "ActualCloseDate", "CreateDate", "EditDate"});
    for (const char* name : {"AmountInCurrency", "CurrencyRate", "DiscountAmount", "DiscountPercent", "Amount",
                             "TaxAmount", "AmountWithTax"})
        sale.addField({latin(name), FieldType::Float});
    // PrSumm is the amount weighted by the probability. It is a calculated field, absent from the
    // select and from the columns given to the writer.
    FieldDef potential{QStringLiteral("PrSumm"), FieldType::Float};
    potential.kind = FieldKind::Calculated;
    sale.addField(potential);
    sale.setOnCalcFields([](DataSet& d) {
        const Field& probability = d.fieldByName(QStringLiteral("Probability"));
        const Field& amount = d.fieldByName(QStringLiteral("Amount"));
        // Dividing by 10000 and then multiplying by 100 equals taking a percentage. With a
        // quotient kept to four decimals, 1234.56 at 35 percent gives 4.3210 and then 432.10,
        // which has no digits below the cent.
        Field& result = d.fieldByName(QStringLiteral("PrSumm"));
        // If either factor is missing the result is cleared, so an unknown potential does not show
        // as 0.
        if (probability.isNull() || amount.isNull()) {
            result.clear();
            return;
        }
        // to the cent, rounded once
        SetFieldMoney(result, Money::mulDiv(FieldAsMoney(amount), Money::fromInt(probability.asInteger()), Money::fromInt(10000))
                                  * Money::fromInt(100));
    });

    WriterHooks hooks;
    hooks.BeforeSave = [](DataSet& d) {
        Field& creator = d.fieldByName(QStringLiteral("RecordCreator_id"));
        // On insert the creator is set even when the field already has a value, as it may in a
        // copied row. An existing row without a creator gets the current user and time, so both
        // columns end up filled together.
        if (d.state() == DataSet::State::Insert || creator.isNull()) {
            creator.setAsInteger(CurrentUserID);
            d.fieldByName(QStringLiteral("CreateDate")).setAsDateTime(nowToTheSecond());
        }
        // Set at each save, so after an insert the creator and the last modifier are the same
        // user.
        d.fieldByName(QStringLiteral("RecordModifier_id")).setAsInteger(CurrentUserID);
        d.fieldByName(QStringLiteral("EditDate")).setAsDateTime(nowToTheSecond());
        if (dmAdmin) {
            const Field& responsible = d.fieldByName(QStringLiteral("Responsible_id"));
            // The rights are asked before the record is written. A project without a responsible
            // passes 0 in that place.
            dmAdmin->AskRightsBeforeSave(d.state() == DataSet::State::Insert, kSaleRights,
                                         d.fieldByName(QStringLiteral("id")).asInteger(),
                                         responsible.isNull() ? 0 : responsible.asInteger());
        }
        // the amounts are kept to the cent (the rate to four decimals): what
        // was typed or summed past it is stored rounded, as the arithmetic
        // took it; a column this save does not change is left as it stands
        const bool inserting = d.state() == DataSet::State::Insert;
        // CurrencyRate is left out of these names on purpose of precision: cut to two decimals, a
        // rate of 0.2534 would become 0.25.
        for (const char* name : {"AmountInCurrency", "DiscountAmount", "DiscountPercent", "Amount", "TaxAmount",
                                 "AmountWithTax"}) {
            Field& amount = d.fieldByName(QLatin1String(name));
            // On an insert there is no stored value to respect, so the comparison with the old
            // value applies to edits. An untouched column keeps its digits, even those past the
            // cent.
            if (amount.isNull() || (!inserting && amount.value() == amount.oldValue()))
                continue;
            const Money cents = FieldAsMoney(amount).rounded(2);
            // Writes the field back just when rounding changed it: 12.3449 is stored as 12.34,
            // while 12.34 is not set again.
            if (cents != FieldAsMoney(amount))
                SetFieldMoney(amount, cents);
        }
    };
    hooks.AfterSave = [this](DataSet& d, bool inserting) {
        markSaleChanged();
        // IsFinish comes from a join with the states, so after a change of state the row still
        // holds the former value. It is copied from the open state list instead of reloading the
        // projects; if that list is closed or lacks the state, the old value stays. The locate
        // moves the state list's cursor.
        const Field& state = d.fieldByName(QStringLiteral("SaleState_id"));
        ClientDataSet& states = cdSaleState();
        if (!state.isNull() && states.isActive()
            && states.locate(QStringLiteral("id"), state.value()))
            d.fieldByName(QStringLiteral("IsFinish")).setValue(states.fieldByName(QStringLiteral("IsFinish")).value());
        if (dmAdmin) {
            const Field& responsible = d.fieldByName(QStringLiteral("Responsible_id"));
            // Runs after the post, when the project has been written and its id can carry rights.
            // The inserting flag tells a new project from an edited one.
            dmAdmin->SetRightsAfterPost(inserting, kSaleRights, d.fieldByName(QStringLiteral("id")).asInteger(),
                                        responsible.isNull() ? 0 : responsible.asInteger(), kSaleDataType, 0);
        }
    };
    hooks.BeforeDelete = [](DataSet& d) {
        if (CurrentUserIsAdmin || !dmAdmin)
            return;
        // A user who is not an administrator needs a rights level of 2 or more on this project;
        // with 1 the deletion is refused and the warning names the project.
        if (dmAdmin->GetRights(kSaleRights, d.fieldByName(QStringLiteral("id")).asInteger(), CurrentUserID) >= 2)
            return;
        ShowMessageDlg(TranslateText(QStringLiteral("msgCantDeleteProject"),
                                     d.fieldByName(QStringLiteral("Name")).asString()),
                       mtWarning, MsgButtons::OK, 0);
        abortOperation();
    };
    hooks.DeleteText = [](DataSet& d) {
        return TranslateText(QStringLiteral("msgCantDeleteProjectInHandler"),
                             d.fieldByName(QStringLiteral("Name")).asString());
    };
    // A deleted project has to leave the lookup as well, so the deletion is reported like a save.
    hooks.AfterDelete = [this](DataSet&) { markSaleChanged(); };
    // The joined names, the state colour, IsFinish and PrSumm are not in this list: they are shown
    // with the project but belong to other tables or are computed.
    WireRecordWriter(sale, QStringLiteral("cm_Sale"),
                     {QStringLiteral("Name!100"), QStringLiteral("Company_id"), QStringLiteral("Probability"),
                      QStringLiteral("StartDate!"), QStringLiteral("CloseByDate"), QStringLiteral("ActualCloseDate"),
                      QStringLiteral("SaleState_id"), QStringLiteral("SaleType_id!"), QStringLiteral("Responsible_id"),
                      QStringLiteral("AgreementNumber:50"), QStringLiteral("Currency_id"),
                      QStringLiteral("AmountInCurrency!"), QStringLiteral("CurrencyRate!"),
                      QStringLiteral("DiscountAmount"), QStringLiteral("DiscountPercent"), QStringLiteral("Amount!"),
                      QStringLiteral("Tax_id"), QStringLiteral("TaxAmount"), QStringLiteral("AmountWithTax"),
                      QStringLiteral("RecordCreator_id"), QStringLiteral("CreateDate"),
                      QStringLiteral("RecordModifier_id"), QStringLiteral("EditDate")},
                     QStringLiteral("msgCantDeleteProjectInHandler"), hooks);
    // Start and planned close both begin as today, and a probability of 100 makes PrSumm equal to
    // Amount. The amounts start at zero, not null, which also gives the required ones a value.
    // CurrencyRate is required too but is not filled here.
    sale.setOnNewRecord([](DataSet& d) {
        d.fieldByName(QStringLiteral("StartDate")).setAsDateTime(today());
        d.fieldByName(QStringLiteral("CloseByDate")).setAsDateTime(today());
        d.fieldByName(QStringLiteral("Probability")).setAsInteger(100);
        for (const char* name : {"AmountInCurrency", "DiscountAmount", "DiscountPercent", "Amount", "TaxAmount",
                                 "AmountWithTax"})
            SetFieldMoney(d.fieldByName(latin(name)), Money());
    });

    // the lookup: projects with a responsible, those the user may read
    DataChain& lookup = add(QStringLiteral("SaleLookup"), latin(kSaleLookup));
    // Runs before each open and reads the rights anew, so a change of user or rights shows at the
    // next load. The text is built from the bare select each time; appending to the current text
    // would pile up WHERE clauses.
    SetChainBeforeOpen(lookup, [](SqlQuery& provider) {
        const TSQLBoundText rights = CurrentUserReadRights(QStringLiteral("cm_Sale.id"), kSaleRights);
        // When the rights condition is empty the WHERE is left out as well, as the word alone
        // would break the statement. ORDER BY has to follow it.
        provider.setSql(latin(kSaleLookup) + (rights.IsEmpty() ? QString() : QStringLiteral("\r\nWHERE ") + rights.Text)
                        + QStringLiteral("\r\nORDER BY cm_Sale.Name"));
        // Binds after setSql, because the values belong to the parameters of the new text.
        BindSQLParams(provider, rights.Params);
    });
}

void TdmSales::buildProjectLists()
{
    DataChain& contacts = add(QStringLiteral("ContactInSale"), latin(kContactInSale));
    WriterHooks contactHooks;
    // an employee added to a project gets the rights the system setting
    // gives, in the participant's own transaction: the rights row is saved
    // with him or not at all
    contactHooks.AfterSave = [](DataSet& d, bool inserting) {
        // An edited participant gets no new grant, so rights that were changed by hand since he
        // was added are not touched here.
        if (!inserting || !dmAdmin || !dmConnection)
            return;
        const TSystemSettings settings = currentSettings();
        // With both settings off there is nothing to grant, and the query for the contact is
        // saved.
        if (!settings.SetReadAccessAfterInsert && !settings.SetWriteAccessAfterInsert)
            return;
        const Field& contactField = d.fieldByName(QStringLiteral("Contact_id"));
        const Field& saleField = d.fieldByName(QStringLiteral("Sale_id"));
        if (contactField.isNull() || saleField.isNull())
            return;
        const qint64 contact = contactField.asInteger();
        const qint64 sale = saleField.asInteger();
        // Asks the contact's own row whether he is an employee. The IsWorker column of the list
        // comes from the select's join, so in a row just added it cannot be relied on to match the
        // contact chosen.
        SqlQuery worker(&dmConnection->ADOConnection());
        worker.setSql(QStringLiteral("SELECT isWorker FROM cm_Contact WHERE id = :id"));
        worker.paramByName(QStringLiteral("id")).setAsInteger(contact);
        worker.open();
        // A contact that is not found, or whose flag is null or other than 1, counts as not an
        // employee and gets no rights.
        const bool isWorker = !worker.isEmpty() && !worker.field(0).isNull() && worker.field(0).asInteger() == 1;
        worker.close();
        if (!isWorker)
            return;
        // The two settings decide independently whether reading and writing are asked for; at this
        // point at least one of them is on.
        dmAdmin->GrantAtLeast(kSaleRights, sale, contact, settings.SetReadAccessAfterInsert,
                              settings.SetWriteAccessAfterInsert);
    };
    WireRecordWriter(*contacts.cd, QStringLiteral("cm_ContactInSale"),
                     {QStringLiteral("Contact_id!"), QStringLiteral("SaleRole_id"), QStringLiteral("Sale_id"),
                      QStringLiteral("Description")},
                     QStringLiteral("cmdSaleCantDeleteContactInSale"), contactHooks);
    // A new participant belongs to the project that is current in the list. If that list is closed
    // or empty, Sale_id is left unset for the caller to fill.
    contacts.cd->setOnNewRecord([this](DataSet& d) {
        ClientDataSet& sales = cdSale();
        if (sales.isActive() && !sales.isEmpty())
            d.fieldByName(QStringLiteral("Sale_id")).setValue(sales.fieldByName(QStringLiteral("id")).value());
    });

    DataChain& stages = add(QStringLiteral("SaleStageInSale"), latin(kStageInSale));
    // The planned and the actual dates are declared as date-times, so that the editors get dates
    // instead of the stored form.
    declareDates(*stages.cd, {"DateBegin", "DateEnd", "ActualDateBegin", "ActualDateEnd"});
    WireRecordWriter(*stages.cd, QStringLiteral("cm_SaleStageInSale"),
                     {QStringLiteral("SaleStage_id!"), QStringLiteral("Sale_id!"), QStringLiteral("DateBegin!"),
                      QStringLiteral("DateEnd!"), QStringLiteral("ActualDateBegin"), QStringLiteral("ActualDateEnd")},
                     QStringLiteral("cmdSaleCantDeleteSaleStageInSale"));
}

void TdmSales::buildDictionaries()
{
    // A table drives the simple dictionaries: the loop below turns each row into a chain and its
    // writer. To add a dictionary, add a row; special behaviour goes into the branches of the
    // loop.
    const struct
    {
        // Serves as the chain's name and, with cm_ in front, as the table that is written, so it
        // must match the table's name exactly.
        const char* name;
        // In the stage select, joining texts with a null would make the whole of GroupStageName
        // null, hence the COALESCE. Group "Start" and stage "Call" give "Start: Call"; a stage
        // without a group gives ": Call".
        const char* sql;
        const char* deleteKey;
        // Names the columns that are saved. Joined or computed ones, such as GroupName and
        // GroupStageName, must stay out, as the table has no such columns.
        QStringList written;
    } lists[] = {
        {"SaleStage",
         "SELECT cm_SaleStage.ID, cm_SaleStage.Name, cm_SaleStage.Description, cm_SaleStage.OrderNumber,\r\n"
         "  cm_SaleStage.Group_id, cm_SaleStage.AverageDuration, cm_SaleStage.FromBegin,\r\n"
         "  cm_SaleStageGroup.Name AS GroupName,\r\n"
         "  COALESCE(cm_SaleStageGroup.Name, '') || ': ' || COALESCE(cm_SaleStage.Name, '') AS GroupStageName\r\n"
         "FROM cm_SaleStage LEFT OUTER JOIN cm_SaleStageGroup ON cm_SaleStageGroup.id = cm_SaleStage.Group_id\r\n"
         "ORDER BY cm_SaleStage.OrderNumber",
         "cmdSaleCantDeleteSaleStage",
         {QStringLiteral("Name:40"), QStringLiteral("Description"), QStringLiteral("OrderNumber"),
          QStringLiteral("Group_id"), QStringLiteral("AverageDuration"), QStringLiteral("FromBegin")}},
        {"SaleStageGroup", "SELECT * FROM cm_SaleStageGroup ORDER BY Name", "cmdSaleStageGroupDeleteSaleState",
         {QStringLiteral("Name:40"), QStringLiteral("Description")}},
        {"SaleState", "SELECT * FROM cm_SaleState ORDER BY Name", "cmdSaleCantDeleteSaleState",
         {QStringLiteral("Name!40"), QStringLiteral("Description"), QStringLiteral("IsStart"),
          QStringLiteral("IsFinish"), QStringLiteral("Color!")}},
        {"SaleRole", "SELECT * FROM cm_SaleRole ORDER BY Name", "cmdSaleCantDeleteSaleRole",
         {QStringLiteral("Name!40"), QStringLiteral("Description")}},
        {"SaleType", "SELECT * FROM cm_SaleType ORDER BY Name", "cmdSaleCantDeleteSaleType",
         {QStringLiteral("Name!100"), QStringLiteral("Description")}},
        {"Unit", "SELECT * FROM cm_Unit ORDER BY cm_Unit.Name", "cmdSaleCantDeleteUnit",
         {QStringLiteral("Name!100"), QStringLiteral("Code!40")}},
        {"PriceType", "SELECT * FROM cm_PriceType ORDER BY cm_PriceType.Name", "cmdSaleCantDeletePriceType",
         {QStringLiteral("Code:50"), QStringLiteral("Name!100")}},
        {"Tax", "SELECT * FROM cm_Tax ORDER BY Name", "cmdSaleCantDeleteTax",
         {QStringLiteral("Name!100"), QStringLiteral("FixedAmount!"), QStringLiteral("PercentAmount!"),
          QStringLiteral("IsDefault")}},
    };
    for (const auto& l : lists) {
        DataChain& chain = add(latin(l.name), latin(l.sql));
        // Made anew in each round, so the check for taxes does not carry over to the dictionaries
        // after it.
        WriterHooks hooks;
        if (QLatin1String(l.name) == QLatin1String("Tax")) {
            chain.cd->addField({QStringLiteral("FixedAmount"), FieldType::Float});
            chain.cd->addField({QStringLiteral("PercentAmount"), FieldType::Float});
            // Two default taxes would leave it to chance which one a search for IsDefault finds,
            // so the second is refused before it is written.
            hooks.BeforeSave = [](DataSet& d) {
                refuseSecondDefault(d, QStringLiteral("cm_Tax"), QStringLiteral("IsDefault"),
                                    QStringLiteral("cmdSaleOnlyOneTaxByDefault"));
            };
            // Both amounts are required columns, and zero gives them a value from the start. A new
            // tax is not the default until the user marks it.
            chain.cd->setOnNewRecord([](DataSet& d) {
                SetFieldMoney(d.fieldByName(QStringLiteral("FixedAmount")), Money());
                SetFieldMoney(d.fieldByName(QStringLiteral("PercentAmount")), Money());
                d.fieldByName(QStringLiteral("IsDefault")).setAsInteger(0);
            });
        } else if (QLatin1String(l.name) == QLatin1String("SaleState")) {
            // Color is a required column, so a new state starts with 0 instead of null.
            chain.cd->setOnNewRecord([](DataSet& d) { d.fieldByName(QStringLiteral("Color")).setAsInteger(0); });
        }
        // Wired last, after the branches above have filled the hooks.
        WireRecordWriter(*chain.cd, QLatin1String("cm_") + latin(l.name), l.written, latin(l.deleteKey), hooks);
    }
}

void TdmSales::buildProductLists()
{
    DataChain& groups = add(QStringLiteral("ProductGroup"), latin(kProductGroup));
    WireRecordWriter(*groups.cd, QStringLiteral("cm_ProductGroup"),
                     {QStringLiteral("Name!50"), QStringLiteral("IsRoot"), QStringLiteral("Parent_id"),
                      QStringLiteral("Description"), QStringLiteral("Owner_id"), QStringLiteral("IsPrivate"),
                      QStringLiteral("Filter"), QStringLiteral("IsFiltered")},
                     QStringLiteral("cmdSaleCantDeleteProductGroup"));
    // A new group is an ordinary one unless the caller marks it as a root.
    groups.cd->setOnNewRecord([](DataSet& d) { d.fieldByName(QStringLiteral("IsRoot")).setAsInteger(0); });

    DataChain& prices = add(QStringLiteral("ProductPrice"), latin(kProductPrice));
    prices.cd->addField({QStringLiteral("Price"), FieldType::Float});
    prices.cd->addField({QStringLiteral("Coeficient"), FieldType::Float});
    WriterHooks priceHooks;
    // one price per product and price type (the table's unique key): a
    // second one is told to the user instead of failing in the database
    priceHooks.BeforeSave = [](DataSet& d) {
        if (!dmConnection)
            return;
        const Field& product = d.fieldByName(QStringLiteral("Product_id"));
        const Field& type = d.fieldByName(QStringLiteral("PriceType_id"));
        // Without a product or a type there is nothing to compare. Both columns are marked as
        // required in the list below, so their absence is not this check's concern.
        if (product.isNull() || type.isNull())
            return;
        const Field& id = d.fieldByName(QStringLiteral("id"));
        // Passes the row's own id, so saving a price again without changing its type does not
        // collide with itself. A new row passes 0.
        if (!PriceTypeTaken(dmConnection->ADOConnection(), product.asInteger(), type.asInteger(),
                            id.isNull() ? 0 : id.asInteger()))
            return;
        ShowMessageDlg(TranslateText(QStringLiteral("msgProductPriceTypeExists"),
                                     d.fieldByName(QStringLiteral("PriceTypeName")).asString()),
                       mtWarning, MsgButtons::OK, 0);
        abortOperation();
    };
    WireRecordWriter(*prices.cd, QStringLiteral("cm_ProductPrice"),
                     {QStringLiteral("Product_id!"), QStringLiteral("PriceType_id!"), QStringLiteral("Currency_id!"),
                      QStringLiteral("Coeficient!"), QStringLiteral("Price!")},
                     QStringLiteral("cmdSaleCantDeleteProductPrice"), priceHooks);
    // A factor of 1 is neutral, and it fills a required column.
    prices.cd->setOnNewRecord([](DataSet& d) { d.fieldByName(QStringLiteral("Coeficient")).setValue(1.0); });

    // No writer is wired to this list: it serves for choosing a product, not for editing one.
    add(QStringLiteral("ProductLookup"), latin(kProductLookup));

    // a project's product lines; the products-of-a-record frame shows them
    DataChain& lines = add(QStringLiteral("ProductInSale"), latin(kProductInSale));
    // PriceWithTax and the joined names are absent from these columns, as the select computes or
    // joins them.
    WireRecordWriter(*lines.cd, QStringLiteral("cm_ProductInSale"),
                     {QStringLiteral("Sale_id!"), QStringLiteral("Product_id!"), QStringLiteral("Quantity!"),
                      QStringLiteral("Price!"), QStringLiteral("AmountInCurrency!"), QStringLiteral("CurrencyRate!"),
                      QStringLiteral("Amount"), QStringLiteral("Description"), QStringLiteral("Unit_id"),
                      QStringLiteral("Currency_id"), QStringLiteral("AmountWithTax"), QStringLiteral("TaxAmount"),
                      QStringLiteral("Tax_id"), QStringLiteral("DiscountAmount"), QStringLiteral("DiscountPercent"),
                      QStringLiteral("SerialNumber:50"), QStringLiteral("Loaded"), QStringLiteral("LoadedDate"),
                      QStringLiteral("PriceInCurrency")},
                     QStringLiteral("cmdSaleCantDeleteProductinSale"));
    // A new line joins the project that is current in the list, if there is one, and starts with a
    // quantity of 1. Sale_id is required here, so with no current project the caller has to set
    // it.
    lines.cd->setOnNewRecord([this](DataSet& d) {
        ClientDataSet& sales = cdSale();
        if (sales.isActive() && !sales.isEmpty())
            d.fieldByName(QStringLiteral("Sale_id")).setValue(sales.fieldByName(QStringLiteral("id")).value());
        d.fieldByName(QStringLiteral("Quantity")).setValue(1.0);
    });
}

// The chain is kept in its own member and not in m_chains, so Chain() does not find it by name;
// the same goes for the rates.
void TdmSales::buildCurrency()
{
    m_currency = MakeDataChain(this, QStringLiteral("Currency"),
                               QStringLiteral("select * from cm_Currency\r\norder by Name"));
    WriterHooks hooks;
    // GetCurrencyRate gives the default currency a rate of 1, so two defaults would both count as
    // the base. The second one is refused here.
    hooks.BeforeSave = [](DataSet& d) {
        refuseSecondDefault(d, QStringLiteral("cm_Currency"), QStringLiteral("isDefault"),
                            QStringLiteral("msgThereIsCanBeOnlyOneBaseCur"));
    };
    WireRecordWriter(*m_currency.cd, QStringLiteral("cm_Currency"),
                     {QStringLiteral("Name!100"), QStringLiteral("Code!50"), QStringLiteral("ShortName:50"),
                      QStringLiteral("CoinsName:50"), QStringLiteral("ShortCoinsName:50"), QStringLiteral("isDefault")},
                     QStringLiteral("msgDeleteCurrency"), hooks);
    // Starts as not the default, so adding a currency does not run into the check for a second
    // one.
    m_currency.cd->setOnNewRecord([](DataSet& d) { d.fieldByName(QStringLiteral("isDefault")).setAsInteger(0); });
}

// The select takes the currency as a parameter, which has to be bound before each open;
// TdictCurrency::ShowRates does so for its focused row.
void TdmSales::buildRates()
{
    m_rate = MakeDataChain(this, QStringLiteral("CurrencyRate"),
                           QStringLiteral("select * from cm_CurrencyRate\r\nwhere Currency_id = :Currency_id\r\n"
                                          "order by DateBegin"));
    // the columns are ISO texts; the editors and the overlap test want dates
    for (const char* name : {"DateBegin", "DateEnd"})
        m_rate.cd->addField({QString::fromLatin1(name), FieldType::DateTime});
    m_rate.cd->addField({QStringLiteral("Rate"), FieldType::Float});
    m_rate.cd->addField({QStringLiteral("CurCount"), FieldType::Integer});
    WriterHooks hooks;
    hooks.BeforeSave = [](DataSet& d) {
        if (!dmConnection)
            return;
        // Takes the day alone, as a rate holds for whole days and the time in the field must not
        // matter.
        const QDate begin = d.fieldByName(QStringLiteral("DateBegin")).asDateTime().date();
        const QDate end = d.fieldByName(QStringLiteral("DateEnd")).asDateTime().date();
        // The row's own id is passed so that an edited rate does not overlap with itself; a new
        // one passes 0.
        const TRateOverlap overlap = FindRateOverlap(
            dmConnection->ADOConnection(), d.fieldByName(QStringLiteral("Currency_id")).asInteger(),
            d.fieldByName(QStringLiteral("id")).isNull() ? 0 : d.fieldByName(QStringLiteral("id")).asInteger(), begin,
            end);
        if (overlap == TRateOverlap::None)
            return;
        // the message names the dates the user gave: one day, or the period
        const QString text = begin == end
            ? TranslateText(QStringLiteral("msgRateForDateExists"), FormatShortDate(begin))
            : TranslateText(QStringLiteral("msgRateForDateRangeExists"), FormatShortDate(begin), FormatShortDate(end));
        ShowMessageDlg(text, mtWarning, MsgButtons::OK, 0);
        abortOperation();
    };
    // Shared by the writer and the after-open step below, so the fields that are marked stay the
    // same as those that are written.
    const QStringList written = {QStringLiteral("DateBegin!"), QStringLiteral("DateEnd!"), QStringLiteral("Rate!"),
                                 QStringLiteral("Currency_id!"), QStringLiteral("CurCount!")};
    WireRecordWriter(*m_rate.cd, QStringLiteral("cm_CurrencyRate"), written, QStringLiteral("msgDeleteCurrencyRate"),
                     hooks);
    // replaces the writer's after-open step, so it marks the fields itself
    m_rate.cd->setAfterOpen([this, written](DataSet& d) {
        MarkWrittenFields(d, written);
        // Remembers the count that new rates will start with: 1 for an empty list, otherwise that
        // of the first row, which by the query's order is the rate with the earliest begin.
        m_lastCurCount = 1;
        if (!d.isEmpty()) {
            // The position is kept and restored because reading the first row moves the cursor,
            // and opening the list should not end on another row than it would otherwise.
            const int at = d.recNo();
            d.first();
            m_lastCurCount = int(d.fieldByName(QStringLiteral("CurCount")).asInteger());
            d.setRecNo(at);
        }
    });
    // Proposes a rate for today alone, with the count remembered at the last open, for the
    // currency that is current in its list. With no current currency the required Currency_id
    // stays unset.
    m_rate.cd->setOnNewRecord([this](DataSet& d) {
        const QDateTime today(QDate::currentDate(), QTime());
        d.fieldByName(QStringLiteral("DateBegin")).setAsDateTime(today);
        d.fieldByName(QStringLiteral("DateEnd")).setAsDateTime(today);
        d.fieldByName(QStringLiteral("CurCount")).setAsInteger(m_lastCurCount);
        ClientDataSet& currency = cdCurrency();
        if (currency.isActive() && !currency.isEmpty())
            d.fieldByName(QStringLiteral("Currency_id")).setValue(currency.fieldByName(QStringLiteral("id")).value());
    });
}

// Gives the value of one unit of the currency on a day, or nothing when no usable rate covers it.
// A caller must tell the two apart, as a missing rate is not a rate of 0.
std::optional<Money> TdmSales::GetCurrencyRate(Connection& Db, qint64 CurrencyId, const QDate& Date)
{
    SqlQuery base(&Db);
    base.setSql(QStringLiteral("SELECT isDefault FROM cm_Currency WHERE id = :id"));
    base.paramByName(QStringLiteral("id")).setAsInteger(CurrencyId);
    base.open();
    // The default currency is worth 1 whatever rows the rate table holds for it, so the rates are
    // not even read.
    if (!base.isEmpty() && !base.field(0).isNull() && base.field(0).asInteger() == 1)
        return Money::fromInt(1);
    base.close();
    // the day alone, as the rates' periods are whole days
    SqlQuery q(&Db);
    // Comparing the first ten characters works because ISO days sort as text in the order of time.
    // Both ends belong to the period. Should several rates cover the day, the one that begins
    // first is used.
    q.setSql(QStringLiteral("SELECT Rate, CurCount FROM cm_CurrencyRate\r\n"
                            "WHERE Currency_id = :Currency_id\r\n"
                            "  AND substr(DateBegin, 1, 10) <= :ADate AND :ADate <= substr(DateEnd, 1, 10)\r\n"
                            "ORDER BY DateBegin"));
    q.paramByName(QStringLiteral("Currency_id")).setAsInteger(CurrencyId);
    q.paramByName(QStringLiteral("ADate")).setAsString(Date.toString(QStringLiteral("yyyy-MM-dd")));
    q.open();
    if (q.isEmpty() || q.field(0).isNull() || q.field(1).isNull())
        return std::nullopt;
    const qint64 count = q.field(1).asInteger();
    // The count is the divisor below, so zero must not get through; a negative one would turn the
    // sign of the rate.
    if (count <= 0)
        return std::nullopt;
    // The stored rate is for CurCount units: 26.50 for 100 units gives 0.265 for one.
    return FieldAsMoney(q.field(0)) / Money::fromInt(count);
}

// Works on the module's own connection. A missing connection throws, so it cannot be mistaken for
// a day without a rate, which gives an empty result.
std::optional<Money> TdmSales::GetCurrencyRate(qint64 CurrencyId, const QDate& Date) const
{
    if (!dmConnection)
        throw Error(QStringLiteral("No database connection for the currency rate"));
    return GetCurrencyRate(dmConnection->ADOConnection(), CurrencyId, Date);
}

// Carries a process step over to its project: sets the state, ends one stage and begins another,
// as far as the step names them. A step that does not exist changes nothing.
void TdmSales::ApplyProcessItemToSale(Connection& Db, qint64 SaleId, qint64 ProcessItemId)
{
    if (SaleId == 0 || ProcessItemId == 0)
        return;
    SqlQuery item(&Db);
    item.setSql(QStringLiteral("SELECT SaleState_id, SaleStage_id, StopStage_id FROM cm_ProcessItem WHERE id = :id"));
    item.paramByName(QStringLiteral("id")).setAsInteger(ProcessItemId);
    item.open();
    if (item.isEmpty())
        return;
    // A null column is read as 0, and 0 means below that this part of the step has nothing to do.
    const auto idOf = [&item](int column) { return item.field(column).isNull() ? 0 : item.field(column).asInteger(); };
    const qint64 state = idOf(0);
    const qint64 stage = idOf(1);
    const qint64 stopStage = idOf(2);
    // The values are copied out and the query is closed before the transaction begins.
    item.close();
    // Taken once, so the end of one stage and the beginning of the next bear the same second.
    const QDateTime now = nowToTheSecond();

    // The state and both stamps belong together: if one update throws, commit is not reached and
    // the changes are not kept by halves.
    Transaction transaction(Db);
    if (state != 0) {
        SqlQuery q(&Db);
        q.setSql(QStringLiteral("UPDATE cm_Sale SET SaleState_id = :SaleState_id WHERE cm_Sale.id = :Sale_id"));
        q.paramByName(QStringLiteral("SaleState_id")).setAsInteger(state);
        q.paramByName(QStringLiteral("Sale_id")).setAsInteger(SaleId);
        q.execSql();
    }
    // The column name goes into the text because it cannot be bound; it comes from the two calls
    // below. If the project does not have the stage, the update matches no row and adds none.
    const auto stamp = [&](const char* column, qint64 stageId) {
        SqlQuery q(&Db);
        q.setSql(QStringLiteral("UPDATE cm_SaleStageInSale SET %1 = :Stamp WHERE Sale_id = :Sale_id "
                                "AND SaleStage_id = :SaleStage_id")
                     .arg(latin(column)));
        q.paramByName(QStringLiteral("Stamp")).setAsDateTime(now);
        q.paramByName(QStringLiteral("Sale_id")).setAsInteger(SaleId);
        q.paramByName(QStringLiteral("SaleStage_id")).setAsInteger(stageId);
        q.execSql();
    };
    if (stopStage != 0)
        stamp("ActualDateEnd", stopStage);
    if (stage != 0)
        stamp("ActualDateBegin", stage);
    transaction.commit();
}

bool TdmSales::SaleHasStages(Connection& Db, qint64 SaleId)
{
    SqlQuery q(&Db);
    q.setSql(QStringLiteral("SELECT COUNT(*) FROM cm_SaleStageInSale WHERE Sale_id = :Sale_id"));
    q.paramByName(QStringLiteral("Sale_id")).setAsInteger(SaleId);
    q.open();
    // COUNT(*) returns one row even for a project without stages, so the field can be read without
    // testing for an empty result.
    return q.field(0).asInteger() > 0;
}

// Plans the stages of a group for a project and returns how many were added. It does not look for
// stages already there; a second call would add them again, so SaleHasStages is the question to
// ask first.
int TdmSales::FillSaleStages(Connection& Db, qint64 SaleId, qint64 GroupId, const QDate& Start)
{
    if (SaleId < 1 || GroupId < 1 || !Start.isValid())
        return 0;
    struct Stage
    {
        qint64 id;
        int fromBegin;
        int duration;
    };
    // The stages are read into memory first, and the inner block destroys the query before the
    // inserts start.
    std::vector<Stage> stages;
    {
        SqlQuery q(&Db);
        q.setSql(QStringLiteral("SELECT id, FromBegin, AverageDuration FROM cm_SaleStage WHERE Group_id = :Group_id "
                                "ORDER BY OrderNumber, id"));
        q.paramByName(QStringLiteral("Group_id")).setAsInteger(GroupId);
        q.open();
        // Missing numbers count as 0: such a stage begins on the start day and lasts for one day.
        for (q.first(); !q.eof(); q.next())
            stages.push_back({q.field(0).asInteger(), q.field(1).isNull() ? 0 : int(q.field(1).asInteger()),
                              q.field(2).isNull() ? 0 : int(q.field(2).asInteger())});
    }
    // the project another user deleted meanwhile is said by name
    WriteReferring(QStringLiteral("cm_SaleStageInSale"), {{QStringLiteral("Sale_id"), SaleId}}, [&] {
        // The stages are added together or not at all. The transaction lies inside the call to
        // WriteReferring, so it is already ended when a failure reaches that function.
        Transaction transaction(Db);
        for (const Stage& s : stages) {
            // With a start on 1 June, a stage that begins after 5 days begins on 6 June.
            const QDate begin = Start.addDays(s.fromBegin);
            // The first day counts, so 3 days from 6 June end on 8 June, not on the 9th. A
            // duration of 1, 0 or less ends on the day it begins.
            const QDate end = s.duration > 1 ? begin.addDays(s.duration - 1) : begin;
            SqlQuery q(&Db);
            q.setSql(QStringLiteral("INSERT INTO cm_SaleStageInSale (Sale_id, SaleStage_id, DateBegin, DateEnd) "
                                    "VALUES (:Sale_id, :SaleStage_id, :DateBegin, :DateEnd)"));
            q.paramByName(QStringLiteral("Sale_id")).setAsInteger(SaleId);
            q.paramByName(QStringLiteral("SaleStage_id")).setAsInteger(s.id);
            // Both ends are stored at midnight, since the plan is made in whole days.
            q.paramByName(QStringLiteral("DateBegin")).setAsDateTime(QDateTime(begin, QTime(0, 0)));
            q.paramByName(QStringLiteral("DateEnd")).setAsDateTime(QDateTime(end, QTime(0, 0)));
            q.execSql();
        }
        transaction.commit();
    });
    return int(stages.size());
}

void TdmSales::ApplyObligatoryFields(const QString& List)
{
    KeepObligatoryFields(cdSale(), List);
}

// Returns the key of a warning, untranslated, or an empty text when there is nothing to warn of.
// The need for a default tax arises when product prices include the tax.
QString TdmSales::CheckDefaultTax(bool ProductPriceIncludeTax)
{
    // The tax list is opened before the flag is looked at, so it is open after this call even when
    // no default is needed.
    ClientDataSet& taxes = cdTax();
    if (!taxes.isActive())
        taxes.open();
    if (!ProductPriceIncludeTax)
        return {};
    // Besides answering the question, a successful locate leaves the tax list on the default tax.
    if (taxes.locate(QStringLiteral("IsDefault"), QVariant(qlonglong(1))))
        return {};
    return QStringLiteral("msgDefaultTaxInProductIsNotSet");
}

// Looks for other rates of the currency that share a day with the period. Against a rate from 10
// to 20, a period from 15 to 25 gives DateExists, one from 5 to 25 gives RangeExists, and one from
// 21 to 25 gives None.
TRateOverlap TdmSales::FindRateOverlap(Connection& Db, qint64 CurrencyId, qint64 RateId, const QDate& Begin,
                                       const QDate& End)
{
    if (!Begin.isValid() || !End.isValid())
        return TRateOverlap::None; // the required-field check speaks first
    // dates compared as their ISO day texts: equal on both engines and
    // whatever time of day a row was written with
    SqlQuery q(&Db);
    // Two periods meet when each begins no later than the other ends. The placeholders are crossed
    // for that reason: the stored begin is held against the new end, and the stored end against
    // the new begin.
    q.setSql(QStringLiteral("select DateBegin, DateEnd from cm_CurrencyRate\r\n"
                            "where Currency_id = :Currency_id and id <> :id\r\n"
                            "  and substr(DateBegin, 1, 10) <= :DateEnd and substr(DateEnd, 1, 10) >= :DateBegin"));
    q.paramByName(QStringLiteral("Currency_id")).setValue(CurrencyId);
    // The rate being edited is left out by its id; 0 stands for one not yet saved.
    q.paramByName(QStringLiteral("id")).setValue(RateId);
    // the day alone: the stored form of a date carries a time of day
    q.paramByName(QStringLiteral("DateBegin")).setValue(Begin.toString(QStringLiteral("yyyy-MM-dd")));
    q.paramByName(QStringLiteral("DateEnd")).setValue(End.toString(QStringLiteral("yyyy-MM-dd")));
    q.open();
    TRateOverlap result = TRateOverlap::None;
    for (q.first(); !q.eof(); q.next()) {
        const QDate otherBegin = storedToDateTime(q.field(0).asString()).date();
        const QDate otherEnd = storedToDateTime(q.field(1).asString()).date();
        const auto inside = [&](const QDate& day) { return day >= otherBegin && day <= otherEnd; };
        // One bound inside another period settles the answer at once, as DateExists takes
        // precedence over RangeExists.
        if (inside(Begin) || inside(End))
            return TRateOverlap::DateExists;
        // The row shares days with the period, yet neither bound lies in it, so the new period
        // encloses it. The loop goes on, because a later row may still contain one of the bounds.
        result = TRateOverlap::RangeExists;
    }
    return result;
}

} // namespace vcrm

#include "moc_TdmSales.cpp"
