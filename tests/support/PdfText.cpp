/*
 * Reads back the text of a PDF and where it stands on each page. readPdf() first cuts the file
 * into numbered objects, then follows the references from a page's dictionary to its fonts and its
 * content. pageTexts() replays that content operator by operator, turns glyph codes into letters
 * through the fonts' ToUnicode maps and keeps one box for each text block. A reference that leads
 * nowhere gives an empty dictionary, map or content, so the page comes out with less text, not
 * with an error.
 */
#include "support/PdfText.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <QTransform>
#include <QtEndian>

namespace vcrm::test {

namespace {

// The objects of the file by number, their streams inflated.
struct PdfObjects
{
    // Holds the object's body up to its stream, or the whole body if it has none.
    QHash<int, QByteArray> dictionaries;
    QHash<int, QByteArray> streams;
};

QByteArray inflate(const QByteArray& data)
{
    // qUncompress wants the expected size first; it grows past a short guess
    QByteArray sized(4, '\0');
    // The size goes in front as four big-endian bytes: 100 bytes of data give a guess of 1824.
    qToBigEndian<quint32>(quint32(data.size() * 8 + 1024), sized.data());
    const QByteArray plain = qUncompress(sized + data);
    // Data that does not inflate comes back as it was.
    return plain.isEmpty() ? data : plain;
}

PdfObjects readObjects(const QByteArray& file)
{
    PdfObjects objects;
    static const QRegularExpression start(QStringLiteral("(\\d+) 0 obj"));
    // Latin-1 turns each byte into one character, so positions in the matched string hold in the
    // byte array too.
    for (auto it = start.globalMatch(QString::fromLatin1(file)); it.hasNext();) {
        const auto match = it.next();
        const int number = match.captured(1).toInt();
        const qsizetype from = match.capturedEnd();
        const qsizetype end = file.indexOf("endobj", from);
        if (end < 0)
            continue;
        QByteArray body = file.mid(from, end - from);
        const qsizetype stream = body.indexOf("stream");
        if (stream >= 0) {
            qsizetype data = stream + 6;
            if (body.mid(data, 2) == "\r\n")
                data += 2;
            else if (body.at(data) == '\n')
                data += 1;
            // Searched from the end, since the stream's own bytes may happen to spell the word.
            const qsizetype dataEnd = body.lastIndexOf("endstream");
            QByteArray content = body.mid(data, dataEnd - data);
            objects.streams.insert(number, body.left(stream).contains("/FlateDecode") ? inflate(content) : content);
            body.truncate(stream);
        }
        objects.dictionaries.insert(number, body);
    }
    return objects;
}

// The object number a key points to: "/Contents 12 0 R" gives 12. It is -1 when the key is missing
// or holds its value in place; no object has that number, so callers can look it up unchecked.
int reference(const QByteArray& dictionary, const char* key)
{
    static QHash<QByteArray, QRegularExpression> patterns;
    const QByteArray k(key);
    if (!patterns.contains(k))
        patterns.insert(k, QRegularExpression(QStringLiteral("/%1\\s+(\\d+) 0 R").arg(QLatin1String(key))));
    const auto match = patterns.value(k).match(QString::fromLatin1(dictionary));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// Glyph code to text, from a font's ToUnicode map.
QHash<uint, QString> unicodeMap(const QByteArray& cmap)
{
    QHash<uint, QString> map;
    const QString text = QString::fromLatin1(cmap);
    // Four hex digits make one UTF-16 unit, so a glyph may stand for several letters: 00660066
    // reads "ff".
    const auto hexText = [](const QString& hex) {
        QString out;
        for (qsizetype i = 0; i + 4 <= hex.size(); i += 4)
            out += QChar(char16_t(hex.mid(i, 4).toUInt(nullptr, 16)));
        return out;
    };
    static const QRegularExpression chars(QStringLiteral("beginbfchar(.*?)endbfchar"),
                                          QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression pair(QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>"));
    for (auto it = chars.globalMatch(text); it.hasNext();)
        for (auto p = pair.globalMatch(it.next().captured(1)); p.hasNext();) {
            const auto m = p.next();
            map.insert(m.captured(1).toUInt(nullptr, 16), hexText(m.captured(2)));
        }
    static const QRegularExpression ranges(QStringLiteral("beginbfrange(.*?)endbfrange"),
                                           QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression range(
        QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>\\s*(\\[[^\\]]*\\]|<[0-9A-Fa-f]+>)"));
    static const QRegularExpression hexes(QStringLiteral("<([0-9A-Fa-f]+)>"));
    for (auto it = ranges.globalMatch(text); it.hasNext();)
        for (auto r = range.globalMatch(it.next().captured(1)); r.hasNext();) {
            const auto m = r.next();
            const uint low = m.captured(1).toUInt(nullptr, 16), high = m.captured(2).toUInt(nullptr, 16);
            const QString target = m.captured(3);
            // A list gives each code of the range its own text, and ends at the shorter of the
            // two.
            if (target.startsWith(u'[')) {
                uint code = low;
                for (auto h = hexes.globalMatch(target); h.hasNext() && code <= high; ++code)
                    map.insert(code, hexText(h.next().captured(1)));
            } else {
                // A single target counts up with the code: <0003> <0005> <0041> maps 3 to A, 4 to
                // B and 5 to C.
                const uint first = target.mid(1, target.size() - 2).toUInt(nullptr, 16);
                for (uint code = low; code <= high; ++code)
                    map.insert(code, QString(QChar(char16_t(first + code - low))));
            }
        }
    return map;
}

// Plays a page's content: the transformation stack, the text state and the
// glyphs each text block shows.
QList<PdfPage::Text> pageTexts(const QByteArray& content, const PdfObjects& objects, const QByteArray& resources,
                               double pageHeight)
{
    QList<PdfPage::Text> texts;
    QList<QTransform> stack;
    QTransform ctm;
    QTransform textMatrix, lineMatrix;
    double fontSize = 0;
    QHash<uint, QString> font;
    QHash<QString, QHash<uint, QString>> fonts;
    QStringList operands;
    PdfPage::Text current;
    QRectF box;
    // QTransform applies the left factor first: font size, text matrix, page matrix, then the flip
    // that moves the origin to the top. On a page 842 high, y 800 becomes 42.
    const auto glyphBox = [&](double advance) {
        // the glyph's em square in page points, the page's top-left the origin
        const QTransform toPage = QTransform(fontSize, 0, 0, fontSize, 0, 0) * textMatrix * ctm
                                  * QTransform(1, 0, 0, -1, 0, pageHeight);
        return toPage.mapRect(QRectF(0, 0, qMax(advance, 0.5), 1));
    };
    static const QRegularExpression token(QStringLiteral("<[0-9A-Fa-f]*>|\\[[^\\]]*\\]|/[^\\s/\\[<(]+|[^\\s/\\[<(]+"));
    for (auto it = token.globalMatch(QString::fromLatin1(content)); it.hasNext();) {
        const QString t = it.next().captured(0);
        // Operands come before their operator, so what is no operator is kept until one arrives.
        const bool op = !t.isEmpty() && (t.at(0).isLetter() || t == u"'" || t == u"\"") && !t.startsWith(u'/');
        if (!op) {
            operands << t;
            continue;
        }
        // Counts back from the last operand: in "1 0 0 1 50 700 cm", number(1) is 50 and number(0)
        // is 700. A missing operand reads as 0.
        const auto number = [&](int i) { return operands.value(operands.size() - 1 - i).toDouble(); };
        if (t == u"q") {
            stack << ctm;
        } else if (t == u"Q") {
            if (!stack.isEmpty())
                ctm = stack.takeLast();
        } else if (t == u"cm") {
            // The new matrix stands on the left because it applies before the one already in
            // force.
            ctm = QTransform(number(5), number(4), number(3), number(2), number(1), number(0)) * ctm;
        } else if (t == u"BT") {
            textMatrix = lineMatrix = QTransform();
            current = PdfPage::Text();
            box = QRectF();
        } else if (t == u"ET") {
            if (!current.text.isEmpty()) {
                // ligatures ("ﬀ") read as their letters
                current.text = current.text.normalized(QString::NormalizationForm_KC);
                current.box = box;
                texts << current;
            }
        } else if (t == u"Tf") {
            const QString name = operands.value(operands.size() - 2).mid(1);
            fontSize = number(0);
            // Maps are kept by resource name for this page only, as another page may give the same
            // name to another font.
            if (!fonts.contains(name)) {
                // the font's object by the resource name, then its ToUnicode map
                const QRegularExpression entry(QStringLiteral("/%1\\s+(\\d+) 0 R").arg(QRegularExpression::escape(name)));
                const auto m = entry.match(QString::fromLatin1(resources));
                const int fontObject = m.hasMatch() ? m.captured(1).toInt() : -1;
                const int cmap = reference(objects.dictionaries.value(fontObject), "ToUnicode");
                fonts.insert(name, unicodeMap(objects.streams.value(cmap)));
            }
            font = fonts.value(name);
        } else if (t == u"Tm") {
            textMatrix = lineMatrix = QTransform(number(5), number(4), number(3), number(2), number(1), number(0));
        } else if (t == u"Td") {
            // The step counts from the start of the line, not from the page: two "10 0 Td" in a
            // row move it 20 to the right.
            lineMatrix = QTransform::fromTranslate(number(1), number(0)) * lineMatrix;
            textMatrix = lineMatrix;
        } else if (t == u"Tj") {
            const QString hex = operands.value(operands.size() - 1);
            // Without the angle brackets, each four digits are one glyph code; a code the font's
            // map lacks adds no text.
            const QString codes = hex.mid(1, hex.size() - 2);
            for (qsizetype i = 0; i + 4 <= codes.size(); i += 4)
                current.text += font.value(codes.mid(i, 4).toUInt(nullptr, 16));
            // The text matrix does not move on with the glyphs, so each Tj adds one square, 0.6 em
            // wide, at its starting point. The box marks where the shown pieces begin, not how far
            // the last one runs.
            const QRectF glyph = glyphBox(0.6);
            box = box.isNull() ? glyph : box.united(glyph);
        }
        // Cleared after operators not handled here as well, or their operands would be counted as
        // the next one's.
        operands.clear();
    }
    return texts;
}

} // namespace

// Looks inside one text block at a time and gives the box of the whole block; words split over two
// blocks are not found.
QList<QRectF> PdfPage::find(const QString& wanted) const
{
    QList<QRectF> boxes;
    for (const Text& t : texts)
        if (t.text.contains(wanted))
            boxes << t.box;
    return boxes;
}

QString PdfPage::text() const
{
    QStringList all;
    for (const Text& t : texts)
        all << t.text;
    return all.join(u'|');
}

PdfPages readPdf(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const PdfObjects objects = readObjects(file.readAll());
    QList<int> numbers = objects.dictionaries.keys();
    // The hash gives its keys in no fixed order; sorted, the pages come by object number.
    std::sort(numbers.begin(), numbers.end());
    // The word boundary keeps out the /Pages nodes of the page tree.
    static const QRegularExpression pageType(QStringLiteral("/Type\\s*/Page\\b(?!s)"));
    static const QRegularExpression mediaBox(QStringLiteral("/MediaBox\\s*\\[\\s*([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)"));
    PdfPages pages;
    for (int number : numbers) {
        const QByteArray dictionary = objects.dictionaries.value(number);
        if (!pageType.match(QString::fromLatin1(dictionary)).hasMatch())
            continue;
        PdfPage page;
        const auto box = mediaBox.match(QString::fromLatin1(dictionary));
        if (box.hasMatch())
            page.box = QRectF(0, 0, box.captured(3).toDouble() - box.captured(1).toDouble(),
                              box.captured(4).toDouble() - box.captured(2).toDouble());
        const int resources = reference(dictionary, "Resources");
        // Resources, and the fonts within them, may be objects of their own or stand in place;
        // with no reference, the search goes on in the dictionary at hand.
        const QByteArray fontResources = resources > 0 ? objects.dictionaries.value(resources) : dictionary;
        const int fontDictionary = reference(fontResources, "Font");
        const QByteArray fontNames = fontDictionary > 0 ? objects.dictionaries.value(fontDictionary) : fontResources;
        page.texts = pageTexts(objects.streams.value(reference(dictionary, "Contents")), objects, fontNames,
                               page.box.height());
        pages << page;
    }
    return pages;
}

} // namespace vcrm::test
