/*
 * Provides the lookup dictionaries: a grid window described by column flags, a picker for
 * companies, contacts and user groups, an edit dialog described by a field list, and a bank dialog
 * built on that. The registrations at the end turn a table of definitions into entries whose
 * functions create windows and dialogs only on request, finding their data sets at that moment. In
 * a dialog the editors are bound to dsMainEdit; a changed lookup field comes back through
 * fieldChanged and updates the name stored beside it. The pickers share two Add commands, which
 * sections supply through static setters.
 */
#include "framework/dictionaries/LookupDictionaries.h"

#include "controls/TWebStyleButton.h"
#include "core/CommandGuard.h"
#include "core/DataChain.h"
#include "forms/GridRoutines.h"
#include "core/TdmAdmin.h"
#include "core/TdmMain.h"
#include "core/TdmAddInfo.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/bindings/LineEditBinding.h"
#include "platform/data/bindings/LookupComboBoxBinding.h"
#include "platform/data/bindings/PlainTextEditBinding.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/FieldCaption.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Colors.h"
#include "platform/widgets/RefillingComboBox.h"

#include <QComboBox>
#include <QHash>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>

namespace vcrm {

namespace {

// Created on first use and shared by the company pickers; it stays empty until SetCompanyAdd is
// called, and an empty command means no New button.
TdictSectionPicker::SectionAdd& companyAdd()
{
    static TdictSectionPicker::SectionAdd add;
    return add;
}

TdictSectionPicker::SectionAdd& contactAdd()
{
    static TdictSectionPicker::SectionAdd add;
    return add;
}

// The caption of a column: the editors' label or a plainer name where one is
// known, otherwise the grid's caption of the field (never its raw name).
QString columnCaption(const QString& field)
{
    // Holds untranslated texts, built once; the translation is done at each call. The keys are
    // matched with case, so a differently spelled field falls through to FieldCaption.
    static const QHash<QString, QString> captions = {
        {QStringLiteral("CountryName"), QStringLiteral("Country")},
        {QStringLiteral("CityName"), QStringLiteral("City")},
        {QStringLiteral("CompanyType"), QStringLiteral("Company type")},
        {QStringLiteral("CompanyName"), QStringLiteral("Company")},
        {QStringLiteral("DepartmentName"), QStringLiteral("Department")},
        {QStringLiteral("EMailAddress1"), QStringLiteral("E-mail 1")},
        {QStringLiteral("EMailAddress2"), QStringLiteral("E-mail 2")},
        {QStringLiteral("isWorker"), QStringLiteral("Employee")},
        {QStringLiteral("AccessRights"), QStringLiteral("Access")},
        {QStringLiteral("PostCode"), QStringLiteral("Post code")},
        // the editors' labels, without their colon
        {QStringLiteral("Name"), QStringLiteral("Name:")},
        {QStringLiteral("Description"), QStringLiteral("Description:")},
        {QStringLiteral("Code"), QStringLiteral("Code:")},
        {QStringLiteral("Address"), QStringLiteral("Address:")},
    };
    const auto known = captions.constFind(field);
    QString caption = known != captions.cend() ? TranslateText(*known) : FieldCaption(field);
    // The labels are translated with their colon, the same text the editors use, and lose it
    // afterwards: "Name:" becomes "Name". A colon at the end of a FieldCaption result is cut as
    // well.
    if (caption.endsWith(u':'))
        caption.chop(1);
    return caption;
}

QString formNameOf(const QString& className)
{
    return className.mid(1); // TdictCountry -> dictCountry, TfrmCountryEdit -> frmCountryEdit
}

} // namespace

// --- the window ----------------------------------------------------------------

TdictLookup::TdictLookup(const QString& ClassName, const QString& Caption, const QList<TLookupColumn>& Columns,
                         DataSet* Data, bool GroupPanel, QWidget* parent)
    : TdictTemplate(parent)
    , m_className(ClassName)
{
    // Turns each column's flags into a GridColumn, in the order given, and attaches the data set
    // last. Data may be null when the data module does not exist; the window then has columns but
    // no rows.
    setObjectName(formNameOf(ClassName));
    SetTitle(TranslateText(Caption));
    std::vector<GridColumn> columns;
    int groupLevel = 0;
    int sortIndex = 0;
    for (const TLookupColumn& c : Columns) {
        GridColumn column;
        column.fieldName = c.field;
        column.caption = columnCaption(c.field);
        // A grouped column is not shown as a column of its own as well, because its values already
        // head the groups.
        column.visible = !(c.flags & (TLookupColumn::Hidden | TLookupColumn::GroupAscending
                                      | TLookupColumn::GroupDescending));
        column.customizable = !(c.flags & TLookupColumn::Fixed);
        if (c.flags & (TLookupColumn::Check | TLookupColumn::CheckText)) {
            column.kind = ColumnKind::Check;
            column.checkShowsText = c.flags & TLookupColumn::CheckText;
        }
        // Tested after the check flags, so Memo wins when a column carries both.
        if (c.flags & TLookupColumn::Memo)
            column.kind = ColumnKind::Text;
        // The tag is the only trace of the flag left in the grid; grdDataCustomDrawCell looks for
        // the value 1.
        if (c.flags & TLookupColumn::ColorCell)
            column.tag = 1;
        // Grouped and sorted columns draw from one sortIndex counter, while groupLevel counts
        // groups alone. With a column grouped ascending followed by one sorted ascending, the
        // first gets sortIndex 0 and groupIndex 0, the second sortIndex 1 and no group. The
        // position in Columns therefore decides which sort comes first.
        if (c.flags & (TLookupColumn::SortAscending | TLookupColumn::GroupAscending)) {
            column.sortOrder = GridSortOrder::Ascending;
            column.sortIndex = sortIndex++;
        }
        if (c.flags & (TLookupColumn::SortDescending | TLookupColumn::GroupDescending)) {
            column.sortOrder = GridSortOrder::Descending;
            column.sortIndex = sortIndex++;
        }
        if (c.flags & (TLookupColumn::GroupAscending | TLookupColumn::GroupDescending))
            column.groupIndex = groupLevel++;
        columns.push_back(column);
    }
    grdData()->setColumns(std::move(columns));
    grdData()->setGroupPanelVisible(GroupPanel);
    SetMainDataSet(Data);
}

// Paints the cells of ColorCell columns in the colour their value stands for, after the base class
// has applied its own style.
void TdictLookup::grdDataCustomDrawCell(GridCellStyle& cell)
{
    TdictTemplate::grdDataCustomDrawCell(cell);
    DataGrid* grid = grdData();
    // The column index is checked before it is used, since a cell may belong to no column; group
    // and other non-data rows are left to the base class.
    if (cell.rowKind != GridRowKind::Data || cell.column < 0 || cell.column >= grid->columnCount()
        || grid->column(cell.column).tag != 1)
        return;
    const QVariant value = grid->valueAt(cell.sourceRow, grid->column(cell.column).fieldName);
    // The number itself is never shown, not even for a null value, which leaves the cell empty on
    // its usual background.
    cell.text.clear();
    if (value.isValid() && !value.isNull())
        cell.background = colorFromWin(WinColor(value.toLongLong()));
}

// The flag is set before UpdateButtons runs, because that method tests it to disable the four
// commands. Nothing here shows them again, so the window stays pick-only for its life.
void TdictLookup::SetPickOnly()
{
    m_pickOnly = true;
    for (QWidget* button : {btnNew(), btnEdit(), btnCopy(), btnDelete()})
        button->hide();
    UpdateButtons();
}

// The base class goes first, as it may enable the commands according to the data; a pick-only
// window then switches them off again on every update.
void TdictLookup::UpdateButtons()
{
    TdictTemplate::UpdateButtons();
    if (!m_pickOnly)
        return;
    for (QWidget* button : {btnNew(), btnEdit(), btnCopy(), btnDelete()})
        button->setEnabled(false);
}

// --- the section pickers --------------------------------------------------------

TdictSectionPicker::TdictSectionPicker(const QString& ClassName, const QString& Caption,
                                       const QList<TLookupColumn>& Columns, DataSet* Data, QWidget* parent)
    : TdictLookup(ClassName, Caption, Columns, Data, false, parent)
{
    // rows are changed in their section, never here
    btnEdit()->hide();
    btnCopy()->hide();
    btnDelete()->hide();
    // A long list read a page at a time (a lookup of a large table) is shown
    // in the grid's simple mode: its sort is the server's, so no row is read
    // to sort it; the columns' sort stays the list's order.
    auto* client = qobject_cast<ClientDataSet*>(Data);
    // A null Data, or one that is not a ClientDataSet, gives a null query here and leaves the grid
    // in its normal mode.
    SqlQuery* query = client ? client->provider() : nullptr;
    // Simple mode is chosen only when the provider loads in parts and the grid has a key field.
    if (query && query->isPartialLoad() && !grdData()->keyField().isEmpty()) {
        // The columns are copied before the mode changes and set again afterwards, so those in
        // force are the ones the base constructor built, with their captions and sort.
        std::vector<GridColumn> columns;
        for (int c = 0; c < grdData()->columnCount(); ++c)
            columns.push_back(grdData()->column(c));
        grdData()->setSimpleMode(true, query->pageRows());
        grdData()->setColumns(std::move(columns));
    }
}

// Replaces the command for all company pickers; an empty function withdraws it. A picker already
// open shows the change at its next UpdateButtons.
void TdictSectionPicker::SetCompanyAdd(SectionAdd add)
{
    companyAdd() = std::move(add);
}

void TdictSectionPicker::SetContactAdd(SectionAdd add)
{
    contactAdd() = std::move(add);
}

// Runs the section's own Add command and moves the picker to the record it returns. The command
// gives back the new id; zero or less means nothing was added, and the current row is kept.
void TdictSectionPicker::btnNewClick()
{
    const SectionAdd& add = Contacts ? contactAdd() : companyAdd();
    if (!add)
        return;
    const qint64 id = add();
    // the new record becomes the current row of the picker, when one was added
    if (id > 0 && dmMain) {
        // The lists are read again first, because locate can find the new row only once it has
        // been loaded.
        dmMain->RefreshLookups();
        if (DataSet* data = MainDataSet(); data && data->isActive())
            data->locate(QStringLiteral("id"), id);
    }
    UpdateButtons();
}

// Shows New only while a section offers an Add command, and keeps the other three commands off. It
// calls TdictTemplate directly, passing over the pick-only handling of TdictLookup.
void TdictSectionPicker::UpdateButtons()
{
    TdictTemplate::UpdateButtons();
    // adding goes through the section (which checks its own rights); until a
    // section offers its Add command there is none here
    const SectionAdd& add = UsersAndGroups ? SectionAdd() : Contacts ? contactAdd() : companyAdd();
    btnNew()->setVisible(bool(add));
    // Visible but disabled while the list is closed, since the new row could not be located in it.
    btnNew()->setEnabled(bool(add) && MainDataSet() && MainDataSet()->isActive());
    btnEdit()->setEnabled(false);
    btnCopy()->setEnabled(false);
    btnDelete()->setEnabled(false);
}

// Colours rows by the kind of record, using fields that may be hidden in the grid. It starts from
// the TdictTemplate style, so the ColorCell painting of TdictLookup does not apply in pickers.
void TdictSectionPicker::grdDataCustomDrawCell(GridCellStyle& cell)
{
    TdictTemplate::grdDataCustomDrawCell(cell);
    // A negative source row has no record behind it to read values from.
    if (cell.sourceRow < 0)
        return;
    if (UsersAndGroups) {
        // private groups bold, users navy
        if (grdData()->valueAt(cell.sourceRow, QStringLiteral("ImageIndex")).toInt() == 1)
            cell.font.setBold(true);
        if (grdData()->valueAt(cell.sourceRow, QStringLiteral("isUser")).toString() == QLatin1String("1"))
            cell.textColor = QColor(0, 0, 128);
        return;
    }
    if (!Contacts)
        return;
    // employees in navy, contacts the user may not read in grey
    if (grdData()->valueAt(cell.sourceRow, QStringLiteral("isWorker")).toInt() == 1)
        cell.textColor = QColor(0, 0, 128);
    // Compared as text, so a missing value, which would turn into the number 0, is not taken for
    // "no access". This test comes after the employee colour and overrides it: an employee with
    // AccessRights 0 is grey, not navy.
    if (grdData()->valueAt(cell.sourceRow, QStringLiteral("AccessRights")).toString() == QLatin1String("0"))
        cell.textColor = QColor(128, 128, 128);
}

// --- the edit dialogs -----------------------------------------------------------

TfrmLookupEdit::TfrmLookupEdit(const QString& FormName, const QList<TLookupEditField>& Fields, DataSet* Data,
                               QWidget* parent)
    : TfrmEditTemplate(parent)
    , m_fields(Fields)
{
    // The data set is attached before the editors are built, so their bindings find it in place.
    setObjectName(FormName);
    dsMainEdit()->setDataSet(Data);
    // An empty list leaves the building to a derived constructor, which fills m_fields and calls
    // BuildEditors itself, as TfrmBankEdit does.
    if (!m_fields.isEmpty())
        BuildEditors();
}

// Lays out one row per field: label, editor and, for some lookups, a "..." button. Call it once
// only, after m_fields is final: it installs the panel's layout and fills m_editors, whose
// positions must go on matching those of m_fields.
void TfrmLookupEdit::BuildEditors()
{
    auto* layout = new QGridLayout(pnlControls());
    layout->setColumnMinimumWidth(1, 260);
    int row = 0;
    for (const TLookupEditField& f : m_fields) {
        auto* label = new QLabel(TranslateText(f.label), pnlControls());
        label->setObjectName(QStringLiteral("lbl") + f.field);
        QWidget* editor = nullptr;
        switch (f.kind) {
        case TLookupEditField::Line: {
            auto* edit = new QLineEdit(pnlControls());
            new LineEditBinding(edit, dsMainEdit(), f.field);
            editor = edit;
            break;
        }
        case TLookupEditField::Memo: {
            auto* memo = new QPlainTextEdit(pnlControls());
            memo->setFixedHeight(80);
            new PlainTextEditBinding(memo, dsMainEdit(), f.field);
            editor = memo;
            break;
        }
        case TLookupEditField::Lookup: {
            auto* combo = new RefillingComboBox(pnlControls());
            auto* binding = new LookupComboBoxBinding(combo, dsMainEdit(), f.field, f.list, QStringLiteral("id"),
                                                      QStringLiteral("Name"));
            // Remembered so that the item lists can be filled again on showing the dialog and
            // after a pick.
            m_lookups.append(binding);
            // A pickCode of 0 means the lookup has no dictionary to open and gets no button.
            if (f.pickCode) {
                auto* pick = new TWebStyleButton(pnlControls());
                pick->setObjectName(QStringLiteral("btn") + f.field.chopped(3)); // btnCountry beside edtCountry
                pick->setCaption(QStringLiteral("..."));
                pick->setFixedSize(21, 21);
                // The field name is copied into the handler, because f refers to the loop's
                // element and is gone when the button is clicked.
                connect(pick, &QAbstractButton::clicked, this,
                        [this, name = f.field] { runCommand(this, [&] { PickLookup(name); }); });
                layout->addWidget(pick, row, 2);
            }
            editor = combo;
            break;
        }
        }
        // Lookup fields lose their last three characters, the "_id": Country_id gives edtCountry,
        // while a plain field such as PostCode gives edtPostCode. A lookup field with another
        // ending would be cut in the wrong place.
        editor->setObjectName((f.kind == TLookupEditField::Lookup ? QStringLiteral("edt") + f.field.chopped(3)
                                                                  : QStringLiteral("edt") + f.field));
        label->setBuddy(editor);
        layout->addWidget(label, row, 0,
                          Qt::AlignLeft | (f.kind == TLookupEditField::Memo ? Qt::AlignTop : Qt::AlignVCenter));
        layout->addWidget(editor, row, 1);
        // Appended for each kind of field, in step with m_fields, since Editor finds a widget by
        // the field's position.
        m_editors.append(editor);
        ++row;
    }
    // The empty row after the last one takes up spare height, so the editors stay together at the
    // top.
    layout->setRowStretch(row, 1);
    // a lookup's value changed, chosen in its list or picked with "...": its
    // name mirror and anything depending on it follow
    connect(dsMainEdit(), &DataSource::fieldChanged, this, [this](int index) {
        // An index outside the fields names no single field, so nothing follows from it.
        const DataSet* data = MainDataSet();
        if (!data || index < 0 || index >= data->fieldCount())
            return;
        const QString name = data->field(index).fieldName();
        // Only lookup fields react. If writing the name mirror reports a change in turn, that
        // field is not a lookup here, so the handling does not go round in a circle.
        for (const TLookupEditField& f : std::as_const(m_fields))
            if (f.kind == TLookupEditField::Lookup && f.field.compare(name, Qt::CaseInsensitive) == 0)
                runCommand(this, [&] { LookupChanged(f); });
    });
}

// Finds an editor by its field, ignoring case, through the shared position in m_fields and
// m_editors. Returns null for a field the dialog does not have, which the caller must check.
QWidget* TfrmLookupEdit::Editor(const QString& FieldName) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].field.compare(FieldName, Qt::CaseInsensitive) == 0)
            return m_editors[i];
    return nullptr;
}

