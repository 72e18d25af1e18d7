/*
 * Lists the replacement links of one product and lets the user add, copy, edit and delete them.
 * The product id comes in through ShowRecord or SetProductId, Refresh binds it into the select,
 * and the rows run from the query through a client data set to the grid. Adding inserts into that
 * same data set, and the edit and copy dialogs are handed it too. CanAdd and CanEdit decide what
 * is allowed; the commands ask them again themselves, so a button's state is a hint to the user
 * and not the only check.
 */
#include "products/TfmProductAnalogues.h"

#include "controls/TWebStyleButton.h"
#include "core/CommandGuard.h"
#include "core/DataChain.h"
#include "core/DatabaseHelpers.h"
#include "core/MessageDlg.h"
#include "core/ServiceRoutines.h"
#include "core/TdmAdmin.h"
#include "core/TdmConnection.h"
#include "core/sql/TSQLBoundText.h"
#include "forms/EditFormRoutines.h"
#include "forms/GridRoutines.h"
#include "framework/templates/SectionTemplateTools.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridColumn.h"
#include "platform/grid/GridTypes.h"
#include "platform/i18n/TranslateText.h"
#include "products/TfrmProductAnalogueEdit.h"
#include "products/TfrmSelectProducts.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QScopeGuard>
#include <QTreeView>
#include <QVBoxLayout>

namespace vcrm {

namespace {

const QString kTable = QStringLiteral("cm_ProductAnalogue");

// The links that start at the product and the reversible ones that end at
// it; the name is always the product at the other end.
const char* const kAnaloguesSql =
    "select cm_ProductAnalogue.id, cm_ProductAnalogue.Product_id, cm_ProductAnalogue.AnalogueProduct_id,\r\n"
    "  cm_ProductAnalogue.Reversable, cm_ProductAnalogue.Description,\r\n"
    "  case when cm_ProductAnalogue.Product_id = :PageProduct then AnalogueProduct.Name\r\n"
    "    else OwnerProduct.Name end as AnalogueProductName\r\n"
    "from cm_ProductAnalogue\r\n"
    "  inner join cm_Product as AnalogueProduct on AnalogueProduct.id = cm_ProductAnalogue.AnalogueProduct_id\r\n"
    "  inner join cm_Product as OwnerProduct on OwnerProduct.id = cm_ProductAnalogue.Product_id\r\n"
    "where (cm_ProductAnalogue.Product_id = :PageProduct) or\r\n"
    "  ((cm_ProductAnalogue.AnalogueProduct_id = :PageProduct) and (cm_ProductAnalogue.Reversable = 1))\r\n"
    "order by cm_ProductAnalogue.id";

// Null until the connection module exists, so callers test the result before they use it.
Connection* connection()
{
    return dmConnection ? &dmConnection->ADOConnection() : nullptr;
}

// Gives an empty string when there is no connection, so it can be used for messages without a
// test.
QString productName(qint64 Id)
{
    QVariant name;
    if (Connection* db = connection())
        SelectTopValue(*db, QStringLiteral("Name"), QStringLiteral("cm_Product"), QStringLiteral("id = :id"),
                       QString(), name, {{QStringLiteral("id"), Id}});
    return name.toString();
}

} // namespace

TfmProductAnalogues::TfmProductAnalogues(QWidget* parent)
    : QWidget(parent)
    , m_qrData(new SqlQuery(this))
    , m_cdData(new ClientDataSet(this))
    , m_grid(new DataGrid(this))
{
    setObjectName(QStringLiteral("fmProductAnalogues"));
    m_qrData->setObjectName(QStringLiteral("qrData"));
    m_cdData->setObjectName(QStringLiteral("cdData"));
    m_qrData->setSql(QString::fromLatin1(kAnaloguesSql));
    m_cdData->setProvider(m_qrData);
    // These are columns of the link table itself. AnalogueProductName is left out because the
    // select works it out from the two joined products.
    WireRecordWriter(*m_cdData, kTable,
                     {QStringLiteral("Product_id"), QStringLiteral("AnalogueProduct_id"), QStringLiteral("Reversable"),
                      QStringLiteral("Description")},
                     QStringLiteral("cmdProductAnalogueDeleteError"));
    buildControls();
    // Needs the buttons and menu items made by buildControls. With no product set and the data set
    // closed, both tests fail, so the page starts with its commands disabled.
    UpdateButtons();
}

TfmProductAnalogues::~TfmProductAnalogues() = default;

void TfmProductAnalogues::buildControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* buttons = new QHBoxLayout;
    m_btnAdd = NewRowButton(this, "btnAdd", "Add...");
    m_btnDelete = NewRowButton(this, "btnDelete", "Delete...");
    m_btnEdit = NewRowButton(this, "btnEdit", "Edit...");
    m_btnCopy = NewRowButton(this, "btnCopy", "Copy...");
    for (TWebStyleButton* b : {m_btnAdd, m_btnDelete, m_btnEdit, m_btnCopy})
        buttons->addWidget(b);
    buttons->addStretch();
    layout->addLayout(buttons);

