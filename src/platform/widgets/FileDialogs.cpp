#include "platform/widgets/FileDialogs.h"

#include "platform/i18n/TranslatePlural.h"
#include "platform/i18n/TranslateText.h"
#include "platform/store/FileIo.h"
#include "platform/util/Error.h"
#include "platform/util/Refusal.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QFileInfo>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QIcon>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPrintDialog>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeView>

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

    // In the interface's language: the dictionary's words for what is no
    // file, the type database's comment in the default locale's language.
    QString type(const QFileInfo& info) const override
    {
        if (info.isDir())
            return TranslateText(QStringLiteral("Folder"));
        if (!info.isFile())
            return TranslateText(QStringLiteral("Unknown"));
        const QMimeType type = m_types.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
        if (type.isDefault()) // no type known by the name: said in our words
            return TranslateText(QStringLiteral("File"));
        return type.comment().isEmpty() ? type.name() : type.comment();
    }

private:
    QMimeDatabase m_types;
};

// Qt's file list writes modification times and sizes in the system's locale,
// not the program's: a dialog shows them through this proxy in the
// interface language's (QLocale()).
class InterfaceLanguageFiles : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || !index.isValid())
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        switch (index.column()) {
        case kSizeColumn:
            if (!files->isDir(source))
                return shownSize(files->size(source));
            break;
        case kModifiedColumn:
            return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
        default:
            break;
        }
        return QIdentityProxyModel::data(index, role);
    }

private:
    static constexpr int kSizeColumn = 1;     // QFileSystemModel's columns: name, size, type, date
    static constexpr int kModifiedColumn = 3;

    static QString shownSize(qint64 bytes)
    {
        // a count of bytes takes the form its number wants ("2 байта", "5 байт"),
        // which the locale's one word for the unit cannot give
        if (bytes < 1024)
            return TranslatePlural(QStringLiteral("%n bytes"), bytes);
        // the units in the language's words ("кБ"; Qt names the binary ones in English only)
        return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
    }
};

// The file list of a dialog (its detail view) in the interface language and
// with its size, type and date columns as wide as what they show: Qt's own
// widths cut dates and Russian type names. Also for Qt's own dialogs (the
// print dialog's file browser), which the program does not make.
void showFilesInInterfaceLanguage(QFileDialog& dialog)
{
    if (!dialog.proxyModel())
        dialog.setProxyModel(new InterfaceLanguageFiles(&dialog)); // the dialog owns it
    if (auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = list->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
}

// A filter's entries ("Text file (*.txt);;All files (*)") with their names
// in the interface language and their patterns as they are: a whole entry
// the dictionary knows, else its name before the patterns.
QStringList translatedFilterEntries(const QString& filter)
{
    static const QRegularExpression entry(QStringLiteral("^(.*\\S)\\s*\\(([^()]*)\\)\\s*$"));
    QStringList entries;
    for (const QString& original : filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts)) {
        const QString whole = TranslateText(original);
        const QRegularExpressionMatch match = entry.match(original);
        if (whole != original || !match.hasMatch())
            entries << whole;
        else
            entries << TranslateText(match.captured(1)) + QStringLiteral(" (") + match.captured(2) + u')';
    }
    return entries;
}

// The first extension a filter entry names ("jpg" of "JPEG file (*.jpg)");
// empty for an entry of any file.
QString firstExtension(const QString& filterEntry)
{
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9_]+)"));
    return pattern.match(filterEntry).captured(1);
}

NameOnlyIconProvider& iconProvider()
{
    static NameOnlyIconProvider provider;
    return provider;
}

// Says why a file chosen to be written is refused, over the window that chose
// it; whether it was.
bool refusedAsTarget(QWidget* window, const QString& fileName)
{
    try {
        refuseLiveDatabaseTarget(fileName);
        return false;
    } catch (const Refusal& refusal) {
        QMessageBox::warning(window, window ? window->windowTitle() : QString(), refusal.message());
        return true;
    }
}

// A file dialog that refuses to save onto an open database file as soon as
// it is chosen, before Qt asks whether to replace it, and leaves the dialog
// up for another name.
class SaveGuardedFileDialog : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;

    void accept() override
    {
        if (acceptMode() == AcceptSave) {
            // a name typed without an extension gets the one of the type chosen
            // for it, so the file is written as what it is named
            const QString chosen = firstExtension(selectedNameFilter());
            if (!chosen.isEmpty())
                setDefaultSuffix(chosen);
            if (refusedAsTarget(this, selectedFiles().value(0)))
                return;
        }
        QFileDialog::accept();
    }
};