// The items are loaded again at each showing, so rows added to the lists since the dialog was
// built can be chosen.
void TfrmLookupEdit::FormShow()
{
    TfrmEditTemplate::FormShow();
    for (LookupComboBoxBinding* binding : m_lookups)
        binding->reloadItems();
}

// Opens the dictionary behind a lookup's "..." button, handing it the record's data set with the
// id field and the name field. Fields with another name or without a pickCode are passed over.
void TfrmLookupEdit::PickLookup(const QString& FieldName)
{
    for (const TLookupEditField& f : m_fields) {
        if (f.field.compare(FieldName, Qt::CaseInsensitive) != 0 || !f.pickCode)
            continue;
        ShowDictionary(f.pickCode, MainDataSet(), f.field, f.nameField, true, false, true, 0);
        // the picked window may have added rows to the list
        for (LookupComboBoxBinding* binding : m_lookups)
            binding->reloadItems();
    }
}

// Copies the Name of the chosen row into the record's own name field, so that it agrees with the
// id. With Country_id 7, CountryName receives the Name found in the country list under id 7. A
// lookup without a nameField has nothing to copy.
void TfrmLookupEdit::LookupChanged(const TLookupEditField& Lookup)
{
    DataSet* data = MainDataSet();
    // Outside editing the record must not be written to, for instance when a change is reported
    // while only browsing.
    if (Lookup.nameField.isEmpty() || !data || !data->isEditing())
        return;
    Field* name = data->findField(Lookup.nameField);
    const Field* id = data->findField(Lookup.field);
    // With the list missing or closed the name cannot be found, so the stored one is left alone
    // instead of being blanked.
    if (!name || !id || !Lookup.list || !Lookup.list->isActive())
        return;
    // A null id is a cleared choice and empties the name too.
    const QString text = id->isNull() ? QString()
                                      : Lookup.list->lookup(QStringLiteral("id"), id->value(), QStringLiteral("Name")).toString();
    // Writing only a different text avoids marking the record as changed for nothing.
    if (name->asString() != text)
        name->setAsString(text);
}

