/*
 * Shows a sorted list of items, moves chosen ones into another list and finds an item by its first
 * typed letters. setItems sorts by itemLess and moveTo merges by the same order, so a list stays
 * sorted without sorting again. Typed keys go from keyPressEvent to typeKey, which keeps the
 * search text in the TTypeAhead given to the constructor; lists given the same one share the text.
 */
#include "reports/TFilterListBox.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace vcrm {

// Read on each search key. Any replacement has to count in milliseconds, since typeKey compares
// the difference with 999.
std::function<qint64()> TTypeAhead::Clock = [] { return QDateTime::currentMSecsSinceEpoch(); };

namespace {

bool itemLess(const TFilterItem& a, const TFilterItem& b)
{
    // Case is ignored, and the Id settles equal names: Anna with Id 4 comes before anna with Id 9,
    // in whichever list they are.
    const int c = a.Name.compare(b.Name, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a.Id < b.Id;
}

constexpr int kItemHeight = 16;

// Items on white, the selected or current one on blue (stronger while the
// list has the focus), black text two pixels from the left.
class FilterItemDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
        const bool focused = view && view->hasFocus();
        // The current row is marked even when it is not selected, which matches moveTo, where it
        // moves along with the selection.
        const bool marked = option.state & (QStyle::State_Selected | QStyle::State_HasFocus);
        QColor back = Qt::white;
        if (marked)
            back = focused ? QColor(0xD7, 0xD7, 0xFF) : QColor(0xF4, 0xF4, 0xFF);
        painter->fillRect(option.rect, back);
        painter->setPen(Qt::black);
        painter->drawText(option.rect.adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                          index.data(Qt::DisplayRole).toString());
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return {option.rect.width(), kItemHeight};
    }
};

} // namespace

class TFilterListModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= int(rows.size()))
            return {};
        switch (role) {
        case Qt::DisplayRole:
            return rows[size_t(index.row())].Name;
        case Qt::UserRole + 1:
            return rows[size_t(index.row())].Id;
        default:
            return {};
        }
    }
    void replace(std::vector<TFilterItem> items)
    {
        // A reset makes the view drop its current row and selection. moveTo therefore reads both
        // before it replaces the rows and sets a current row afterwards.
        beginResetModel();
        rows = std::move(items);
        endResetModel();
    }
    std::vector<TFilterItem> rows;
};

