/*
 * Edits a report template as XML text beside a preview of the result. Two optional callbacks link
 * it to its host: m_preparer turns the text into a prepared report and m_saver stores it. Saving
 * runs in a fixed order: checkTemplate must pass, then the saver runs, the text is marked
 * unmodified, saved() is emitted and the preview is rebuilt. Results and errors of these steps
 * appear in the status line, and template errors also move the cursor.
 */
#include "platform/report/ReportDesigner.h"

#include "platform/i18n/TranslateText.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/ReportTemplate.h"

#include <QAction>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSplitter>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QToolBar>
#include <QVBoxLayout>

namespace vcrm {

namespace {

// Colours the template's XML: tags, attribute names, attribute values,
// [expressions] inside texts and comments.
class TemplateHighlighter : public QSyntaxHighlighter
{
public:
    explicit TemplateHighlighter(QTextDocument* doc) : QSyntaxHighlighter(doc)
    {
        m_tag.setForeground(QColor(0x00, 0x00, 0x80));
        m_tag.setFontWeight(QFont::Bold);
        m_attr.setForeground(QColor(0x80, 0x00, 0x80));
        m_value.setForeground(QColor(0x00, 0x66, 0x00));
        m_expr.setForeground(QColor(0xa0, 0x40, 0x00));
        m_expr.setBackground(QColor(0xff, 0xf4, 0xe0));
        m_comment.setForeground(Qt::gray);
        m_comment.setFontItalic(true);
    }

protected:
    // Called for one line at a time. A later setFormat replaces an earlier one where matches
    // overlap, so the order of the passes matters: comments come last and override tags,
    // attributes and values inside them.
    void highlightBlock(const QString& text) override
    {
        static const QRegularExpression tag(QStringLiteral("</?[A-Za-z_][\\w.-]*|/?>"));
        static const QRegularExpression attr(QStringLiteral("\\b([A-Za-z_][\\w-]*)\\s*="));
        static const QRegularExpression value(QStringLiteral("\"[^\"]*\""));
        static const QRegularExpression expr(QStringLiteral("\\[[^\\[\\]]*\\]"));
        for (auto it = expr.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            setFormat(int(m.capturedStart()), int(m.capturedLength()), m_expr);
        }
        for (auto it = tag.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            setFormat(int(m.capturedStart()), int(m.capturedLength()), m_tag);
        }
        for (auto it = attr.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            setFormat(int(m.capturedStart(1)), int(m.capturedLength(1)), m_attr);
        }
        for (auto it = value.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            setFormat(int(m.capturedStart()), int(m.capturedLength()), m_value);
        }
        // comments, possibly over several lines
        int start = previousBlockState() == 1 ? 0 : int(text.indexOf(QLatin1String("<!--")));
        // Block state 1 means the line ends inside a comment, and the next line then starts as
        // one. For "a <!-- b" the comment runs from 2 to the end and the state is 1. If "c --> d"
        // follows, start is 0, the end mark is at 2, and 5 characters are coloured before the
        // search goes on.
        while (start >= 0) {
            const int end = int(text.indexOf(QLatin1String("-->"), start));
            if (end < 0) {
                setFormat(start, int(text.size()) - start, m_comment);
                setCurrentBlockState(1);
                return;
            }
            setFormat(start, end + 3 - start, m_comment);
            start = int(text.indexOf(QLatin1String("<!--"), end + 3));
        }
        // Needed on lines without an open comment as well: a changed state makes Qt highlight the
        // following line again, so closing a comment recolours the lines below it.
        setCurrentBlockState(0);
    }

private:
    QTextCharFormat m_tag, m_attr, m_value, m_expr, m_comment;
};

} // namespace

ReportDesigner::ReportDesigner(QWidget* parent)
    : QWidget(parent), m_editor(new QPlainTextEdit), m_preview(new ReportPreview), m_status(new QLabel)
{
    setWindowTitle(TranslateText(QStringLiteral("Report designer")));
    m_editor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_editor->setTabStopDistance(m_editor->fontMetrics().horizontalAdvance(u' ') * 2);
    // The document becomes the parent and deletes the highlighter, so no pointer is kept.
    new TemplateHighlighter(m_editor->document());
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_status->setWordWrap(true);
    m_status->setMargin(4);

    auto* bar = new QToolBar;
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QAction* saveAction = bar->addAction(TranslateText(QStringLiteral("Save")), this, [this] { save(); });
    saveAction->setShortcut(QKeySequence::Save);
    // The shortcut works while the focus is anywhere inside the designer. For that the action must
    // also be added to this widget, since the editor is not a child of the toolbar.
    saveAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(saveAction);
    bar->addAction(TranslateText(QStringLiteral("Check")), this, [this] {
        if (checkTemplate())
            showStatus(TranslateText(QStringLiteral("The template is correct.")), false);
    });
    bar->addAction(TranslateText(QStringLiteral("Preview")), this, [this] { refreshPreview(); });
    bar->addSeparator();
    bar->addAction(TranslateText(QStringLiteral("One page")), this, [this] { m_preview->setViewMode(ReportPreview::ViewMode::OnePage); });
    bar->addAction(TranslateText(QStringLiteral("Page width")), this, [this] { m_preview->setViewMode(ReportPreview::ViewMode::PageWidth); });

    auto* split = new QSplitter(Qt::Horizontal);
    split->addWidget(m_editor);
    split->addWidget(m_preview);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    split->setSizes({600, 400});

    // The layout and the splitter take over the editor, preview and status label, which were
    // created without a parent.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(split, 1);
    layout->addWidget(m_status);
}

ReportDesigner::~ReportDesigner() = default;

void ReportDesigner::setTemplateText(const QByteArray& xml)
{
    m_editor->setPlainText(QString::fromUtf8(xml));
    // Loading is not an edit: isModified is false until the text is changed.
    m_editor->document()->setModified(false);
}

QByteArray ReportDesigner::templateText() const
{
    return m_editor->toPlainText().toUtf8();
}

bool ReportDesigner::isModified() const
{
    return m_editor->document()->isModified();
}

QString ReportDesigner::statusText() const
{
    return m_status->text();
}

void ReportDesigner::showStatus(const QString& text, bool error)
{
    m_status->setText(text);
    m_status->setStyleSheet(error ? QStringLiteral("color: #a00000; background: #fff0f0;") : QString());
}

// Parses the text only to find errors and drops the result. On success the status line is left
// alone, so each caller decides what to show.
bool ReportDesigner::checkTemplate()
{
    try {
        ReportTemplate::parse(templateText());
        return true;
    } catch (const ReportTemplateError& e) {
        showStatus(e.message(), true);
        // Error positions count from 1, blocks and cursor moves from 0. A block's length includes
        // its line end, so the column is held to length - 1: column 10 on a line of 4 characters
        // gives min(9, 4) = 4, the end of that line.
        const QTextBlock block = m_editor->document()->findBlockByLineNumber(std::max(0, e.line() - 1));
        if (block.isValid()) {
            QTextCursor cursor(block);
            cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor,
                                std::clamp(e.column() - 1, 0, std::max(0, block.length() - 1)));
            m_editor->setTextCursor(cursor);
            m_editor->centerCursor();
        }
        return false;
    }
}

