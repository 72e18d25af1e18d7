/*
 * Builds a grid of typed editors for a record's additional fields and carries their values between
 * the field store, the editors and the form's script. Bind prepares the store and the type box,
 * then BuildFieldEditors loads the rows for the current record id and subject type into m_fields,
 * with m_editors and m_shown parallel to it by index. SaveValues compares the editors with
 * m_shown, hands the differences to the store and takes them over as the new base after the
 * commit. A change of subject type leads back to BuildFieldEditors, which drops unsaved values.
 * While m_loading is set, changes made by code start neither a rebuild nor the script.
 */
#include "framework/addinfo/TfmAddInfoInner.h"
#include "framework/addinfo/AddInfoFieldStore.h"
#include "framework/addinfo/AddInfoNumberBox.h"

#include "core/CommandGuard.h"
#include "core/ServiceRoutines.h"
#include "core/SystemDictionaries.h"
#include "core/TdmAddInfo.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "framework/dictionaries/TdictTemplate.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/MemTable.h"
#include "framework/addinfo/AddInfoLookups.h"
#include "core/TdmAdmin.h"
#include "core/TdmConnection.h"
#include "core/TdmModify.h"
#include "platform/data/Field.h"
#include "platform/data/LookupReread.h"
#include "platform/data/Param.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/bindings/LineEditBinding.h"
#include "platform/db/Connection.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"
#include "platform/widgets/RefillingComboBox.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>
#include <utility>