    m_grid->setObjectName(QStringLiteral("grdData"));
    m_grid->setKeyField(QStringLiteral("id"));
    m_grid->setMultiSelect(true);
    const struct
    {
        const char* field;
        ColumnKind kind;
        int width;
    } columns[] = {{"id", ColumnKind::Number, 60},
                   {"AnalogueProductName", ColumnKind::Text, 240},
                   {"Reversable", ColumnKind::Check, 90},
                   {"Description", ColumnKind::Memo, 300}};
    for (const auto& c : columns) {
        GridColumn column;
        column.fieldName = QString::fromLatin1(c.field);
        column.caption = TranslateText(column.fieldName);
        column.kind = c.kind;
        column.width = c.width;
        // The id is the grid's key field but of no interest to the user, so its column is added
        // hidden.
        column.visible = column.fieldName != QLatin1String("id");
        m_grid->addColumn(column);
    }
    m_grid->setDataSet(m_cdData);
    InstallRowColoring(*m_grid);
    layout->addWidget(m_grid, 1);
    // The delete key is tied to the button's enabled state, so that the keyboard follows the same
    // right as the mouse.
    InstallListKeys(*m_grid, *this, [this] { return m_btnDelete->isEnabled(); }, [this] { DeleteAnalogues(); },
                    [this] { Refresh(); });

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("pmnuData"));
    // A menu item presses its button instead of calling the command, so both take the one path
    // through runCommand and the command's own checks.
    const auto item = [this](const char* Name, TWebStyleButton* Button) {
        QAction* action = m_menu->addAction(Button->caption(), this, [Button] {
            if (Button->isEnabled())
                Button->click();
        });
        action->setObjectName(QString::fromLatin1(Name));
        return action;
    };
    m_pmiAdd = item("pmiAdd", m_btnAdd);
    m_pmiCopy = item("pmiCopy", m_btnCopy);
    m_pmiEdit = item("pmiEdit", m_btnEdit);
    m_pmiDelete = item("pmiDelete", m_btnDelete);
    m_menu->addSeparator();
    m_menu->addAction(TranslateText(QStringLiteral("Refresh")), this, [this] { runCommand(this, [this] { Refresh(); }); })
        ->setObjectName(QStringLiteral("pmiRefresh"));
    m_menu->addAction(TranslateText(QStringLiteral("Select all")), this, [this] { m_grid->selectAll(); })
        ->setObjectName(QStringLiteral("pmiSelectAll"));

    // The states are worked out again as the menu opens, because CanEdit asks for the rights at
    // the time of the call.
    connect(m_menu, &QMenu::aboutToShow, this, [this] { UpdateButtons(); });
    connect(m_grid, &CustomGrid::popupRequested, this,
            [this](const GridHitInfo&, const QPoint& Pos) { m_menu->popup(Pos); });
    connect(m_grid, &CustomGrid::focusedRowChanged, this, [this] { UpdateButtons(); });
    connect(m_grid, &CustomGrid::selectionChanged, this, [this] { UpdateButtons(); });
    connect(m_grid, &CustomGrid::rowDoubleClicked, this, [this] { runCommand(this, [this] { EditAnalogue(); }); });
    connect(m_btnAdd, &QAbstractButton::clicked, this, [this] { runCommand(this, [this] { AddAnalogues(); }); });
    connect(m_btnCopy, &QAbstractButton::clicked, this, [this] { runCommand(this, [this] { CopyAnalogue(); }); });
    connect(m_btnEdit, &QAbstractButton::clicked, this, [this] { runCommand(this, [this] { EditAnalogue(); }); });
    connect(m_btnDelete, &QAbstractButton::clicked, this, [this] { runCommand(this, [this] { DeleteAnalogues(); }); });
}

void TfmProductAnalogues::SetProductId(qint64 Id)
{
    m_productId = Id;
    Refresh();
}

