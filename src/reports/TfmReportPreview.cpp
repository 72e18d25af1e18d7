/*
 * Shows a prepared report page by page and offers the commands to print, open, save and export it.
 * ShowReport is the way in: it sets the caption and the warnings and hands the report to
 * frPreview, which holds it from then on. The print, save and export commands ask frPreview for
 * the report and do nothing without one. Dialogs, questions and the opening of an exported file go
 * through function members that the constructor fills, so a command sees just their answers. The
 * page bar follows frPreview through its pageChanged signal.
 */
#include "reports/TfmReportPreview.h"

#include "controls/TWebPanel.h"
#include "controls/TWebStyleLabel.h"
#include "controls/TWebTabSheet.h"
#include "core/MessageDlg.h"
#include "framework/templates/LinkBox.h"
#include "framework/templates/TMessageStrip.h"
#include "platform/widgets/FileDialogs.h"
#include "reports/TReportProgressWindow.h"
#include "platform/i18n/TranslateText.h"
#include "platform/store/FileIo.h"
#include "platform/report/ReportExport.h"
#include "platform/util/Error.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace vcrm {

// Points to the instance that found it null when constructed, and goes back to null when that
// instance is destroyed. Check it before use.
TfmReportPreview* fmReportPreview = nullptr;

namespace {

// Entries are separated by '|' and each carries its pattern in brackets. WithChosenExtension reads
// the extensions from these patterns, so an entry without a "*.ext" part could not complete a file
// name.
const char* const kExportFilter = "Microsoft Word (*.rtf)|Adobe PDF (*.pdf)|Microsoft Excel (*.xlsx)|"
                                  "Web page (*.html)|Text file (*.txt)|CSV file (*.csv)";
const char* const kPreparedFilter = "Prepared reports (*.vrp)";

// Turns the '|' between entries into the ";;" that Qt file dialogs expect: "A (*.a)|B (*.b)"
// becomes "A (*.a);;B (*.b)".
QString qtFilter(const char* filter)
{
    return QString::fromLatin1(filter).replace(u'|', QStringLiteral(";;"));
}

} // namespace

