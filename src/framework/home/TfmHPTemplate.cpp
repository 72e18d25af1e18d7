#include "framework/home/TfmHPTemplate.h"

#include "controls/TWebPanel.h"

#include <QVBoxLayout>

namespace vcrm {

TfmHPTemplate::TfmHPTemplate(const QString& Name, QWidget* Owner)
    : QWidget(Owner)
    , m_wpMain(new TWebPanel(this))
{
    setObjectName(Name);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    m_wpMain->setObjectName(QStringLiteral("wpMain"));
    m_wpMain->setAutoFillBackground(true);
    m_wpMain->setPalette(white);
    m_wpMain->setBorderWidth(1);
    m_wpMain->setCaptionColor(0xE6BFB3);
    m_wpMain->setCaptionAligment(ControlTypes::taLeftJustify);
    m_wpMain->setCanClose(false);
    // the home page lays its panels out itself; their state is not the user's
    m_wpMain->setStoreToRegistry(false);
    // the panel fills the place the home page gives it
    m_wpMain->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_wpMain);
}

TfmHPTemplate::~TfmHPTemplate() = default;

} // namespace vcrm

#include "moc_TfmHPTemplate.cpp"
