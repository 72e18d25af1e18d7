#pragma once

#include "platform/grid/GridColumn.h"

#include <QColor>
#include <QPointer>
#include <QSet>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <vector>

class QDropEvent;
class QItemSelection;
class QPainter;
class QMimeData;
class QModelIndex;
class QTreeView;
class QVBoxLayout;

namespace vcrm {

class DataSet;
class GridBandBar;
class GridColumnChooser;
class GridFooterBar;
class GridHeaderView;
class GridModelBase;
class GridTreeView;
class Registry;

// What the data grid and the tree list share: columns bound to dataset
// fields, the header (sorting by click, Shift for more columns), footer
// summaries, column chooser, best fit and auto width, the focused row
// following the dataset's cursor and back, single or multi-row selection by
// key values, the cell painter hook, hit-testing for the context menus and
// the layout kept in the Registry.
class CustomGrid : public QWidget
{
    Q_OBJECT
public:
    // Called for every painted cell (and once per group row); may change the
    // text, colours and font.
    using CellStyleHook = std::function<void(GridCellStyle& style)>;
    // Paints a data cell itself: the painter, the cell's rectangle, its
    // style (after the style hook) and a call that paints it the default way
    // (for a hook that only adds to it).
    using CellPaintHook = std::function<void(QPainter& painter, const QRect& rect, const GridCellStyle& style,
                                             const std::function<void()>& paintDefault)>;

    ~CustomGrid() override;

    // --- data
    DataSet* dataSet() const;
    void setDataSet(DataSet* dataSet);
    QString keyField() const { return m_keyField; }
    virtual void setKeyField(const QString& name) { m_keyField = name; }
    GridModelBase* gridModel() const { return m_model; }
    QTreeView* view() const;

    // --- columns (indexes are the order of definition; the header may show
    // them in another visual order)
    int columnCount() const;
    const GridColumn& column(int column) const;
    int addColumn(const GridColumn& column);
    void setColumns(std::vector<GridColumn> columns);
    int columnOfField(const QString& fieldName) const;
    QString columnCaption(int column) const;
    bool isColumnVisible(int column) const;
    void setColumnVisible(int column, bool visible);
    int visibleColumnCount() const;
    std::vector<int> visibleColumnsInOrder() const;
    // The width the visible columns take at their own widths (with auto
    // width on, before they are shared out over the view).
    int columnsWidth() const;
    int columnWidth(int column) const;
    void setColumnWidth(int column, int width);
    int visualIndex(int column) const;
    void moveColumn(int column, int visualIndex);
    ColumnAlignment columnAlignment(int column) const;
    void setColumnAlignment(int column, ColumnAlignment alignment);
    // The object that made a column (kept with it, never dereferenced here).
    void setColumnLink(int column, void* link);
    void bestFit(int column);
    void bestFitAll();
    bool autoWidth() const { return m_autoWidth; }
    void setAutoWidth(bool on);
    // Bands: a line of captions over runs of columns (GridColumn::band);
    // shown while there are bands.
    void setBands(std::vector<GridBand> bands);
    const std::vector<GridBand>& bands() const;
    bool isHeaderVisible() const;
    void setHeaderVisible(bool visible);

    // --- sorting. Without keepOthers the other columns stop sorting (grouping
    // columns keep theirs); GridSortOrder::None removes this column's sort.
    GridSortOrder sortOrder(int column) const;
    void sortByColumn(int column, GridSortOrder order, bool keepOthers = false);
    void clearSorting();

    // --- footer summaries
    bool isFooterVisible() const;
    virtual void setFooterVisible(bool visible);
    SummaryKind footerSummary(int column) const;
    // The footer cell of a column sums up `field` (empty: the column's own).
    void setFooterSummary(int column, SummaryKind kind, const QString& field = QString());
    QString footerText(int column) const;
    QVariant footerValue(int column) const;
    bool summaryApplies(int column, SummaryKind kind) const;

