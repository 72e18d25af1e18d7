/*
 * Parses the XML of a report template into a ReportTemplate and refuses the whole document at the
 * first error, with its position. ReportTemplate::parse makes a Reader, which pulls tokens from
 * one stream in a single forward pass and adds variables, datasets, aggregates and bands to the
 * template in document order. Names that point from one part to another are checked only after
 * that pass, so a band may refer to one declared later. Errors leave as ReportTemplateError, which
 * carries both the bare reason and the message with its position. The bracket splitter at the end
 * is called while reading too, so a badly closed expression in a plain text fails at load time.
 */
#include "platform/report/ReportTemplate.h"
#include "platform/i18n/TranslateText.h"

#include <QHash>
#include <QPageSize>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <cmath>
#include <set>

namespace vcrm {

namespace {

// In report units. It is the default upper bound of number(), and checkReferences holds the right
// and bottom edges of objects to it as well.
constexpr double kMaxUnits = 100000; // about 26 metres: beyond any paper
constexpr int kShownTextLength = 40;     // of an unnamed text, where a message names it

// The message goes in last on purpose: it may quote text from the template, and a "%1" in that
// text would be taken for a placeholder by a later arg() call.
QString messageWithPosition(const QString& message, int line, int column)
{
    return TranslateText(QStringLiteral("Report template, line %1, column %2: %3")).arg(line).arg(column).arg(message);
}

// One row of the table that readBand searches by name and bandTypeName searches by type. A new
// band type needs a row here, or templates cannot use it and its name comes back empty.
struct BandTypeName
{
    BandType type;
    const char* name;
};
constexpr BandTypeName kBandTypes[] = {
    {BandType::ReportTitle, "reportTitle"}, {BandType::PageHeader, "pageHeader"},
    {BandType::PageFooter, "pageFooter"},   {BandType::ColumnHeader, "columnHeader"},
    {BandType::ColumnFooter, "columnFooter"}, {BandType::MasterData, "masterData"},
    {BandType::DetailData, "detailData"},   {BandType::GroupHeader, "groupHeader"},
    {BandType::GroupFooter, "groupFooter"}, {BandType::Summary, "summary"},
};

// The same two-way table for objects: the name is the XML element itself, not an attribute value.
struct ObjectKindName
{
    ObjectKind kind;
    const char* name;
};
constexpr ObjectKindName kObjectKinds[] = {
    {ObjectKind::Text, "text"},   {ObjectKind::Line, "line"},         {ObjectKind::Rect, "rect"},
    {ObjectKind::Image, "image"}, {ObjectKind::CheckBox, "checkbox"}, {ObjectKind::RichText, "richtext"},
};

// A reader for one document, used once. The methods share the position of m_xml: each element's
// method starts on the start tag and must leave the stream on the matching end tag, because
// nextChild takes the next end tag it meets for the parent's.
class Reader
{
public:
    explicit Reader(const QByteArray& xml) : m_xml(xml) {}

    // Moves to the root, checks it, hands each child to its own method by element name, then reads
    // out the rest of the stream and checks the references. The template is returned only if all
    // of that succeeds.
    ReportTemplate read()
    {
        ReportTemplate t;
        if (!nextElement())
            fail(TranslateText(QStringLiteral("the document has no root element")));
        // Set before the name of the root is checked; from here on a premature end is reported as
        // a cut-off document, not as a missing root.
        m_sawRoot = true;
        if (m_xml.name() != u"report")
            fail(TranslateText(QStringLiteral("the root element is <%1>, not <report>: not a report template"))
                     .arg(m_xml.name().toString()));
        const auto a = attributes({"version", "name"});
        // A template without a version counts as version 1.
        t.version = int(number(a, "version", 1, 1, 1000000));
        if (t.version > ReportTemplate::kVersion)
            fail(TranslateText(QStringLiteral("the template is of version %1; this program reads up to version %2"))
                     .arg(t.version)
                     .arg(ReportTemplate::kVersion));
        t.name = a.value(QStringLiteral("name"));
        // Ends at the end tag of <report>. The order of the children is free, apart from datasets,
        // whose masters must come first.
        while (nextChild()) {
            const QString el = m_xml.name().toString();
            if (el == u"page")
                readPage(t);
            else if (el == u"variable")
                readVariable(t);
            else if (el == u"dataset")
                readDataset(t);
            else if (el == u"aggregate")
                readAggregate(t);
            else if (el == u"band")
                readBand(t);
            else
                fail(TranslateText(QStringLiteral("unknown element <%1>")).arg(el));
        }
        // anything after the root element is an error too
        while (!m_xml.atEnd()) {
            // Reading on to the end also lets the parser find malformed content behind the root.
            // atEnd() is true after a parser error too, so checkXml() has to follow the loop to
            // tell the two apart.
            m_xml.readNext();
            if (m_xml.isStartElement())
                fail(TranslateText(QStringLiteral("a second root element <%1>")).arg(m_xml.name().toString()));
        }
        checkXml();
        // Must wait until the whole template is read: a group header, for instance, may name a
        // data band that stands below it.
        checkReferences(t);
        return t;
    }

private:
    // Throws at the given position, or at the current one of the stream when none is given. Checks
    // made after the stream has moved on pass the saved line of the element instead. Being
    // noreturn, it can also stand as the last statement of a method that returns a value.
    [[noreturn]] void fail(const QString& message, int line = -1, int column = -1)
    {
        throw ReportTemplateError(message, line < 0 ? int(m_xml.lineNumber()) : line,
                                  column < 0 ? int(m_xml.columnNumber()) : column);
    }

