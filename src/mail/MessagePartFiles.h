#pragma once

#include <QByteArray>
#include <QString>

namespace vcrm {

// The file name a message part is written under: its base name only, decoded
// when it still carries a charset'language'%XX value, without separators,
// control or format characters (a right-to-left override could show
// "exe.pdf" as "fdp.exe"), without a leading dot, dash or blank, and short
// enough for any file system (the extension kept). Never empty.
QString CleanPartFileName(const QString& raw);

// "name[n].ext": the n-th repeat of a file name.
QString NumberedFileName(const QString& name, int n);

// A folder of this user only (0700, checked to be his and not a link) under
// the private mail folder, in which the parts of one message (or the
// templates' parts, with an empty sub-folder) are written as 0600 files that
// are never executable. The folder is opened once and every file is made
// below that open folder, so a link put in its place cannot redirect them.
class PartFolder
{
public:
    // Opens (making it when missing) the sub-folder `name` of the private
    // mail folder; throws vcrm::Error when it cannot be made private.
    explicit PartFolder(const QString& name);
    ~PartFolder();
    PartFolder(const PartFolder&) = delete;
    PartFolder& operator=(const PartFolder&) = delete;

    const QString& path() const { return m_path; }
    // Writes `bytes` under the cleaned `name`, replacing a file of that name;
    // with `fresh` a new file name[n].ext (n from 1) is taken instead. The
    // full path, or empty when the file could not be written.
    QString write(const QString& name, const QByteArray& bytes, bool fresh = false);

    // The folder of one message's parts.
    static QString MessageFolderName(qint64 messageId);
    // A sub-folder name no other window of any running program uses.
    static QString UniqueFolderName();

private:
    QString writeAt(const QString& fileName, const QByteArray& bytes, bool replace);

    QString m_path;
    int m_fd = -1;
};

// The part folder of one window that shows a template (a composer started
// from it, the template editor): its pictures are read again when the message
// is sent or the template saved, so no other window may write over them, as it
// would in a folder shared by all templates when two pictures share a name.
// The folder goes with the window.
class WindowPartFolder
{
public:
    WindowPartFolder();
    ~WindowPartFolder();
    WindowPartFolder(const WindowPartFolder&) = delete;
    WindowPartFolder& operator=(const WindowPartFolder&) = delete;

    // The sub-folder's name below the private mail folder, and its path.
    const QString& name() const { return m_name; }
    QString path() const;

private:
    QString m_name;
};

} // namespace vcrm
