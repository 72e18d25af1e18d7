/*
 * A tab page showing the rows that belong to one campaign, with buttons, keys and a popup menu to
 * work on them. A Description supplies the list, columns, captions, dialog and menu targets, so
 * the page itself holds no knowledge of a particular list. ShowRecord must come before any
 * editing: it stores the campaign id, lets the list be opened and sets the buttons. The enabled
 * state of the buttons is then the one permission check, which the row commands test before
 * acting. After a successful change they emit rowsChanged, and they finish with UpdateButtons.
 */
#include "marketing/TEventRowsPage.h"

#include "controls/TWebStyleButton.h"
#include "controls/TWebTabSheet.h"
#include "forms/EditFormRoutines.h"
#include "forms/GridRoutines.h"
#include "forms/TfrmEditTemplate.h"
#include "forms/menus/dxGridMenus.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"
#include "framework/templates/SectionTemplateTools.h"
#include "core/CommandGuard.h"

#include <QScopeGuard>
#include <QAbstractItemView>
#include <QTreeView>
#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QVBoxLayout>

namespace vcrm {

TEventRowsPage::TEventRowsPage(TWebTabSheet& Sheet, Description Description)
    : QWidget(&Sheet)
    , m_description(std::move(Description))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* buttons = new QHBoxLayout;
    const auto make = [this, buttons](const QString& name, const char* caption) {
        auto* b = new TWebStyleButton(this);
        b->setObjectName(name);
        b->setCaption(TranslateText(QString::fromLatin1(caption)));
        buttons->addWidget(b);
        return b;
    };
    // Drops the three-letter prefix of the grid's name to name the buttons alike: a grid
    // "grdMembers" would give "Members" and so "btnNewMembers".
    const QString suffix = m_description.GridName.mid(3);
    // Without a dialog factory the page has only Delete; that is why the other methods test m_new,
    // m_edit and m_copy before using them.
    if (m_description.CreateDialog) {
        m_new = make(QStringLiteral("btnNew") + suffix, "Add...");
        connect(m_new, &QAbstractButton::clicked, this, [this] { runCommand(this, [this] { AddRow(); }); });
    }
    m_delete = make(QStringLiteral("btnDelete") + suffix, "Delete...");
    connect(m_delete, &QAbstractButton::clicked, this, [this] { runCommand(this, [this] { DeleteRows(); }); });
    if (m_description.CreateDialog) {
        m_edit = make(QStringLiteral("btnEdit") + suffix, "Edit...");
        m_copy = make(QStringLiteral("btnCopy") + suffix, "Copy...");
        connect(m_edit, &QAbstractButton::clicked, this, [this] { runCommand(this, [this] { EditRow(); }); });
        connect(m_copy, &QAbstractButton::clicked, this, [this] { runCommand(this, [this] { CopyRow(); }); });
    }
    buttons->addStretch();
    layout->addLayout(buttons);

    m_grid = new DataGrid(this);
    m_grid->setObjectName(m_description.GridName);
    m_grid->setKeyField(QStringLiteral("id"));
    m_grid->setMultiSelect(true);
    for (const Columns& c : m_description.Shown) {
        GridColumn column;
        column.fieldName = QString::fromLatin1(c.field);
        column.caption = TranslateText(QString::fromLatin1(c.caption));
        column.width = 160;
        m_grid->addColumn(column);
    }
    m_grid->setDataSet(m_description.List);
    layout->addWidget(m_grid, 1);
    if (m_edit)
        connect(m_grid->view(), &QAbstractItemView::doubleClicked, this, [this] {
            if (m_edit->isEnabled())
                EditRow();
        });
    // Restored once the columns are added, so that the stored layout has columns to apply to. The
    // destructor saves under the same key.
    if (!m_description.LayoutKey.isEmpty())
        m_grid->restoreLayout(m_description.LayoutKey);
    // Keys go to the grid's inner view, so the filter sits there; a filter on the grid widget
    // would not see them.
    m_grid->view()->installEventFilter(this);

    QMenu* menu = nullptr;
    if (!m_description.GoTos.isEmpty()) {
        menu = new QMenu(this);
        for (const Description::GoTo& g : m_description.GoTos) {
            QAction* action = menu->addAction(TranslateText(QString::fromLatin1(g.caption)));
            // Copied so that the handler holds its own field name and function instead of a
            // reference to the loop variable.
            const QString field = g.field;
            const auto open = g.open;
            connect(action, &QAction::triggered, this, [this, field, open] {
                runCommand(this, [&] {
                    const ClientDataSet* list = m_description.List;
                    // Checked again at the click, apart from the menu's own enabling: the open
                    // function is called only for a current row with a positive id in the field.
                    if (list && list->isActive() && !list->isEmpty() && open)
                        if (const Field* f = list->findField(field); f && !f->isNull() && f->asInteger() > 0)
                            open(f->asInteger());
                });
            });
        }
    }
    // Enables each menu entry for the current row just as the click handler would accept it. Entry
    // i belongs to GoTos[i] because the loop above added them in that order; an action inserted
    // ahead of them would break the pairing.
    AttachGridPopupMenu(m_grid, menu, [this, menu] {
        if (!menu)
            return;
        const ClientDataSet* list = m_description.List;
        const bool rows = list && list->isActive() && !list->isEmpty();
        for (int i = 0; i < m_description.GoTos.size(); ++i) {
            const Field* f = rows ? list->findField(m_description.GoTos.at(i).field) : nullptr;
            menu->actions().at(i)->setEnabled(f && !f->isNull() && f->asInteger() > 0);
        }
    });
}

