#include "documents/TfrmSelectDocuments.h"

#include "core/MessageDlg.h"
#include "core/TStorage.h"
#include "framework/TfmSectionData.h"
#include "platform/i18n/TranslateText.h"
#include "documents/TfmDocument.h"

#include <QVBoxLayout>

namespace vcrm {

namespace {

QPointer<TfrmSelectDocuments>& picker()
{
    static QPointer<TfrmSelectDocuments> instance;
    return instance;
}

} // namespace

TfrmSelectDocuments::TfrmSelectDocuments(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSelectDocuments"));
    setWindowTitle(TranslateText(QStringLiteral("Select document")));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    resize(900, 600);
}

TfrmSelectDocuments::~TfrmSelectDocuments()
{
    // the layout is worth keeping; a failing store must not stop the close
    try {
        SaveLayout();
    } catch (...) {
    }
}

TfrmSelectDocuments* TfrmSelectDocuments::Instance()
{
    return picker();
}

void TfrmSelectDocuments::Release()
{
    delete picker().data();
}

int TfrmSelectDocuments::GetMode() const
{
    return m_frame ? m_frame->Mode() : 1;
}

void TfrmSelectDocuments::SetMode(int Mode)
{
    if (m_frame)
        m_frame->SetMode(Mode);
}

QString TfrmSelectDocuments::storageSection() const
{
    return m_frame ? m_frame->KeyPrefix() + QStringLiteral("Form") : QString();
}

void TfrmSelectDocuments::SaveLayout() const
{
    if (!m_frame)
        return;
    if (Storage)
        Storage->saveForm(storageSection(), *this);
    m_frame->SaveLayout();
}

void TfrmSelectDocuments::LoadLayout()
{
    if (m_frame && Storage)
        Storage->loadForm(storageSection(), *this);
}

void TfrmSelectDocuments::CreateSectionFrame()
{
    if (m_frame)
        return;
    m_frame = CreateDocumentsFrame(this, true);
    m_frame->SetCaptionVisible(false);
    m_frame->SetActionsVisible(false);
    m_frame->SetReportsVisible(false);
    m_frame->ShowIn(this);
    LoadLayout();
}

QList<qint64> TfrmSelectDocuments::GetSelectedIds() const
{
    return m_frame && m_frame->Data() ? m_frame->Data()->GetSelectedIds() : QList<qint64>();
}

void TfrmSelectDocuments::done(int Result)
{
    SaveLayout();
    QDialog::done(Result);
}

bool SelectDocuments(const QString& Caption, bool MultiSelect, bool ReadOnly, QList<qint64>& Ids)
{
    Ids.clear();
    TfrmSelectDocuments* form = picker();
    if (form && form->isVisible()) {
        ShowMessageDlg(TranslateText(QStringLiteral("Documents dictionary already showed")), mtInformation,
                       MsgButtons::OK, 0);
        return false;
    }
    if (!form) {
        form = new TfrmSelectDocuments();
        picker() = form;
        form->CreateSectionFrame();
    } else if (form->SectionFrame()->Data()) {
        // documents may have come or gone since the last use
        form->SectionFrame()->Data()->Refresh();
    }
    form->setWindowTitle(Caption);
    form->SectionFrame()->SetReadOnly(ReadOnly);
    form->SetMode(MultiSelect ? 2 : 1);
    if (form->exec() != QDialog::Accepted)
        return false;
    Ids = form->GetSelectedIds();
    return true;
}

} // namespace vcrm

#include "moc_TfrmSelectDocuments.cpp"