    // --- column chooser: the customizable columns, ticked when visible
    bool isColumnChooserVisible() const;
    void showColumnChooser();
    void hideColumnChooser();

    // --- rows
    int focusedSourceRow() const;
    QVariant focusedKeyValue() const;
    // Selected dataset rows in view order, a group row standing for all its rows.
    std::vector<int> selectedSourceRows() const;
    QVariantList selectedKeyValues() const;
    // The selected dataset rows in the order the user selected them.
    std::vector<int> selectionOrder() const;
    int selectedCount() const; // selected rows of the view (a group row counts once)
    bool multiSelect() const { return m_multiSelect; }
    void setMultiSelect(bool on);
    // Cells may be edited in place (F2, a click on the focused cell).
    void setEditable(bool editable);
    void selectAll();
    void clearSelection();
    QVariant keyValueAt(int sourceRow) const;
    QVariant valueAt(int sourceRow, const QString& fieldName) const;
    // Moves the dataset's cursor to the record with this key; false when absent.
    bool locateKey(const QVariant& key);
    // Deletes the selected records (the focused one when none) through the
    // dataset; returns how many were deleted. Throws what the dataset throws.
    int deleteSelectedRecords();

    // --- painting
    void setCellStyleHook(CellStyleHook hook) { m_styleHook = std::move(hook); }
    void setCellPaintHook(CellPaintHook hook) { m_paintHook = std::move(hook); }
    const CellPaintHook& cellPaintHook() const { return m_paintHook; }
    // A field shown as a line of text under every data row (empty: none).
    void setPreviewField(const QString& name);
    QString previewField() const;
    QColor highlightColor() const { return m_highlight; }
    void setHighlightColor(const QColor& color);
    QColor hideSelectionColor() const { return m_hideSelection; }
    void setHideSelectionColor(const QColor& color);
    // The style of a cell before and after the hook (used by the view).
    GridCellStyle cellStyle(const QModelIndex& index, bool selected) const;
    // The style of a cell on paper: as the screen shows it (the hook's text,
    // colours and font) without the focus, the selection or a disabled grid.
    GridCellStyle printedCellStyle(const QModelIndex& index) const;

    // --- hit testing, in this widget's coordinates
    virtual GridHitInfo hitTest(const QPoint& pos) const;

    // --- layout in the Registry under `key` (absolute, e.g.
    // "\Software\Vantorell\Q&R\fmCompany\grdCompany"); a stored layout that no
    // longer matches is applied column by column, unknown columns ignored.
    // Only what changed since the layout was last read from or written to
    // its key is written (and what the key lacks): closing a window whose
    // grid the user did not change, or changed in one column's width, keeps
    // the rest of the layout another instance of the program stored
    // meanwhile. The column order, the sorting and the grouping are each one
    // arrangement: changed here, it is written whole, over the other one.
    void storeLayout(Registry& registry, const QString& key) const;
    virtual void restoreLayout(Registry& registry, const QString& key);
    void storeLayout(const QString& key) const;
    // The same from a destructor, which may not throw: a layout that cannot
    // be stored (the settings file locked, the wait for it cancelled) is
    // not worth a failing close.
    void storeLayoutOnClose(const QString& key) const noexcept;
    void restoreLayout(const QString& key);

protected:
    // One value of a stored layout: the key below the layout's own (empty:
    // its own), the value's name and the value (Boolean, integer or text).
    // The values of one arrangement (the columns' positions, a list) are
    // written together when any of them changed; a value of none, alone.
    struct LayoutValue
    {
        QString subKey;
        QString name;
        QVariant value;
        QString arrangement = {};
        bool operator==(const LayoutValue&) const = default;
    };
    // The values a stored layout holds, as the grid stands now.
    virtual std::vector<LayoutValue> layoutValues() const;
    // The keys below the layout's that hold lists, each one arrangement of
    // its own name: emptied before the list is written, so that nothing of
    // a former list stays.
    virtual QStringList layoutListKeys() const;
    // What the layout under `key` now holds, as read or written by this grid.
    void rememberLayout(const QString& key) const;

Q_SIGNALS:
    // Right button released with no Shift, Ctrl or Alt: where, and the
    // screen position for the menu.
    void popupRequested(const vcrm::GridHitInfo& hit, const QPoint& globalPos);
    void focusedRowChanged(int sourceRow);
    void selectionChanged();
    void rowDoubleClicked(int sourceRow);
    void columnsChanged();
    // A column header was clicked (before the grid sorts by it).
    void columnClicked(int column);
    // A drag of rows begins (the dataset rows dragged) and ends (the action
    // the drop took, Qt::IgnoreAction when nothing took it).
    void rowDragStarted(const std::vector<int>& sourceRows);
    void rowDragEnded(Qt::DropAction action);

protected:
    CustomGrid(GridModelBase* model, QWidget* parent);

