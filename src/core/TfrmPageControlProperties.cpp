/*
 * Lets the user reorder a page control's pages and choose which tabs show, and builds the popup
 * menu of its tab strip. For editing, fillPages stores each page's index in its list row, the
 * buttons and drags rearrange rows only, and applyTo turns the stored indices back into pages, so
 * the page order must not change between those two calls. For the menu, preparePopup remembers the
 * control and its registry key, and popupItemChosen acts on both. One shared dialog can serve
 * several page controls, so the key held must belong to the control given to applyTo.
 */
#include "core/TfrmPageControlProperties.h"

#include "controls/TWebPageControl.h"
#include "controls/TWebTabSheet.h"
#include "core/MessageDlg.h"
#include "core/PageControlLayout.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Colors.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace vcrm {

TfrmPageControlProperties* frmPageControlProperties = nullptr;

namespace {

constexpr int kPageRole = Qt::UserRole + 1; // the page's index when the list was filled

// The list's own item look: a light blue band for the selected or focused
// item (lighter while the list has no focus), black text.
class PageItemDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Draws the whole row without the base class, so the check box has to be drawn here too.
    // Without a QListWidget behind the option, a marked row gets the lighter band.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const auto* view = qobject_cast<const QListWidget*>(option.widget);
        const bool marked = (option.state & QStyle::State_Selected) || (option.state & QStyle::State_HasFocus);
        const bool listFocused = view && view->hasFocus();
        const WinColor background = !marked ? WinColors::White : (listFocused ? 0xFFD7D7 : 0xFFF4F4);
        painter->fillRect(option.rect, colorFromWin(background));

        QStyleOptionButton check;
        const int size = option.rect.height() - 4;
        check.rect = QRect(option.rect.x() + 2, option.rect.y() + 2, size, size);
        check.state = QStyle::State_Enabled
            | (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, painter);

        // The text starts 3 pixels past the box's last pixel column: in a row at x 0 and 20 high,
        // the box is 16 wide and covers 2 to 17, so the text begins at 20.
        const QRect text = option.rect.adjusted(check.rect.right() + 1 - option.rect.x() + 2, 0, 0, 0);
        painter->setPen(Qt::black);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          index.data(Qt::DisplayRole).toString());
    }
};

} // namespace

TfrmPageControlProperties::TfrmPageControlProperties(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPageControlProperties"));
    setWindowTitle(TranslateText(QStringLiteral("PageControl settings")));
    m_pm = new QMenu(this);
    m_pm->setObjectName(QStringLiteral("PM"));

    auto* label = new QLabel(TranslateText(QStringLiteral("ePageOrderAndVisibility:")), this);
    m_lbPages = new QListWidget(this);
    m_lbPages->setObjectName(QStringLiteral("lbPages"));
    m_lbPages->setDragDropMode(QAbstractItemView::InternalMove);
    m_lbPages->setDefaultDropAction(Qt::MoveAction);
    m_lbPages->setItemDelegate(new PageItemDelegate(m_lbPages));
    label->setBuddy(m_lbPages);

    auto* btnUp = new QPushButton(TranslateText(QStringLiteral("Move up")), this);
    auto* btnDown = new QPushButton(TranslateText(QStringLiteral("Move down")), this);
    m_btnOk = new QPushButton(TranslateText(QStringLiteral("OK")), this);
    auto* btnCancel = new QPushButton(TranslateText(QStringLiteral("Cancel")), this);
    m_btnOk->setDefault(true);
    connect(btnUp, &QPushButton::clicked, this, &TfrmPageControlProperties::moveUp);
    connect(btnDown, &QPushButton::clicked, this, &TfrmPageControlProperties::moveDown);
    // OK goes through tryAccept, not accept, so a list with no checked page cannot close the
    // dialog this way.
    connect(m_btnOk, &QPushButton::clicked, this, &TfrmPageControlProperties::tryAccept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* moves = new QVBoxLayout;
    moves->addWidget(btnUp);
    moves->addWidget(btnDown);
    moves->addStretch();
    auto* middle = new QHBoxLayout;
    middle->addWidget(m_lbPages, 1);
    middle->addLayout(moves);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(m_btnOk);
    bottom->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);
    resize(320, 300);
}

TfrmPageControlProperties::~TfrmPageControlProperties()
{
    // Clearing the global lets pageControlPropertiesForm create a new dialog after the owning
    // window has deleted this one, instead of returning a dangling pointer.
    if (frmPageControlProperties == this)
        frmPageControlProperties = nullptr;
}

