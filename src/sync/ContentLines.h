#pragma once

#include <QByteArray>
#include <QList>

namespace vcrm {

// iCalendar or vCard text as content lines, edited in place. A line nobody
// touches keeps its bytes (folding, parameter order, case, line ending), so
// what other people's programs wrote survives our writes unchanged.
class ContentLines
{
public:
    // A component: the line indexes of its BEGIN and END; invalid when begin < 0.
    struct Range
    {
        int begin = -1;
        int end = -1;
        bool valid() const { return begin >= 0 && end > begin; }
    };

    explicit ContentLines(const QByteArray& text);

    int size() const { return int(m_lines.size()); }
    // The line without folding and line ending.
    QByteArray unfolded(int line) const;
    // The property name in upper case, without a vCard group ("item1.").
    QByteArray name(int line) const;
    // For BEGIN/END lines: the component name in upper case; empty otherwise.
    QByteArray componentName(int line) const;

    // The components named so directly inside `parent` (invalid parent: the outermost level), in order.
    QList<Range> children(const Range& parent, const QByteArray& component) const;
    // The component's own lines with that property name (not those of the components inside it).
    QList<int> properties(const Range& component, const QByteArray& property) const;

    // Where a new property of the component goes: before its first inner component, else before its END.
    int propertyEnd(const Range& component) const;

    void remove(int line);
    void removeRange(const Range& range);
    // Whole content lines, "\r\n"-terminated; written in the text's own line ending.
    void insertBefore(int line, const QByteArray& text);
    // Every own line of the property taken out; `text` (may be empty) put where the first was, else at propertyEnd.
    void replace(const Range& component, const QByteArray& property, const QByteArray& text);

    QByteArray text() const;

private:
    struct Line
    {
        QByteArray raw; // with folding and line ending
        QByteArray before; // lines inserted in front of it
        bool removed = false;
    };
    QList<Line> m_lines;
    QByteArray m_tail; // text after the last line ending (normally none)
    bool m_bareNewlines = false;
};

} // namespace vcrm
