/*
 * Shows and edits the rows of a link table that belong to one master record, in a grid with
 * buttons and a popup menu. Buttons, menu items with their keys, and double clicks lead to the
 * same record methods, each of which checks CanAdd or CanChange before touching the data.
 * SetMasterId stores the id and Refresh reopens the dataset with it; UpdateButtons then works out
 * what is enabled. The two subclasses supply only their chain and Setup.
 */
#include "documents/TfmDocumentDetailFrame.h"

#include "controls/TWebStyleButton.h"
#include "core/CommandGuard.h"
#include "core/DataChain.h"
#include "core/DataHelpers.h"
#include "forms/EditFormRoutines.h"
#include "forms/GridRoutines.h"
#include "forms/TfrmEditTemplate.h"
#include "framework/dictionaries/DictionaryForms.h"
#include "documents/TfrmDocumentEdits.h"
#include "forms/menus/dxGridMenus.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/FieldType.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"
#include "documents/TdmDocuments.h"
#include "framework/templates/SectionTemplateTools.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace vcrm {

// The chain is kept by reference, so it has to outlive the frame. The strings in Setup are held as
// bare pointers and need storage that lasts as long, such as literals.
TfmDocumentDetailFrame::TfmDocumentDetailFrame(const DataChain& Chain, Setup Setup, QWidget* parent)
    : QWidget(parent)
    , m_chain(Chain)
    , m_setup(std::move(Setup))
    , m_grdData(new DataGrid(this))
    , m_pmnuData(new QMenu(this))
{
    setObjectName(QString::fromLatin1(m_setup.name));
    m_grdData->setObjectName(QStringLiteral("grdData"));
    m_grdData->setKeyField(QStringLiteral("id"));
    m_grdData->setMultiSelect(true);
    m_grdData->setAutoWidth(true);
    m_grdData->setGroupPanelVisible(false);
    m_grdData->setHighlightColor(QColor(215, 215, 255));
    m_grdData->setHideSelectionColor(QColor(244, 244, 255));
    InstallRowColoring(*m_grdData);
    GridColumn id;
    id.fieldName = QStringLiteral("ID");
    id.visible = false;
    GridColumn name;
    name.fieldName = QString::fromLatin1(m_setup.nameField);
    name.caption = TranslateText(QString::fromLatin1(m_setup.nameCaption));
    GridColumn description;
    description.fieldName = QStringLiteral("Description");
    description.caption = TranslateText(QStringLiteral("Description"));
    description.kind = ColumnKind::Memo;
    m_grdData->setColumns({id, name, description});
    m_grdData->setDataSet(m_chain.cd);
    // Both builders run before the signals below are connected, because UpdateButtons dereferences
    // the buttons and menu actions. The button panel is kept in no field either; the layout
    // reaches it as the parent of the Add button.
    buildButtons();
    buildMenu();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_grdData, 1);
    layout->addWidget(m_btnAdd->parentWidget());
    connect(m_grdData, &CustomGrid::rowDoubleClicked, this, [this](int) { runCommand(this, [this] { EditRecord(); }); });
    connect(m_grdData, &CustomGrid::focusedRowChanged, this, [this](int) { UpdateButtons(); });
    connect(m_grdData, &CustomGrid::selectionChanged, this, [this] { UpdateButtons(); });
    AttachGridPopupMenu(m_grdData, m_pmnuData, [this] { UpdateButtons(); });
}

TfmDocumentDetailFrame::~TfmDocumentDetailFrame() = default;

void TfmDocumentDetailFrame::buildButtons()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlButtons"));
    m_btnAdd = CommandButton(panel, "btnAdd", "Add...");
    m_btnDelete = CommandButton(panel, "btnDelete", "Delete...");
    m_btnEdit = CommandButton(panel, "btnEdit", "Edit...");
    m_btnCopy = CommandButton(panel, "btnCopy", "Copy...");
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 4, 4, 4);
    for (TWebStyleButton* b : {m_btnAdd, m_btnDelete, m_btnEdit, m_btnCopy})
        row->addWidget(b);
    row->addStretch();
    // op points to a virtual method, so the call still reaches an override in a subclass. It is
    // captured by value because the connection outlives this function.
    const auto command = [this](TWebStyleButton* b, void (TfmDocumentDetailFrame::*op)()) {
        connect(b, &QAbstractButton::clicked, this, [this, op] { runCommand(this, [&] { (this->*op)(); }); });
    };
    command(m_btnAdd, &TfmDocumentDetailFrame::AddRecord);
    command(m_btnDelete, &TfmDocumentDetailFrame::DeleteRecord);
    command(m_btnEdit, &TfmDocumentDetailFrame::EditRecord);
    command(m_btnCopy, &TfmDocumentDetailFrame::CopyRecord);
}