// --- the bank dialog -------------------------------------------------------------

TfrmBankEdit::TfrmBankEdit(DataSet* Data, QWidget* parent)
    : TfrmLookupEdit(QStringLiteral("frmBankEdit"), {}, Data, parent)
{
    // a city list of the dialog's own, narrowed to the chosen country
    const DataChain chain = MakeDataChain(this, QStringLiteral("BankCity"),
                                          QStringLiteral("SELECT id, Name, Country_id FROM cm_City ORDER BY Name"),
                                          false);
    m_cities = chain.cd;
    // Filled only now because the base constructor ran with no fields and the City row needs
    // m_cities. The codes 3 and 6 open the country and city dictionaries registered below. Country
    // comes from the shared list of dmMain and is null without that module; the filter set on
    // m_cities never touches the shared lists.
    m_fields = {
        {QStringLiteral("Name"), QStringLiteral("Name:"), TLookupEditField::Line, nullptr, 0, {}},
        {QStringLiteral("Code"), QStringLiteral("Code:"), TLookupEditField::Line, nullptr, 0, {}},
        {QStringLiteral("Country_id"), QStringLiteral("Country:"), TLookupEditField::Lookup,
         dmMain ? dmMain->Chain(QStringLiteral("Country")).cd : nullptr, 3, QStringLiteral("CountryName")},
        {QStringLiteral("City_id"), QStringLiteral("City:"), TLookupEditField::Lookup, m_cities, 6,
         QStringLiteral("CityName")},
        {QStringLiteral("PostCode"), QStringLiteral("Post code:"), TLookupEditField::Line, nullptr, 0, {}},
        {QStringLiteral("Address"), QStringLiteral("Address:"), TLookupEditField::Line, nullptr, 0, {}},
    };
    // The base constructor skipped this step for its empty field list, so this is the single call
    // that builds the dialog.
    BuildEditors();
}