// An id of 0 or less means there is no current record: ShowRecord(true, 0) makes the page
// read-only and sets the product to -1, so adding is off. The list is still read again, which
// removes the previous product's links from view. The read-only flag is set first, so the button
// update at the end of Refresh already sees it.
void TfmProductAnalogues::ShowRecord(bool Editable, qint64 Id)
{
    SetReadOnly(!Editable || Id <= 0);
    SetProductId(Id > 0 ? Id : -1);
}

// A closed or empty data set counts as no selection, without asking the grid.
int TfmProductAnalogues::GetSelectedCount() const
{
    if (!m_cdData->isActive() || m_cdData->isEmpty())
        return 0;
    return GetGridSelectedCount(m_grid);
}

QVariant TfmProductAnalogues::GetProductField(const QString& FieldName) const
{
    QVariant value;
    if (Connection* db = connection())
        SelectTopValue(*db, FieldName, QStringLiteral("cm_Product"), QStringLiteral("id = :id"), QString(), value,
                       {{QStringLiteral("id"), m_productId}});
    return value;
}

QString TfmProductAnalogues::GetProductName() const
{
    return GetProductField(QStringLiteral("Name")).toString();
}

void TfmProductAnalogues::SetReadOnly(bool Value)
{
    m_readOnly = Value;
    UpdateButtons();
}

// Rests on the page's own state: the read-only flag given by the host and a real product to start
// the new link from.
bool TfmProductAnalogues::CanAdd() const
{
    return !m_readOnly && m_productId > 0;
}

// An administrator passes before the id or the rights module is looked at. For other users a
// missing module or an id of 0 or less means no right.
bool TfmProductAnalogues::CanWriteProduct(qint64 ProductId)
{
    if (CurrentUserIsAdmin)
        return true;
    return ProductId > 0 && dmAdmin && dmAdmin->GetRights(QStringLiteral("cm_admProductRight"), ProductId, CurrentUserID)
                                           >= kRightWrite;
}

// The read-only flag plays no part here, because it speaks for the product shown and not for the
// one a link starts from. On the page of product 7 a reversible link from 12 to 7 has the owner
// 12, so the right on 12 decides. One owner without the right refuses the whole selection.
bool TfmProductAnalogues::CanEdit() const
{
    if (!HasSelection())
        return false;
    // a link belongs to the product it starts from, whichever page shows it
    const QVariantList owners = GetSelectedValues(*m_grid, QStringLiteral("Product_id"), false);
    // Without this test an empty list would pass through the loop below unrefused and the answer
    // would be true.
    if (owners.isEmpty())
        return false;
    for (const QVariant& owner : owners)
        if (!CanWriteProduct(owner.toLongLong()))
            return false;
    return true;
}

void TfmProductAnalogues::UpdateButtons()
{
    m_btnAdd->setEnabled(CanAdd());
    // Worked out once and shared by buttons and menu items, since it may ask for the rights of
    // several products.
    const bool edit = CanEdit();
    for (TWebStyleButton* b : {m_btnCopy, m_btnEdit, m_btnDelete})
        b->setEnabled(edit);
    m_pmiAdd->setEnabled(m_btnAdd->isEnabled());
    m_pmiCopy->setEnabled(edit);
    m_pmiEdit->setEnabled(edit);
    m_pmiDelete->setEnabled(edit);
}

void TfmProductAnalogues::Refresh()
{
    Connection* db = connection();
    if (!db)
        return;
    // The return above comes before this call, so disabling and enabling stay paired. The guard
    // also runs when the reading throws, and it updates the buttons after the controls are enabled
    // again.
    m_cdData->disableControls();
    const auto enable = qScopeGuard([this] {
        m_cdData->enableControls();
        UpdateButtons();
    });
    RefreshPageList(*m_grid, [&] {
        // The data set is closed before the product is bound and opened afterwards, so the rows
        // belong to the current m_productId.
        m_cdData->close();
        m_qrData->setConnection(db);
        BindSQLParams(*m_qrData, {{QStringLiteral("PageProduct"), m_productId}});
        m_cdData->open();
    });
}

