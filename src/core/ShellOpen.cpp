/*
 * Parses link text into a QUrl that is valid only for an accepted scheme, then gives it to the
 * desktop; openExternalLink passes its text through safeExternalLink first.
 */
#include "core/ShellOpen.h"

#include <QDesktopServices>

namespace vcrm {

QUrl safeExternalLink(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QUrl();
    QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        url = QUrl(QStringLiteral("http://") + trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid())
        return QUrl();
    if (scheme == QLatin1String("mailto"))
        return url.path().contains(QLatin1Char('@')) ? url : QUrl();
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty())
        return url;
    return QUrl();
}

bool openExternalLink(const QString& text)
{
    const QUrl url = safeExternalLink(text);
    return url.isValid() && QDesktopServices::openUrl(url);
}

} // namespace vcrm
