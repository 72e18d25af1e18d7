/*
 * Puts a caption strip with two tool buttons above a data grid inside the web panel of the base
 * class. The constructor builds both parts, sets the columns and then applies the stored layout;
 * the destructor stores the layout again under the same key. While the grid is in use, its cells
 * are coloured through DrawCell and its popup menu calls UpdateGridMenu before it shows.
 */
#include "framework/home/TfmHPGridTemplate.h"

#include "controls/TWebPanel.h"
#include "core/CommandGuard.h"
#include "forms/EditFormRoutines.h"
#include "forms/GridRoutines.h"
#include "forms/menus/dxGridMenus.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Colors.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace vcrm {

namespace {

QToolButton* pictureButton(QWidget* parent, const char* name, const char* hint, QStyle::StandardPixmap picture)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(TranslateText(QString::fromLatin1(hint)));
    button->setIcon(parent->style()->standardIcon(picture));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Changes one role in a copy of the widget's palette and leaves the others, so repeated calls on
// one widget add up, as they do for the grid's view.
void paint(QWidget* widget, QPalette::ColorRole role, WinColor color)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colorFromWin(color));
    widget->setPalette(palette);
}

} // namespace

// Members are initialised in the order of their declaration: the strip has to stay declared before
// the label and the buttons, which take it as their parent.
TfmHPGridTemplate::TfmHPGridTemplate(const QString& Name, QWidget* Owner, std::vector<GridColumn> Columns)
    : TfmHPTemplate(Name, Owner)
    , m_pnlDataCaption(new QWidget(wpMain()))
    , m_lblDataCaption(new QLabel(m_pnlDataCaption))
    , m_btnChooseDatesColumn(pictureButton(m_pnlDataCaption, "btnChooseDatesColumn", "Column customizing",
                                           QStyle::SP_FileDialogListView))
    , m_btnCustomizeDatesGrid(pictureButton(m_pnlDataCaption, "btnCustomizeDatesGrid", "Display params and export",
                                            QStyle::SP_FileDialogContentsView))
    , m_grdData(new DataGrid(wpMain()))
    , m_pmGrid(new QMenu(this))
{
    m_pmGrid->setObjectName(QStringLiteral("pmGrid"));
    buildCaption();
    buildGrid();
    m_grdData->setColumns(std::move(Columns));
    wpMain()->contentLayout()->addWidget(m_pnlDataCaption);
    wpMain()->contentLayout()->addWidget(m_grdData, 1);
    // Comes after setColumns, because the stored layout needs the columns it is applied over.
    m_grdData->restoreLayout(LayoutKey(objectName()));
}

TfmHPGridTemplate::~TfmHPGridTemplate()
{
    // The grid is a child widget and is deleted only later, by the QWidget destructor, so it can
    // still be read here. The object name must be the one used at construction, or the layout goes
    // under another key.
    m_grdData->storeLayoutOnClose(LayoutKey(objectName()));
}

QSize TfmHPGridTemplate::sizeHint() const
{
    QSize hint = TfmHPTemplate::sizeHint();
    // the grid's frame and its vertical scroll bar, and the panel's margins
    // around the grid
    const int around = width() - m_grdData->view()->viewport()->width();
    // A visible panel measures what surrounds the rows: 500 wide with a viewport of 470 gives 30,
    // so columns of 600 ask for 630. Before it is shown its geometry says nothing useful, so the
    // frame, a scroll bar and 8 pixels of margin stand in; with no frame and a scroll bar of 17
    // that is 25.
    const int chrome = isVisible() && around > 0
                           ? around
                           : 2 * m_grdData->view()->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8;
    hint.setWidth(qMax(hint.width(), m_grdData->columnsWidth() + chrome));
    return hint;
}

QString TfmHPGridTemplate::LayoutKey(const QString& Name)
{
    return QStringLiteral("\\Software\\Vantorell\\Q&R\\HomePageItems\\") + Name;
}

void TfmHPGridTemplate::buildCaption()
{
    m_pnlDataCaption->setObjectName(QStringLiteral("pnlDataCaption"));
    m_pnlDataCaption->setFixedHeight(33);
    m_pnlDataCaption->setAutoFillBackground(true);
    paint(m_pnlDataCaption, QPalette::Window, 0xF2F2F2);
    m_lblDataCaption->setObjectName(QStringLiteral("lblDataCaption"));
    m_lblDataCaption->setText(QStringLiteral(" -"));
    auto* row = new QHBoxLayout(m_pnlDataCaption);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(2);
    row->addWidget(m_lblDataCaption, 1);
    row->addWidget(m_btnChooseDatesColumn);
    row->addWidget(m_btnCustomizeDatesGrid);
    connect(m_btnChooseDatesColumn, &QToolButton::clicked, this,
            [this] { runCommand(this, [this] { m_grdData->showColumnChooser(); }); });
    // The caption is read at the click, so the options get the title the panel has by then.
    connect(m_btnCustomizeDatesGrid, &QToolButton::clicked, this,
            [this] { runCommand(this, [this] { ShowGridOptions(m_grdData, wpMain()->caption()); }); });
}

void TfmHPGridTemplate::buildGrid()
{
    m_grdData->setObjectName(QStringLiteral("grdData"));
    m_grdData->setKeyField(QStringLiteral("id"));
    m_grdData->setGroupPanelVisible(false);
    m_grdData->setHighlightColor(colorFromWin(0xFFD7D7));
    m_grdData->setHideSelectionColor(colorFromWin(0xFFF3EF));
    QTreeView* view = m_grdData->view();
    view->setFrameShape(QFrame::NoFrame);
    view->setMouseTracking(true); // the row follows the mouse
    paint(view, QPalette::Base, 0xF2F2F2);
    paint(view->header(), QPalette::Button, 0xE6E6E6);
    paint(view, QPalette::HighlightedText, 0x000000);
    m_grdData->setCellStyleHook([this](GridCellStyle& cell) { DrawCell(*m_grdData, cell); });
    // The lambda makes the virtual call when the menu is about to show, not during construction,
    // so a derived panel's override is reached.
    AttachGridPopupMenu(m_grdData, m_pmGrid, [this] { UpdateGridMenu(); });
}

void TfmHPGridTemplate::DrawCell(const DataGrid& Grid, GridCellStyle& Cell)
{
    if (Cell.rowKind == GridRowKind::Group) {
        // Level 0 gives 235 and level 2 gives 215. At level 24 the sum is -5, which the mask turns
        // into 251, so the value stays within a colour's range.
        const int grey = (235 - 10 * Cell.groupLevel) & 0xFF;
        Cell.background = QColor(grey, grey, grey);
        return;
    }
    GetGridRowColor(Grid, Cell, Cell.background);
    // Set after the common row colours, so black text wins on selected and focused cells; group
    // rows have returned before this.
    if (Cell.selected || Cell.focused)
        Cell.textColor = Qt::black;
}

} // namespace vcrm

#include "moc_TfmHPGridTemplate.cpp"
