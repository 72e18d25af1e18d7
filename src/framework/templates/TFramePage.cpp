/*
 * Hosts widgets in a borderless column on a tab sheet and hands each record it is told to a
 * replaceable function.
 */
#include "framework/templates/TFramePage.h"

#include "controls/TWebTabSheet.h"

#include <QVBoxLayout>

namespace vcrm {

TFramePage::TFramePage(TWebTabSheet& Sheet, ShowFunction Show)
    : QWidget(&Sheet)
    , m_show(std::move(Show))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void TFramePage::Host(QWidget* Frame)
{
    layout()->addWidget(Frame);
}

void TFramePage::ShowRecord(bool Editable, qint64 Id)
{
    // Without a function the record is dropped.
    if (m_show)
        m_show(Editable, Id);
}

} // namespace vcrm

#include "moc_TFramePage.cpp"