TfmReportPreview::TfmReportPreview(QWidget* parent)
    : TfmBaseTemplate(nullptr, QStringLiteral("fmReportPreview")), frPreview(new ReportPreview),
      pnlReportName(new QWidget), lblReportCaption(new QLabel), lblPage(new QLabel),
      btnFirstPage(new QToolButton), btnPriorPage(new QToolButton), btnNextPage(new QToolButton),
      btnLastPage(new QToolButton), pnlWarnings(new TMessageStrip), pnlAction(pnlActions()),
      pnlView(pnlAdditional())
{
    // parented after construction: the base template would otherwise put the
    // frame into the parent's layout (a main window's is not one to add to)
    if (parent)
        setParent(parent);
    // A second preview opened beside the first leaves the pointer alone; the destructor makes the
    // matching check.
    if (!fmReportPreview)
        fmReportPreview = this;
    SetCaption(TranslateText(QStringLiteral("Preview")));
    // Returns the file name together with the filter the user picked, because the export needs the
    // filter to complete a name typed without extension. A cancelled dialog gives a default
    // ChosenFile, whose empty name the callers take as "stop".
    m_saveChooser = [this](const QString& caption, const QString& proposed, const QString& filter) {
        const auto made = MakeFileDialog(this, caption, proposed, filter);
        QFileDialog& dialog = *made;
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // the overwrite question is ours, asked once
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        if (dialog.exec() != QDialog::Accepted)
            return ChosenFile();
        return ChosenFile(dialog.selectedFiles().value(0), dialog.selectedNameFilter());
    };
    m_openChooser = [this](const QString& caption, const QString& proposed, const QString& filter) {
        return ChosenFile(ChooseOpenFile(this, caption, proposed, filter));
    };
    // Any answer other than Yes, closing the window included, counts as no.
    m_question = [](const QString& text) {
        return ShowMessageDlg(text, mtConfirmation, MsgButtons::YesNo, 0, mbYes) == msgDlgModalResult(mbYes);
    };
    // Limits the page numbers that can be entered to 1 through pageCount and switches the page
    // range choice on. False means cancelled; the choices themselves come back in the printer.
    m_printDialog = [this](QPrinter& printer, int pageCount) {
        QPrintDialog dialog(&printer, this);
        dialog.setMinMax(1, pageCount);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange);
        return dialog.exec() == QDialog::Accepted;
    };
    m_opener = [](const QString& file) { QDesktopServices::openUrl(QUrl::fromLocalFile(file)); };

    pnlAction->setCaption(QStringLiteral(" ") + TranslateText(QStringLiteral("Action")));
    // The captions are the English texts: addCommand translates them for display and keeps the
    // untranslated text as the object name.
    addCommand(pnlAction, QStringLiteral("Print report"), &TfmReportPreview::PrintReport);
    addCommand(pnlAction, QStringLiteral("Open from file"), &TfmReportPreview::OpenFromFile);
    addCommand(pnlAction, QStringLiteral("Save to file"), &TfmReportPreview::SaveToFile);
    addCommand(pnlAction, QStringLiteral("Export..."), &TfmReportPreview::WebStyleLabel6Click);
    pnlView->setCaption(QStringLiteral(" ") + TranslateText(QStringLiteral("View")));
    addCommand(pnlView, QStringLiteral("One page"), &TfmReportPreview::OnePage);
    addCommand(pnlView, QStringLiteral("Two pages"), &TfmReportPreview::TwoPages);
    addCommand(pnlView, QStringLiteral("Page width"), &TfmReportPreview::PageWidth);
    addCommand(pnlView, QStringLiteral("Decrease zoom"), &TfmReportPreview::DecreaseZoom);
    addCommand(pnlView, QStringLiteral("Increase zoom"), &TfmReportPreview::IncreaseZoom);
    // the actions keep the height of their four commands; the view panel
    // takes the rest of the column
    pnlAction->setOpenHeight(pnlAction->sizeHint().height());
    // (the link box scrolls: its content tells the room the commands take)
    pnlView->setOpenHeight(pnlView->sizeHint().height() + pnlAditionalMain()->Content()->sizeHint().height()
                           + 2 * pnlAditionalMain()->frameWidth());
    // the caption stays at the top of the column, whatever room is left
    if (auto* column = qobject_cast<QVBoxLayout*>(pnlActionsArea()->layout()))
        column->addStretch(1);

    pnlReportName->setObjectName(QStringLiteral("pnlReportName"));
    // A plain child widget does not paint its palette's Window colour unless this is set, so the
    // tint below would not show without it.
    pnlReportName->setAutoFillBackground(true);
    QPalette pal = pnlReportName->palette();
    pal.setColor(QPalette::Window, QColor(0xE9, 0xE5, 0xD9));
    pnlReportName->setPalette(pal);
    lblReportCaption->setObjectName(QStringLiteral("lblReportCaption"));
    QFont captionFont = lblReportCaption->font();
    captionFont.setBold(true);
    // Scales the default size rather than fixing one, so a 10 point font becomes 13 point and a
    // larger user font stays larger.
    captionFont.setPointSizeF(captionFont.pointSizeF() * 1.3);
    lblReportCaption->setFont(captionFont);
    auto* nameLayout = new QHBoxLayout(pnlReportName);
    nameLayout->setContentsMargins(8, 4, 8, 4);
    nameLayout->addWidget(lblReportCaption, 1);
    nameLayout->addWidget(buildPageBar());

    pnlWarnings->setObjectName(QStringLiteral("pnlWarnings"));
    pnlWarnings->SetMessageType(2);
    // The strip starts without text, the same call ShowReport makes for a report that has no
    // warnings.
    pnlWarnings->ShowMessage(QString());
    frPreview->setObjectName(QStringLiteral("frPreview"));
    // The page commands rely on this connection: they move frPreview and leave the label and the
    // buttons to the signal.
    connect(frPreview, &ReportPreview::pageChanged, this, [this] { updatePageBar(); });
    QLayout* page = pnlGridAndButtons()->layout();
    page->addWidget(pnlReportName);
    page->addWidget(pnlWarnings);
    page->addWidget(frPreview);
    tsMain()->setCaption(TranslateText(QStringLiteral("Preview")));
    updatePageBar();
}

