/*
 * Shows product lines that belong to a subject, such as a sale or a document, as a tree of
 * packages and their parts, and lets the user add, edit and delete them. TProductsInParams names
 * the tables and fields; BuildQuery turns them into an engine description once, and BuildSQL then
 * switches its conditions for the grid or for the editor of one line. ShowRecord sets the subject
 * and Refresh reopens the data, keeping the current line where it can. When a filter field is
 * given, the lines of many subjects are listed and the editing commands are off. Changes are
 * reported to a script through OnLinkProduct.
 */
#include "products/TfmProductsIn.h"

#include "controls/ControlTypes.h"
#include "controls/TWebStyleButton.h"
#include "core/CommandGuard.h"
#include "core/DatabaseHelpers.h"
#include "core/MessageDlg.h"
#include "core/Sections.h"
#include "core/TStorage.h"
#include "core/TdmConnection.h"
#include "core/TdmModify.h"
#include "core/sql/TSQLEngine.h"
#include "forms/EditFormRoutines.h"
#include "forms/GridRoutines.h"
#include "forms/IScriptCaller.h"
#include "framework/SqlGridAdapter.h"
#include "framework/templates/SectionTemplateTools.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/GridTypes.h"
#include "platform/grid/TreeList.h"
#include "platform/i18n/TranslateText.h"
#include "platform/store/Registry.h"
#include "platform/util/Error.h"
#include "products/ProductLineData.h"
#include "products/TfrmProductsInEdit.h"
#include "products/TfrmSelectProducts.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QScopeGuard>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace vcrm {

namespace {

constexpr int kDictProducts = 16;
constexpr int kDictCurrencies = 35;
constexpr int kDictTaxes = 37;
// These names appear in the text of the conditions and again in BindParams; both sides use the
// constants so that they cannot drift apart.
const QString kSubjectParam = QStringLiteral("LinesSubjectID");
const QString kLineParam = QStringLiteral("LinesRecordID");

QString layoutKey()
{
    // The key does not depend on the parameters, so sale lines and document lines store and
    // restore one common layout.
    return TStorage::defaultRoot() + QStringLiteral("\\ProductsIn");
}

} // namespace

// ---- where lines belong ----

TProductsInParams TProductsInParams::ProjectLines()
{
    TProductsInParams p;
    p.SectionId = 16;
    p.TypeDictionaryCode = 38;
    p.TypeTable = QStringLiteral("cm_SaleType");
    p.SubjectTable = QStringLiteral("cm_Sale");
    // LinkField is the column of the line table that points to the subject; the subject condition,
    // the field list and the editor's default values all use it.
    p.LinkField = QStringLiteral("Sale_id");
    p.SubjectLookupCode = 24;
    p.AddInfoTypeTable = QStringLiteral("cm_AddInfoProductInSaleType");
    p.EditFormName = QStringLiteral("frmProductsInSaleEdit");
    return p;
}

TProductsInParams TProductsInParams::DocumentLines()
{
    TProductsInParams p;
    p.SectionId = 14;
    p.TypeDictionaryCode = 60;
    p.TypeTable = QStringLiteral("cm_DocumentType");
    p.SubjectTable = QStringLiteral("cm_Document");
    p.LinkField = QStringLiteral("Document_id");
    p.SubjectLookupCode = 59;
    p.AddInfoTypeTable = QStringLiteral("cm_AddInfoProductInDocumentType");
    p.EditFormName = QStringLiteral("frmProductsInDocumentEdit");
    return p;
}

// Starts from the document parameters and adds a filter field, which turns the page into a
// read-only list: CanAdd answers false as soon as FilterField is not empty.
TProductsInParams TProductsInParams::DocumentLinesBy(const QString& FilterField)
{
    TProductsInParams p = DocumentLines();
    p.RightsSectionId = 12;
    p.FilterField = FilterField;
    return p;
}

// ---- the frame ----

