/*
 * Builds the edit form for additional-information types and registers it together with its list
 * window under number 32. The base form supplies the code, name and user dictionary editors; the
 * constructor adds the rest beneath them, each bound to a field of the same edited record. The
 * chosen data type drives the form twice: UpdateDictionaryControls enables the dictionary editor
 * that fits it, and btnOKClick checks and clears the record's dictionary fields by that type
 * before the base class goes on.
 */
#include "framework/addinfo/AddInfoTypeDictionary.h"

#include "core/DataChain.h"
#include "core/MessageDlg.h"
#include "core/Sections.h"
#include "core/SystemDictionaries.h"
#include "core/TdmAddInfo.h"
#include "framework/addinfo/TdictAddInfoType.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/bindings/CheckBoxBinding.h"
#include "platform/data/bindings/ComboBoxBinding.h"
#include "platform/data/bindings/SpinBoxBinding.h"
#include "platform/i18n/TranslateText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>

namespace vcrm {

namespace {

// Null while dmAddInfo does not exist, so the data sets are looked up at the moment a window or
// form is created, not at registration.
DataSet* types() { return dmAddInfo ? dmAddInfo->AddInfoType().cd : nullptr; }
DataSet* customDictionaries() { return dmAddInfo ? dmAddInfo->CustomDictionary().cd : nullptr; }

const char* const kDataTypes[] = {"String", "Integer number", "Float number", "Date", "Lookup", "System lookup"};

} // namespace

// Codes count from 1 and the array from 0, so 5 gives "Lookup"; a code outside 1 to 6 gives an
// empty key instead of reading past the array.
QString AddInfoDataTypeKey(int FieldDataType)
{
    return FieldDataType >= 1 && FieldDataType <= 6 ? QLatin1String(kDataTypes[FieldDataType - 1]) : QString();
}

TfrmAddInfoTypeEdit::TfrmAddInfoTypeEdit(QWidget* parent)
    : TfrmLookupEdit(QStringLiteral("frmAddInfoTypeEdit"),
                     {{QStringLiteral("Code"), QStringLiteral("eCode:"), TLookupEditField::Line, nullptr, 0, {}},
                      {QStringLiteral("Name"), QStringLiteral("ePropertyName:"), TLookupEditField::Line, nullptr, 0, {}},
                      {QStringLiteral("CustomDictionary_id"), QStringLiteral("eUserDict:"), TLookupEditField::Lookup,
                       customDictionaries(), 47, QStringLiteral("DictionaryName")}},
                     types(), parent)
{
    auto* layout = qobject_cast<QGridLayout*>(pnlControls()->layout());
    // New rows start below those the base form laid out; without a grid layout the editors are
    // still created and bound, but not placed.
    int row = layout ? layout->rowCount() : 0;
    const auto add = [&](const QString& label, QWidget* editor, const QString& name) {
        editor->setObjectName(name);
        auto* caption = new QLabel(TranslateText(label), pnlControls());
        // Drops the "edt" prefix, so "edtSystemLookup" gets the caption "lblSystemLookup", the
        // name UpdateDictionaryControls searches for.
        caption->setObjectName(QStringLiteral("lbl") + name.mid(3));
        if (layout) {
            layout->addWidget(caption, row, 0);
            layout->addWidget(editor, row++, 1);
        }
    };
    m_dataType = new QComboBox(pnlControls());
    for (int code = 1; code <= 6; ++code)
        m_dataType->addItem(TranslateText(AddInfoDataTypeKey(code)), code);
    new ComboBoxBinding(m_dataType, dsMainEdit(), QStringLiteral("FieldDataType"));
    add(QStringLiteral("eDataType:"), m_dataType, QStringLiteral("edtDataType"));

    m_systemLookup = new QComboBox(pnlControls());
    m_systemLookup->addItem(QString(), QVariant());
    // Entries are counted from 1, those without a caption are left out, and the value stored is
    // the entry's Number, not its index.
    for (int i = 1; i <= kSystemDictionaryCount; ++i)
        if (!SystemDictionaries[size_t(i)].Caption.isEmpty())
            m_systemLookup->addItem(SystemDictionaries[size_t(i)].Caption, SystemDictionaries[size_t(i)].Number);
    new ComboBoxBinding(m_systemLookup, dsMainEdit(), QStringLiteral("SystemDictionary"));
    add(QStringLiteral("eSystemLookup"), m_systemLookup, QStringLiteral("edtSystemLookup"));

    m_section = new QComboBox(pnlControls());
    TListItems sections;
    FillAddInfoSectionList(sections, nullptr, sectionKinds({1, 2}));
    for (const TListItem& s : sections)
        m_section->addItem(s.Text, s.Object);
    new ComboBoxBinding(m_section, dsMainEdit(), QStringLiteral("DataType"));
    add(QStringLiteral("eAppPage/Dictionary:"), m_section, QStringLiteral("edtSection"));

    auto* column = new QSpinBox(pnlControls());
    column->setRange(1, 2);
    new SpinBoxBinding(column, dsMainEdit(), QStringLiteral("XPos"));
    add(QStringLiteral("eColumn:"), column, QStringLiteral("edtColumn"));
    auto* rowEdit = new QSpinBox(pnlControls());
    rowEdit->setRange(0, 999);
    new SpinBoxBinding(rowEdit, dsMainEdit(), QStringLiteral("YPos"));
    add(QStringLiteral("eRow:"), rowEdit, QStringLiteral("edtRow"));
    auto* allTypes = new QCheckBox(TranslateText(QStringLiteral("UseForAllTypes")), pnlControls());
    allTypes->setObjectName(QStringLiteral("chkIsDefault"));
    new CheckBoxBinding(allTypes, dsMainEdit(), QStringLiteral("IsDefault"));
    if (layout)
        layout->addWidget(allTypes, row++, 1);

    // Connected only now: adding the first item to an empty combo box changes its index, and the
    // handler would then use m_systemLookup before it exists.
    for (QComboBox* combo : {m_dataType, m_section, m_systemLookup})
        connect(combo, &QComboBox::currentIndexChanged, this, [this] { UpdateDictionaryControls(); });
}

void TfrmAddInfoTypeEdit::FormShow()
{
    TfrmLookupEdit::FormShow();
    // The signals tell of changes only, so the enabled state for the record first shown is set
    // here, after the base class has done its part.
    UpdateDictionaryControls();
}

void TfrmAddInfoTypeEdit::UpdateDictionaryControls()
{
    const int type = m_dataType->currentData().toInt();
    if (QWidget* user = Editor(QStringLiteral("CustomDictionary_id")))
        user->setEnabled(type == 5);
    // The button and the captions are found by object name, and one that is not found is passed
    // over, so renaming a control silently takes it out of this switching.
    if (auto* pick = pnlControls()->findChild<QWidget*>(QStringLiteral("btnCustomDictionary")))
        pick->setEnabled(type == 5);
    if (auto* label = pnlControls()->findChild<QWidget*>(QStringLiteral("lblCustomDictionary_id")))
        label->setEnabled(type == 5);
    m_systemLookup->setEnabled(type == 6);
    if (auto* label = pnlControls()->findChild<QWidget*>(QStringLiteral("lblSystemLookup")))
        label->setEnabled(type == 6);
}

void TfrmAddInfoTypeEdit::btnOKClick()
{
    DataSet* data = MainDataSet();
    if (!data) {
        TfrmLookupEdit::btnOKClick();
        return;
    }
    // The check reads the record, not the combo boxes, so it relies on the bindings having passed
    // the user's choice on.
    const int type = data->fieldByName(QStringLiteral("FieldDataType")).asInteger();
    const auto missing = [&](const QString& field) {
        ShowMessageDlg(TranslateText(QStringLiteral("msgNeedToSetDataForField"))
                           .replace(QStringLiteral("%s"), data->fieldByName(field).displayLabel()),
                       mtWarning, MsgButtons::OK, 0);
    };
    if (type == 5) {
        data->fieldByName(QStringLiteral("SystemDictionary")).clear();
        if (data->fieldByName(QStringLiteral("CustomDictionary_id")).isNull()) {
            missing(QStringLiteral("CustomDictionary_id"));
            return;
        }
    } else if (type == 6) {
        if (data->fieldByName(QStringLiteral("SystemDictionary")).isNull()) {
            missing(QStringLiteral("SystemDictionary"));
            return;
        }
        data->fieldByName(QStringLiteral("CustomDictionary_id")).clear();
        // The dictionary's name is a field of its own in the record and would otherwise outlast
        // the cleared id.
        data->fieldByName(QStringLiteral("DictionaryName")).clear();
    }
    TfrmLookupEdit::btnOKClick();
}

void RegisterAddInfoTypeDictionary()
{
    TDictionaryEntry entry;
    entry.ClassName = QStringLiteral("TdictAddInfoType");
    entry.Keys = QStringLiteral("AddInfoType");
    entry.CreateWindow = [](QWidget* owner) -> TdictTemplate* { return new TdictAddInfoType(types(), owner); };
    entry.CreateEditForm = [](QWidget* owner) -> TfrmEditTemplate* { return new TfrmAddInfoTypeEdit(owner); };
    // Opens a closed data set before the window is used; one already open is not opened a second
    // time.
    entry.BeforeRequest = [](TdictTemplate& window) {
        if (DataSet* data = window.MainDataSet(); data && !data->isActive())
            data->open();
    };
    RegisterDictionary(32, std::move(entry));
}

} // namespace vcrm