// Builds the bar from a table, one row per button in the order shown from left to right. The
// buttons and the label already exist from the constructor's initialiser list; here they get their
// looks and their place, and the layout makes them children of the bar.
QWidget* TfmReportPreview::buildPageBar()
{
    auto* bar = new QWidget;
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    const struct
    {
        QToolButton* button;
        const char* name;
        const char* hint;
        QStyle::StandardPixmap icon;
        void (TfmReportPreview::*move)();
    } buttons[] = {
        {btnFirstPage, "btnFirstPage", "First page", QStyle::SP_MediaSkipBackward, &TfmReportPreview::FirstPage},
        {btnPriorPage, "btnPriorPage", "Previous page", QStyle::SP_MediaSeekBackward, &TfmReportPreview::PriorPage},
        {nullptr, nullptr, nullptr, QStyle::SP_CustomBase, nullptr},
        {btnNextPage, "btnNextPage", "Next page", QStyle::SP_MediaSeekForward, &TfmReportPreview::NextPage},
        {btnLastPage, "btnLastPage", "Last page", QStyle::SP_MediaSkipForward, &TfmReportPreview::LastPage},
    };
    for (const auto& b : buttons) {
        // The row without a button marks the place of the page label, between the backward and the
        // forward buttons.
        if (!b.button) {
            lblPage->setObjectName(QStringLiteral("lblPage"));
            // Keeps the buttons from shifting under the mouse when the text grows, as from "Page 9
            // of 12" to "Page 10 of 12".
            lblPage->setMinimumWidth(110);
            lblPage->setAlignment(Qt::AlignCenter);
            layout->addWidget(lblPage);
            continue;
        }
        b.button->setObjectName(QLatin1String(b.name));
        b.button->setToolTip(TranslateText(QLatin1String(b.hint)));
        b.button->setIcon(style()->standardIcon(b.icon));
        b.button->setAutoRaise(true);
        // Clicking a page button leaves the keyboard focus where it was.
        b.button->setFocusPolicy(Qt::NoFocus);
        // The member pointer is copied into the lambda because the table is local to this method
        // and is gone when a click arrives.
        connect(b.button, &QToolButton::clicked, this, [this, move = b.move] { (this->*move)(); });
        layout->addWidget(b.button);
    }
    return bar;
}

// The page index counts from 0 and the label from 1. With 5 pages and index 4 the label reads
// "Page 5 of 5", the backward buttons are on since 4 > 0, and the forward ones are off since 5 < 5
// is false.
void TfmReportPreview::updatePageBar()
{
    const int count = frPreview->pageCount();
    const int page = frPreview->pageIndex();
    lblPage->setText(count == 0 ? QString()
                                : TranslateText(QStringLiteral("Page %1 of %2")).arg(page + 1).arg(count));
    btnFirstPage->setEnabled(page > 0);
    btnPriorPage->setEnabled(page > 0);
    btnNextPage->setEnabled(page + 1 < count);
    btnLastPage->setEnabled(page + 1 < count);
}

// Like the three methods after it, passes the move on to frPreview and does not touch the page
// bar, which pageChanged brings up to date.
void TfmReportPreview::PriorPage()
{
    frPreview->priorPage();
}

void TfmReportPreview::NextPage()
{
    frPreview->nextPage();
}

void TfmReportPreview::FirstPage()
{
    frPreview->firstPage();
}

void TfmReportPreview::LastPage()
{
    frPreview->lastPage();
}

TfmReportPreview::~TfmReportPreview()
{
    // Another instance may own the pointer, so it is cleared just by the one it points to.
    if (fmReportPreview == this)
        fmReportPreview = nullptr;
}

// Makes one clickable command and connects it to a member function. The object name is the
// untranslated caption, so it stays the same in each language, and changing a caption changes the
// name too.
TWebStyleLabel* TfmReportPreview::addCommand(TWebPanel* panel, const QString& caption,
                                             void (TfmReportPreview::*command)())
{
    auto* label = new TWebStyleLabel;
    label->setCaption(TranslateText(caption));
    label->setObjectName(caption);
    connect(label, &QPushButton::clicked, this, [this, command] { (this->*command)(); });
    // The two panels take their commands differently: the action panel through a plain layout, the
    // view panel through its link box. A panel other than pnlAction ends up in the link box.
    if (panel == pnlAction)
        pnlActionsMain()->layout()->addWidget(label);
    else
        pnlAditionalMain()->Append(label);
    return label;
}

