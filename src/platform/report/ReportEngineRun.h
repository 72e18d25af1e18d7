#pragma once

// One preparation of a report: the datasets, the compiled expressions and the
// layout state. Private to the engine (ReportEngine.cpp prepares,
// ReportLayout.cpp lays out).

#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/report/ReportEngine.h"
#include "platform/script/ScriptEngine.h"
#include "platform/script/ScriptIdentifierResolver.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QStringList>

#include <optional>
#include <vector>

namespace vcrm {

class Field;

struct ReportEngine::Run : ScriptIdentifierResolver
{
    enum class SlotKind { Variable, Aggregate, Page, TotalPages, Line };
    struct Slot
    {
        SlotKind kind;
        int index = -1;
    };
    struct Expression
    {
        QString text;
        QString owner; // "band \"B\", object \"O\""
        int dataset = -1; // a plain "Dataset.Field"
        QString field;
        QString fieldKey;         // the field's name as the dataset looks it up
        std::optional<Slot> slot; // a plain name
        QString routine;          // anything else: a compiled routine
    };
    struct TextPiece
    {
        QString literal;
        int expression = -1;
    };
    struct ObjectPlan
    {
        const ReportObject* object = nullptr;
        std::vector<TextPiece> pieces; // text and rich text
        int expression = -1;           // check box, image from a field
        qint16 font = -1;
        int fileImageSource = -1; // index into fileImages
        qint32 fileImage = -1;    // index into the pass's images
        bool imageWarned = false;
        bool cutWarned = false;
        int singleExpression = -1; // a text that is one expression and nothing else
        // a fixed-size text of literals, fields and report values only: what
        // it shows cannot move anything on the page
        bool textOnly = false;
    };
    struct BandPlan
    {
        const ReportBand* band = nullptr;
        std::vector<ObjectPlan> objects;
        int dataset = -1;
        int condition = -1; // group header
        std::vector<int> groups;   // data band: its group headers, outermost first
        std::vector<int> footers;  // data band: the footer of each group (-1 none)
        std::vector<int> details;  // data band: detail bands
    };
    struct AggregateState
    {
        const ReportAggregateDef* def = nullptr;
        int expression = -1;
        int band = -1;
        int resetGroup = -1; // band index of the group header
        bool resetPage = false;
        double sum = 0;
        qint64 count = 0;
        std::optional<double> min, max;
        void reset()
        {
            sum = 0;
            count = 0;
            min.reset();
            max.reset();
        }
        QVariant value() const
        {
            switch (def->function) {
            case AggregateFunction::Sum:
                return sum;
            case AggregateFunction::Count:
                return count;
            case AggregateFunction::Avg:
                return count ? QVariant(sum / double(count)) : QVariant();
            case AggregateFunction::Min:
                return min ? QVariant(*min) : QVariant();
            case AggregateFunction::Max:
                return max ? QVariant(*max) : QVariant();
            }
            return {};
        }
    };

    Run(ReportEngine& owner, const ReportTemplate& t, Connection& session)
        : e(owner), tpl(t), readOnly(session), script(owner.m_functions)
    {
    }

    ReportEngine& e;
    const ReportTemplate& tpl;
    Connection& readOnly; // read-only, the report's own (ReportEngine::prepare)
    std::vector<std::unique_ptr<SqlQuery>> datasets;
    std::vector<Expression> expressions;
    QHash<QString, Slot> names;
    std::vector<BandPlan> bands;
    std::vector<AggregateState> aggregates;
    ScriptEngine script;
    bool usesTotalPages = false;
    bool countingPages = false; // the first of two passes: only the number of pages is kept

    // layout state
    PreparedReport out;
    QSizeF page;
    double y = 0;
    int pageNo = 0;
    int totalPages = 0;
    int line = 0;
    bool pageHasBody = false;
    double bottomLimit = 0;
    int pageHeader = -1, pageFooter = -1, columnHeader = -1, columnFooter = -1, reportTitle = -1, summary = -1;
    QStringList warnings;

    qint64 outBytes = 0; // the display lists of this pass, roughly
    qint64 rowsDone = 0;
    qint64 rowsTotal = 0;

    // What measuring a text in one of the pass's fonts needs, kept for the
    // whole pass: the metrics and the advances of single characters, looked
    // up as they are first met.
    struct TextMeasure
    {
        explicit TextMeasure(const QFont& font);
        // A width no narrower than the text drawn in the font, from its
        // characters' own advances; none when a character may shape into
        // something else (combining marks, scripts beyond Cyrillic, controls).
        std::optional<double> widthAtMost(const QString& text);

        QFontMetricsF metrics;
        double kerningSlack = 0; // per character, more than a kerning pair ever adds
        bool plain = true;       // no letter or word spacing, no case change
        std::vector<float> advances; // per character code; < 0 not yet measured
    };
    std::vector<std::unique_ptr<TextMeasure>> measures; // by font index of the pass
    TextMeasure& measureFor(const ObjectPlan& op);

    std::vector<QImage> fileImages;
    QStringList planWarnings;
    double footerHeight = 0;
    double columnFooterHeight = 0;

    // names expressions read (ScriptIdentifierResolver)
    bool hasIdentifier(const QString& name) const override;
    QVariant readIdentifier(const QString& name) override;
    void writeIdentifier(const QString& name, const QVariant&) override;
    std::optional<Slot> findSlot(const QString& name) const;
    QVariant slotValue(const Slot& s, const QString& name) const;
    int datasetIndex(const QString& name) const;
    const Field& fieldOf(int ds, const QString& field) const;
    QVariant fieldValue(int ds, const QString& field) const;

    // preparation (ReportEngine.cpp)
    void openDataset(int i, const SqlQuery* master);
    void createDatasets();
    QString rewriteFieldReferences(const QString& text) const;
    int addExpression(const QString& text, const QString& owner);
    void compileExpressions();
    QVariant evaluate(int index, FieldType* type = nullptr);
    // Whether the expression is a dataset field alone.
    bool isDatasetField(int index) const;
    QString evaluateText(int index, const QString& format, QVariant* typedValue = nullptr);
    void planBands();

    // layout (ReportLayout.cpp)
    void resetForPass();
    double renderBand(int bandIdx, std::vector<DisplayItem>& items);
    void place(std::vector<DisplayItem>& items, double at);
    void printFixedBand(int bandIdx, double at);
    void startPage();
    void finishPage();
    void newPage();
    void printBand(int bandIdx, bool body = true);
    void accumulate(int bandIdx);
    void resetGroupAggregates(int groupBand);
    QVariantList groupValues(const BandPlan& plan);
    void runDataBand(int bandIdx);
    void runDetail(int bandIdx, const SqlQuery& master);
    void rowDone();
    // Whether a text drawn in `item`'s frame would be cut; notes a warning
    // for the object once.
    void checkTextFits(const ReportBand& band, ObjectPlan& op, DisplayItem& item);
    // A text object's content with its expressions' values; typedValue gets
    // the value of a text that is one expression only.
    QString objectText(ObjectPlan& op, bool rich, QVariant* typedValue);
    void keepHeadersWithRow(const BandPlan& plan, int dataBand, int fromGroup);
    void pass();
    PreparedReport run();
};

} // namespace vcrm
