/*
 * Folds a captioned panel to its caption bar and unfolds it again, remembering the height it had
 * while open. Clicks reach toggle(), which goes through setOpened() to applyHeight(), where the
 * widget's size limits, the chevron and the layout hint are brought in line with m_opened.
 * recordOpenHeight() compares the widget's height with m_seenHeight and has to run before m_opened
 * changes, because m_opened decides whether a new height counts. An installed store supplies the
 * remembered state in loaded() and receives it back in the destructor.
 */
#include "controls/TWebPanel.h"

#include "controls/SplitterDrags.h"

#include "controls/PaintUtils.h"
#include "controls/TWebFlatPanel.h"
#include "controls/WebPanelStateStore.h"
#include "platform/util/Error.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>


namespace vcrm {

namespace {

// Returns a reference so that the setter can assign through it; the pointer stays null until a
// store is installed, and callers check for that.
IWebPanelStateStore*& installedStore()
{
    static IWebPanelStateStore* store = nullptr;
    return store;
}

} // namespace

IWebPanelStateStore* webPanelStateStore()
{
    return installedStore();
}

// Only the pointer is kept, and panel destructors still use it, so the store must outlive the
// panels or be replaced by null first.
void setWebPanelStateStore(IWebPanelStateStore* store)
{
    installedStore() = store;
}

namespace {

// The chevron button's pictures: a white round button with a double chevron,
// pointing up while the panel is open ("WSCLOSE"), down while folded ("WSOPEN").
QPixmap drawChevron(bool pointsUp)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0xB0, 0xB8, 0xC8), 1));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    painter.setPen(QPen(QColor(0x2A, 0x4A, 0x80), 1.5));
    painter.setBrush(Qt::NoBrush);
    for (int row = 0; row < 2; ++row) {
        // Pointing up, the two strokes have their ends at y 7 and 11 and their tips at 4.5 and
        // 8.5; pointing down, the ends are at 9 and 5 and the tips at 11.5 and 7.5.
        const qreal y = pointsUp ? 7.0 + 4.0 * row : 9.0 - 4.0 * row;
        const qreal tip = pointsUp ? y - 2.5 : y + 2.5;
        QPainterPath path;
        path.moveTo(4.5, y);
        path.lineTo(8.0, tip);
        path.lineTo(11.5, y);
        painter.drawPath(path);
    }
    return pixmap;
}

