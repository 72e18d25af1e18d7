#pragma once

#include "platform/util/Error.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace vcrm {

// A report template as stored in cm_Report.Body: UTF-8 XML of our own,
// versioned by the root's "version" attribute. Sizes and positions are report
// units, pixels at 96 dots per inch (the print layer's unit); page sizes and
// margins are millimetres.
//
//   <report version="1" name="Contacts">
//     <page size="A4" orientation="portrait" margins="10 10 10 10"/>
//     <variable name="Title" value="All contacts"/>
//     <dataset name="Main" master="">select ... where 1 = 1 [Filter]</dataset>
//     <aggregate name="Total" function="sum" expression="Main.Amount" band="Data" reset="Group1"/>
//     <band type="pageHeader" name="..." height="30"> objects </band>
//     ...
//   </report>
//
// Objects: <text>, <line>, <rect>, <image>, <checkbox>, <richtext>. Texts hold
// expressions in square brackets ("Total: [Total]"), written in the script
// dialect; "[[" is a literal "[".

// A template that cannot be read: the message with the 1-based line and column.
class ReportTemplateError : public Error
{
public:
    ReportTemplateError(const QString& message, int line, int column);
    int line() const { return m_line; }
    int column() const { return m_column; }
    const QString& reason() const { return m_reason; }

private:
    QString m_reason;
    int m_line;
    int m_column;
};

enum class BandType {
    ReportTitle,
    PageHeader,
    PageFooter,
    ColumnHeader,
    ColumnFooter,
    MasterData,
    DetailData,
    GroupHeader,
    GroupFooter,
    Summary,
};
QString bandTypeName(BandType type);

enum class ObjectKind { Text, Line, Rect, Image, CheckBox, RichText };
QString objectKindName(ObjectKind kind);

struct ReportObject
{
    ObjectKind kind = ObjectKind::Text;
    QString name;
    QRectF rect;          // inside the band
    int line = 0;         // where it stands in the template, for messages
    // Text and rich text: the content with [expressions]; check box, image
    // from a field: the expression.
    QString text;
    QFont font;
    QColor color = Qt::black;
    QColor fill;          // invalid: transparent
    QColor frameColor = Qt::black;
    double frameWidth = 1;
    int frameSides = 0;   // 1 left, 2 top, 4 right, 8 bottom (text, image)
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = false;
    bool autoHeight = false;
    QString format;       // display format of expression values (grid formats)
    double radius = 0;    // rounded rectangle
    QString file;         // image from a file
    bool keepAspect = true;
};

struct ReportBand
{
    BandType type = BandType::MasterData;
    QString name;
    double height = 0;
    int line = 0;
    QString dataset;      // data bands
    QString master;       // detail band: the master data band's name
    QString condition;    // group header: the expression whose change starts a group
    QString group;        // group footer: its group header's name; group header: its data band
    bool startNewPage = false;
    std::vector<ReportObject> objects;
};

struct ReportDatasetDef
{
    QString name;
    QString sql;
    QString master;       // a master dataset: its fields bind the ":name" parameters
    int line = 0;
};

struct ReportVariableDef
{
    QString name;
    QVariant value;       // used when the report variables have none of that name
};

enum class AggregateFunction { Sum, Count, Min, Max, Avg };

struct ReportAggregateDef
{
    QString name;
    AggregateFunction function = AggregateFunction::Sum;
    QString expression;   // empty for count
    QString band;         // the data band whose rows are counted
    QString reset;        // a group header's name, "page", or empty: the whole report
    int line = 0;
};

struct ReportTemplate
{
    static constexpr int kVersion = 1;

    int version = kVersion;
    QString name;
    QPageLayout pageLayout; // A4 portrait, 10 mm margins by default
    std::vector<ReportVariableDef> variables;
    std::vector<ReportDatasetDef> datasets;
    std::vector<ReportAggregateDef> aggregates;
    std::vector<ReportBand> bands; // in document order

    ReportTemplate();

    // Throws ReportTemplateError for malformed XML, a foreign document, a
    // newer version, unknown elements or attributes, bad values and broken
    // references between bands, datasets and aggregates.
    static ReportTemplate parse(const QByteArray& xml);

    const ReportBand* findBand(const QString& name) const;
    const ReportDatasetDef* findDataset(const QString& name) const;
    // The printable area in report units.
    QSizeF pageSize() const;
};

// Splits a text into literal parts and [expression] parts; throws
// ReportTemplateError (line 0) for an unclosed bracket.
struct TextPart
{
    bool isExpression = false;
    QString text;
};
QList<TextPart> splitTextExpressions(const QString& text);

} // namespace vcrm
