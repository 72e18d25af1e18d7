/*
 * Builds the three-column layout out of nested splitters: one horizontal splitter holds a frame
 * per group, and each frame holds a vertical splitter with that group's items. The splitters
 * themselves are the record of the arrangement, so lookups, moves and storing all read the order
 * back from them. A click on a strip button travels as moveRequested to moveBy, then to MoveItem,
 * which stores the result at once. Restore replays the stored lists through the same MoveItem with
 * storing held off. The storage key has to be set and the items added before Restore, which places
 * only items that already exist.
 */
#include "home/THomeLayout.h"

#include "core/CommandGuard.h"
#include "core/ServiceRoutines.h"
#include "platform/i18n/TranslateText.h"
#include "platform/store/Registry.h"

#include <QFrame>
#include <QHash>
#include <QSet>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>
#include <utility>

namespace vcrm {

namespace {

// the standard picture a move button shows
constexpr char kIconProperty[] = "standardIcon";

// Appended to a group's value name, so the item heights of the left group lie in
// "dxLeftGroup.Sizes" beside its list in "dxLeftGroup".
const QString kSizes = QStringLiteral(".Sizes");
const QString kColumns = QStringLiteral("Columns");

// The value holding a group's items, by name, top to bottom.
QString groupValueName(int group)
{
    // The order follows the Group enum, and the index is not checked: it must be 0 to kGroupCount
    // - 1. Stored layouts are found by these names, so a changed name leaves the old value unread.
    static const char* const names[] = {"dxLeftGroup", "dxCenterGroup", "dxRightGroup"};
    return QString::fromLatin1(names[group]);
}

// Parts that are not numbers, or are negative, are dropped instead of failing the whole text. The
// result is then shorter, which Restore notices by its count: "350,x,250" gives two values where
// three columns are expected, and is not applied.
QList<int> toInts(const QString& text)
{
    QList<int> values;
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int v = part.trimmed().toInt(&ok);
        if (ok && v >= 0)
            values << v;
    }
    return values;
}

QString toText(const QList<int>& values)
{
    QStringList parts;
    for (int v : values)
        parts << QString::number(v);
    return parts.join(u',');
}

} // namespace

// The caption label is created inside the strip, so m_strip has to stay declared before m_caption:
// members are initialized in the order of their declaration. The given control is reparented to
// the item, which from then on deletes it with its other children.
THomeLayoutItem::THomeLayoutItem(const QString& Name, const QString& Caption, QWidget* Control)
    : m_strip(new QWidget(this))
    , m_caption(new QLabel(Caption, m_strip))
    , m_control(Control)
{
    setObjectName(Name);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_strip->setObjectName(QStringLiteral("pnlCustomize"));
    m_strip->setAutoFillBackground(true);
    QPalette p = m_strip->palette();
    p.setColor(QPalette::Window, QColor(0xE6, 0xE6, 0xE6));
    m_strip->setPalette(p);
    auto* row = new QHBoxLayout(m_strip);
    row->setContentsMargins(4, 1, 1, 1);
    row->setSpacing(1);
    row->addWidget(m_caption, 1);
    // Each button differs only in its step: places within the group or groups to the side, one of
    // the two being 0. The icon is kept as a number in a property until SetCustomizing needs it.
    const struct
    {
        const char* name;
        const char* hint;
        QStyle::StandardPixmap icon;
        int places;
        int groups;
    } moves[] = {
        {"btnMoveLeft", "Move to the group on the left", QStyle::SP_ArrowLeft, 0, -1},
        {"btnMoveUp", "Move up", QStyle::SP_ArrowUp, -1, 0},
        {"btnMoveDown", "Move down", QStyle::SP_ArrowDown, 1, 0},
        {"btnMoveRight", "Move to the group on the right", QStyle::SP_ArrowRight, 0, 1},
    };
    for (const auto& m : moves) {
        auto* button = new QToolButton(m_strip);
        button->setObjectName(QString::fromLatin1(m.name));
        button->setToolTip(TranslateText(QString::fromLatin1(m.hint)));
        button->setProperty(kIconProperty, int(m.icon));
        button->setAutoRaise(true);
        const int places = m.places, groups = m.groups;
        connect(button, &QToolButton::clicked, this, [this, places, groups] { Q_EMIT moveRequested(places, groups); });
        row->addWidget(button);
    }
    m_strip->hide();
    layout->addWidget(m_strip);
    Control->setParent(this);
    layout->addWidget(Control, 1);
}