// Drawn once for each direction: every section's opening makes several panels.
QPixmap chevronPixmap(bool pointsUp)
{
    const QString key = pointsUp ? QStringLiteral("vcrm-chevron-up") : QStringLiteral("vcrm-chevron-down");
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    pixmap = drawChevron(pointsUp);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

Qt::Alignment titleAlignment(TAlignment alignment)
{
    switch (alignment) {
    case ControlTypes::taRightJustify: return Qt::AlignRight | Qt::AlignVCenter;
    case ControlTypes::taCenter: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

} // namespace

TWebPanel::TWebPanel(QWidget* parent)
    : QWidget(parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setSpacing(0);
    // Keeps the layout from imposing its own size limits on the panel; applyHeight() sets the
    // height limits.
    m_layout->setSizeConstraint(QLayout::SetNoConstraint);
    m_layout->setContentsMargins(m_borderWidth, m_borderWidth, m_borderWidth, m_borderWidth);

    m_captionBar = new TWebFlatPanel(this);
    m_captionBar->setObjectName(QStringLiteral("Caption"));
    m_captionBar->setFixedHeight(kCaptionHeight);
    m_captionBar->setColor(m_captionColor);
    m_captionBar->setCursor(cursorFromSlot(CursorSlot::HandPoint));
    connect(m_captionBar, &TWebFlatPanel::clicked, this, &TWebPanel::toggle);
    m_layout->addWidget(m_captionBar);

    auto* barLayout = new QHBoxLayout(m_captionBar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(0);
    m_title = new QLabel(m_captionBar);
    m_title->setObjectName(QStringLiteral("lblCaption"));
    m_title->setAttribute(Qt::WA_TranslucentBackground);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(titleAlignment(m_captionAligment));
    m_title->setCursor(cursorFromSlot(m_captionCursor));
    m_title->installEventFilter(this);
    barLayout->addWidget(m_title, 1);
    m_chevron = new QLabel(m_captionBar);
    m_chevron->setObjectName(QStringLiteral("imgButton"));
    m_chevron->setFixedWidth(18);
    m_chevron->setAlignment(Qt::AlignCenter);
    m_chevron->setAttribute(Qt::WA_TranslucentBackground);
    m_chevron->setCursor(cursorFromSlot(CursorSlot::HandPoint));
    m_chevron->installEventFilter(this);
    barLayout->addWidget(m_chevron);
    connect(m_captionBar, &TWebFlatPanel::alignmentChanged, this,
            [this](TAlignment alignment) { m_title->setAlignment(titleAlignment(alignment)); });

    setChevron(true);
    // With a fixed vertical policy a surrounding layout takes the height from sizeHint(), which is
    // how folding moves the neighbours.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

TWebPanel::~TWebPanel()
{
    // Written once, and only when the state was read: a panel that never
    // finished loading must not overwrite what the user left there.
    if (m_storeToRegistry && m_loaded && !m_registryPath.isEmpty()) {
        recordOpenHeight();
        try {
            // The open state is passed only if it differs from the one at loading: a panel read as
            // open, folded and unfolded again passes nullopt.
            if (IWebPanelStateStore* store = webPanelStateStore())
                // the height the layout alone gave it is no choice of the user's
                store->writeWebPanelState(m_registryPath,
                                          m_opened != m_openedAsRead ? std::optional<bool>(m_opened) : std::nullopt,
                                          SizedByUser(*this) ? std::optional<int>(m_openHeight) : std::nullopt);
        } catch (const Error&) {
            // A destructor cannot report it; the registry has logged the
            // failed write, and the panel only loses its remembered state.
        }
    }
}

void TWebPanel::setCaption(const QString& caption)
{
    m_caption = caption;
    m_title->setText(caption);
}

void TWebPanel::setCaptionColor(WinColor color)
{
    m_captionColor = color;
    m_captionBar->setColor(color);
}

void TWebPanel::setCaptionAligment(TAlignment alignment)
{
    m_captionAligment = alignment;
    // The title follows through the bar's alignmentChanged signal, connected in the constructor.
    m_captionBar->setAlignment(alignment);
}

void TWebPanel::setCaptionCursor(int cursorSlot)
{
    m_captionCursor = cursorSlot;
    m_title->setCursor(cursorFromSlot(cursorSlot));
}

void TWebPanel::setCanClose(bool value)
{
    m_canClose = value;
    m_chevron->setVisible(value);
    if (!value) {
        m_captionBar->setCursor(cursorFromSlot(CursorSlot::Default));
        setCaptionCursor(CursorSlot::Default);
        // m_canClose is already false here, and a folded panel would have no way left to open, so
        // it is unfolded now.
        if (!m_opened)
            setOpened(true);
    }
}

bool TWebPanel::isChevronShown() const
{
    // isVisible() would also be false while the panel or its window is not shown; isHidden() tells
    // the chevron's own state.
    return !m_chevron->isHidden();
}

int TWebPanel::openHeight() const
{
    recordOpenHeight();
    return m_openHeight;
}

void TWebPanel::setOpenHeight(int height)
{
    // Takes in a pending resize first; otherwise the next check would overwrite the height given
    // here. The widget itself is not resized until applyHeight() runs.
    recordOpenHeight();
    m_openHeight = height;
}

void TWebPanel::recordOpenHeight() const
{
    if (m_applying || height() == m_seenHeight)
        return;
    // Updated while folded too, so that a folded height is not later mistaken for a new open one.
    // Going from 120 to 200 while open makes the open height 200; a change while folded leaves it
    // alone.
    m_seenHeight = height();
    if (m_opened)
        m_openHeight = m_seenHeight;
}

void TWebPanel::setOpened(bool value)
{
    // Must come before m_opened changes: a height reached while open would otherwise be lost on
    // folding, since recordOpenHeight() ignores heights of a folded panel.
    recordOpenHeight();
    m_opened = m_canClose ? value : true;
    applyHeight();
    Q_EMIT changeOpenState();
}

void TWebPanel::setBorderWidth(int width)
{
    m_borderWidth = std::max(0, width);
    m_layout->setContentsMargins(m_borderWidth, m_borderWidth, m_borderWidth, m_borderWidth);
    // The folded height includes both borders, 18 + 2 * 3 = 24 for a width of 3; an open panel
    // keeps its height and only its content area changes.
    if (!m_opened)
        applyHeight();
}

void TWebPanel::setAlign(TAlign align)
{
    m_align = align;
    setSizePolicy(QSizePolicy::Preferred,
                  align == ControlTypes::alClient ? QSizePolicy::Expanding : QSizePolicy::Fixed);
}

void TWebPanel::toggle()
{
    setOpened(!m_opened);
}

void TWebPanel::loaded()
{
    m_loaded = true;
    recordOpenHeight();
    WatchSplitterDragsOf(this);
    // Emitted before the store is read, so a handler can still set the registry path, and stored
    // values override what it sets for height and state.
    Q_EMIT created();
    if (m_storeToRegistry && !m_registryPath.isEmpty())
        readRegistry();
    m_openedAsRead = m_opened;
    if (!m_canClose)
        setCaptionCursor(CursorSlot::Default);
}

void TWebPanel::readRegistry()
{
    IWebPanelStateStore* store = webPanelStateStore();
    if (!store)
        return;
    const IWebPanelStateStore::State stored = store->readWebPanelState(m_registryPath);
    // A client-aligned panel gets its height from its surroundings, so a stored one is ignored.
    // Others are held to at least the folded height: with a border of 1, a stored 5 becomes 20.
    // This precedes setOpened(), which applies the height.
    if (m_align != ControlTypes::alClient && stored.openHeight)
        m_openHeight = std::max(*stored.openHeight, foldedHeight());
    if (stored.opened)
        setOpened(*stored.opened);
}

void TWebPanel::applyHeight()
{
    recordOpenHeight();
    // The size calls below can re-enter resizeEvent(); the flag keeps it and recordOpenHeight()
    // from treating these sizes as the user's.
    m_applying = true;
    if (m_opened) {
        // Folding pinned both limits to the folded height; they must be lifted first or resize()
        // would be clamped to it.
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        resize(width(), m_openHeight);
    } else {
        setFixedHeight(foldedHeight());
    }
    setChevron(m_opened);
    // Takes the height actually reached, so the next comparison finds no change.
    m_seenHeight = height();
    updateGeometry();
    m_applying = false;
}

void TWebPanel::setChevron(bool open)
{
    m_chevronPicture = open ? QStringLiteral("WSCLOSE") : QStringLiteral("WSOPEN");
    m_chevron->setPixmap(chevronPixmap(open));
}

QSize TWebPanel::sizeHint() const
{
    recordOpenHeight();
    const QSize natural = QWidget::sizeHint();
    if (!m_opened)
        return QSize(natural.width(), foldedHeight());
    // An open height of 0 means none has been recorded yet, so the content's natural height is
    // used.
    return QSize(natural.width(), m_openHeight > 0 ? m_openHeight : natural.height());
}

bool TWebPanel::event(QEvent* event)
{
    if (event->type() == QEvent::Polish && !m_loaded)
        loaded();
    // a panel is often polished before it is placed in its splitter
    if (event->type() == QEvent::ParentChange)
        WatchSplitterDragsOf(this);
    return QWidget::event(event);
}

bool TWebPanel::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_title || watched == m_chevron) && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* widget = static_cast<QWidget*>(watched);
        if (mouse->button() == Qt::LeftButton && widget->rect().contains(mouse->position().toPoint())) {
            toggle();
            // Consuming the release keeps it from travelling on to the caption bar, whose clicked
            // signal also leads to toggle().
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TWebPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_applying)
        return;
    if (m_opened) {
        // Dragging a splitter or re-aligning an open panel changes the height
        // it returns to.
        const int before = m_openHeight;
        recordOpenHeight();
        if (before != m_openHeight)
            updateGeometry();
    } else if (height() != foldedHeight()) {
        // Something outside resized a folded panel; it is put back to its folded height, and
        // m_applying stops the recursion.
        applyHeight();
    }
}

} // namespace vcrm

#include "moc_TWebPanel.cpp"
