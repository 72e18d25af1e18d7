#include "framework/templates/TfmBaseTemplate.h"

#include "controls/SplitterDrags.h"
#include "controls/TWebCaptionButton.h"
#include "controls/TWebPageControl.h"
#include "controls/TWebPanel.h"
#include "controls/TWebTabSheet.h"
#include "forms/EditFormRoutines.h"
#include "core/ServiceRoutines.h"
#include "core/TStorage.h"
#include "framework/templates/LinkBox.h"
#include "framework/templates/SectionTemplateTools.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/i18n/TranslateText.h"

#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace vcrm {

namespace {

const QString kWidthValue = QStringLiteral("pnlActionsAreaWidth");
constexpr int kDesignedWidth = 146;

// The width the left column needs to show every caption in it whole: the
// frame's caption, the panels' titles and the link labels, each on one line
// from where it stands.
int captionsWidth(QWidget* column)
{
    int needed = 0;
    for (QWidget* w : column->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(column))
            continue;
        const auto* label = qobject_cast<QLabel*>(w);
        const auto* link = qobject_cast<TWebCaptionButton*>(w);
        if (!link && !(label && !label->wordWrap() && !label->text().isEmpty()))
            continue;
        int width = w->sizeHint().width();
        // a link's caption on one line, wrapping or not, inside its 1-pixel
        // border: the hint of a link that does not size itself is a fixed one
        if (link)
            width = std::max(width, w->fontMetrics().horizontalAdvance(link->caption()) + 2);
        int right = w->mapTo(column, QPoint(0, 0)).x() + width + 4;
        // a link box keeps room for its scroll bar
        for (QWidget* p = w->parentWidget(); p && p != column; p = p->parentWidget())
            if (auto* box = qobject_cast<QScrollArea*>(p)) {
                if (box->verticalScrollBar()->isVisible())
                    right += box->verticalScrollBar()->width();
                break;
            }
        needed = std::max(needed, right);
    }
    return needed;
}

// Widens the left column, once it is first shown with what the section put
// into it, to the width its captions need when the width it has (the
// designed one, or one stored by a session in another language or with
// other fonts) would cut them; a wider column stays as it is. Fits again
// whenever a link box of the column starts to scroll (a shorter window, a
// panel opened): its scroll bar takes room from the captions. Tells `shown`
// that the column has had a width on the screen, the only one worth storing.
class LeftColumnFit : public QObject
{
public:
    LeftColumnFit(QSplitter* splitter, QWidget* column, bool& shown)
        : QObject(column)
        , m_splitter(splitter)
        , m_column(column)
        , m_shown(shown)
    {
        column->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        if (watched == m_column) {
            m_column->removeEventFilter(this);
            m_shown = true;
            for (auto* box : m_column->findChildren<QScrollArea*>())
                box->verticalScrollBar()->installEventFilter(this);
        }
        // after the section's own show has filled the column and laid it out
        QTimer::singleShot(0, this, [this] { fit(); });
        return false;
    }

private:
    void fit()
    {
        QList<int> sizes = m_splitter->sizes();
        if (sizes.size() < 2)
            return;
        const int needed = captionsWidth(m_column);
        const int total = sizes[0] + sizes[1];
        if (needed <= sizes[0] || total <= needed)
            return;
        sizes[1] = std::max(total - needed, 0);
        sizes[0] = needed;
        m_splitter->setSizes(sizes);
    }

    QSplitter* m_splitter;
    QWidget* m_column;
    bool& m_shown;
};

} // namespace

