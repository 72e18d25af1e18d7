/*
 * Shows the additional field types in a grid and, in a closable panel below, either the record
 * types bound to the focused type or the rights on it. A change of the focused row runs
 * LoadSubjectTypes, which finds the type's section in a fixed table, builds a join over that
 * section's two tables and opens it into m_cdSubjType. The id last read is kept in m_loadedTypeId
 * so that the same type is not queried twice; whatever may have changed the types or bindings
 * resets it to -1 first. UpdateButtons works out the message and the enabled buttons from the
 * focused type and the state of m_cdSubjType, so it follows each load and each change of the
 * bindings.
 */
#include "framework/addinfo/TdictAddInfoType.h"

#include "controls/TWebPageControl.h"
#include "controls/TWebPanel.h"
#include "controls/TWebStyleButton.h"
#include "controls/TWebTabSheet.h"
#include "core/CommandGuard.h"
#include "core/DataChain.h"
#include "forms/EditFormRoutines.h"
#include "forms/GridRoutines.h"
#include "core/Sections.h"
#include "core/ServiceRoutines.h"
#include "core/SystemDictionaries.h"
#include "core/TStorage.h"
#include "core/TdmConnection.h"
#include "forms/TfmSubjectRights.h"
#include "framework/addinfo/AddInfoTypeDictionary.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "framework/dictionaries/DictionaryForms.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vcrm {

namespace {

// Sections may share a type table and dictionary while each has a link table of its own: 5 and 11
// both pick from cm_ProductType through dictionary 58, but bind in cm_AddInfoProductType and
// cm_AddInfoProductIntegrationType. The table names are put into SQL text as they stand here, so
// they must be exact. A code that is absent, such as 6, means that types of that section cannot be
// bound.
const TAddInfoSubjectTypes kSubjectTypes[] = {
    {1, QStringLiteral("cm_AddInfoCompanyType"), QStringLiteral("cm_CompanyType"), 30},
    {2, QStringLiteral("cm_AddInfoContactType"), QStringLiteral("cm_ContactType"), 9},
    {3, QStringLiteral("cm_AddInfoSaleType"), QStringLiteral("cm_SaleType"), 38},
    {4, QStringLiteral("cm_AddInfoTaskType"), QStringLiteral("cm_TaskType"), 18},
    {5, QStringLiteral("cm_AddInfoProductType"), QStringLiteral("cm_ProductType"), 58},
    {7, QStringLiteral("cm_AddInfoEventType"), QStringLiteral("cm_EventType"), 51},
    {10, QStringLiteral("cm_AddInfoLibraryType"), QStringLiteral("cm_LibraryType"), 65},
    {11, QStringLiteral("cm_AddInfoProductIntegrationType"), QStringLiteral("cm_ProductType"), 58},
    {12, QStringLiteral("cm_AddInfoDocumentType"), QStringLiteral("cm_DocumentType"), 60},
    {14, QStringLiteral("cm_AddInfoProductInDocumentType"), QStringLiteral("cm_DocumentType"), 60},
    {16, QStringLiteral("cm_AddInfoProductInSaleType"), QStringLiteral("cm_SaleType"), 38},
};

// The lower panel's keys, of this window only.
QString keyOf(const char* part)
{
    // Gives for instance the storage root followed by \TdictAddInfoType\grdSubjectTypes. Reading
    // and writing a setting must pass the same part, and a renamed part no longer finds what users
    // have stored under the old one.
    return TStorage::defaultRoot() + QStringLiteral("\\TdictAddInfoType\\") + QLatin1String(part);
}


} // namespace

const TAddInfoSubjectTypes* FindAddInfoSubjectTypes(int Section)
{
    // The pointer returned leads into the constant table, so the caller must not delete it and may
    // keep it as long as the program runs.
    for (const TAddInfoSubjectTypes& s : kSubjectTypes)
        if (s.Section == Section)
            return &s;
    return nullptr;
}

