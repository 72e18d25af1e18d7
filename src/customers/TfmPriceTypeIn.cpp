/*
 * Shows the price types of one company as a list of the section framework. BuildEngine adds the
 * fields, the join to the price type names and a condition on the company, and SetQueryParameters
 * fills that condition from m_companyId. Changing the company therefore means storing the id and
 * refreshing, which SetCompanyId does and ShowRecord builds on.
 */
#include "customers/TfmPriceTypeIn.h"

#include "controls/TWebStyleButton.h"
#include "core/sql/TSQLConditions.h"
#include "core/sql/TSQLEngine.h"
#include "core/sql/TSQLFields.h"
#include "core/sql/TSQLFrom.h"
#include "customers/TfrmPriceTypeInEdit.h"
#include "platform/data/SqlQuery.h"
#include "platform/i18n/TranslateText.h"

namespace vcrm {

namespace {

constexpr int kPriceTypeSection = 15;
constexpr int kPriceTypeDictionary = 36;
constexpr int kCompanyDictionary = 1;
constexpr int kGoToCompany = 1;

} // namespace

TfmPriceTypeIn::TfmPriceTypeIn(QWidget* Owner)
    : TfmSectionData(Owner, QStringLiteral("PriceTypeInCompany"), kPriceTypeSection)
{
    setObjectName(QStringLiteral("fmPriceTypeIn"));
    // The base gets a factory, not a dialog; the unique_ptr it returns hands ownership to the
    // caller.
    EditFormClass = [](QWidget* owner) -> std::unique_ptr<TfrmSectionEditItemTemplate> {
        return std::make_unique<TfrmPriceTypeInEdit>(owner);
    };
}

void TfmPriceTypeIn::Prepare()
{
    Initialize();
    Activate();
    btnScript().hide();
    show();
}

void TfmPriceTypeIn::SetCompanyId(qint64 CompanyId)
{
    // The id is stored before the refresh because SetQueryParameters reads m_companyId; in the
    // other order the list would show the previous company.
    m_companyId = CompanyId;
    Refresh();
}

void TfmPriceTypeIn::ShowRecord(bool Editable, qint64 Id)
{
    // An id below zero becomes 0, and any id of 0 or less makes the list read-only.
    // ShowRecord(true, -1) lists company 0 read-only, while ShowRecord(true, 25) lists company 25
    // for editing.
    SetCompanyId(std::max<qint64>(Id, 0));
    SetReadOnly(!Editable || Id <= 0);
}

void TfmPriceTypeIn::BuildEngine(int TypeId)
{
    TfmSectionData::BuildEngine(TypeId);
    // Without a main table there is nothing to hang the fields on, so only the base's part of the
    // build is kept.
    if (!MainFromItem())
        return;
    const auto caption = [](const char* alias) { return TranslateText(QString::fromLatin1(alias)); };
    const quint8 grid = ffAlwaysSelected | ffGridColumn | ffDefaultSelected;
    // Lacks ffGridColumn: the two ids are selected with each row but get no column in the grid.
    const quint8 hidden = ffAlwaysSelected | ffDefaultSelected;
    TSQLFields& fields = MainFromItem()->Fields;
    fields.AddField(QStringLiteral("cm_PriceTypeInCompany.PriceType_id"), QStringLiteral("PriceType_id"),
                    caption("PriceType_id"), dtSystemDictionary, hidden, -1, false, true, kPriceTypeDictionary, -1);
    fields.AddField(QStringLiteral("cm_PriceTypeInCompany.Company_id"), QStringLiteral("Company_id"),
                    caption("Company_id"), dtSystemDictionary, hidden, -1, false, true, kCompanyDictionary,
                    kGoToCompany);
    fields.AddField(QStringLiteral("cm_PriceTypeInCompany.DateBegin"), QStringLiteral("DateBegin"),
                    caption("DateBegin"), dtDate, grid, 1, true, true);
    fields.AddField(QStringLiteral("cm_PriceTypeInCompany.DateEnd"), QStringLiteral("DateEnd"), caption("DateEnd"),
                    dtDate, grid, 2, true, true);
    fields.AddField(QStringLiteral("cm_PriceTypeInCompany.Description"), QStringLiteral("Description"),
                    caption("Description"), dtLargeText, grid, 3, true, false);
    // An inner join, so a row whose PriceType_id has no match in cm_PriceType does not appear in
    // the list.
    TSQLJoinItem* join = Engine()->Joins().AddJoin(QStringLiteral("cm_PriceType"), QString(), jkInner,
                                                   QStringLiteral("cm_PriceTypeInCompany.PriceType_id = cm_PriceType.id"),
                                                   true);
    join->Fields.AddField(QStringLiteral("cm_PriceType.Name"), QStringLiteral("PriceTypeName"),
                          caption("PriceTypeName"), dtString, grid, 0, true, true);
    // The parameter name must stay the same as the one SetQueryParameters looks for, or the
    // condition gets no value.
    Engine()->Conditions().AddCondition(QStringLiteral("cm_PriceTypeInCompany.Company_id = :Company_id"), true, true);
}

void TfmPriceTypeIn::SetQueryParameters(SqlQuery& Query)
{
    TfmSectionData::SetQueryParameters(Query);
    // The parameter is looked up first because a query built without the company condition does
    // not have it.
    if (Query.params().find(QStringLiteral("Company_id")))
        Query.paramByName(QStringLiteral("Company_id")).setAsInteger(m_companyId);
}

void TfmPriceTypeIn::EnableConditions(bool SingleRecord)
{
    // The base runs first, so whatever it chose for the custom filter is overridden below.
    TfmSectionData::EnableConditions(SingleRecord);
    // the page has no filter box
    if (CustomFilterCondition())
        CustomFilterCondition()->Enabled = false;
}

// The two lists pair up by position. A row saved with another Company_id would fall outside the
// page's condition and be missing from the list.
void TfmPriceTypeIn::EditFormPrepared(TfrmSectionEditItemTemplate& Form)
{
    TfmSectionData::EditFormPrepared(Form);
    // new and copied rows belong to the company shown
    Form.SetDefaultValues({QStringLiteral("Company_id")}, {m_companyId});
}

} // namespace vcrm

#include "moc_TfmPriceTypeIn.cpp"
