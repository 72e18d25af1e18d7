#include "products/TfrmSelectProducts.h"

#include "core/MessageDlg.h"
#include "core/TStorage.h"
#include "core/services/IProductPicker.h"
#include "framework/TfmSectionData.h"
#include "platform/i18n/TranslateText.h"
#include "products/TfmProduct.h"

#include <QVBoxLayout>

namespace vcrm {

namespace {

QPointer<TfrmSelectProducts>& picker()
{
    static QPointer<TfrmSelectProducts> instance;
    return instance;
}

class ProductPickerService : public IProductPicker
{
public:
    bool SelectProducts(const QString& Caption, bool MultiSelect, bool ReadOnly, QList<qint64>& Ids) override
    {
        return vcrm::SelectProducts(Caption, MultiSelect, ReadOnly, Ids);
    }
    qint64 SelectProduct(const QString& Caption, bool ReadOnly) override
    {
        return vcrm::SelectProduct(Caption, ReadOnly);
    }
};

} // namespace

TfrmSelectProducts::TfrmSelectProducts(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSelectProducts"));
    setWindowTitle(TranslateText(QStringLiteral("Select products")));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    resize(900, 600);
}

TfrmSelectProducts::~TfrmSelectProducts()
{
    // the layout is worth keeping; a failing store must not stop the close
    try {
        SaveLayout();
    } catch (...) {
    }
}

TfrmSelectProducts* TfrmSelectProducts::Instance()
{
    return picker();
}

void TfrmSelectProducts::Release()
{
    delete picker().data();
}

int TfrmSelectProducts::GetMode() const
{
    return m_frame ? m_frame->Mode() : 1;
}

void TfrmSelectProducts::SetMode(int Mode)
{
    if (m_frame)
        m_frame->SetMode(Mode);
}

QString TfrmSelectProducts::storageSection() const
{
    return m_frame ? m_frame->KeyPrefix() + QStringLiteral("Form") : QString();
}

void TfrmSelectProducts::SaveLayout() const
{
    if (!m_frame)
        return;
    if (Storage)
        Storage->saveForm(storageSection(), *this);
    m_frame->SaveLayout();
}

void TfrmSelectProducts::LoadLayout()
{
    if (m_frame && Storage)
        Storage->loadForm(storageSection(), *this);
}

void TfrmSelectProducts::CreateSectionFrame()
{
    if (m_frame)
        return;
    m_frame = CreateProductsFrame(this, true);
    m_frame->SetCaptionVisible(false);
    m_frame->SetActionsVisible(false);
    m_frame->SetReportsVisible(false);
    m_frame->ShowIn(this);
    LoadLayout();
}

QList<qint64> TfrmSelectProducts::GetSelectedIds() const
{
    return m_frame && m_frame->Data() ? m_frame->Data()->GetSelectedIds() : QList<qint64>();
}

void TfrmSelectProducts::done(int Result)
{
    SaveLayout();
    QDialog::done(Result);
}

bool SelectProducts(const QString& Caption, bool MultiSelect, bool ReadOnly, QList<qint64>& Ids)
{
    Ids.clear();
    TfrmSelectProducts* form = picker();
    if (form && form->isVisible()) {
        ShowMessageDlg(TranslateText(QStringLiteral("Products dictionary already showed")), mtInformation,
                       MsgButtons::OK, 0);
        return false;
    }
    if (!form) {
        form = new TfrmSelectProducts();
        picker() = form;
        form->CreateSectionFrame();
    }
    form->setWindowTitle(Caption);
    form->SectionFrame()->SetReadOnly(ReadOnly);
    form->SetMode(MultiSelect ? 2 : 1);
    if (form->exec() != QDialog::Accepted)
        return false;
    Ids = form->GetSelectedIds();
    return true;
}

qint64 SelectProduct(const QString& Caption, bool ReadOnly)
{
    QList<qint64> ids;
    if (!SelectProducts(Caption, false, ReadOnly, ids) || ids.isEmpty())
        return -1;
    return ids.first();
}

void InstallProductPickerService()
{
    static ProductPickerService service;
    InstallProductPicker(&service);
}

} // namespace vcrm

#include "moc_TfrmSelectProducts.cpp"