TfrmBankEdit::~TfrmBankEdit() = default;

// Order matters: the cities are read again, then narrowed to the record's country, and only then
// does the base class fill the boxes from the result.
void TfrmBankEdit::FormShow()
{
    // An open data set has to be closed first for open to read its rows anew.
    if (m_cities->isActive())
        m_cities->close();
    m_cities->open(); // cities added since the last show are offered too
    filterCities();
    TfrmLookupEdit::FormShow();
}

// After the name has been copied, a new country narrows the city list, and the boxes fed by it are
// filled again; other lookups keep their items.
void TfrmBankEdit::LookupChanged(const TLookupEditField& Field)
{
    TfrmLookupEdit::LookupChanged(Field);
    // An exact comparison is enough, because the argument is the dialog's own field definition and
    // not the spelling used by the data set.
    if (Field.field == QLatin1String("Country_id")) {
        filterCities();
        for (LookupComboBoxBinding* binding : m_lookups)
            if (binding->lookupDataSet() == m_cities)
                binding->reloadItems();
    }
}

// Limits the city list to the record's country. With no open record, no such field or no country
// chosen, all cities are offered.
void TfrmBankEdit::filterCities()
{
    const DataSet* data = MainDataSet();
    const Field* country = data && data->isActive() ? data->findField(QStringLiteral("Country_id")) : nullptr;
    if (country && !country->isNull()) {
        // The id passes through a whole number, so the expression holds digits only, such as
        // "Country_id = 7".
        m_cities->setFilter(QStringLiteral("Country_id = ") + QString::number(country->value().toLongLong()));
        m_cities->setFiltered(true);
    } else {
        // The old filter text stays set but has no effect until a country is chosen and the text
        // replaced.
        m_cities->setFiltered(false);
    }
}

