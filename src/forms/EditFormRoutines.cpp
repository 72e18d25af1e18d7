#include "forms/EditFormRoutines.h"
#include "forms/RequiredFields.h"
#include "forms/IAddInfoFrame.h"

#include "controls/TWebStyleButton.h"
#include "controls/TWebStyleLabel.h"
#include "core/DataChain.h"
#include "core/DataHelpers.h"
#include "core/DatabaseHelpers.h"
#include "core/MessageDlg.h"
#include "core/ServiceRoutines.h"
#include "core/TdmConnection.h"
#include "core/TdmModify.h"
#include "forms/TfrmEditTemplate.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/LookupReread.h"
#include "platform/data/bindings/FieldBinding.h"
#include "platform/data/bindings/LookupComboBoxBinding.h"
#include "platform/data/Field.h"
#include "platform/data/FieldValue.h"
#include "platform/db/Transaction.h"
#include "platform/grid/CustomGrid.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Colors.h"
#include "platform/util/Error.h"
#include "platform/widgets/DialogInProgress.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeView>

namespace vcrm {

namespace {

constexpr WinColor kReadOnlyColor = 0xE4E4E4;

QString formatted(const QString& key, const QString& value)
{
    return FormatPercentS(TranslateText(key), {value});
}

void warn(const QString& text)
{
    ShowMessageDlg(text, mtWarning, MsgButtons::OK, 0);
}

// The label a dialog shows for an editor: its buddy label, else the label
// before it in its layout (the cell to the left in a grid, the row's label in
// a form, the item before it in a box), looked for also beside the editor's
// holder (a date and a time side by side share one label).
const QLabel* captionLabel(const QWidget& form, const QWidget& editor)
{
    for (const QLabel* label : form.findChildren<QLabel*>())
        if (label->buddy() == &editor)
            return label;
    const QWidget* item = &editor;
    for (int level = 0; level < 3 && item && item != &form; ++level, item = item->parentWidget()) {
        const QWidget* holder = item->parentWidget();
        if (!holder)
            break;
        for (QLayout* layout : holder->findChildren<QLayout*>()) {
            if (layout->parentWidget() != holder)
                continue;
            const int index = layout->indexOf(item);
            if (index < 0)
                continue;
            QWidget* before = nullptr;
            if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
                int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
                grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
                if (QLayoutItem* left = column > 0 ? grid->itemAtPosition(row, column - 1) : nullptr)
                    before = left->widget();
            } else if (auto* formLayout = qobject_cast<QFormLayout*>(layout)) {
                before = formLayout->labelForField(const_cast<QWidget*>(item));
            } else if (index > 0 && layout->itemAt(index - 1)) {
                before = layout->itemAt(index - 1)->widget();
            }
            if (const auto* label = qobject_cast<const QLabel*>(before))
                return label;
        }
    }
    return nullptr;
}

QString labelText(const QLabel* label)
{
    if (!label)
        return QString();
    QString text = label->text();
    text.remove(u'&');
    text = text.trimmed();
    while (text.endsWith(u':'))
        text.chop(1);
    return text.trimmed();
}

void cancelPending(DataSet& data)
{
    if (data.state() != DataSet::State::Browse && data.isActive())
        data.cancel();
}

// The field of the grid's focused column, for the dialog to focus: the
// column of the cell the user stands on, else the first column he sees. The
// view's current cell lies in a hidden key column after every read of the
// list, and a key's name is part of every reference field's: the dialog would
// put the cursor into the first lookup box it has instead of its first box.
QString focusedFieldName(const CustomGrid& grid)
{
    int column = grid.view()->currentIndex().column();
    if (column < 0 || column >= grid.columnCount() || !grid.isColumnVisible(column)) {
        const std::vector<int> shown = grid.visibleColumnsInOrder();
        if (shown.empty())
            return QString();
        column = shown.front();
    }
    return grid.column(column).fieldName;
}

// Step 4 of both drivers: editability, OK, focus and caption.
void prepareDialog(TfrmEditTemplate& form, const QString& caption, const CustomGrid& grid, bool readOnly)
{
    SetControlsEditable(form.pnlControls(), !readOnly);
    form.btnOK()->setEnabled(!readOnly);
    const QString field = focusedFieldName(grid);
    if (!field.isEmpty())
        form.FocusField(field);
    form.setWindowTitle(caption);
}

// Closes the dialog as cancelled once the save that found its record gone
// has returned.
void closeAsCancelled(TfrmEditTemplate& form)
{
    QMetaObject::invokeMethod(
        &form, [card = QPointer<TfrmEditTemplate>(&form)] { if (card) card->reject(); }, Qt::QueuedConnection);
}

// The editor of Form that edits Field of Data, as the user reaches it; null
// when the dialog shows no such editor or does not let him change it.
const QWidget* editorOf(const QWidget& Form, const DataSet& Data, const QString& Field)
{
    for (QWidget* editor : Form.findChildren<QWidget*>()) {
        if (GetDataFieldName(editor).compare(Field, Qt::CaseInsensitive) != 0)
            continue;
        // an editor of another dataset's field of the same name (a detail) does not count
        if (const FieldBinding* binding = FieldBinding::of(editor))
            if (binding->dataSource() && binding->dataSource()->dataSet() != &Data)
                continue;
        const auto* line = qobject_cast<QLineEdit*>(editor);
        const auto* spin = qobject_cast<QAbstractSpinBox*>(editor);
        if (editor->isEnabled() && !(line && line->isReadOnly()) && !(spin && spin->isReadOnly()))
            return editor;
    }
    return nullptr;
}

// Posts the row while the dialog is still open. The writer has shown its
// own warning when it refused (the silent abort); the dialog stays open.
// Reloaded (may be empty) is told when the stored row replaced the user's.
bool postKeepingDialog(DataSet& data, TfrmEditTemplate& form, const EditNotify& reloaded = {})
{
    if (!data.isEditing())
        return true;
    try {
        PostWithAddInfo(data, form.TypeFrame());
    } catch (const RecordDeletedMeanwhile&) {
        // the user has been told; the list no longer holds the row, and the
        // card of a record that is gone closes as cancelled
        closeAsCancelled(form);
        return false;
    } catch (const ReferenceDeletedMeanwhile& gone) {
        if (TellReferenceGone(gone, data, form))
            closeAsCancelled(form);
        return false;
    } catch (const Abort&) {
        // the stored row replaced his (he chose to reload it): the card
        // shows that row and edits it, so that OK closes it as it stands
        if (data.isActive() && !data.isEditing() && !data.isEmpty()) {
            data.edit();
            if (reloaded)
                reloaded();
        }
        return false;
    }
    return true;
}

// Removes the check when the driver is done with the dialog, also on errors.
struct CloseCheckGuard
{
    TfrmEditTemplate& form;
    ~CloseCheckGuard() { form.SetCloseCheck({}); }
};

QVariant currentId(const DataSet& data)
{
    const Field* id = data.findField(QStringLiteral("id"));
    if (!id || !data.isActive() || data.isEmpty())
        return 0;
    return id->isNull() ? QVariant(0) : id->value();
}

// Makes an editor read-only (or editable); false when Control is no editor.
bool setEditorReadOnly(QWidget* control, bool readOnly)
{
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setReadOnly(readOnly);
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(control))
        memo->setReadOnly(readOnly);
    else if (auto* rich = qobject_cast<QTextEdit*>(control))
        rich->setReadOnly(readOnly);
    else if (auto* spin = qobject_cast<QAbstractSpinBox*>(control))
        spin->setReadOnly(readOnly);
    else if (qobject_cast<QComboBox*>(control))
        control->setEnabled(!readOnly); // no read-only state: a disabled one cannot be changed
    else
        return false;
    return true;
}

} // namespace

