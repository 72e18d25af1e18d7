/*
 * Draws sort arrows and filter buttons over the style's own header sections and turns mouse input
 * into sort clicks, filter clicks or column drags. A press records its section, place and
 * modifiers; the click reported on release takes the modifiers from there, and a move out of the
 * band takes the section to start a drag. Sort order and filter state are read from the grid model
 * while painting, whereas caption sizes come from a table shared by the headers of the program.
 */
#include "platform/grid/GridHeaderView.h"

#include "platform/grid/GridModelBase.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QHash>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace vcrm {

namespace {

// What a plain caption's measure depends on.
struct Measure
{
    QString text;
    QFont font;
    const QMetaObject* styleClass = nullptr;
    QString styleName;
    int flags = 0; // the orientation, the sort indicator, highlighted sections
    int dpi = 0;
    qreal pixelRatio = 1;

    bool operator==(const Measure& other) const
    {
        return text == other.text && font == other.font && styleClass == other.styleClass
               && styleName == other.styleName && flags == other.flags && dpi == other.dpi
               && pixelRatio == other.pixelRatio;
    }
};

// The style class and the pixel ratio are compared by operator== but not hashed. Equal keys still
// hash alike; keys that differ only in those two merely share a bucket.
size_t qHash(const Measure& key, size_t seed = 0)
{
    return qHashMulti(seed, key.text, key.font, key.styleName, key.flags, key.dpi);
}

} // namespace

GridHeaderView::GridHeaderView(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setSectionsMovable(true);
    // The built-in indicator marks a single section; paintSection draws an arrow in each sorted
    // column instead.
    setSortIndicatorShown(false);
    setStretchLastSection(false);
    setHighlightSections(false);
    setAcceptDrops(true);
    // sectionClicked carries no modifiers, so those kept by the press are passed on with it.
    connect(this, &QHeaderView::sectionClicked, this,
            [this](int section) { Q_EMIT columnClicked(section, m_pressModifiers); });
}

QSize GridHeaderView::sectionSizeFromContents(int logicalIndex) const
{
    const QAbstractItemModel* data = model();
    if (!data)
        return QHeaderView::sectionSizeFromContents(logicalIndex);
    const Qt::Orientation way = orientation();
    // a caption with a size, font or picture of its own, or a style sheet's
    // rules (they may name this very header), is measured every time
    const bool plain = !data->headerData(logicalIndex, way, Qt::SizeHintRole).isValid()
                       && !data->headerData(logicalIndex, way, Qt::FontRole).isValid()
                       && !data->headerData(logicalIndex, way, Qt::DecorationRole).isValid()
                       && !style()->inherits("QStyleSheetStyle");
    if (!plain)
        return QHeaderView::sectionSizeFromContents(logicalIndex);
    ensurePolished(); // the font and style a first measure would settle
    // everything else the measure depends on
    const Measure key{data->headerData(logicalIndex, way, Qt::DisplayRole).toString(),
                      font(),
                      style()->metaObject(),
                      style()->name(),
                      int(way) | (isSortIndicatorShown() ? 4 : 0) | (highlightSections() ? 8 : 0),
                      logicalDpiX(),
                      devicePixelRatio()};
    static QHash<Measure, QSize> measured; // the interface thread's only
    if (const auto known = measured.constFind(key); known != measured.cend())
        return *known;
    const QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    // The table is emptied as a whole once it holds 4096 sizes, which bounds its memory; later
    // measures fill it again.
    if (measured.size() >= 4096)
        measured.clear();
    measured.insert(key, size);
    return size;
}

void GridHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    // The style may leave another pen, brush or font behind; the marks below start from the
    // painter as it was handed in.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    if (!m_gridModel || logicalIndex >= m_gridModel->gridColumnCount())
        return;
    const GridColumn& column = m_gridModel->column(logicalIndex);
    int right = rect.right();
    if (m_filterButtons && column.filterable && rect.width() >= 32) {
        // filterButtonRect answers in viewport coordinates. The shift is 0 while the section is
        // painted at its own place and carries the button along when it is painted elsewhere.
        const QRect button = filterButtonRect(logicalIndex).translated(rect.left() - sectionViewportPosition(logicalIndex), 0);
        const bool active = m_gridModel->hasColumnFilter(logicalIndex);
        QPainterPath down;
        const QPoint c = button.center();
        down.moveTo(c.x() - 3, c.y() - 1);
        down.lineTo(c.x() + 4, c.y() - 1);
        down.lineTo(c.x() + 0.5, c.y() + 3);
        down.closeSubpath();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(down, active ? palette().color(QPalette::Highlight) : palette().color(QPalette::Mid));
        painter->restore();
        // The sort arrow is placed from this edge, so it stands left of the button. For a section
        // from 0 to 99 the button covers 85 to 96, right becomes 84 and the arrow is centred at
        // 74; without a button it is centred at 89.
        right = button.left() - 1;
    }
    const GridSortOrder order = column.sortOrder;
    if (order == GridSortOrder::None || rect.width() < 16)
        return;
    const int x = right - 10;
    const int y = rect.center().y();
    QPainterPath arrow;
    if (order == GridSortOrder::Ascending) {
        arrow.moveTo(x - 4, y + 2);
        arrow.lineTo(x + 4, y + 2);
        arrow.lineTo(x, y - 3);
    } else {
        arrow.moveTo(x - 4, y - 2);
        arrow.lineTo(x + 4, y - 2);
        arrow.lineTo(x, y + 3);
    }
    arrow.closeSubpath();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(arrow, palette().color(QPalette::ButtonText));
    painter->restore();
}