// --- the registrations ------------------------------------------------------------

namespace {

using C = TLookupColumn;

// One row of the registration table. The texts are literals; the registration loop copies what the
// later functions need, as the table itself is gone by then.
struct LookupDef
{
    int code;
    const char* className;
    const char* caption;
    const char* chain;       // list of dmMain, or "AddInfo:" + list of dmAddInfo
    QList<TLookupColumn> columns;
    bool groupPanel;
    const char* keys;
    const char* editClass;   // nullptr: none
    QList<TLookupEditField> fields;
};

// Resolves a list name to its data set at the moment of the call. Returns null while the module is
// missing, and for an AddInfo name other than LoyaltyType.
ClientDataSet* chainData(const QString& chain)
{
    if (chain.startsWith(QLatin1String("AddInfo:"))) {
        if (!dmAddInfo)
            return nullptr;
        // Eight characters are the length of the prefix, so "AddInfo:LoyaltyType" leaves
        // "LoyaltyType".
        const QString name = chain.mid(8);
        if (name == QLatin1String("LoyaltyType"))
            return dmAddInfo->LoyaltyType().cd;
        return nullptr;
    }
    return dmMain ? dmMain->Chain(chain).cd : nullptr;
}

// A text field has no list, no dictionary to open and no name mirror, hence the null, 0 and empty
// values.
TLookupEditField line(const char* field, const char* label)
{
    return {QLatin1String(field), QLatin1String(label), TLookupEditField::Line, nullptr, 0, {}};
}

TLookupEditField memo(const char* field, const char* label)
{
    return {QLatin1String(field), QLatin1String(label), TLookupEditField::Memo, nullptr, 0, {}};
}

QList<TLookupEditField> nameAndDescription()
{
    return {line("Name", "Name:"), memo("Description", "Description:")};
}

// Lets the table write its columns as short pairs of field and flags; they are copied, since the
// braced list lives only for the call.
QList<TLookupColumn> cols(std::initializer_list<std::pair<const char*, unsigned>> list)
{
    QList<TLookupColumn> out;
    for (const auto& [field, flags] : list)
        out.append({QLatin1String(field), flags});
    return out;
}

// For key columns: in the grid's data, but neither shown nor open to the user's customizing.
constexpr unsigned kId = C::Hidden | C::Fixed;

// A request step: the window's dataset is opened when it is not, after the
// lookup it follows was refreshed (when its source changed).
std::function<void(TdictTemplate&)> refreshThenOpen(std::function<void()> refresh)
{
    // The function is moved into the returned step, which is kept in the entry and runs at each
    // request; an empty one means there is nothing to refresh.
    return [refresh = std::move(refresh)](TdictTemplate& window) {
        if (refresh)
            refresh();
        // A window made without its data module has no data set, and one that is already open is
        // not opened again.
        if (DataSet* data = window.MainDataSet(); data && !data->isActive())
            data->open();
    };
}

// Looks at dmMain when it runs, so it can be registered before the module exists.
void refreshMainLookups()
{
    if (dmMain)
        dmMain->RefreshLookups();
}

} // namespace