namespace vcrm {

namespace {

// A date editor's lowest date stands for "no date".
const QDate kNoDate(1900, 1, 1);

} // namespace

// m_loading starts out true, so filling the type box does not start a rebuild before the frame has
// been set up; Bind is what normally clears it.
TfmAddInfoInner::TfmAddInfoInner(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("fmAddInfoInner"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* typeRow = new QHBoxLayout;
    // AlignWithColumn finds this layout again by its object name, so the two strings must stay
    // equal.
    typeRow->setObjectName(QStringLiteral("typeRow"));
    m_typeLabel = new QLabel(TranslateText(QStringLiteral("Type:")), this);
    m_typeLabel->setObjectName(QStringLiteral("lblSubjectType")); // a dialog may name the type more exactly
    typeRow->addWidget(m_typeLabel);
    m_subjectType = new QComboBox(this);
    m_subjectType->setObjectName(QStringLiteral("edtSubjectType"));
    typeRow->addWidget(m_subjectType, 1);
    m_btnSubjectType = new QToolButton(this);
    m_btnSubjectType->setObjectName(QStringLiteral("btnSubjectType"));
    m_btnSubjectType->setText(QStringLiteral("..."));
    m_btnSubjectType->setFixedSize(19, 19);
    typeRow->addWidget(m_btnSubjectType);
    connect(m_btnSubjectType, &QToolButton::clicked, this, [this] { runCommand(this, [this] { PickSubjectType(); }); });
    layout->addLayout(typeRow);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("ScrollBox"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content takes the width of the visible area, which is why no horizontal bar is needed:
    // the editors stretch or shrink with the frame.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_scroll, 1);
    // The signal also comes when code fills or clears the box, not just from the user, hence the
    // flag.
    connect(m_subjectType, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_loading)
            runCommand(this, [this] { subjectTypeChanged(); });
    });
}

TfmAddInfoInner::~TfmAddInfoInner() = default;

// Stores the column and its settings, then measures at once. BuildFieldEditors calls alignLabels
// again with the stored settings, so the order of this call and a build does not matter.
void TfmAddInfoInner::AlignWithColumn(const QList<QWidget*>& Column, int Spacing, int ButtonWidth,
                                      Qt::Alignment Side)
{
    // The vertical bits are dropped because alignLabels adds its own vertical centring.
    m_labelSide = Side & Qt::AlignHorizontal_Mask;
    m_formColumn.clear();
    // Held through QPointer, so a form widget deleted later simply drops out of the measuring.
    for (QWidget* widget : Column)
        m_formColumn << widget;
    m_formSpacing = Spacing;
    // A negative Spacing leaves the layouts' own spacing as it is.
    if (auto* typeRow = findChild<QHBoxLayout*>(QStringLiteral("typeRow")); typeRow && Spacing >= 0)
        typeRow->setSpacing(Spacing);
    // the lists end where the form's lookups do
    m_btnSubjectType->setFixedWidth(ButtonWidth);
    // Captions built before the frame was lined up may still wrap; later ones read m_formColumn
    // when they are made.
    for (QLabel* caption : std::as_const(m_captions))
        caption->setWordWrap(false);
    alignLabels();
}

// Rows without a label, or with a layout in the label's place, are passed over, so the result can
// be shorter than the form's row count.
QList<QWidget*> TfmAddInfoInner::FormLabelColumn(const QFormLayout& Form)
{
    QList<QWidget*> column;
    for (int row = 0; row < Form.rowCount(); ++row)
        if (QLayoutItem* item = Form.itemAt(row, QFormLayout::LabelRole); item && item->widget())
            column << item->widget();
    return column;
}

QList<QWidget*> TfmAddInfoInner::GridColumn(const QGridLayout& Grid, int Column)
{
    QList<QWidget*> column;
    for (int i = 0; i < Grid.count(); ++i) {
        int row = 0, at = 0, rows = 0, columns = 0;
        Grid.getItemPosition(i, &row, &at, &rows, &columns);
        // A nested layout has no widget() and is left out, as is a widget that starts in the
        // column but spans into the next.
        if (at == Column && columns == 1 && Grid.itemAt(i)->widget())
            column << Grid.itemAt(i)->widget();
    }
    return column;
}

// Measures first and sets widths afterwards. With size hints of 60 for the type's label, 70 for a
// form label and 85 for a caption, the three labels get a minimum width of 85, so the editors
// beside them begin at the same place.
void TfmAddInfoInner::alignLabels()
{
    if (m_formColumn.isEmpty())
        return;
    // the form's labels and the frame's own share one width, the widest of
    // them and of what else lies in the form's column
    QList<QLabel*> labels{m_typeLabel};
    QList<QWidget*> others;
    for (const QPointer<QWidget>& widget : std::as_const(m_formColumn))
        if (auto* label = qobject_cast<QLabel*>(widget.data()))
            labels << label;
        else if (widget)
            others << widget;
    // In the vertical layout a caption stands above its editor and takes no part in the label
    // column.
    if (!Vertical)
        labels << m_captions;
    int width = 0;
    for (QLabel* label : std::as_const(labels)) {
        // The minimum from an earlier pass would count in the size hint; cleared first, the column
        // can become narrower again once a long caption is gone.
        label->setMinimumWidth(0);
        width = std::max(width, label->sizeHint().width());
    }
    // Widgets that are not labels are measured but not changed. Their own minimum counts too, as
    // it can exceed the hint.
    for (QWidget* widget : std::as_const(others))
        width = std::max({width, widget->sizeHint().width(), widget->minimumWidth()});
    // as wide as the column, a label shows its text on the column's side
    for (QLabel* label : std::as_const(labels)) {
        label->setMinimumWidth(width);
        label->setAlignment(m_labelSide | Qt::AlignVCenter);
    }
    if (m_grid) {
        // Without a left margin the captions start at the frame's edge, in line with the type's
        // label above them.
        const QMargins margins = m_grid->contentsMargins();
        m_grid->setContentsMargins(0, margins.top(), margins.right(), margins.bottom());
        if (m_formSpacing >= 0)
            m_grid->setHorizontalSpacing(m_formSpacing);
    }
}

// Creates the store on first use from the tables, section and rights set at that moment. A later
// change of these settings takes effect after Bind, which discards the store.
AddInfoFieldStore& TfmAddInfoInner::store()
{
    if (!m_store) {
        AddInfoFieldStore::RightsOf rights = Rights ? Rights : AddInfoFieldStore::CurrentUserRights();
        m_store = std::make_unique<AddInfoFieldStore>(dmConnection->ADOConnection(), InfoTable, SubjTypeLinkTable,
                                                      SectionCode, rights);
    }
    return *m_store;
}

// Prepares the store and the type box but builds no editors: the caller follows it with
// BuildFieldEditors, after SetRecordId for a stored record.
void TfmAddInfoInner::Bind()
{
    m_loading = true;
    m_store.reset();
    store();
    // the record's type field is edited here: its messages name this row's label
    m_subjectType->setProperty("dataField", RecordSource ? SubjTypeField : QString());
    showRecordSubjectType();
    m_btnSubjectType->setVisible(RecordSource && SubjTypeDictionary);
    m_loading = false;
}

// Qt selects the first entry added to an empty box, so the flag must cover the filling, or the
// editors would be rebuilt in the middle of it.
void TfmAddInfoInner::setSubjectTypes(const QList<QPair<int, QString>>& types)
{
    // These types come from no data set, so ChosenValueGone has nothing to read again.
    m_typeList = nullptr;
    m_loading = true;
    m_subjectType->clear();
    for (const auto& [id, name] : types)
        m_subjectType->addItem(name, id);
    m_loading = false;
}

void TfmAddInfoInner::setSubjectTypes(DataSet& list)
{
    if (!list.isActive())
        list.open();
    const int id = list.fieldByName(QStringLiteral("id")).index();
    const int name = list.fieldByName(QStringLiteral("Name")).index();
    QList<QPair<int, QString>> types;
    for (int row = 0; row < list.recordCount(); ++row)
        types.append({int(list.storedValue(row, id).toLongLong()), list.storedValue(row, name).toString()});
    setSubjectTypes(types);
    // Set after the call above, which clears it.
    m_typeList = &list;
}

void TfmAddInfoInner::addSubjectType(int id, const QString& name)
{
    // The earlier state is put back instead of false, so the call can also be made in the middle
    // of a load.
    const bool loading = std::exchange(m_loading, true);
    m_subjectType->addItem(name, id);
    m_loading = loading;
}

// The record's field takes precedence over the box. Without such a field the box decides, and with
// nothing chosen its invalid data gives 0.
int TfmAddInfoInner::GetSubjectType() const
{
    if (const Field* type = recordField(SubjTypeField))
        return static_cast<int>(type->asInteger());
    return m_subjectType->currentData().toInt();
}

// Gives null instead of failing when there is no record, no field name or a closed data set, so
// callers can use it to ask whether the record holds the type at all.
Field* TfmAddInfoInner::recordField(const QString& name) const
{
    DataSet* record = RecordSource ? RecordSource->dataSet() : nullptr;
    if (!record || name.isEmpty() || !record->isActive())
        return nullptr;
    return record->findField(name);
}

// Moves the box to the record's type without starting subjectTypeChanged. Callers that changed the
// type rebuild the editors themselves.
void TfmAddInfoInner::showRecordSubjectType()
{
    const Field* type = recordField(SubjTypeField);
    if (!type)
        return;
    const bool loading = m_loading;
    m_loading = true;
    int at = m_subjectType->findData(type->asInteger());
    // A stored type that is not offered is appended so that the box can show it: with types 1, 2
    // and 3 listed and 7 stored, 7 becomes the fourth entry, at index 3. A null type not found in
    // the list leaves -1, which shows nothing chosen.
    if (at < 0 && !type->isNull()) {
        const Field* name = recordField(SubjTypeNameField);
        m_subjectType->addItem(name ? name->asString() : type->asString(), type->asInteger());
        at = m_subjectType->count() - 1;
    }
    m_subjectType->setCurrentIndex(at);
    m_loading = loading;
}

// Answers a new choice in the type box, by the user or through SetSubjectType. With a record, the
// choice is first written to it, then the editors are built for it.
void TfmAddInfoInner::subjectTypeChanged()
{
    DataSet* record = RecordSource ? RecordSource->dataSet() : nullptr;
    if (record && !SubjTypeField.isEmpty()) {
        if (!record->isEditing()) {
            showRecordSubjectType(); // the record decides while it is not edited
            return;
        }
        // The field must be written before BuildFieldEditors, since GetSubjectType reads the type
        // from the record and would otherwise still give the old one.
        Field& type = record->fieldByName(SubjTypeField);
        if (m_subjectType->currentData().isValid())
            type.setAsInteger(m_subjectType->currentData().toLongLong());
        else
            type.clear();
        if (Field* name = recordField(SubjTypeNameField))
            name->setAsString(m_subjectType->currentText());
    }
    BuildFieldEditors(); // values typed since the last save are reloaded
    if (OnSubjectTypeChange)
        OnSubjectTypeChange();
}

// The box is moved under m_loading here, so subjectTypeChanged does not run; the rebuild and the
// callback are therefore repeated at the end.
void TfmAddInfoInner::PickSubjectType()
{
    DataSet* record = RecordSource ? RecordSource->dataSet() : nullptr;
    if (!record || SubjTypeField.isEmpty() || !SubjTypeDictionary || !m_subjectTypeEditable)
        return;
    if (!record->isEditing())
        record->edit();
    const int picked = ShowDictionary(SubjTypeDictionary, record, SubjTypeField, SubjTypeNameField, true, false, true,
                                      record->fieldByName(SubjTypeField).asInteger());
    if (picked <= 0)
        return;
    // a type made in the dictionary just now is not in the list yet: it
    // joins it under its name (the dictionary stands on it), never its id
    if (m_subjectType->findData(picked) < 0)
        if (TdictTemplate* window = DictionaryWindow(SubjTypeDictionary))
            if (const DataSet* types = window->MainDataSet())
                if (const Field* name = types->findField(QStringLiteral("Name")))
                    addSubjectType(picked, name->asString());
    showRecordSubjectType();
    BuildFieldEditors();
    if (OnSubjectTypeChange)
        OnSubjectTypeChange();
}

// Index is the field's position in m_fields, caught when its button was made. The button is
// deleted with the editors of its build.
void TfmAddInfoInner::PickValue(size_t index)
{
    if (index >= m_fields.size() || !m_editors[index] || !m_fields[index].canWrite())
        return;
    auto* combo = qobject_cast<QComboBox*>(m_editors[index]);
    const AddInfoField& field = m_fields[index];
    if (!combo)
        return;
    // The dictionary writes its choice into a field of a data set, so a one-row table in memory
    // stands in for the record. The choice reaches the record's values later, through the editor
    // and SaveValues.
    MemTable picked;
    picked.createDataSet({{QStringLiteral("id"), FieldType::Integer}});
    picked.append();
    int result = -1;
    if (field.fieldDataType == 5 && dmAddInfo) {
        dmAddInfo->OpenDictionaryValues(field.customDictionary);
        result = ShowDictionary(48, &picked, QStringLiteral("id"), QString(), true, false, true,
                                combo->currentData().toLongLong());
    } else if (field.fieldDataType == 6) {
        const int at = FindSystemDictionary(field.systemDictionary);
        // A position of 0 or below opens no dictionary; result stays -1 and the editor just has
        // its list filled again.
        if (at > 0)
            result = ShowDictionary(SystemDictionaries[size_t(at)].Number, &picked, QStringLiteral("id"), QString(),
                                    true, false, true, combo->currentData().toLongLong());
    }
    // the list may have changed in the dictionary: rebuilt in any case
    FillAddInfoLookup(combo, field.fieldDataType, field.customDictionary, field.systemDictionary);
    // An id missing from the refilled list gives -1, which is raised to entry 0, the one
    // setEditorValue uses for no value.
    if (result > 0)
        combo->setCurrentIndex(std::max(0, combo->findData(picked.fieldByName(QStringLiteral("id")).asInteger())));
}

// Returns true when the column is this frame's type field, so that the caller knows the lost value
// was dealt with here.
bool TfmAddInfoInner::ChosenValueGone(const QString& Column, const QVariant& Value)
{
    if (SubjTypeField.isEmpty() || Column.compare(SubjTypeField, Qt::CaseInsensitive) != 0)
        return false;
    // the list of types, read before the other user deleted this one, is
    // read again: the box and the dialogs opened next offer what is stored
    if (DataSet* list = m_typeList; list && rereadLookupWithout(*list, QStringLiteral("id"), Value))
        setSubjectTypes(*list);
    const bool loading = std::exchange(m_loading, true);
    // Needed for a list that was not read again. If the type is already gone, findData gives -1
    // and removeItem does nothing.
    m_subjectType->removeItem(m_subjectType->findData(int(Value.toLongLong())));
    m_subjectType->setCurrentIndex(-1); // the record's field keeps what he chose, until he chooses another
    m_loading = loading;
    return true;
}

// Works through the box's signal: a different type runs subjectTypeChanged, the type already shown
// does nothing, and an unknown id leaves nothing chosen. With a record that is not being edited,
// the box returns to the record's type.
void TfmAddInfoInner::SetSubjectType(int id)
{
    m_subjectType->setCurrentIndex(m_subjectType->findData(id));
}

void TfmAddInfoInner::SetSubjTypeEditable(bool Editable)
{
    // Kept beside the disabled widgets because PickSubjectType is public and tests the flag
    // itself.
    m_subjectTypeEditable = Editable;
    m_subjectType->setEnabled(Editable);
    m_btnSubjectType->setEnabled(Editable);
}

// A lookup with code X takes rX and rXCaption; a later field with code XCaption then becomes
// rXCaption1. The number goes on the original name, so the next one is rXCaption2, not
// rXCaption11. Names differing just in case count as equal.
void TfmAddInfoInner::registerField(int typeId, bool isCaption, const QString& caption, const QString& name)
{
    QString unique = name;
    for (int n = 1; findName(unique); ++n)
        unique = name + QString::number(n);
    m_names.push_back(TAddInfoRecord{unique, typeId, caption, isCaption});
}

QList<TAddInfoScriptField> TfmAddInfoInner::ScriptFields() const
{
    QList<TAddInfoScriptField> fields;
    for (const TAddInfoRecord& r : m_names)
        fields.append({r.Name, r.Caption, r.IsCaption});
    return fields;
}

// The pointer leads into m_names and goes stale with the next registerField or rebuild, so it must
// not be kept.
const TfmAddInfoInner::TAddInfoRecord* TfmAddInfoInner::findName(const QString& name) const
{
    for (const TAddInfoRecord& r : m_names)
        if (r.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &r;
    return nullptr;
}

void TfmAddInfoInner::BuildFieldEditors()
{
    m_loading = true;
    // Clears the flag also when setEditorValue throws for a lookup value it cannot find; otherwise
    // later changes by the user would go unanswered.
    const auto done = qScopeGuard([this] { m_loading = false; });
    m_fields = store().load(m_subjId, GetSubjectType());
    // The lists are emptied before the old content is deleted, because they hold plain pointers to
    // its children.
    m_editors.clear();
    m_names.clear();
    m_captions.clear();
    delete m_scroll->takeWidget();
    m_content = new QWidget;
    m_grid = new QGridLayout(m_content);
    m_grid->setContentsMargins(2, 2, 2, 2);
    m_grid->setColumnStretch(1, 1);
    m_grid->setColumnStretch(3, 1);
    // The next free grid row of the left and the right half, counted apart.
    int rows[2] = {0, 0};
    for (const AddInfoField& field : m_fields) {
        registerField(field.typeId, false, field.name, QStringLiteral("r") + field.code);
        if (field.fieldDataType == 5 || field.fieldDataType == 6)
            registerField(field.typeId, true, field.name, QStringLiteral("r") + field.code + QStringLiteral("Caption"));
        QWidget* editor = addEditor(field);
        // Also pushed when null, for an unknown data type: m_editors must keep the same indexes as
        // m_fields.
        m_editors.push_back(editor);
        if (!editor)
            continue;
        // An unreadable field keeps a hidden editor, so its value is still held and GetValues
        // still returns it.
        editor->setVisible(field.canRead());
        editor->setEnabled(field.canWrite());
        if (!field.canRead())
            continue; // takes no row
        QWidget* cell = editor;
        if (field.fieldDataType == 5 || field.fieldDataType == 6) {
            // a lookup gets its "..." beside it: the dictionary, to choose or add a value
            cell = new QWidget(m_content);
            auto* row = new QHBoxLayout(cell);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(3);
            editor->setParent(cell);
            row->addWidget(editor, 1);
            auto* pick = new QToolButton(cell);
            pick->setObjectName(QStringLiteral("btn") + field.code);
            pick->setText(QStringLiteral("..."));
            pick->setFixedSize(19, 19);
            pick->setEnabled(field.canWrite());
            row->addWidget(pick);
            const size_t index = m_editors.size() - 1;
            connect(pick, &QToolButton::clicked, this, [this, index] { runCommand(this, [&] { PickValue(index); }); });
        }
        auto* caption = new QLabel(field.name, m_content);
        // in a form's label column a caption is one line, as the form's labels are
        caption->setWordWrap(!Vertical && m_formColumn.isEmpty());
        m_captions << caption;
        // An xPos of 2 gives column 1, so the caption goes to grid column 2 and the editor to
        // column 3. Vertical puts both in the left half on rows of their own: 0 and 1 for the
        // first field, 2 and 3 for the second.
        const int column = Vertical || field.xPos <= 1 ? 0 : 1;
        if (Vertical) {
            m_grid->addWidget(caption, rows[0]++, 0, 1, 2);
            m_grid->addWidget(cell, rows[0]++, 0, 1, 2);
        } else {
            m_grid->addWidget(caption, rows[column], column * 2);
            m_grid->addWidget(cell, rows[column]++, column * 2 + 1);
        }
    }
    // The empty row below the longer half takes the spare height, which keeps the fields together
    // at the top.
    m_grid->setRowStretch(std::max(rows[0], rows[1]), 1);
    alignLabels();
    m_scroll->setWidget(m_content);
    for (size_t i = 0; i < m_fields.size(); ++i)
        setEditorValue(i, m_fields[i].value);
    // what the editors show of the stored values: a save writes what differs
    ++m_generation;
    // Read back from the editors and not copied from the stored values, since an editor may show
    // them differently: a null number is shown as 0, and comparing 0 with null would make an
    // untouched field look changed.
    m_shown.clear();
    for (size_t i = 0; i < m_fields.size(); ++i)
        m_shown.push_back(m_editors[i] ? editorValue(i) : QVariant());
}

// Returns null for an unknown data type. The data type chosen here must have its counterpart in
// editorValue and setEditorValue, which tell the editors apart by widget class.
QWidget* TfmAddInfoInner::addEditor(const AddInfoField& field)
{
    QWidget* editor = nullptr;
    // Makes the change handler for one box. It keeps the type id and not the field, because
    // m_fields is replaced by the next build.
    const auto changedOf = [this, typeId = field.typeId](QWidget* box) {
        return [this, typeId, box] {
            if (m_loading || !OnValueChanged)
                return;
            // the user's change (a keystroke, a date handed over as he
            // leaves): the script that answers it keeps out of this box
            QWidget* changing = m_scriptWriting ? m_userChanging.data() : box;
            // If the user types in box A and the script then writes box B, B's handler runs inside
            // A's with m_scriptWriting set and keeps A as the changing box. A script answering B
            // therefore still cannot overwrite A.
            const QPointer<QWidget> was = std::exchange(m_userChanging, changing);
            const auto done = qScopeGuard([&] { m_userChanging = was; });
            for (const TAddInfoRecord& r : m_names)
                if (r.TypeId == typeId && !r.IsCaption) {
                    OnValueChanged(r.Name);
                    return;
                }
        };
    };
    switch (field.fieldDataType) {
    case 1: {
        auto* e = new QLineEdit(m_content);
        SetBoxMaxLength(e, kAddInfoTextSize);
        connect(e, &QLineEdit::textChanged, this, changedOf(e));
        editor = e;
        break;
    }
    case 2: {
        auto* e = new QSpinBox(m_content);
        // The default range of a QSpinBox, 0 to 99, would cut stored numbers down to its limits.
        e->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        connect(e, &QSpinBox::valueChanged, this, changedOf(e));
        editor = e;
        break;
    }
    case 3: {
        auto* e = new AddInfoNumberBox(m_content);
        connect(e, &QDoubleSpinBox::valueChanged, this, changedOf(e));
        editor = e;
        break;
    }
    case 4: {
        auto* e = new QDateEdit(m_content);
        e->setCalendarPopup(true);
        // At its minimum the box shows the special text instead of a date, so kNoDate looks blank.
        e->setMinimumDate(kNoDate);
        e->setSpecialValueText(QStringLiteral(" "));
        connect(e, &QDateEdit::dateChanged, this, changedOf(e));
        editor = e;
        break;
    }
    case 5:
    case 6: {
        auto* e = new RefillingComboBox(m_content);
        // the values of its user dictionary, or the rows of its system
        // dictionary, as stored now whenever it drops down
        FillAddInfoLookup(e, field.fieldDataType, field.customDictionary, field.systemDictionary);
        // The settings are captured by value, as the box outlives this call's field reference.
        e->setRefill([e, type = field.fieldDataType, custom = field.customDictionary, system = field.systemDictionary] {
            RefillAddInfoLookup(e, type, custom, system);
        });
        connect(e, &QComboBox::currentIndexChanged, this, changedOf(e));
        editor = e;
        break;
    }
    default:
        return nullptr; // no editor for an unknown data type
    }
    editor->setProperty("typeId", field.typeId);
    return editor;
}

// An editor that is null matches none of the casts and gives an invalid value. A date comes back
// as the start of its day, and kNoDate as no value.
QVariant TfmAddInfoInner::editorValue(size_t index) const
{
    QWidget* editor = m_editors[index];
    if (auto* e = qobject_cast<QLineEdit*>(editor))
        return e->text();
    if (auto* e = qobject_cast<QSpinBox*>(editor))
        return e->value();
    if (auto* e = qobject_cast<QDoubleSpinBox*>(editor))
        return e->value();
    if (auto* e = qobject_cast<QDateEdit*>(editor))
        return e->date() == kNoDate ? QVariant() : QVariant(e->date().startOfDay());
    if (auto* e = qobject_cast<QComboBox*>(editor))
        return e->currentData();
    return {};
}

// Null is shown as empty text, 0, kNoDate or the first entry of a lookup. A null editor is passed
// over, which lets the build call this for each field.
void TfmAddInfoInner::setEditorValue(size_t index, const QVariant& value)
{
    QWidget* editor = m_editors[index];
    const bool null = !value.isValid() || value.isNull();
    if (auto* e = qobject_cast<QLineEdit*>(editor))
        SetWholeText(e, null ? QString() : value.toString(), kAddInfoTextSize);
    else if (auto* e = qobject_cast<QSpinBox*>(editor))
        e->setValue(null ? 0 : value.toInt());
    else if (auto* e = qobject_cast<QDoubleSpinBox*>(editor))
        e->setValue(null ? 0.0 : value.toDouble());
    else if (auto* e = qobject_cast<QDateEdit*>(editor))
        e->setDate(null ? kNoDate : value.toDateTime().date());
    else if (auto* e = qobject_cast<QComboBox*>(editor)) {
        const AddInfoField& field = m_fields[index];
        const int at = null ? 0
                            : FindAddInfoLookupItem(e, field.fieldDataType, field.customDictionary,
                                                    field.systemDictionary, value.toLongLong());
        // An id that is not in the lookup is refused and the box stays as it was; choosing another
        // entry instead would change the value unnoticed.
        if (at < 0)
            throw Error(TranslateText(QStringLiteral("msgCantSetValueForAttribute \"%s\"")).replace(QStringLiteral("%s"), m_fields[index].name));
        e->setCurrentIndex(at);
    }
}

void TfmAddInfoInner::SaveValues()
{
    // only what the user changed: a value he left as it was shown is not
    // written, so that nobody's newer value is put back unseen
    std::vector<AddInfoFieldStore::ChangedValue> changes;
    // The field index behind each change: if fields 1 and 4 of five were changed, it holds 1 and
    // 4, while changes is numbered 0 and 1.
    std::vector<size_t> at;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (!m_editors[i] || !m_fields[i].canWrite())
            continue; // a field the user may not write keeps its value
        const QVariant value = editorValue(i);
        if (i < m_shown.size() && value == m_shown[i])
            continue;
        changes.push_back({m_fields[i], value, {}, false});
        at.push_back(i);
    }
    if (changes.empty())
        return;
    RowConflict conflict;
    const bool clean = store().writeChanged(m_subjId, changes, conflict);
    // Both callbacks below can run after the frame is gone or has been rebuilt, when the saved
    // indexes no longer fit; the pointer and the build number let them notice that.
    const QPointer<TfmAddInfoInner> self(this);
    const int generation = m_generation;
    if (!clean) {
        // asked by the record's save; keeping his version writes over the values stored now
        std::vector<std::pair<size_t, AddInfoField>> stored;
        for (size_t k = 0; k < changes.size(); ++k) {
            if (!changes[k].conflicting)
                continue;
            // Takes the value stored now as the new base. If A was shown, another user stored B
            // and this user typed C, the field then holds B while m_shown still holds A, so the
            // next save still sees C as changed and writes it over B.
            AddInfoField f = m_fields[at[k]];
            f.rowId = changes[k].field.rowId;
            f.value = changes[k].stored;
            stored.emplace_back(at[k], f);
        }
        throw RowsChangedMeanwhile(conflict, [self, generation, stored] {
            if (!self || self->m_generation != generation)
                return;
            for (const auto& [index, field] : stored)
                self->m_fields[index] = field;
        });
    }
    // the rows and values as written, once they are committed with the record
    std::vector<std::pair<size_t, std::pair<AddInfoField, QVariant>>> written;
    for (size_t k = 0; k < changes.size(); ++k)
        written.push_back({at[k], {changes[k].field, changes[k].value}});
    // Until the commit, m_shown must go on describing the old stored values: after a rollback the
    // changes then still count as unsaved and are written by the next save.
    dmConnection->ADOConnection().runAfterCommit([self, generation, written] {
        if (!self || self->m_generation != generation)
            return;
        for (const auto& [index, row] : written) {
            self->m_fields[index] = row.first;
            self->m_shown[index] = row.second;
        }
    });
}

void TfmAddInfoInner::GetValues(TAddInfoValues& Values) const
{
    Values.clear();
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_editors[i])
            Values.append(TAddInfoValue{m_fields[i].typeId, editorValue(i)});
}

