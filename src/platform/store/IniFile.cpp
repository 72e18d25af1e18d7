/*
 * Keeps INI text as a list of lines, each held both as stored bytes and as decoded text. There is
 * no index of sections: lookups parse the lines again from the top, and edits replace, insert or
 * drop lines in the list, so untouched ones go back as they were. In WriteThrough mode reads and
 * edits first compare the file's stamp with the one from the last load or store, and load again
 * when they differ. Typed writers go through setValue, which like the two erasing methods hands
 * its edit to change(); that stores at once, or in InMemory mode marks the object dirty for
 * updateFile().
 */
#include "platform/store/IniFile.h"

#include "platform/i18n/TranslateText.h"
#include "platform/store/FileIo.h"
#include "platform/util/DateTimeUtil.h"
#include "platform/util/Error.h"

#include <QDir>
#include <QLocale>
#include <QLoggingCategory>

namespace vcrm {

namespace {

Q_LOGGING_CATEGORY(lcIni, "vcrm.store.ini")

enum class LineKind { Other, Section, Key };

// Blank lines, ';' lines and malformed ones stay Other, with name and value empty.
struct ParsedLine
{
    LineKind kind = LineKind::Other;
    QString name;  // section or key name, trimmed
    QString value; // the value with its quotes dropped
};

QString unquoted(const QString& value)
{
    // Both ends must carry the same quote character, and a lone quote is too short to be a pair:
    // "a' and a single " come back unchanged.
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

ParsedLine parseLine(const QString& text)
{
    ParsedLine parsed;
    const QString line = text.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
        return parsed;
    if (line.startsWith(QLatin1Char('['))) {
        const qsizetype close = line.indexOf(QLatin1Char(']'));
        // A header without ']' stays Other, so it does not end the section above it. Text after
        // the first ']' is ignored.
        if (close > 0) {
            parsed.kind = LineKind::Section;
            parsed.name = line.mid(1, close - 1).trimmed();
        }
        return parsed;
    }
    // The first '=' splits the line, so a=b=c is key a with value b=c. A ';' further along is part
    // of the value.
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return parsed;
    parsed.name = line.left(eq).trimmed();
    if (parsed.name.isEmpty())
        return parsed;
    parsed.kind = LineKind::Key;
    // Trimming comes before unquoting, so blanks inside the quotes survive.
    parsed.value = unquoted(line.mid(eq + 1).trimmed());
    return parsed;
}

// Quotes a value whose blanks or quotes would otherwise be lost on reading.
QString quotedForWriting(const QString& value)
{
    // A value that is itself quoted gets a second pair: "a" is stored as ""a"", and reading drops
    // just the outer one.
    if (value != value.trimmed() || unquoted(value) != value)
        return QLatin1Char('"') + value + QLatin1Char('"');
    return value;
}

// A break inside a name or value would turn into a separate line at the next load.
bool hasLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

} // namespace

IniFile::IniFile(const QString& fileName, Mode mode)
    : m_fileName(fileName)
    , m_mode(mode)
    , m_stamp(std::make_unique<FileStamp>())
{
    load();
}

// Defined here because the header only forward-declares FileStamp, and unique_ptr needs the
// complete type to delete it.
IniFile::~IniFile() = default;

QString IniFile::loadError() const
{
    refresh();
    return m_loadError;
}

void IniFile::checkReadable() const
{
    const QString error = loadError();
    if (!error.isEmpty())
        throw Error(error);
}

// Const because the lines are a cache. The stamp is taken before the content is read, so a write
// landing in between shows up as a difference at the next refresh() instead of being missed.
void IniFile::load() const
{
    const QString previousError = m_loadError;
    *m_stamp = FileStamp::of(m_fileName);
    m_lines.clear();
    m_hadBom = false;
    m_crlf = false;
    m_loadError.clear();
    std::optional<QByteArray> content;
    try {
        content = readWholeFile(m_fileName);
    } catch (const Error& e) {
        m_loadError = e.message();
        // The same failure repeated by later loads is logged once; a different message is logged
        // again.
        if (m_loadError != previousError)
            qCWarning(lcIni).noquote() << m_loadError;
        return;
    }
    // A missing file is no error: the list stays empty, and the first stored write creates the
    // file.
    if (!content)
        return;
    TextLines text = TextLines::split(*content);
    m_hadBom = text.hadBom;
    m_crlf = text.crlf;
    m_lines.reserve(text.lines.size());
    for (QByteArray& raw : text.lines) {
        // a line that is not UTF-8 is read as well as it goes and written back as it was
        QString decoded = decodeUtf8Line(raw).value_or(QString::fromUtf8(raw));
        m_lines.append(Line{std::move(raw), std::move(decoded)});
    }
}

void IniFile::refresh() const
{
    if (m_mode == Mode::WriteThrough && FileStamp::of(m_fileName) != *m_stamp)
        load();
}

// Takes the stamp again after writing, so that our own write is not mistaken for someone else's
// change. When the write throws, the stamp and the dirty flag keep their old values.
void IniFile::store()
{
    TextLines text;
    text.hadBom = m_hadBom;
    text.crlf = m_crlf;
    for (const Line& line : m_lines)
        text.lines.append(line.raw);
    writeFileAtomically(m_fileName, text.join());
    *m_stamp = FileStamp::of(m_fileName);
    m_dirty = false;
}

// Refreshes before running the edit, so the edit works on the current lines and must look up its
// line indexes itself.
void IniFile::change(const std::function<void()>& edit)
{
    refresh();
    // never write over a file we could not read: its other settings would be
    // lost; the open database is refused as a write, plainly
    refuseLiveDatabaseTarget(m_fileName);
    if (!m_loadError.isEmpty())
        throw Error(m_loadError);
    const QList<Line> before = m_lines;
    edit();
    if (m_mode == Mode::InMemory) {
        m_dirty = true;
        return;
    }
    try {
        store();
    } catch (...) {
        // The stamp still matches the unchanged file, so refresh() would not load again and the
        // failed edit would go on being read.
        m_lines = before;
        throw;
    }
}

// Returns the first match, searching on through later sections of the same name. Keys above the
// first header are not found, even for an empty section name. Callers refresh and trim the names
// first; the index holds until the lines change.
int IniFile::findKeyLine(const QString& section, const QString& key) const
{
    bool inSection = false;
    for (int i = 0; i < m_lines.size(); ++i) {
        const ParsedLine parsed = parseLine(m_lines[i].text);
        if (parsed.kind == LineKind::Section)
            inSection = sameStoreName(parsed.name, section);
        else if (inSection && parsed.kind == LineKind::Key && sameStoreName(parsed.name, key))
            return i;
    }
    return -1;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const
{
    refresh();
    const int index = findKeyLine(section.trimmed(), key.trimmed());
    // A key that is present with nothing after '=' gives an empty string, not the default.
    return index < 0 ? defaultValue : parseLine(m_lines[index].text).value;
}

int IniFile::readInteger(const QString& section, const QString& key, int defaultValue) const
{
    const QString text = readString(section, key, QString()).trimmed();
    bool ok = false;
    int value = 0;
    // Both 0x1F and $1F give 31. Text outside the range of int, such as 0xFFFFFFFF, fails to
    // convert and gives the default.
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = text.mid(2).toInt(&ok, 16);
    else if (text.startsWith(QLatin1Char('$')))
        value = text.mid(1).toInt(&ok, 16);
    else
        value = text.toInt(&ok, 10);
    return ok ? value : defaultValue;
}

bool IniFile::readBool(const QString& section, const QString& key, bool defaultValue) const
{
    // Words such as "true" are not numbers, so they give the default.
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

double IniFile::readFloat(const QString& section, const QString& key, double defaultValue) const
{
    QString text = readString(section, key, QString()).trimmed();
    bool ok = false;
    double value = QLocale::c().toDouble(text, &ok);
    // 1234,56 fails as it stands and is read as 1234.56 on the second try. Text that also has a
    // '.' is not rewritten.
    if (!ok && text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('.'))) {
        // written where the decimal separator is a comma
        text.replace(QLatin1Char(','), QLatin1Char('.'));
        value = QLocale::c().toDouble(text, &ok);
    }
    return ok ? value : defaultValue;
}

QDateTime IniFile::readDateTime(const QString& section, const QString& key, const QDateTime& defaultValue) const
{
    const QDateTime value = storedToDateTime(readString(section, key, QString()).trimmed());
    return value.isValid() ? value : defaultValue;
}

void IniFile::setValue(const QString& sectionName, const QString& keyName, const QString& value)
{
    const QString section = sectionName.trimmed();
    const QString key = keyName.trimmed();
    // Each refused character would make parseLine read the line differently: ']' ends a header
    // early, '=' ends a key early, a leading ';' makes the line a comment and a leading '[' a
    // section.
    if (hasLineBreak(section) || section.contains(QLatin1Char(']')) || key.isEmpty() || hasLineBreak(key)
        || key.contains(QLatin1Char('=')) || key.startsWith(QLatin1Char(';')) || key.startsWith(QLatin1Char('['))
        || hasLineBreak(value)) {
        throw Error(TranslateText(QStringLiteral("The value [%1] %2 cannot be stored in the file %3"))
                        .arg(section, key, QDir::toNativeSeparators(m_fileName)));
    }
    change([&] {
        const int existing = findKeyLine(section, key);
        if (existing >= 0) {
            // keep the key as the file spells it
            const QString stored = parseLine(m_lines[existing].text).name;
            const QString text = stored + QLatin1Char('=') + quotedForWriting(value);
            // Both forms are replaced together, since lookups use the text and store() the bytes.
            // Blanks around '=' are not kept: "Key = 5" becomes "Key=6".
            m_lines[existing] = Line{text.toUtf8(), text};
            return;
        }
        const QString text = key + QLatin1Char('=') + quotedForWriting(value);
        // The new key goes after the section's last key, or right under its header when it has
        // none. With [a], x=1, a blank line and [b], a key for a goes in at index 2, above the
        // blank line.
        int insertAt = -1;
        bool inSection = false;
        for (int i = 0; i < m_lines.size(); ++i) {
            const ParsedLine parsed = parseLine(m_lines[i].text);
            if (parsed.kind == LineKind::Section) {
                if (insertAt >= 0)
                    break; // the first section of that name takes the new key
                inSection = sameStoreName(parsed.name, section);
                if (inSection)
                    insertAt = i + 1;
            } else if (inSection && parsed.kind == LineKind::Key) {
                insertAt = i + 1;
            }
        }
        if (insertAt >= 0) {
            m_lines.insert(insertAt, Line{text.toUtf8(), text});
            return;
        }
        // Separates the new section from the text above with one blank line, unless the file is
        // empty or already ends in one.
        if (!m_lines.isEmpty() && !m_lines.last().text.trimmed().isEmpty())
            m_lines.append(Line{});
        const QString header = QLatin1Char('[') + section + QLatin1Char(']');
        m_lines.append(Line{header.toUtf8(), header});
        m_lines.append(Line{text.toUtf8(), text});
    });
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    setValue(section, key, value);
}

void IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    setValue(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    setValue(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::writeFloat(const QString& section, const QString& key, double value)
{
    // Writes the shortest digits that read back as the same double, with '.' whatever the user's
    // locale.
    setValue(section, key, QString::number(value, 'g', QLocale::FloatingPointShortest));
}

void IniFile::writeDateTime(const QString& section, const QString& key, const QDateTime& value)
{
    setValue(section, key, dateTimeToStored(value));
}

bool IniFile::sectionExists(const QString& section) const
{
    return readSections().contains(section.trimmed(), Qt::CaseInsensitive);
}

bool IniFile::valueExists(const QString& section, const QString& key) const
{
    refresh();
    return findKeyLine(section.trimmed(), key.trimmed()) >= 0;
}

// Merges sections of the same name. A repeated key is listed once, in its first spelling, which is
// the entry readString finds.
QStringList IniFile::readSection(const QString& sectionName) const
{
    refresh();
    const QString section = sectionName.trimmed();
    QStringList keys;
    bool inSection = false;
    for (const Line& line : m_lines) {
        const ParsedLine parsed = parseLine(line.text);
        if (parsed.kind == LineKind::Section)
            inSection = sameStoreName(parsed.name, section);
        else if (inSection && parsed.kind == LineKind::Key && !keys.contains(parsed.name, Qt::CaseInsensitive))
            keys.append(parsed.name);
    }
    return keys;
}

QStringList IniFile::readSections() const
{
    refresh();
    QStringList sections;
    for (const Line& line : m_lines) {
        const ParsedLine parsed = parseLine(line.text);
        if (parsed.kind == LineKind::Section && !sections.contains(parsed.name, Qt::CaseInsensitive))
            sections.append(parsed.name);
    }
    return sections;
}

void IniFile::eraseSection(const QString& sectionName)
{
    const QString section = sectionName.trimmed();
    refresh();
    // An absent section causes no write. After a load error the call goes on, so that change()
    // throws instead of the erase passing silently.
    if (m_loadError.isEmpty() && !sectionExists(section))
        return;
    change([&] {
        QList<Line> kept;
        bool inSection = false;
        // Looping over the non-const list detaches it from the copy change() keeps, so moving
        // lines out leaves that copy whole for a rollback. Every section of the name goes,
        // together with its comment lines.
        for (Line& line : m_lines) {
            const ParsedLine parsed = parseLine(line.text);
            if (parsed.kind == LineKind::Section)
                inSection = sameStoreName(parsed.name, section);
            if (!inSection)
                kept.append(std::move(line));
        }
        while (!kept.isEmpty() && kept.last().text.trimmed().isEmpty())
            kept.removeLast(); // the blank line that stood before a last section
        m_lines = std::move(kept);
    });
}

void IniFile::deleteKey(const QString& sectionName, const QString& keyName)
{
    const QString section = sectionName.trimmed();
    const QString key = keyName.trimmed();
    refresh();
    if (m_loadError.isEmpty() && !valueExists(section, key))
        return;
    change([&] {
        // Removes repeated entries too, otherwise the next one would surface as the key's value.
        // The search starts over because removal shifts the indexes.
        for (int index = findKeyLine(section, key); index >= 0; index = findKeyLine(section, key))
            m_lines.removeAt(index);
    });
}

void IniFile::updateFile()
{
    // The flag is cleared by a successful store(), so a call after a failed write tries again.
    if (m_mode != Mode::InMemory || !m_dirty)
        return;
    // Checked again because the file may have been opened as a database since the edit was made in
    // memory.
    refuseLiveDatabaseTarget(m_fileName);
    if (!m_loadError.isEmpty())
        throw Error(m_loadError);
    store();
}

} // namespace vcrm
