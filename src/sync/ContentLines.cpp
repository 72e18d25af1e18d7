/*
 * Splits vCard-like text into logical lines and edits it without rewriting the rest. Removals are
 * only marks and new text is kept beside the line it precedes, so line numbers and ranges stay
 * valid through any number of edits. text() then puts everything together, and without edits it
 * returns the input byte for byte.
 */
#include "sync/ContentLines.h"

namespace vcrm {

ContentLines::ContentLines(const QByteArray& text)
{
    qsizetype pos = 0;
    int crlf = 0, bare = 0;
    while (pos < text.size()) {
        const qsizetype nl = text.indexOf('\n', pos);
        if (nl < 0) {
            m_tail = text.mid(pos);
            break;
        }
        const QByteArray physical = text.mid(pos, nl + 1 - pos);
        (nl > 0 && text.at(nl - 1) == '\r' ? crlf : bare) += 1;
        // A line starting with a space or tab continues the one before it. Its raw bytes are
        // appended, so the folding survives in the output.
        const bool continuation = !physical.isEmpty() && (physical.at(0) == ' ' || physical.at(0) == '\t');
        if (continuation && !m_lines.isEmpty())
            m_lines.last().raw += physical;
        else
            m_lines.append({physical, {}, false});
        pos = nl + 1;
    }
    if (!m_tail.isEmpty() && !m_tail.trimmed().isEmpty()) { // a last line without its ending
        if (!m_tail.isEmpty() && (m_tail.at(0) == ' ' || m_tail.at(0) == '\t') && !m_lines.isEmpty())
            m_lines.last().raw += m_tail;
        else
            m_lines.append({m_tail, {}, false});
        m_tail.clear();
    }
    // Decides the line ending of inserted text; a tie, or no line ending at all, counts as CRLF.
    m_bareNewlines = bare > crlf;
}

// Works on a copy: "NOTE:ab\r\n cd\r\n" gives "NOTE:abcd". The CRLF forms are replaced first, or a
// stray "\r" would remain.
QByteArray ContentLines::unfolded(int line) const
{
    QByteArray s = m_lines.at(line).raw;
    s.replace("\r\n ", "").replace("\r\n\t", "").replace("\n ", "").replace("\n\t", "");
    while (s.endsWith('\n') || s.endsWith('\r'))
        s.chop(1);
    return s;
}

// Drops parameters and a group prefix: "item1.tel;TYPE=work:5" gives "TEL".
QByteArray ContentLines::name(int line) const
{
    const QByteArray s = unfolded(line);
    qsizetype end = 0;
    while (end < s.size() && s.at(end) != ';' && s.at(end) != ':')
        ++end;
    QByteArray n = s.left(end).trimmed().toUpper();
    if (const qsizetype dot = n.indexOf('.'); dot >= 0)
        n = n.mid(dot + 1);
    return n;
}

QByteArray ContentLines::componentName(int line) const
{
    const QByteArray n = name(line);
    if (n != "BEGIN" && n != "END")
        return {};
    const QByteArray s = unfolded(line);
    return s.mid(s.indexOf(':') + 1).trimmed().toUpper();
}

QList<ContentLines::Range> ContentLines::children(const Range& parent, const QByteArray& component) const
{
    QList<Range> found;
    const int from = parent.valid() ? parent.begin + 1 : 0;
    const int to = parent.valid() ? parent.end : size();
    int depth = 0;
    int open = -1;
    for (int i = from; i < to; ++i) {
        const QByteArray n = name(i);
        if (n == "BEGIN") {
            if (depth == 0 && componentName(i) == component)
                open = i;
            ++depth;
        } else if (n == "END") {
            if (--depth < 0)
                break; // unbalanced: stop rather than guess
            if (depth == 0 && open >= 0) {
                found.append({open, i});
                open = -1;
            }
        }
    }
    return found;
}

// Skips nested components and lines already removed.
QList<int> ContentLines::properties(const Range& component, const QByteArray& property) const
{
    QList<int> found;
    if (!component.valid())
        return found;
    int depth = 0;
    for (int i = component.begin + 1; i < component.end; ++i) {
        const QByteArray n = name(i);
        if (n == "BEGIN")
            ++depth;
        else if (n == "END")
            --depth;
        else if (depth == 0 && n == property && !m_lines.at(i).removed)
            found.append(i);
    }
    return found;
}

// New properties must stand before the first nested component, or before END if there is none.
int ContentLines::propertyEnd(const Range& component) const
{
    for (int i = component.begin + 1; i < component.end; ++i)
        if (name(i) == "BEGIN")
            return i;
    return component.end;
}

void ContentLines::remove(int line)
{
    m_lines[line].removed = true;
}

void ContentLines::removeRange(const Range& range)
{
    for (int i = range.begin; i <= range.end; ++i)
        m_lines[i].removed = true;
}

// Expects CRLF endings in text. Several inserts at one line keep their call order.
void ContentLines::insertBefore(int line, const QByteArray& text)
{
    QByteArray t = text;
    if (m_bareNewlines)
        t.replace("\r\n", "\n");
    m_lines[line].before += t;
}

// New text takes the place of the first old line. That works although the line is removed, because
// text() still writes what stands before it.
void ContentLines::replace(const Range& component, const QByteArray& property, const QByteArray& text)
{
    const QList<int> old = properties(component, property);
    for (int i : old)
        remove(i);
    if (!text.isEmpty())
        insertBefore(old.isEmpty() ? propertyEnd(component) : old.first(), text);
}

QByteArray ContentLines::text() const
{
    QByteArray out;
    for (const Line& l : m_lines) {
        out += l.before;
        if (!l.removed)
            out += l.raw;
    }
    return out + m_tail;
}

} // namespace vcrm
