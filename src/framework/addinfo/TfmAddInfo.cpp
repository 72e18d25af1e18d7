/*
 * Lists the additional values of one record and edits a single value in a dialog whose editor
 * depends on the value's type. SetInfoTable must come first: it checks the table name and builds
 * the query with the user's read filter; SetSubjectId then binds the record and opens it. The
 * dialog works directly on the current row of the list's data set, and on OK moves the editor's
 * content into the column that fits the type. Posting that row calls writeRow, which checks the
 * right once more and saves through dmModify, while deleting goes through the field store. The
 * store is built on first use for the table and section set at that moment, and is dropped when
 * they change.
 */
#include "framework/addinfo/TfmAddInfo.h"
#include "framework/addinfo/AddInfoFieldStore.h"
#include "framework/addinfo/AddInfoNumberBox.h"

#include "controls/TWebStyleButton.h"
#include "core/DataChain.h"
#include "core/CommandGuard.h"
#include "forms/EditFormRoutines.h"
#include "forms/GridRoutines.h"
#include "core/MessageDlg.h"
#include "core/SectionEventCode.h"
#include "core/Sections.h"
#include "core/ServiceRoutines.h"
#include "core/SystemDictionaries.h"
#include "core/TEventsDispatcher.h"
#include "core/TStorage.h"
#include "core/TdmConnection.h"
#include "core/TdmAddInfo.h"
#include "core/TdmModify.h"
#include "framework/addinfo/AddInfoLookups.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "framework/dictionaries/DictionaryForms.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/MemTable.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/bindings/LineEditBinding.h"
#include "platform/data/bindings/CheckBoxBinding.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"
#include "framework/templates/SectionTemplateTools.h"
#include "platform/widgets/RefillingComboBox.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <QScopeGuard>

#include <limits>

