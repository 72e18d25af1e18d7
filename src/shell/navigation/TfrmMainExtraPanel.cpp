// The main window's extra panel: a page control on the right whose tabs carry
// frames that live beside the sections (the changed files, the call centre's
// frames), and the closing's question about changed files.
#include "shell/TfrmMain.h"

#include "controls/ControlTypes.h"
#include "controls/DrawnIcons.h"
#include "controls/TImageList.h"
#include "controls/TWebPageControl.h"
#include "controls/TWebTabSheet.h"
#include "core/MessageDlg.h"
#include "core/TdmConnection.h"
#include "framework/addinfo/TfmFile.h"
#include "framework/templates/TfmExtraFile.h"
#include "framework/templates/TfmExtraTemplate.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"

#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace vcrm {

namespace {

// The dial panel of the call centre, known by its class name so that the
// main window needs none of the call centre's headers. A panel whose tab is
// hidden is closing (freed later) and no longer holds the panel.
TWebTabSheet* dialSheet(const TWebPageControl& pages)
{
    for (int i = 0; i < pages.pageCount(); ++i) {
        TWebTabSheet* sheet = pages.page(i);
        if (!sheet->tabVisible())
            continue;
        for (QObject* child : sheet->children())
            if (child->inherits("vcrm::TfmCallCenterDial"))
                return sheet;
    }
    return nullptr;
}

} // namespace

void TfrmMain::buildExtraPanel()
{
    m_splExtra = new QSplitter(Qt::Horizontal, this);
    m_splExtra->setObjectName(QStringLiteral("splExtra"));
    m_splExtra->setChildrenCollapsible(false);
    m_splExtra->addWidget(m_clientArea);
    m_pnlExtra = new QWidget(m_splExtra);
    m_pnlExtra->setObjectName(QStringLiteral("pnlExtra"));
    m_pnlExtra->setMinimumWidth(160);
    auto* layout = new QVBoxLayout(m_pnlExtra);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pcExtra = new TWebPageControl(m_pnlExtra);
    m_pcExtra->setObjectName(QStringLiteral("pcExtra"));
    m_pcExtra->setOnChanging([this](TWebTabSheet* page) { return pcExtraChanging(page); });
    // the tabs' pictures: changed files; a call, one that ended, a held
    // call, a call held for a transfer; the dial panel shows the call's
    auto* images = new TImageList(16, 16, m_pcExtra);
    images->add(drawnIcon(DrawnIcon::Document).pixmap(16, 16));
    images->add(drawnIcon(DrawnIcon::Phone).pixmap(16, 16));
    images->add(drawnIcon(DrawnIcon::Phone).pixmap(QSize(16, 16), QIcon::Disabled));
    images->add(drawnIcon(DrawnIcon::Pause).pixmap(16, 16));
    images->add(drawnIcon(DrawnIcon::Operators).pixmap(16, 16));
    m_pcExtra->setImages(images);
    connect(m_pcExtra, &TWebPageControl::buttonPopup, this, [this](const QPoint& at) { pcExtraButtonPopup(at); });
    layout->addWidget(m_pcExtra);
    m_splExtra->addWidget(m_pnlExtra);
    m_splExtra->setStretchFactor(0, 1);
    m_splExtra->setStretchFactor(1, 0);
    m_pnlExtra->hide();
    connect(m_splExtra, &QSplitter::splitterMoved, this, [this] { extraSplitterMoved(); });
    setCentralWidget(m_splExtra);
}

TfmExtraFile* TfrmMain::ExtraFiles() const
{
    return m_extraFiles;
}

void TfrmMain::installExtraPanelHooks()
{
    TExtraPanelHost host;
    host.showExtraPanel = [this](bool visible) { ShowExtraPanel(visible); };
    host.closeExtraFrame = [this](TfmExtraTemplate* frame) { CloseExtraFrame(frame); };
    TfmExtraTemplate::SetHost(std::move(host));
    // an opened file changed on disk: listed on the changed-files tab
    TfmFile::setChangedFileHandler([this](const TFileOpenThread::Target& target) {
        ShowExtraFiles(true);
        m_extraFiles->AddFile(target.tempFileName, target.fileName, target.subjId, target.linkTable, target.fileId);
    });
    // the changed-files tab stores through an attached-files frame of its own
    TfmExtraFile::SetFileSaver([this](const QString& path, qint64 fileId, const QString& linkTable, qint64 recordId) {
        if (!dmConnection)
            throw Error(TranslateText(QStringLiteral("Attached files are not available")));
        if (!m_extraFileStore) {
            m_extraFileStore = new TfmFile(m_pnlExtra);
            m_extraFileStore->hide();
        }
        m_extraFileStore->SetLinkTable(linkTable);
        m_extraFileStore->SaveChangedFile(path, fileId, linkTable, recordId);
    });
    // the file lists the sections show read the stored files again
    TfmExtraFile::SetFilesSavedHandler([this] {
        for (TfmFile* files : m_clientArea->findChildren<TfmFile*>())
            if (!files->LinkTable().isEmpty() && files->SubjId() > 0)
                files->SetSubjectId(files->SubjId());
    });
}

