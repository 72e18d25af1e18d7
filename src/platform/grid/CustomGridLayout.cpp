// CustomGrid: the layout kept in the Registry.
//
// Under the caller's key: "AutoWidth" and "Footer", and one subkey per column
// below "Columns", named after the column's field, holding "Index" (visual
// position), "Width", "Visible", "SortOrder", "SortIndex", "GroupIndex",
// "Summary", "SummaryField" and "Alignment" (-1: the field's default).
// Only the values that differ from the layout read or written last under its
// key are written, or those the key lacks; a changed arrangement (the
// columns' positions, their sorting, their grouping) is written whole.
#include "platform/grid/CustomGrid.h"

#include "platform/grid/GridModelBase.h"
#include "platform/store/Registry.h"
#include "platform/util/Error.h"

#include <QHash>
#include <QLoggingCategory>
#include <QSet>

#include <algorithm>
#include <climits>
#include <map>
#include <optional>

namespace vcrm {

namespace {

Q_LOGGING_CATEGORY(lcLayout, "vcrm.grid.layout")

// the arrangements of a layout's columns
const QString kOrder = QStringLiteral("Order");
const QString kSorting = QStringLiteral("Sorting");
const QString kGrouping = QStringLiteral("Grouping");

QString absoluteKey(const QString& key)
{
    return key.startsWith(QLatin1Char('\\')) ? key : QLatin1Char('\\') + key;
}

// A stored value that is missing or of another type is left out, never fatal.
std::optional<int> readInt(const Registry& registry, const QString& name)
{
    if (!registry.valueExists(name))
        return std::nullopt;
    try {
        return registry.readInteger(name);
    } catch (const Error&) {
        qCWarning(lcLayout) << "layout value" << name << "is not an integer; ignored";
        return std::nullopt;
    }
}

// Sort or group positions renumbered 0, 1, 2 ... keeping their order (a
// sorted column without a position goes last).
void compact(std::vector<GridColumn>& columns, int GridColumn::*position, bool sorting)
{
    std::vector<GridColumn*> used;
    for (GridColumn& c : columns) {
        if (sorting ? c.sortOrder != GridSortOrder::None : c.groupIndex >= 0)
            used.push_back(&c);
        else
            c.*position = -1;
    }
    const auto key = [position](const GridColumn* c) { return c->*position < 0 ? INT_MAX : c->*position; };
    std::stable_sort(used.begin(), used.end(), [&key](auto* a, auto* b) { return key(a) < key(b); });
    for (size_t i = 0; i < used.size(); ++i)
        used[i]->*position = int(i);
}

} // namespace

std::vector<CustomGrid::LayoutValue> CustomGrid::layoutValues() const
{
    std::vector<LayoutValue> values = {{QString(), QStringLiteral("AutoWidth"), m_autoWidth},
                                       {QString(), QStringLiteral("Footer"), isFooterVisible()}};
    for (int c = 0; c < columnCount(); ++c) {
        const GridColumn& col = column(c);
        if (col.fieldName.isEmpty())
            continue;
        const QString at = QStringLiteral("Columns\\") + col.fieldName;
        values.push_back({at, QStringLiteral("Index"), visualIndex(c), kOrder});
        values.push_back({at, QStringLiteral("Width"), col.width});
        // a width the user gave stands; one the program gave may still
        // grow to the column's values
        values.push_back({at, QStringLiteral("WidthChosen"), m_widthKept.contains(col.fieldName)});
        values.push_back({at, QStringLiteral("Visible"), col.visible});
        values.push_back({at, QStringLiteral("SortOrder"), int(col.sortOrder), kSorting});
        values.push_back({at, QStringLiteral("SortIndex"), col.sortIndex, kSorting});
        values.push_back({at, QStringLiteral("GroupIndex"), col.groupIndex, kGrouping});
        values.push_back({at, QStringLiteral("Summary"), int(col.footerSummary)});
        values.push_back({at, QStringLiteral("SummaryField"), col.footerSummaryField});
        values.push_back({at, QStringLiteral("Alignment"), col.alignment ? int(*col.alignment) : -1});
    }
    return values;
}

QStringList CustomGrid::layoutListKeys() const
{
    // the columns' keys are named by field, not by place: none is left over
    return {};
}

void CustomGrid::rememberLayout(const QString& key) const
{
    m_layoutsAsStored.insert(absoluteKey(key).toCaseFolded(), layoutValues());
}

void CustomGrid::storeLayout(Registry& registry, const QString& key) const
{
    const QString root = absoluteKey(key);
    const std::vector<LayoutValue> values = layoutValues();
    const auto stored = m_layoutsAsStored.constFind(root.toCaseFolded());
    const bool known = stored != m_layoutsAsStored.cend();
    if (known && *stored == values)
        return;
    // what changed here: single values, and arrangements (one gone counts too)
    const auto idOf = [](const LayoutValue& v) { return QString(v.subKey + u'\n' + v.name).toCaseFolded(); };
    QSet<QString> now;
    for (const LayoutValue& v : values)
        now << idOf(v);
    QHash<QString, QVariant> before;
    QSet<QString> arrangements;
    for (const LayoutValue& v : known ? *stored : std::vector<LayoutValue>()) {
        before.insert(idOf(v), v.value);
        if (!v.arrangement.isEmpty() && !now.contains(idOf(v)))
            arrangements << v.arrangement;
    }
    QSet<QString> changed;
    for (const LayoutValue& v : values) {
        const auto was = before.constFind(idOf(v));
        if (was != before.cend() && *was == v.value)
            continue;
        changed << idOf(v);
        if (!v.arrangement.isEmpty())
            arrangements << v.arrangement;
    }
    // one key per column: the file is replaced once, not once per column
    RegistryWriteHold hold(registry);
    for (const QString& list : layoutListKeys())
        if (!known || arrangements.contains(list))
            registry.deleteKey(root + u'\\' + list);
    // each column's key is opened in turn; the last one open is closed on
    // every way out
    RegistryKeyScope keys(registry, root, true);
    std::optional<QString> open;
    bool keyExists = false;
    for (const LayoutValue& v : values) {
        const QString at = v.subKey.isEmpty() ? root : root + u'\\' + v.subKey;
        if (open != v.subKey)
            keyExists = registry.openKey(at, false);
        open = v.subKey;
        // a value left as it was, which the key holds, stays as stored there
        if (!changed.contains(idOf(v)) && !arrangements.contains(v.arrangement) && keyExists
            && registry.valueExists(v.name))
            continue;
        if (!keyExists)
            keyExists = registry.openKey(at, true);
        if (v.value.typeId() == QMetaType::Bool)
            registry.writeBool(v.name, v.value.toBool());
        else if (v.value.typeId() == QMetaType::QString)
            registry.writeString(v.name, v.value.toString());
        else
            registry.writeInteger(v.name, v.value.toInt());
    }
    keys.close();
    hold.release();
    m_layoutsAsStored.insert(root.toCaseFolded(), values);
}

void CustomGrid::restoreLayout(Registry& registry, const QString& key)
{
    // one look at the file for the whole layout, not one per value
    const RegistryReadHold hold(registry);
    const QString root = absoluteKey(key);
    // the keys of the columns are opened in turn under it; the last one open
    // is closed on every way out
    RegistryKeyScope keys(registry, root, false);
    if (!keys.open()) {
        rememberLayout(key); // the grid's own, as the store has none
        return;
    }
    if (const auto v = readInt(registry, QStringLiteral("AutoWidth")))
        setAutoWidth(*v != 0);
    if (const auto v = readInt(registry, QStringLiteral("Footer")))
        setFooterVisible(*v != 0);
    QStringList names;
    if (registry.openKey(root + QStringLiteral("\\Columns"), false))
        names = registry.getKeyNames();
    std::map<int, int> storedIndex; // column -> stored visual position
    changeColumns([&](std::vector<GridColumn>& columns) {
        for (const QString& name : std::as_const(names)) {
            const int c = columnOfField(name);
            if (c < 0 || !registry.openKey(root + QStringLiteral("\\Columns\\") + name, false))
                continue; // a column the grid no longer has
            GridColumn& col = columns[size_t(c)];
            if (const auto v = readInt(registry, QStringLiteral("Index")); v && *v >= 0)
                storedIndex[c] = *v;
            if (const auto v = readInt(registry, QStringLiteral("Width")); v && *v > 0) {
                col.width = *v;
                m_momentsSized.insert(col.fieldName);
                // a layout stored before the flag was kept: its widths were
                // the program's as often as the user's
                if (readInt(registry, QStringLiteral("WidthChosen")).value_or(0) != 0)
                    m_widthKept.insert(col.fieldName);
            }
            if (const auto v = readInt(registry, QStringLiteral("Visible")))
                col.visible = *v != 0;
            if (const auto v = readInt(registry, QStringLiteral("SortOrder")); v && *v >= 0 && *v <= 2)
                col.sortOrder = GridSortOrder(*v);
            if (const auto v = readInt(registry, QStringLiteral("SortIndex")))
                col.sortIndex = *v;
            if (const auto v = readInt(registry, QStringLiteral("GroupIndex")))
                col.groupIndex = *v;
            if (const auto v = readInt(registry, QStringLiteral("Summary")); v && *v >= 0 && *v <= 5)
                col.footerSummary = SummaryKind(*v);
            if (registry.valueExists(QStringLiteral("SummaryField")))
                col.footerSummaryField = registry.readString(QStringLiteral("SummaryField"));
            if (const auto v = readInt(registry, QStringLiteral("Alignment")))
                col.alignment = *v >= 0 && *v <= 2 ? std::optional(ColumnAlignment(*v)) : std::nullopt;
        }
        compact(columns, &GridColumn::sortIndex, true);
        compact(columns, &GridColumn::groupIndex, false);
        // columns without a stored position keep theirs among the others
        std::vector<std::pair<double, int>> order;
        for (int c = 0; c < int(columns.size()); ++c) {
            const auto it = storedIndex.find(c);
            order.emplace_back(it != storedIndex.end() ? it->second : visualIndex(c) + 0.5, c);
        }
        std::stable_sort(order.begin(), order.end());
        m_visualOrder.clear();
        for (const auto& entry : order)
            m_visualOrder.push_back(entry.second);
    });
    keys.close();
    rememberLayout(key);
}

void CustomGrid::storeLayout(const QString& key) const
{
    Registry registry;
    storeLayout(registry, key);
}

void CustomGrid::storeLayoutOnClose(const QString& key) const noexcept
{
    try {
        storeLayout(key);
    } catch (...) {
        // the layout stays as stored before
    }
}

void CustomGrid::restoreLayout(const QString& key)
{
    Registry registry;
    restoreLayout(registry, key);
}

} // namespace vcrm