TfmBaseTemplate::TfmBaseTemplate(QWidget* Owner, const QString& Name)
    : QWidget(Owner)
    , m_name(Name)
    , m_dsMain(new DataSource(this))
{
    setObjectName(Name);
    m_dsMain->setObjectName(QStringLiteral("dsMain"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_spCommandManager = new QSplitter(Qt::Horizontal, this);
    m_spCommandManager->setObjectName(QStringLiteral("spCommandManager"));
    m_spCommandManager->setHandleWidth(4);
    m_spCommandManager->setChildrenCollapsible(false);
    outer->addWidget(m_spCommandManager);

    m_pnlActionsArea = new QWidget;
    m_pnlActionsArea->setObjectName(QStringLiteral("pnlActionsArea"));
    auto* left = new QVBoxLayout(m_pnlActionsArea);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    m_pnlCaption = new QWidget;
    BuildFrameCaption(m_pnlCaption, m_imgIcon, m_lblFrameCaption, m_lblFrameCaptionShadow);
    m_imgIcon->setObjectName(QStringLiteral("imgIcon"));
    left->addWidget(m_pnlCaption);

    auto* column = m_spActions = new QSplitter(Qt::Vertical);
    column->setObjectName(QStringLiteral("spActions"));
    column->setChildrenCollapsible(false);
    m_pnlActions = new TWebPanel;
    m_pnlActions->setObjectName(QStringLiteral("pnlActions"));
    m_pnlActions->setCaption(u' ' + TranslateText(QStringLiteral("Actions")));
    m_pnlActions->setOpenHeight(112);
    m_pnlActions->setCanClose(true);
    m_pnlActionsMain = new QWidget;
    m_pnlActionsMain->setObjectName(QStringLiteral("pnlActionsMain"));
    auto* actionsMain = new QVBoxLayout(m_pnlActionsMain);
    actionsMain->setContentsMargins(0, 0, 0, 0);
    m_pnlActions->contentLayout()->addWidget(m_pnlActionsMain);
    m_pnlAdditional = new TWebPanel;
    m_pnlAdditional->setObjectName(QStringLiteral("pnlAdditional"));
    m_pnlAdditional->setCaption(u' ' + TranslateText(QStringLiteral("Additional")));
    m_pnlAdditional->setOpenHeight(112);
    m_pnlAditionalMain = new TLinkBox;
    m_pnlAditionalMain->setObjectName(QStringLiteral("pnlAditionalMain"));
    m_pnlAdditional->contentLayout()->addWidget(m_pnlAditionalMain);
    // the column's splitter, not the panels, decides their heights: a panel
    // of a fixed height would leave the rest of the column to the caption
    for (TWebPanel* panel : {m_pnlActions, m_pnlAdditional})
        panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    column->addWidget(m_pnlActions);
    column->addWidget(m_pnlAdditional);
    column->setStretchFactor(1, 1);
    left->addWidget(column, 1);
    m_spCommandManager->addWidget(m_pnlActionsArea);

    m_pnlMainArea = new QWidget;
    m_pnlMainArea->setObjectName(QStringLiteral("pnlMainArea"));
    auto* main = new QVBoxLayout(m_pnlMainArea);
    main->setContentsMargins(0, 0, 0, 0);
    m_pcMain = new TWebPageControl;
    m_pcMain->setObjectName(QStringLiteral("pcMain"));
    m_tsMain = new TWebTabSheet(m_pcMain, TranslateText(QStringLiteral("List")));
    m_tsMain->setObjectName(QStringLiteral("tsMain"));
    auto* page = new QVBoxLayout(m_tsMain);
    page->setContentsMargins(0, 0, 0, 0);
    m_pnlGridAndButtons = new QWidget;
    m_pnlGridAndButtons->setObjectName(QStringLiteral("pnlGridAndButtons"));
    auto* grid = new QVBoxLayout(m_pnlGridAndButtons);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    page->addWidget(m_pnlGridAndButtons);
    main->addWidget(m_pcMain);
    m_spCommandManager->addWidget(m_pnlMainArea);
    m_spCommandManager->setStretchFactor(1, 1);
    WatchSplitterDrags(m_spCommandManager);

    const int stored = ReadRegistryInteger(m_name, kWidthValue, -1);
    const int width = stored > 0 ? stored : kDesignedWidth;
    // a stored width stands as far as the captions of this language fit in it
    new LeftColumnFit(m_spCommandManager, m_pnlActionsArea, m_columnShown);
    m_spCommandManager->setSizes({width, 800});
    m_pnlActionsArea->resize(width, m_pnlActionsArea->height());
    if (Owner && Owner->layout())
        Owner->layout()->addWidget(this);
}

TfmBaseTemplate::~TfmBaseTemplate()
{
    try {
        // a frame never shown (the preview of a session that printed
        // nothing) has only the squeezed width of a splitter never laid out
        // on the screen, and one the layout alone gave the column is no
        // choice of the user's: the width stored before stays
        if (m_columnShown && SizedByUser(*m_pnlActionsArea))
            WriteRegistryInteger(m_name, kWidthValue,
                                 m_spCommandManager->sizes().value(0, m_pnlActionsArea->width()));
    } catch (...) {
        // a width that cannot be stored is not worth a failing close
    }
}

TWebPanel* TfmBaseTemplate::AddLeftPanel(const QString& Caption, const QString& StorageKey)
{
    auto* panel = new TWebPanel;
    panel->setCaption(u' ' + TranslateText(Caption));
    panel->setCanClose(true);
    panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // after the actions panel and the panels added before, above "Additional"
    m_spActions->insertWidget(1 + m_leftPanels, panel);
    m_spActions->setStretchFactor(1 + m_leftPanels, 1);
    ++m_leftPanels;
    panel->setRegistryPath(TStorage::defaultRoot() + u'\\' + StorageKey);
    panel->setStoreToRegistry(true);
    panel->loaded();
    return panel;
}

QString TfmBaseTemplate::Caption() const
{
    return m_lblFrameCaption->text();
}

void TfmBaseTemplate::SetCaption(const QString& Text)
{
    m_lblFrameCaption->setText(Text);
    m_lblFrameCaptionShadow->setText(Text);
    // the user knows the frame's list by the frame's caption
    if (DataSet* data = m_dsMain->dataSet())
        data->setCaption(Text);
}

void TfmBaseTemplate::AddRecord()
{
    if (DataSet* data = m_dsMain->dataSet())
        data->insert();
    ShowEditForm(AddCaption);
}

void TfmBaseTemplate::EditRecord()
{
    ShowEditForm(EditCaption);
}

void TfmBaseTemplate::CopyRecord()
{
    if (DataSet* data = m_dsMain->dataSet()) {
        QVariantList values;
        CopyRecordAsNew(*data, values);
    }
    ShowEditForm(CopyCaption);
}

void TfmBaseTemplate::ShowEditForm(const QString&)
{
}

void TfmBaseTemplate::ExtraHook()
{
}

} // namespace vcrm