namespace vcrm {

namespace {

// The record's value rows of the types the user may read, by field name.
const char kListSql[] =
    "SELECT #TABLE_NAME#.id, #TABLE_NAME#.Subj_id, #TABLE_NAME#.InfoType_id, #TABLE_NAME#.StringValue, "
    "#TABLE_NAME#.FloatValue, #TABLE_NAME#.IntValue, #TABLE_NAME#.DateValue, #TABLE_NAME#.DictValue_id, "
    "#TABLE_NAME#.ShowInEdit, cm_AddInfoType.Name, cm_AddInfoType.SystemDictionary, cm_AddInfoType.Code, "
    "cm_AddInfoType.FieldDataType, cm_AddInfoType.CustomDictionary_id, cm_CustomDictionaryValue.DictionaryValue, "
    "cm_AddInfoType.DataType "
    "FROM (#TABLE_NAME# INNER JOIN cm_AddInfoType ON #TABLE_NAME#.InfoType_id = cm_AddInfoType.id) "
    "LEFT OUTER JOIN cm_CustomDictionaryValue ON #TABLE_NAME#.DictValue_id = cm_CustomDictionaryValue.id "
    "WHERE #TABLE_NAME#.Subj_id = :Subj_id ";

// A date editor's lowest date stands for "no date".
const QDate kNoDate(1900, 1, 1);

void warn(const QString& text)
{
    ShowMessageDlg(text, mtWarning, MsgButtons::OK, 0);
}

// Turns a database Null into an invalid QVariant, so that a value of 0 or an empty text is not
// mistaken for a missing one.
QVariant nullable(const Field& f)
{
    return f.isNull() ? QVariant() : f.value();
}


QToolButton* makePick(QWidget* parent, const char* name)
{
    auto* pick = new QToolButton(parent);
    pick->setObjectName(QLatin1String(name));
    pick->setText(QStringLiteral("..."));
    pick->setFixedSize(22, 22);
    return pick;
}

} // namespace

// --- the list ------------------------------------------------------------------

TfmAddInfo::TfmAddInfo(QWidget* parent)
    : QWidget(parent)
    , m_dispatcher(std::make_unique<TEventsDispatcher>())
{
    // The layout is restored after buildControls, as it applies to the grid and columns made
    // there.
    setObjectName(QStringLiteral("fmAddInfo"));
    buildControls();
    m_grid->restoreLayout(LayoutKey());
    UpdateButtons();
}

// The grid is a child widget and is destroyed after this body has run, so its layout can still be
// read here.
TfmAddInfo::~TfmAddInfo()
{
    m_grid->storeLayoutOnClose(LayoutKey());
}

// The key names neither table nor section, so the frames of all sections share one stored column
// layout.
QString TfmAddInfo::LayoutKey()
{
    return TStorage::defaultRoot() + QStringLiteral("\\fmAddInfo\\grdInfo");
}

// Throws an Error without a connection, so callers that must not fail have to catch it, as
// UpdateButtons does. Rights is looked at only while the store is being built: a value set later
// takes effect after SetInfoTable has dropped the store. The reference must not be kept across
// that call.
AddInfoFieldStore& TfmAddInfo::Store()
{
    if (!m_store) {
        if (!dmConnection)
            throw Error(QStringLiteral("No database connection for the additional information"));
        m_store = std::make_unique<AddInfoFieldStore>(dmConnection->ADOConnection(), m_infoTable,
                                                      FindSection(m_sectionCode).AddInfoTypeTable, m_sectionCode,
                                                      Rights ? Rights : AddInfoFieldStore::CurrentUserRights());
    }
    return *m_store;
}

void TfmAddInfo::buildControls()
{
    m_qrAddInfo = new SqlQuery(this);
    m_qrAddInfo->setObjectName(QStringLiteral("qrAddInfo"));
    m_cdAddInfo = new ClientDataSet(this);
    m_cdAddInfo->setObjectName(QStringLiteral("cdAddInfo"));
    m_cdAddInfo->setProvider(m_qrAddInfo);
    // AValue exists in the client data set alone, not in the query. It is worked out per row by
    // the calculation below and gives the grid one value column for the six data types.
    m_cdAddInfo->addField(FieldDef{QStringLiteral("AValue"), FieldType::String, 250, false, FieldKind::Calculated});
    m_cdAddInfo->setBeforeOpen([this](DataSet&) {
        if (!dmConnection)
            throw Error(QStringLiteral("No database connection for the additional information"));
        m_qrAddInfo->setConnection(&dmConnection->ADOConnection());
    });
    // Null columns are passed as invalid variants, so ValueText can show an empty text for them
    // instead of 0.
    m_cdAddInfo->setOnCalcFields([](DataSet& d) {
        const auto value = [&](const char* name) { return nullable(d.fieldByName(QLatin1String(name))); };
        d.fieldByName(QStringLiteral("AValue"))
            .setAsString(ValueText(static_cast<int>(d.fieldByName(QStringLiteral("FieldDataType")).asInteger()),
                                   static_cast<int>(d.fieldByName(QStringLiteral("SystemDictionary")).asInteger()),
                                   value("StringValue"), value("IntValue"), value("FloatValue"), value("DateValue"),
                                   value("DictionaryValue")));
    });
    // A new row starts as shown in the edit form and belongs to the current record. m_subjId is
    // read when the row is made, so SetSubjectId has to come before.
    m_cdAddInfo->setOnNewRecord([this](DataSet& d) {
        d.fieldByName(QStringLiteral("ShowInEdit")).setAsInteger(1);
        d.fieldByName(QStringLiteral("Subj_id")).setAsInteger(m_subjId);
    });
    m_cdAddInfo->setAfterEdit([this](DataSet& d) { d.fieldByName(QStringLiteral("Subj_id")).setAsInteger(m_subjId); });
    m_cdAddInfo->setBeforePost([this](DataSet& d) { writeRow(d); });
    // The row is removed from the database here, before the data set drops it. On an error the
    // message is shown and Abort is thrown; simply returning would let the row vanish from the
    // list while it is still stored.
    m_cdAddInfo->setBeforeDelete([this](DataSet& d) {
        try {
            Store().remove(d.fieldByName(QStringLiteral("id")).asInteger(), m_subjId);
        } catch (const Error& e) {
            warn(TranslateText(QStringLiteral("msgDeleteAddInfo")) + QStringLiteral("\n") + e.message());
            throw Abort();
        }
    });

    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("grdInfo"));
    m_grid->setKeyField(QStringLiteral("id"));
    m_grid->setMultiSelect(true);
    m_grid->setGroupPanelVisible(false);
    m_grid->setEditable(false);
    m_grid->setAutoWidth(true);
    GridColumn id;
    id.fieldName = QStringLiteral("id");
    id.caption = QStringLiteral("id");
    id.visible = false;
    id.customizable = false;
    GridColumn name;
    name.fieldName = QStringLiteral("Name");
    name.caption = TranslateText(QStringLiteral("PropertyName"));
    name.width = 200;
    GridColumn value;
    value.fieldName = QStringLiteral("AValue");
    value.caption = TranslateText(QStringLiteral("Value"));
    value.width = 250;
    GridColumn shown;
    shown.fieldName = QStringLiteral("ShowInEdit");
    shown.caption = TranslateText(QStringLiteral("eShowInEditForm"));
    shown.kind = ColumnKind::Check;
    shown.nullShowsChecked = true; // a Null flag is shown in the edit form
    shown.width = 120;
    // Cells are not edited in place: a change has to pass the dialog, which checks the type, the
    // right and duplicates.
    for (GridColumn* c : {&name, &value, &shown})
        c->readOnly = true;
    m_grid->setColumns({id, name, value, shown});
    InstallRowColoring(*m_grid); // every other row $F2F2F2, the selection by focus
    m_grid->setDataSet(m_cdAddInfo);

