#include "reports/TfmReportPreview.h"

#include "controls/TWebPanel.h"
#include "controls/TWebStyleLabel.h"
#include "core/MessageDlg.h"
#include "platform/i18n/TranslateText.h"
#include "platform/report/ReportExport.h"
#include "platform/util/Error.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QUrl>
#include <QVBoxLayout>

namespace vcrm {

TfmReportPreview* fmReportPreview = nullptr;

namespace {

const char* const kExportFilter =
    "Adobe PDF (*.pdf)|Microsoft Excel (*.xlsx)|Web page (*.html)|Text file (*.txt)|CSV file (*.csv)";
const char* const kPreparedFilter = "Prepared reports (*.vrp)";

QString qtFilter(const char* filter)
{
    return QString::fromLatin1(filter).replace(u'|', QStringLiteral(";;"));
}

} // namespace

TfmReportPreview::TfmReportPreview(QWidget* parent)
    : QWidget(parent), frPreview(new ReportPreview), pnlReportName(new QWidget), lblReportCaption(new QLabel),
      pnlAction(new TWebPanel), pnlView(new TWebPanel)
{
    setObjectName(QStringLiteral("fmReportPreview"));
    if (!fmReportPreview)
        fmReportPreview = this;
    m_saveChooser = [this](const QString& caption, const QString& proposed, const QString& filter) {
        QFileDialog dialog(this, caption, proposed, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // the overwrite question is ours, asked once
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    m_openChooser = [this](const QString& caption, const QString& proposed, const QString& filter) {
        return QFileDialog::getOpenFileName(this, caption, proposed, filter);
    };
    m_question = [](const QString& text) {
        return ShowMessageDlg(text, mtConfirmation, MsgButtons::YesNo, 0, mbYes) == msgDlgModalResult(mbYes);
    };
    m_opener = [](const QString& file) { QDesktopServices::openUrl(QUrl::fromLocalFile(file)); };

    pnlAction->setCaption(QStringLiteral(" ") + TranslateText(QStringLiteral("Action")));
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

    auto* side = new QWidget;
    side->setFixedWidth(170);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(4, 4, 4, 4);
    for (TWebPanel* panel : {pnlAction, pnlView}) {
        panel->contentLayout()->addStretch(1);
        panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    }
    sideLayout->addWidget(pnlAction);
    sideLayout->addWidget(pnlView);
    sideLayout->addStretch(1);

    pnlReportName->setObjectName(QStringLiteral("pnlReportName"));
    pnlReportName->setAutoFillBackground(true);
    QPalette pal = pnlReportName->palette();
    pal.setColor(QPalette::Window, QColor(0xE9, 0xE5, 0xD9));
    pnlReportName->setPalette(pal);
    lblReportCaption->setObjectName(QStringLiteral("lblReportCaption"));
    QFont captionFont = lblReportCaption->font();
    captionFont.setBold(true);
    captionFont.setPointSizeF(captionFont.pointSizeF() * 1.3);
    lblReportCaption->setFont(captionFont);
    auto* nameLayout = new QHBoxLayout(pnlReportName);
    nameLayout->setContentsMargins(8, 4, 8, 4);
    nameLayout->addWidget(lblReportCaption);

    frPreview->setObjectName(QStringLiteral("frPreview"));
    auto* right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    right->addWidget(pnlReportName);
    right->addWidget(frPreview, 1);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(side);
    layout->addLayout(right, 1);
}

TfmReportPreview::~TfmReportPreview()
{
    if (fmReportPreview == this)
        fmReportPreview = nullptr;
}

TWebStyleLabel* TfmReportPreview::addCommand(TWebPanel* panel, const QString& caption,
                                             void (TfmReportPreview::*command)())
{
    auto* label = new TWebStyleLabel;
    label->setCaption(TranslateText(caption));
    label->setObjectName(caption);
    connect(label, &QPushButton::clicked, this, [this, command] { (this->*command)(); });
    panel->contentLayout()->addWidget(label);
    return label;
}

void TfmReportPreview::ShowReport(const QString& name, std::shared_ptr<const PreparedReport> report)
{
    lblReportCaption->setText(name);
    pnlReportName->setFixedHeight(lblReportCaption->sizeHint().height() + 8);
    frPreview->setReport(std::move(report));
}

void TfmReportPreview::PrintReport()
{
    const auto report = frPreview->report();
    if (!report || report->pageCount() == 0)
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(report->pageLayout);
    printer.setDocName(report->name);
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, report->pageCount());
    if (dialog.exec() != QDialog::Accepted)
        return;
    printReport(*report, printer);
}

void TfmReportPreview::OpenFromFile()
{
    const QString file = m_openChooser(TranslateText(QStringLiteral("Open from file")), QString(),
                                       qtFilter(kPreparedFilter));
    if (file.isEmpty())
        return;
    auto report = std::make_shared<PreparedReport>(PreparedReport::loadFromFile(file));
    const QString name = report->name;
    ShowReport(name, std::move(report));
}

void TfmReportPreview::SaveToFile()
{
    const auto report = frPreview->report();
    if (!report)
        return;
    QString file = m_saveChooser(TranslateText(QStringLiteral("Save to file")), report->name + QStringLiteral(".vrp"),
                                 qtFilter(kPreparedFilter));
    if (file.isEmpty())
        return;
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".vrp");
    if (QFileInfo::exists(file)
        && !m_question(TranslateText(QStringLiteral("The file %1 already exists. Replace it?"))
                           .arg(QDir::toNativeSeparators(file))))
        return;
    report->saveToFile(file);
}

void TfmReportPreview::WebStyleLabel6Click()
{
    const auto report = frPreview->report();
    if (!report)
        return;
    const QString file = m_saveChooser(TranslateText(QStringLiteral("Export")), lblReportCaption->text().trimmed(),
                                       qtFilter(kExportFilter));
    if (file.isEmpty())
        return;
    const bool written = exportReport(*report, file, [this](const QString& existing) {
        return m_question(TranslateText(QStringLiteral("The file %1 already exists. Replace it?"))
                              .arg(QDir::toNativeSeparators(existing)));
    });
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

void TfmReportPreview::DecreaseZoom()
{
    const int zoom = frPreview->zoom();
    if (zoom >= 15)
        frPreview->setZoom(zoom - 10);
}

void TfmReportPreview::IncreaseZoom()
{
    frPreview->setZoom(frPreview->zoom() + 10);
}

} // namespace vcrm

#include "moc_TfmReportPreview.cpp"