TfmProductsIn::TfmProductsIn(QWidget* Owner, const TProductsInParams& Params)
    : QWidget(Owner)
    , m_params(Params)
    , m_qrData(new SqlQuery(this))
    , m_cdData(new ClientDataSet(this))
    , m_grid(new TreeList(this))
{
    setObjectName(QStringLiteral("fmProductsIn"));
    m_qrData->setObjectName(QStringLiteral("qrData"));
    m_cdData->setObjectName(QStringLiteral("cdData"));
    // The dataset gets its rows through the query, so OpenData sets the connection, text and
    // parameters on the query and then opens the dataset.
    m_cdData->setProvider(m_qrData);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    buildButtons();
    layout->addWidget(m_pnlButtons);

    m_grid->setObjectName(QStringLiteral("grdData"));
    m_grid->setKeyField(QStringLiteral("id"));
    // The tree comes from these two fields: a line whose Parent_id is 5 hangs below the line whose
    // id is 5.
    m_grid->setParentField(QStringLiteral("Parent_id"));
    m_grid->setMultiSelect(true);
    m_grid->setFooterVisible(false);
    m_grid->setDataSet(m_cdData);
    // The colour goes through a local variable: GetTreeListRowColor starts from the cell's present
    // background, and the result is written back.
    m_grid->setCellStyleHook([this](GridCellStyle& Cell) {
        QColor color = Cell.background;
        GetTreeListRowColor(*m_grid, Cell, color);
        Cell.background = color;
    });
    layout->addWidget(m_grid, 1);
    // Has to exist before the first grid statement or column is built, since BuildSQL and
    // Initialize dereference it.
    m_gridAdapter = std::make_unique<SqlGridAdapter>(*m_grid);
    InstallListKeys(*m_grid, *this, [this] { return m_btnDelete->isEnabled(); }, [this] { DeleteSelected(); },
                    [this] { Refresh(); });
    buildMenu();

    connect(m_grid, &CustomGrid::focusedRowChanged, this, [this] { UpdateButtons(); });
    connect(m_grid, &CustomGrid::selectionChanged, this, [this] { UpdateButtons(); });
    connect(m_grid, &CustomGrid::rowDoubleClicked, this, [this] { runCommand(this, [this] { EditProduct(); }); });
    // a column shown or hidden changes what the statement reads
    connect(m_grid, &CustomGrid::columnsChanged, this, [this] {
        // Columns also change while Initialize creates them or a layout is restored; without this
        // test that could run the statement before the page has been opened.
        if (m_cdData->isActive())
            runCommand(this, [this] { Refresh(); });
    });
    UpdateButtons();
}

TfmProductsIn::~TfmProductsIn()
{
    try {
        // The layout is stored while the grid still exists, as child widgets are destroyed after
        // this body. An exception that left the destructor would end the program, hence the catch
        // of everything.
        SaveLayout();
    } catch (...) {
        // a layout that cannot be stored is not worth a failing close
    }
}

void TfmProductsIn::buildButtons()
{
    m_pnlButtons = new QWidget(this);
    m_pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    auto* row = new QHBoxLayout(m_pnlButtons);
    row->setContentsMargins(0, 0, 0, 0);
    m_btnAdd = NewRowButton(m_pnlButtons, "btnAdd", "Add...");
    m_btnAddToPackage = NewRowButton(m_pnlButtons, "btnAddToPackage", "Add to package...");
    m_btnAddMany = NewRowButton(m_pnlButtons, "btnAddMany", "Add in cycle...");
    m_btnEdit = NewRowButton(m_pnlButtons, "btnEdit", "Edit...");
    m_btnDelete = NewRowButton(m_pnlButtons, "btnDelete", "Delete...");
    for (TWebStyleButton* b : {m_btnAdd, m_btnAddToPackage, m_btnAddMany, m_btnEdit, m_btnDelete})
        row->addWidget(b);
    row->addStretch();
    const auto command = [this](TWebStyleButton* Button, std::function<void()> Run) {
        // Run is captured by value, so the connection keeps its own copy after the helper returns.
        // Failures end in runCommand and do not escape into Qt's signal handling.
        connect(Button, &QAbstractButton::clicked, this, [this, Run] { runCommand(this, Run); });
    };
    command(m_btnAdd, [this] { AddProduct(-1); });
    command(m_btnAddToPackage, [this] { AddToPackage(); });
    command(m_btnAddMany, [this] { AddInCycle(); });
    command(m_btnEdit, [this] { EditProduct(); });
    command(m_btnDelete, [this] { DeleteSelected(); });
}

