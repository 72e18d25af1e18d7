/*
 * Defines the columns of the notes table and moves the table between memory and its file, for the
 * notes program and the Notes section alike. A read that does not throw ends with an open table,
 * empty when there is no file. A write goes through a ChosenSaveFile and counts only once commit
 * succeeds.
 */
#include "notes/NotesList.h"

#include "platform/data/MemTable.h"
#include "platform/util/Error.h"
#include "platform/store/FileIo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace vcrm::NotesList {

QList<FieldDef> Fields()
{
    // The size stays 0 where no length is given. The 255 and 100 of the text columns are repeated
    // in NotesProgram.cpp as kCaptionSize and kFontNameSize, so they have to change together.
    const auto f = [](const char* name, FieldType type, int size = 0) {
        FieldDef d;
        d.name = QString::fromLatin1(name);
        d.type = type;
        d.size = size;
        return d;
    };
    return {f("Caption", FieldType::String, 255), f("NoteText", FieldType::Memo),
            f("Left", FieldType::Integer),         f("Top", FieldType::Integer),
            f("Height", FieldType::Integer),       f("Width", FieldType::Integer),
            f("Color", FieldType::Integer),        f("StayOnTop", FieldType::Boolean),
            f("FntName", FieldType::String, 100),  f("FontBold", FieldType::Boolean),
            f("FontItalic", FieldType::Boolean),   f("FontUnderline", FieldType::Boolean),
            f("FontSize", FieldType::Integer),     f("visible", FieldType::Boolean),
            f("id", FieldType::Integer)};
}

QString FileName()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/vantorell-crm/Notes.nlist");
}

void Load(MemTable& Table, const QString& File)
{
    if (!QFileInfo::exists(File)) {
        // Rows from an earlier read go too: the table ends up open and empty.
        Table.close();
        Table.createDataSet(Fields());
        return;
    }
    Table.loadFromFile(File);
}

void Save(const MemTable& Table, const QString& File)
{
    const QFileInfo info(File);
    QDir folder = info.dir();
    if (!folder.exists()) {
        // mkpath also makes missing parents, but only the last folder is narrowed to its owner,
        // and only when it was made here.
        if (!folder.mkpath(QStringLiteral(".")))
            throw Error(QStringLiteral("Cannot create the folder %1").arg(folder.path()));
        QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    ChosenSaveFile out(File);
    if (!out.open())
        throw Error(QStringLiteral("Cannot write %1: %2").arg(File, out.errorString()));
    // private before the first byte of a note is in it
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    Table.saveToStream(out);
    if (!out.commit())
        throw Error(QStringLiteral("Cannot write %1: %2").arg(File, out.errorString()));
}

} // namespace vcrm::NotesList