    m_pnlButtons = new QWidget(this);
    m_pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    m_btnNew = CommandButton(m_pnlButtons, "btnNew", "Add...");
    m_btnCopy = CommandButton(m_pnlButtons, "btnCopy", "Copy...");
    m_btnEdit = CommandButton(m_pnlButtons, "btnEdit", "Edit...");
    m_btnDelete = CommandButton(m_pnlButtons, "btnDelete", "Delete...");
    auto* buttons = new QHBoxLayout(m_pnlButtons);
    buttons->setContentsMargins(4, 4, 4, 4);
    for (TWebStyleButton* b : {m_btnNew, m_btnCopy, m_btnEdit, m_btnDelete})
        buttons->addWidget(b);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pnlButtons);
    layout->addWidget(m_grid, 1);

    // the popup menu; its shortcuts work while the grid has the focus
    m_pmnuInfo = new QMenu(this);
    m_pmnuInfo->setObjectName(QStringLiteral("pmnuInfo"));
    // Each command is one QAction placed both in the menu and on the grid. Being on the grid makes
    // the key work while the menu is closed, and disabling the action in UpdateButtons turns off
    // the menu item and the key together. The shortcut context keeps Insert or Delete pressed in
    // another widget from reaching these commands.
    const auto item = [this](const char* name, const char* caption, const QKeySequence& key,
                             void (TfmAddInfo::*handler)()) {
        auto* action = new QAction(TranslateText(QLatin1String(caption)), m_pmnuInfo);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, [this, handler] { runCommand(this, [&] { (this->*handler)(); }); });
        m_pmnuInfo->addAction(action);
        m_grid->addAction(action);
        return action;
    };
    m_actNew = item("miNew", "Add...", QKeySequence(Qt::Key_Insert), &TfmAddInfo::AddRecord);
    m_actCopy = item("miCopy", "Copy...", QKeySequence(Qt::ALT | Qt::Key_Insert), &TfmAddInfo::CopyRecord);
    m_actEdit = item("miEdit", "Edit...", QKeySequence(Qt::Key_F2), &TfmAddInfo::EditRecord);
    m_actDelete = item("miDelete", "Delete", QKeySequence(Qt::Key_Delete), &TfmAddInfo::DeleteRecord);
    m_pmnuInfo->addSeparator();
    item("miRefresh", "Refresh", QKeySequence(Qt::Key_F5), &TfmAddInfo::Refresh);
    auto* selectAll = new QAction(TranslateText(QStringLiteral("Select all")), m_pmnuInfo);
    selectAll->setObjectName(QStringLiteral("miSelectAll"));
    selectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    selectAll->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(selectAll, &QAction::triggered, m_grid, &CustomGrid::selectAll);
    m_pmnuInfo->addAction(selectAll);
    m_grid->addAction(selectAll);

    const auto click = [this](TWebStyleButton* b, void (TfmAddInfo::*handler)()) {
        connect(b, &QAbstractButton::clicked, this, [this, handler] { runCommand(this, [&] { (this->*handler)(); }); });
    };
    click(m_btnNew, &TfmAddInfo::AddRecord);
    click(m_btnCopy, &TfmAddInfo::CopyRecord);
    click(m_btnEdit, &TfmAddInfo::EditRecord);
    click(m_btnDelete, &TfmAddInfo::DeleteRecord);
    // A double click follows the Edit button's state, so it does nothing on a value the user may
    // not write.
    connect(m_grid, &CustomGrid::rowDoubleClicked, this, [this](int) {
        if (m_btnEdit->isEnabled())
            runCommand(this, [this] { EditRecord(); });
    });
    connect(m_grid, &CustomGrid::focusedRowChanged, this, [this](int) { UpdateButtons(); });
    connect(m_grid, &CustomGrid::popupRequested, this, [this](const GridHitInfo& hit, const QPoint& pos) {
        if (hit.isHeader() || hit.isFooter())
            return; // the grid's own header and footer menus
        // Set again just before the menu opens, so that its items fit the row and the rights of
        // this moment.
        UpdateButtons();
        m_pmnuInfo->exec(pos);
    });
}

// The text of a value by its data type: 1 text, 2 whole number, 3 number, 4 date, 5 user
// dictionary, 6 system dictionary. It needs no frame, just the row's columns. A missing value and
// an unknown type give an empty text.
QString TfmAddInfo::ValueText(int FieldDataType, int SystemDictionary, const QVariant& StringValue,
                              const QVariant& IntValue, const QVariant& FloatValue, const QVariant& DateValue,
                              const QVariant& DictionaryValue)
{
    const auto null = [](const QVariant& v) { return !v.isValid() || v.isNull(); };
    switch (FieldDataType) {
    case 1: return null(StringValue) ? QString() : StringValue.toString();
    case 2: return null(IntValue) ? QString() : QString::number(IntValue.toLongLong());
    // Fifteen significant digits hide the rounding of binary numbers: a stored 0.30000000000000004
    // is shown as 0.3, with the decimal sign of the locale.
    case 3: return null(FloatValue) ? QString() : QLocale().toString(FloatValue.toDouble(), 'g', 15);
    case 4: {
        if (null(DateValue))
            return QString();
        // The time of day is dropped. A variant that gives no valid date and time is tried as a
        // plain date instead.
        const QDateTime when = DateValue.toDateTime();
        return QLocale().toString(when.isValid() ? when.date() : DateValue.toDate(), QLocale::ShortFormat);
    }
    case 5: return null(DictionaryValue) ? QString() : DictionaryValue.toString();
    // IntValue holds the id in the system dictionary, and its name is looked up here because the
    // query does not join those tables. With dictionary number 0 there is nothing to look in.
    case 6: return SystemDictionary ? SystemLookupName(SystemDictionary, IntValue) : QString();
    default: return QString();
    }
}

// Prepares the frame for one section's value table but opens nothing; SetSubjectId does that. A
// table that is not listed in Sections is refused with an Error.
void TfmAddInfo::SetInfoTable(const QString& TableName, int SectionCode)
{
    m_cdAddInfo->close();
    // The store was built for the former table and section. Dropping it makes the next Store()
    // call build one for the new pair.
    m_store.reset();
    m_infoTable = TableName;
    m_sectionCode = SectionCode;
    // Each call makes the frame editable again, so a caller that wants it read-only must clear
    // Editable afterwards.
    Editable = true;
    // the table's name goes into the text: only a section's own value table
    bool known = false;
    // The comparison ignores case. Sections without a value table are passed over, so an empty
    // name matches nothing and is refused too.
    for (const TSectionInfo& s : Sections)
        known = known || (!s.AddInfoTable.isEmpty() && s.AddInfoTable.compare(TableName, Qt::CaseInsensitive) == 0);
    if (!known)
        throw Error(QStringLiteral("Not a table of additional information: ") + TableName);
    NoteWrittenTable(*m_cdAddInfo, TableName);
    // The filter is joined with "and" to the WHERE clause that ends kListSql, which hides values
    // of types the user may not read. Its parameters are kept, because SetSubjectId binds them at
    // each opening.
    m_readFilter = GetAddInfoTypeRightsFilter(QStringLiteral("and"), QStringLiteral("CanRead"));
    QString sql = QString::fromLatin1(kListSql) + m_readFilter.Text + QStringLiteral(" ORDER BY cm_AddInfoType.Name");
    // Replaced after the parts are joined, so each marker in the finished text gets the name; a
    // table name cannot be bound as a parameter.
    sql.replace(QLatin1String("#TABLE_NAME#"), TableName);
    m_qrAddInfo->setSql(sql);
    UpdateButtons();
}