TFilterListBox::TFilterListBox(TTypeAhead& typeAhead, QWidget* parent)
    : QListView(parent), m_typeAhead(typeAhead), m_model(new TFilterListModel(this))
{
    setModel(m_model);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setItemDelegate(new FilterItemDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

TFilterListBox::~TFilterListBox() = default;

int TFilterListBox::count() const
{
    return int(m_model->rows.size());
}

const TFilterItem& TFilterListBox::item(int row) const
{
    return m_model->rows.at(size_t(row));
}

const std::vector<TFilterItem>& TFilterListBox::items() const
{
    return m_model->rows;
}

void TFilterListBox::setItems(std::vector<TFilterItem> items)
{
    // moveTo relies on this order, because std::merge needs both of its inputs sorted.
    std::stable_sort(items.begin(), items.end(), itemLess);
    m_model->replace(std::move(items));
}

void TFilterListBox::clear()
{
    m_model->replace({});
}

void TFilterListBox::moveTo(TFilterListBox& target, bool all)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Painting is off in both lists because the items are moved out of the models below; until the
    // two replace calls, the old rows may hold emptied names.
    setUpdatesEnabled(false);
    target.setUpdatesEnabled(false);
    const int oldCurrent = currentIndex().isValid() ? currentIndex().row() : -1;
    std::vector<TFilterItem>& rows = m_model->rows;
    std::vector<TFilterItem> moving;
    std::vector<TFilterItem> staying;
    if (all) {
        moving = std::move(rows);
    } else {
        // One flag per row lets a row that is both current and selected move only once. Walking
        // the flags in row order also keeps moving and staying sorted, whatever order the
        // selection is reported in.
        std::vector<char> chosen(rows.size(), 0);
        if (oldCurrent >= 0)
            chosen[size_t(oldCurrent)] = 1;
        for (const QModelIndex& i : selectionModel()->selectedIndexes())
            chosen[size_t(i.row())] = 1;
        for (size_t r = 0; r < rows.size(); ++r)
            (chosen[r] ? moving : staying).push_back(std::move(rows[r]));
    }
    std::vector<TFilterItem> merged;
    merged.reserve(target.m_model->rows.size() + moving.size());
    std::merge(std::make_move_iterator(target.m_model->rows.begin()),
               std::make_move_iterator(target.m_model->rows.end()), std::make_move_iterator(moving.begin()),
               std::make_move_iterator(moving.end()), std::back_inserter(merged), itemLess);
    target.m_model->replace(std::move(merged));
    m_model->replace(std::move(staying));
    const int n = count();
    if (n > 0) {
        // Keeps the current position, so repeated moves walk down the list. Moving row 1 of five
        // makes the row that followed it current; moving the last one, row 4, leaves four rows and
        // gives min(4, 3) = 3.
        const int row = oldCurrent < 0 ? 0 : std::min(oldCurrent, n - 1);
        setCurrentIndex(m_model->index(row));
    }
    setUpdatesEnabled(true);
    target.setUpdatesEnabled(true);
    QApplication::restoreOverrideCursor();
    // Brings the focus back from a clicked button, so that typing goes on in this list.
    if (isEnabled())
        setFocus();
}

void TFilterListBox::typeKey(const QString& text, bool backspace)
{
    const qint64 now = TTypeAhead::Clock();
    if (backspace) {
        QString& t = m_typeAhead.Text;
        // A character stored as a surrogate pair takes two units, and both go at once, or half a
        // character would be left in the search text.
        if (!t.isEmpty())
            t.chop(t.size() >= 2 && t.back().isLowSurrogate() ? 2 : 1);
    } else {
        // A pause of up to 999 ms continues the text, 1000 ms starts a new one: a and n typed
        // quickly look for an, typed slowly for n. Backspace skips this test and shortens the old
        // text even after a long pause.
        if (m_typeAhead.LastKeyMs < 0 || now - m_typeAhead.LastKeyMs > 999)
            m_typeAhead.Text.clear();
        m_typeAhead.Text += text;
    }
    m_typeAhead.LastKeyMs = now;
    // Every name starts with an empty text, so going on would jump to the first row.
    if (m_typeAhead.Text.isEmpty())
        return;
    const std::vector<TFilterItem>& rows = m_model->rows;
    // The first match in sorted order wins. Without a match the selection stays as it was, and the
    // typed text is kept for the next key.
    for (size_t r = 0; r < rows.size(); ++r) {
        if (rows[r].Name.startsWith(m_typeAhead.Text, Qt::CaseInsensitive)) {
            const QModelIndex index = m_model->index(int(r));
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
            scrollTo(index);
            return;
        }
    }
}

void TFilterListBox::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    const bool backspace = event->key() == Qt::Key_Backspace;
    // A space counts as printable and joins the search. Keys such as Enter or the arrows, and
    // combinations like Ctrl+A, go on to QListView.
    const bool typed = !text.isEmpty() && text.at(0).isPrint() && !(event->modifiers() & Qt::ControlModifier);
    if (backspace || typed) {
        typeKey(text, backspace);
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void TFilterListBox::focusInEvent(QFocusEvent* event)
{
    QListView::focusInEvent(event);
    // The colour of marked rows depends on the focus and several rows can be selected, so the
    // whole viewport is repainted.
    viewport()->update();
}

void TFilterListBox::focusOutEvent(QFocusEvent* event)
{
    QListView::focusOutEvent(event);
    viewport()->update();
}

} // namespace vcrm

#include "moc_TFilterListBox.cpp"