QAction* TfmDocumentDetailFrame::menuItem(const char* name, const char* caption, const QKeySequence& shortcut,
                                          const std::function<void()>& command)
{
    QAction* item = m_pmnuData->addAction(TranslateText(QString::fromLatin1(caption)));
    item->setObjectName(QString::fromLatin1(name));
    item->setShortcut(shortcut);
    // the keys work while the focus is in the frame's grid
    item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // An action that sat only in the popup would have that menu as its shortcut's widget; adding
    // it to the frame lets the key fire while the menu is closed.
    addAction(item);
    connect(item, &QAction::triggered, this, [this, command] { runCommand(this, command); });
    return item;
}

void TfmDocumentDetailFrame::buildMenu()
{
    m_pmnuData->setObjectName(QStringLiteral("pmnuData"));
    m_pmiAdd = menuItem("pmiAdd", "Add...", QKeySequence(Qt::Key_Insert), [this] { AddRecord(); });
    m_pmiCopy = menuItem("pmiCopy", "Copy...", QKeySequence(Qt::ALT | Qt::Key_Insert), [this] { CopyRecord(); });
    m_pmiEdit = menuItem("pmiEdit", "Edit...", QKeySequence(Qt::Key_F2), [this] { EditRecord(); });
    m_pmiDelete = menuItem("pmiDelete", "Delete...", QKeySequence(Qt::Key_Delete), [this] { DeleteRecord(); });
    m_pmnuData->addSeparator()->setObjectName(QStringLiteral("pmiSeparator1"));
    menuItem("pmiRefresh", "Refresh", QKeySequence(Qt::Key_F5), [this] { Refresh(); });
    menuItem("pmiSelectAll", "Select all", QKeySequence(Qt::CTRL | Qt::Key_A), [this] { m_grdData->selectAll(); });
    connect(m_pmnuData, &QMenu::aboutToShow, this, [this] { UpdateButtons(); });
}

SqlQuery& TfmDocumentDetailFrame::GetQuery() const
{
    return *m_chain.qr;
}

ClientDataSet& TfmDocumentDetailFrame::GetDataSet() const
{
    return *m_chain.cd;
}

void TfmDocumentDetailFrame::SetMasterId(int Value)
{
    m_masterId = Value;
    Refresh();
}

void TfmDocumentDetailFrame::SetReadOnly(bool Value)
{
    m_readOnly = Value;
    UpdateButtons();
}

bool TfmDocumentDetailFrame::CanAdd() const
{
    return !m_readOnly && GetDataSet().isActive();
}

// Builds on CanAdd, so a read-only or closed list refuses changes too. An open, writable list
// without rows gives CanAdd true and CanChange false: Add is offered, while Copy, Edit and Delete
// are not.
bool TfmDocumentDetailFrame::CanChange() const
{
    return CanAdd() && HasSelection();
}

// A closed or empty dataset gives 0 without the grid being asked, so HasSelection and CanChange
// are false there.
int TfmDocumentDetailFrame::GetSelectedCount() const
{
    return GetDataSet().isActive() && !GetDataSet().isEmpty() ? GetGridSelectedCount(m_grdData) : 0;
}

bool TfmDocumentDetailFrame::HasSelection() const
{
    return GetSelectedCount() > 0;
}

// The form is created on first use and its pointer reused. The dataset is bound again on each call
// because the form is shared, and its source may have been pointed elsewhere in between.
void TfmDocumentDetailFrame::CreateEditForm()
{
    if (!m_editForm)
        m_editForm = m_setup.createEditForm();
    m_editForm->dsMainEdit()->setDataSet(&GetDataSet());
}

