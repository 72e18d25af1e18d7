/*
 * Lets the user pick products in one shared window and returns their ids. The service object and
 * SelectProduct both end in SelectProducts, which hands a factory for the window to the section
 * picker and then checks the chosen ids against cm_Product before it reports success. The window
 * pointer lives in picker(), which Instance and Release use as well.
 */
#include "products/TfrmSelectProducts.h"

#include "core/DatabaseHelpers.h"
#include "core/TdmConnection.h"
#include "core/TdmModify.h"
#include "core/services/IProductPicker.h"
#include "framework/TfmSectionData.h"
#include "framework/templates/TfmSectionTemplate.h"
#include "platform/i18n/TranslateText.h"
#include "products/TfmProduct.h"

namespace vcrm {

namespace {

// A QPointer becomes null when its object is deleted, so after Release, Instance gives null and
// not a dangling pointer.
QPointer<TfrmSelectSectionRecords>& picker()
{
    static QPointer<TfrmSelectSectionRecords> instance;
    return instance;
}

class ProductPickerService : public IProductPicker
{
public:
    bool SelectProducts(const QString& Caption, bool MultiSelect, bool ReadOnly, QList<qint64>& Ids) override
    {
        // The vcrm:: is needed: the plain name would find this member first and call it again
        // without end.
        return vcrm::SelectProducts(Caption, MultiSelect, ReadOnly, Ids);
    }
    qint64 SelectProduct(const QString& Caption, bool ReadOnly) override
    {
        return vcrm::SelectProduct(Caption, ReadOnly);
    }
};

} // namespace

TfrmSelectProducts::TfrmSelectProducts(QWidget* parent)
    : TfrmSelectSectionRecords(QStringLiteral("frmSelectProducts"), TranslateText(QStringLiteral("Select products")),
                               [](QWidget* p) { return CreateProductsFrame(p, true); }, parent)
{
}

TfmProduct* TfrmSelectProducts::SectionFrame() const
{
    return static_cast<TfmProduct*>(Frame());
}

TfrmSelectProducts* TfrmSelectProducts::Instance()
{
    return static_cast<TfrmSelectProducts*>(picker().data());
}

void TfrmSelectProducts::Release()
{
    delete picker().data();
}

bool SelectProducts(const QString& Caption, bool MultiSelect, bool ReadOnly, QList<qint64>& Ids)
{
    if (!SelectSectionRecords(picker(), [] { return new TfrmSelectProducts(); },
                              TranslateText(QStringLiteral("Products dictionary already showed")), false, Caption,
                              MultiSelect, ReadOnly, Ids))
        return false;
    // the picker shows the products as it read them: one another user
    // deleted since is no choice, and the lists of products read theirs again
    if (!dmConnection
        || RowsStillStored(dmConnection->ADOConnection(), QStringLiteral("cm_Product"), Ids,
                           TranslateText(QStringLiteral("msgChosenProductDeletedMeanwhile")), [] {
                               // Runs from the stored-rows check; the frame's data is tested
                               // because the window can exist without a data set to refresh.
                               if (TfrmSelectProducts* form = TfrmSelectProducts::Instance(); form && form->Frame()->Data())
                                   form->Frame()->Data()->Refresh();
                               if (dmModify)
                                   dmModify->TableChanged(QStringLiteral("cm_Product"));
                           }))
        return true;
    // Emptied so that a caller who looks only at the list does not take ids that failed the check.
    Ids.clear();
    return false;
}

qint64 SelectProduct(const QString& Caption, bool ReadOnly)
{
    QList<qint64> ids;
    // Cancel and OK without a selection both end as -1.
    if (!SelectProducts(Caption, false, ReadOnly, ids) || ids.isEmpty())
        return -1;
    return ids.first();
}

void InstallProductPickerService()
{
    // Static because only its address is handed over, and it must outlive this call.
    static ProductPickerService service;
    InstallProductPicker(&service);
}

} // namespace vcrm

#include "moc_TfrmSelectProducts.cpp"