void TfmProductsIn::buildMenu()
{
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("pmnuData"));
    const auto item = [this](const char* Name, TWebStyleButton* Button) {
        // A menu item clicks its button instead of calling the command, so both take the same
        // guarded path. The enabled test leaves an item without effect when its button is off.
        QAction* action = m_menu->addAction(Button->caption(), this, [Button] {
            if (Button->isEnabled())
                Button->click();
        });
        action->setObjectName(QString::fromLatin1(Name));
        return action;
    };
    m_pmiAdd = item("pmiAdd", m_btnAdd);
    m_pmiAddToPackage = item("pmiAddToPackage", m_btnAddToPackage);
    m_pmiAddMany = item("pmiAddMany", m_btnAddMany);
    m_pmiEdit = item("pmiEdit", m_btnEdit);
    m_pmiDelete = item("pmiDelete", m_btnDelete);
    m_menu->addSeparator();
    m_menu->addAction(TranslateText(QStringLiteral("Refresh")), this, [this] { runCommand(this, [this] { Refresh(); }); })
        ->setObjectName(QStringLiteral("pmiRefresh"));
    m_menu->addAction(TranslateText(QStringLiteral("Select all")), this, [this] { m_grid->selectAll(); })
        ->setObjectName(QStringLiteral("pmiSelectAll"));
    // Enabled states are worked out as the menu opens, so they match the line that is current at
    // that moment.
    connect(m_menu, &QMenu::aboutToShow, this, [this] { UpdateButtons(); });
    connect(m_grid, &CustomGrid::popupRequested, this,
            [this](const GridHitInfo&, const QPoint& Pos) { m_menu->popup(Pos); });
}

TSectionInfo TfmProductsIn::GetSectionInfo() const
{
    return FindSection(m_params.SectionId);
}

int TfmProductsIn::GetSelectedCount() const
{
    // The dataset is asked first, so a closed or empty list counts as no selection whatever the
    // grid still remembers.
    if (!m_cdData->isActive() || m_cdData->isEmpty())
        return 0;
    return GetGridSelectedCount(m_grid);
}

qint64 TfmProductsIn::GetCurrentId() const
{
    // -1 stands for no line; callers test for it with id > 0, or pass it on as an id that no
    // lookup should match.
    if (!m_cdData->isActive() || m_cdData->isEmpty())
        return -1;
    const Field& id = m_cdData->fieldByName(QStringLiteral("id"));
    return id.isNull() ? -1 : id.asInteger();
}

qint64 TfmProductsIn::GetCurrentParentId() const
{
    if (!m_cdData->isActive() || m_cdData->isEmpty())
        return -1;
    // Uses findField because Parent_id, unlike id, is not among the fields marked as always read.
    // A missing column and a null parent both give -1, as on the first level.
    const Field* parent = m_cdData->findField(QStringLiteral("Parent_id"));
    return !parent || parent->isNull() ? -1 : parent->asInteger();
}

void TfmProductsIn::SetReadOnly(bool Value)
{
    m_readOnly = Value;
    UpdateButtons();
}

void TfmProductsIn::SetSubjectId(qint64 Id)
{
    m_subjectId = Id;
    // The type is read before the refresh and kept, because PrepareEditForm hands it to new lines
    // as a default value.
    LoadSubjectType();
    Refresh();
}

bool TfmProductsIn::CanAdd() const
{
    // the lines of many subjects are only looked at
    return !m_readOnly && m_params.FilterField.isEmpty() && m_subjectId > 0;
}

