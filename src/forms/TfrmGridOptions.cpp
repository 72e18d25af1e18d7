/*
 * Lets the user switch a grid's group panel and summary footers on or off and write its rows to a
 * file. ShowGridOptions points a shared dialog at a grid and a proposed file name, and FormShow
 * then copies the grid's state into the check boxes. btnOKClick copies them back, but only after
 * the base class has settled on mrOk. Export does not depend on OK: its button checks the user's
 * right, asks for a name and picks the format from that name's suffix. The grid is held through a
 * QPointer, so every use of it tests for null first.
 */
#include "forms/TfrmGridOptions.h"

#include "controls/TWebStyleButton.h"
#include "forms/EditFormRoutines.h"
#include "core/MessageDlg.h"
#include "core/ServiceRoutines.h"
#include "core/TdmAddInfo.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"
#include "platform/widgets/FileDialogs.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

namespace vcrm {

namespace {

// Both filters are keys for TranslateText. They are translated when the dialog is built, not here,
// because these constants are initialised at program start.
const QString kExcelFilter = QStringLiteral("Microsoft Excel (*.xlsx)");
const QString kHtmlFilter = QStringLiteral("Web page (*.html)");

// The default file name asker. An empty result means that the user cancelled, and btnExportClick
// then stops without a message.
QString askWithFileDialog(QWidget* parent, const QString& proposed)
{
    const auto made = MakeFileDialog(parent, TranslateText(QStringLiteral("Export")));
    QFileDialog& dialog = *made;
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({TranslateText(kExcelFilter), TranslateText(kHtmlFilter)});
    // a name typed without extension gets the Excel one
    dialog.setDefaultSuffix(QStringLiteral("xlsx"));
    dialog.selectFile(proposed);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

QLabel* boldLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

// The name asker and the file opener get their defaults here, so the dialog works without any
// setup; the setters replace them later.
TfrmGridOptions::TfrmGridOptions(QWidget* parent)
    : TfrmEditTemplate(parent)
    , m_cbSummaryPanel(new QCheckBox(TranslateText(QStringLiteral("eShowResultPanel")), pnlControls()))
    , m_cbGroupPanel(new QCheckBox(TranslateText(QStringLiteral("eShowGroupPanel")), pnlControls()))
    , m_btnExport(new TWebStyleButton(pnlControls()))
    , m_askFileName(askWithFileDialog)
    , m_openFile([](const QString& file) { QDesktopServices::openUrl(QUrl::fromLocalFile(file)); })
{
    setObjectName(QStringLiteral("frmGridOptions"));
    setWindowTitle(TranslateText(QStringLiteral("Parameters")));
    m_cbSummaryPanel->setObjectName(QStringLiteral("cbSummaryPanel"));
    m_cbGroupPanel->setObjectName(QStringLiteral("cbGroupPanel"));
    m_btnExport->setObjectName(QStringLiteral("btnExport"));
    m_btnExport->setCaption(TranslateText(QStringLiteral("eExport...")));
    m_btnExport->setFixedSize(90, 21);
    m_btnExport->setAlignment(ControlTypes::taCenter);
    connect(m_btnExport, &QPushButton::clicked, this, [this] { btnExportClick(); });

    auto* separator = new QFrame(pnlControls());
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    auto* exportText = new QLabel(TranslateText(QStringLiteral("You can export data to Microsoft Excel or HTML")),
                                  pnlControls());
    exportText->setWordWrap(true);

    auto* layout = new QVBoxLayout(pnlControls());
    layout->setContentsMargins(7, 7, 7, 7);
    layout->addWidget(boldLabel(TranslateText(QStringLiteral("eBrowseProperties:")), pnlControls()));
    layout->addWidget(m_cbSummaryPanel);
    layout->addWidget(m_cbGroupPanel);
    layout->addSpacing(6);
    layout->addWidget(separator);
    layout->addWidget(boldLabel(TranslateText(QStringLiteral("eExport")), pnlControls()));
    layout->addWidget(exportText);
    layout->addWidget(m_btnExport, 0, Qt::AlignRight);
    layout->addStretch();
    resize(330, 230);
}

TfrmGridOptions::~TfrmGridOptions() = default;

void TfrmGridOptions::FormShow()
{
    TfrmEditTemplate::FormShow();
    // Without a grid the boxes keep the state of the previous show, which does no harm as they are
    // disabled below.
    if (m_grid) {
        m_cbGroupPanel->setChecked(m_grid->isGroupPanelVisible());
        m_cbSummaryPanel->setChecked(m_grid->isFooterVisible());
    }
    // The presence of a grid passes from the first box to the second and on to OK, so the three
    // are enabled or disabled together.
    m_cbGroupPanel->setEnabled(m_grid != nullptr);
    m_cbSummaryPanel->setEnabled(m_cbGroupPanel->isEnabled());
    btnOK()->setEnabled(m_cbSummaryPanel->isEnabled());
}

void TfrmGridOptions::btnOKClick()
{
    TfrmEditTemplate::btnOKClick();
    // Only a dialog that closes with OK changes the grid: a form script that
    // keeps it open leaves the grid as it was until the user decides.
    if (!m_grid || ModalResult() != ModalResult::mrOk)
        return;
    m_grid->setGroupPanelVisible(m_cbGroupPanel->isChecked());
    // One box drives both kinds of footer. FormShow reads only the grid's own footer, so OK also
    // brings the group footers in line with it.
    m_grid->setGroupFootersVisible(m_cbSummaryPanel->isChecked());
    m_grid->setFooterVisible(m_cbSummaryPanel->isChecked());
}

// An administrator passes before any setting is read. For others the stored flag decides, and a
// missing data module counts as permission.
bool TfrmGridOptions::userMayExport() const
{
    if (CurrentUserIsAdmin)
        return true;
    if (!dmAddInfo)
        return true; // the setting's default
    const TSysInfoSnapshot settings = dmAddInfo->OpenSysInfo(QStringLiteral("UserCanExportGrid"));
    return TdmAddInfo::GetSysInfoFlag(settings, QStringLiteral("UserCanExportGrid"), true);
}

void TfrmGridOptions::btnExportClick()
{
    // The right is checked before the grid, so a user without it gets the warning even when no
    // grid is set.
    if (!userMayExport()) {
        ShowMessageDlg(TranslateText(QStringLiteral("msgOnlyAdminCanExportGrid")), mtWarning, MsgButtons::OK, 0);
        return;
    }
    if (!m_grid)
        return;
    // Drops the last extension but keeps a folder if there is one: "deals.xlsx" becomes "deals"
    // and "/tmp/deals.xlsx" becomes "/tmp/deals". QFileInfo reports the path "." for a bare name,
    // so the test for a slash tells it from "./deals.xlsx", which keeps its "./".
    const QFileInfo proposed(m_exportFileName);
    const QString stem = proposed.path() == QStringLiteral(".") && !m_exportFileName.contains(u'/')
                             ? proposed.completeBaseName()
                             : proposed.path() + u'/' + proposed.completeBaseName();
    const QString chosen = m_askFileName ? m_askFileName(this, stem) : QString();
    if (chosen.isEmpty())
        return;
    // The name decides the format, not the filter picked in the dialog. Lower-casing makes
    // "Deals.XLSX" an Excel export too.
    const QString suffix = QFileInfo(chosen).suffix().toLower();
    if (suffix == QStringLiteral("xlsx")) {
        m_grid->exportToXlsx(chosen);
    } else if (suffix == QStringLiteral("html") || suffix == QStringLiteral("htm")) {
        m_grid->exportToHtml(chosen);
    } else {
        // Another extension, such as "deals.csv", writes nothing, and the user has to start the
        // export again.
        ShowMessageDlg(TranslateText(QStringLiteral("msgExportFileTypeUnknown"), QFileInfo(chosen).fileName()),
                       mtWarning, MsgButtons::OK, 0);
        return;
    }
    if (ShowMessageDlg(TranslateText(QStringLiteral("msgExportFinishedAndOpen")), mtConfirmation, MsgButtons::YesNo,
                       0, mbYes)
            == ModalResult::mrYes
        && m_openFile)
        m_openFile(chosen);
}

void ShowGridOptions(DataGrid* Grid, const QString& ExportFileName)
{
    // one dialog for the whole run, as every grid shares it
    static QPointer<TfrmGridOptions> dialog;
    // The dialog has no parent, so the connection to aboutToQuit is what deletes it. The QPointer
    // then turns null by itself.
    if (!dialog) {
        dialog = new TfrmGridOptions;
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, dialog.data(),
                         &QObject::deleteLater);
    }
    // The grid and the name must be set before ShowModal, because FormShow reads the grid and both
    // still hold the values of the previous call.
    dialog->SetGrid(Grid);
    dialog->SetExportFileName(ExportFileName);
    dialog->ShowModal();
}

} // namespace vcrm

#include "moc_TfrmGridOptions.cpp"