    GridTreeView* treeView() const { return m_view; }
    GridHeaderView* header() const { return m_header; }
    GridFooterBar* footerBar() const { return m_footer; }
    QVBoxLayout* mainLayout() const { return m_layout; }
    // The hit info of a point of the view's viewport.
    GridHitInfo viewportHit(const QPoint& viewportPos) const;
    virtual void collectRows(const QModelIndex& index, std::vector<int>& rows) const;
    // Row drags and drops (the tree list accepts drops).
    virtual QMimeData* createRowDrag() const;
    virtual bool acceptDrop(QDropEvent* event);
    virtual void handleDrop(QDropEvent* event);
    // A header click is about to sort by a column.
    virtual void aboutToSortByHeader(int) {}
    // The model was laid out again: restore what the view lost.
    virtual void modelWasReset();
    virtual void aboutToResetModel();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void applyAutoWidth();
    void syncHeaderFromColumns();
    // Changes the columns and lays the rows out again once.
    void changeColumns(const std::function<void(std::vector<GridColumn>&)>& change);
    void followDataSetCursor(int sourceRow);

private:
    friend class GridTreeView;
    void onCurrentChanged(const QModelIndex& current);
    void noteSelection(const QItemSelection& selected, const QItemSelection& deselected);
    void onColumnClicked(int column, Qt::KeyboardModifiers modifiers);
    void onSectionResized(int column, int newSize);
    void onSectionMoved();
    int measureColumn(int column) const;
    GridCellStyle styleOf(const QModelIndex& index, bool selected, bool onScreen) const;
    void makeRoomForMoments();
    void makeRoomForValues();

    GridModelBase* m_model;           // owned (child)
    GridTreeView* m_view;             // owned (child)
    GridHeaderView* m_header;         // owned by the view
    GridFooterBar* m_footer;          // owned (child)
    GridBandBar* m_bandBar;           // owned (child)
    QVBoxLayout* m_layout;            // owned (child)
    QPointer<GridColumnChooser> m_chooser;
    QString m_keyField = QStringLiteral("id");
    CellStyleHook m_styleHook;
    CellPaintHook m_paintHook;
    std::vector<int> m_selectionOrder; // selected dataset rows, first selected first
    QColor m_highlight;
    QColor m_hideSelection;
    bool m_autoWidth = false;
    bool m_multiSelect = false;
    bool m_syncing = false;    // the cursor and the view are being brought in step
    bool m_applyingWidth = false;
    std::vector<int> m_visualOrder; // columns in the order the header shows them
    // Date and time columns whose width was made or read for their values
    // (by field name): the user's later width, or the stored one, stands.
    QSet<QString> m_momentsSized;
    // Columns whose width the user gave (by field name), in this session or
    // one whose layout was stored: their values no longer widen them.
    QSet<QString> m_widthKept;
    // The layouts as last read or written, by absolute key.
    mutable QHash<QString, std::vector<LayoutValue>> m_layoutsAsStored;
};

} // namespace vcrm