TdictAddInfoType::TdictAddInfoType(DataSet* Types, QWidget* parent)
    : TdictLookup(QStringLiteral("TdictAddInfoType"), QStringLiteral("Additional info types"),
                  {{QStringLiteral("id"), TLookupColumn::Hidden | TLookupColumn::Fixed},
                   {QStringLiteral("Code"), TLookupColumn::Hidden},
                   {QStringLiteral("Name"), 0},
                   {QStringLiteral("DataType"), TLookupColumn::GroupAscending},
                   {QStringLiteral("FieldDataType"), 0},
                   {QStringLiteral("DictionaryName"), 0},
                   {QStringLiteral("XPos"), TLookupColumn::SortAscending},
                   {QStringLiteral("YPos"), TLookupColumn::SortAscending},
                   {QStringLiteral("IsDefault"), TLookupColumn::CheckText},
                   {QStringLiteral("SystemDictionary"), 0}},
                  Types, false, parent)
{
    // captions instead of codes: sections, data types, system dictionaries
    std::vector<GridColumn> columns;
    // The columns are copied, changed by field name and put back together with setColumns below. A
    // field that matches no branch, such as id or Code, goes back as it came.
    for (int i = 0; i < grdData()->columnCount(); ++i)
        columns.push_back(grdData()->column(i));
    for (GridColumn& c : columns) {
        if (c.fieldName == u"DataType") {
            c.caption = TranslateText(QStringLiteral("Section"));
            // every section by its caption, also one a type was wrongly given
            c.kind = ColumnKind::ValueList;
            for (const TSectionInfo& s : Sections)
                if (s.Code > 0)
                    c.valueList.push_back({s.Code, s.Caption, {}});
        } else if (c.fieldName == u"FieldDataType") {
            c.caption = TranslateText(QStringLiteral("Data type"));
            c.kind = ColumnKind::ValueList;
            // The six codes are the field data types the value editor knows: 1 text, 2 whole
            // number, 3 number, 4 date, 5 user dictionary, 6 system dictionary. A new code needs
            // this bound raised as well as a case in the editor.
            for (int code = 1; code <= 6; ++code)
                c.valueList.push_back({code, TranslateText(AddInfoDataTypeKey(code)), {}});
        } else if (c.fieldName == u"SystemDictionary") {
            c.caption = TranslateText(QStringLiteral("SystemDictionaryName"));
            c.kind = ColumnKind::ValueList;
            // Counting starts at 1 and includes the count itself, so slot 0 of the array is left
            // out. The list is keyed by the entry's Number and not by its position, because the
            // field is matched against Number.
            for (int i = 1; i <= kSystemDictionaryCount; ++i)
                if (!SystemDictionaries[size_t(i)].Caption.isEmpty())
                    c.valueList.push_back(
                        {SystemDictionaries[size_t(i)].Number, SystemDictionaries[size_t(i)].Caption, {}});
        } else if (c.fieldName == u"DictionaryName") {
            c.caption = TranslateText(QStringLiteral("UserDictionaryName"));
        } else if (c.fieldName == u"Name") {
            c.caption = TranslateText(QStringLiteral("PropertyName"));
        } else if (c.fieldName == u"XPos") {
            c.caption = TranslateText(QStringLiteral("Column"));
        } else if (c.fieldName == u"YPos") {
            c.caption = TranslateText(QStringLiteral("Row"));
        } else if (c.fieldName == u"IsDefault") {
            c.caption = TranslateText(QStringLiteral("UseForAllTypes"));
        }
        // the names and captions get the room, the numbers little
        if (c.fieldName == u"Name")
            c.width = 190;
        else if (c.fieldName == u"XPos" || c.fieldName == u"YPos")
            c.width = 60;
        else if (c.fieldName == u"FieldDataType" || c.fieldName == u"IsDefault")
            c.width = 110;
        else if (c.fieldName == u"DictionaryName" || c.fieldName == u"SystemDictionary")
            c.width = 130;
    }
    grdData()->setColumns(std::move(columns));
    buildLowerPanel();
    // Connected after buildLowerPanel, because LoadSubjectTypes uses the pages, the query and the
    // grid made there.
    connect(grdData(), &CustomGrid::focusedRowChanged, this,
            [this](int) { runCommand(this, [this] { LoadSubjectTypes(); }); });
}