QString THomeLayoutItem::Caption() const
{
    return m_caption->text();
}

// The flag is exchanged only when On is true, because && stops before it otherwise. Switching the
// mode off before the strip was ever shown therefore does not use up the one chance to make the
// pictures.
void THomeLayoutItem::SetCustomizing(bool On)
{
    // the style's pictures cost more than the rest of the item: made only
    // for a strip that is shown
    if (On && !std::exchange(m_stripPictured, true)) {
        for (QToolButton* button : m_strip->findChildren<QToolButton*>())
            button->setIcon(style()->standardIcon(QStyle::StandardPixmap(button->property(kIconProperty).toInt())));
    }
    m_strip->setVisible(On);
}

THomeLayout::THomeLayout(QWidget* Parent)
    : QWidget(Parent)
    , m_columns(new QSplitter(Qt::Horizontal, this))
{
    setObjectName(QStringLiteral("dxLayoutControl"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    m_columns->setObjectName(QStringLiteral("dxRootGroup"));
    m_columns->setChildrenCollapsible(false);
    m_columns->setHandleWidth(6);
    layout->addWidget(m_columns);
    // The groups must be built in enum order: each call appends its frame to the splitter, and the
    // stretch factor, the sizes and fitGroupsToItems all use the Group value as the splitter
    // index.
    buildGroup(LeftGroup, "dxLeftGroup", "Left group");
    buildGroup(CenterGroup, "dxCenterGroup", "Middle group");
    buildGroup(RightGroup, "dxRightGroup", "Right group");
    m_columns->setStretchFactor(CenterGroup, 1);
    m_columns->setSizes({350, 500, 250});
    // only a drag of a group's edge moves the splitter's handles
    connect(m_columns, &QSplitter::splitterMoved, this, [this] {
        // From here on the automatic fit is off and the widths count as the user's own. The slot
        // after the last group in m_dragged belongs to the columns.
        m_columnsChosen = true;
        m_dragged[kGroupCount] = true;
    });
    // Brings the frames and captions into their plain state and hides the groups, all still empty.
    // The Store it calls returns at once, since no key can be set yet.
    SetCustomizing(false);
}

THomeLayout::~THomeLayout()
{
    // The splitters can still be read here, as QWidget deletes the children only after this body
    // has run. An exception leaving a destructor would end the program.
    try {
        Store();
    } catch (...) {
        // a layout that cannot be stored is not worth a failing close
    }
}

void THomeLayout::buildGroup(Group InGroup, const char* Name, const char* Caption)
{
    GroupParts& g = m_groups[size_t(InGroup)];
    // Created without a parent; adding it to the columns splitter below makes it that splitter's
    // child.
    g.frame = new QFrame;
    g.frame->setObjectName(QString::fromLatin1(Name));
    auto* column = new QVBoxLayout(g.frame);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(2);
    g.caption = new QLabel(TranslateText(QString::fromLatin1(Caption)), g.frame);
    g.caption->setObjectName(QStringLiteral("lblCaption"));
    column->addWidget(g.caption);
    g.items = new QSplitter(Qt::Vertical, g.frame);
    g.items->setObjectName(QStringLiteral("spItems"));
    g.items->setChildrenCollapsible(false);
    g.items->setHandleWidth(6);
    column->addWidget(g.items, 1);
    m_columns->addWidget(g.frame);
    connect(g.items, &QSplitter::splitterMoved, this, [this, InGroup] { m_dragged[size_t(InGroup)] = true; });
}

// The item takes over the current mode, so one added while customizing shows its strip like the
// rest. Adding neither stores the layout nor marks the item as moved by the user.
THomeLayoutItem* THomeLayout::AddItem(Group InGroup, const QString& Name, const QString& Caption, QWidget* Control)
{
    auto* item = new THomeLayoutItem(Name, Caption, Control);
    item->SetCustomizing(m_customizing);
    m_groups[size_t(InGroup)].items->addWidget(item);
    connect(item, &THomeLayoutItem::moveRequested, this, [this, item](int places, int groups) {
        runCommand(this, [&] { moveBy(item, places, groups); });
    });
    updateGroupVisibility();
    return item;
}

// Returns the first match in group order, so names have to be unique across all groups. They must
// also be free of commas, because the stored lists are joined and split at commas.
THomeLayoutItem* THomeLayout::Item(const QString& Name) const
{
    for (THomeLayoutItem* item : Items())
        if (item->Name() == Name)
            return item;
    return nullptr;
}

QList<THomeLayoutItem*> THomeLayout::Items() const
{
    QList<THomeLayoutItem*> items;
    for (const GroupParts& g : m_groups)
        for (int i = 0; i < g.items->count(); ++i)
            if (auto* item = qobject_cast<THomeLayoutItem*>(g.items->widget(i)))
                items << item;
    return items;
}

QStringList THomeLayout::GroupItems(Group InGroup) const
{
    QStringList names;
    const QSplitter* items = m_groups[size_t(InGroup)].items;
    for (int i = 0; i < items->count(); ++i)
        names << items->widget(i)->objectName();
    return names;
}

int THomeLayout::GroupOf(const QString& Name) const
{
    for (int g = 0; g < kGroupCount; ++g)
        if (GroupItems(Group(g)).contains(Name))
            return g;
    return -1;
}

// Index is the place the item has after the move. In a group of three that already holds the item,
// count is 2, so an Index of 3 is clamped to 2, the last place. An unknown name changes nothing.
void THomeLayout::MoveItem(const QString& Name, Group ToGroup, int Index)
{
    THomeLayoutItem* item = Item(Name);
    if (!item)
        return;
    QSplitter* target = m_groups[size_t(ToGroup)].items;
    const int from = target->indexOf(item);
    // counted without the item itself when it stays in its group
    const int count = target->count() - (from >= 0 ? 1 : 0);
    // insertWidget moves a widget the splitter already holds and reparents one from another group.
    // Reparenting hides a widget, hence the explicit show after it.
    target->insertWidget(std::clamp(Index, 0, count), item);
    item->show();
    updateGroupVisibility();
    // While Restore replays the lists, a move is neither the user's nor complete: storing here
    // would write a half-restored layout, and marking the item would let it win over another
    // instance's placing.
    if (!m_restoring) {
        m_movedHere.insert(Name);
        Store();
    }
}

// A step to another group puts the item at that group's end and ignores Places. Steps beyond an
// edge do nothing: Groups -1 from the left group gives -1, and Places -1 from the top gives index
// -1.
void THomeLayout::moveBy(THomeLayoutItem* Item, int Places, int Groups)
{
    const int group = GroupOf(Item->Name());
    if (group < 0)
        return;
    if (Groups != 0) {
        const int to = group + Groups;
        if (to < 0 || to >= kGroupCount)
            return;
        MoveItem(Item->Name(), Group(to), m_groups[size_t(to)].items->count());
        return;
    }
    const int index = m_groups[size_t(group)].items->indexOf(Item) + Places;
    if (index < 0 || index >= m_groups[size_t(group)].items->count())
        return;
    MoveItem(Item->Name(), Group(group), index);
}

void THomeLayout::SetCustomizing(bool On)
{
    // Set first, because the frames and the visibility updated below are both worked out from it.
    m_customizing = On;
    UpdateGroupFrames();
    for (THomeLayoutItem* item : Items())
        item->SetCustomizing(On);
    updateGroupVisibility();
    if (!On && !m_restoring)
        Store();
    Q_EMIT customizingChanged(On);
}

void THomeLayout::UpdateGroupFrames()
{
    // the groups show their border and caption exactly while customizing
    for (GroupParts& g : m_groups) {
        g.frame->setFrameShape(m_customizing ? QFrame::StyledPanel : QFrame::NoFrame);
        g.caption->setVisible(m_customizing);
    }
}

QFrame* THomeLayout::GroupFrame(Group InGroup) const
{
    return m_groups[size_t(InGroup)].frame;
}

void THomeLayout::updateGroupVisibility()
{
    for (GroupParts& g : m_groups)
        g.frame->setVisible(m_customizing || g.items->count() > 0);
}

void THomeLayout::Restore()
{
    if (m_key.isEmpty())
        return;
    Registry& r = SharedRegistry();
    // the shared registry is left with no key open, also when a value of
    // another type fails the read
    RegistryKeyScope key(r, m_key, true);
    if (!key.open())
        return;
    // All values are read before anything is moved, so a read that fails with an exception leaves
    // the arrangement as it was.
    std::array<QString, kGroupCount> lists, sizes;
    QString columns;
    for (int g = 0; g < kGroupCount; ++g) {
        const QString name = groupValueName(g);
        if (r.valueExists(name))
            lists[size_t(g)] = r.readString(name);
        if (r.valueExists(name + kSizes))
            sizes[size_t(g)] = r.readString(name + kSizes);
    }
    if (r.valueExists(kColumns))
        columns = r.readString(kColumns);

    m_restoring = true;
    for (int g = 0; g < kGroupCount; ++g) {
        // The index advances only for names that have an item: with "A,X,B" and no item X, A goes
        // to 0 and B to 1. Items the list does not name end up below the named ones. A name found
        // in two groups' lists ends in the later group.
        int index = 0;
        for (const QString& name : lists[size_t(g)].split(u',', Qt::SkipEmptyParts))
            if (Item(name))
                MoveItem(name, Group(g), index++);
    }
    m_restoring = false;
    // Sizes come after the moves because they are matched by count: "200,300" is applied only to a
    // group that now holds exactly two items. A list adding up to 0 is ignored.
    for (int g = 0; g < kGroupCount; ++g) {
        const QList<int> s = toInts(sizes[size_t(g)]);
        if (s.size() == m_groups[size_t(g)].items->count() && std::accumulate(s.cbegin(), s.cend(), 0) > 0)
            m_groups[size_t(g)].items->setSizes(s);
    }
    const QList<int> c = toInts(columns);
    if (c.size() == kGroupCount && std::accumulate(c.cbegin(), c.cend(), 0) > 0) {
        m_columns->setSizes(c);
        m_columnsChosen = true;
    }
    // the groups' items as they are now, stored or not: Store writes a
    // group's list only when a move in this window changed it
    for (int g = 0; g < kGroupCount; ++g)
        m_stored.remember(r, groupValueName(g), GroupItems(Group(g)).join(u','));
    key.close();
}

void THomeLayout::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    queueFit();
}

void THomeLayout::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    queueFit();
}