bool TellReferenceGone(const ReferenceDeletedMeanwhile& Gone, DataSet& Data, QWidget& Form)
{
    if (const QWidget* editor = editorOf(Form, Data, Gone.Column)) {
        const Field* field = Data.findField(Gone.Column);
        const QString caption = field ? RequiredFieldCaption(*field, Data, &Form) : Gone.Caption;
        // the value as the box shows it now: once the box's list is read
        // again it shows it no more
        QString listed;
        if (const auto* box = qobject_cast<const QComboBox*>(editor))
            listed = box->currentText().trimmed();
        else if (const auto* line = qobject_cast<const QLineEdit*>(editor))
            listed = line->text().trimmed();
        warn(listed.isEmpty() ? TranslateText(QStringLiteral("msgChosenValueDeletedMeanwhile"), caption)
                              : TranslateText(QStringLiteral("msgChosenListedValueDeletedMeanwhile"), caption, listed));
        // the box's list, read before the other user deleted the row, would
        // offer it again: it is read again and offers what may be chosen
        auto* choices = qobject_cast<LookupComboBoxBinding*>(FieldBinding::of(editor));
        if (field && choices && choices->lookupDataSet())
            rereadLookupWithout(*choices->lookupDataSet(), choices->keyField(), field->value());
        else if (auto* dialog = qobject_cast<TfrmEditTemplate*>(&Form); field && dialog && dialog->TypeFrame())
            dialog->TypeFrame()->ChosenValueGone(Gone.Column, field->value()); // the record's type
        return false;
    }
    if (const auto* dialog = qobject_cast<const TfrmEditTemplate*>(&Form)) {
        if (const QString chosen = dialog->ChosenFieldCaption(Gone.Column); !chosen.isEmpty()) {
            warn(TranslateText(QStringLiteral("msgChosenValueDeletedMeanwhile"), chosen));
            return false;
        }
    }
    warn(TranslateText(QStringLiteral("msgOwnerDeletedMeanwhile"), Gone.Caption));
    // nothing of it is kept: the row cannot be saved anywhere
    cancelPending(Data);
    return true;
}