bool TfmProductsIn::CanEdit() const
{
    // Editing asks for everything adding does and a selected line on top. AddToPackage uses it
    // too, since a new part needs a line to hang below.
    return CanAdd() && HasSelection();
}

void TfmProductsIn::UpdateButtons()
{
    m_btnAdd->setEnabled(CanAdd());
    m_btnAddMany->setEnabled(CanAdd());
    const bool edit = CanEdit();
    // These three act on existing lines, so they go off together when the selection is empty,
    // while adding at the first level stays possible.
    for (TWebStyleButton* b : {m_btnAddToPackage, m_btnEdit, m_btnDelete})
        b->setEnabled(edit);
    if (m_menu) {
        m_pmiAdd->setEnabled(m_btnAdd->isEnabled());
        m_pmiAddMany->setEnabled(m_btnAddMany->isEnabled());
        m_pmiAddToPackage->setEnabled(edit);
        m_pmiEdit->setEnabled(edit);
        m_pmiDelete->setEnabled(edit);
        // the lines of many subjects offer only Refresh and Select all
        for (QAction* a : {m_pmiAdd, m_pmiAddToPackage, m_pmiAddMany, m_pmiEdit, m_pmiDelete})
            a->setVisible(m_params.FilterField.isEmpty());
    }
}

// ---- the statement ----

void TfmProductsIn::BuildEngine()
{
    // The engine is made once and keeps a pointer to the connection, so the connection has to
    // outlive it. Later calls only empty and refill it, which leaves pointers to the engine held
    // by an editor valid.
    if (!m_engine) {
        if (!dmConnection)
            throw Error(QStringLiteral("The product lines have no database connection"));
        m_engine = std::make_unique<TSQLEngine>(&dmConnection->ADOConnection());
    }
    m_engine->Orders().Clear();
    m_engine->Conditions().Clear();
    m_engine->Joins().Clear();
    m_engine->From().Clear();
    // The conditions these point to went with Clear. m_rightsCondition in particular is set again
    // only for filtered lists, so it would otherwise dangle.
    m_subjectCondition = m_recordCondition = m_rightsCondition = nullptr;
    BuildQuery();
}

