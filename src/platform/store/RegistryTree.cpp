/*
 * Holds settings as nested nodes and converts them to the text of the settings file and back. A
 * node finds its subkeys by case-folded name and keeps their first spelling, while its values stay
 * in a list in the order they were made. toText() walks the nodes and writes a line per value;
 * fromText() builds a tree line by line through create() and setValue(), the calls that also serve
 * changes in memory. A single unreadable line makes fromText() reject the whole text.
 */
#include "platform/store/RegistryTree.h"

#include "platform/store/FileIo.h"

#include <QLocale>
#include <QtEndian>


namespace vcrm {

namespace {

QString folded(const QString& name)
{
    return name.toCaseFolded();
}

// Characters that would break a line of the file: '%' itself, line breaks and
// other control characters, and in names the separators of the line.
QString encoded(const QString& text, bool isName)
{
    // A name ends at the first '=', paths are split at backslashes, and '[' or ';' opens another
    // kind of line, so names escape these: a=b becomes a%3Db. The escaped characters all lie below
    // 0x80, so two hex digits are enough.
    static const QString nameSpecials = QStringLiteral("=[]\\;");
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u == '%' || u < 0x20 || u == 0x7F || (isName && nameSpecials.contains(c)))
            out += QStringLiteral("%%1").arg(u, 2, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

std::optional<QByteArray> fromHex(const QString& text)
{
    // QByteArray::fromHex() skips characters that are not hex digits, so bad input has to be found
    // here first. An empty text gives empty bytes.
    if (text.size() % 2 != 0)
        return std::nullopt;
    static const QString digits = QStringLiteral("0123456789abcdefABCDEF");
    for (const QChar c : text) {
        if (!digits.contains(c))
            return std::nullopt;
    }
    return QByteArray::fromHex(text.toLatin1());
}

std::optional<QString> decoded(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('%')) {
            out += text[i];
            continue;
        }
        const std::optional<QByteArray> code = fromHex(text.mid(i + 1, 2));
        // In a%3Db the '%' is at 1, 3D gives '=' and i moves on to 3. A '%' at the very end gives
        // a code that is set but empty, so the length is tested too before at(0) is used.
        if (i + 2 >= text.size() || !code)
            return std::nullopt;
        out += QChar(static_cast<uchar>(code->at(0)));
        i += 2;
    }
    return out;
}

QString valueLine(const QString& name, const RegistryValue& value)
{
    QString data;
    switch (value.type) {
    case RegistryValue::Type::String: data = QStringLiteral("str:") + encoded(value.text, false); break;
    case RegistryValue::Type::Integer: data = QStringLiteral("int:") + QString::number(value.integer); break;
    case RegistryValue::Type::Binary: data = QStringLiteral("bin:") + QString::fromLatin1(value.bytes.toHex()); break;
    // Written in the shortest form that reads back as the same double, so 0.1 is stored as 0.1 and
    // loses nothing.
    case RegistryValue::Type::Float:
        data = QStringLiteral("float:") + QString::number(value.number, 'g', QLocale::FloatingPointShortest);
        break;
    }
    return encoded(name, true) + QLatin1Char('=') + data;
}

std::optional<RegistryValue> parseValue(const QString& typeAndData)
{
    // Only the first colon divides, so str:a:b is the text a:b. An unknown type, or an integer
    // outside the range of int, gives nullopt.
    const qsizetype colon = typeAndData.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return std::nullopt;
    const QString type = typeAndData.left(colon);
    const QString data = typeAndData.mid(colon + 1);
    bool ok = false;
    if (type == QLatin1String("str")) {
        const std::optional<QString> text = decoded(data);
        return text ? std::optional(RegistryValue::fromString(*text)) : std::nullopt;
    }
    if (type == QLatin1String("int")) {
        const int number = data.toInt(&ok);
        return ok ? std::optional(RegistryValue::fromInteger(number)) : std::nullopt;
    }
    if (type == QLatin1String("bin")) {
        const std::optional<QByteArray> bytes = fromHex(data);
        return bytes ? std::optional(RegistryValue::fromBinary(*bytes)) : std::nullopt;
    }
    if (type == QLatin1String("float")) {
        // The C locale keeps the decimal point independent of the user's language, matching what
        // QString::number() writes.
        const double number = QLocale::c().toDouble(data, &ok);
        return ok ? std::optional(RegistryValue::fromFloat(number)) : std::nullopt;
    }
    return std::nullopt;
}

// path is already encoded, and empty for the root, whose line reads [\]. With a value only in
// Software\A, just [\Software\A] is written, and create() makes Software again on reading. Once A
// is removed, Software has nothing below it and gets a line of its own.
void writeNode(const RegistryNode& node, const QString& path, QString& out)
{
    // A key shows in the file when it holds values or has nothing below it;
    // the keys above others follow from the paths of those.
    if (!node.values.isEmpty() || (node.subKeys.empty() && !path.isEmpty())) {
        out += QLatin1Char('[') + (path.isEmpty() ? QStringLiteral("\\") : path) + QStringLiteral("]\n");
        for (const auto& [name, value] : node.values)
            out += valueLine(name, value) + QLatin1Char('\n');
        out += QLatin1Char('\n');
    }
    for (const auto& [key, child] : node.subKeys)
        writeNode(*child, path + QLatin1Char('\\') + encoded(child->name, true), out);
}

} // namespace

