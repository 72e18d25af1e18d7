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

private:
    QString writeAt(const QString& fileName, const QByteArray& bytes, bool replace);

    QString m_path;
    int m_fd = -1;
};

} // namespace vcrm
