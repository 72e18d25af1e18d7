/*
 * Fills a global table that ties each filter code to a caption, an SQL condition and a pick list,
 * and finds an entry by its code. FillFilterTypes has to run before FindFilterType, and after the
 * data modules are created, because it takes pointers to their data sets as they are at that
 * moment. It ends by sorting on the captions, so an entry's position says nothing about its code.
 */
#include "reports/ReportFilterTypes.h"

#include "core/TdmMain.h"
#include "documents/TdmDocuments.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"
#include "platform/i18n/TranslateText.h"
#include "products/TdmProducts.h"
#include "sales/TdmSales.h"
#include "tasks/TdmTask.h"

#include <utility>

namespace vcrm {

std::array<TFilterRec, kFilterTypeCount> FilterTypes;

namespace {

// Gives null while the module does not exist; the kind then still gets its caption and condition,
// but no list to choose from.
DataSet* mainList(const char* name)
{
    return dmMain ? dmMain->Chain(QLatin1String(name)).cd : nullptr;
}

DataSet* salesList(const char* name)
{
    return dmSales ? dmSales->Chain(QLatin1String(name)).cd : nullptr;
}

DataSet* taskList(const char* name)
{
    return dmTask ? dmTask->Chain(QLatin1String(name)).cd : nullptr;
}

// The code serves directly as the index, so it must lie between 0 and kFilterTypeCount - 1, and
// this may be called only before the table is sorted.
void put(int code, const char* caption, const char* sql, DataSet* data, int kind)
{
    TFilterRec& r = FilterTypes[size_t(code)];
    r.Caption = TranslateText(QString::fromLatin1(caption));
    r.SQLTemplate = QString::fromLatin1(sql);
    r.DataSet = data;
    r.Kind = kind;
}

} // namespace

void FillFilterTypes()
{
    // Clears what an earlier call left, including its sorted order, and keeps codes 18 to 20
    // blank, as nothing is put there.
    FilterTypes.fill(TFilterRec{});
    // #SIGN# and #VALUE# stay in the text as markers; nothing in this function replaces them.
    put(0, "Contact", "cm_contact.id #SIGN# #VALUE#", mainList("ContactLookup"), kDataSetFilterKind);
    put(1, "Country", "cm_contact.country_id #SIGN# #VALUE#", mainList("Country"), kDataSetFilterKind);
    put(2, "Contact type", "cm_contact.ContactType_id #SIGN# #VALUE#", mainList("ContactType"), kDataSetFilterKind);
    // The subquery keeps the condition on cm_Company.id, so a report's query need not join
    // cm_CompanyActivity.
    put(3, "Industry",
        "cm_Company.id in (Select Company_id From cm_CompanyActivity where industry_id #SIGN# #VALUE#)",
        mainList("Industry"), kDataSetFilterKind);
    put(4, "Sale state", "cm_sale.SaleState_id #SIGN# #VALUE#", salesList("SaleState"), kDataSetFilterKind);
    put(5, "Sale stage", "cm_sale.SaleStage_id #SIGN# #VALUE#", salesList("SaleStage"), kDataSetFilterKind);
    put(6, "Product", "cm_ProductInSale.Product_id #SIGN# #VALUE#", salesList("ProductLookup"), kDataSetFilterKind);
    // The date kind has neither markers nor a list; its text only shows the form of a column name.
    put(7, "Date", "TableName.FieldName", nullptr, kDateFilterKind);
    put(8, "City", "cm_contact.City_id #SIGN# #VALUE#", mainList("City"), kDataSetFilterKind);
    put(9, "Position", "cm_contact.position_id #SIGN# #VALUE#", mainList("Position"), kDataSetFilterKind);
    put(10, "Department", "cm_contact.Department_id #SIGN# #VALUE#", mainList("Department"), kDataSetFilterKind);
    put(11, "Task type", "cm_Task.Type_id #SIGN# #VALUE#", taskList("TaskType"), kDataSetFilterKind);
    put(12, "Task status", "cm_Task.TaskState_ID #SIGN# #VALUE#", taskList("TaskState"), kDataSetFilterKind);
    put(13, "Company", "cm_Company.ID #SIGN# #VALUE#", mainList("CompanyLookup"), kDataSetFilterKind);
    put(14, "Group of companies", "cm_CompanyGroup.ID #SIGN# #VALUE#", mainList("CompanyGroup"), kDataSetFilterKind);
    put(15, "Group of contacts", "cm_Group.ID #SIGN# #VALUE#", mainList("Group"), kDataSetFilterKind);
    put(16, "Group of products", "cm_ProductGroup.ID #SIGN# #VALUE#", salesList("ProductGroup"), kDataSetFilterKind);
    // Shares the contact list with code 0; the different kind is what sets the two apart.
    put(17, "Employee", "cm_Contact.ID #SIGN# #VALUE#", mainList("ContactLookup"), kEmployeeFilterKind);
    put(21, "SaleType_id", "cm_Sale.SaleType_id #SIGN# #VALUE#", salesList("SaleType"), kDataSetFilterKind);
    put(22, "DocumentType_id", "cm_Document.DocumentType_id #SIGN# #VALUE#",
        dmDocuments ? &dmDocuments->cdDocumentType() : nullptr, kDataSetFilterKind);
    put(23, "ProductType_id", "cm_Product.ProductType_id #SIGN# #VALUE#",
        dmProducts ? &dmProducts->cdProductType() : nullptr, kDataSetFilterKind);
    // Codes are given to every slot, the blank ones too, and before the sort, while the index
    // still equals the code.
    for (int i = 0; i < kFilterTypeCount; ++i)
        FilterTypes[size_t(i)].Code = QString::number(i);
    // an exchange sort by the captions' bytes, as the pick lists have always
    // been ordered (the blank captions of 18 to 20 come first)
    for (size_t i = 0; i < FilterTypes.size(); ++i)
        for (size_t j = i; j < FilterTypes.size(); ++j)
            if (FilterTypes[i].Caption.toUtf8() > FilterTypes[j].Caption.toUtf8())
                std::swap(FilterTypes[i], FilterTypes[j]);
}

const TFilterRec* FindFilterType(const QString& code)
{
    // Searches by text because the sort has moved the entries. The result points into the global
    // table, so another FillFilterTypes can put a different kind behind it.
    for (const TFilterRec& r : FilterTypes)
        if (r.Code == code)
            return &r;
    return nullptr;
}

} // namespace vcrm
