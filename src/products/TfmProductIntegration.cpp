/*
 * Shows the contents of a package as a tree, where an entering product with lines of its own opens
 * into a further level. SetProductId leads through Refresh to OpenData, and LoadLevel then runs
 * one query per product and copies the rows into a table in memory that the tree is drawn from.
 * One engine serves both the level's select and the select of a single line for the edit form, by
 * switching between two conditions. Lines below the top level belong to other packages and can't
 * be changed here. Initialize makes the columns, so it has to come before Activate, which restores
 * their layout.
 */
#include "products/TfmProductIntegration.h"

#include "controls/ControlTypes.h"
#include "controls/TWebStyleButton.h"
#include "core/CommandGuard.h"
#include "core/DatabaseHelpers.h"
#include "core/MessageDlg.h"
#include "core/TStorage.h"
#include "core/TdmConnection.h"
#include "core/TdmModify.h"
#include "core/sql/TSQLEngine.h"
#include "forms/EditFormRoutines.h"
#include "forms/GridRoutines.h"
#include "framework/SqlGridAdapter.h"
#include "framework/templates/SectionTemplateTools.h"
#include "platform/data/Field.h"
#include "platform/data/MemTable.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/GridTypes.h"
#include "platform/grid/TreeList.h"
#include "platform/i18n/TranslateText.h"
#include "platform/store/Registry.h"
#include "platform/util/Error.h"
#include "products/ProductLineData.h"
#include "products/TfrmProductIntegrationEdit.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QScopeGuard>
#include <QTreeView>
#include <QStyle>
#include <QVBoxLayout>

#include <vector>

namespace vcrm {

namespace {

const QString kTable = QStringLiteral("cm_ProductIntegration");
const QString kPackageParam = QStringLiteral("PackageProductID");
const QString kRecordParam = QStringLiteral("PackageLineID");
// This column and the next two exist only in the memory table: the row's own number, the number of
// the row above it, and the mark of a repeated product. The line's id can't serve as the tree's
// key, because a package used in two branches brings the same lines in twice.
const QString kAutoId = QStringLiteral("Auto_id");
const QString kParentId = QStringLiteral("Parent_id");
const QString kRepeated = QStringLiteral("Repeated");

// The key names no product, user or instance, so pages under the same storage root share one
// layout.
QString layoutKey()
{
    return TStorage::defaultRoot() + QStringLiteral("\\ProductIntegration");
}

} // namespace

TfmProductIntegration::TfmProductIntegration(QWidget* parent)
    : QWidget(parent)
    , m_cdData(new MemTable(this))
    , m_grid(new TreeList(this))
{
    setObjectName(QStringLiteral("fmProductIntegration"));
    m_cdData->setObjectName(QStringLiteral("cdData"));
    buildControls();
    m_gridAdapter = std::make_unique<SqlGridAdapter>(*m_grid);
    UpdateButtons();
}

TfmProductIntegration::~TfmProductIntegration()
{
    // An exception leaving a destructor would end the program, so it is stopped here.
    try {
        SaveLayout();
    } catch (...) {
        // a layout that cannot be stored is not worth a failing close
    }
}

void TfmProductIntegration::buildControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* buttons = new QHBoxLayout;
    m_btnAdd = NewRowButton(this, "btnAdd", "Add...");
    m_btnDelete = NewRowButton(this, "btnDelete", "Delete...");
    m_btnEdit = NewRowButton(this, "btnEdit", "Edit...");
    for (TWebStyleButton* b : {m_btnAdd, m_btnDelete, m_btnEdit})
        buttons->addWidget(b);
    buttons->addStretch();
    layout->addLayout(buttons);