// Several show and resize events before the next pass of the event loop lead to one fit. Whether
// the widths were chosen is asked again when the queued call runs, as a drag or Restore may have
// come in between.
void THomeLayout::queueFit()
{
    if (m_columnsChosen || std::exchange(m_fitQueued, true))
        return;
    // after the panels have laid out their rows
    QMetaObject::invokeMethod(this, [this] {
        m_fitQueued = false;
        if (!m_columnsChosen && isVisible())
            fitGroupsToItems();
    }, Qt::QueuedConnection);
}

// Side groups only grow, the left one first, and the sum of the widths stays the same. With 350,
// 500, 250, a left group wanting 420 and a middle minimum of 300, the left takes 70 of the 200
// spare, giving 420, 430, 250. A right group wanting 400 then lacks 150 but gets the 130 left,
// giving 420, 300, 380.
void THomeLayout::fitGroupsToItems()
{
    QList<int> sizes = m_columns->sizes();
    if (sizes.size() != kGroupCount)
        return;
    for (int g = 0; g < kGroupCount; ++g) {
        const GroupParts& group = m_groups[size_t(g)];
        if (g == CenterGroup || !group.frame->isVisible())
            continue;
        int wanted = 0;
        for (int i = 0; i < group.items->count(); ++i)
            wanted = qMax(wanted, group.items->widget(i)->sizeHint().width());
        const QMargins margins = group.frame->contentsMargins() + group.frame->layout()->contentsMargins();
        wanted += margins.left() + margins.right();
        const int missing = wanted - sizes[g];
        // the middle group keeps at least what its own items ask
        int spare = sizes[CenterGroup];
        for (int i = 0; i < m_groups[size_t(CenterGroup)].items->count(); ++i)
            spare = qMin(spare, sizes[CenterGroup] - m_groups[size_t(CenterGroup)].items->widget(i)->minimumSizeHint().width());
        const int taken = qBound(0, missing, qMax(0, spare));
        sizes[g] += taken;
        sizes[CenterGroup] -= taken;
    }
    m_columns->setSizes(sizes);
}

