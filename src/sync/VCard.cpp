/*
 * Turns vCard bytes into cards and cards back into bytes. Reading joins folded lines, splits a
 * line into group, name, parameters and raw value, and gathers the properties between BEGIN and
 * END; a fault throws away the cards already read and leaves only an error. The value stays
 * escaped inside the property, and the text and component methods escape or unescape it on the way
 * in and out. Writing encodes the parameters again, puts the raw value after the colon and folds
 * the UTF-8 bytes.
 */
#include "sync/VCard.h"

namespace vcrm {

namespace {

// A card sent by a server is a few kilobytes; photos make some larger. More
// than this is refused rather than held in memory.
constexpr qsizetype kMaxInput = 8 * 1024 * 1024;
// Counted for one card, not for the whole input; BEGIN, VERSION and END are not kept as properties
// and do not count.
constexpr qsizetype kMaxProperties = 5000;
constexpr qsizetype kFoldOctets = 75;

// Spelled out as ASCII ranges: QChar::isLetterOrNumber would also let through letters and digits
// of other scripts.
bool isNameChar(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_';
}

// An empty name fails, which is how parseLine refuses lines such as ":x" (no name) and ".TEL:1"
// (no group before the dot).
bool isValidName(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (!isNameChar(c))
            return false;
    return true;
}

// Lines joined where the next one starts with a space or tab. Done on bytes:
// a writer may fold in the middle of a UTF-8 sequence.
QList<QByteArray> unfoldLines(const QByteArray& data)
{
    QList<QByteArray> lines;
    qsizetype i = 0;
    const qsizetype n = data.size();
    while (i < n) {
        qsizetype end = i;
        while (end < n && data[end] != '\r' && data[end] != '\n')
            ++end;
        const QByteArray line = data.mid(i, end - i);
        // CR and LF are skipped one after the other, so CRLF, a lone CR and a lone LF each end one
        // line, and CRLF leaves no empty line behind.
        if (end < n && data[end] == '\r')
            ++end;
        if (end < n && data[end] == '\n')
            ++end;
        // Only the first space or tab is the fold mark; "NOTE:ab" followed by a line of two spaces
        // and "cd" gives "NOTE:ab cd". The very first line has nothing to join and is kept as it
        // stands.
        if (!lines.isEmpty() && !line.isEmpty() && (line[0] == ' ' || line[0] == '\t'))
            lines.last().append(line.mid(1));
        else
            lines.append(line);
        i = end;
    }
    return lines;
}

// RFC 6868: ^n newline, ^' double quote, ^^ caret.
QString decodeCaret(const QString& s)
{
    if (!s.contains(u'^'))
        return s;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        // A caret before another character, or at the very end, stays as it is. Skipping the
        // second character matters: "^^n" must give a caret and an n, not a line break.
        if (s[i] == u'^' && i + 1 < s.size()) {
            const QChar c = s[i + 1];
            if (c == u'n' || c == u'N') { out += u'\n'; ++i; continue; }
            if (c == u'\'') { out += u'"'; ++i; continue; }
            if (c == u'^') { out += u'^'; ++i; continue; }
        }
        out += s[i];
    }
    return out;
}

// Splits at sep outside double quotes.
QStringList splitOutsideQuotes(const QString& s, QChar sep)
{
    QStringList parts;
    QString cur;
    bool quoted = false;
    for (QChar c : s) {
        // The quotes stay in the parts; parseLine takes them off with unquote after the split.
        if (c == u'"')
            quoted = !quoted;
        if (c == sep && !quoted) {
            parts.append(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    // Added even when empty, so the result has at least one entry and parseLine may call first()
    // on it.
    parts.append(cur);
    return parts;
}

// Takes off only a pair around the whole value; the size check keeps a single quote character from
// counting as both ends.
QString unquote(const QString& s)
{
    if (s.size() >= 2 && s.startsWith(u'"') && s.endsWith(u'"'))
        return s.mid(1, s.size() - 2);
    return s;
}

// On failure prop may be half filled, so the caller must drop it. The line
// "item1.tel;type=work,voice:+1" gives group "item1", name "TEL", a TYPE parameter with "work" and
// "voice", and the value "+1".
bool parseLine(const QString& line, VCardProperty& prop, QString& error)
{
    // the value starts at the first ':' outside quotes
    qsizetype colon = -1;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == u'"')
            quoted = !quoted;
        else if (line[i] == u':' && !quoted) {
            colon = i;
            break;
        }
    }
    // A quote left open hides the colons after it, so such a line is refused here too.
    if (colon < 0) {
        error = QStringLiteral("a line without a value");
        return false;
    }
    prop.value = line.mid(colon + 1);
    const QStringList head = splitOutsideQuotes(line.left(colon), u';');
    QString name = head.first();
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0) {
        prop.group = name.left(dot);
        name = name.mid(dot + 1);
        if (!isValidName(prop.group)) {
            error = QStringLiteral("a bad group name");
            return false;
        }
    }
    if (!isValidName(name)) {
        error = QStringLiteral("a bad property name");
        return false;
    }
    prop.name = name.toUpper();
    for (qsizetype i = 1; i < head.size(); ++i) {
        const QString& p = head[i];
        // A doubled or trailing ';' leaves an empty piece, which is passed over.
        if (p.isEmpty())
            continue;
        const qsizetype eq = p.indexOf(u'=');
        if (eq < 0) { // a bare 3.0-era type: TEL;WORK;VOICE
            prop.params.append({QStringLiteral("TYPE"), {p.toUpper()}});
            continue;
        }
        const QString pname = p.left(eq).toUpper();
        if (!isValidName(pname)) {
            error = QStringLiteral("a bad parameter name");
            return false;
        }
        // Quotes come off before the carets are decoded; the other way round, a quote made from ^'
        // could be mistaken for an enclosing one.
        QStringList values;
        for (const QString& v : splitOutsideQuotes(p.mid(eq + 1), u','))
            values.append(decodeCaret(unquote(v)));
        prop.params.append({pname, values});
    }
    return true;
}

// A bare quote or line break would upset the quoting or end the line. Version 4.0 gets the caret
// escapes that decodeCaret reads; 3.0 gets an apostrophe and a space instead, which loses the
// original character.
QString encodeParamValue(const QString& v, bool v4)
{
    QString out;
    for (QChar c : v) {
        if (c == u'"')
            out += v4 ? QStringLiteral("^'") : QStringLiteral("'");
        else if (c == u'\n')
            out += v4 ? QStringLiteral("^n") : QStringLiteral(" ");
        else if (c == u'\r')
            continue;
        else if (c == u'^' && v4)
            out += QStringLiteral("^^");
        else
            out += c;
    }
    // Without quotes the reader would cut the value here: a single value "work,voice" would come
    // back as two.
    if (out.contains(u':') || out.contains(u';') || out.contains(u','))
        out = u'"' + out + u'"';
    return out;
}

// Folds at 75 octets without cutting a UTF-8 sequence.
void appendFolded(QByteArray& out, const QByteArray& line)
{
    qsizetype start = 0;
    qsizetype limit = kFoldOctets;
    while (line.size() - start > limit) {
        // line[cut] is the first byte of the next piece and exists because more than limit bytes
        // remain. A byte of the form 10xxxxxx lies inside a UTF-8 sequence, so the cut moves back
        // to where the character begins. The bytes come from toUtf8, so that is three steps at
        // most and start still moves forward.
        qsizetype cut = start + limit;
        while (cut > start && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
            --cut;
        out.append(line.mid(start, cut - start));
        out.append("\r\n ");
        start = cut;
        limit = kFoldOctets - 1; // the leading space counts
    }
    // A line of 160 ASCII bytes comes out in pieces of 75, 74 and 11; one of exactly 75 is not
    // folded.
    out.append(line.mid(start));
    out.append("\r\n");
}

} // namespace

// Any style of line break becomes a single \n escape: the CR of a CRLF is skipped and its LF
// writes the escape, while a lone CR writes its own.
QString EscapeVCardText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\\') out += QStringLiteral("\\\\");
        else if (c == u',') out += QStringLiteral("\\,");
        else if (c == u';') out += QStringLiteral("\\;");
        else if (c == u'\r') {
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                continue;
            out += QStringLiteral("\\n");
        } else if (c == u'\n') out += QStringLiteral("\\n");
        else out += c;
    }
    return out;
}