    m_grid->setObjectName(QStringLiteral("grdData"));
    // These two fields make the tree: a row hangs below the row whose Auto_id equals its
    // Parent_id, and a null parent puts it at the top.
    m_grid->setKeyField(kAutoId);
    m_grid->setParentField(kParentId);
    m_grid->setMultiSelect(true);
    m_grid->setFooterVisible(false);
    m_grid->setDataSet(m_cdData);
    // a product met again higher up on its branch carries a warning sign
    m_grid->setImages({style()->standardIcon(QStyle::SP_MessageBoxWarning)});
    // 0 is the index of the warning icon, the one image set above, and -1 stands for no image.
    m_grid->setImageIndexHook([this](int Row) { return IsRepeatedNode(Row) ? 0 : -1; });
    m_grid->setCellStyleHook([this](GridCellStyle& Cell) {
        // Starts from the cell's own background, so a row the colouring leaves alone keeps the
        // colour it had.
        QColor color = Cell.background;
        GetTreeListRowColor(*m_grid, Cell, color);
        Cell.background = color;
    });
    layout->addWidget(m_grid, 1);
    InstallListKeys(*m_grid, *this, [this] { return m_btnDelete->isEnabled(); }, [this] { DeleteSelected(); },
                    [this] { Refresh(); });

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("pmnuData"));
    const auto item = [this](const char* Name, TWebStyleButton* Button) {
        QAction* action = m_menu->addAction(Button->caption(), this, [Button] {
            if (Button->isEnabled())
                Button->click();
        });
        action->setObjectName(QString::fromLatin1(Name));
        return action;
    };
    m_pmiAdd = item("pmiAdd", m_btnAdd);
    m_pmiEdit = item("pmiEdit", m_btnEdit);
    m_pmiDelete = item("pmiDelete", m_btnDelete);
    m_menu->addSeparator();
    m_menu->addAction(TranslateText(QStringLiteral("Refresh")), this, [this] { runCommand(this, [this] { Refresh(); }); })
        ->setObjectName(QStringLiteral("pmiRefresh"));
    m_menu->addAction(TranslateText(QStringLiteral("Select all")), this, [this] { m_grid->selectAll(); })
        ->setObjectName(QStringLiteral("pmiSelectAll"));

    connect(m_menu, &QMenu::aboutToShow, this, [this] { UpdateButtons(); });
    connect(m_grid, &CustomGrid::popupRequested, this,
            [this](const GridHitInfo&, const QPoint& Pos) { m_menu->popup(Pos); });
    connect(m_grid, &CustomGrid::focusedRowChanged, this, [this] { UpdateButtons(); });
    connect(m_grid, &CustomGrid::selectionChanged, this, [this] { UpdateButtons(); });
    connect(m_grid, &CustomGrid::rowDoubleClicked, this, [this] { runCommand(this, [this] { EditItem(); }); });
    // The level's select is made from the grid's columns, so a change of columns calls for reading
    // again. The test for an open table keeps the columns made in Initialize from starting a load
    // before there is any data.
    connect(m_grid, &CustomGrid::columnsChanged, this, [this] {
        if (m_cdData->isActive())
            runCommand(this, [this] { Refresh(); });
    });
    connect(m_btnAdd, &QAbstractButton::clicked, this, [this] { runCommand(this, [this] { AddItem(); }); });
    connect(m_btnEdit, &QAbstractButton::clicked, this, [this] { runCommand(this, [this] { EditItem(); }); });
    connect(m_btnDelete, &QAbstractButton::clicked, this, [this] { runCommand(this, [this] { DeleteSelected(); }); });
}

// ---- state ----

void TfmProductIntegration::SetProductId(qint64 Id)
{
    m_productId = Id;
    // Read along with the product because a new line takes this type as its default in
    // PrepareEditForm.
    LoadProductType();
    Refresh();
}

void TfmProductIntegration::LoadProductType()
{
    // Cleared first, so that without a product or a connection the type of the previous product
    // does not linger.
    m_productType = QVariant();
    if (m_productId > 0 && dmConnection)
        SelectTopValue(dmConnection->ADOConnection(), QStringLiteral("ProductType_id"), QStringLiteral("cm_Product"),
                       QStringLiteral("id = :id"), QString(), m_productType, {{QStringLiteral("id"), m_productId}});
}

int TfmProductIntegration::GetSelectedCount() const
{
    if (!m_cdData->isActive() || m_cdData->isEmpty())
        return 0;
    return GetGridSelectedCount(m_grid);
}

namespace {

// Gives -1 for a closed or empty table, an unknown field and a null value alike, so callers need a
// single test.
qint64 currentValue(const MemTable& Data, const QString& Name)
{
    if (!Data.isActive() || Data.isEmpty())
        return -1;
    const Field* field = Data.findField(Name);
    return !field || field->isNull() ? -1 : field->asInteger();
}

} // namespace

qint64 TfmProductIntegration::GetCurrentAutoId() const
{
    return currentValue(*m_cdData, kAutoId);
}

qint64 TfmProductIntegration::GetCurrentId() const
{
    return currentValue(*m_cdData, QStringLiteral("id"));
}

// A top-level line has a null parent and so gives -1, while a line below row 3 gives 3. CanEdit
// relies on this to tell the package's own lines from deeper ones.
qint64 TfmProductIntegration::GetCurrentParentId() const
{
    return currentValue(*m_cdData, kParentId);
}