// Fills the dispatcher with the dictionaries of this unit. The caller guards it with a flag, so it
// runs once.
void RegisterLookupDictionaries()
{
    // The number at the start of a row is the code the dictionary is requested by, and lookups
    // refer to it as their pickCode, so the two must change together. The fields of City and Bank
    // are empty because their dialogs are put together in CreateEditForm below.
    const QList<LookupDef> defs = {
        {2, "TdictIndustry", "Industries", "Industry", cols({{"Name", 0}, {"Description", C::Memo}}), false,
         "Industry", "TfrmIndustryEdit", nameAndDescription()},
        {3, "TdictCountry", "Countries", "Country", cols({{"id", kId}, {"Name", 0}, {"Description", C::Memo}}), false,
         "Country", "TfrmCountryEdit", nameAndDescription()},
        {4, "TdictRegion", "Regions", "Region", cols({{"Name", 0}, {"Description", C::Memo}}), false, "Region",
         "TfrmRegionEdit", nameAndDescription()},
        {5, "TdictPhoneType", "Phone types", "PhoneType", cols({{"id", kId}, {"Name", 0}}), false, "PhoneType",
         "TfrmPhoneTypeEdit", {line("Name", "Name:")}},
        {6, "TdictCity", "Cities", "City", cols({{"Name", 0}, {"CountryName", 0}, {"Description", C::Memo}}), true,
         "City", "TfrmCityEdit", {}},
        {7, "TdictDepartment", "Departments", "Department", cols({{"Name", 0}, {"Description", C::Memo}}), false,
         "Department", "TfrmDepartmentEdit", nameAndDescription()},
        {8, "TdictPosition", "Positions", "Position", cols({{"Name", 0}, {"Description", C::Memo}}), false,
         "Position", "TfrmPositionEdit", nameAndDescription()},
        {9, "TdictPersonType", "Contact types", "ContactType",
         cols({{"Name", 0}, {"Description", C::Memo}, {"id", kId}}), false, "ContactType", "TfrmPersonTypeEdit",
         nameAndDescription()},
        {10, "TdictSource", "Information sources", "Source",
         cols({{"id", kId}, {"Name", 0}, {"Description", C::Memo}}), false, "InfoSourceType", "TfrmSourceEdit",
         nameAndDescription()},
        {11, "TdictPersonDateType", "Contact dates", "ContactDateType",
         cols({{"Name", 0}, {"Description", C::Memo}}), false, "ContactDate", "TfrmPersonDateTypeEdit",
         nameAndDescription()},
        {30, "TdictCompanyType", "Company type", "CompanyType", cols({{"Name", 0}, {"Description", C::Memo}}), false,
         "CompanyType", "TfrmCompanyTypeEdit", nameAndDescription()},
        {31, "TdictBank", "Banks", "Bank",
         cols({{"id", kId}, {"Code", 0}, {"Name", 0}, {"PostCode", C::Hidden}, {"Address", C::Hidden},
               {"CityName", C::Hidden}, {"CountryName", C::Hidden}}),
         false, "Bank", "TfrmBankEdit", {}},
        {41, "TdictLoyaltyType", "Loyalty reason", "AddInfo:LoyaltyType",
         cols({{"id", kId}, {"Name", 0}, {"Description", C::Memo}}), false, "LoyaltyType", "TfrmLoyaltyTypeEdit",
         nameAndDescription()},
        {42, "TdictActivityType", "Activity types", "ActivityType",
         cols({{"id", kId}, {"Name", 0}, {"Description", C::Memo}}), false, "ActivityType", "TfrmActivityTypeEdit",
         nameAndDescription()},
        {63, "TdictAssRole", "AssociationRoles", "AssRole", cols({{"Name", 0}, {"Description", C::Memo}}), true,
         "AssRole", "TfrmAssRoleEdit", nameAndDescription()},
    };
    // Everything the two functions below need is first copied into locals, which they capture by
    // value; def and the table do not live long enough.
    for (const LookupDef& def : defs) {
        TDictionaryEntry entry;
        entry.ClassName = QLatin1String(def.className);
        entry.Keys = QLatin1String(def.keys);
        const QString chain = QLatin1String(def.chain);
        const QString className = entry.ClassName;
        const QString caption = QLatin1String(def.caption);
        const QList<TLookupColumn> columns = def.columns;
        const bool groupPanel = def.groupPanel;
        const int code = def.code;
        // The data set is looked up when the window is made, not at registration, when dmMain may
        // still be null.
        entry.CreateWindow = [=](QWidget* owner) {
            auto* window = new TdictLookup(className, caption, columns, chainData(chain), groupPanel, owner);
            if (code == 63) // the association roles keep their Russian title in every language
                window->lblTitle()->setText(QStringLiteral("  ") + TranslateText(QStringLiteral("Роли взаимосвязей")));
            return window;
        };
        const QString editClass = QLatin1String(def.editClass);
        const QList<TLookupEditField> fields = def.fields;
        entry.CreateEditForm = [=](QWidget* owner) -> TfrmEditTemplate* {
            // Codes 31 and 6 need more than a fixed field list: the bank dialog filters its
            // cities, and the city dialog has a country lookup.
            if (code == 31)
                return new TfrmBankEdit(chainData(chain), owner);
            if (code == 6) {
                // Built here because the country list is a pointer into dmMain; stored in the
                // table it would keep whatever it was at registration, possibly null.
                QList<TLookupEditField> cityFields = nameAndDescription();
                cityFields.append({QStringLiteral("Country_id"), QStringLiteral("Country:"), TLookupEditField::Lookup,
                                   chainData(QStringLiteral("Country")), 3, QStringLiteral("CountryName")});
                return new TfrmLookupEdit(formNameOf(editClass), cityFields, chainData(chain), owner);
            }
            return new TfrmLookupEdit(formNameOf(editClass), fields, chainData(chain), owner);
        };
        // With an empty refresh the step only opens a closed data set, so rows already loaded are
        // shown as they are.
        entry.BeforeRequest = refreshThenOpen({});
        RegisterDictionary(code, std::move(entry));
    }

    // the pickers of companies and contacts
    {
        TDictionaryEntry entry;
        entry.ClassName = QStringLiteral("TdictCompany");
        entry.Keys = QStringLiteral("Company");
        entry.CreateWindow = [](QWidget* owner) {
            return new TdictSectionPicker(
                QStringLiteral("TdictCompany"), QStringLiteral("Companies"),
                cols({{"id", kId}, {"Name", C::SortAscending}, {"CompanyType", 0}, {"CityName", 0}}),
                dmMain ? &dmMain->cdCompanyLookup() : nullptr, owner);
        };
        // The company list is refreshed before the window's data set is opened, the order
        // refreshThenOpen keeps.
        entry.BeforeRequest = refreshThenOpen(refreshMainLookups);
        RegisterDictionary(1, std::move(entry));
    }
    {
        TDictionaryEntry entry;
        entry.ClassName = QStringLiteral("TdictContact");
        entry.Keys = QStringLiteral("Contact");
        entry.CreateWindow = [](QWidget* owner) {
            auto* window = new TdictSectionPicker(
                QStringLiteral("TdictContact"), QStringLiteral("Contacts"),
                cols({{"id", kId}, {"Name", 0}, {"AccessRights", C::Hidden}, {"isWorker", C::CheckText},
                      {"CompanyName", C::Hidden}, {"DepartmentName", C::Hidden}, {"EMailAddress1", C::Hidden},
                      {"EMailAddress2", C::Hidden}}),
                dmMain ? &dmMain->cdContactLookup() : nullptr, owner);
            // Set after construction, so the constructor cannot depend on it. The flag selects the
            // contact Add command and the colouring of employees and unreadable contacts.
            window->Contacts = true;
            return window;
        };
        // Hung on AfterCaptions, where the other entries here use BeforeRequest.
        entry.AfterCaptions = refreshThenOpen(refreshMainLookups);
        RegisterDictionary(14, std::move(entry));
    }
    // users and groups, for the rights pages: the user's private groups drawn bold
    {
        TDictionaryEntry entry;
        entry.ClassName = QStringLiteral("TdictContactAndGroup");
        entry.CreateWindow = [](QWidget* owner) {
            QList<TLookupColumn> columns = cols({{"ID", kId}, {"ImageIndex", 0}, {"Name", 0}, {"isUser", C::Hidden}});
            auto* window = new TdictSectionPicker(QStringLiteral("TdictContactAndGroup"),
                                                  QStringLiteral("Contacts and groups"), columns,
                                                  dmAdmin ? &dmAdmin->qrAdmUserAndGroup() : nullptr, owner);
            window->btnNew()->hide();
            // Besides choosing the bold and navy drawing, the flag keeps New hidden: UpdateButtons
            // sets its visibility again each time, so the hide above would not last by itself.
            window->UsersAndGroups = true;
            // The grid's columns are changed as copies and set back at the end. Positions 1 and 2
            // below are ImageIndex and Name in the list above, so reordering that list would move
            // the picture to another column.
            std::vector<GridColumn> shown;
            for (int c = 0; c < window->grdData()->columnCount(); ++c)
                shown.push_back(window->grdData()->column(c));
            // the picture of a public group, a private group and a user
            GridColumn& image = shown[1];
            image.caption = QStringLiteral(" "); // a picture needs no header text
            // The stored number picks the icon: 0, 1 and 2 for public group, private group and
            // user. The 1 is the same value that grdDataCustomDrawCell draws in bold.
            image.kind = ColumnKind::ValueList;
            image.valueListShowsCaption = false;
            image.width = 24;
            image.fixedWidth = true;
            shown[2].width = 600; // auto width shares by proportion: the picture keeps a narrow share
            const QStyle* style = window->style();
            image.valueList = {{0, QString(), style->standardIcon(QStyle::SP_DirIcon)},
                               {1, QString(), style->standardIcon(QStyle::SP_DirClosedIcon)},
                               {2, QString(), style->standardIcon(QStyle::SP_FileIcon)}};
            // Moves the vector away, so image, which refers into it, must not be used after this
            // line.
            window->grdData()->setColumns(std::move(shown));
            return window;
        };
        // the workers and groups other users added or deleted since are
        // offered as stored now
        entry.BeforeRequest = refreshThenOpen([] {
            // Checked at each request, because the admin module may be created after this
            // registration or not at all.
            if (dmAdmin)
                dmAdmin->RereadUserLists();
        });
        RegisterDictionary(26, std::move(entry));
    }
}

} // namespace vcrm