RegistryValue RegistryValue::fromString(const QString& value)
{
    return {.type = Type::String, .text = value};
}

RegistryValue RegistryValue::fromInteger(qint32 value)
{
    return {.type = Type::Integer, .integer = value};
}

RegistryValue RegistryValue::fromBinary(const QByteArray& value)
{
    return {.type = Type::Binary, .bytes = value};
}

RegistryValue RegistryValue::fromFloat(double value)
{
    return {.type = Type::Float, .number = value};
}

QByteArray RegistryValue::binaryData() const
{
    if (type == Type::Binary)
        return bytes;
    if (type != Type::Float)
        return {};
    // Little-endian on any machine, the form asFloat() reads back: 1.0 gives 00 00 00 00 00 00 F0
    // 3F.
    QByteArray data(sizeof(double), Qt::Uninitialized);
    qToLittleEndian(number, data.data());
    return data;
}

std::optional<double> RegistryValue::asFloat() const
{
    if (type == Type::Float)
        return number;
    if (type == Type::Binary && bytes.size() == sizeof(double))
        return qFromLittleEndian<double>(bytes.constData());
    return std::nullopt;
}

RegistryNode* RegistryNode::subKey(const QString& name) const
{
    return subKeyFolded(folded(name));
}

RegistryNode* RegistryNode::subKeyFolded(const QString& foldedName) const
{
    const auto found = subKeys.find(foldedName);
    return found == subKeys.end() ? nullptr : found->second.get();
}

const RegistryValue* RegistryNode::value(const QString& name) const
{
    for (const auto& [stored, value] : values) {
        if (sameStoreName(stored, name))
            return &value;
    }
    return nullptr;
}

void RegistryNode::setValue(const QString& name, const RegistryValue& value)
{
    // An existing value is replaced in its place, so storing the same data again leaves toText()
    // unchanged, and Registry::flush() can then skip the write.
    for (auto& [stored, current] : values) {
        if (sameStoreName(stored, name)) {
            current = value; // the name keeps its first spelling
            return;
        }
    }
    values.append({name, value});
}

bool RegistryNode::removeValue(const QString& name)
{
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (sameStoreName(values[i].first, name)) {
            values.removeAt(i);
            return true;
        }
    }
    return false;
}

QStringList RegistryNode::subKeyNames() const
{
    QStringList names;
    for (const auto& [key, child] : subKeys)
        names.append(child->name);
    return names;
}

QStringList RegistryNode::valueNames() const
{
    QStringList names;
    for (const auto& [name, value] : values)
        names.append(name);
    return names;
}

RegistryTree::RegistryTree()
    : m_root(std::make_unique<RegistryNode>())
{
}

RegistryTree::~RegistryTree() = default;
// A moved-from tree has a null m_root, which find() and create() would dereference; it may only be
// assigned to or destroyed.
RegistryTree::RegistryTree(RegistryTree&&) noexcept = default;
RegistryTree& RegistryTree::operator=(RegistryTree&&) noexcept = default;

namespace {

std::unique_ptr<RegistryNode> copyNode(const RegistryNode& node)
{
    auto copy = std::make_unique<RegistryNode>();
    copy->name = node.name;
    copy->values = node.values;
    for (const auto& [key, sub] : node.subKeys)
        copy->subKeys.emplace_hint(copy->subKeys.end(), key, copyNode(*sub));
    return copy;
}

} // namespace

RegistryTree RegistryTree::clone() const
{
    RegistryTree copy;
    copy.m_root = copyNode(*m_root);
    return copy;
}