void TfmProductsIn::BuildQuery()
{
    const TSectionInfo section = GetSectionInfo();
    const QString& t = section.TableName;
    const QString& tf = section.SubjTypeField;
    const QString& lf = m_params.LinkField;
    // The line table is the base of the statement; its name comes from the section, so the same
    // code serves sales and documents.
    TSQLFromItem* from = m_engine->From().AddTable(t, QString(), true);
    const auto field = [&](const QString& Column, const QString& Alias, quint8 Type, quint8 Flags, int Group,
                           bool Visible, bool Always, int Dictionary) {
        // the line's parent is the package line it belongs to (the bare
        // field name is translated for every table, groups' parents too)
        const QString caption = Alias == QLatin1String("Parent_id") ? TranslateText(QStringLiteral("Package line"))
                                                                    : TranslateText(Alias);
        // The expression is qualified with the line table because joined tables can have columns
        // of the same name, such as id. For Quantity it is the table name, a dot and Quantity.
        from->Fields.AddField(t + u'.' + Column, Alias, caption, Type, Flags, Group, Visible, Always, Dictionary);
    };
    // The keys are not visible but marked as always read: the tree, GetCurrentId and the editor
    // depend on them even when no column shows them.
    field(QStringLiteral("id"), QStringLiteral("id"), dtInteger, 7, -1, false, true, -1);
    field(QStringLiteral("Parent_id"), QStringLiteral("Parent_id"), dtInteger, 5, -1, false, false, -1);
    field(tf, tf, dtSystemDictionary, 5, -1, false, true, m_params.TypeDictionaryCode);
    field(QStringLiteral("Product_id"), QStringLiteral("Product_id"), dtSystemDictionary, 5, -1, false, true,
          kDictProducts);
    field(lf, lf, dtSystemDictionary, 5, -1, false, true, m_params.SubjectLookupCode);
    field(QStringLiteral("ProductName"), QStringLiteral("ProductName"), dtString, 15, 26, true, false, -1);
    field(QStringLiteral("Quantity"), QStringLiteral("Quantity"), dtFloat, 15, 27, true, false, -1);
    field(QStringLiteral("Price"), QStringLiteral("Price"), dtFloat, 15, 28, true, false, -1);
    field(QStringLiteral("Currency_id"), QStringLiteral("Currency_id"), dtSystemDictionary, 5, -1, false, true,
          kDictCurrencies);
    field(QStringLiteral("CurrencyRate"), QStringLiteral("CurrencyRate"), dtFloat, 15, 29, true, false, -1);
    field(QStringLiteral("PriceInCurrency"), QStringLiteral("PriceInCurrency"), dtFloat, 15, 30, true, false, -1);
    field(QStringLiteral("Amount"), QStringLiteral("Amount"), dtFloat, 15, 31, true, false, -1);
    field(QStringLiteral("AmountInCurrency"), QStringLiteral("AmountInCurrency"), dtFloat, 15, 32, true, false, -1);
    // The discount and tax fields and the later join to cm_Tax hang on the same condition, and
    // have to: that join refers to the Tax_id added here.
    if (m_params.CarriesTax()) {
        field(QStringLiteral("DiscountAmount"), QStringLiteral("DiscountAmount"), dtFloat, 15, 34, true, false, -1);
        field(QStringLiteral("DiscountPercent"), QStringLiteral("DiscountPercent"), dtFloat, 5, -1, false, true, -1);
        field(QStringLiteral("Tax_id"), QStringLiteral("Tax_id"), dtSystemDictionary, 5, -1, false, true, kDictTaxes);
        field(QStringLiteral("TaxAmount"), QStringLiteral("TaxAmount"), dtFloat, 15, 36, true, false, -1);
        field(QStringLiteral("AmountWithTax"), QStringLiteral("AmountWithTax"), dtFloat, 15, 37, true, false, -1);
    }
    // Additional fields defined for the section are appended after the fixed ones, so they reach
    // the grid through the same field list.
    from->Fields.AddSectionAddInfoFields(m_params.SectionId, -1);

    const auto join = [&](const QString& Table, const QString& Alias, const QString& On, const QString& Shown,
                          int Group) {
        // Outer joins keep a line in the list when it has no type, product, currency or tax; its
        // name column is then null.
        TSQLJoinItem* item = m_engine->Joins().AddJoin(Table, Alias, jkLeftOuter, On, false);
        item->Fields.AddField(Alias + QStringLiteral(".Name"), Shown, TranslateText(Shown), dtString, ffGridColumn,
                              Group, true, false);
    };
    join(m_params.TypeTable, QStringLiteral("SubjectType"), QStringLiteral("SubjectType.id = %1.%2").arg(t, tf),
         QStringLiteral("SubjectTypeName"), -1);
    join(QStringLiteral("cm_Product"), QStringLiteral("Product"), QStringLiteral("Product.id = %1.Product_id").arg(t),
         QStringLiteral("EnteringProductName"), 25);
    // The joined names take the group numbers that the line's own fields leave free: the currency
    // name gets 33, between AmountInCurrency with 32 and DiscountAmount with 34.
    join(QStringLiteral("cm_Currency"), QStringLiteral("ProductCurrency"),
         QStringLiteral("ProductCurrency.id = %1.Currency_id").arg(t), QStringLiteral("CurrencyName"), 33);
    if (m_params.CarriesTax())
        join(QStringLiteral("cm_Tax"), QStringLiteral("LineTax"), QStringLiteral("LineTax.id = %1.Tax_id").arg(t),
             QStringLiteral("TaxName"), 35);

    TSQLConditions& conditions = m_engine->Conditions();
    if (m_params.FilterField.isEmpty()) {
        m_subjectCondition = conditions.AddCondition(QStringLiteral("%1.%2 = :%3").arg(t, lf, kSubjectParam), true,
                                                     false);
    } else {
        // Here the parameter is not the subject's id but the value of the filter field. For
        // documents filtered by field F this reads: Document_id in (select id from cm_Document
        // where cm_Document.F = :LinesSubjectID).
        m_subjectCondition = conditions.AddCondition(
            QStringLiteral("%1.%2 in (select id from %3 where %3.%4 = :%5)")
                .arg(t, lf, m_params.SubjectTable, m_params.FilterField, kSubjectParam),
            true, false);
        // A filtered list can reach subjects the user has no right to see, so it is limited by the
        // rights of RightsSectionId. The result may be null, which is why it is tested before use.
        m_rightsCondition = conditions.AddSectionRights(m_params.RightsSectionId, t, lf);
        if (m_rightsCondition)
            m_rightsCondition->Enabled = true;
        m_pnlButtons->hide();
    }
    // Added switched off, as the grid wants all lines of the subject; BuildSQL turns it on when
    // one line is meant.
    m_recordCondition = conditions.AddCondition(QStringLiteral("%1.id = :%2").arg(t, kLineParam), false, false);
}