    // To be called whenever a loop over the stream has ended, since atEnd() does not say whether
    // the end or an error stopped it. The premature end is tested first to get a message of its
    // own; other errors keep the parser's text.
    void checkXml()
    {
        if (m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError)
            fail(m_sawRoot ? TranslateText(QStringLiteral("unexpected end of the document"))
                           : TranslateText(QStringLiteral("the document has no root element")));
        if (m_xml.hasError())
            fail(m_xml.errorString());
    }

    // Next start element anywhere; false at the end of the document.
    bool nextElement()
    {
        // Used for the root only. What may stand before it, such as comments or the XML
        // declaration, is skipped.
        while (!m_xml.atEnd()) {
            const auto token = m_xml.readNext();
            // Without a document type declaration a template cannot define entities of its own, so
            // the text read is what the document spells out.
            if (token == QXmlStreamReader::DTD)
                fail(TranslateText(QStringLiteral("document type declarations are not allowed")));
            if (token == QXmlStreamReader::StartElement)
                return true;
        }
        checkXml();
        return false;
    }

    // Next child element of the current element; false at its end tag.
    bool nextChild()
    {
        // The stream must be on the start tag of the parent or on the end tag of its last child. A
        // child that was not read to its end would have its own end tag mistaken for the parent's,
        // and the rest of the parent would be lost to the caller.
        while (!m_xml.atEnd()) {
            const auto token = m_xml.readNext();
            if (token == QXmlStreamReader::StartElement)
                return true;
            if (token == QXmlStreamReader::EndElement)
                return false;
            if (token == QXmlStreamReader::DTD)
                fail(TranslateText(QStringLiteral("document type declarations are not allowed")));
            // White space between elements is layout and is passed over, as are comments. Other
            // text here is a mistake, for example words put straight into a band without a <text>
            // around them.
            if (token == QXmlStreamReader::Characters && !m_xml.isWhitespace())
                fail(TranslateText(QStringLiteral("unexpected text \"%1\"")).arg(m_xml.text().toString().left(40)));
        }
        // A parser error is reported first, with its own message; the line after it covers an end
        // without one.
        checkXml();
        fail(TranslateText(QStringLiteral("unexpected end of the document")));
    }

    // The element's text (no child elements allowed).
    QString elementText()
    {
        // Collects the text in pieces, since a comment or a CDATA section can split it into
        // several tokens. White space is kept as it stands; callers that do not want it trim the
        // result. On return the stream is on the end tag.
        QString text;
        while (!m_xml.atEnd()) {
            const auto token = m_xml.readNext();
            if (token == QXmlStreamReader::Characters || token == QXmlStreamReader::EntityReference)
                text += m_xml.text();
            else if (token == QXmlStreamReader::EndElement)
                return text;
            else if (token == QXmlStreamReader::StartElement)
                fail(TranslateText(QStringLiteral("element <%1> is not allowed here")).arg(m_xml.name().toString()));
        }
        checkXml();
        fail(TranslateText(QStringLiteral("unexpected end of the document")));
    }

    // Copies the attributes of the current start tag, so it has to run before the stream moves on.
    // A name outside the allowed list is an error, which turns a misspelt attribute into a message
    // rather than a silently used default.
    QHash<QString, QString> attributes(std::initializer_list<const char*> allowed)
    {
        QHash<QString, QString> result;
        for (const auto& attr : m_xml.attributes()) {
            const QString name = attr.name().toString();
            bool known = false;
            for (const char* a : allowed)
                known = known || name == QLatin1String(a);
            if (!known)
                fail(TranslateText(QStringLiteral("unknown attribute \"%1\" of <%2>")).arg(name, m_xml.name().toString()));
            result.insert(name, attr.value().toString());
        }
        return result;
    }

