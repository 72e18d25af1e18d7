/*
 * Runs a section frame inside a modal window and returns the ids picked in it.
 * SelectSectionRecords drives the sequence: it reuses the window in the caller's slot or makes one
 * with its frame, sets the caption, read-only state and mode, runs it and reads the selection. The
 * frame comes from CreateSectionFrame and not from the constructor, so the other methods allow for
 * its absence.
 */
#include "framework/templates/TfrmSelectSectionRecords.h"

#include "core/MessageDlg.h"
#include "core/TStorage.h"
#include "framework/TfmSectionData.h"
#include "framework/templates/TfmSectionTemplate.h"

#include <QVBoxLayout>

namespace vcrm {

TfrmSelectSectionRecords::TfrmSelectSectionRecords(const QString& Name, const QString& Title, FrameMaker MakeFrame,
                                                   QWidget* parent)
    : QDialog(parent)
    , m_makeFrame(std::move(MakeFrame))
{
    setObjectName(Name);
    setWindowTitle(Title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    resize(900, 600);
}

TfrmSelectSectionRecords::~TfrmSelectSectionRecords()
{
    // the layout is worth keeping; a failing store must not stop the close
    try {
        // The frame is a child widget, deleted by the base destructors after this body, so its
        // layout can still be read here.
        SaveLayout();
    } catch (...) {
    }
}

int TfrmSelectSectionRecords::GetMode() const
{
    return m_frame ? m_frame->Mode() : 1;
}

// Without a frame the mode is dropped, not remembered, so CreateSectionFrame has to come first.
void TfrmSelectSectionRecords::SetMode(int Mode)
{
    if (m_frame)
        m_frame->SetMode(Mode);
}

QString TfrmSelectSectionRecords::storageSection() const
{
    return m_frame ? m_frame->KeyPrefix() + QStringLiteral("Form") : QString();
}

void TfrmSelectSectionRecords::SaveLayout() const
{
    if (!m_frame)
        return;
    if (Storage)
        Storage->saveForm(storageSection(), *this);
    m_frame->SaveLayout();
}

void TfrmSelectSectionRecords::LoadLayout()
{
    if (m_frame && Storage)
        Storage->loadForm(storageSection(), *this);
}

void TfrmSelectSectionRecords::CreateSectionFrame()
{
    if (m_frame)
        return;
    m_frame = m_makeFrame(this);
    m_frame->SetCaptionVisible(false);
    m_frame->SetActionsVisible(false);
    m_frame->SetReportsVisible(false);
    m_frame->ShowIn(this);
    // The storage key is built from the frame's prefix, so the layout can be loaded only now.
    LoadLayout();
}

QList<qint64> TfrmSelectSectionRecords::GetSelectedIds() const
{
    return m_frame && m_frame->Data() ? m_frame->Data()->GetSelectedIds() : QList<qint64>();
}

// Accepting and rejecting both end here, so the layout is stored after OK and after Cancel alike.
void TfrmSelectSectionRecords::done(int Result)
{
    SaveLayout();
    QDialog::done(Result);
}

bool SelectSectionRecords(QPointer<TfrmSelectSectionRecords>& Slot,
                          const std::function<TfrmSelectSectionRecords*()>& Make, const QString& BusyText,
                          bool ReadAgain, const QString& Caption, bool MultiSelect, bool ReadOnly, QList<qint64>& Ids)
{
    // Cleared first, so every false return leaves the list empty.
    Ids.clear();
    // The slot is a QPointer: if the window has been deleted meanwhile it reads as null, and a new
    // one is made below.
    TfrmSelectSectionRecords* form = Slot;
    if (form && form->isVisible()) {
        ShowMessageDlg(BusyText, mtInformation, MsgButtons::OK, 0);
        return false;
    }
    if (!form) {
        form = Make();
        Slot = form;
        form->CreateSectionFrame();
    } else if (ReadAgain && form->Frame()->Data()) {
        form->Frame()->Data()->Refresh();
    }
    form->setWindowTitle(Caption);
    // Set on every call, because a reused window still has the settings of its last use.
    form->Frame()->SetReadOnly(ReadOnly);
    form->SetMode(MultiSelect ? 2 : 1);
    if (form->exec() != QDialog::Accepted)
        return false;
    Ids = form->GetSelectedIds();
    return true;
}

} // namespace vcrm

#include "moc_TfrmSelectSectionRecords.cpp"
