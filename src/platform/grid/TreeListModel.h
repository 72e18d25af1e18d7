#pragma once

#include "platform/grid/GridModelBase.h"

namespace vcrm {

// The tree list's model: dataset rows arranged by a key field and a parent
// field (a row whose parent is Null, missing or part of a loop is a root),
// siblings in dataset order or by the sorted columns. The tree is a few
// vectors indexed by dataset row; a model index carries its parent's dataset
// row + 1 (0 for the roots).
class TreeListModel : public GridModelBase
{
    Q_OBJECT
public:
    explicit TreeListModel(QObject* parent = nullptr);

    QString keyField() const { return m_keyField; }
    void setKeyField(const QString& name);
    QString parentField() const { return m_parentField; }
    void setParentField(const QString& name);

    // --- the tree by dataset rows (-1 stands for the invisible root)
    int parentRow(int row) const;
    const int* children(int row, int* count) const;
    int childCount(int row) const;
    int level(int row) const; // 0 for roots
    bool isDescendant(int row, int ancestor) const;
    QVariant keyValue(int row) const;
    // A field whose text shows as a second line under each node (empty: none).
    // A second picture per node, in front of the node's own.
    void setStateDecoration(std::function<QVariant(int row)> decoration) { m_stateDecoration = std::move(decoration); }
    // The picture of a node, shown in `column` (the tree's first visible column).
    void setDecoration(std::function<QVariant(int row)> decoration, int column);
    int rowOfKey(const QVariant& key) const; // -1 when not found

    bool dataRowsAreLeaves() const override { return false; }
    int sourceRow(const QModelIndex& index) const override;
    QModelIndex indexOfSourceRow(int row) const override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;

protected:
    void rebuild() override;
    void sourceRowsChanged(int first, int last, bool wholeRow) override;
    QVariant extraData(int sourceRow, int column, int role) const override;

private:
    static QString keyText(const QVariant& stored);
    void breakLoops();

    QString m_keyField = QStringLiteral("id");
    QString m_parentField = QStringLiteral("parent_id");
    std::vector<int> m_parent;     // dataset row -> parent row, -1 for roots
    std::vector<int> m_childStart; // slot (row + 1, 0 = root) -> first entry in m_children; one extra at the end
    std::vector<int> m_children;
    std::vector<int> m_position;   // dataset row -> position among its siblings
    QHash<QString, int> m_rowOfKey;
    bool m_rebuildPending = false;
    std::function<QVariant(int row)> m_decoration;
    int m_decorationColumn = 0;
    std::function<QVariant(int row)> m_stateDecoration;
};

} // namespace vcrm