// The kind decides which of two conditions is active: skGrid selects by subject, any other kind by
// line id. All conditions are switched on first, so nothing remains from the previous call, and
// the two are then set apart. The editor's statement is taken without an order, as it reads a
// single line.
QString TfmProductsIn::BuildSQL(int Kind)
{
    if (!m_engine)
        BuildEngine();
    m_engine->Conditions().SetAllEnabled(true);
    m_engine->Orders().SetAllEnabled(true);
    m_recordCondition->Enabled = Kind != skGrid;
    m_subjectCondition->Enabled = Kind == skGrid;
    return Kind == skEditRecord ? m_engine->GetSQLWithoutOrder() : m_engine->GetGridSQL(*m_gridAdapter);
}

void TfmProductsIn::BindParams(SqlQuery& Query, qint64 LineId) const
{
    TSQLParamList values = m_engine ? m_engine->GetParams() : TSQLParamList();
    // Both values are handed over whichever condition is active, so callers need not know which
    // parameter the statement contains.
    values.append({kSubjectParam, m_subjectId});
    values.append({kLineParam, LineId});
    BindSQLParams(Query, values);
}

void TfmProductsIn::LoadSubjectType()
{
    // Cleared first, so that a subject without a type, or an early return, does not leave the type
    // of the previous subject for new lines.
    m_subjectType = QVariant();
    if (m_subjectId <= 0 || !dmConnection || !m_params.FilterField.isEmpty())
        return;
    SelectTopValue(dmConnection->ADOConnection(), GetSectionInfo().SubjTypeField, m_params.SubjectTable,
                   QStringLiteral("id = :id"), QString(), m_subjectType, {{QStringLiteral("id"), m_subjectId}});
}

// ---- opening ----

void TfmProductsIn::Initialize()
{
    // The columns are made from the engine's fields, so the engine has to be filled before
    // CreateGridColumns runs.
    BuildEngine();
    m_engine->CreateGridColumns(*m_gridAdapter);
    // room for the levels' indent and the mark of a repeated product
    const int product = m_grid->columnOfField(QStringLiteral("EnteringProductName"));
    // The product column can be absent, and columnOfField then gives a negative index.
    if (product >= 0)
        m_grid->setColumnWidth(product, 220);
}

void TfmProductsIn::Activate()
{
    LoadLayout();
}

void TfmProductsIn::OpenData()
{
    if (!dmConnection)
        return;
    // Closed before its connection and text are replaced, as an open query still holds the old
    // statement's result.
    m_qrData->close();
    m_qrData->setConnection(&dmConnection->ADOConnection());
    m_qrData->setSql(BuildSQL(skGrid));
    // In the grid statement the record condition is off, so the line id has no influence on which
    // rows come back.
    BindParams(*m_qrData, GetCurrentId());
    m_cdData->open();
    m_cdData->first();
    UpdateButtons();
}