// Uses the same comparison as SaveValues but does not ask for the right to write, so it can return
// values a save would pass over.
void TfmAddInfoInner::GetChangedValues(TAddInfoValues& Values) const
{
    Values.clear();
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_editors[i] && (i >= m_shown.size() || editorValue(i) != m_shown[i]))
            Values.append(TAddInfoValue{m_fields[i].typeId, editorValue(i)});
}

// Fills the editors without running the script and without asking for rights. m_shown stays as it
// was, so values that differ from it count as changes. If a type occurs twice in Values, the later
// one wins.
void TfmAddInfoInner::SetValues(const TAddInfoValues& Values)
{
    const bool loading = m_loading;
    m_loading = true;
    const auto done = qScopeGuard([&] { m_loading = loading; });
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (!m_editors[i])
            continue;
        for (const TAddInfoValue& v : Values)
            if (v.InfoTypeId == m_fields[i].typeId)
                setEditorValue(i, v.Value);
    }
}

// Code is the whole script name, with the leading r and, for a lookup's text, the Caption ending;
// GetFieldControl takes the field's bare code instead.
bool TfmAddInfoInner::HasFieldCode(const QString& Code) const
{
    return findName(Code) != nullptr;
}

// Reads the editor, so the script sees values not saved yet. An unknown name gives an invalid
// value.
QVariant TfmAddInfoInner::GetFieldValue(const QString& Code) const
{
    const TAddInfoRecord* name = findName(Code);
    if (!name)
        return {};
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].typeId != name->TypeId || !m_editors[i])
            continue;
        // Entry 0 stands for no value, so its text is not handed out as a caption.
        if (name->IsCaption)
            if (auto* e = qobject_cast<QComboBox*>(m_editors[i]))
                return e->currentIndex() > 0 ? QVariant(e->currentText()) : QVariant();
        return editorValue(i);
    }
    return {};
}

// An unknown name is ignored, whereas a field the user may not write raises an error.
void TfmAddInfoInner::SetFieldValue(const QString& Code, const QVariant& Value)
{
    const TAddInfoRecord* name = findName(Code);
    if (!name)
        return;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].typeId != name->TypeId || !m_editors[i])
            continue;
        // a script writes only what the user may write
        if (!m_fields[i].canWrite())
            throw Error(TranslateText(QStringLiteral("msgCantWriteAttribute"), m_fields[i].name));
        // a box being typed keeps the user's text: his value is the one stored
        if (m_editors[i] == m_userChanging)
            return;
        // The box's signal still reports the change, so one script write can set off another. The
        // flag tells that handler that the user did not make it.
        const bool writing = std::exchange(m_scriptWriting, true);
        const auto done = qScopeGuard([&] { m_scriptWriting = writing; });
        setEditorValue(i, Value);
        return;
    }
}

// The first field with this code decides. The result is null for an unknown code and for a field
// without an editor.
QWidget* TfmAddInfoInner::GetFieldControl(const QString& CodeTail) const
{
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].code.compare(CodeTail, Qt::CaseInsensitive) == 0)
            return m_editors[i];
    return nullptr;
}

} // namespace vcrm