// Takes a backslash together with the character after it, so an escaped backslash followed by an n
// does not turn into a line break. Other escaped characters stand for themselves, and a backslash
// at the very end is kept.
QString UnescapeVCardText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\' && i + 1 < text.size()) {
            const QChar c = text[++i];
            out += (c == u'n' || c == u'N') ? QChar(u'\n') : c;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Joins the values of all parameters with that name, because bare types such as TEL;WORK;VOICE are
// stored as separate TYPE entries.
QStringList VCardProperty::param(const QString& name) const
{
    QStringList values;
    for (const auto& p : params)
        if (p.first.compare(name, Qt::CaseInsensitive) == 0)
            values += p.second;
    return values;
}

bool VCardProperty::hasType(const QString& type) const
{
    for (const QString& v : param(QStringLiteral("TYPE")))
        for (const QString& t : v.split(u',')) // TYPE="work,voice" in one quoted value
            if (t.trimmed().compare(type, Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

QString VCardProperty::text() const
{
    return UnescapeVCardText(value);
}

// An escaped pair is copied whole, so its ';' does not split, and a part is unescaped only once it
// is complete. The value "a\;b;;c" gives "a;b", an empty part and "c"; empty parts are kept since
// fields such as N and ADR go by position.
QStringList VCardProperty::components() const
{
    QStringList parts;
    QString cur;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\' && i + 1 < value.size()) {
            cur += value[i];
            cur += value[++i];
        } else if (value[i] == u';') {
            parts.append(UnescapeVCardText(cur));
            cur.clear();
        } else {
            cur += value[i];
        }
    }
    parts.append(UnescapeVCardText(cur));
    return parts;
}

void VCardProperty::setText(const QString& text)
{
    value = EscapeVCardText(text);
}

// Escapes before joining, so that only the separators are bare ';' and components() splits at the
// same places.
void VCardProperty::setComponents(const QStringList& parts)
{
    QStringList escaped;
    for (const QString& p : parts)
        escaped.append(EscapeVCardText(p));
    value = escaped.join(u';');
}

// The pointer leads into properties and holds only until that list changes; null when there is no
// such property.
const VCardProperty* VCard::find(const QString& name) const
{
    for (const auto& p : properties)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

QList<const VCardProperty*> VCard::findAll(const QString& name) const
{
    QList<const VCardProperty*> all;
    for (const auto& p : properties)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            all.append(&p);
    return all;
}

QString VCard::text(const QString& name) const
{
    const VCardProperty* p = find(name);
    return p ? p->text() : QString();
}

void VCard::setText(const QString& name, const QString& text)
{
    if (text.isEmpty()) {
        removeAll(name);
        return;
    }
    for (auto& p : properties)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0) {
            // The group, the parameters and any later property of the same name stay as they were.
            p.setText(text);
            return;
        }
    add(name, text);
}

void VCard::removeAll(const QString& name)
{
    properties.removeIf([&](const VCardProperty& p) { return p.name.compare(name, Qt::CaseInsensitive) == 0; });
}

// The reference leads into properties, so it must not be kept across another change of that list.
VCardProperty& VCard::add(const QString& name, const QString& text, const QStringList& types)
{
    VCardProperty p;
    p.name = name.toUpper();
    p.setText(text);
    if (!types.isEmpty())
        p.params.append({QStringLiteral("TYPE"), types});
    properties.append(p);
    return properties.last();
}

VCardReadResult ReadVCards(const QByteArray& data)
{
    VCardReadResult result;
    if (data.size() > kMaxInput) {
        result.error = QStringLiteral("the address card is too large");
        return result;
    }
    // Holds a value only between BEGIN and END, which is how the loop knows whether a line is
    // inside a card.
    std::optional<VCard> current;
    int lineNo = 0;
    // lineNo is captured by reference, so the message names the line in hand. Lines are counted
    // after unfolding, blank ones included, so in a folded card the number is lower than an editor
    // would show.
    const auto fail = [&](const QString& why) {
        result.cards.clear();
        result.error = QStringLiteral("line %1: %2").arg(lineNo).arg(why);
        return result;
    };
    for (const QByteArray& raw : unfoldLines(data)) {
        ++lineNo;
        if (raw.trimmed().isEmpty())
            continue;
        VCardProperty prop;
        QString why;
        if (!parseLine(QString::fromUtf8(raw), prop, why))
            return fail(why);
        if (prop.name == u"BEGIN") {
            if (current)
                return fail(QStringLiteral("a card inside a card"));
            if (prop.value.trimmed().compare(u"VCARD", Qt::CaseInsensitive) != 0)
                return fail(QStringLiteral("not a vCard"));
            current.emplace();
            // A new VCard starts as 3.0; cleared, a card without a VERSION line is refused at its
            // END instead of passing as 3.0.
            current->version.clear();
            continue;
        }
        if (!current)
            return fail(QStringLiteral("a line outside a card"));
        if (prop.name == u"END") {
            if (current->version != u"3.0" && current->version != u"4.0")
                return fail(QStringLiteral("an unsupported vCard version"));
            result.cards.append(*current);
            current.reset();
        } else if (prop.name == u"VERSION") {
            // Kept out of properties because WriteVCard writes its own VERSION line; a second one
            // in the same card replaces the first.
            current->version = prop.value.trimmed();
        } else {
            if (current->properties.size() >= kMaxProperties)
                return fail(QStringLiteral("too many properties"));
            current->properties.append(prop);
        }
    }
    if (current)
        return fail(QStringLiteral("a card without its end"));
    return result;
}

QByteArray WriteVCard(const VCard& card)
{
    // Any version other than 4.0 is written as 3.0, and the parameters are encoded to match.
    const bool v4 = card.version == u"4.0";
    QByteArray out = "BEGIN:VCARD\r\nVERSION:" + (v4 ? QByteArray("4.0") : QByteArray("3.0")) + "\r\n";
    for (const VCardProperty& p : card.properties) {
        QString line;
        if (!p.group.isEmpty())
            line += p.group + u'.';
        line += p.name;
        for (const auto& [name, values] : p.params) {
            QStringList encoded;
            for (const QString& v : values)
                encoded.append(encodeParamValue(v, v4));
            line += u';' + name + u'=' + encoded.join(u',');
        }
        // a raw value never carries a line break: the reader unfolded it
        QString value = p.value;
        // CRLF is replaced first, or its two characters would give two escapes.
        value.replace(QStringLiteral("\r\n"), QStringLiteral("\\n")).replace(u'\n', QStringLiteral("\\n"))
            .replace(u'\r', QStringLiteral("\\n"));
        line += u':' + value;
        // Turned into UTF-8 before folding, since the fold limit counts bytes.
        appendFolded(out, line.toUtf8());
    }
    out += "END:VCARD\r\n";
    return out;
}

} // namespace vcrm