// With a reversible link from 5 to 9 stored, asking for 9 to 5 is answered by the second half of
// the condition: Product_id is 5, AnalogueProduct_id is 9 and Reversable is 1. If that link were
// one-way, 9 to 5 would count as free. ExceptId lets a link be checked without finding itself;
// AddAnalogue passes -1 because its link has no id yet.
bool TfmProductAnalogues::LinkExists(Connection& Db, qint64 ProductId, qint64 AnalogueId, qint64 ExceptId)
{
    QVariant found;
    return SelectTopValue(Db, QStringLiteral("id"), kTable,
                          QStringLiteral("id <> :except and ((Product_id = :from1 and AnalogueProduct_id = :to1) or "
                                         "(Product_id = :to2 and AnalogueProduct_id = :from2 and Reversable = 1))"),
                          QString(), found,
                          {{QStringLiteral("except"), ExceptId}, {QStringLiteral("from1"), ProductId},
                           {QStringLiteral("to1"), AnalogueId}, {QStringLiteral("from2"), ProductId},
                           {QStringLiteral("to2"), AnalogueId}});
}

bool TfmProductAnalogues::AddAnalogue(qint64 AnalogueProductId)
{
    Connection* db = connection();
    if (!db || !CanAdd() || AnalogueProductId <= 0 || AnalogueProductId == m_productId
        || LinkExists(*db, m_productId, AnalogueProductId, -1))
        return false;
    // The name is put into the new row by hand below, because the joins fill it only when the
    // select runs and AddAnalogues does not read the list again.
    const QString name = productName(AnalogueProductId);
    m_cdData->disableControls();
    const auto enable = qScopeGuard([this] { m_cdData->enableControls(); });
    m_cdData->insert();
    // A failure while the fields are set or the row is posted would leave the data set in the
    // middle of an insert. The half-made row is cancelled, if it is still being edited, before the
    // exception goes on to the caller.
    try {
        m_cdData->fieldByName(QStringLiteral("Product_id")).setValue(m_productId);
        m_cdData->fieldByName(QStringLiteral("AnalogueProduct_id")).setValue(AnalogueProductId);
        m_cdData->fieldByName(QStringLiteral("Reversable")).setValue(1);
        m_cdData->fieldByName(QStringLiteral("AnalogueProductName")).setValue(name);
        m_cdData->post();
    } catch (...) {
        if (m_cdData->isEditing())
            m_cdData->cancel();
        throw;
    }
    return true;
}

// Products that AddAnalogue turns down are gathered and named in one message after the loop, while
// an exception ends the loop at that product. In the caption the name stands in quotes with inner
// ones doubled, so O'Ring appears as 'O''Ring'.
void TfmProductAnalogues::AddAnalogues()
{
    if (!CanAdd())
        return;
    // the caption names the product as it stands, not translated
    const QString caption = QStringLiteral("Add analogue products for: %1")
                                .arg(u'\'' + GetProductName().replace(u'\'', QStringLiteral("''")) + u'\'');
    QList<qint64> ids;
    if (!SelectProducts(caption, true, false, ids))
        return;
    QStringList refused;
    for (qint64 id : ids)
        if (!AddAnalogue(id))
            refused.append(productName(id));
    UpdateButtons();
    if (!refused.isEmpty())
        ShowMessageDlg(TranslateText(QStringLiteral("msgAnaloguesNotAdded"), refused.join(QStringLiteral(", "))),
                       mtInformation, MsgButtons::OK, 0);
}

void TfmProductAnalogues::EditAnalogue()
{
    if (!CanEdit())
        return;
    TfrmProductAnalogueEdit dialog(window());
    dialog.SetDataSet(m_cdData);
    if (EditWithEditForm(&dialog, TranslateText(QStringLiteral("Edit product analogue")), m_grid, {}, false))
        Refresh(); // the name shown is the other end's, whichever end changed
    // Needed even after Refresh was skipped, since a cancelled dialog does not bring the buttons
    // up to date by itself.
    UpdateButtons();
}

void TfmProductAnalogues::CopyAnalogue()
{
    // The same test enables the Copy button, so the command and its button agree.
    if (!CanEdit())
        return;
    TfrmProductAnalogueEdit dialog(window());
    dialog.SetDataSet(m_cdData);
    if (CopyWithEditForm(&dialog, TranslateText(QStringLiteral("Copy product analogue")), m_grid, {}, false, false))
        Refresh();
    UpdateButtons();
}

void TfmProductAnalogues::DeleteAnalogues()
{
    // Asked again here because the method is public and is also called from the list keys, not
    // just from the button.
    if (!CanEdit())
        return;
    DeleteGridRecords(m_grid, TranslateText(QStringLiteral("msgDeleteProductAnalogue")));
    UpdateButtons();
}

} // namespace vcrm

#include "moc_TfmProductAnalogues.cpp"