void TfmDocumentDetailFrame::AddRecord()
{
    if (!CanAdd())
        return;
    CreateEditForm();
    ClientDataSet& data = GetDataSet();
    data.insert();
    // The new row gets its master before the dialog opens: with m_masterId 7 in the signature type
    // list, DocumentType_id becomes 7. The dataset has to be in insert state first, so insert
    // comes before the assignment.
    data.fieldByName(QString::fromLatin1(m_setup.masterField)).setAsInteger(m_masterId);
    EditWithEditForm(m_editForm, TranslateText(QString::fromLatin1(m_setup.addCaption)), m_grdData, {}, false);
    UpdateButtons();
}

void TfmDocumentDetailFrame::CopyRecord()
{
    if (!CanChange())
        return;
    CreateEditForm();
    CopyWithEditForm(m_editForm, TranslateText(QString::fromLatin1(m_setup.editCaption)), m_grdData, {}, false, false);
    UpdateButtons();
}

void TfmDocumentDetailFrame::EditRecord()
{
    if (!CanChange())
        return;
    CreateEditForm();
    EditWithEditForm(m_editForm, TranslateText(QString::fromLatin1(m_setup.editCaption)), m_grdData, {}, false);
    UpdateButtons();
}

void TfmDocumentDetailFrame::DeleteRecord()
{
    if (!CanChange())
        return;
    DeleteGridRecords(m_grdData, TranslateText(QString::fromLatin1(m_setup.deleteText)));
    UpdateButtons();
}

// Copy, Edit and Delete share one result, so a button and its menu item agree. Disabled actions
// also ignore their shortcut keys, so this has to run when the selection moves and not only when
// the menu opens.
void TfmDocumentDetailFrame::UpdateButtons()
{
    m_btnAdd->setEnabled(CanAdd());
    const bool change = CanChange();
    m_btnCopy->setEnabled(change);
    m_btnEdit->setEnabled(change);
    m_btnDelete->setEnabled(change);
    m_pmiAdd->setEnabled(m_btnAdd->isEnabled());
    m_pmiCopy->setEnabled(change);
    m_pmiEdit->setEnabled(change);
    m_pmiDelete->setEnabled(change);
}

void TfmDocumentDetailFrame::Refresh()
{
    ClientDataSet& data = GetDataSet();
    RefreshPageList(*m_grdData, [this, &data] {
        data.disableControls();
        // The guard turns the controls back on even if close or open throws; otherwise the grid
        // would stay cut off from data changes.
        const auto enable = qScopeGuard([&data] { data.enableControls(); });
        // Set before the reopening, because the query uses the value when it runs.
        SetQueryParam(GetQuery(), QString::fromLatin1(m_setup.masterField), m_masterId, FieldType::Integer);
        data.close();
        data.open();
    });
    UpdateButtons();
}

// Setup is filled by position and seven of its members are strings, so swapping two would still
// compile. dmDocuments is dereferenced here and has to exist already. The lambda puts off fetching
// the dialog until the first add, copy or edit.
TfmSignatureTypesInDocumentType::TfmSignatureTypesInDocumentType(QWidget* parent)
    : TfmDocumentDetailFrame(dmDocuments->DocumentSignatureTypeInDocumentType(),
                             {"fmSignatureTypesInDocumentType", "DocumentType_id", "DocumentSignatureTypeName",
                              "Signature type", "Add signature type", "Edit signature type",
                              "Are you sure you want to delete selected signatures?",
                              [] { return static_cast<TfrmEditTemplate*>(SignatureTypesInDocumentTypeEditForm()); }},
                             parent)
{
}

// Here the signature type is the master: SetMasterId(4) reads the rows with
// DocumentSignatureType_id = 4, and an added row gets the same value.
TfmContactInDocumentSignatureType::TfmContactInDocumentSignatureType(QWidget* parent)
    : TfmDocumentDetailFrame(dmDocuments->ContactInDocumentSignatureType(),
                             {"fmContactInDocumentSignatureType", "DocumentSignatureType_id", "ContactName", "Contact",
                              "Add contact", "Edit contact", "Are you sure you want to delete selected contacts?",
                              [] { return static_cast<TfrmEditTemplate*>(ContactInDocumentSignatureTypeEditForm()); }},
                             parent)
{
}

} // namespace vcrm

#include "moc_TfmDocumentDetailFrame.cpp"
