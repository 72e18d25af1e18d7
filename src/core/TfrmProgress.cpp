/*
 * Shows a small white, slightly transparent window with a logo, a status line and a progress bar
 * while the program starts. The constructor builds the fixed layout; the start-up code then drives
 * the label and the bar through the accessors. The logo waits for the show, because it depends on
 * the dictionary's language at that moment.
 */
#include "core/TfrmProgress.h"

#include "core/Logo.h"
#include "platform/i18n/Dictionary.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace vcrm {

TfrmProgress* frmProgress = nullptr;

TfrmProgress::TfrmProgress(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmProgress"));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    setAutoFillBackground(true);
    setFixedSize(351, 127);
    setWindowOpacity(235.0 / 255.0);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 8);
    m_image = new QLabel(this);
    m_image->setObjectName(QStringLiteral("Image3"));
    m_image->setFixedHeight(72);
    m_image->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_image);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setWordWrap(true);
    m_status->setTextFormat(Qt::PlainText);
    layout->addWidget(m_status, 1);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar"));
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(12);
    layout->addWidget(m_progress);

    // Subtracting the window's own centre gives its top-left corner: on a 1920 by 1080 screen at
    // 0,0 that is 959 - 175 = 784 and 539 - 63 = 476.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

TfrmProgress::~TfrmProgress()
{
    // The start-up code tests this pointer before using the window, so it must not outlive it.
    if (frmProgress == this)
        frmProgress = nullptr;
}

void TfrmProgress::showEvent(QShowEvent* event)
{
    // Read once, so the resource name and the picture match.
    const int language = Dictionary::instance().language();
    m_logoName = logoResourceName(language);
    m_image->setPixmap(logoBitmap(language));
    QWidget::showEvent(event);
}

} // namespace vcrm

#include "moc_TfrmProgress.cpp"