// Without a preparer there is nothing to show, which counts as success. If preparing throws,
// setReport has not been called and the previous preview stays.
bool ReportDesigner::refreshPreview()
{
    if (!m_preparer)
        return true;
    try {
        auto report = std::make_shared<PreparedReport>(m_preparer(templateText()));
        // Read before setReport so that the same page can be selected again in the new report.
        const int page = m_preview->pageIndex();
        // Copied first, because report is moved away in the next step.
        const QStringList warnings = report->warnings;
        m_preview->setReport(std::move(report));
        m_preview->setPageIndex(page);
        // Warnings are shown in the error colours although the preview succeeded and the result is
        // true.
        showStatus(warnings.isEmpty() ? TranslateText(QStringLiteral("Preview prepared: %1 page(s).")).arg(m_preview->pageCount())
                                      : warnings.join(u'\n'),
                   !warnings.isEmpty());
        return true;
    } catch (const ReportTemplateError& e) {
        // Parsing again puts the message in the status line and the cursor at the error.
        checkTemplate();
        return false;
    } catch (const Error& e) {
        showStatus(e.message(), true);
        return false;
    }
}

bool ReportDesigner::save()
{
    if (!checkTemplate())
        return false;
    if (m_saver) {
        try {
            m_saver(templateText());
        } catch (const Error& e) {
            showStatus(e.message(), true);
            return false;
        } catch (const Abort&) {
            // the saver asked the user, who kept editing or took what is stored
            return false;
        }
    }
    // Reached only when the saver returned normally or none is set; a failed or cancelled save
    // leaves the text modified.
    m_editor->document()->setModified(false);
    Q_EMIT saved();
    // Its result is ignored: the template is already stored, so a preview that fails does not make
    // the save fail.
    refreshPreview();
    return true;
}

} // namespace vcrm

#include "moc_ReportDesigner.cpp"