    // A missing attribute gives the fallback, which is not checked against the range. One that is
    // present must hold a number within the bounds, both included; an empty value is an error,
    // unlike in boolean() and color(). With the default bounds a negative value is refused.
    double number(const QHash<QString, QString>& a, const char* name, double fallback, double min = 0,
                  double max = kMaxUnits)
    {
        const QString key = QLatin1String(name);
        if (!a.contains(key))
            return fallback;
        bool ok = false;
        const double v = a.value(key).trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(v) || v < min || v > max)
            fail(TranslateText(QStringLiteral("attribute \"%1\" must be a number from %2 to %3, not \"%4\""))
                     .arg(key)
                     .arg(min)
                     .arg(max)
                     .arg(a.value(key).left(40)));
        return v;
    }

    // A missing and an empty attribute both give the fallback. Case does not matter; a word
    // outside the two lists is an error, not false.
    bool boolean(const QHash<QString, QString>& a, const char* name, bool fallback)
    {
        const QString v = a.value(QLatin1String(name)).trimmed().toLower();
        if (v.isEmpty())
            return fallback;
        if (v == u"true" || v == u"1" || v == u"yes")
            return true;
        if (v == u"false" || v == u"0" || v == u"no")
            return false;
        fail(TranslateText(QStringLiteral("attribute \"%1\" must be true or false")).arg(QLatin1String(name)));
    }

    // An invalid QColor is a legal result here: it stands for "none" or "transparent". The
    // fallback applies to a missing or empty attribute.
    QColor color(const QHash<QString, QString>& a, const char* name, const QColor& fallback)
    {
        const QString v = a.value(QLatin1String(name)).trimmed();
        if (v.isEmpty())
            return fallback;
        if (v == u"none" || v == u"transparent")
            return QColor();
        // An unknown colour name also yields an invalid QColor. It must fail here, or a typing
        // error would look the same as "transparent".
        const QColor c(v);
        if (!c.isValid())
            fail(TranslateText(QStringLiteral("\"%1\" is not a colour")).arg(v.left(40)));
        return c;
    }

    // Works out size, orientation and margins one after the other, each with its own default, and
    // builds the layout from them at the end.
    void readPage(ReportTemplate& t)
    {
        const auto a = attributes({"size", "orientation", "width", "height", "margins"});
        QPageSize size(QPageSize::A4);
        // Width or height takes precedence over size, which is then not looked at. The one left
        // out is filled from A4: width="100" alone gives a page of 100 by 297 mm.
        if (a.contains(QStringLiteral("width")) || a.contains(QStringLiteral("height"))) {
            const double w = number(a, "width", 210, 10, 5000);
            const double h = number(a, "height", 297, 10, 5000);
            size = QPageSize(QSizeF(w, h), QPageSize::Millimeter);
        } else if (a.contains(QStringLiteral("size"))) {
            const QString s = a.value(QStringLiteral("size")).trimmed().toLower();
            static const QHash<QString, QPageSize::PageSizeId> sizes = {
                {QStringLiteral("a3"), QPageSize::A3},         {QStringLiteral("a4"), QPageSize::A4},
                {QStringLiteral("a5"), QPageSize::A5},         {QStringLiteral("a6"), QPageSize::A6},
                {QStringLiteral("letter"), QPageSize::Letter},
                {QStringLiteral("legal"), QPageSize::Legal},
            };
            if (!sizes.contains(s))
                fail(TranslateText(QStringLiteral("unknown page size \"%1\"")).arg(s.left(40)));
            size = QPageSize(sizes.value(s));
        }
        // The size is given for portrait, and QPageLayout swaps the sides for landscape: 100 by
        // 200 mm becomes a page 200 mm wide and 100 mm high.
        QPageLayout::Orientation orientation = QPageLayout::Portrait;
        const QString o = a.value(QStringLiteral("orientation")).trimmed().toLower();
        if (o == u"landscape")
            orientation = QPageLayout::Landscape;
        else if (!o.isEmpty() && o != u"portrait")
            fail(TranslateText(QStringLiteral("orientation must be portrait or landscape")));
        QMarginsF margins(10, 10, 10, 10);
        if (a.contains(QStringLiteral("margins"))) {
            // simplified() folds runs of white space into one space, so extra blanks do not add
            // empty parts. An empty attribute still splits into one part and fails the count
            // below.
            const QStringList parts = a.value(QStringLiteral("margins")).simplified().split(u' ');
            if (parts.size() != 4)
                fail(TranslateText(QStringLiteral("margins are four numbers: left top right bottom (mm)")));
            double m[4];
            for (int i = 0; i < 4; ++i) {
                bool ok = false;
                m[i] = parts[i].toDouble(&ok);
                if (!ok || !std::isfinite(m[i]) || m[i] < 0 || m[i] > 100)
                    fail(TranslateText(QStringLiteral("a margin must be a number from 0 to 100 (mm)")));
            }
            margins = QMarginsF(m[0], m[1], m[2], m[3]);
        }
        t.pageLayout = QPageLayout(size, orientation, margins, QPageLayout::Millimeter);
        // In report units, so the least size of 10 is about 2.6 mm. Margins that together exceed
        // the page are caught too: 100 mm left and right on A5, 148 mm wide, leave a negative
        // width.
        const QSizeF printable = t.pageSize();
        if (printable.width() < 10 || printable.height() < 10)
            fail(TranslateText(QStringLiteral("the margins leave no room on the page")));
        // This call is needed even though no child is allowed: it moves the stream to the end tag
        // of <page>. Without it the loop in read() would take that tag for the end of the report.
        if (nextChild())
            fail(TranslateText(QStringLiteral("element <%1> is not allowed in <page>")).arg(m_xml.name().toString()));
    }