// Shows the values of another record. The id is stored first since new and edited rows take their
// Subj_id from it, and the data set is closed before its parameters change. Calling it with the
// same id reads the rows again.
void TfmAddInfo::SetSubjectId(qint64 Id)
{
    m_subjId = Id;
    m_cdAddInfo->close();
    m_qrAddInfo->paramByName(QStringLiteral("Subj_id")).setAsInteger(Id);
    // The query has the parameters of the read filter besides Subj_id; without them it could not
    // run with a filter that uses any.
    BindSQLParams(*m_qrAddInfo, m_readFilter.Params);
    m_cdAddInfo->open();
    UpdateButtons();
}

// Decides on the commands from the data set's state, the focused row's type and Editable. With
// Editable false and a writable row, Add, Copy and Delete are off and the button strip is hidden,
// while Edit stays on and is reached by F2, the menu or a double click.
void TfmAddInfo::UpdateButtons()
{
    const DataSet* data = m_grid->dataSet();
    const bool browse = data && data->isActive() && data->state() == DataSet::State::Browse;
    const bool rows = browse && !data->isEmpty();
    bool write = false;
    // Without a table the store must not be built yet; the constructor calls this method before
    // SetInfoTable. A right of 2 or more lets the user write values of the focused row's type, so
    // the buttons can change from row to row.
    if (rows && !m_infoTable.isEmpty()) {
        const int type = static_cast<int>(data->fieldByName(QStringLiteral("InfoType_id")).asInteger());
        try {
            write = Store().rightsOf(type) >= 2;
        } catch (const Error&) {
            write = false; // no rights module: nothing may be changed
        }
    }
    // Adding needs no row and no right on the focused one: an empty list can be added to. The
    // right on the type picked for the new value is checked in the dialog.
    const bool canAdd = Editable && browse && m_grid->columnCount() > 0;
    m_btnNew->setEnabled(canAdd);
    m_btnDelete->setEnabled(Editable && canAdd && rows && write);
    m_btnCopy->setEnabled(canAdd && rows && write);
    // a value he may write opens also when the record is not editable, read-only
    m_btnEdit->setEnabled(browse && m_grid->columnCount() > 0 && rows && write);
    // The actions copy the buttons, so the menu, the shortcuts and the strip agree. The record
    // commands also test the buttons themselves.
    m_actNew->setEnabled(m_btnNew->isEnabled());
    m_actDelete->setEnabled(m_btnDelete->isEnabled());
    m_actCopy->setEnabled(m_btnCopy->isEnabled());
    m_actEdit->setEnabled(m_btnEdit->isEnabled());
    m_pnlButtons->setVisible(Editable);
}

// One dialog is made on first use, owned by the frame and shown again for later rows; what depends
// on the row is therefore set in its FormShow. The list of types is opened here if it is not yet.
TfrmAddInfoEdit* TfmAddInfo::CreateEditForm()
{
    if (!m_editForm)
        m_editForm = new TfrmAddInfoEdit(this);
    if (dmAddInfo && !dmAddInfo->AddInfoType().cd->isActive())
        dmAddInfo->AddInfoType().cd->open();
    return m_editForm;
}

// Callers pass the Code of the current row, or an empty QVariant after Add and after a delete that
// leaves the list empty.
void TfmAddInfo::changed(const QVariant& code)
{
    m_dispatcher->DispatchEvent(seAddInfoChanged, code, this);
}

void TfmAddInfo::AddRecord()
{
    if (!m_btnNew->isEnabled())
        return;
    // Made before the append, so that a failure here does not leave an unfinished row in the list.
    CreateEditForm();
    m_cdAddInfo->append();
    // The row was appended above, so the dialog just edits it. The event is sent only when the
    // dialog reports success.
    if (EditWithEditForm(m_editForm, TranslateText(QStringLiteral("Add property")), m_grid, [this] { UpdateButtons(); },
                         false))
        changed(QVariant());
}

void TfmAddInfo::CopyRecord()
{
    if (!m_btnCopy->isEnabled())
        return;
    CreateEditForm();
    // Unlike Add, no row is appended here: making the copy is left to CopyWithEditForm.
    if (CopyWithEditForm(m_editForm, TranslateText(QStringLiteral("Copy property")), m_grid,
                         [this] { UpdateButtons(); }, false, false))
        changed(m_cdAddInfo->fieldByName(QStringLiteral("Code")).value());
}

void TfmAddInfo::EditRecord()
{
    if (!m_btnEdit->isEnabled())
        return;
    CreateEditForm();
    // The last argument makes the dialog read-only when the record is not editable.
    if (EditWithEditForm(m_editForm, TranslateText(QStringLiteral("Edit property")), m_grid,
                         [this] { UpdateButtons(); }, !Editable))
        changed(m_cdAddInfo->fieldByName(QStringLiteral("Code")).value());
}

// Several rows may be selected. One deleted row is enough for the event, even if others could not
// be deleted. The Code is read after the deletion, from the row that is current then.
void TfmAddInfo::DeleteRecord()
{
    if (!m_btnDelete->isEnabled())
        return;
    TGridDeleteReport report;
    const bool asked = DeleteGridRecords(m_grid, TranslateText(QStringLiteral("msgDeleteProperty")), &report);
    if (asked && report.Deleted > 0)
        changed(m_cdAddInfo->isEmpty() ? QVariant() : m_cdAddInfo->fieldByName(QStringLiteral("Code")).value());
    UpdateButtons();
}

