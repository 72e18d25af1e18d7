#pragma once

#include <QAbstractItemModel>
#include <QTreeView>

namespace vcrm::test {

// The cell of a view's shown columns whose text is `text` (invalid: none),
// as a user finds a row by what it says.
inline QModelIndex cellShowing(const QTreeView& view, const QString& text)
{
    const QAbstractItemModel* model = view.model();
    for (int r = 0; r < model->rowCount(); ++r)
        for (int c = 0; c < model->columnCount(); ++c)
            if (!view.isColumnHidden(c) && model->index(r, c).data().toString() == text)
                return model->index(r, c);
    return {};
}

} // namespace vcrm::test