void TfmProductsIn::CloseData()
{
    m_cdData->close();
}

void TfmProductsIn::Refresh()
{
    // Read before the data is closed, because GetCurrentId answers -1 for a closed dataset.
    const qint64 id = GetCurrentId();
    m_cdData->disableControls();
    // Runs on failure too, so the grid is not left disabled and the buttons follow whatever state
    // the dataset ended in.
    const auto enable = qScopeGuard([this] {
        m_cdData->enableControls();
        UpdateButtons();
    });
    RefreshPageList(*m_grid, [this] {
        CloseData();
        OpenData();
    });
    // When the line has gone in the meantime, LocateId finds nothing and its result is ignored.
    if (id > 0)
        LocateId(id);
}

bool TfmProductsIn::LocateId(qint64 Id)
{
    return m_cdData->isActive() && m_cdData->locate(QStringLiteral("id"), Id);
}

void TfmProductsIn::SaveLayout() const
{
    Registry registry;
    m_grid->storeLayout(registry, layoutKey());
}

void TfmProductsIn::LoadLayout()
{
    Registry registry;
    // Without a stored layout the columns keep the widths that Initialize gave them.
    if (registry.keyExists(layoutKey()))
        m_grid->restoreLayout(registry, layoutKey());
}

// ---- the host ----

IScriptCaller* TfmProductsIn::scriptCaller()
{
    // A caller set from outside wins; otherwise the nearest parent widget that implements the
    // interface is taken. The search runs at each event, so it still fits after the page has been
    // moved to another parent.
    if (ScriptCaller)
        return ScriptCaller;
    // the section the page sits in runs its own script
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* caller = dynamic_cast<IScriptCaller*>(w))
            return caller;
    return nullptr;
}

void TfmProductsIn::RunScriptEvent(const QString& Name, const QVariantList& Params)
{
    if (IScriptCaller* caller = scriptCaller())
        caller->RunScriptMethod(Name, Params);
}

void TfmProductsIn::ShowRecord(bool Editable, qint64 Id)
{
    // Read-only is set before the subject, so the buttons are already locked while the new subject
    // loads. An Id of -1 becomes subject 0, for which CanAdd is false as well.
    SetReadOnly(!Editable || Id <= 0 || !m_params.FilterField.isEmpty());
    SetSubjectId(Id > 0 ? Id : 0);
}

// ---- the line editor ----

std::unique_ptr<TfrmProductsInEdit> TfmProductsIn::CreateEditForm()
{
    auto form = std::make_unique<TfrmProductsInEdit>(window(), m_params);
    form->setObjectName(m_params.EditFormName);
    return form;
}

void TfmProductsIn::PrepareEditForm(TfrmProductsInEdit& Form, int Mode, bool ReadOnly, qint64 Id, qint64 ProductId,
                                    qint64 ParentId)
{
    if (!m_engine)
        BuildEngine();
    Form.SetSection(m_params.SectionId, m_engine.get());
    Form.SetDefaultValues({m_params.LinkField, QStringLiteral("Product_id"), QStringLiteral("Parent_id"),
                           GetSectionInfo().SubjTypeField},
                          {m_subjectId, ProductId > 0 ? QVariant(ProductId) : QVariant(),
                           ParentId >= 1 ? QVariant(ParentId) : QVariant(), m_subjectType});
    // The order matters: the statement must be in place before its parameters are bound, and both
    // before Open reads the line.
    Form.SetSQL(BuildSQL(skEditRecord));
    BindParams(Form.GetQuery(), Id);
    Form.SetRecordId(Id);
    Form.Open(Mode);
    Form.SetReadOnly(ReadOnly);
}