void TfmAddInfo::Refresh()
{
    // The guard sets the buttons when the method is left, also when the refresh throws.
    const auto buttons = qScopeGuard([this] { UpdateButtons(); });
    RefreshPageListKeepPosition(*m_grid);
}

// The store asks the write right again; the row goes through the record
// writer: a new row whole, an edited one only in the columns the user
// changed, over what they held when read (a newer value is asked about).
void TfmAddInfo::writeRow(DataSet& row)
{
    // Runs before each post of the list's data set. Leaving it normally lets the post go on, so
    // each failure has to end in an exception.
    try {
        const int typeId = static_cast<int>(row.fieldByName(QStringLiteral("InfoType_id")).asInteger());
        std::optional<AddInfoField> field = Store().typeField(typeId);
        if (!field)
            throw Error(TranslateText(QStringLiteral("msgCantWriteAttribute"), QString::number(typeId)));
        const Field& id = row.fieldByName(QStringLiteral("id"));
        // 0 stands for a row that is not stored yet. In insert state it is used whatever the id
        // field holds, so a new row is not checked as if it were an existing one.
        field->rowId = row.state() == DataSet::State::Insert || id.isNull() ? 0 : id.asInteger();
        Store().checkFieldWritable(*field, m_subjId);
        if (!dmModify)
            throw Error(QStringLiteral("The additional values have no record writer"));
        row.fieldByName(QStringLiteral("Subj_id")).setAsInteger(m_subjId);
        // The flag marks the columns that belong to the value table. Name, Code, DictionaryValue
        // and the other joined columns are left unmarked because they come from other tables. The
        // flag is added with OR, so other bits in a tag survive.
        for (const char* c : {"Subj_id", "InfoType_id", "StringValue", "IntValue", "FloatValue", "DateValue",
                              "DictValue_id", "ShowInEdit"}) {
            Field& f = row.fieldByName(QLatin1String(c));
            f.setTag(f.tag() | kWrittenFieldTag);
        }
        dmModify->SaveRecord(m_infoTable, row);
    } catch (const ReferenceDeletedMeanwhile&) {
        throw; // the dialog tells what is gone and what it means for it
    } catch (const Error& e) {
        // The message is shown here, and Abort then stops the post. The handler above comes first
        // so that a reference deleted meanwhile is passed on and not turned into this warning.
        warn(e.message());
        throw Abort();
    }
}

// --- the value dialog ----------------------------------------------------------

TfrmAddInfoEdit::TfrmAddInfoEdit(TfmAddInfo* AddInfoFrame)
    : TfrmEditTemplate(AddInfoFrame)
    , m_frame(AddInfoFrame)
{
    setObjectName(QStringLiteral("frmAddInfoEdit"));
    // The dialog has no data of its own: it edits the current row of the frame's list, so the
    // frame must have that row ready before the dialog is shown.
    dsMainEdit()->setDataSet(AddInfoFrame->cdAddInfo());
    auto* layout = new QGridLayout(pnlControls());
    layout->setColumnStretch(1, 1);
    const auto label = [&](const char* text, int row) {
        auto* l = new QLabel(TranslateText(QLatin1String(text)), pnlControls());
        layout->addWidget(l, row, 0);
        return l;
    };
    label("eParamType:", 0)->setObjectName(QStringLiteral("lblInfoType"));
    auto* types = new RefillingComboBox(pnlControls());
    // the kinds other users added or deleted since are offered as stored
    // now; the row's kind stays shown, as it was when the dialog opened
    types->setRefill([this] {
        // Both are read before fillTypes, which empties the box and with it the current choice.
        const QVariant chosen = m_type->currentData();
        const QString shown = m_type->currentText();
        fillTypes();
        const QScopedValueRollback loading(m_loading, true);
        int at = m_type->findData(chosen);
        // A type that is no longer offered is put back at the end with the text it had, so that
        // merely dropping the list down does not change the row's type.
        if (at < 0 && chosen.isValid() && !chosen.isNull()) {
            m_type->addItem(shown, chosen);
            at = m_type->count() - 1;
        }
        // Index 0 is the blank entry, so a choice that is not found falls back to "no type". The
        // loading flag is still set here and keeps the index change from running typeChosen.
        m_type->setCurrentIndex(std::max(0, at));
    });
    m_type = types;
    m_type->setObjectName(QStringLiteral("edtInfoType"));
    m_type->setMinimumWidth(220);
    m_btnType = makePick(pnlControls(), "btnInfoType");
    layout->addWidget(m_type, 0, 1);
    layout->addWidget(m_btnType, 0, 2);

    label("eValue:", 1)->setObjectName(QStringLiteral("lblValue"));
    auto* values = new QWidget(pnlControls());
    auto* stack = new QHBoxLayout(values);
    stack->setContentsMargins(0, 0, 0, 0);
    m_string = new QLineEdit(values);
    m_string->setObjectName(QStringLiteral("edtString"));
    SetBoxMaxLength(m_string, kAddInfoTextSize);
    m_int = new QSpinBox(values);
    m_int->setObjectName(QStringLiteral("edtInt"));
    // A QSpinBox goes from 0 to 99 unless told otherwise and would clip stored values outside
    // that; the full int range lets them through.
    m_int->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    m_float = new AddInfoNumberBox(values);
    m_float->setObjectName(QStringLiteral("edtFloat"));
    m_date = new QDateEdit(values);
    m_date->setObjectName(QStringLiteral("edtDate"));
    m_date->setCalendarPopup(true);
    // At its lowest date the editor shows the special text, a single blank, and so looks empty.
    // The blank is needed because an empty special text switches this off. 1 January 1900 itself
    // can therefore not be entered as a value.
    m_date->setMinimumDate(kNoDate);
    m_date->setSpecialValueText(QStringLiteral(" "));
    auto* lookup = new RefillingComboBox(values);
    // the dictionary's values as stored now whenever it drops down
    lookup->setRefill([this] {
        if (const DataSet* row = MainDataSet())
            RefillAddInfoLookup(m_lookup, int(row->fieldByName(QStringLiteral("FieldDataType")).asInteger()),
                                int(row->fieldByName(QStringLiteral("CustomDictionary_id")).asInteger()),
                                int(row->fieldByName(QStringLiteral("SystemDictionary")).asInteger()));
    });
    m_lookup = lookup;
    m_lookup->setObjectName(QStringLiteral("edtDictionaryEdit"));
    // The five editors share one place in the row; ShowValueEditor shows the one that fits the
    // type and hides the rest.
    for (QWidget* w : std::initializer_list<QWidget*>{m_string, m_int, m_float, m_date, m_lookup})
        stack->addWidget(w, 1);
    layout->addWidget(values, 1, 1);
    m_btnDictionary = makePick(pnlControls(), "btnDictionary");
    layout->addWidget(m_btnDictionary, 1, 2);

    m_showInEdit = new QCheckBox(TranslateText(QStringLiteral("eShowInEditForm")), pnlControls());
    m_showInEdit->setObjectName(QStringLiteral("chkShowInEdit"));
    // a row without the flag is shown in the edit form
    (new CheckBoxBinding(m_showInEdit, dsMainEdit(), QStringLiteral("ShowInEdit")))->setNullShowsChecked(true);
    layout->addWidget(m_showInEdit, 2, 1);
    layout->setRowStretch(3, 1);
    resize(420, 170);

    // Only a choice by the user may change the row. Code that fills the box or moves its index
    // sets m_loading first. The blank entry has no data, which toInt turns into 0, the "no type"
    // of typeChosen.
    connect(m_type, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_loading)
            runCommand(this, [this] { typeChosen(m_type->currentData().toInt()); });
    });
    connect(m_btnType, &QToolButton::clicked, this, [this] { runCommand(this, [this] { PickType(); }); });
    connect(m_btnDictionary, &QToolButton::clicked, this, [this] { runCommand(this, [this] { PickValue(); }); });
}

