/*
 * Exposes a QStringList to scripts through Qt's meta-object system, as properties backed by
 * getters and setters and as Q_INVOKABLE methods. The settings shape later calls: the delimiter
 * pair is read when DelimitedText is read or written, the duplicates rule when an item is added to
 * a sorted list. Switching Sorted on, or setting CaseSensitive on a sorted list, reorders the
 * items at once.
 */
#pragma once

#include <QObject>
#include <QStringList>
#include <QVariant>

namespace vcrm::script {

// The string list scripts create with TStringList.Create: lines, the
// comma- and delimiter-separated forms (CommaText is never strict), name=value pairs and an optional
// sorted order with a rule for duplicates. Indexes are 0-based; a bad index
// raises EStringListError.
class ScriptStringList : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Count READ count)
    Q_PROPERTY(QString Text READ text WRITE setText)
    Q_PROPERTY(QString CommaText READ commaText WRITE setCommaText)
    Q_PROPERTY(QString DelimitedText READ delimitedText WRITE setDelimitedText)
    Q_PROPERTY(QString Delimiter READ delimiter WRITE setDelimiter)
    Q_PROPERTY(bool StrictDelimiter READ strictDelimiter WRITE setStrictDelimiter)
    Q_PROPERTY(bool Sorted READ sorted WRITE setSorted)
    Q_PROPERTY(bool CaseSensitive READ caseSensitive WRITE setCaseSensitive)
    Q_PROPERTY(int Duplicates READ duplicates WRITE setDuplicates)

public:
    // What Add does with an equal item in a sorted list: dupIgnore returns the position of the one
    // present, dupAccept inserts another, dupError raises.
    enum DuplicatesRule { dupIgnore, dupAccept, dupError };
    Q_ENUM(DuplicatesRule)

    explicit ScriptStringList(QObject* parent = nullptr);

    int count() const { return int(m_items.size()); }
    QString text() const;
    void setText(const QString& text);
    QString commaText() const;
    void setCommaText(const QString& text);
    QString delimitedText() const;
    void setDelimitedText(const QString& text);
    QString delimiter() const { return QString(m_delimiter); }
    // Keeps only the first character of d; the items stay as they are.
    void setDelimiter(const QString& d);
    // Only the delimiter separates DelimitedText items: blanks belong to them.
    bool strictDelimiter() const { return m_strictDelimiter; }
    void setStrictDelimiter(bool on) { m_strictDelimiter = on; }
    bool sorted() const { return m_sorted; }
    void setSorted(bool sorted);
    bool caseSensitive() const { return m_caseSensitive; }
    void setCaseSensitive(bool on);
    int duplicates() const { return m_duplicates; }
    // Stored unchecked: a number that is neither dupIgnore nor dupError acts as dupAccept. Items
    // already in the list are not looked at again.
    void setDuplicates(int rule) { m_duplicates = rule; }

    Q_INVOKABLE int Add(const QString& s);
    // In a sorted list the string goes where the order puts it, not to the end.
    Q_INVOKABLE int Append(const QString& s) { return Add(s); }
    Q_INVOKABLE void Insert(int index, const QString& s);
    Q_INVOKABLE void Delete(int index);
    // Removes the items only; the order, case, delimiter and duplicates settings stay.
    Q_INVOKABLE void Clear() { m_items.clear(); }
    Q_INVOKABLE int IndexOf(const QString& s) const;
    Q_INVOKABLE QString Strings(int index) const;
    Q_INVOKABLE void setStrings(int index, const QString& s);
    Q_INVOKABLE void Exchange(int a, int b);
    Q_INVOKABLE void Sort();
    Q_INVOKABLE int IndexOfName(const QString& name) const;
    Q_INVOKABLE QString Names(int index) const;
    Q_INVOKABLE QString Values(const QString& name) const;
    Q_INVOKABLE void setValues(const QString& name, const QString& value);
    Q_INVOKABLE QString ValueFromIndex(int index) const;
    Q_INVOKABLE void AddStrings(QObject* other);
    Q_INVOKABLE void Assign(QObject* other);

    // A reference to the live list, not a snapshot: take a copy before changing this object while
    // looping over it.
    const QStringList& items() const { return m_items; }

private:
    int compareStrings(const QString& a, const QString& b) const;
    void checkIndex(int index) const;
    // Where s belongs in the sorted list; *found when an equal item is there.
    int findSorted(const QString& s, bool* found) const;
    QString joined(QChar delimiter, bool strict) const;
    void split(const QString& text, QChar delimiter, bool strict);

    // Must be ordered by compareStrings while m_sorted is true, or findSorted gives wrong
    // positions.
    QStringList m_items;
    QChar m_delimiter = QLatin1Char(',');
    bool m_strictDelimiter = false;
    bool m_sorted = false;
    bool m_caseSensitive = false;
    int m_duplicates = dupIgnore;
};

} // namespace vcrm::script