qint64 TfmProductIntegration::GetCurrentProductId() const
{
    return currentValue(*m_cdData, QStringLiteral("Product_id"));
}

// Reads by row number and not from the current record, because the grid asks about whichever row
// it is drawing. A row outside the table counts as not repeated.
bool TfmProductIntegration::IsRepeatedNode(int SourceRow) const
{
    const Field* mark = m_cdData->isActive() ? m_cdData->findField(kRepeated) : nullptr;
    return mark && SourceRow >= 0 && SourceRow < m_cdData->recordCount()
           && m_cdData->storedValue(SourceRow, mark->index()).toInt() == 1;
}

void TfmProductIntegration::SetReadOnly(bool Value)
{
    m_readOnly = Value;
    UpdateButtons();
}

bool TfmProductIntegration::CanAdd() const
{
    return !m_readOnly && m_productId > 0;
}

// The level is judged by the current row alone. A selection may still hold deeper rows, which
// DeleteSelected passes over.
bool TfmProductIntegration::CanEdit() const
{
    return CanAdd() && HasSelection() && GetCurrentParentId() == -1;
}

void TfmProductIntegration::UpdateButtons()
{
    m_btnAdd->setEnabled(CanAdd());
    const bool edit = CanEdit();
    m_btnEdit->setEnabled(edit);
    m_btnDelete->setEnabled(edit);
    m_pmiAdd->setEnabled(m_btnAdd->isEnabled());
    m_pmiEdit->setEnabled(edit);
    m_pmiDelete->setEnabled(edit);
}

// Without a record the product becomes -1 and the page read-only, which leaves an empty tree with
// its columns. The flag goes first because SetProductId ends by updating the buttons.
void TfmProductIntegration::ShowRecord(bool Editable, qint64 Id)
{
    SetReadOnly(!Editable || Id <= 0);
    SetProductId(Id > 0 ? Id : -1);
}

// ---- the statements ----

void TfmProductIntegration::BuildEngine()
{
    // The engine is made once and kept; a later call empties it and fills it again.
    if (!m_engine) {
        if (!dmConnection)
            throw Error(QStringLiteral("The package contents have no database connection"));
        m_engine = std::make_unique<TSQLEngine>(&dmConnection->ADOConnection());
    }
    // Without clearing, a second build would add the same tables, joins and conditions again. The
    // two condition pointers are taken anew below, since they refer to entries of the engine.
    m_engine->Orders().Clear();
    m_engine->Conditions().Clear();
    m_engine->Joins().Clear();
    m_engine->From().Clear();
    TSQLFromItem* from = m_engine->From().AddTable(kTable, QString(), true);
    const auto field = [&](const char* Column, quint8 Type, quint8 Flags, int Group, bool Visible, bool Always,
                           int Dictionary) {
        const QString alias = QString::fromLatin1(Column);
        from->Fields.AddField(kTable + u'.' + alias, alias, TranslateText(alias), Type, Flags, Group, Visible, Always,
                              Dictionary);
    };
    // As in the product list, 15 marks a grid column that can also be filtered and 5 one that is
    // selected but not shown. The ids take 5, and the joins below supply names for the type, the
    // entering product and the currency.
    field("id", dtInteger, 7, -1, false, true, -1);
    field("ProductType_id", dtSystemDictionary, 5, -1, false, true, 58);
    field("Product_id", dtSystemDictionary, 5, -1, false, true, 16);
    field("EnteringProduct_id", dtSystemDictionary, 5, -1, false, true, 16);
    field("Quantity", dtFloat, 15, 27, true, false, -1);
    field("Price", dtFloat, 15, 28, true, false, -1);
    field("Currency_id", dtSystemDictionary, 5, -1, false, true, 35);
    field("CurrencyRate", dtFloat, 15, 29, true, false, -1);
    field("PriceInCurrency", dtFloat, 15, 30, true, false, -1);
    field("Amount", dtFloat, 15, 31, true, false, -1);
    field("AmountInCurrency", dtFloat, 15, 32, true, false, -1);
    from->Fields.AddSectionAddInfoFields(kSectionId, -1);
    const auto join = [&](const char* Table, const char* Alias, const char* Column, const char* Shown, int Group) {
        const QString alias = QString::fromLatin1(Alias);
        // For the entering product the condition reads EnteringProduct.id =
        // cm_ProductIntegration.EnteringProduct_id. The join is an outer one, so a line without a
        // currency, for example, still appears.
        TSQLJoinItem* item = m_engine->Joins().AddJoin(
            QString::fromLatin1(Table), alias, jkLeftOuter,
            QStringLiteral("%1.id = %2.%3").arg(alias, kTable, QString::fromLatin1(Column)), false);
        item->Fields.AddField(alias + QStringLiteral(".Name"), QString::fromLatin1(Shown),
                              TranslateText(QString::fromLatin1(Shown)), dtString, ffGridColumn, Group, true, false);
    };
    join("cm_ProductType", "ProductType", "ProductType_id", "ProductTypeName", 26);
    join("cm_Product", "EnteringProduct", "EnteringProduct_id", "EnteringProductName", 25);
    join("cm_Currency", "ProductCurrency", "Currency_id", "CurrencyName", 33);
    // Both conditions stay in the engine and one is enabled at a time: this one picks all lines of
    // a package, the next a single line. BuildLevelSQL and BuildRecordSQL do the switching.
    m_packageCondition = m_engine->Conditions().AddCondition(
        QStringLiteral("%1.Product_id = :%2").arg(kTable, kPackageParam), true, false);
    m_recordCondition =
        m_engine->Conditions().AddCondition(QStringLiteral("%1.id = :%2").arg(kTable, kRecordParam), false, false);
    // the lines in the order they were added, level by level
    m_engine->Orders().AddOrder(kTable + QStringLiteral(".id"), 0, true, false);
}