    // Returns the trimmed name after checking its form and entering it in m_names. Variables,
    // datasets, aggregates and named bands share that one set, so a dataset and a band cannot both
    // be called "Main". Object names do not pass through here.
    QString requiredName(const QHash<QString, QString>& a)
    {
        const QString name = a.value(QStringLiteral("name")).trimmed();
        static const QRegularExpression valid(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        if (!valid.match(name).hasMatch())
            fail(name.isEmpty() ? TranslateText(QStringLiteral("a name is required"))
                                : TranslateText(QStringLiteral("\"%1\" is not a valid name")).arg(name.left(40)));
        // Compared in lower case, to match findBand and findDataset, which ignore case: "Main" and
        // "MAIN" clash.
        if (!m_names.insert(name.toLower()).second)
            fail(TranslateText(QStringLiteral("the name \"%1\" is used twice")).arg(name));
        return name;
    }

    // The value is kept exactly as written, with its white space, and may be missing.
    void readVariable(ReportTemplate& t)
    {
        const auto a = attributes({"name", "value"});
        ReportVariableDef v;
        v.name = requiredName(a);
        v.value = a.value(QStringLiteral("value"));
        t.variables.push_back(std::move(v));
        if (nextChild())
            fail(TranslateText(QStringLiteral("element <%1> is not allowed in <variable>")).arg(m_xml.name().toString()));
    }

    // The text of the element is its SQL. The master is only stored here; checkReferences looks it
    // up.
    void readDataset(ReportTemplate& t)
    {
        // Taken before elementText() moves on: the SQL may run over many lines, and messages
        // should point to where the dataset starts.
        const int line = int(m_xml.lineNumber());
        const auto a = attributes({"name", "master"});
        ReportDatasetDef d;
        d.name = requiredName(a);
        d.master = a.value(QStringLiteral("master")).trimmed();
        d.line = line;
        d.sql = elementText().trimmed();
        if (d.sql.isEmpty())
            fail(TranslateText(QStringLiteral("dataset \"%1\" has no SQL")).arg(d.name), line, 1);
        t.datasets.push_back(std::move(d));
    }

    // Band and reset are stored unchecked, as the bands they name may not have been read yet.
    void readAggregate(ReportTemplate& t)
    {
        const int line = int(m_xml.lineNumber());
        const auto a = attributes({"name", "function", "expression", "band", "reset"});
        ReportAggregateDef g;
        g.name = requiredName(a);
        g.line = line;
        const QString f = a.value(QStringLiteral("function")).trimmed().toLower();
        if (f == u"sum")
            g.function = AggregateFunction::Sum;
        else if (f == u"count")
            g.function = AggregateFunction::Count;
        else if (f == u"min")
            g.function = AggregateFunction::Min;
        else if (f == u"max")
            g.function = AggregateFunction::Max;
        else if (f == u"avg")
            g.function = AggregateFunction::Avg;
        else
            fail(TranslateText(QStringLiteral("aggregate function must be sum, count, min, max or avg")));
        g.expression = a.value(QStringLiteral("expression")).trimmed();
        // Only count can do without an expression, since rows can be counted without a value.
        if (g.expression.isEmpty() && g.function != AggregateFunction::Count)
            fail(TranslateText(QStringLiteral("aggregate \"%1\" needs an expression")).arg(g.name));
        g.band = a.value(QStringLiteral("band")).trimmed();
        g.reset = a.value(QStringLiteral("reset")).trimmed();
        t.aggregates.push_back(std::move(g));
        if (nextChild())
            fail(TranslateText(QStringLiteral("element <%1> is not allowed in <aggregate>")).arg(m_xml.name().toString()));
    }

    // Reads the attributes first and then the objects, which nextChild() delivers in document
    // order. The band joins the template only when it is complete.
    void readBand(ReportTemplate& t)
    {
        ReportBand b;
        b.line = int(m_xml.lineNumber());
        const auto a = attributes({"type", "name", "height", "dataset", "master", "condition", "group",
                                   "startNewPage"});
        // Not turned to lower case, unlike the other keyword attributes: "masterData" must be
        // written exactly so.
        const QString type = a.value(QStringLiteral("type")).trimmed();
        bool found = false;
        for (const auto& bt : kBandTypes) {
            if (type == QLatin1String(bt.name)) {
                b.type = bt.type;
                found = true;
            }
        }
        if (!found)
            fail(TranslateText(QStringLiteral("unknown band type \"%1\"")).arg(type.left(40)));
        // A band without a name gets its type and its place among all bands: an unnamed summary
        // that comes third is "summary3". The band is not in the list yet, hence the + 1. A name
        // attribute that is present but empty is an error.
        b.name = a.contains(QStringLiteral("name")) ? requiredName(a)
                                                     : QStringLiteral("%1%2").arg(type).arg(t.bands.size() + 1);
        b.height = number(a, "height", 0);
        b.dataset = a.value(QStringLiteral("dataset")).trimmed();
        b.master = a.value(QStringLiteral("master")).trimmed();
        b.condition = a.value(QStringLiteral("condition")).trimmed();
        b.group = a.value(QStringLiteral("group")).trimmed();
        b.startNewPage = boolean(a, "startNewPage", false);
        while (nextChild())
            b.objects.push_back(readObject(b));
        t.bands.push_back(std::move(b));
    }

    // Reads one object with its content and leaves the stream on its end tag. The band serves only
    // to name the place in a message; the caller stores the object.
    ReportObject readObject(const ReportBand& band)
    {
        ReportObject o;
        // Saved now because the checks after elementText() run when the stream is already at the
        // end tag.
        o.line = int(m_xml.lineNumber());
        const QString el = m_xml.name().toString();
        bool found = false;
        for (const auto& k : kObjectKinds) {
            if (el == QLatin1String(k.name)) {
                o.kind = k.kind;
                found = true;
            }
        }
        if (!found)
            fail(TranslateText(QStringLiteral("unknown object <%1> in band \"%2\"")).arg(el, band.name));
        // One list serves all kinds of object, so an attribute that a kind has no use for, such as
        // file on a text, is accepted without a message.
        const auto a = attributes({"name", "x", "y", "width", "height", "font", "size", "style", "color", "fill",
                                   "frame", "frameColor", "frameWidth", "align", "valign", "wordWrap",
                                   "autoHeight", "format", "radius", "file", "expression", "keepAspect"});
        o.name = a.value(QStringLiteral("name")).trimmed();
        if (o.name.isEmpty())
            o.name = QStringLiteral("%1 at line %2").arg(el).arg(o.line);
        // The bounds of number() keep all four from being negative, so an object cannot start
        // above or to the left of its band.
        o.rect = QRectF(number(a, "x", 0), number(a, "y", 0), number(a, "width", 0), number(a, "height", 0));
        o.font = QFont(a.value(QStringLiteral("font"), QStringLiteral("DejaVu Sans")));
        o.font.setPointSizeF(number(a, "size", 9, 1, 500));
        // Several styles can be given, separated by blanks, and they add up: "bold italic" sets
        // both.
        const QStringList style = a.value(QStringLiteral("style")).simplified().toLower().split(u' ', Qt::SkipEmptyParts);
        for (const QString& s : style) {
            if (s == u"bold")
                o.font.setBold(true);
            else if (s == u"italic")
                o.font.setItalic(true);
            else if (s == u"underline")
                o.font.setUnderline(true);
            else if (s == u"strikeout")
                o.font.setStrikeOut(true);
            else
                fail(TranslateText(QStringLiteral("unknown font style \"%1\"")).arg(s.left(40)));
        }
        o.color = color(a, "color", Qt::black);
        o.fill = color(a, "fill", QColor());
        o.frameColor = color(a, "frameColor", Qt::black);
        o.frameWidth = number(a, "frameWidth", 1, 0, 50);
        // The sides are bits that are joined: "left right" gives 1 | 4 = 5, and "all" gives 15.
        // "none" adds nothing and does not clear sides named beside it.
        const QStringList frame = a.value(QStringLiteral("frame")).simplified().toLower().split(u' ', Qt::SkipEmptyParts);
        for (const QString& s : frame) {
            if (s == u"all")
                o.frameSides |= 15;
            else if (s == u"left")
                o.frameSides |= 1;
            else if (s == u"top")
                o.frameSides |= 2;
            else if (s == u"right")
                o.frameSides |= 4;
            else if (s == u"bottom")
                o.frameSides |= 8;
            else if (s != u"none")
                fail(TranslateText(QStringLiteral("unknown frame side \"%1\"")).arg(s.left(40)));
        }
        Qt::Alignment h = Qt::AlignLeft;
        const QString al = a.value(QStringLiteral("align")).trimmed().toLower();
        if (al == u"center")
            h = Qt::AlignHCenter;
        else if (al == u"right")
            h = Qt::AlignRight;
        else if (al == u"justify")
            h = Qt::AlignJustify;
        else if (!al.isEmpty() && al != u"left")
            fail(TranslateText(QStringLiteral("align must be left, center, right or justify")));
        Qt::Alignment v = Qt::AlignTop;
        const QString va = a.value(QStringLiteral("valign")).trimmed().toLower();
        if (va == u"center")
            v = Qt::AlignVCenter;
        else if (va == u"bottom")
            v = Qt::AlignBottom;
        else if (!va.isEmpty() && va != u"top")
            fail(TranslateText(QStringLiteral("valign must be top, center or bottom")));
        // One horizontal and one vertical flag, each chosen above with left and top as the
        // defaults.
        o.align = h | v;
        o.wordWrap = boolean(a, "wordWrap", false);
        o.autoHeight = boolean(a, "autoHeight", false);
        o.format = a.value(QStringLiteral("format"));
        o.radius = number(a, "radius", 0, 0, 1000);
        o.file = a.value(QStringLiteral("file"));
        o.keepAspect = boolean(a, "keepAspect", true);
        const QString expression = a.value(QStringLiteral("expression")).trimmed();
        // Read for every kind, also those that take no text: it refuses child elements and brings
        // the stream to the end tag, which the loop in readBand relies on.
        const QString body = elementText();
        switch (o.kind) {
        case ObjectKind::Text:
        case ObjectKind::RichText:
            o.text = body;
            // A trial run whose parts are thrown away; it only finds bracket errors while the
            // template is being loaded. The splitter knows no position, so its error is caught and
            // thrown again with the object's name and line. reason() is used because the full
            // message would put a second position inside the first. Rich text is not tried here.
            try {
                if (o.kind == ObjectKind::Text)
                    splitTextExpressions(o.text);
            } catch (const ReportTemplateError& e) {
                fail(TranslateText(QStringLiteral("object \"%1\": %2")).arg(o.name, e.reason()), o.line, 1);
            }
            break;
        case ObjectKind::CheckBox:
            if (expression.isEmpty())
                fail(TranslateText(QStringLiteral("check box \"%1\" needs an expression")).arg(o.name), o.line, 1);
            o.text = expression;
            break;
        case ObjectKind::Image:
            // True when both are empty or both are given; exactly one source is allowed.
            if (expression.isEmpty() == o.file.isEmpty())
                fail(TranslateText(QStringLiteral("image \"%1\" needs either a file or an expression")).arg(o.name), o.line, 1);
            o.text = expression;
            break;
        case ObjectKind::Line:
        case ObjectKind::Rect:
            break;
        }
        // White space between the tags is let through, so a <line> may be closed on a line of its
        // own.
        if (o.kind != ObjectKind::Text && o.kind != ObjectKind::RichText && !body.trimmed().isEmpty())
            fail(TranslateText(QStringLiteral("<%1> takes no text")).arg(el), o.line, 1);
        // an unnamed text is known to its reader by what it says: a message
        // about it names that, not a line of the template's source
        if (a.value(QStringLiteral("name")).trimmed().isEmpty() && o.kind == ObjectKind::Text) {
            // Line breaks are folded so that the name fits into one line of a message. A text of
            // 41 characters is cut to 40 and an ellipsis; an empty one keeps its name with the
            // line number.
            const QString shown = o.text.simplified();
            if (!shown.isEmpty())
                o.name = shown.size() > kShownTextLength ? shown.left(kShownTextLength) + u'…' : shown;
        }
        return o;
    }

    // Checks the references by name across the finished template. It changes nothing, and it must
    // not add or remove elements, since it holds pointers into the vectors. It passes the saved
    // line of the element at fault, as the stream is at its end by now.
    void checkReferences(ReportTemplate& t)
    {
        auto bandNamed = [&](const QString& name) -> const ReportBand* { return t.findBand(name); };
        for (const auto& d : t.datasets) {
            if (!d.master.isEmpty()) {
                // Both pointers lie in the same vector, so comparing them compares the order of
                // declaration: if the first dataset names the second as its master, m is greater
                // than &d and the template is refused. A dataset naming itself is reported as not
                // found.
                const ReportDatasetDef* m = t.findDataset(d.master);
                if (!m || m == &d)
                    fail(TranslateText(QStringLiteral("dataset \"%1\": master dataset \"%2\" not found")).arg(d.name, d.master),
                         d.line, 1);
                // masters come first, so a chain of masters can never loop
                if (m > &d)
                    fail(TranslateText(QStringLiteral("dataset \"%1\": its master \"%2\" must be declared before it"))
                             .arg(d.name, d.master),
                         d.line, 1);
            }
        }
        for (auto& b : t.bands) {
            // Only these two types must have a dataset. Dataset names cannot be empty, so a
            // missing attribute fails the lookup as well.
            const bool data = b.type == BandType::MasterData || b.type == BandType::DetailData;
            if (data && !t.findDataset(b.dataset))
                fail(TranslateText(QStringLiteral("band \"%1\": dataset \"%2\" not found")).arg(b.name, b.dataset), b.line, 1);
            // The master of a detail band must itself be of type masterData, which rules out a
            // detail band under another detail band.
            if (b.type == BandType::DetailData) {
                const ReportBand* m = bandNamed(b.master);
                if (!m || m->type != BandType::MasterData)
                    fail(TranslateText(QStringLiteral("detail band \"%1\": master band \"%2\" not found")).arg(b.name, b.master),
                         b.line, 1);
            }
            // The group attribute has two meanings: in a header it names the data band being
            // grouped, in a footer, below, it names the header.
            if (b.type == BandType::GroupHeader) {
                const ReportBand* m = bandNamed(b.group);
                if (!m || m->type != BandType::MasterData)
                    fail(TranslateText(QStringLiteral("group header \"%1\": data band \"%2\" not found")).arg(b.name, b.group),
                         b.line, 1);
                if (b.condition.isEmpty())
                    fail(TranslateText(QStringLiteral("group header \"%1\" needs a condition")).arg(b.name), b.line, 1);
            }
            if (b.type == BandType::GroupFooter) {
                const ReportBand* h = bandNamed(b.group);
                if (!h || h->type != BandType::GroupHeader)
                    fail(TranslateText(QStringLiteral("group footer \"%1\": group header \"%2\" not found")).arg(b.name, b.group),
                         b.line, 1);
            }
            for (const auto& o : b.objects) {
                // x and width are each limited on their own, but their sum is not: 60000 + 50000
                // passes number() twice and fails here at 110000.
                if (o.rect.right() > kMaxUnits || o.rect.bottom() > kMaxUnits)
                    fail(TranslateText(QStringLiteral("object \"%1\" lies outside any page")).arg(o.name), o.line, 1);
            }
        }
        for (const auto& g : t.aggregates) {
            const ReportBand* b = bandNamed(g.band);
            if (!b || (b->type != BandType::MasterData && b->type != BandType::DetailData))
                fail(TranslateText(QStringLiteral("aggregate \"%1\": data band \"%2\" not found")).arg(g.name, g.band), g.line, 1);
            // An empty reset and "page" in any case need no lookup; anything else must name a
            // group header.
            if (!g.reset.isEmpty() && g.reset.compare(u"page", Qt::CaseInsensitive) != 0) {
                const ReportBand* h = bandNamed(g.reset);
                if (!h || h->type != BandType::GroupHeader)
                    fail(TranslateText(QStringLiteral("aggregate \"%1\": reset must be \"page\" or a group header, not \"%2\""))
                             .arg(g.name, g.reset),
                         g.line, 1);
            }
        }
    }

    QXmlStreamReader m_xml;
    // Names seen so far, in lower case.
    std::set<QString> m_names;
    // Only chooses the wording in checkXml() when the document ends too early.
    bool m_sawRoot = false;
};

} // namespace

ReportTemplateError::ReportTemplateError(const QString& message, int line, int column)
    : Error(messageWithPosition(message, std::max(1, line), std::max(1, column))), m_reason(message),
      m_line(std::max(1, line)), m_column(std::max(1, column))
{
}

// The reverse of the lookup in readBand; a value without a row in the table gives an empty string.
QString bandTypeName(BandType type)
{
    for (const auto& bt : kBandTypes)
        if (bt.type == type)
            return QLatin1String(bt.name);
    return {};
}

// Gives the element name of the kind, or an empty string if the table has no row for it.
QString objectKindName(ObjectKind kind)
{
    for (const auto& k : kObjectKinds)
        if (k.kind == kind)
            return QLatin1String(k.name);
    return {};
}

// The layout of a template that has no <page> element. readPage starts from the same values, so an
// empty <page/> changes nothing; keep the two in step.
ReportTemplate::ReportTemplate()
    : pageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter)
{
}

