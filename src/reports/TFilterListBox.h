#pragma once

#include <QListView>
#include <QString>

#include <functional>
#include <vector>

namespace vcrm {

class TFilterListModel;

// One row a filter page offers: its name and its id.
struct TFilterItem
{
    QString Name;
    qint64 Id = 0;
};

// What typing into a filter page's lists searches for: the text typed so far
// and when the last key came. One per page, shared by its lists.
struct TTypeAhead
{
    QString Text;
    qint64 LastKeyMs = -1;
    // The clock in milliseconds; tests give their own.
    static std::function<qint64()> Clock;
};

// A flat, multi-select list of a filter page, kept sorted by name (without
// regard to case, then by id). The selected or current item is painted on a
// blue that is stronger while the list has the focus. Typed characters search
// (type-ahead): see TTypeAhead.
class TFilterListBox : public QListView
{
    Q_OBJECT
public:
    explicit TFilterListBox(TTypeAhead& typeAhead, QWidget* parent = nullptr);
    ~TFilterListBox() override;

    int count() const;
    const TFilterItem& item(int row) const;
    const std::vector<TFilterItem>& items() const;
    // Replaces the rows (sorted here).
    void setItems(std::vector<TFilterItem> items);
    void clear();

    // Moves the selected items (the current one counted as selected), or
    // every item, into `target`, keeping both sorted. The current item stays
    // at its old index, or the last one when that is past the end, or the
    // first one when there was none.
    void moveTo(TFilterListBox& target, bool all);

    // The text searched by the keys typed so far: the first item that begins
    // with it (without regard to case) becomes the only selected and the
    // current item. A character after more than 999 ms starts a new text;
    // Backspace takes the last character off.
    void typeKey(const QString& text, bool backspace);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    TTypeAhead& m_typeAhead; // not owned: the page's
    TFilterListModel* m_model; // owned (child)
};

} // namespace vcrm
