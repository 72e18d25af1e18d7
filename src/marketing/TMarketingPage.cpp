/*
 * Fills a tab sheet with hosted frames, without margins, and passes each ShowRecord call to the
 * function given at construction; an empty function makes the call do nothing.
 */
#include "marketing/TMarketingPage.h"

#include "controls/TWebTabSheet.h"

#include <QVBoxLayout>

namespace vcrm {

TMarketingPage::TMarketingPage(TWebTabSheet& Sheet, ShowFunction Show)
    : QWidget(&Sheet)
    , m_show(std::move(Show))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void TMarketingPage::Host(QWidget* Frame)
{
    layout()->addWidget(Frame);
}

void TMarketingPage::ShowRecord(bool Editable, qint64 Id)
{
    if (m_show)
        m_show(Editable, Id);
}

} // namespace vcrm

#include "moc_TMarketingPage.cpp"