TdictAddInfoType::~TdictAddInfoType() = default;

void TdictAddInfoType::buildLowerPanel()
{
    m_qrSubjType = new SqlQuery(this);
    m_qrSubjType->setObjectName(QStringLiteral("qrAddInfoSubjType"));
    m_cdSubjType = new ClientDataSet(this);
    m_cdSubjType->setObjectName(QStringLiteral("cdAddInfoSubjType"));
    m_cdSubjType->setProvider(m_qrSubjType);
    // The connection is handed over at each opening and not when the panel is built, so the window
    // can be made without one; the error then comes when the bindings are first read.
    m_cdSubjType->setBeforeOpen([this](DataSet&) {
        if (!dmConnection)
            throw Error(QStringLiteral("No database connection for the record types"));
        m_qrSubjType->setConnection(&dmConnection->ADOConnection());
    });

    m_pnlAdditional = new TWebPanel(this);
    m_pnlAdditional->setObjectName(QStringLiteral("pnlAdditional"));
    m_pnlAdditional->setCaption(QStringLiteral(" ") + TranslateText(QStringLiteral("Additional")));
    m_pnlAdditional->setCanClose(true);
    m_pnlAdditional->setOpenHeight(190);
    // The path has to be set for the panel to know where its state is kept; it is a key of this
    // window, apart from the grid layout's.
    m_pnlAdditional->setRegistryPath(keyOf("pnlAdditional"));
    m_pnlAdditional->setStoreToRegistry(true);
    m_pages = new TWebPageControl(m_pnlAdditional);
    m_pages->setObjectName(QStringLiteral("pcAdditional"));
    m_pnlAdditional->contentLayout()->addWidget(m_pages);

    m_tsSubjectTypes = new TWebTabSheet(m_pages, TranslateText(QStringLiteral("dSubjectTypes")));
    m_tsSubjectTypes->setObjectName(QStringLiteral("tsSubjectTypes"));
    auto* page = new QVBoxLayout(m_tsSubjectTypes);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    auto* buttons = new QWidget(m_tsSubjectTypes);
    buttons->setObjectName(QStringLiteral("pnlTypeButtons"));
    m_btnNewType = CommandButton(buttons, "btnNewType", "Add...");
    m_btnDeleteType = CommandButton(buttons, "btnDeleteType", "Delete...");
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(4, 4, 4, 4);
    row->addWidget(m_btnNewType);
    row->addWidget(m_btnDeleteType);
    row->addStretch();
    m_pnlMessage = new QLabel(m_tsSubjectTypes);
    m_pnlMessage->setObjectName(QStringLiteral("pnlMessage"));
    m_pnlMessage->setContentsMargins(8, 4, 8, 4);
    m_pnlMessage->setAutoFillBackground(true);
    QPalette info = m_pnlMessage->palette();
    info.setColor(QPalette::Window, QColor(255, 255, 225));
    info.setColor(QPalette::WindowText, QColor(0, 0, 128));
    m_pnlMessage->setPalette(info);
    m_pnlMessage->hide();
    m_grdSubjectTypes = new DataGrid(m_tsSubjectTypes);
    m_grdSubjectTypes->setObjectName(QStringLiteral("grdSubjectTypes"));
    m_grdSubjectTypes->setKeyField(QStringLiteral("id"));
    m_grdSubjectTypes->setMultiSelect(true);
    m_grdSubjectTypes->setGroupPanelVisible(false);
    m_grdSubjectTypes->setEditable(false);
    m_grdSubjectTypes->setAutoWidth(true);
    GridColumn id;
    id.fieldName = QStringLiteral("id");
    id.visible = false;
    id.customizable = false;
    GridColumn name;
    name.fieldName = QStringLiteral("SubjTypeName");
    name.caption = TranslateText(QStringLiteral("SubjTypeName"));
    name.width = 250;
    m_grdSubjectTypes->setColumns({id, name});
    InstallRowColoring(*m_grdSubjectTypes);
    m_grdSubjectTypes->setDataSet(m_cdSubjType);
    page->addWidget(buttons);
    page->addWidget(m_pnlMessage);
    page->addWidget(m_grdSubjectTypes, 1);

    m_tsAccess = new TWebTabSheet(m_pages, TranslateText(QStringLiteral("dAccess")));
    m_tsAccess->setObjectName(QStringLiteral("tsAccess"));
    auto* access = new QVBoxLayout(m_tsAccess);
    access->setContentsMargins(0, 0, 0, 0);
    // The first page is chosen before the page signal is connected below, so building the panel
    // does not start a query.
    m_pages->setActivePage(m_tsSubjectTypes);

    // under the list, above the button strip
    if (auto* main = qobject_cast<QVBoxLayout*>(pnlItems()->parentWidget()->layout()))
        main->insertWidget(main->indexOf(pnlButtons()), m_pnlAdditional);
    resize(820, 580);

    connect(m_btnNewType, &QAbstractButton::clicked, this, [this] { runCommand(this, [this] { btnNewTypeClick(); }); });
    connect(m_btnDeleteType, &QAbstractButton::clicked, this,
            [this] { runCommand(this, [this] { btnDeleteTypeClick(); }); });
    // While the access page is shown, moving through the types does not read their bindings.
    // Coming back therefore forces a reload instead of trusting m_loadedTypeId, which also brings
    // in bindings changed elsewhere meanwhile.
    connect(m_pages, &TWebPageControl::changed, this, [this] {
        if (m_pages->activePage() == m_tsAccess)
            runCommand(this, [this] { ShowTypeRights(); });
        else
            runCommand(this, [this] { reloadSubjectTypes(); });
    });
    connect(m_grdSubjectTypes, &CustomGrid::focusedRowChanged, this, [this](int) { UpdateButtons(); });
}