// Offers the types the store reports as writable for this record. The id of an edited row goes
// along, and 0 for a new one, so the store can tell the row's own type from types used by other
// rows.
void TfrmAddInfoEdit::fillTypes()
{
    const DataSet* row = MainDataSet();
    const qint64 rowId = row && row->state() == DataSet::State::Edit ? row->fieldByName(QStringLiteral("id")).asInteger() : 0;
    // read before the box is emptied: a failed read leaves its items
    const auto writable = m_frame->Store().writableTypes(m_frame->SubjId(), rowId);
    const QScopedValueRollback loading(m_loading, true);
    m_type->clear();
    // The blank entry must stay at index 0, since other methods fall back to that index for "no
    // type". Its loading flag returns to its former value at the end, so a caller that had set it
    // keeps it set.
    m_type->addItem(QString(), QVariant());
    for (const AddInfoField& f : writable)
        m_type->addItem(f.name, f.typeId);
}

// Runs each time the reused dialog opens: it reads the types again, selects the row's type and
// shows the editor for it.
void TfrmAddInfoEdit::FormShow()
{
    dsMainEdit()->setDataSet(m_frame->cdAddInfo());
    TfrmEditTemplate::FormShow();
    fillTypes();
    DataSet* row = MainDataSet();
    const int typeId = row ? static_cast<int>(row->fieldByName(QStringLiteral("InfoType_id")).asInteger()) : 0;
    m_loading = true;
    // A row without a type gives 0, is not added as an entry and ends on the blank one.
    int at = m_type->findData(typeId);
    if (at < 0 && typeId) {
        // a value of a type he may not write is shown, not offered
        m_type->addItem(row->fieldByName(QStringLiteral("Name")).asString(), typeId);
        at = m_type->count() - 1;
    }
    m_type->setCurrentIndex(std::max(0, at));
    m_loading = false;
    // Called directly, because the loading flag kept the index change above from doing it.
    ShowValueEditor();
}

// Shows the editor for the row's data type and fills it from the row. Without a row or a known
// type the value line stays empty.
void TfrmAddInfoEdit::ShowValueEditor()
{
    DataSet* row = MainDataSet();
    const int type = row ? static_cast<int>(row->fieldByName(QStringLiteral("FieldDataType")).asInteger()) : 0;
    for (QWidget* w : std::initializer_list<QWidget*>{m_string, m_int, m_float, m_date, m_lookup, m_btnDictionary})
        w->hide();
    // Reset for each type, so that PickValue cannot use the system dictionary of the type shown
    // before.
    m_systemDictionaryIndex = -1;
    switch (type) {
    case 1: m_string->show(); break;
    case 2: m_int->show(); break;
    case 3: m_float->show(); break;
    case 4: m_date->show(); break;
    case 5:
    case 6: {
        m_lookup->show();
        m_btnDictionary->show();
        const int system = static_cast<int>(row->fieldByName(QStringLiteral("SystemDictionary")).asInteger());
        if (type == 6) {
            // The position in SystemDictionaries, found by the dictionary's number; a negative one
            // means that it is not known here and the user is told.
            m_systemDictionaryIndex = FindSystemDictionary(system);
            if (m_systemDictionaryIndex < 0)
                warn(TranslateText(QStringLiteral("System lookup not found. Possible, you need to upgrade version.")));
        }
        m_lookup->clear();
        // The box must be filled before loadEditor runs, which selects the stored value among its
        // items.
        FillAddInfoLookup(m_lookup, type,
                          static_cast<int>(row->fieldByName(QStringLiteral("CustomDictionary_id")).asInteger()), system);
        break;
    }
    default: break;
    }
    loadEditor();
}