void GridHeaderView::setFilterButtons(bool on)
{
    m_filterButtons = on;
    viewport()->update();
}

QRect GridHeaderView::filterButtonRect(int column) const
{
    // An empty rectangle contains no point, so a caller may pass -1 or a column without a button
    // and just test the result. The width limit of 32 must match the one in paintSection, or a
    // button would be drawn that can't be pressed, or the reverse.
    if (!m_filterButtons || !m_gridModel || column < 0 || column >= m_gridModel->gridColumnCount()
        || !m_gridModel->column(column).filterable || isSectionHidden(column) || sectionSize(column) < 32)
        return QRect();
    // A section at 100 that is 80 wide gives right 178 and a button from 165 to 176.
    const int right = sectionViewportPosition(column) + sectionSize(column) - 2;
    return QRect(right - 13, 2, 12, height() - 4);
}

void GridHeaderView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const int column = logicalIndexAt(event->position().toPoint());
        if (filterButtonRect(column).contains(event->position().toPoint())) {
            // Cleared so that moving on with the button held can't start a column drag; as the
            // base class never sees this press, it reports no click either.
            m_pressSection = -1;
            Q_EMIT filterButtonClicked(column, event->globalPosition().toPoint());
            event->accept();
            return; // neither a sort nor a drag
        }
    }
    m_pressModifiers = event->modifiers();
    m_pressPos = event->position().toPoint();
    // Only a left press over a section arms a column drag; beside the sections logicalIndexAt
    // gives -1.
    m_pressSection = event->button() == Qt::LeftButton ? logicalIndexAt(m_pressPos) : -1;
    QHeaderView::mousePressEvent(event);
}

void GridHeaderView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    // The pointer must leave the band by more than 8 pixels, so an ordinary sideways move of a
    // column isn't taken for a drag. With a header 24 high the drag starts at y 33 or at y -9.
    if (m_columnDrag && m_pressSection >= 0 && (event->buttons() & Qt::LeftButton)
        && (pos.y() > height() + 8 || pos.y() < -8)) {
        const int column = m_pressSection;
        // Cleared before exec, which runs its own event loop, so one press starts one drag at
        // most.
        m_pressSection = -1;
        // end the header's own press (a move to where it started changes nothing)
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(m_pressPos.x(), height() / 2), event->globalPosition(),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        // The drag takes the real release, and without this one the header would still believe the
        // button is down afterwards.
        QHeaderView::mouseReleaseEvent(&release);
        auto* drag = new QDrag(this);
        auto* mime = new QMimeData;
        // The payload is the column's number as decimal text, so column 12 travels as "12"; the
        // drag takes ownership of the mime data.
        mime->setData(QString::fromLatin1(kColumnMime), QByteArray::number(column));
        drag->setMimeData(mime);
        const QRect section(sectionViewportPosition(column), 0, sectionSize(column), height());
        drag->setPixmap(viewport()->grab(section));
        drag->exec(Qt::MoveAction);
        return;
    }
    QHeaderView::mouseMoveEvent(event);
}

void GridHeaderView::mouseReleaseEvent(QMouseEvent* event)
{
    m_pressSection = -1;
    QHeaderView::mouseReleaseEvent(event);
}

void GridHeaderView::dragEnterEvent(QDragEnterEvent* event)
{
    // Only a button from the group panel is taken. A header's own column drag carries kColumnMime
    // and is refused.
    if (event->mimeData()->hasFormat(QString::fromLatin1(kGroupMime)))
        event->acceptProposedAction();
    else
        event->ignore();
}

void GridHeaderView::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasFormat(QString::fromLatin1(kGroupMime)))
        event->acceptProposedAction();
    else
        event->ignore();
}

void GridHeaderView::dropEvent(QDropEvent* event)
{
    // Missing data reads as empty bytes, which fail the conversion just as malformed text does,
    // and the drop is then left unaccepted.
    bool ok = false;
    const int column = event->mimeData()->data(QString::fromLatin1(kGroupMime)).toInt(&ok);
    if (!ok)
        return;
    event->acceptProposedAction();
    Q_EMIT groupDropped(column);
}

} // namespace vcrm

#include "moc_GridHeaderView.cpp"