// IsCreated is asked before the base call so that the answer describes the time before it. The
// stored layout is applied on the first creation alone; a later call leaves the columns as the
// user has them.
void TdictAddInfoType::FormCreate()
{
    const bool first = !IsCreated();
    TdictLookup::FormCreate();
    if (first)
        m_grdSubjectTypes->restoreLayout(keyOf("grdSubjectTypes"));
}

void TdictAddInfoType::FormShow()
{
    TdictLookup::FormShow();
    m_loadedTypeId = -1; // the types may have changed while the window was closed
    LoadSubjectTypes();
}

// Writes the binding grid's layout under the key that FormCreate restores it from.
void TdictAddInfoType::FormClose()
{
    TdictLookup::FormClose();
    m_grdSubjectTypes->storeLayout(keyOf("grdSubjectTypes"));
}

// Returns 0 when there is no current type: no data set, a closed one or an empty one. Callers that
// need a stored type test for a value above 0.
int TdictAddInfoType::currentTypeId() const
{
    const DataSet* types = MainDataSet();
    if (!types || !types->isActive() || types->isEmpty())
        return 0;
    return static_cast<int>(types->fieldByName(QStringLiteral("id")).asInteger());
}

// Leaves m_cdSubjType either open with the focused type's bindings or closed when there are none
// to show. The access page takes the call over entirely and does not touch the bindings.
void TdictAddInfoType::LoadSubjectTypes()
{
    if (m_pages->activePage() == m_tsAccess) {
        ShowTypeRights();
        return;
    }
    DataSet* types = MainDataSet();
    const int typeId = currentTypeId();
    // The row test belongs to the shortcut: with an empty list it must go on, so that the bindings
    // of a type that is gone get closed.
    if (types && types->isActive() && !types->isEmpty() && typeId == m_loadedTypeId)
        return;
    // Closed before the cases are told apart, so that the early returns below do not leave the
    // former type's bindings in the grid.
    m_cdSubjType->close();
    if (!types || !types->isActive() || types->isEmpty()) {
        UpdateButtons();
        return;
    }
    // A type used for all record types needs no bindings, so nothing is queried. Its id is still
    // noted, which lets a repeated call for the same row end at the shortcut above.
    if (types->fieldByName(QStringLiteral("IsDefault")).asInteger() == 1) {
        m_loadedTypeId = typeId;
        UpdateButtons();
        return;
    }
    const TAddInfoSubjectTypes* section =
        FindAddInfoSubjectTypes(static_cast<int>(types->fieldByName(QStringLiteral("DataType")).asInteger()));
    if (!section) {
        m_loadedTypeId = typeId;
        UpdateButtons();
        return;
    }
    // For a type whose DataType is 1 these become cm_AddInfoCompanyType and cm_CompanyType; the
    // link table is also where the record writer stores the bindings.
    m_linkTable = section->LinkTable;
    m_typeTable = section->TypeTable;
    const QString t = m_linkTable, s = m_typeTable;
    // Table names cannot be bound as SQL parameters, so they are placed in the text, and they come
    // from the fixed table above. The type's id is a value and is bound as :Type.
    m_qrSubjType->setSql(QStringLiteral("SELECT %1.id, %1.AddInfoType_id, %1.SubjType_id, %2.Name AS SubjTypeName "
                                        "FROM %1 INNER JOIN %2 ON %1.SubjType_id = %2.id "
                                        "WHERE %1.AddInfoType_id = :Type ORDER BY %2.Name")
                             .arg(t, s));
    // Set after the text, since the parameter belongs to the statement just given.
    m_qrSubjType->paramByName(QStringLiteral("Type")).setAsInteger(typeId);
    // the bindings are written into the section's own binding table
    WireRecordWriter(*m_cdSubjType, m_linkTable, {QStringLiteral("AddInfoType_id!"), QStringLiteral("SubjType_id!")},
                     QStringLiteral("msgCantDeleteRecord"));
    // The id is noted only once the opening has succeeded. If it throws, m_loadedTypeId still
    // differs from this type, and the next call for it reads again.
    m_cdSubjType->open();
    m_loadedTypeId = typeId;
    UpdateButtons();
}