// Sets both flags each time, because an edit form may have left the engine switched to a single
// line. The text depends on the grid's present columns, so it is not kept between loads.
QString TfmProductIntegration::BuildLevelSQL()
{
    m_packageCondition->Enabled = true;
    m_recordCondition->Enabled = false;
    return m_engine->GetGridSQL(*m_gridAdapter);
}

QString TfmProductIntegration::BuildRecordSQL()
{
    m_packageCondition->Enabled = false;
    m_recordCondition->Enabled = true;
    // A single line needs no order, and the grid's columns have no say in what the edit form
    // reads.
    return m_engine->GetSQLWithoutOrder();
}

// ---- the tree ----

void TfmProductIntegration::Initialize()
{
    // The columns are created from the engine's fields, so the engine has to be built first.
    BuildEngine();
    m_engine->CreateGridColumns(*m_gridAdapter);
    // room for the levels' indent and the mark of a repeated product
    const int product = m_grid->columnOfField(QStringLiteral("EnteringProductName"));
    if (product >= 0)
        m_grid->setColumnWidth(product, 220);
}

void TfmProductIntegration::Activate()
{
    // Runs after Initialize, so a stored column width replaces the 220 set there.
    LoadLayout();
}

// Gives the memory table the columns of an open query plus the three of the tree. The first query
// of a load does this, and the deeper levels return at once, since they share the same select.
void TfmProductIntegration::PrepareDataSet(const SqlQuery& Query)
{
    if (m_dataSetBuilt)
        return;
    QList<FieldDef> defs = Query.fieldDefs();
    for (FieldDef& def : defs) {
        // The rows are copies for display: a null in a source column must not stop the post, and
        // the id has to take the stored value and not count up by itself.
        def.required = false;
        def.autoIncrement = false;
        if (def.name.compare(QStringLiteral("id"), Qt::CaseInsensitive) == 0)
            def.type = FieldType::Integer;
    }
    defs.append(FieldDef{kAutoId, FieldType::Integer});
    defs.append(FieldDef{kParentId, FieldType::Integer});
    defs.append(FieldDef{kRepeated, FieldType::Integer});
    m_cdData->createDataSet(defs);
    // CloseData takes this back, so the next load builds the table again from the columns selected
    // then.
    m_dataSetBuilt = true;
}