// The caption the user sees wins, trimmed; when it is blank the name stored in the report is used.
// Printing takes it as the document name and saving as the proposed file name.
QString TfmReportPreview::shownName(const PreparedReport& report) const
{
    const QString shown = lblReportCaption->text().trimmed();
    return shown.isEmpty() ? report.name : shown;
}

// Takes a null report too: it clears the warnings and their tooltip, and the null is passed on to
// frPreview.
void TfmReportPreview::ShowReport(const QString& name, std::shared_ptr<const PreparedReport> report)
{
    lblReportCaption->setText(name);
    // The 8 pixels are the top and bottom margins of 4 each in this panel's layout. With hints of
    // 24 and 22 the panel becomes 32 high.
    pnlReportName->setFixedHeight(std::max(lblReportCaption->sizeHint().height(), btnNextPage->sizeHint().height()) + 8);
    QString warnings;
    // The strip has room for one warning, so three warnings show the first one followed by "(and 2
    // more)"; the tooltip holds them all, one per line.
    if (report && !report->warnings.isEmpty()) {
        warnings = report->warnings.first();
        if (report->warnings.size() > 1)
            warnings += u' ' + TranslateText(QStringLiteral("(and %1 more)")).arg(report->warnings.size() - 1);
    }
    pnlWarnings->ShowMessage(warnings);
    pnlWarnings->setToolTip(report ? report->warnings.join(u'\n') : QString());
    // The report is moved away here, so whatever needs it must stand above this line.
    frPreview->setReport(std::move(report));
    // Called directly so that the bar matches the new page count even if the page index stays the
    // same and no signal comes.
    updatePageBar();
}

// Adds the first extension of the chosen filter unless the name already ends in one that the
// filters list, in upper or lower case. With the PDF filter chosen, "sales" becomes "sales.pdf"
// and "sales.2024" becomes "sales.2024.pdf", but "sales.XLSX" is kept: a known extension that was
// typed beats the chosen type. A filter without a "*.ext" pattern leaves the name as it is.
QString TfmReportPreview::WithChosenExtension(const QString& fileName, const QString& chosenFilter,
                                              const QString& filters)
{
    const auto extensions = [](const QString& filter) {
        static const QRegularExpression pattern(QStringLiteral("\\*\\.(\\w+)"));
        QStringList found;
        for (auto it = pattern.globalMatch(filter); it.hasNext();)
            found << it.next().captured(1);
        return found;
    };
    const QStringList chosen = extensions(chosenFilter);
    if (chosen.isEmpty() || extensions(filters).contains(QFileInfo(fileName).suffix(), Qt::CaseInsensitive))
        return fileName;
    return fileName + u'.' + chosen.first();
}

void TfmReportPreview::PrintReport()
{
    const auto report = frPreview->report();
    if (!report || report->pageCount() == 0)
        return;
    QPrinter printer(QPrinter::HighResolution);
    // Set before the dialog opens, so that it starts from the report's own paper and orientation.
    printer.setPageLayout(report->pageLayout);
    // what a print to a file proposes: the report's name as the user knows
    // it, not the template's internal one
    printer.setDocName(shownName(*report));
    // Zero stands for "no range given" in QPrinter, which is why the page numbers are tested
    // against 0 after the dialog.
    printer.setFromTo(0, 0);
    if (!m_printDialog(printer, report->pageCount()))
        return;
    // Pages count from 1 here and both ends are printed. The whole report is the default; for 12
    // pages a range of 3 to 5 gives 3 and 5, and a range with no last page runs to 12.
    int from = 1;
    int to = report->pageCount();
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = printer.fromPage();
        to = printer.toPage() > 0 ? printer.toPage() : to;
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        // The preview's index counts from 0, so index 2 prints page 3.
        from = to = frPreview->pageIndex() + 1;
    }
    TReportProgressWindow progress(TranslateText(QStringLiteral("Printing the report...")));
    printReport(*report, printer, from, to, [&progress](int done, int total) { return progress.Step(done, total); });
}