// Reads the column that belongs to the data type and puts it into the editor. A Null appears as
// empty text, 0, the blank date or the first entry of the list, depending on the editor.
void TfrmAddInfoEdit::loadEditor()
{
    DataSet* row = MainDataSet();
    if (!row)
        return;
    const int type = static_cast<int>(row->fieldByName(QStringLiteral("FieldDataType")).asInteger());
    const QString column = AddInfoFieldStore::valueColumn(type);
    const Field* f = column.isEmpty() ? nullptr : row->findField(column);
    const QVariant v = f ? nullable(*f) : QVariant();
    const bool null = !v.isValid() || v.isNull();
    switch (type) {
    case 1: SetWholeText(m_string, null ? QString() : v.toString(), kAddInfoTextSize); break;
    case 2: m_int->setValue(null ? 0 : v.toInt()); break;
    case 3: m_float->setValue(null ? 0.0 : v.toDouble()); break;
    case 4: m_date->setDate(null ? kNoDate : v.toDateTime().date()); break;
    case 5:
    case 6:
        // The value is matched by its id; one that is not found falls back to the first entry.
        m_lookup->setCurrentIndex(
            null ? 0
                 : std::max(0, FindAddInfoLookupItem(
                                   m_lookup, type,
                                   static_cast<int>(row->fieldByName(QStringLiteral("CustomDictionary_id")).asInteger()),
                                   static_cast<int>(row->fieldByName(QStringLiteral("SystemDictionary")).asInteger()),
                                   v.toLongLong())));
        break;
    default: break;
    }
}

// Makes the row one of the given type, with 0 for none. It changes fields, so it does nothing
// unless the row is being edited. The right is read from the store again instead of being taken
// from the filled list.
void TfrmAddInfoEdit::typeChosen(int typeId)
{
    DataSet* row = MainDataSet();
    if (!row || !row->isEditing())
        return;
    std::optional<AddInfoField> f;
    if (typeId)
        f = m_frame->Store().typeField(typeId);
    if (typeId && (!f || !f->canWrite())) {
        warn(TranslateText(QStringLiteral("msgCantWriteAttribute"), f ? f->name : QString::number(typeId)));
        // The row has not been touched yet, so the box goes back to the type the row still has.
        // The flag keeps this from calling typeChosen again.
        m_loading = true;
        m_type->setCurrentIndex(std::max(0, m_type->findData(row->fieldByName(QStringLiteral("InfoType_id")).value())));
        m_loading = false;
        return;
    }
    // Stores 0 as Null: a text type, with system dictionary 0, gets an empty SystemDictionary
    // field, and choosing no type clears all four fields set this way.
    const auto set = [&](const char* name, const QVariant& v) {
        Field& field = row->fieldByName(QLatin1String(name));
        if (!v.isValid() || v.isNull() || v == QVariant(0))
            field.clear();
        else
            field.setValue(v);
    };
    set("InfoType_id", f ? QVariant(f->typeId) : QVariant());
    // Name and Code come from a joined table and are not saved with the value. They are set so
    // that the list and the change event have the new type's texts without a new query.
    row->fieldByName(QStringLiteral("Name")).setAsString(f ? f->name : QString());
    row->fieldByName(QStringLiteral("Code")).setAsString(f ? f->code : QString());
    set("FieldDataType", f ? QVariant(f->fieldDataType) : QVariant());
    set("SystemDictionary", f ? QVariant(f->systemDictionary) : QVariant());
    set("CustomDictionary_id", f ? QVariant(f->customDictionary) : QVariant());
    // Loads the editor from the new type's own column. Going from text to whole number reads
    // IntValue, not the old text, which stays in StringValue until OK clears it.
    ShowValueEditor();
}

// Lets the user pick the type in the types window, dictionary 32. The choice goes into a one-row
// table in memory and not straight into the edited row, because typeChosen has to check the right
// first.
void TfrmAddInfoEdit::PickType()
{
    DataSet* row = MainDataSet();
    if (!row || !row->isEditing())
        return;
    MemTable picked;
    picked.createDataSet({{QStringLiteral("id"), FieldType::Integer}});
    picked.append();
    if (ShowDictionary(32, &picked, QStringLiteral("id"), QString(), true, false, true,
                       row->fieldByName(QStringLiteral("InfoType_id")).asInteger())
        <= 0)
        return;
    const int typeId = static_cast<int>(picked.fieldByName(QStringLiteral("id")).asInteger());
    fillTypes(); // the types window may have added one
    typeChosen(typeId);
    // The box is set from the row and not from the picked id: after a refusal in typeChosen it
    // goes on showing the type the row still has.
    m_loading = true;
    m_type->setCurrentIndex(std::max(0, m_type->findData(row->fieldByName(QStringLiteral("InfoType_id")).value())));
    m_loading = false;
}