// Path holds the products from the root down to this one and is passed by value, so each branch
// keeps its own. If package 1 holds 2, and 2 holds 1 again, the inner row for 1 finds 1 in {1, 2},
// is marked as repeated and is not opened. The same product in two separate branches is no repeat
// and opens in both. kMaxDepth limits the depth whatever the data holds.
void TfmProductIntegration::LoadLevel(qint64 ProductId, const QVariant& ParentAutoId, int Depth, QSet<qint64> Path)
{
    if (Depth >= kMaxDepth || !dmConnection)
        return;
    Path.insert(ProductId);
    SqlQuery query(&dmConnection->ADOConnection());
    query.setSql(BuildLevelSQL());
    // The engine's own parameters go first, then the package of this level, which differs from one
    // call to the next.
    BindSQLParams(query, m_engine->GetParams());
    BindSQLParams(query, {{kPackageParam, ProductId}});
    query.open();
    PrepareDataSet(query);
    // the level's rows are read before any level below opens its own query
    struct Row
    {
        QList<QPair<QString, QVariant>> values;
        qint64 entering = -1;
    };
    std::vector<Row> rows;
    const Field* entering = query.findField(QStringLiteral("EnteringProduct_id"));
    for (query.first(); !query.eof(); query.next()) {
        Row row;
        for (int i = 0; i < query.fieldCount(); ++i)
            row.values.append({query.field(i).fieldName(), query.field(i).value()});
        // A line without an entering product gets -1, so it is shown but neither marked nor
        // opened.
        row.entering = entering && !entering->isNull() ? entering->asInteger() : -1;
        rows.push_back(std::move(row));
    }
    query.close();
    for (const Row& row : rows) {
        const bool repeated = row.entering > 0 && Path.contains(row.entering);
        m_cdData->append();
        // Copied by name, so a query column the table lacks is passed over.
        for (const auto& [name, value] : row.values)
            if (Field* target = m_cdData->findField(name))
                target->setValue(value);
        // The number is given before the levels below are read, so they can name it as their
        // parent and a parent's number is lower than its children's. Numbers start at 1, which
        // leaves -1 free to mean no row.
        const qint64 autoId = ++m_lastAutoId;
        m_cdData->fieldByName(kAutoId).setValue(autoId);
        // At the top level this is an invalid value, which leaves the parent null.
        m_cdData->fieldByName(kParentId).setValue(ParentAutoId);
        m_cdData->fieldByName(kRepeated).setValue(repeated ? 1 : 0);
        // Has to be posted before going deeper, because the next level appends to the same table.
        m_cdData->post();
        if (row.entering > 0 && !repeated)
            LoadLevel(row.entering, autoId, Depth + 1, Path);
    }
}

void TfmProductIntegration::OpenData()
{
    if (!m_engine)
        BuildEngine();
    // Numbering starts over with each load. The lines come ordered by id, so an unchanged tree
    // gets the same numbers again and Refresh can return to the row it was on.
    m_lastAutoId = 0;
    if (m_productId > 0) {
        LoadLevel(m_productId, QVariant(), 0, {});
    }
    if (!m_dataSetBuilt) {
        // no product yet: an empty tree with the level's columns
        SqlQuery query(dmConnection ? &dmConnection->ADOConnection() : nullptr);
        if (dmConnection) {
            query.setSql(BuildLevelSQL());
            BindSQLParams(query, m_engine->GetParams());
            // This query is opened for its column definitions alone; no rows are copied from it.
            BindSQLParams(query, {{kPackageParam, -1}});
            query.open();
            PrepareDataSet(query);
        }
    }
    // Loading leaves the table at the last row added, so it is moved back to the top. Refresh may
    // then move it on to the earlier row.
    if (m_cdData->isActive())
        m_cdData->first();
    UpdateButtons();
}

void TfmProductIntegration::CloseData()
{
    // The mark has to go together with the data: if it stayed set, PrepareDataSet would return
    // early and the next load would append to a closed table.
    m_cdData->close();
    m_dataSetBuilt = false;
}

void TfmProductIntegration::Refresh()
{
    // Taken before the table is closed; afterwards it could only be -1. The row is looked up again
    // once the new rows are in.
    const qint64 autoId = GetCurrentAutoId();
    m_cdData->disableControls();
    const auto enable = qScopeGuard([this] {
        m_cdData->enableControls();
        UpdateButtons();
    });
    RefreshPageList(*m_grid, [this] {
        CloseData();
        OpenData();
    });
    if (autoId > 0)
        LocateAutoId(autoId);
}

bool TfmProductIntegration::LocateAutoId(qint64 AutoId)
{
    return m_cdData->isActive() && m_cdData->locate(kAutoId, AutoId);
}

void TfmProductIntegration::SaveLayout() const
{
    Registry registry;
    m_grid->storeLayout(registry, layoutKey());
}

void TfmProductIntegration::LoadLayout()
{
    Registry registry;
    // Without a stored layout the widths given by Initialize stay.
    if (registry.keyExists(layoutKey()))
        m_grid->restoreLayout(registry, layoutKey());
}

// ---- editing ----