// Suppose the lists are "A,B", "C" and "", the user moves A to the middle, and another instance
// has meanwhile stored C on the right. Left and middle count as changed: left keeps B, the middle
// takes A as moved here and drops C, whose stored group is the right. The right list, unchanged
// here, stays "C".
void THomeLayout::writeGroupLists(Registry& r) const
{
    // The groups whose list a move here changed are written. An item lies in
    // one group only: one the user moved here lies where he put it, and
    // leaves the list another instance stored meanwhile for another group;
    // one he did not move lies where the other instance put it meanwhile
    // (in a group left as it was here, or in one written here).
    std::array<QStringList, kGroupCount> mine, stored;
    std::array<bool, kGroupCount> changed{};
    QHash<QString, int> storedGroup;
    for (int g = 0; g < kGroupCount; ++g) {
        const QString name = groupValueName(g);
        mine[size_t(g)] = GroupItems(Group(g));
        const bool exists = r.valueExists(name);
        changed[size_t(g)] = !exists || !m_stored.holds(r, name, mine[size_t(g)].join(u','));
        if (exists)
            stored[size_t(g)] = r.readString(name).split(u',', Qt::SkipEmptyParts);
        for (const QString& item : std::as_const(stored[size_t(g)]))
            storedGroup.insert(item, g); // the last group naming it, as Restore reads it
    }
    if (std::none_of(changed.cbegin(), changed.cend(), [](bool c) { return c; }))
        return;
    // Changed groups are settled first, so an item the user moved is already in placed when the
    // other lists are gone through. An item no stored list names falls back on its present group.
    std::array<QStringList, kGroupCount> written;
    QSet<QString> placed;
    for (int g = 0; g < kGroupCount; ++g) {
        if (!changed[size_t(g)])
            continue;
        for (const QString& item : std::as_const(mine[size_t(g)]))
            if (m_movedHere.contains(item) || storedGroup.value(item, g) == g)
                written[size_t(g)] << item;
        placed.unite(QSet<QString>(written[size_t(g)].cbegin(), written[size_t(g)].cend()));
    }
    for (int g = 0; g < kGroupCount; ++g) {
        if (changed[size_t(g)])
            continue;
        QStringList& kept = written[size_t(g)];
        kept = stored[size_t(g)];
        // Takes out the items now placed in a group changed here; otherwise two lists would name
        // them. A list shortened this way differs from the stored one and is written below too.
        kept.removeIf([&](const QString& item) { return placed.contains(item); });
        placed.unite(QSet<QString>(kept.cbegin(), kept.cend()));
    }
    // one the other instance left in a group written here stays in it
    for (int g = 0; g < kGroupCount; ++g) {
        if (!changed[size_t(g)])
            continue;
        // Puts such an item back at its stored place, limited to the list's length: Y from "X,Y,Z"
        // goes into "X,Z" at 1. Names without an item in this window are not carried over.
        for (int i = 0; i < stored[size_t(g)].size(); ++i) {
            const QString& item = stored[size_t(g)].at(i);
            if (!placed.contains(item) && Item(item)) {
                written[size_t(g)].insert(std::min(i, int(written[size_t(g)].size())), item);
                placed.insert(item);
            }
        }
    }
    for (int g = 0; g < kGroupCount; ++g) {
        const QString name = groupValueName(g);
        if (changed[size_t(g)] || written[size_t(g)] != stored[size_t(g)])
            r.writeString(name, written[size_t(g)].join(u','));
        // this window's own list stays the one to tell a change here by
        m_stored.remember(r, name, mine[size_t(g)].join(u','));
    }
}

// Runs after each user move, on leaving customization mode and on destruction. A drag flag is not
// cleared afterwards, so once an edge was dragged, later calls pass on that splitter's current
// sizes as well.
void THomeLayout::Store() const
{
    if (m_key.isEmpty())
        return;
    Registry& r = SharedRegistry();
    // sizes follow the window's size on their own: only the ones the user
    // dragged here are his to store (or the first ones, where none are)
    const auto writeSizes = [&](const QString& name, const QList<int>& sizes, bool dragged) {
        // a layout never shown has no sizes yet: the stored ones stay
        if (std::accumulate(sizes.cbegin(), sizes.cend(), 0) > 0 && (dragged || !r.valueExists(name)))
            m_stored.write(r, name, toText(sizes));
    };
    m_stored.writing([&] {
        withOpenKey(r, m_key, [&](Registry&) {
            writeGroupLists(r);
            for (int g = 0; g < kGroupCount; ++g)
                writeSizes(groupValueName(g) + kSizes, m_groups[size_t(g)].items->sizes(), m_dragged[size_t(g)]);
            writeSizes(kColumns, m_columns->sizes(), m_dragged[kGroupCount]);
        });
    });
}

} // namespace vcrm

#include "moc_THomeLayout.cpp"