void TfrmMain::removeExtraPanelHooks()
{
    TfmExtraTemplate::SetHost({});
    TfmFile::setChangedFileHandler({});
    TfmExtraFile::SetFileSaver({});
    TfmExtraFile::SetFilesSavedHandler({});
}

void TfrmMain::ShowExtraPanel(bool visible)
{
    if (visible == m_pnlExtra->isVisibleTo(this))
        return;
    m_pnlExtra->setVisible(visible);
    if (visible) {
        // the panel comes back at its last width, never more than half the window
        const int total = m_splExtra->width();
        const int extra = std::min(m_extraWidth, std::max(total / 2 - 1, m_pnlExtra->minimumWidth()));
        m_splExtra->setSizes({std::max(total - extra - m_splExtra->handleWidth(), 0), extra});
        m_extraWidth = extra;
    }
}

void TfrmMain::ShowExtraFiles(bool visible)
{
    if (!m_extraFiles) {
        auto* sheet = new TWebTabSheet(m_pcExtra);
        sheet->setObjectName(QStringLiteral("tsExtraFiles"));
        m_extraFiles = new TfmExtraFile(sheet);
    }
    m_extraFiles->SetTabVisible(visible);
}

void TfrmMain::CloseExtraFrame(TfmExtraTemplate* frame)
{
    if (!frame)
        return;
    frame->SetTabVisible(false);
    // freed later: the frame may be closing from inside one of its own handlers
    TWebTabSheet* sheet = frame->Sheet();
    frame->deleteLater();
    if (sheet)
        sheet->deleteLater();
}

bool TfrmMain::pcExtraChanging(TWebTabSheet* newPage) const
{
    const TWebTabSheet* dial = dialSheet(*m_pcExtra);
    return !dial || newPage == dial;
}

bool TfrmMain::pcExtraButtonPopup(const QPoint& globalPos)
{
    const QPoint at = m_pcExtra->mapFromGlobal(globalPos);
    for (int tab = 0; tab < m_pcExtra->tabCount(); ++tab) {
        if (!m_pcExtra->tabRect(tab).contains(at))
            continue;
        TfmExtraTemplate* frame = TfmExtraTemplate::FrameOfSheet(m_pcExtra->pageOfTab(tab));
        QMenu* menu = frame ? frame->TabPopupMenu() : nullptr;
        if (!menu)
            return false;
        menu->popup(globalPos);
        return true;
    }
    return false;
}

bool TfrmMain::splExtraCanResize(int newWidth) const
{
    return newWidth < m_extraWidth || newWidth < width() / 2;
}

void TfrmMain::extraSplitterMoved()
{
    const QList<int> sizes = m_splExtra->sizes();
    if (sizes.size() < 2)
        return;
    const int newWidth = sizes.at(1);
    if (splExtraCanResize(newWidth)) {
        m_extraWidth = newWidth;
        return;
    }
    // too wide: the panel stays as it was
    const int total = sizes.at(0) + sizes.at(1);
    m_splExtra->setSizes({total - m_extraWidth, m_extraWidth});
}

void TfrmMain::saveChangedFilesBeforeClosing()
{
    if (!m_extraFiles || !m_extraFiles->Sheet() || !m_extraFiles->Sheet()->tabVisible()
        || m_extraFiles->FileCount() == 0)
        return;
    if (ShowMessageDlg(TranslateText(QStringLiteral("msgSomeFilesWereChanged")), mtConfirmation, MsgButtons::YesNo,
                       0)
        == ModalResult::mrYes)
        m_extraFiles->btnSaveAll()->click();
}

} // namespace vcrm
