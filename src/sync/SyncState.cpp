#include "sync/SyncState.h"

#include "platform/store/IniFile.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QUrl>

namespace vcrm {

namespace {

const QString kItemsSection = QStringLiteral("SyncedItems");

// INI keys are case-insensitive and may not hold '=': the path's digest is.
QString itemKey(const QString& href)
{
    const QUrl url(href);
    const QString path = url.isValid() && !url.path().isEmpty() ? url.path() : href;
    return QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace

SyncState::SyncState(const QString& fileName)
{
    m_kept = !fileName.isEmpty();
    if (m_kept) {
        m_file = std::make_unique<IniFile>(fileName, IniFile::Mode::InMemory);
    } else {
        // records for one object only: an in-memory file nobody writes out
        static QTemporaryDir scratch;
        m_file = std::make_unique<IniFile>(scratch.filePath(QStringLiteral("unsaved.ini")), IniFile::Mode::InMemory);
    }
}

SyncState::~SyncState() = default;

std::optional<SyncState::Version> SyncState::last(const QString& href) const
{
    const QString value = m_file->readString(kItemsSection, itemKey(href), QString());
    const qsizetype space = value.indexOf(u' ');
    if (space < 0)
        return std::nullopt;
    return Version{QString::fromUtf8(QByteArray::fromBase64(value.left(space).toLatin1())),
                   QByteArray::fromBase64(value.mid(space + 1).toLatin1())};
}

void SyncState::remember(const QString& href, const QString& etag, const QByteArray& text)
{
    if (etag.isEmpty())
        return; // a version the server gave no tag cannot be told apart later
    m_file->writeString(kItemsSection, itemKey(href),
                        QString::fromLatin1(etag.toUtf8().toBase64() + ' ' + text.toBase64()));
}

void SyncState::save()
{
    if (m_kept)
        m_file->updateFile();
}

} // namespace vcrm