QStringList RegistryTree::splitPath(const QString& path)
{
    // A lone backslash gives an empty list, which find() and create() take as the root.
    return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

RegistryNode* RegistryTree::find(const QStringList& path) const
{
    RegistryNode* node = m_root.get();
    for (const QString& name : path) {
        node = node->subKey(name);
        if (!node)
            return nullptr;
    }
    return node;
}

RegistryNode* RegistryTree::findFolded(const QStringList& foldedPath) const
{
    RegistryNode* node = m_root.get();
    for (const QString& key : foldedPath) {
        node = node->subKeyFolded(key);
        if (!node)
            return nullptr;
    }
    return node;
}

QStringList RegistryTree::foldPath(const QStringList& path)
{
    QStringList keys;
    keys.reserve(path.size());
    for (const QString& name : path)
        keys.append(folded(name));
    return keys;
}

RegistryNode& RegistryTree::create(const QStringList& path)
{
    RegistryNode* node = m_root.get();
    for (const QString& name : path) {
        // operator[] puts in a null pointer for a missing name, filled at once below. Nodes are
        // allocated one by one, so the returned reference stays good while other keys are added.
        std::unique_ptr<RegistryNode>& child = node->subKeys[folded(name)];
        if (!child) {
            child = std::make_unique<RegistryNode>();
            child->name = name;
        }
        node = child.get();
    }
    return *node;
}

bool RegistryTree::remove(const QStringList& path)
{
    if (path.isEmpty())
        return false;
    // Erasing frees the node with all below it, so pointers into that part are dead afterwards. A
    // path of one name has the root as its parent.
    RegistryNode* parent = find(path.mid(0, path.size() - 1));
    return parent && parent->subKeys.erase(folded(path.last())) > 0;
}

QStringList RegistryTree::displayPath(const QStringList& path) const
{
    QStringList names;
    const RegistryNode* node = m_root.get();
    for (const QString& name : path) {
        node = node ? node->subKey(name) : nullptr;
        names.append(node ? node->name : name);
    }
    return names;
}

// Registry::flush() compares these bytes with the file, so the same tree has to give the same
// text, heading included. Other comment lines in a file are not kept in the tree and are gone
// after the next replacement.
QByteArray RegistryTree::toText() const
{
    QString out = QStringLiteral(
        "; Per-user settings of Vantorell CRM, written by the program.\n"
        "; [key path], then name=type:data with the types str, int, bin (hex) and float.\n\n");
    writeNode(*m_root, QString(), out);
    return out.toUtf8();
}

// why is set only when the text is rejected, and must not be null. Lines are counted from 1, blank
// and comment lines included, so the number matches a text editor's.
std::optional<RegistryTree> RegistryTree::fromText(const QByteArray& text, QString* why)
{
    RegistryTree tree;
    RegistryNode* current = nullptr;
    const TextLines lines = TextLines::split(text);
    int lineNumber = 0;
    const auto damaged = [&](const char* what) {
        *why = QStringLiteral("line %1: %2").arg(lineNumber).arg(QLatin1String(what));
        return std::nullopt;
    };
    for (const QByteArray& raw : lines.lines) {
        ++lineNumber;
        const std::optional<QString> line = decodeUtf8Line(raw);
        if (!line)
            return damaged("not UTF-8 text");
        if (line->trimmed().isEmpty() || line->startsWith(QLatin1Char(';')))
            continue;
        if (line->startsWith(QLatin1Char('['))) {
            if (!line->endsWith(QLatin1Char(']')) || line->size() < 3 || line->at(1) != QLatin1Char('\\'))
                return damaged("a key must read [\\path]");
            QStringList path;
            // Split first and decoded after, so %5C inside a name becomes a backslash of that name
            // and does not divide the path.
            for (const QString& part : splitPath(line->mid(1, line->size() - 2))) {
                const std::optional<QString> name = decoded(part);
                if (!name || name->isEmpty())
                    return damaged("a key name is not readable");
                path.append(*name);
            }
            // A key that appears twice gives the same node, so its values are joined; for a value
            // named twice the later line wins in setValue().
            current = &tree.create(path);
            continue;
        }
        // The line a%3Db=str:x=y is cut after a%3Db, giving the name a=b and the text x=y.
        const qsizetype eq = line->indexOf(QLatin1Char('='));
        if (eq < 0)
            return damaged("a value must read name=type:data");
        if (!current)
            return damaged("a value comes before any key");
        const std::optional<QString> name = decoded(line->left(eq));
        const std::optional<RegistryValue> value = parseValue(line->mid(eq + 1));
        if (!name || !value)
            return damaged("a value is not readable");
        current->setValue(*name, *value);
    }
    return tree;
}

} // namespace vcrm
