/*
 * Builds the common frame of a detail page: a row of command buttons above a grid over a dataset
 * that the derived page supplies through SetList. A derived constructor adds its buttons and
 * columns first and then calls FinishGrid, which restores the stored layout over them and installs
 * the keys. A page with a menu of its own calls MakeMenu before FinishGrid, because FinishGrid
 * attaches the plain grid menu when none is set. The destructor stores the layout again under the
 * same key.
 */
#include "customers/TfmDetailListPage.h"

#include "controls/ControlTypes.h"
#include "controls/TWebStyleButton.h"
#include "core/CommandGuard.h"
#include "forms/EditFormRoutines.h"
#include "forms/GridRoutines.h"
#include "forms/menus/dxGridMenus.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"
#include "framework/templates/SectionTemplateTools.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

namespace vcrm {

TfmDetailListPage::TfmDetailListPage(QWidget* Parent, const QString& Name, const QString& LayoutKey)
    : QWidget(Parent)
    , m_grid(new DataGrid(this))
    , m_buttons(new QWidget(this))
    , m_buttonRow(new QHBoxLayout(m_buttons))
    , m_layoutKey(LayoutKey)
{
    setObjectName(Name);
    m_buttons->setObjectName(QStringLiteral("pnlButtons"));
    m_buttonRow->setContentsMargins(0, 0, 0, 0);
    // The stretch goes in first and stays the last item; AddButton relies on finding it there.
    m_buttonRow->addStretch();
    m_grid->setObjectName(QStringLiteral("grdData"));
    m_grid->setMultiSelect(true);
    m_grid->setGroupPanelVisible(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_buttons);
    layout->addWidget(m_grid, 1);
    // The panel stays hidden until UpdateButtons runs with Editable set, or a page shows it
    // itself.
    m_buttons->hide();
}

TfmDetailListPage::~TfmDetailListPage()
{
    if (!m_layoutKey.isEmpty())
        m_grid->storeLayoutOnClose(m_layoutKey);
}

// Pages dereference the result at once for names they added in their constructors, so a button's
// name must be changed in both places.
TWebStyleButton* TfmDetailListPage::Button(const QString& Name) const
{
    for (TWebStyleButton* button : m_commands)
        if (button->objectName() == Name)
            return button;
    return nullptr;
}

void TfmDetailListPage::SetList(ClientDataSet* List)
{
    m_list = List;
    m_grid->setDataSet(List);
}

TWebStyleButton* TfmDetailListPage::AddButton(const char* Name, const char* Caption, std::function<void()> Command)
{
    auto* button = new TWebStyleButton(m_buttons);
    button->setObjectName(QString::fromLatin1(Name));
    button->setCaption(TranslateText(QString::fromLatin1(Caption)));
    button->setAlignment(ControlTypes::taCenter);
    // At least 75 pixels, otherwise the caption plus 16: a caption 40 wide gives 75, one 90 wide
    // gives 106.
    button->setMinimumWidth(std::max(75, button->fontMetrics().horizontalAdvance(button->caption()) + 16));
    button->setFixedHeight(21);
    // Inserts just before the stretch, so buttons stay on the left in the order they were added.
    // With two buttons and the stretch the count is 3, and the third button goes to index 2.
    m_buttonRow->insertWidget(m_buttonRow->count() - 1, button);
    connect(button, &QPushButton::clicked, this, [this, button, Command] {
        if (button->isEnabled())
            Run(Command);
    });
    m_commands << button;
    return button;
}

void TfmDetailListPage::AddColumn(const char* Field, const char* Caption, bool Visible, ColumnKind Kind)
{
    GridColumn column;
    column.fieldName = QString::fromLatin1(Field);
    column.caption = TranslateText(QString::fromLatin1(Caption));
    column.visible = Visible;
    // A column added as hidden is also marked as not customizable; one flag decides both.
    column.customizable = Visible;
    column.kind = Kind;
    column.width = 150; // a phone number or a name reads whole until the user sizes it
    m_grid->addColumn(column);
}

void TfmDetailListPage::FinishGrid()
{
    InstallRowColoring(*m_grid);
    if (!m_layoutKey.isEmpty())
        m_grid->restoreLayout(m_layoutKey);
    // The lambdas read m_delete when the key is pressed, not now. The key needs a Delete button
    // that is enabled and a visible panel, and it goes through click() so that it takes the same
    // path as the mouse.
    InstallListKeys(
        *m_grid, *this, [this] { return m_delete && m_delete->isEnabled() && m_buttons->isVisible(); },
        [this] {
            if (m_delete)
                m_delete->click();
        },
        [this] { RefreshPageListKeepPosition(*m_grid); });
    if (!m_menu)
        AttachGridPopupMenu(m_grid, nullptr);
}

QMenu* TfmDetailListPage::MakeMenu(const char* Name, std::function<void()> Before)
{
    m_menu = new QMenu(this);
    m_menu->setObjectName(QString::fromLatin1(Name));
    AttachGridPopupMenu(m_grid, m_menu, std::move(Before));
    return m_menu;
}

void TfmDetailListPage::Run(const std::function<void()>& Command)
{
    runCommand(this, Command);
}

bool TfmDetailListPage::ListOpen() const
{
    // A row being inserted or edited takes the list out of Browse, so conditions built on this
    // turn false until the row is posted or cancelled.
    return m_list && m_list->isActive() && m_list->state() == DataSet::State::Browse;
}

bool TfmDetailListPage::ListHasRows() const
{
    return ListOpen() && !m_list->isEmpty();
}

void TfmDetailListPage::UpdateButtons()
{
    // Decides the panel's visibility alone; enabling the single buttons is left to the overriding
    // pages.
    m_buttons->setVisible(Editable);
}

} // namespace vcrm

#include "moc_TfmDetailListPage.cpp"