void PostWithAddInfo(DataSet& data, IAddInfoFrame* values)
{
    if (!values) {
        data.post();
        return;
    }
    const auto save = [&data, values] {
        const Field* id = data.findField(QStringLiteral("id"));
        values->SetRecordId(id && !id->isNull() ? id->asInteger() : 0);
        values->SaveValues();
    };
    WrittenWithRecord beside(data, save, [values] { values->BuildFieldEditors(); });
    data.post();
    if (!beside.ran())
        save(); // a row the record writer does not save: its values follow it
}

void PostRowsTogether(DataSet& list, const std::function<void()>& write)
{
    if (!dmConnection)
        throw Error(QStringLiteral("There is no database connection"));
    try {
        Transaction transaction(dmConnection->ADOConnection());
        write();
        transaction.commit();
    } catch (...) {
        DropUnstoredRows(list);
        throw;
    }
}

void DropUnstoredRows(DataSet& list) noexcept
{
    try {
        if (list.isEditing())
            list.cancel();
        // the rows posted before the failure went with the transaction
        if (list.isActive())
            list.refresh();
    } catch (const std::exception& error) {
        // the failure that ended the write is the one to tell; a list that
        // cannot be read again shows nothing rather than rows not stored
        WriteErrorLog(QString::fromUtf8(error.what()));
        try {
            list.close();
        } catch (const std::exception& closing) {
            WriteErrorLog(QString::fromUtf8(closing.what()));
        }
    }
}

bool ListedRecordStillStored(const QString& Table, qint64 Id, const std::function<void()>& ReadAgain)
{
    if (Table.isEmpty() || Id <= 0 || !dmConnection)
        return true;
    return RowsStillStored(dmConnection->ADOConnection(), Table, {Id},
                           TranslateText(QStringLiteral("msgListedRecordDeletedMeanwhile")), [&] {
                               if (ReadAgain)
                                   ReadAgain();
                               if (dmModify)
                                   dmModify->RecordGone(Table, Id);
                           });
}

namespace {

RowFoundStored*& rowsFoundStored()
{
    static RowFoundStored* innermost = nullptr;
    return innermost;
}

} // namespace