// No stored type has the id -1, so the shortcut in LoadSubjectTypes cannot apply and the query
// runs even for the type already shown.
void TdictAddInfoType::reloadSubjectTypes()
{
    m_loadedTypeId = -1;
    LoadSubjectTypes();
}

// The rights frame is made on the first visit to the page and reused afterwards, so the settings
// in the block below are made once, while the editable flag and the shown type are renewed on each
// call.
void TdictAddInfoType::ShowTypeRights()
{
    if (!m_rights) {
        m_rights = new TfmSubjectRights(m_tsAccess);
        m_rights->SetRightsTable(QStringLiteral("cm_admAddInfoTypeRight"));
        m_rights->SubjectGrid = grdData();
        m_rights->AdministratorsOnly = true;
        m_tsAccess->layout()->addWidget(m_rights);
    }
    const int typeId = currentTypeId();
    // a type not saved yet has no rights to change, even for an administrator
    m_rights->Editable = CurrentUserIsAdmin && typeId > 0;
    m_rights->ShowRights(typeId);
    m_rights->UpdateButtons();
}

// The section is tested before the flag: a type of a section without record types gets the "Not
// use" message even if IsDefault is 1. Either message means that bindings do not apply, and it
// disables the grid.
void TdictAddInfoType::UpdateButtons()
{
    TdictLookup::UpdateButtons();
    if (!m_pnlMessage)
        return; // still being built
    const DataSet* types = MainDataSet();
    QString message;
    if (types && types->isActive() && !types->isEmpty()) {
        const int section = static_cast<int>(types->fieldByName(QStringLiteral("DataType")).asInteger());
        if (!FindAddInfoSubjectTypes(section))
            message = TranslateText(QStringLiteral("Not use for this section"));
        else if (types->fieldByName(QStringLiteral("IsDefault")).asInteger() == 1)
            message = TranslateText(QStringLiteral("Property will used for all types"));
    }
    m_pnlMessage->setText(message);
    m_pnlMessage->setVisible(!message.isEmpty());
    // An empty list of types gives no message either, so bindable is true there too; the closed
    // m_cdSubjType is then what keeps both buttons off.
    const bool bindable = message.isEmpty();
    m_grdSubjectTypes->setEnabled(bindable);
    // The Delete button of the types list, set by the base call above, decides here whether the
    // user may change bindings as well. Any state but Browse, such as a binding just being
    // appended, also turns both buttons off.
    const bool canAdd = bindable && m_cdSubjType->isActive()
                        && m_cdSubjType->state() == DataSet::State::Browse && btnDelete()->isEnabled();
    m_btnNewType->setEnabled(canAdd);
    m_btnDeleteType->setEnabled(canAdd && !m_cdSubjType->isEmpty());
}

