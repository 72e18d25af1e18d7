/*
 * Draws the program's logo anew on each call and names the matching resource. In both functions
 * language 2 means Russian and any other number English.
 */
#include "core/Logo.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

namespace vcrm {

QString logoResourceName(int language)
{
    return language == 2 ? QStringLiteral("LOGO_RU") : QStringLiteral("LOGO_EN");
}

QPixmap logoBitmap(int language)
{
    // Drawn rather than stored: the two pictures differ only in the subtitle.
    QPixmap pixmap(320, 72);
    // A new QPixmap has undefined content, so it must be filled before anything is drawn on it.
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient band(0, 0, 320, 0);
    band.setColorAt(0, QColor(0xB3, 0xBF, 0xE6));
    band.setColorAt(1, Qt::white);
    // The band covers the bottom 10 of the 72 rows, below both text areas.
    painter.fillRect(QRect(0, 62, 320, 10), band);
    QFont title;
    title.setPixelSize(30);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(QColor(0x2A, 0x60, 0xB0));
    painter.drawText(QRect(0, 2, 320, 38), Qt::AlignCenter, QStringLiteral("Vantorell CRM"));
    QFont subtitle;
    subtitle.setPixelSize(12);
    painter.setFont(subtitle);
    painter.setPen(QColor(0x50, 0x50, 0x50));
    const QString text = language == 2 ? QStringLiteral("Управление отношениями с клиентами")
                                       : QStringLiteral("Customer relationship management");
    painter.drawText(QRect(0, 40, 320, 20), Qt::AlignCenter, text);
    // Ended by hand because the pixmap is changed and returned while the painter object still
    // exists.
    painter.end();
    pixmap.setDevicePixelRatio(1.0);
    return pixmap;
}

} // namespace vcrm