RowFoundStored::RowFoundStored(const DataSet* List, QString Table, qint64 Id)
    : m_list(List)
    , m_table(std::move(Table))
    , m_id(Id)
    , m_outer(rowsFoundStored())
{
    rowsFoundStored() = this;
}

RowFoundStored::RowFoundStored(const DataSet* List)
    : RowFoundStored(List, List ? WrittenTable(*List) : QString(), List ? currentId(*List).toLongLong() : 0)
{
}

RowFoundStored::~RowFoundStored()
{
    rowsFoundStored() = m_outer;
}

bool RowFoundStored::Names(const DataSet& List, const QString& Table, qint64 Id)
{
    for (const RowFoundStored* found = rowsFoundStored(); found; found = found->m_outer) {
        if (found->m_list == &List && found->m_id == Id && Id > 0
            && found->m_table.compare(Table, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool ListedRowStillStored(DataSet& List)
{
    if (List.state() != DataSet::State::Browse)
        return true;
    const QString table = WrittenTable(List);
    const qint64 id = currentId(List).toLongLong();
    return RowFoundStored::Names(List, table, id)
           || ListedRecordStillStored(table, id, [&List] { List.refresh(); });
}

bool EditWithEditForm(TfrmEditTemplate* EditForm, const QString& Caption, CustomGrid* GridOrTree,
                      const EditNotify& Notify, bool ReadOnly)
{
    DataSet* data = GridOrTree ? GridOrTree->dataSet() : nullptr;
    if (!data)
        return false;
    if (!ListedRowStillStored(*data)) {
        if (Notify)
            Notify();
        return false;
    }
    // from the edit to the cancel: nothing behind the dialog moves its row
    const DialogInProgress pending(EditForm);
    const auto finish = [&] {
        cancelPending(*data);
        if (Notify)
            Notify();
    };
    if (!EditForm || EditForm->isVisible()) {
        warn(TranslateText(EditForm ? QStringLiteral("Can't show nested lookups.")
                                    : QStringLiteral("msgThereIsNoEditForm")));
        finish();
        return false;
    }
    bool confirmed = false;
    try {
        prepareDialog(*EditForm, Caption, *GridOrTree, ReadOnly);
        data->edit();
        confirmed = ShowModalPosting(*EditForm, *data);
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return confirmed;
}

bool ShowModalPosting(TfrmEditTemplate& EditForm, DataSet& Data, const EditNotify& BeforePost,
                      const EditNotify& Reloaded)
{
    CloseCheckGuard guard{EditForm};
    EditForm.SetCloseCheck([&](int result) {
        if (result != ModalResult::mrOk)
            return true;
        if (BeforePost && Data.isEditing())
            BeforePost();
        return CheckRequiredFields(Data, &EditForm) && postKeepingDialog(Data, EditForm, Reloaded);
    });
    return EditForm.ShowModal() == ModalResult::mrOk;
}

bool CopyWithEditForm(TfrmEditTemplate* EditForm, const QString& Caption, CustomGrid* Grid,
                      const EditNotify& Notify, bool ReadOnly, bool DeleteOnCancel)
{
    DataSet* data = Grid ? Grid->dataSet() : nullptr;
    if (!data)
        return false;
    const DialogInProgress pending(EditForm);
    const QVariant copiedId = currentId(*data);
    bool confirmed = false;
    bool copyPosted = false;
    const auto finish = [&] {
        if (data->isActive() && data->state() != DataSet::State::Browse) {
            data->cancel();
            data->locate(QStringLiteral("id"), copiedId);
        }
        if (Notify)
            Notify();
    };
    try {
        QVariantList values;
        CopyRecordAsNew(*data, values);
        if (Notify)
            Notify();
        if (!EditForm) {
            warn(TranslateText(QStringLiteral("msgThereIsNoEditForm")));
        } else {
            prepareDialog(*EditForm, Caption, *Grid, ReadOnly);
            CloseCheckGuard guard{*EditForm};
            EditForm->SetCloseCheck([&](int result) {
                if (result != ModalResult::mrOk)
                    return true;
                if (!CheckRequiredFields(*data, EditForm))
                    return false;
                if (RecordsEqual(*data, values)
                    && ShowMessageDlg(TranslateText(QStringLiteral("msgRecordsAreIdentical")), mtConfirmation,
                                      MsgButtons::YesNo, 0, mbNo)
                           != ModalResult::mrYes)
                    return false;
                copyPosted = postKeepingDialog(*data, *EditForm);
                return copyPosted;
            });
            confirmed = EditForm->ShowModal() == ModalResult::mrOk;
        }
        // Only a copy that reached the database is deleted again: with the
        // copy still pending, the current row is the pending one (cancelled
        // below), never the copied original.
        if (!confirmed && DeleteOnCancel && copyPosted && data->state() == DataSet::State::Browse) {
            data->deleteRecord();
            data->locate(QStringLiteral("id"), copiedId);
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return confirmed;
}

bool IsCopiedField(const Field& Field)
{
    // the record's own id stays empty until the copy is saved: a copy that
    // kept it would be taken for the original by every check of "another
    // record with this value"
    return !Field.isReadOnly() && !(Field.tag() & 1)
           && Field.fieldName().compare(QLatin1String("id"), Qt::CaseInsensitive) != 0;
}

void CopyRecordAsNew(DataSet& DataSet, QVariantList& Values)
{
    Values = QVariantList(DataSet.fieldCount());
    for (int i = 0; i < DataSet.fieldCount(); ++i) {
        const Field& field = DataSet.field(i);
        if (IsCopiedField(field) && !field.isCalculated())
            Values[i] = field.value();
    }
    DataSet.insert();
    for (int i = 0; i < DataSet.fieldCount(); ++i) {
        Field& field = DataSet.field(i);
        if (!IsCopiedField(field) || field.isCalculated())
            continue;
        if (Values[i].isValid())
            field.setValue(Values[i]);
        else
            field.clear();
    }
}

bool RecordsEqual(const DataSet& DataSet, const QVariantList& Values)
{
    for (int i = 0; i < DataSet.fieldCount(); ++i) {
        const Field& field = DataSet.field(i);
        if (!IsCopiedField(field) || field.isCalculated())
            continue;
        const QVariant saved = i < Values.size() ? Values[i] : QVariant();
        const std::optional<QVariant> stored = fieldvalue::toStorage(field.dataType(), saved);
        const QString savedText = stored ? fieldvalue::toText(field.dataType(), *stored) : saved.toString();
        if (field.asString().trimmed() != savedText.trimmed())
            return false;
    }
    return true;
}

bool CheckRequiredFields(DataSet& DataSet)
{
    return CheckRequiredFields(DataSet, nullptr);
}

bool CheckRequiredFields(DataSet& DataSet, const QWidget* Form)
{
    if (!DataSet.isActive())
        return true;
    for (int i = 0; i < DataSet.fieldCount(); ++i) {
        const Field& field = DataSet.field(i);
        if (!field.isRequired() || !(field.isNull() || field.asString().isEmpty()))
            continue;
        warn(formatted(QStringLiteral("msgNeedToSetDataForField"), RequiredFieldCaption(field, DataSet, Form)));
        return false;
    }
    return true;
}

QString RequiredFieldCaption(const Field& Field, const DataSet& DataSet, const QWidget* Form)
{
    if (Form) {
        for (QWidget* editor : Form->findChildren<QWidget*>()) {
            const QVariant bound = editor->property("dataField");
            if (!bound.isValid() || bound.toString().compare(Field.fieldName(), Qt::CaseInsensitive) != 0)
                continue;
            // an editor of another dataset's field of the same name (a detail) does not count
            if (const FieldBinding* binding = FieldBinding::of(editor))
                if (binding->dataSource() && binding->dataSource()->dataSet() != &DataSet)
                    continue;
            const QString caption = labelText(captionLabel(*Form, *editor));
            if (!caption.isEmpty())
                return caption;
        }
    }
    return Field.displayLabel();
}

bool DeleteGridRecords(CustomGrid* Grid, const QString& ConfirmText, TGridDeleteReport* Report)
{
    DataSet* data = Grid ? Grid->dataSet() : nullptr;
    if (!data || !data->isActive() || data->isEmpty())
        return false;
    // the rows asked about are the rows deleted: the list takes no clicks
    // until the last delete (and its scripts and waits) is done
    const DialogInProgress pending;
    if (ShowMessageDlg(ConfirmText, mtConfirmation, MsgButtons::YesNo, 0, mbNo) != ModalResult::mrYes)
        return false;

    std::vector<int> rows = Grid->selectedSourceRows();
    if (rows.size() <= 1) {
        rows.clear();
        rows.push_back(data->currentIndex());
    }
    // Bookmarks first: every delete renumbers the rows after it.
    std::vector<std::pair<Bookmark, QVariant>> marks;
    for (int row : rows) {
        data->setRecNo(row + 1);
        marks.emplace_back(data->bookmark(), Grid->keyValueAt(row));
    }
    TGridDeleteReport report;
    report.Selected = int(marks.size());
    for (const auto& [mark, key] : marks) {
        if (!data->gotoBookmark(mark))
            continue;
        try {
            data->deleteRecord();
            ++report.Deleted;
        } catch (const Abort&) {
            // the writer has told the user why this row stays
            report.RefusedKeys.append(key);
        }
    }
    if (report.Selected > 1 && !report.RefusedKeys.isEmpty())
        ShowMessageDlg(TranslateText(QStringLiteral("msgRecordsDeletedOfSelected"),
                                     report.Deleted, report.Selected, report.RefusedKeys.size()),
                       mtInformation, MsgButtons::OK, 0);
    if (Report)
        *Report = report;
    return true;
}

void SetControlsEditable(QWidget* Control, bool Editable)
{
    if (!Control)
        return;
    QPalette palette = Control->palette();
    const auto paint = [&](QPalette::ColorRole role) {
        palette.setColor(role, Editable ? QColor(Qt::white) : colorFromWin(kReadOnlyColor));
        Control->setPalette(palette);
    };
    if (qobject_cast<TWebStyleLabel*>(Control)) {
        Control->setEnabled(true);
        return;
    }
    if (qobject_cast<TWebStyleButton*>(Control) || qobject_cast<QAbstractButton*>(Control)
        || qobject_cast<QToolBar*>(Control)) {
        Control->setEnabled(Editable);
        return;
    }
    if (setEditorReadOnly(Control, !Editable)) {
        paint(QPalette::Base);
        return;
    }
    if (auto* grid = qobject_cast<CustomGrid*>(Control)) {
        grid->setEditable(Editable && grid->isEnabled());
        return;
    }
    // containers, pages and labels stay usable, so the user can still look
    // through every page of a read-only dialog
    Control->setEnabled(true);
    for (QObject* child : Control->children())
        if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isWindow())
            SetControlsEditable(widget, Editable);
}

bool ClickLookupButton(QWidget* Form)
{
    if (!Form)
        return false;
    const QWidget* active = Form->focusWidget();
    if (!active || active->objectName().size() <= 3)
        return false;
    const QString name = QStringLiteral("btn") + active->objectName().mid(3);
    auto* button = Form->findChild<TWebStyleButton*>(name);
    if (!button)
        return false;
    button->click();
    return true;
}

void RefreshGridKeepPosition(CustomGrid* GridOrTree)
{
    DataSet* data = GridOrTree ? GridOrTree->dataSet() : nullptr;
    if (!data || data->state() != DataSet::State::Browse)
        return;
    const QString keyField = GridOrTree->keyField();
    QVariant key;
    if (!data->isEmpty())
        if (const Field* field = data->findField(keyField))
            key = field->value();
    data->disableControls();
    const auto restore = [&] {
        if (key.isValid() && data->isActive())
            data->locate(keyField, key);
        data->enableControls();
    };
    try {
        data->close();
        data->open();
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

} // namespace vcrm
