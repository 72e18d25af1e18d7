/*
 * Builds the window and the two edit dialogs of the system parameters and registers them as
 * dictionary 33. They all work on two datasets held by dmAddInfo, the parameters and their groups:
 * the registration binds these to the window once and opens them before a request if they are
 * closed. A parameter stores its value in the field that fits its FieldDataType, with booleans
 * sharing IntValue with integers. While the row is being edited, the dialog mirrors the editor of
 * that type as text into Value, the column the list shows.
 */
#include "framework/dictionaries/TdictSysInfo.h"

#include "core/CommandGuard.h"
#include "core/TdmAddInfo.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/bindings/ComboBoxBinding.h"
#include "platform/data/bindings/DateTimeEditBinding.h"
#include "platform/data/bindings/DoubleSpinBoxBinding.h"
#include "platform/data/bindings/LineEditBinding.h"
#include "platform/data/bindings/PlainTextEditBinding.h"
#include "platform/data/bindings/SpinBoxBinding.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QSpinBox>

#include <limits>

namespace vcrm {

namespace {

// Indexed by the type number minus one, so type 4 takes entry 3, "Date". The order must stay in
// step with the numbers stored in FieldDataType, and the two loops that read the array stop at 5.
const char* const kTypeCaptions[] = {"String", "Integer number", "Float number", "Date", "Boolean"};

} // namespace

// --- the window -----------------------------------------------------------------

TdictSysInfo::TdictSysInfo(QWidget* parent)
    : TdictTreeTemplate(parent)
{
    setObjectName(QStringLiteral("dictSysInfo"));
    SetTitle(TranslateText(QStringLiteral("System informations")));
    AdminOnlyWriting = true;
    // The order of the field names matters, because the columns are addressed by position further
    // down (0, 1 and 3).
    std::vector<GridColumn> columns;
    for (const char* field : {"id", "Group_id", "Code", "FieldDataType", "Value", "Description"}) {
        GridColumn column;
        column.fieldName = QLatin1String(field);
        // the dialog's labels name the columns too
        const QString label = QStringLiteral("e") + QLatin1String(field) + u':';
        // A label that comes back unchanged has no translation and the field name is used instead;
        // otherwise the last character, the colon, is cut off. "eCode:" returned as it is gives
        // "Code", and a translation "Kode:" gives "Kode".
        const QString caption = TranslateText(label);
        column.caption = caption == label ? QLatin1String(field) : caption.chopped(1);
        columns.push_back(column);
    }
    // Positions 0 and 1 are id and Group_id, which serve the code and not the reader.
    for (int i : {0, 1}) {
        columns[size_t(i)].visible = false;
        columns[size_t(i)].customizable = false;
    }
    columns[3].visible = false;
    // The column holds the type number; the value list turns 1 to 5 into the same words the
    // dialog's combo box offers.
    columns[3].kind = ColumnKind::ValueList;
    for (int type = 1; type <= 5; ++type)
        columns[3].valueList.push_back({type, TranslateText(QLatin1String(kTypeCaptions[type - 1])), {}});
    // The vector is moved into the grid here, so changes to single columns have to come before
    // this line.
    grdData()->setColumns(std::move(columns));
    grdData()->setPreviewField(QStringLiteral("Description"));
    grdData()->setGroupPanelVisible(false);
    // The base constructor has already worked out the read-only state, but before AdminOnlyWriting
    // was set above. Without this second call an ordinary user could keep the rights of a normal
    // dictionary.
    UpdateReadOnly();
}

void TdictSysInfo::OpenTree()
{
    // The flag is set after the base step, so true stands whatever that step leaves in it.
    TdictTreeTemplate::OpenTree();
    RootAcceptsItems = true;
}

void TdictSysInfo::FilterByGroup(qint64 GroupId, int IsRoot)
{
    DataSet* items = MainDataSet();
    if (!items)
        return;
    // The root stands for all groups: the filter is switched off and its text is left as it was,
    // which does no harm because a group sets a new text before switching it on again.
    if (IsRoot == 1) {
        items->setFiltered(false);
        return;
    }
    // Group 7 gives the filter " group_id = 7". The text is set first, so that switching the
    // filter on does not apply the previous group's condition.
    items->setFilter(QStringLiteral(" group_id = ") + QString::number(GroupId));
    items->setFiltered(true);
}

void TdictSysInfo::MoveItemToGroup(qint64 ItemId, qint64 GroupId)
{
    // the dropped parameter itself, whichever row is current
    if (!CheckCanWrite() || !dmAddInfo)
        return;
    // Both ids come from the caller, so the move does not depend on the position of the dataset.
    // The write check above has already told a read-only user why nothing moves.
    dmAddInfo->MoveSysInfoToGroup(ItemId, GroupId);
}

void TdictSysInfo::FormShow()
{
    // The datasets stay open between requests, and the registration opens them only when closed,
    // so the list is read again on each show to pick up changes made elsewhere.
    TdictTreeTemplate::FormShow();
    Refresh();
}

// --- the parameter dialog --------------------------------------------------------

TfrmSysInfoEdit::TfrmSysInfoEdit(QWidget* parent)
    : TfrmEditTemplate(parent)
{
    setObjectName(QStringLiteral("frmSysInfoEdit"));
    auto* layout = new QGridLayout(pnlControls());
    layout->setColumnMinimumWidth(1, 280);
    // Puts a caption and its editor into one row of the layout; the buddy link lets a shortcut in
    // the caption reach the editor.
    const auto label = [&](const char* text, int row, QWidget* editor) {
        auto* l = new QLabel(TranslateText(QLatin1String(text)), pnlControls());
        l->setBuddy(editor);
        layout->addWidget(l, row, 0, Qt::AlignLeft | Qt::AlignTop);
        layout->addWidget(editor, row, 1);
    };
    m_edtCode = new QLineEdit(pnlControls());
    m_edtCode->setObjectName(QStringLiteral("edtCode"));
    label("eCode:", 0, m_edtCode);
    m_edtDataType = new QComboBox(pnlControls());
    m_edtDataType->setObjectName(QStringLiteral("edtDataType"));
    // Each item carries its type number as data, and dataTypeChanged reads that number and not the
    // item's index: index 0 is type 1.
    for (int type = 1; type <= 5; ++type)
        m_edtDataType->addItem(TranslateText(QLatin1String(kTypeCaptions[type - 1])), type);
    label("eDataType:", 1, m_edtDataType);

    // the five value editors share one place; the row's type shows one
    auto* values = new QWidget(pnlControls());
    auto* valueLayout = new QGridLayout(values);
    valueLayout->setContentsMargins(0, 0, 0, 0);
    m_edtString = new QLineEdit(values);
    m_edtString->setObjectName(QStringLiteral("edtString"));
    m_edtInt = new QSpinBox(values);
    m_edtInt->setObjectName(QStringLiteral("edtInt"));
    // A spin box accepts only 0 to 99 unless told otherwise, and a stored value outside its range
    // would be clamped.
    m_edtInt->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    m_edtFloat = new QDoubleSpinBox(values);
    m_edtFloat->setObjectName(QStringLiteral("edtFloat"));
    // The same holds for the float editor, whose preset range ends at 99.99 with two decimals.
    m_edtFloat->setRange(-1e15, 1e15);
    m_edtFloat->setDecimals(6);
    m_edtDate = new QDateTimeEdit(values);
    m_edtDate->setObjectName(QStringLiteral("edtDate"));
    m_edtDate->setCalendarPopup(true);
    m_edtBoolValue = new QCheckBox(values);
    m_edtBoolValue->setObjectName(QStringLiteral("edtBoolValue"));
    // The third state stands for a value not decided yet, stored as -1 or null.
    m_edtBoolValue->setTristate(true);
    for (QWidget* editor : std::initializer_list<QWidget*>{m_edtString, m_edtInt, m_edtFloat, m_edtDate,
                                                           m_edtBoolValue})
        valueLayout->addWidget(editor, 0, 0);
    label("eValue:", 2, values);
    m_edtDescription = new QPlainTextEdit(pnlControls());
    m_edtDescription->setObjectName(QStringLiteral("edtDescription"));
    m_edtDescription->setFixedHeight(80);
    label("eDescription:", 3, m_edtDescription);
    layout->setRowStretch(4, 1);

    // The check box has no binding because of its third state; FormShow loads it and boolChanged
    // stores it. Value has none either, since writeValueText fills it.
    new LineEditBinding(m_edtCode, dsMainEdit(), QStringLiteral("Code"));
    new ComboBoxBinding(m_edtDataType, dsMainEdit(), QStringLiteral("FieldDataType"));
    new LineEditBinding(m_edtString, dsMainEdit(), QStringLiteral("StringValue"));
    new SpinBoxBinding(m_edtInt, dsMainEdit(), QStringLiteral("IntValue"));
    new DoubleSpinBoxBinding(m_edtFloat, dsMainEdit(), QStringLiteral("FloatValue"));
    new DateTimeEditBinding(m_edtDate, dsMainEdit(), QStringLiteral("DateValue"));
    new PlainTextEditBinding(m_edtDescription, dsMainEdit(), QStringLiteral("Description"));

    // Connected after the combo box was filled: the first item added makes itself current, which
    // would otherwise run dataTypeChanged in the middle of construction.
    connect(m_edtDataType, &QComboBox::currentIndexChanged, this,
            [this] { runCommand(this, [this] { dataTypeChanged(); }); });
    connect(m_edtString, &QLineEdit::textChanged, this, [this] { writeValueText(); });
    connect(m_edtInt, &QSpinBox::valueChanged, this, [this] { writeValueText(); });
    connect(m_edtFloat, &QDoubleSpinBox::valueChanged, this, [this] { writeValueText(); });
    connect(m_edtDate, &QDateTimeEdit::dateTimeChanged, this, [this] { writeValueText(); });
    connect(m_edtBoolValue, &QCheckBox::stateChanged, this, [this] { runCommand(this, [this] { boolChanged(); }); });
    if (dmAddInfo)
        dsMainEdit()->setDataSet(dmAddInfo->SysInfo().cd);
}

int TfrmSysInfoEdit::rowType() const
{
    // Gives 0 when there is no open dataset or no such field. No combo item has that number, so no
    // value editor is shown and Value is left alone.
    const DataSet* data = MainDataSet();
    const Field* type = data && data->isActive() ? data->findField(QStringLiteral("FieldDataType")) : nullptr;
    return type ? type->asInteger() : 0;
}

void TfrmSysInfoEdit::ShowValueEditor()
{
    const int type = rowType();
    // The type comes from the row and not from the combo box, so the row has to hold the new type
    // before this is called.
    m_edtString->setVisible(type == sitString);
    m_edtInt->setVisible(type == sitInteger);
    m_edtFloat->setVisible(type == sitFloat);
    m_edtDate->setVisible(type == sitDate);
    m_edtBoolValue->setVisible(type == sitBoolean);
}

void TfrmSysInfoEdit::FormShow()
{
    // While this is set, boolChanged ignores the check box, so loading its state below is not
    // taken for an input of the user and written back to the row.
    m_showing = true;
    TfrmEditTemplate::FormShow();
    // Covers a dialog that was created before dmAddInfo existed or that has been pointed at
    // another dataset since.
    if (dmAddInfo && MainDataSet() != dmAddInfo->SysInfo().cd)
        dsMainEdit()->setDataSet(dmAddInfo->SysInfo().cd);
    ShowValueEditor();
    // the check box has three states, which its binding does not know
    if (const DataSet* data = MainDataSet(); data && data->isActive()) {
        const Field& value = data->fieldByName(QStringLiteral("IntValue"));
        // Null and negative numbers show the third state, 1 shows checked, and 0 or a number such
        // as 2 shows unchecked.
        m_edtBoolValue->setCheckState(value.isNull() || value.asInteger() < 0 ? Qt::PartiallyChecked
                                      : value.asInteger() == 1           ? Qt::Checked
                                                                         : Qt::Unchecked);
    }
    m_showing = false;
    // Brings the text in line with the editor for the other types. A boolean is left out, because
    // a null value would otherwise gain the text "-1" just by opening the dialog.
    if (rowType() != sitBoolean)
        writeValueText();
}

void TfrmSysInfoEdit::writeValueText()
{
    DataSet* data = MainDataSet();
    // The editors also signal when a binding loads a row that is only being looked at; without
    // this check that would try to write into a row not in editing.
    if (!data || !data->isEditing())
        return;
    QString text;
    switch (rowType()) {
    case sitString: text = m_edtString->text(); break;
    case sitInteger: text = QString::number(m_edtInt->value()); break;
    case sitFloat: text = QString::number(m_edtFloat->value()); break;
    // Only the date part goes into the text, in the short form of the program's default locale.
    case sitDate: text = QLocale().toString(m_edtDate->date(), QLocale::ShortFormat); break;
    case sitBoolean:
        text = m_edtBoolValue->checkState() == Qt::Checked     ? QStringLiteral("1")
               : m_edtBoolValue->checkState() == Qt::Unchecked ? QStringLiteral("0")
                                                               : QStringLiteral("-1");
        break;
    default: return;
    }
    Field& value = data->fieldByName(QStringLiteral("Value"));
    // An equal text is not written again, so the field is not touched without need.
    if (value.asString() != text)
        value.setAsString(text);
}

void TfrmSysInfoEdit::boolChanged()
{
    DataSet* data = MainDataSet();
    // Storing is limited to a user's change on a boolean row in editing. The type matters because
    // IntValue also holds the number of an integer parameter.
    if (m_showing || !data || !data->isEditing() || rowType() != sitBoolean)
        return;
    const int stored = m_edtBoolValue->checkState() == Qt::Checked     ? 1
                       : m_edtBoolValue->checkState() == Qt::Unchecked ? 0
                                                                       : -1;
    // The bound field comes first and the display text after it, with the same mapping in both:
    // checked 1, unchecked 0, undecided -1.
    data->fieldByName(QStringLiteral("IntValue")).setAsInteger(stored);
    writeValueText();
}

void TfrmSysInfoEdit::dataTypeChanged()
{
    DataSet* data = MainDataSet();
    // The new type is put into the row here, because the two calls below read it from there. A
    // type equal to the stored one is not written, as when the combo box merely follows the row.
    if (data && data->isEditing()) {
        const QVariant type = m_edtDataType->currentData();
        if (type.isValid() && data->fieldByName(QStringLiteral("FieldDataType")).asInteger() != type.toInt())
            data->fieldByName(QStringLiteral("FieldDataType")).setAsInteger(type.toInt());
    }
    ShowValueEditor();
    // The text now comes from another editor: changing from string to integer with 0 in the number
    // box makes Value "0".
    writeValueText();
}

// --- the group dialog --------------------------------------------------------------

TfrmSysInfoGroupEdit::TfrmSysInfoGroupEdit(QWidget* parent)
    : TfrmEditTemplate(parent)
{
    setObjectName(QStringLiteral("frmSysInfoGroupEdit"));
    auto* layout = new QGridLayout(pnlControls());
    layout->setColumnMinimumWidth(1, 260);
    // Kept as locals, since no handler needs them later: the bindings carry their values, and
    // pnlControls owns them.
    auto* name = new QLineEdit(pnlControls());
    name->setObjectName(QStringLiteral("edtName"));
    auto* description = new QPlainTextEdit(pnlControls());
    description->setObjectName(QStringLiteral("edtDescription"));
    description->setFixedHeight(80);
    auto* nameLabel = new QLabel(TranslateText(QStringLiteral("eName:")), pnlControls());
    nameLabel->setBuddy(name);
    auto* descriptionLabel = new QLabel(TranslateText(QStringLiteral("eDescription:")), pnlControls());
    descriptionLabel->setBuddy(description);
    layout->addWidget(nameLabel, 0, 0);
    layout->addWidget(name, 0, 1);
    layout->addWidget(descriptionLabel, 1, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(description, 1, 1);
    layout->setRowStretch(2, 1);
    new LineEditBinding(name, dsMainEdit(), QStringLiteral("Name"));
    new PlainTextEditBinding(description, dsMainEdit(), QStringLiteral("Description"));
    if (dmAddInfo)
        dsMainEdit()->setDataSet(dmAddInfo->SysInfoGroup().cd);
}

// --- the registration ----------------------------------------------------------------

void RegisterSysInfoDictionary()
{
    TDictionaryEntry entry;
    entry.ClassName = QStringLiteral("TdictSysInfo");
    entry.Keys = QStringLiteral("Param");
    entry.AdminOnlyWriting = true;
    entry.CreateWindow = [](QWidget* owner) { return new TdictSysInfo(owner); };
    entry.CreateEditForm = [](QWidget* owner) { return new TfrmSysInfoEdit(owner); };
    entry.Created = [](TdictTemplate& window) {
        // The cast holds because CreateWindow of this same entry makes nothing but a TdictSysInfo.
        auto& tree = static_cast<TdictSysInfo&>(window);
        if (!dmAddInfo)
            return;
        tree.SetMainDataSet(dmAddInfo->SysInfo().cd);
        tree.SetTreeDataSet(dmAddInfo->SysInfoGroup().cd);
        tree.GroupsTable = QStringLiteral("cm_SysInfoGroup");
        tree.ItemsTable = QStringLiteral("cm_SysInfo");
        // the group dialog belongs to the window; created with it, kept with it
        tree.GroupEditForm = new TfrmSysInfoGroupEdit(&tree);
        tree.AddGroupCaption = TranslateText(QStringLiteral("msgAddGroup"));
        tree.EditGroupCaption = TranslateText(QStringLiteral("msgEditGroup"));
        tree.DeleteGroupText = TranslateText(QStringLiteral("msgDelGroup"));
        // The tree is opened last, when its datasets, table names, group dialog and captions are
        // in place.
        tree.OpenTree();
    };
    entry.BeforeRequest = [](TdictTemplate&) {
        if (!dmAddInfo)
            return;
        // A dataset that is already open is left as it is here; the window's show step reads the
        // list again.
        for (ClientDataSet* data : {dmAddInfo->SysInfo().cd, dmAddInfo->SysInfoGroup().cd})
            if (!data->isActive())
                data->open();
    };
    RegisterDictionary(33, std::move(entry));
}

} // namespace vcrm
