#include "marketing/TEventRowsPage.h"

#include "controls/TWebStyleButton.h"
#include "controls/TWebTabSheet.h"
#include "forms/EditFormRoutines.h"
#include "forms/TfrmEditTemplate.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"

#include <QAbstractItemView>
#include <QTreeView>
#include <QHBoxLayout>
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
    const QString suffix = m_description.GridName.mid(3);
    if (m_description.CreateDialog) {
        m_new = make(QStringLiteral("btnNew") + suffix, "Add...");
        connect(m_new, &QAbstractButton::clicked, this, &TEventRowsPage::AddRow);
    }
    m_delete = make(QStringLiteral("btnDelete") + suffix, "Delete...");
    connect(m_delete, &QAbstractButton::clicked, this, &TEventRowsPage::DeleteRows);
    if (m_description.CreateDialog) {
        m_edit = make(QStringLiteral("btnEdit") + suffix, "Edit...");
        m_copy = make(QStringLiteral("btnCopy") + suffix, "Copy...");
        connect(m_edit, &QAbstractButton::clicked, this, &TEventRowsPage::EditRow);
        connect(m_copy, &QAbstractButton::clicked, this, &TEventRowsPage::CopyRow);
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
    if (!m_description.LayoutKey.isEmpty())
        m_grid->restoreLayout(m_description.LayoutKey);
}

TEventRowsPage::~TEventRowsPage()
{
    if (!m_description.LayoutKey.isEmpty())
        m_grid->storeLayout(m_description.LayoutKey);
}

TfrmEditTemplate* TEventRowsPage::Dialog()
{
    if (!m_dialog && m_description.CreateDialog)
        m_dialog = m_description.CreateDialog(window());
    return m_dialog;
}

void TEventRowsPage::ShowRecord(bool Editable, qint64 Id)
{
    m_editable = Editable && Id > 0;
    m_id = Id;
    if (m_description.Open)
        m_description.Open(Id);
    UpdateButtons();
}

void TEventRowsPage::UpdateButtons()
{
    const ClientDataSet* list = m_description.List;
    const bool browsing = list && list->isActive() && list->state() == DataSet::State::Browse;
    const bool rows = browsing && !list->isEmpty();
    const bool campaign = m_id > 0;
    const bool add = browsing && campaign && m_editable;
    if (m_new)
        m_new->setEnabled(add);
    m_delete->setEnabled((m_new ? add : campaign && m_editable) && rows);
    if (m_copy)
        m_copy->setEnabled(m_delete->isEnabled());
    if (m_edit)
        m_edit->setEnabled(rows && campaign);
}

void TEventRowsPage::AddRow()
{
    if (!m_new || !m_new->isEnabled())
        return;
    ClientDataSet& list = *m_description.List;
    list.insert();
    list.fieldByName(QStringLiteral("MarketingEvent_id")).setAsInteger(m_id);
    const bool posted = EditWithEditForm(Dialog(), m_description.AddCaption, m_grid, [this] { UpdateButtons(); },
                                         false);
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
    if (DeleteGridRecords(m_grid, m_description.DeleteQuestion))
        Q_EMIT rowsChanged();
    UpdateButtons();
}

} // namespace vcrm

#include "moc_TEventRowsPage.cpp"