// The base does the work on the type itself. The reload has to be forced afterwards, because the
// focused id may equal the one already loaded although its data is new.
void TdictAddInfoType::AddRecord()
{
    TdictLookup::AddRecord();
    reloadSubjectTypes();
}

void TdictAddInfoType::EditRecord()
{
    TdictLookup::EditRecord();
    // "for all types" or the section may have changed: read them again
    reloadSubjectTypes();
}

void TdictAddInfoType::CopyRecord()
{
    TdictLookup::CopyRecord();
    reloadSubjectTypes();
}

// Focus may have moved to a neighbour or the list may be empty now; in the second case the reload
// just closes the bindings.
void TdictAddInfoType::DeleteRecord()
{
    TdictLookup::DeleteRecord();
    reloadSubjectTypes();
}

// Appends a binding, lets the user pick a record type into it, and posts it or takes it back. The
// method is public, so it tests the button's state itself instead of relying on a click.
void TdictAddInfoType::btnNewTypeClick()
{
    if (!m_btnNewType->isEnabled() || !CheckCanWrite())
        return;
    const TAddInfoSubjectTypes* section = FindAddInfoSubjectTypes(
        static_cast<int>(MainDataSet()->fieldByName(QStringLiteral("DataType")).asInteger()));
    if (!section)
        return;
    // Taken before the dictionary opens, so the binding belongs to the type that was current when
    // the command started.
    const int typeId = currentTypeId();
    m_cdSubjType->append();
    try {
        const int chosen = ShowDictionary(section->Dictionary, m_cdSubjType, QStringLiteral("SubjType_id"),
                                          QStringLiteral("SubjTypeName"), true, false, true, 0);
        // Both tests must hold: a positive result and a record type in the row. Otherwise the
        // appended row is cancelled, as it would stay in the grid unfinished.
        if (chosen > 0 && !m_cdSubjType->fieldByName(QStringLiteral("SubjType_id")).isNull()) {
            m_cdSubjType->fieldByName(QStringLiteral("AddInfoType_id")).setAsInteger(typeId);
            m_cdSubjType->post();
        } else {
            m_cdSubjType->cancel();
        }
    } catch (...) {
        // A failed post can leave the row in insert state, which would keep the buttons off. It is
        // cancelled if still open, the buttons are set, and the error goes on to the caller.
        if (m_cdSubjType->isEditing())
            m_cdSubjType->cancel();
        UpdateButtons();
        throw;
    }
    UpdateButtons();
}

void TdictAddInfoType::btnDeleteTypeClick()
{
    if (!m_btnDeleteType->isEnabled() || !CheckCanWrite())
        return;
    // The buttons are set again afterwards, since deleting the last binding leaves the set empty
    // and Delete... must then go off.
    DeleteGridRecords(m_grdSubjectTypes, TranslateText(QStringLiteral("msgDeleteSubjectType")));
    UpdateButtons();
}

} // namespace vcrm