// Qt's print dialog opens its output file to test it (dropping SQLite's locks
// if it is the database) and then asks whether to replace it; its OK button
// is made to refuse an open database file first.
void guardPrintOutputFile(QPrintDialog& dialog)
{
    if (dialog.property("vcrmOutputGuarded").toBool())
        return;
    auto* box = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
    QDialogButtonBox* buttons = nullptr;
    for (auto* candidate : dialog.findChildren<QDialogButtonBox*>()) {
        if (candidate->button(QDialogButtonBox::Ok))
            buttons = candidate;
    }
    if (!box || !buttons || !QObject::disconnect(buttons, SIGNAL(accepted()), &dialog, SLOT(_q_checkFields())))
        return;
    dialog.setProperty("vcrmOutputGuarded", true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&dialog, box] {
        if (box->isEnabled() && refusedAsTarget(&dialog, box->text())) {
            box->setFocus();
            return;
        }
        QMetaObject::invokeMethod(&dialog, "_q_checkFields");
    });
}

// Qt's own windows list files too: the print dialog completes its output
// file's name from a file-system model of the folder typed (the working
// folder, often the database's), and the print preview opens that dialog
// itself. Every file-system model inside a window gets the name-only icon
// provider when the window is first shown, before its event loop brings the
// listing of a folder, so none of them ever reads a file it lists.
class FileModelGuard : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Polish && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
            KeepFileModelsFromReading(*watched);
            if (auto* files = qobject_cast<QFileDialog*>(watched))
                showFilesInInterfaceLanguage(*files);
            if (auto* print = qobject_cast<QPrintDialog*>(watched))
                guardPrintOutputFile(*print);
        }
        return false;
    }
};

// Made with the application object, in the program and in every process that
// shows its windows; desktop dialogs of other toolkits read the files they
// list, so Qt's own are used throughout.
void installFileModelGuard()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    app->installEventFilter(new FileModelGuard);
}
Q_COREAPP_STARTUP_FUNCTION(installFileModelGuard)

// A dialog lists its first folder as soon as it is made, before any icon
// provider can be given to it: it starts in a folder that holds nothing.
QString emptyFolder()
{
    static QTemporaryDir folder;
    return folder.isValid() ? folder.path() : QString();
}

} // namespace

QFileIconProvider& NameOnlyFileIcons()
{
    return iconProvider();
}

void KeepFileModelsFromReading(QObject& window)
{
    for (QFileSystemModel* model : window.findChildren<QFileSystemModel*>()) {
        if (model->iconProvider() != &iconProvider())
            model->setIconProvider(&iconProvider());
    }
}

std::unique_ptr<QFileDialog> MakeFileDialog(QWidget* parent, const QString& caption, const QString& folder,
                                            const QString& filter)
{
    std::unique_ptr<QFileDialog> dialog = std::make_unique<SaveGuardedFileDialog>(parent, caption, emptyFolder());
    if (!filter.isEmpty())
        dialog->setNameFilters(translatedFilterEntries(filter));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::DontUseCustomDirectoryIcons);
    dialog->setIconProvider(&iconProvider());
    showFilesInInterfaceLanguage(*dialog);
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

// `selectedFilter` in and out in the caller's words: the dialog shows the
// filter's entries translated.
QStringList run(QFileDialog& dialog, const QString& filter, QString* selectedFilter)
{
    const QStringList originals = filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    const QStringList shown = dialog.nameFilters();
    if (selectedFilter && !selectedFilter->isEmpty()) {
        const qsizetype at = originals.indexOf(*selectedFilter);
        dialog.selectNameFilter(at >= 0 && at < shown.size() ? shown.at(at) : *selectedFilter);
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    if (selectedFilter) {
        const qsizetype at = shown.indexOf(dialog.selectedNameFilter());
        *selectedFilter = at >= 0 && at < originals.size() ? originals.at(at) : dialog.selectedNameFilter();
    }
    return dialog.selectedFiles();
}

} // namespace

QString ChooseOpenFile(QWidget* parent, const QString& caption, const QString& folder, const QString& filter,
                       QString* selectedFilter)
{
    const auto dialog = MakeFileDialog(parent, caption, folder, filter);
    dialog->setFileMode(QFileDialog::ExistingFile);
    return run(*dialog, filter, selectedFilter).value(0);
}

QStringList ChooseOpenFiles(QWidget* parent, const QString& caption, const QString& folder, const QString& filter,
                            QString* selectedFilter)
{
    const auto dialog = MakeFileDialog(parent, caption, folder, filter);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    return run(*dialog, filter, selectedFilter);
}

QString ChooseSaveFile(QWidget* parent, const QString& caption, const QString& folder, const QString& filter,
                       QString* selectedFilter)
{
    const auto dialog = MakeFileDialog(parent, caption, folder, filter);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    return run(*dialog, filter, selectedFilter).value(0);
}

QString ChooseFolder(QWidget* parent, const QString& caption, const QString& folder)
{
    const auto dialog = MakeFileDialog(parent, caption, folder);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    return run(*dialog, QString(), nullptr).value(0);
}

QString AnyOrOfficeFilesFilter()
{
    return TranslateText(QStringLiteral("All files")) + QStringLiteral(" (*);;") + TranslateText(QStringLiteral("Microsoft Office files"))
           + QStringLiteral(" (*.doc *.xls *.ppt)");
}

} // namespace vcrm
