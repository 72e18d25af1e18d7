#include "platform/widgets/FileDialogs.h"

#include "platform/i18n/TranslateText.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>
#include <QTemporaryDir>

namespace vcrm {

namespace {

// Icons and type names from the file's name: looking at a file's contents
// means opening it (see FileDialogs.h). Whether an entry is a folder comes
// from its status, which opens nothing.
class NameOnlyIconProvider : public QFileIconProvider
{
public:
    QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }

    QIcon icon(const QFileInfo& info) const override
    {
        if (info.isDir())
            return QFileIconProvider::icon(Folder);
        const QMimeType type = m_types.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
        QIcon themed = QIcon::fromTheme(type.iconName());
        if (themed.isNull())
            themed = QIcon::fromTheme(type.genericIconName());
        return themed.isNull() ? QFileIconProvider::icon(File) : themed;
    }

    QString type(const QFileInfo& info) const override
    {
        if (info.isDir() || !info.isFile())
            return QFileIconProvider::type(info); // no file contents read for these
        const QMimeType type = m_types.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
        return type.comment().isEmpty() ? type.name() : type.comment();
    }

private:
    QMimeDatabase m_types;
};

NameOnlyIconProvider& iconProvider()
{
    static NameOnlyIconProvider provider;
    return provider;
}

// A dialog lists its first folder as soon as it is made, before any icon
// provider can be given to it: it starts in a folder that holds nothing.
QString emptyFolder()
{
    static QTemporaryDir folder;
    return folder.isValid() ? folder.path() : QString();
}

} // namespace

std::unique_ptr<QFileDialog> MakeFileDialog(QWidget* parent, const QString& caption, const QString& folder,
                                            const QString& filter)
{
    auto dialog = std::make_unique<QFileDialog>(parent, caption, emptyFolder(), filter);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::DontUseCustomDirectoryIcons);
    dialog->setIconProvider(&iconProvider());
    // where Qt's functions would start: the folder given, else the one last
    // chosen, else the working folder; a file named in it is proposed
    const QFileInfo start(folder.isEmpty() ? QString() : folder);
    if (folder.isEmpty()) {
        dialog->setDirectory(QDir::currentPath());
    } else if (start.isDir()) {
        dialog->setDirectory(start.absoluteFilePath());
    } else {
        dialog->setDirectory(start.absolutePath());
        dialog->selectFile(start.fileName());
    }
    return dialog;
}

namespace {

QStringList run(QFileDialog& dialog, QString* selectedFilter)
{
    if (selectedFilter && !selectedFilter->isEmpty())
        dialog.selectNameFilter(*selectedFilter);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    if (selectedFilter)
        *selectedFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles();
}

} // namespace

QString ChooseOpenFile(QWidget* parent, const QString& caption, const QString& folder, const QString& filter,
                       QString* selectedFilter)
{
    const auto dialog = MakeFileDialog(parent, caption, folder, filter);
    dialog->setFileMode(QFileDialog::ExistingFile);
    return run(*dialog, selectedFilter).value(0);
}

QStringList ChooseOpenFiles(QWidget* parent, const QString& caption, const QString& folder, const QString& filter,
                            QString* selectedFilter)
{
    const auto dialog = MakeFileDialog(parent, caption, folder, filter);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    return run(*dialog, selectedFilter);
}

QString ChooseSaveFile(QWidget* parent, const QString& caption, const QString& folder, const QString& filter,
                       QString* selectedFilter)
{
    const auto dialog = MakeFileDialog(parent, caption, folder, filter);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    return run(*dialog, selectedFilter).value(0);
}

QString ChooseFolder(QWidget* parent, const QString& caption, const QString& folder)
{
    const auto dialog = MakeFileDialog(parent, caption, folder);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    return run(*dialog, nullptr).value(0);
}

QString AnyOrOfficeFilesFilter()
{
    return TranslateText(QStringLiteral("All files")) + QStringLiteral(" (*);;") + TranslateText(QStringLiteral("Microsoft Office files"))
           + QStringLiteral(" (*.doc *.xls *.ppt)");
}

} // namespace vcrm