bool TEventRowsPage::eventFilter(QObject* Watched, QEvent* Event)
{
    // A handled key returns true and goes no further, even when the command did nothing because
    // its button was disabled.
    if (Watched == m_grid->view() && Event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(Event);
        // Qt marks keypad keys with an extra modifier. Removing it lets Alt with the keypad's
        // Enter compare equal to plain Alt, and the keypad's Delete to no modifier.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() == Qt::Key_Delete && mods == Qt::NoModifier) {
            DeleteRows();
            return true;
        }
        if (m_description.InsertAndEditKeys && key->key() == Qt::Key_Insert && mods == Qt::NoModifier) {
            AddRow();
            return true;
        }
        if (m_description.InsertAndEditKeys && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && mods == Qt::AltModifier) {
            EditRow();
            return true;
        }
        if (key->key() == Qt::Key_A && mods == Qt::ControlModifier) {
            m_grid->selectAll();
            return true;
        }
        if (key->key() == Qt::Key_F5 && mods == Qt::NoModifier) {
            runCommand(this, [this] {
                // A scope guard, so the buttons are brought up to date on every way out, also when
                // the refresh throws.
                const auto buttons = qScopeGuard([this] { UpdateButtons(); });
                RefreshPageListKeepPosition(*m_grid);
            });
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

TEventRowsPage::~TEventRowsPage()
{
    // The grid is a child widget and is deleted only by the base class destructor, so it can still
    // be used here.
    if (!m_description.LayoutKey.isEmpty())
        m_grid->storeLayoutOnClose(m_description.LayoutKey);
}

// The dialog is built at the first need, with the page's top-level window passed to the factory,
// and then reused. The result is null when the description has no factory.
TfrmEditTemplate* TEventRowsPage::Dialog()
{
    if (!m_dialog && m_description.CreateDialog)
        m_dialog = m_description.CreateDialog(window());
    return m_dialog;
}

void TEventRowsPage::ShowRecord(bool Editable, qint64 Id)
{
    // No campaign means no editing, whatever the caller asks: Editable true with Id 0 gives false.
    m_editable = Editable && Id > 0;
    m_id = Id;
    // Called for an id of 0 as well, so the callback must cope with that. It comes before
    // UpdateButtons, which reads the state of the list it opens.
    if (m_description.Open)
        m_description.Open(Id);
    UpdateButtons();
}

void TEventRowsPage::UpdateButtons()
{
    const ClientDataSet* list = m_description.List;
    // While a row is being inserted or edited the list is not in browse state, so all the buttons
    // go off until the row is posted or cancelled.
    const bool browsing = list && list->isActive() && list->state() == DataSet::State::Browse;
    const bool rows = browsing && !list->isEmpty();
    const bool campaign = m_id > 0;
    const bool add = browsing && campaign && m_editable;
    if (m_new)
        m_new->setEnabled(add);
    // For an editable campaign with an empty list New is on while Delete and Copy are off; with
    // one row all three are on.
    m_delete->setEnabled((m_new ? add : campaign && m_editable) && rows);
    if (m_copy)
        m_copy->setEnabled(m_delete->isEnabled());
    // Edit does not ask for m_editable, so a row of a read-only campaign can still be opened;
    // EditRow passes that state on to the dialog routine.
    if (m_edit)
        m_edit->setEnabled(rows && campaign);
}

void TEventRowsPage::AddRow()
{
    if (!m_new || !m_new->isEnabled())
        return;
    ClientDataSet& list = *m_description.List;
    list.insert();
    // The new row is tied to the campaign before the dialog opens, since the user is not asked for
    // it.
    list.fieldByName(QStringLiteral("MarketingEvent_id")).setAsInteger(m_id);
    const bool posted = EditWithEditForm(Dialog(), m_description.AddCaption, m_grid, [this] { UpdateButtons(); },
                                         false);
    // A cancelled dialog neither reloads nor signals; only the buttons are refreshed. EditRow and
    // CopyRow follow the same pattern.
    if (posted) {
        if (m_description.ReloadAfterDialog)
            RefreshGridKeepPosition(m_grid);
        Q_EMIT rowsChanged();
    }
    UpdateButtons();
}

void TEventRowsPage::EditRow()
{
    if (!m_edit || !m_edit->isEnabled())
        return;
    const bool posted = EditWithEditForm(Dialog(), m_description.EditCaption, m_grid, [this] { UpdateButtons(); },
                                         !m_editable);
    if (posted) {
        if (m_description.ReloadAfterDialog)
            RefreshGridKeepPosition(m_grid);
        Q_EMIT rowsChanged();
    }
    UpdateButtons();
}

void TEventRowsPage::CopyRow()
{
    // Copy is enabled exactly when Delete is, so it needs an editable campaign and at least one
    // row.
    if (!m_copy || !m_copy->isEnabled())
        return;
    const bool posted = CopyWithEditForm(Dialog(), m_description.CopyCaption, m_grid, [this] { UpdateButtons(); },
                                         false, false);
    if (posted) {
        if (m_description.ReloadAfterDialog)
            RefreshGridKeepPosition(m_grid);
        Q_EMIT rowsChanged();
    }
    UpdateButtons();
}

void TEventRowsPage::DeleteRows()
{
    if (!m_delete->isEnabled())
        return;
    // Three selected rows bring up the question for several, one row the single question. A
    // description without a text for several falls back to the single one.
    const bool several = GetSelectedValues(*m_grid, QStringLiteral("id"), false).size() > 1;
    const QString question = several && !m_description.DeleteQuestionSeveral.isEmpty()
                                 ? m_description.DeleteQuestionSeveral
                                 : m_description.DeleteQuestion;
    // The signal is sent only when the deletion reports success, so a refused question leaves
    // listeners alone.
    if (DeleteGridRecords(m_grid, question))
        Q_EMIT rowsChanged();
    UpdateButtons();
}

} // namespace vcrm

#include "moc_TEventRowsPage.cpp"
