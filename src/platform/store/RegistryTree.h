#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace vcrm {

// A value of the per-user settings tree, typed as the registry types it:
// strings, 32-bit integers (Booleans are integers 0/1) and binary data.
// Floats and date-times are binary data of 8 bytes, as the platform stores
// them; Float only remembers that they are written as a number in the file.
struct RegistryValue
{
    enum class Type { String, Integer, Binary, Float };

    Type type = Type::String;
    QString text = {};     // String
    qint32 integer = 0;    // Integer
    QByteArray bytes = {}; // Binary
    double number = 0;     // Float

    static RegistryValue fromString(const QString& value);
    static RegistryValue fromInteger(qint32 value);
    static RegistryValue fromBinary(const QByteArray& value);
    static RegistryValue fromFloat(double value);

    bool isBinary() const { return type == Type::Binary || type == Type::Float; }
    // The data of a binary value (a float as its 8 bytes).
    QByteArray binaryData() const;
    // A float, or binary data of exactly 8 bytes read as one.
    std::optional<double> asFloat() const;
};

// One key of the tree: its subkeys and its values. Names compare without
// regard to case and keep the spelling of their first creation.
struct RegistryNode
{
    QString name;
    std::map<QString, std::unique_ptr<RegistryNode>> subKeys; // by case-folded name
    QList<std::pair<QString, RegistryValue>> values;          // in creation order

    RegistryNode* subKey(const QString& name) const;
    RegistryNode* subKeyFolded(const QString& foldedName) const; // by a name case-folded already
    const RegistryValue* value(const QString& name) const;
    void setValue(const QString& name, const RegistryValue& value);
    bool removeValue(const QString& name);
    QStringList subKeyNames() const; // ordered by name, as the registry lists them
    QStringList valueNames() const;  // in creation order
};

// The whole per-user key tree and its text form: an INI-like UTF-8 file with
// one section per key, named by its full path ("[\Software\Vantorell\Q&R]"),
// and lines "name=type:data" (str text, int integer, bin hex bytes, float
// number). '%' followed by two hex digits stands for a character that would
// break the line structure (%25 is '%').
class RegistryTree
{
public:
    RegistryTree();
    ~RegistryTree();
    RegistryTree(RegistryTree&&) noexcept;
    RegistryTree& operator=(RegistryTree&&) noexcept;

    // A copy of the whole tree.
    RegistryTree clone() const;

    // Splits a key path on backslashes; leading, trailing and doubled ones
    // are dropped.
    static QStringList splitPath(const QString& path);

    RegistryNode& root() { return *m_root; }
    const RegistryNode& root() const { return *m_root; }
    RegistryNode* find(const QStringList& path) const;
    // find() for a path whose names are case-folded already (foldPath): a
    // key read value after value folds its path once, not at every read
    RegistryNode* findFolded(const QStringList& foldedPath) const;
    static QStringList foldPath(const QStringList& path);
    RegistryNode& create(const QStringList& path);
    // Removes the key with its subkeys; false when it does not exist or is
    // the root.
    bool remove(const QStringList& path);
    // The path as the keys spell it (the given spelling where a key is missing).
    QStringList displayPath(const QStringList& path) const;

    QByteArray toText() const;
    // The tree of a file's text; nullopt and the reason (with the line
    // number) when the text is damaged.
    static std::optional<RegistryTree> fromText(const QByteArray& text, QString* why);

private:
    std::unique_ptr<RegistryNode> m_root;
};

} // namespace vcrm