std::unique_ptr<TfrmProductIntegrationEdit> TfmProductIntegration::CreateEditForm()
{
    return std::make_unique<TfrmProductIntegrationEdit>(window());
}

void TfmProductIntegration::PrepareEditForm(TfrmProductIntegrationEdit& Form, int Mode, qint64 Id)
{
    // Allows the form to be opened before Initialize has run.
    if (!m_engine)
        BuildEngine();
    // The form gets a plain pointer and the page keeps the engine. This holds because ShowEditForm
    // destroys the form before it returns.
    Form.SetSection(kSectionId, m_engine.get());
    const QVariant zero = 0;
    // Names and values are matched by position, eight of each: the package first, then six zeros
    // for the amounts, the product type last.
    Form.SetDefaultValues({QStringLiteral("Product_id"), QStringLiteral("Quantity"), QStringLiteral("Price"),
                           QStringLiteral("CurrencyRate"), QStringLiteral("PriceInCurrency"), QStringLiteral("Amount"),
                           QStringLiteral("AmountInCurrency"), QStringLiteral("ProductType_id")},
                          {m_productId, zero, zero, zero, zero, zero, zero, m_productType});
    // This call also switches the engine to the single line, so it comes before the parameters are
    // read. Statement, parameters and record id must all be set before Open.
    Form.SetSQL(BuildRecordSQL());
    BindSQLParams(Form.GetQuery(), m_engine->GetParams());
    BindSQLParams(Form.GetQuery(), {{kRecordParam, Id}});
    Form.SetRecordId(Id);
    Form.Open(Mode);
    Form.SetReadOnly(false);
}

bool TfmProductIntegration::ShowEditForm(int Mode, qint64& Id)
{
    // The form lives for this call only. Id goes in as the line to open, or -1 for a new one, and
    // comes out as the form's record id once the form is accepted.
    const std::unique_ptr<TfrmProductIntegrationEdit> form = CreateEditForm();
    // a line another user deleted is listed no longer
    if (!ShowEditItemForm(*form, [&] { PrepareEditForm(*form, Mode, Id); }, [this] { Refresh(); }))
        return false;
    Id = form->RecordId();
    return true;
}

void TfmProductIntegration::AddItem()
{
    if (!CanAdd())
        return;
    qint64 id = -1;
    if (ShowEditForm(0, id))
        Refresh();
}

void TfmProductIntegration::EditItem()
{
    if (!CanEdit())
        return;
    // Uses the line's own id, not its number in the tree, which means nothing to the database.
    qint64 id = GetCurrentId();
    // If the line is gone from the table there is nothing to edit, so the form is not opened.
    if (!ListedRecordStillStored(kTable, id, [this] { Refresh(); }))
        return;
    if (ShowEditForm(1, id))
        Refresh();
}

void TfmProductIntegration::DeleteSelected()
{
    if (!CanEdit() || !dmConnection)
        return;
    if (ShowMessageDlg(TranslateText(QStringLiteral("Are you shure you want to delete selected records?")),
                       mtConfirmation, MsgButtons::YesNo, 0)
        != ModalResult::mrYes)
        return;
    // only the product's own lines: a deeper row is a line of another package
    const QVariantList ids = GetSelectedValues(*m_grid, QStringLiteral("id"), true);
    const QVariantList parents = GetSelectedValues(*m_grid, kParentId, true);
    // Keeps the tree still while lines go; the guard enables the controls again on every way out,
    // an exception included.
    m_cdData->disableControls();
    const auto enable = qScopeGuard([this] { m_cdData->enableControls(); });
    for (int i = int(ids.size()) - 1; i >= 0; --i) {
        if (i < parents.size() && parents[i].isValid() && !parents[i].isNull())
            continue;
        try {
            ProductLineData::DeleteLineTree(dmConnection->ADOConnection(), kTable,
                                            QStringLiteral("cm_ProductIntegrationInfo"), QString(),
                                            ids[i].toLongLong());
        } catch (const Error& error) {
            // A failed line is logged and reported on its own, and the loop goes on with the
            // remaining ones.
            WriteErrorLog(error.message());
            ShowMessageDlg(DeleteFailureText(TranslateText(QStringLiteral("msgRecordNotDeleted")), error), mtError,
                           MsgButtons::OK, 0);
        }
    }
    // Runs whether or not a delete failed, so the tree shows what the database still holds. This
    // also renumbers the rows and updates the buttons.
    Refresh();
}

} // namespace vcrm

#include "moc_TfmProductIntegration.cpp"
