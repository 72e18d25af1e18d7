#pragma once

#include "platform/store/StoredValues.h"

#include <QSet>
#include <QStringList>
#include <QWidget>

#include <array>

class QFrame;
class QLabel;
class QSplitter;
class QToolButton;

namespace vcrm {

class Registry;

// One panel of the home page's layout: the panel fills it; in customization
// mode a strip above it names it and moves it up, down or into the group on
// either side.
class THomeLayoutItem : public QWidget
{
    Q_OBJECT
public:
    THomeLayoutItem(const QString& Name, const QString& Caption, QWidget* Control);

    QString Name() const { return objectName(); }
    QString Caption() const;
    QWidget* Control() const { return m_control; }
    // The plugin's library handle for a plugin window, 0 for a built-in panel.
    quintptr Tag = 0;
    void SetCustomizing(bool On);

Q_SIGNALS:
    // Asks the layout to move the item: by one place in its group (-1 up,
    // +1 down) or into the neighbouring group (-1 left, +1 right).
    void moveRequested(int Places, int Groups);

private:
    QWidget* m_strip;    // child
    QLabel* m_caption;   // child of the strip
    QWidget* m_control;  // child
    bool m_stripPictured = false; // the move buttons' pictures are made when the strip first shows
};

// The layout control of the home page: three groups side by side on a
// splitter ("Left group", "Middle group", "Right group"), each a column of
// items on its own splitter. In customization mode the groups show their
// frame and caption and the items can be moved within and between them. The
// arrangement (which items each group holds, in which order, and the sizes)
// is kept under a registry key: read by Restore, written by Store and after
// every move. Each group's list and sizes are values of their own, written
// only when changed in this window (a move, a drag of an edge): the ones the
// user left as they were stay as another instance of the program stored them.
// An item stays in one group: the one the user moved it into here, or for an
// item he did not move, the one another instance stored it in meanwhile.
class THomeLayout : public QWidget
{
    Q_OBJECT
public:
    enum Group { LeftGroup = 0, CenterGroup = 1, RightGroup = 2 };
    static constexpr int kGroupCount = 3;

    explicit THomeLayout(QWidget* Parent = nullptr);
    ~THomeLayout() override;

    // Adds an item at the end of a group; the layout owns it.
    THomeLayoutItem* AddItem(Group InGroup, const QString& Name, const QString& Caption, QWidget* Control);
    THomeLayoutItem* Item(const QString& Name) const;
    // Every item, group by group, top to bottom.
    QList<THomeLayoutItem*> Items() const;
    // The names of a group's items, top to bottom.
    QStringList GroupItems(Group InGroup) const;
    // The group of an item, or -1.
    int GroupOf(const QString& Name) const;

    // Moves an item to a place (clamped) of a group, then stores the layout.
    void MoveItem(const QString& Name, Group ToGroup, int Index);

    bool Customizing() const { return m_customizing; }
    void SetCustomizing(bool On);
    // The groups show their frame and caption exactly in customization mode.
    void UpdateGroupFrames();
    QFrame* GroupFrame(Group InGroup) const;
    QSplitter* Columns() const { return m_columns; }

    // The registry key the layout is kept under; Restore reads it (names it
    // does not know are skipped, items it does not name stay where they
    // were added) and Store writes it, both when a key is set.
    void SetStorageKey(const QString& Key) { m_key = Key; }
    void Restore();
    void Store() const;

protected:
    void showEvent(QShowEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

Q_SIGNALS:
    void customizingChanged(bool On);

private:
    struct GroupParts
    {
        QFrame* frame = nullptr;     // child of the columns
        QLabel* caption = nullptr;   // child of the frame
        QSplitter* items = nullptr;  // child of the frame
    };
    void buildGroup(Group InGroup, const char* Name, const char* Caption);
    void moveBy(THomeLayoutItem* Item, int Places, int Groups);
    // Groups without items show only while customizing.
    void updateGroupVisibility();
    // Each side group as wide as its widest item asks, taken from the
    // middle group (which takes what the window gives or takes).
    void fitGroupsToItems();
    void queueFit();
    // Writes the groups' lists into the open key (see Store).
    void writeGroupLists(Registry& r) const;

    QSplitter* m_columns; // child
    std::array<GroupParts, kGroupCount> m_groups;
    bool m_customizing = false;
    bool m_restoring = false;
    // the group widths follow the items until they come from the stored
    // layout or the user drags a group's edge
    bool m_columnsChosen = false;
    bool m_fitQueued = false;
    // the splitters (each group's, then the columns') whose edges the user dragged here
    std::array<bool, kGroupCount + 1> m_dragged{};
    QString m_key;
    // the groups' lists and sizes as restored or stored: Store writes only
    // those changed here, and another instance's stay as it stored them
    mutable StoredValues m_stored;
    // the items the user moved here: where he put them is his to store
    QSet<QString> m_movedHere;
};

} // namespace vcrm