void TfrmPageControlProperties::preparePopup(TWebPageControl& pageControl, const QString& registryKey)
{
    m_registryKey = registryKey;
    m_popupControl = &pageControl;
    m_pm->clear();
    for (int i = 0; i < pageControl.pageCount(); ++i) {
        const TWebTabSheet* sheet = pageControl.page(i);
        if (!sheet->tabVisible())
            continue;
        QAction* item = m_pm->addAction(sheet->caption());
        // The position counts hidden pages too: with page 1 hidden out of three, the menu's items
        // carry 0 and 2. It can go straight to setActivePageIndex, and it never collides with the
        // -1 of "Customize".
        item->setData(i);
    }
    m_pm->addSeparator();
    QAction* customize = m_pm->addAction(TranslateText(QStringLiteral("Customize")));
    customize->setData(-1);
    customize->setEnabled(pageLayoutUserCanCustomizeTabs());
}

void TfrmPageControlProperties::popupItemChosen(QAction* action)
{
    // The control may have been destroyed since the menu was made, which leaves the QPointer null.
    // A separator has no data and would read as 0, activating the first page.
    if (!action || !m_popupControl || action->isSeparator())
        return;
    const int position = action->data().toInt();
    if (position == -1)
        CustomizePageControl(*m_popupControl, m_registryKey);
    else
        m_popupControl->setActivePageIndex(position);
}

void TfrmPageControlProperties::fillPages(const TWebPageControl& pageControl)
{
    m_lbPages->clear();
    for (int i = 0; i < pageControl.pageCount(); ++i) {
        const TWebTabSheet* sheet = pageControl.page(i);
        auto* item = new QListWidgetItem(sheet->caption(), m_lbPages);
        item->setData(kPageRole, i);
        // Rows are not drop targets themselves, so a dragged row lands between others and does not
        // overwrite the one under the mouse.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled);
        item->setCheckState(sheet->tabVisible() ? Qt::Checked : Qt::Unchecked);
    }
}

void TfrmPageControlProperties::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Each show starts on the first row, so the move buttons have a current row to work on.
    if (m_lbPages->count() > 0)
        m_lbPages->setCurrentRow(0);
}

void TfrmPageControlProperties::moveUp()
{
    moveCurrent(-1);
}

void TfrmPageControlProperties::moveDown()
{
    moveCurrent(1);
}

void TfrmPageControlProperties::moveCurrent(int delta)
{
    const int row = m_lbPages->currentRow();
    const int target = row + delta;
    // Nothing happens without a current row (-1), or when the first row would move up or the last
    // one down.
    if (row < 0 || target < 0 || target >= m_lbPages->count())
        return;
    // The same item is taken out and put back, so its check mark and stored page index travel with
    // it. The selection then follows, and repeated clicks keep moving the same page.
    QListWidgetItem* item = m_lbPages->takeItem(row);
    m_lbPages->insertItem(target, item);
    m_lbPages->setCurrentRow(target);
}

void TfrmPageControlProperties::tryAccept()
{
    // An empty list counts as valid from the start; otherwise the loop stops at the first checked
    // row.
    bool anyVisible = m_lbPages->count() == 0;
    for (int i = 0; i < m_lbPages->count() && !anyVisible; ++i)
        anyVisible = m_lbPages->item(i)->checkState() == Qt::Checked;
    if (!anyVisible) {
        ShowMessageDlg(TranslateText(QStringLiteral("Необходимо оставить видимой хотя бы одну страницу.")), mtWarning,
                       MsgButtons::OK, 0);
        return;
    }
    accept();
}

void TfrmPageControlProperties::applyTo(TWebPageControl& pageControl)
{
    // Taken before any change, so that the save receives the former layout along with the
    // rearranged control.
    const PageLayout before = PageControlLayoutOf(pageControl);
    // the pages of the items, taken before any of them moves
    QList<TWebTabSheet*> pages;
    for (int i = 0; i < m_lbPages->count(); ++i)
        pages.append(pageControl.page(m_lbPages->item(i)->data(kPageRole).toInt()));
    // Filling from the end keeps placed pages still, since later moves stay at or below row i.
    // With pages A, B, C and the list C, A, B: B goes to 2 (A, C, B), A to 1 (C, A, B), and C is
    // already at 0.
    for (int i = m_lbPages->count() - 1; i >= 0; --i) {
        TWebTabSheet* sheet = pages.at(i);
        if (!sheet)
            continue;
        sheet->setPageIndex(i);
        sheet->setTabVisible(m_lbPages->item(i)->checkState() == Qt::Checked);
    }
    SavePageControlLayout(pageControl, before, m_registryKey);
}

TfrmPageControlProperties& pageControlPropertiesForm(QWidget* owner)
{
    // The owner's top-level window becomes the parent and later deletes the dialog. Once a dialog
    // exists, the owner passed in is ignored.
    if (!frmPageControlProperties)
        frmPageControlProperties = new TfrmPageControlProperties(owner ? owner->window() : nullptr);
    return *frmPageControlProperties;
}

} // namespace vcrm

#include "moc_TfrmPageControlProperties.cpp"