bool TfmProductsIn::ShowEditForm(int Mode, bool ReadOnly, qint64& Id, qint64 ProductId, qint64 ParentId)
{
    const std::unique_ptr<TfrmProductsInEdit> form = CreateEditForm();
    // a line another user deleted is listed no longer
    if (!ShowEditItemForm(*form, [&] { PrepareEditForm(*form, Mode, ReadOnly, Id, ProductId, ParentId); },
                          [this] { Refresh(); }))
        return false;
    // Id is written only after success, when an inserted line has received its real id; on false
    // the caller's value stays as it was.
    Id = form->RecordId();
    return true;
}

// ---- the commands ----

bool TfmProductsIn::AddProduct(qint64 ParentId)
{
    if (!CanAdd())
        return false;
    // The product is chosen before the editor opens, so giving up the choice ends the command with
    // nothing created.
    const qint64 productId = SelectProduct(TranslateText(QStringLiteral("Add product")), false);
    if (productId < 1)
        return false;
    qint64 id = -1;
    if (!ShowEditForm(TfrmProductsInEdit::emInsert, false, id, productId, ParentId))
        return false;
    // The script is told before the refresh, so changes it makes to the stored lines show up in
    // the reloaded list.
    RunScriptEvent(QStringLiteral("OnLinkProduct"), {m_subjectId, productId});
    Refresh();
    // Refresh returns to the line that was current before, so the new one has to be located
    // afterwards.
    LocateId(id);
    return true;
}

void TfmProductsIn::AddToPackage()
{
    // the new line goes below the current one, whatever product that holds
    if (CanEdit())
        AddProduct(GetCurrentId());
}

void TfmProductsIn::AddInCycle()
{
    // Each turn adds one first-level line; giving up either the product choice or the editor makes
    // AddProduct return false and ends the cycle.
    while (AddProduct(-1)) {
    }
}

void TfmProductsIn::EditProduct()
{
    if (!CanEdit())
        return;
    qint64 id = GetCurrentId();
    // The stored record is checked first, and the editor is not opened when that fails. The two -1
    // leave product and parent without default values, as the line already has its own.
    if (!ListedRecordStillStored(GetSectionInfo().TableName, id, [this] { Refresh(); })
        || !ShowEditForm(TfrmProductsInEdit::emEdit, false, id, -1, -1))
        return;
    Refresh();
    // The second value is 0 here and after a deletion, where AddProduct passes the id of the
    // chosen product.
    RunScriptEvent(QStringLiteral("OnLinkProduct"), {m_subjectId, 0});
}

void TfmProductsIn::DeleteSelected()
{
    if (!CanEdit() || !dmConnection)
        return;
    if (ShowMessageDlg(TranslateText(QStringLiteral("Are you shure you want to delete selected records?")),
                       mtConfirmation, MsgButtons::YesNo, 0)
        != ModalResult::mrYes)
        return;
    // The ids are gathered before anything is deleted, so the loop does not depend on the grid's
    // selection while lines disappear.
    const QVariantList ids = GetSelectedValues(*m_grid, QStringLiteral("id"), false);
    const TSectionInfo section = GetSectionInfo();
    m_cdData->disableControls();
    const auto enable = qScopeGuard([this] { m_cdData->enableControls(); });
    // Goes through the selection from its end. DeleteLineTree is told the parent field, as a
    // package line goes together with the parts below it.
    for (auto it = ids.crbegin(); it != ids.crend(); ++it) {
        try {
            ProductLineData::DeleteLineTree(dmConnection->ADOConnection(), section.TableName, section.AddInfoTable,
                                            QStringLiteral("Parent_id"), it->toLongLong());
        } catch (const Error& error) {
            // one line that cannot go does not keep the others
            WriteErrorLog(error.message());
            ShowMessageDlg(DeleteFailureText(TranslateText(QStringLiteral("msgRecordNotDeleted")), error), mtError,
                           MsgButtons::OK, 0);
        }
        RunScriptEvent(QStringLiteral("OnLinkProduct"), {m_subjectId, 0});
    }
    // Reloads once after the loop, which also removes the parts that went with their package and
    // shows lines that could not be deleted.
    Refresh();
}

} // namespace vcrm

#include "moc_TfmProductsIn.cpp"