// Opens the window of the dictionary behind the value and selects what was picked in the box. The
// row itself is not changed here; the value gets into it with OK.
void TfrmAddInfoEdit::PickValue()
{
    DataSet* row = MainDataSet();
    if (!row || !row->isEditing())
        return;
    const int type = static_cast<int>(row->fieldByName(QStringLiteral("FieldDataType")).asInteger());
    const QVariant chosen = m_lookup->currentData();
    MemTable picked;
    picked.createDataSet({{QStringLiteral("id"), FieldType::Integer}});
    picked.append();
    // Stays -1 when neither window can be opened, and is then treated like a cancelled pick.
    int result = -1;
    if (type == 5 && dmAddInfo) {
        // The values window, 48, is not told which user dictionary to show, so the row's
        // dictionary is opened in dmAddInfo first.
        dmAddInfo->OpenDictionaryValues(static_cast<int>(row->fieldByName(QStringLiteral("CustomDictionary_id")).asInteger()));
        result = ShowDictionary(48, &picked, QStringLiteral("id"), QString(), true, false, true, chosen.toLongLong());
    } else if (type == 6 && m_systemDictionaryIndex > 0) {
        // The index is above 0 here, as the entries in use start at 1. The window is opened by the
        // entry's Number, not by its index.
        result = ShowDictionary(SystemDictionaries[size_t(m_systemDictionaryIndex)].Number, &picked,
                                QStringLiteral("id"), QString(), true, false, true, chosen.toLongLong());
    }
    // the window may have added or renamed values
    FillAddInfoLookup(m_lookup, type, static_cast<int>(row->fieldByName(QStringLiteral("CustomDictionary_id")).asInteger()),
                      static_cast<int>(row->fieldByName(QStringLiteral("SystemDictionary")).asInteger()));
    // Searched after the box was filled again, so that a value just added in the window is found.
    // If the id is missing even so, the first entry is selected.
    if (result > 0)
        m_lookup->setCurrentIndex(std::max(0, m_lookup->findData(picked.fieldByName(QStringLiteral("id")).asInteger())));
}

// The counterpart of loadEditor: what the visible editor holds, as the variant to be stored. An
// empty QVariant means no value and clears the column.
QVariant TfrmAddInfoEdit::editorValue() const
{
    const DataSet* row = MainDataSet();
    switch (row ? row->fieldByName(QStringLiteral("FieldDataType")).asInteger() : 0) {
    case 1: return m_string->text();
    case 2: return m_int->value();
    case 3: return m_float->value();
    // The lowest date stands for "no date" and gives an empty value; any other day is stored with
    // the time at its start.
    case 4: return m_date->date() == kNoDate ? QVariant() : QVariant(m_date->date().startOfDay());
    case 5:
    case 6: return m_lookup->currentData();
    default: return QVariant();
    }
}

// The base decides first, and nothing follows unless it ended in mrOk. Type, right and duplicate
// use are then checked in turn, and each failure takes the OK back with mrNone. The value columns
// are written after the last check, so a refused OK leaves them as they were.
void TfrmAddInfoEdit::btnOKClick()
{
    TfrmEditTemplate::btnOKClick();
    DataSet* row = MainDataSet();
    if (ModalResult() != ModalResult::mrOk || !row || !row->isEditing())
        return;
    const Field& type = row->fieldByName(QStringLiteral("InfoType_id"));
    if (type.isNull()) {
        // The label's text is reused as the field name in the message, without its colon.
        warn(FormatPercentS(TranslateText(QStringLiteral("msgNeedToSetDataForField")),
                            {TranslateText(QStringLiteral("eParamType:")).remove(u':')}));
        SetModalResult(ModalResult::mrNone);
        return;
    }
    // the right may have changed since the list was filled
    const std::optional<AddInfoField> f = m_frame->Store().typeField(static_cast<int>(type.asInteger()));
    if (!f || !f->canWrite()) {
        warn(TranslateText(QStringLiteral("msgCantWriteAttribute"), f ? f->name : type.asString()));
        SetModalResult(ModalResult::mrNone);
        return;
    }
    // one value per type and record
    const qint64 rowId = row->state() == DataSet::State::Edit ? row->fieldByName(QStringLiteral("id")).asInteger() : 0;
    if (m_frame->Store().typeUsed(f->typeId, m_frame->SubjId(), rowId)) {
        warn(FormatPercentS(TranslateText(QStringLiteral("msgAddInfoTypeUsed")), {f->name}));
        SetModalResult(ModalResult::mrNone);
        return;
    }
    // the value into the type's column, the other value columns cleared
    const QVariant value = editorValue();
    const QString column = AddInfoFieldStore::valueColumn(f->fieldDataType);
    // Exactly the columns that fit the type keep a value. For a date, DateValue gets it and the
    // other four are cleared, which also removes what was left from a type chosen earlier. For
    // type 5 the picked id goes into IntValue too, besides the type's own column.
    for (const char* c : {"StringValue", "IntValue", "FloatValue", "DateValue", "DictValue_id"}) {
        Field& field = row->fieldByName(QLatin1String(c));
        const bool holds = column == QLatin1String(c) || (f->fieldDataType == 5 && QLatin1String(c) == u"IntValue");
        if (!holds || !value.isValid() || value.isNull())
            field.clear();
        else
            field.setValue(value);
    }
    // The text comes from a joined table and is not saved. It is set here because ValueText shows
    // it for type 5, so the list has the new name before it is read again.
    if (f->fieldDataType == 5) {
        if (value.isValid() && !value.isNull())
            row->fieldByName(QStringLiteral("DictionaryValue")).setAsString(m_lookup->currentText());
        else
            row->fieldByName(QStringLiteral("DictionaryValue")).clear();
    }
}

} // namespace vcrm