// A new Reader for each call, since the stream and the set of names serve one document only.
ReportTemplate ReportTemplate::parse(const QByteArray& xml)
{
    return Reader(xml).read();
}

// Ignores case and returns the first match, or null. The pointer leads into the bands vector and
// is valid only until that vector is changed or the template goes away.
const ReportBand* ReportTemplate::findBand(const QString& name) const
{
    for (const auto& b : bands)
        if (b.name.compare(name, Qt::CaseInsensitive) == 0)
            return &b;
    return nullptr;
}

// Follows the same rules as findBand, for the datasets vector.
const ReportDatasetDef* ReportTemplate::findDataset(const QString& name) const
{
    for (const auto& d : datasets)
        if (d.name.compare(name, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

// Takes the page less its margins and converts at 96 units to 25.4 mm. For the default page, 190
// by 277 mm are left, which gives about 718.1 by 1046.9 units.
QSizeF ReportTemplate::pageSize() const
{
    const QRectF mm = pageLayout.paintRect(QPageLayout::Millimeter);
    return {mm.width() * 96.0 / 25.4, mm.height() * 96.0 / 25.4};
}

// Goes through the text once, gathering literal characters until a bracket opens an expression.
// "Total: [Total] [[x]" gives the literal "Total: ", the expression "Total" and the literal "
// [x]". A closing bracket outside an expression is an ordinary character, and an empty text gives
// an empty list.
QList<TextPart> splitTextExpressions(const QString& text)
{
    QList<TextPart> parts;
    QString literal;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text[i];
        if (c != u'[') {
            literal += c;
            ++i;
            continue;
        }
        // The doubled bracket is tested first, so an expression cannot begin with "[" itself
        // unless a blank stands before it.
        if (i + 1 < n && text[i + 1] == u'[') {
            literal += u'[';
            i += 2;
            continue;
        }
        // an expression up to the matching bracket; brackets inside quoted
        // texts and nested brackets (array indexes) do not end it
        qsizetype j = i + 1;
        // Counts open brackets: in "[a[1]]" it goes 1, 2, 1, 0, and the expression is "a[1]".
        int depth = 1;
        bool quoted = false;
        for (; j < n; ++j) {
            const QChar d = text[j];
            // Each quote flips the state, so a doubled quote inside a quoted text flips it twice
            // and leaves it quoted. In "['a]b']" the first closing bracket is skipped and the
            // second ends the expression.
            if (d == u'\'')
                quoted = !quoted;
            else if (!quoted && d == u'[')
                ++depth;
            else if (!quoted && d == u']' && --depth == 0)
                break;
        }
        // Reached when a bracket is missing, and also when a quote is left open, as the closing
        // bracket then counts as quoted text.
        if (j >= n)
            throw ReportTemplateError(TranslateText(QStringLiteral("an expression opened with \"[\" is not closed")), 0, 0);
        // The literal before the expression goes in first to keep the order of the text. Empty
        // ones are left out: "[A][B]" gives two parts, not three.
        if (!literal.isEmpty())
            parts.append({false, literal});
        literal.clear();
        const QString expression = text.mid(i + 1, j - i - 1).trimmed();
        if (expression.isEmpty())
            throw ReportTemplateError(TranslateText(QStringLiteral("an empty expression \"[]\"")), 0, 0);
        parts.append({true, expression});
        // Goes on behind the closing bracket, where j stopped.
        i = j + 1;
    }
    if (!literal.isEmpty())
        parts.append({false, literal});
    return parts;
}

} // namespace vcrm