void TfmReportPreview::OpenFromFile()
{
    const QString file = m_openChooser(TranslateText(QStringLiteral("Open from file")), QString(),
                                       qtFilter(kPreparedFilter)).name;
    if (file.isEmpty())
        return;
    auto report = std::make_shared<PreparedReport>(PreparedReport::loadFromFile(file));
    // Copied first because the next call moves the pointer: arguments are evaluated in no fixed
    // order, so reading report->name inside that call could meet an emptied pointer.
    const QString name = report->name;
    ShowReport(name, std::move(report));
}

void TfmReportPreview::SaveToFile()
{
    const auto report = frPreview->report();
    if (!report)
        return;
    const ChosenFile chosen = m_saveChooser(TranslateText(QStringLiteral("Save to file")),
                                            shownName(*report) + QStringLiteral(".vrp"), qtFilter(kPreparedFilter));
    if (chosen.name.isEmpty())
        return;
    // There is a single filter, so the constant serves as the chosen one as well: "May" becomes
    // "May.vrp".
    const QString file = WithChosenExtension(chosen.name, qtFilter(kPreparedFilter), qtFilter(kPreparedFilter));
    refuseLiveDatabaseTarget(file); // before the question whether to replace it
    // Asked about the completed name, the one that will be written. The dialog saw just what was
    // typed, "May" instead of "May.vrp", and its own overwrite question is switched off.
    if (QFileInfo::exists(file)
        && !m_question(TranslateText(QStringLiteral("The file %1 already exists. Replace it?"))
                           .arg(QDir::toNativeSeparators(file))))
        return;
    report->saveToFile(file);
}

// The export command. The steps depend on their order: the extension is completed first, because
// the target check, the choice of format and the replace question all work on the final name. A
// name for which reportExportFormat finds no format skips the question and goes straight to
// exportReport.
void TfmReportPreview::WebStyleLabel6Click()
{
    const auto report = frPreview->report();
    if (!report)
        return;
    // Proposed without an extension, so that the type chosen in the dialog decides it.
    const ChosenFile chosen = m_saveChooser(TranslateText(QStringLiteral("Export")),
                                            lblReportCaption->text().trimmed(), qtFilter(kExportFilter));
    if (chosen.name.isEmpty())
        return;
    // a name typed without its extension takes the type chosen in the dialog
    const QString file = WithChosenExtension(chosen.name, chosen.filter, qtFilter(kExportFilter));
    refuseLiveDatabaseTarget(file); // before the question whether to replace it
    // both questions come without the progress window: its own timer would
    // show it over a question's window
    if (reportExportFormat(file) && QFileInfo::exists(file)
        && !m_question(TranslateText(QStringLiteral("The file %1 already exists. Replace it?"))
                           .arg(QDir::toNativeSeparators(file))))
        return;
    bool written = false;
    {
        // The inner block destroys the progress window before the closing question is asked.
        TReportProgressWindow progress(TranslateText(QStringLiteral("Exporting the report...")));
        // The first callback answers yes without asking, since the replace question has been put
        // above.
        written = exportReport(
            *report, file, [](const QString&) { return true; },
            [&progress](int done, int total) { return progress.Step(done, total); });
    }
    // The question comes just after a file was written, and the file is opened only on a yes.
    if (written && m_question(TranslateText(QStringLiteral("msgExportFinished"))))
        m_opener(file);
}

void TfmReportPreview::OnePage()
{
    frPreview->setViewMode(ReportPreview::ViewMode::OnePage);
}

void TfmReportPreview::TwoPages()
{
    frPreview->setViewMode(ReportPreview::ViewMode::TwoPages);
}

void TfmReportPreview::PageWidth()
{
    frPreview->setViewMode(ReportPreview::ViewMode::PageWidth);
}

// Steps down by 10 and stops below 15, so the lowest value set here is 5: 15 becomes 5, while 14
// stays.
void TfmReportPreview::DecreaseZoom()
{
    const int zoom = frPreview->zoom();
    if (zoom >= 15)
        frPreview->setZoom(zoom - 10);
}

// Steps up by 10 with no upper limit of its own; a bound, if needed, has to come from setZoom.
void TfmReportPreview::IncreaseZoom()
{
    frPreview->setZoom(frPreview->zoom() + 10);
}

} // namespace vcrm

#include "moc_TfmReportPreview.cpp"
