/*
 * Draws a coloured strip with a small picture beside one label and shows or hides itself by what
 * it is told. Its visibility follows both the message type and ShowMessage, and neither looks at
 * the other: the later call decides. It starts hidden, and setting the text through SetMessageText
 * alone leaves it so.
 */
#include "framework/templates/TMessageStrip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>

#include <iterator>

namespace vcrm {

TMessageStrip::TMessageStrip(QWidget* Parent)
    : QFrame(Parent)
    , m_imgMessage(new QLabel(this))
    , m_lblMessage(new QLabel(this))
{
    setObjectName(QStringLiteral("pnlMessage"));
    setFixedHeight(22);
    // Without this the Window colour that SetColor puts in the palette would not be painted.
    setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    m_imgMessage->setObjectName(QStringLiteral("imgMessage"));
    m_imgMessage->setFixedSize(16, 16);
    m_lblMessage->setObjectName(QStringLiteral("lblMessage"));
    layout->addWidget(m_imgMessage);
    layout->addWidget(m_lblMessage, 1);
    hide();
}

TMessageStrip::~TMessageStrip() = default;

void TMessageStrip::SetMessageType(int Type)
{
    m_messageType = Type;
    m_imgMessage->clear();
    if (Type > 0) {
        static const QStyle::StandardPixmap kPictures[] = {QStyle::SP_MessageBoxInformation,
                                                           QStyle::SP_MessageBoxWarning,
                                                           QStyle::SP_MessageBoxCritical,
                                                           QStyle::SP_MessageBoxQuestion};
        // Type 2 takes entry 1, the warning; type 5 is past the four entries, so the strip shows
        // with its picture cleared.
        if (Type <= int(std::size(kPictures)))
            m_imgMessage->setPixmap(style()->standardIcon(kPictures[Type - 1]).pixmap(16, 16));
    }
    setVisible(Type > 0);
}

QString TMessageStrip::MessageText() const
{
    return m_lblMessage->text();
}

void TMessageStrip::SetMessageText(const QString& Text)
{
    m_lblMessage->setText(Text);
}

void TMessageStrip::ShowMessage(const QString& Text)
{
    m_lblMessage->setText(Text);
    setVisible(!Text.isEmpty());
}

void TMessageStrip::SetColor(const QColor& Background)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Background);
    setPalette(palette);
}

} // namespace vcrm

#include "moc_TMessageStrip.cpp"
