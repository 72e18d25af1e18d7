/*
 * Shows who may read or write the records chosen in another grid, SubjectGrid, and lets the user
 * add, toggle and delete those rights. The rows come from a query through a client dataset;
 * subclasses supply the table and may override how grants are checked and written. Every change
 * asks for the user's right inside the transaction that writes it, after HoldRights, so the answer
 * still holds when the row is stored. After a toggle, an addition or a failed deletion the list is
 * read again rather than patched. Buttons, keys and clicks run through runCommand.
 */
#include "forms/TfmRightsFrame.h"

#include "controls/TWebStyleButton.h"
#include "core/CommandGuard.h"
#include "core/MessageDlg.h"
#include "core/ServiceRoutines.h"
#include "core/TdmAdmin.h"
#include "core/TdmConnection.h"
#include "core/TdmModify.h"
#include "forms/menus/dxGridMenus.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Transaction.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"
#include "platform/util/Refusal.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHash>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QScopeGuard>
#include <QSet>
#include <QMouseEvent>
#include <QTreeView>
#include <QVBoxLayout>

namespace vcrm {

namespace {

// Rows of users are drawn in navy, every other data row on light grey.
const QColor kEvenRow(0xF2, 0xF2, 0xF2);
const QColor kUserText(0x00, 0x00, 0x80);

GridColumn column(const QString& field, const QString& caption, int width)
{
    GridColumn c;
    c.fieldName = field;
    c.caption = caption;
    c.width = width;
    return c;
}

// The list dialog that asks until the dictionary dispatcher installs its window.
bool pickFromList(DataSet& list, TRightsGrantee& picked)
{
    QDialog dialog;
    dialog.setWindowTitle(TranslateText(QStringLiteral("Contacts and groups")));
    auto* layout = new QVBoxLayout(&dialog);
    auto* grid = new DataGrid(&dialog);
    // The list shows names only; ID and isUser are read from the dataset's current record after
    // OK.
    grid->setColumns({column(QStringLiteral("Name"), TranslateText(QStringLiteral("Contact/Group")), 260)});
    grid->setDataSet(&list);
    layout->addWidget(grid);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // On Cancel or with an empty list, picked is left untouched and the caller stops.
    if (dialog.exec() != QDialog::Accepted || list.isEmpty())
        return false;
    picked.Id = list.fieldByName(QStringLiteral("ID")).asInteger();
    picked.IsUser = list.fieldByName(QStringLiteral("isUser")).asString() == u"1";
    return true;
}

// Names as a message lists them, each in quotes.
QString quotedNames(const QStringList& names)
{
    QStringList quoted;
    for (const QString& name : names)
        quoted << u'"' + name + u'"';
    return quoted.join(QStringLiteral(", "));
}

TRightsPicker& rightsPicker()
{
    // Created on first use, so a picker can be installed at any time, even during start-up.
    static TRightsPicker picker = pickFromList;
    return picker;
}

} // namespace

void SetRightsPicker(TRightsPicker Picker)
{
    // An empty Picker brings the built-in dialog back, so rightsPicker always holds something that
    // can be called.
    rightsPicker() = Picker ? std::move(Picker) : TRightsPicker(pickFromList);
}

TfmRightsFrame::TfmRightsFrame(const QString& name, QWidget* parent)
    : QWidget(parent)
    , m_qrRights(new SqlQuery(this))
    , m_cdRights(new ClientDataSet(this))
    , m_grid(new DataGrid(this))
    , m_pnlButtons(new QWidget(this))
    , m_btnAdd(new TWebStyleButton(m_pnlButtons))
    , m_btnDelete(new TWebStyleButton(m_pnlButtons))
    , m_pmGrid(new QMenu(this))
{
    setObjectName(name);
    m_qrRights->setObjectName(QStringLiteral("qrRights"));
    m_cdRights->setObjectName(QStringLiteral("cdRights"));
    m_cdRights->setProvider(m_qrRights);
    // The connection is taken at each opening, so the frame can be built before there is one and
    // follows a later change of it.
    m_cdRights->setBeforeOpen([this](DataSet&) {
        if (!dmConnection)
            throw Error(QStringLiteral("No database connection for the rights list"));
        m_qrRights->setConnection(&dmConnection->ADOConnection());
    });
    // Deleting a row from the dataset deletes the stored row first; DeleteRights relies on this
    // and has no delete statement of its own.
    m_cdRights->setBeforeDelete([this](DataSet& d) {
        dmModify->DeleteRecord(RightsTable(), d, TranslateText(QStringLiteral("msgCantDeleteAccessRight")));
    });
    // the rights as check boxes; the rest as the list reads them
    const struct { const char* name; FieldType type; } kFields[] = {
        {"id", FieldType::Integer},       {"Contact_id", FieldType::Integer}, {"Group_id", FieldType::Integer},
        {"Subj_id", FieldType::Integer},  {"CanRead", FieldType::Boolean},    {"CanWrite", FieldType::Boolean},
        {"Name", FieldType::String},      {"IsUser", FieldType::String},      {"ImageIndex", FieldType::Integer}};
    for (const auto& f : kFields)
        m_cdRights->addField(FieldDef{QString::fromLatin1(f.name), f.type});
    m_btnAdd->setObjectName(QStringLiteral("btnAdd"));
    m_btnAdd->setCaption(TranslateText(QStringLiteral("Add...")));
    m_btnDelete->setObjectName(QStringLiteral("btnDelete"));
    m_btnDelete->setCaption(TranslateText(QStringLiteral("Delete...")));
    auto* buttons = new QHBoxLayout(m_pnlButtons);
    buttons->setContentsMargins(4, 4, 4, 4);
    buttons->addWidget(m_btnAdd);
    buttons->addWidget(m_btnDelete);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pnlButtons);
    layout->addWidget(m_grid, 1);
    buildGrid();
    connect(m_btnAdd, &QPushButton::clicked, this, [this] { runCommand(this, [this] { AddRights(); }); });
    connect(m_btnDelete, &QPushButton::clicked, this, [this] { runCommand(this, [this] { DeleteRights(); }); });
    // Opening, closing and re-reading the list change whether there is something to delete, so the
    // buttons follow the dataset's own signals.
    connect(m_cdRights, &DataSet::rowsReset, this, &TfmRightsFrame::UpdateButtons);
    connect(m_cdRights, &DataSet::stateChanged, this, &TfmRightsFrame::UpdateButtons);
    // Mouse events arrive at the viewport and key events at the view itself, so both need the
    // filter.
    m_grid->view()->viewport()->installEventFilter(this);
    m_grid->view()->installEventFilter(this);
    m_pmGrid->setObjectName(QStringLiteral("pmGrid"));
    AttachGridPopupMenu(m_grid, m_pmGrid, [this] { GridMenuPopup(); });
}

TfmRightsFrame::~TfmRightsFrame() = default;

// Sets the columns and the drawing of the rows. The id column is hidden but present, as it is the
// key by which selected rows are found again.
void TfmRightsFrame::buildGrid()
{
    m_grid->setMultiSelect(true);
    m_grid->setKeyField(QStringLiteral("id"));
    m_grid->setGroupPanelVisible(false);
    m_grid->setDataSet(m_cdRights);
    GridColumn kind = column(QStringLiteral("IsUser"), QStringLiteral(" "), 24);
    kind.customizable = false;
    GridColumn id = column(QStringLiteral("id"), QStringLiteral("id"), 40);
    id.visible = false;
    m_grid->setColumns({kind, column(QStringLiteral("Name"), TranslateText(QStringLiteral("Contact/Group")), 220),
                        column(QStringLiteral("CanWrite"), TranslateText(QStringLiteral("Write")), 60),
                        column(QStringLiteral("CanRead"), TranslateText(QStringLiteral("Read")), 60), id});
    m_grid->setCellStyleHook([this](GridCellStyle& style) {
        // Group rows and rows without a source record have no values to read.
        if (style.rowKind != GridRowKind::Data || style.sourceRow < 0)
            return;
        const bool user = m_grid->valueAt(style.sourceRow, QStringLiteral("IsUser")).toString() == u"1";
        if (style.column == m_grid->columnOfField(QStringLiteral("IsUser"))) {
            // a user, a public group or a private group
            const int image = m_grid->valueAt(style.sourceRow, QStringLiteral("ImageIndex")).toInt();
            // The column holds "0" or "1"; a sign is drawn in its place. ImageIndex 1 is a private
            // group, and any other value of a group row counts as public here.
            style.text = user ? QStringLiteral("\u263A") : image == 1 ? QStringLiteral("\u25A3") : QStringLiteral("\u25A1");
        }
        // sourceRow counts from 0, so the second, fourth and sixth records are shaded. Selected
        // and focused cells keep their own background.
        if (!style.selected && !style.focused && style.sourceRow % 2 == 1)
            style.background = kEvenRow;
        if (user && !style.selected)
            style.textColor = kUserText;
    });
}

// Adding needs an editable frame, an open rights list and at least one record in the subject grid;
// deleting also needs a row to delete. With records but no rights, Add is enabled and Delete is
// not. When neither is possible the whole button bar is hidden.
void TfmRightsFrame::UpdateButtons()
{
    const DataSet* section = SubjectGrid ? SubjectGrid->dataSet() : nullptr;
    const bool canAdd = SubjectGrid && Editable && m_cdRights->isActive() && section && section->isActive()
                        && !section->isEmpty();
    const bool canDelete = canAdd && !m_cdRights->isEmpty();
    m_btnAdd->setEnabled(canAdd);
    m_btnDelete->setEnabled(canDelete);
    m_pnlButtons->setVisible(canAdd || canDelete);
}

QList<qint64> TfmRightsFrame::ChosenRecords() const
{
    QList<qint64> records;
    if (!SubjectGrid)
        return records;
    // the focused record, or every selected one (a group row brings its records)
    const QVariantList keys = SubjectGrid->selectedCount() > 1 ? SubjectGrid->selectedKeyValues()
                                                                : QVariantList{SubjectGrid->focusedKeyValue()};
    // With no focused record the single key is invalid or null and is dropped, so the result may
    // be empty.
    for (const QVariant& key : keys) {
        if (key.isValid() && !key.isNull())
            records.append(key.toLongLong());
    }
    return records;
}

// The current user's level on the record, compared with kRightWrite by the callers. Subclasses
// whose rights are judged otherwise override it.
int TfmRightsFrame::CurrentUserRights(qint64 Record) const
{
    return dmAdmin->GetRights(RightsTable(), Record, CurrentUserID);
}

// One of group and contact gets the id and the other stays null. Reading is always part of a
// grant; CanWrite decides between full and read-only access.
void TfmRightsFrame::InsertGrant(qint64 Record, const TRightsGrantee& Grantee, bool CanWrite) const
{
    dmAdmin->InsertRight(RightsTable(), Record, Grantee.IsUser ? QVariant() : QVariant(Grantee.Id),
                         Grantee.IsUser ? QVariant(Grantee.Id) : QVariant(), true, CanWrite);
}

// Looks for exactly the grant InsertGrant would write, with the same CanWrite. A grantee with
// read-only access therefore does not count as already having full access.
bool TfmRightsFrame::HasGrant(qint64 Record, const TRightsGrantee& Grantee, bool CanWrite) const
{
    return dmAdmin->FindRight(RightsTable(), Record, Grantee.IsUser ? QVariant() : QVariant(Grantee.Id),
                              Grantee.IsUser ? QVariant(Grantee.Id) : QVariant(), true, CanWrite);
}

bool TfmRightsFrame::MayChangeRights(qint64 Record) const
{
    // When only administrators may change rights, a write right on the record does not help.
    if (AdministratorsOnly)
        return CurrentUserIsAdmin;
    return CurrentUserRights(Record) >= kRightWrite;
}

// Finds a name for messages without moving the list's current record: rows are read by their
// index. An unset key field of the grid means "id".
QString TfmRightsFrame::ListedName(qint64 Record) const
{
    const DataSet* list = SubjectGrid ? SubjectGrid->dataSet() : nullptr;
    const Field* key = list && list->isActive() ? list->findField(SubjectGrid->keyField().isEmpty()
                                                                       ? QStringLiteral("id")
                                                                       : SubjectGrid->keyField())
                                                : nullptr;
    for (int row = 0; key && row < list->recordCount(); ++row) {
        if (list->storedValue(row, key->index()).toLongLong() != Record)
            continue;
        // its name, else the first column the list shows with a text
        if (const QString name = SubjectGrid->valueAt(row, QStringLiteral("Name")).toString().trimmed();
            !name.isEmpty())
            return name;
        for (int column : SubjectGrid->visibleColumnsInOrder()) {
            if (const QString text = SubjectGrid->valueAt(row, SubjectGrid->column(column).fieldName).toString().trimmed();
                !text.isEmpty())
                return text;
        }
        // The record was found but shows no text; its number is used, as for a record that is not
        // in the list at all.
        break;
    }
    return QString::number(Record);
}

// Throws a Refusal naming the record, which ends the caller's write. To be called inside the
// transaction that changes the rights, and the hold must come before the question.
void TfmRightsFrame::CheckMayChangeRights(qint64 Record) const
{
    // asked in the transaction that changes the rights: a right taken from
    // him by now is read, and one taken while it runs waits for its end
    dmAdmin->HoldRights(RightsTable(), Record, CurrentUserID);
    if (!MayChangeRights(Record))
        throw Refusal(TranslateText(QStringLiteral("msgCantChangeAccessRightsOf"), ListedName(Record)));
}

// Writes both flags of the current row, even when just one changed, because a click on one can
// change the other. The caller must have placed the dataset on the row and reads the list again
// afterwards, on success and on failure.
void TfmRightsFrame::StoreRow(bool CanRead, bool CanWrite)
{
    if (!dmModify)
        throw Error(QStringLiteral("The rights have no record writer"));
    // Read before editing starts, as the check inside SaveRecord needs the record's id.
    const qint64 record = m_cdRights->fieldByName(QStringLiteral("Subj_id")).asInteger();
    m_cdRights->edit();
    // Whether SaveRecord returns or throws, the dataset must not stay in edit mode, or the
    // following refresh would meet a half-edited row.
    const auto done = qScopeGuard([this] {
        if (m_cdRights->isEditing())
            m_cdRights->cancel(); // the list is read again afterwards
    });
    for (const auto& [name, value] : {std::pair{"CanRead", CanRead}, std::pair{"CanWrite", CanWrite}}) {
        Field& flag = m_cdRights->fieldByName(QLatin1String(name));
        flag.setReadOnly(false);
        // The mark is added with an or, so other bits of the tag survive.
        flag.setTag(flag.tag() | kWrittenFieldTag);
        flag.setAsInteger(value ? 1 : 0);
    }
    // asked in the row's transaction, before the row is written (his own
    // row may be the one that changes): a right taken from him meanwhile, or
    // a page left editable, changes nothing
    dmModify->SaveRecord(RightsTable(), *m_cdRights, [this, record](Params&) { CheckMayChangeRights(record); });
}

// Works out both flags after a click on one of them. As read/write pairs, a click on Read turns
// 1/1 into 0/0, 1/0 into 0/0 and 0/0 into 1/0. A click on Write turns 0/0 and 1/0 into 1/1, and
// 1/1 into 1/0. Neither leaves a row that can write but not read.
void TfmRightsFrame::ToggleRight(int sourceRow, const QString& FieldName)
{
    if (!Editable || !m_cdRights->isActive() || sourceRow < 0 || sourceRow >= m_cdRights->recordCount())
        return;
    const bool isRead = FieldName.compare(QLatin1String("CanRead"), Qt::CaseInsensitive) == 0;
    // A click on any other column, such as the name, changes nothing.
    if (!isRead && FieldName.compare(QLatin1String("CanWrite"), Qt::CaseInsensitive) != 0)
        return;
    // Record numbers start at 1 and source rows at 0.
    m_cdRights->setRecNo(sourceRow + 1);
    bool read = m_cdRights->fieldByName(QStringLiteral("CanRead")).asInteger() == 1;
    bool write = m_cdRights->fieldByName(QStringLiteral("CanWrite")).asInteger() == 1;
    if (isRead) {
        if (read && write)
            read = write = false; // read and write lose both
        else
            read = !read;
    } else {
        write = !write;
        if (write)
            read = true; // writing includes reading
    }
    try {
        StoreRow(read, write);
    } catch (...) {
        // a refusal leaves the rows as stored now, which the list shows
        RefreshKeepPosition();
        throw;
    }
    RefreshKeepPosition();
}

// Reads the list again and returns to the row with the same id. The id has to be kept before
// close. If another user deleted that row, locate finds nothing and the list stays where opening
// left it.
void TfmRightsFrame::RefreshKeepPosition()
{
    const QVariant current = m_cdRights->isActive() && !m_cdRights->isEmpty()
                                 ? m_cdRights->fieldByName(QStringLiteral("id")).value()
                                 : QVariant();
    m_cdRights->close();
    m_cdRights->open();
    if (current.isValid())
        m_cdRights->locate(QStringLiteral("id"), current);
    UpdateButtons();
}

// Gives one user or group the same right on all the chosen records. It goes in this order: note
// the records and their names, let the user pick a grantee, ask for full or read-only access,
// write everything in one transaction, then report the records passed over. Leaving the picker or
// the question without a choice writes nothing.
void TfmRightsFrame::AddRights()
{
    if (!SubjectGrid || !dmAdmin)
        return;
    // the records chosen by their names in the list as the user chose them:
    // the list may be read again before the grant is written
    const QList<qint64> chosen = ChosenRecords();
    QHash<qint64, QString> names;
    for (qint64 record : chosen)
        names.insert(record, ListedName(record));
    dmAdmin->RefreshUserLists();
    SqlQuery& list = dmAdmin->qrAdmUserAndGroup();
    // no private groups: a grant to one would reach only its owner
    struct Unfilter
    {
        // The list belongs to dmAdmin and is used elsewhere too, so the filter is taken off on
        // every way out, including a return from the picker and an exception.
        SqlQuery& l;
        ~Unfilter()
        {
            l.setFiltered(false);
            l.setFilterPredicate({});
        }
    } unfilter{list};
    list.setFilterPredicate(
        [](const DataSet& d) { return d.fieldByName(QStringLiteral("ImageIndex")).asInteger() != 1; });
    list.setFiltered(true);
    TRightsGrantee grantee;
    // The picker gets the filtered list, so private groups are not offered to a replaced picker
    // either.
    if (!rightsPicker()(list, grantee))
        return;
    // the user or group as the list offered it, should another user delete it
    QString granteeName;
    // Both id and kind are compared, because a user and a group can have the same number. The
    // search stops at the first match with a name.
    for (list.first(); !list.eof() && granteeName.isEmpty(); list.next()) {
        if (list.fieldByName(QStringLiteral("ID")).asInteger() == grantee.Id
            && (list.fieldByName(QStringLiteral("isUser")).asString() == u"1") == grantee.IsUser)
            granteeName = list.fieldByName(QStringLiteral("Name")).asString();
    }
    // Yes grants reading and writing, No reading only; Cancel or closing the box gives up.
    const int answer = ShowMessageDlg(TranslateText(QStringLiteral("msgSetFullAccessRights")), mtConfirmation,
                                      MsgButtons::YesNoCancel, 0, mbYes);
    if (answer != msgDlgModalResult(mbYes) && answer != msgDlgModalResult(mbNo))
        return;
    const bool canWrite = answer == msgDlgModalResult(mbYes);
    // Whether the user may change each record's rights is asked in the
    // transaction that writes them: a record he may not change (a right
    // another user took from him meanwhile too) is passed over and named, the
    // others receive the grant. One of them, or the user or group chosen,
    // deleted by another user by now is said by name and leaves every record
    // as it was.
    QList<TdmModify::Reference> references;
    // Everything the new rows will point to: each record and the grantee. WriteReferring uses the
    // column name to tell them apart when one is gone.
    for (qint64 record : chosen)
        references.append({QStringLiteral("Subj_id"), record});
    references.append({grantee.IsUser ? QStringLiteral("Contact_id") : QStringLiteral("Group_id"), grantee.Id});
    QStringList withoutRight;
    int present = 0;
    try {
        WriteReferring(RightsTable(), references, [&] {
            Transaction transaction(dmConnection->ADOConnection());
            QList<qint64> granted;
            // Both results are reset inside the function, so running it again would not count a
            // record twice.
            withoutRight.clear();
            present = 0;
            // Sorts the records first and inserts afterwards, so all rights are held and asked
            // before the first new row is written.
            for (qint64 record : chosen) {
                dmAdmin->HoldRights(RightsTable(), record, CurrentUserID);
                if (CurrentUserRights(record) < kRightWrite || (AdministratorsOnly && !CurrentUserIsAdmin))
                    withoutRight << names.value(record);
                else if (HasGrant(record, grantee, canWrite))
                    ++present;
                else
                    granted << record;
            }
            // Records without permission or with the same grant already present are not in this
            // list. If nothing is left, the transaction commits without an insert.
            for (qint64 record : std::as_const(granted))
                InsertGrant(record, grantee, canWrite);
            transaction.commit();
        });
    } catch (const ReferenceDeletedMeanwhile& gone) {
        // The exception carries only the column and id. A deleted record gets the name noted at
        // the start, anything else the grantee's name from the picker list.
        throw gone.NamedAs(gone.Column.compare(QLatin1String("Subj_id"), Qt::CaseInsensitive) == 0
                               ? names.value(gone.Id)
                               : granteeName);
    }
    RefreshKeepPosition();
    // With 5 records chosen, 1 without permission and 2 that have the grant already, skipped is 3
    // and the message speaks of 3 out of 5. The two reasons are then listed separately.
    const int skipped = int(withoutRight.size()) + present;
    if (skipped > 0) {
        QString text = TranslateText(QStringLiteral("msgCantSetAccessRightforXforYObjects"), skipped, chosen.size())
                       + QStringLiteral("\n") + TranslateText(QStringLiteral("Reason:")) + QStringLiteral(" \n");
        if (!withoutRight.isEmpty())
            text += TranslateText(QStringLiteral("msgNotHaveFullAccessRight"), withoutRight.size()) + QStringLiteral("\n")
                    + quotedNames(withoutRight) + QStringLiteral("\n");
        if (present > 0)
            text += TranslateText(QStringLiteral("msgAlreadyHaveRights"), present);
        ShowMessageDlg(text.trimmed(), mtWarning, MsgButtons::OK, 0);
    }
}

// Deletes the selected rights after one question. The grid's selection counts only from two rows
// up; otherwise the dataset's current row is meant.
void TfmRightsFrame::DeleteRights()
{
    if (!m_cdRights->isActive() || m_cdRights->isEmpty())
        return;
    if (ShowMessageDlg(TranslateText(QStringLiteral("msgDoYouWishToDeleteAccessRights")), mtConfirmation,
                       MsgButtons::YesNo, 0, mbYes)
        != msgDlgModalResult(mbYes))
        return;
    if (dmAdmin)
        dmAdmin->RefreshUserLists();
    // The ids are copied first, because each deletion moves the current row and changes the
    // selection.
    QVariantList ids = m_grid->selectedCount() > 1 ? m_grid->selectedKeyValues()
                                                   : QVariantList{m_cdRights->fieldByName(QStringLiteral("id")).value()};
    // the rows chosen go together or none does; whether the user may change
    // the record's rights is asked in the transaction that deletes them
    try {
        Transaction transaction(dmConnection->ADOConnection());
        // Each record is checked once, before its first row goes. With three rights of one record
        // selected, the check runs for the first only, so deleting the user's own right does not
        // stop the other two.
        QSet<qint64> allowed;
        for (const QVariant& id : std::as_const(ids)) {
            // A row no longer in the list is passed over; there is nothing left to delete.
            if (!m_cdRights->locate(QStringLiteral("id"), id))
                continue;
            const qint64 record = m_cdRights->fieldByName(QStringLiteral("Subj_id")).asInteger();
            if (!allowed.contains(record)) {
                CheckMayChangeRights(record);
                allowed.insert(record);
            }
            m_cdRights->deleteRecord(); // a refusal is shown by the writer and stops here
        }
        transaction.commit();
    } catch (...) {
        // the rows taken from the list before the refusal are stored still
        RefreshKeepPosition();
        throw;
    }
    // Reached only after the commit, so subclasses and owners do not react to a deletion that was
    // undone.
    AfterDelete();
    UpdateButtons();
}

// Returns true when the key was used, and eventFilter then keeps it from the grid.
bool TfmRightsFrame::keyPressed(int key, Qt::KeyboardModifiers modifiers)
{
    // The button's state stands for all conditions of deleting. While it is disabled the key is
    // passed on, and a click through it runs the same guarded command as the mouse.
    if (key == Qt::Key_Delete && m_btnDelete->isEnabled()) {
        m_btnDelete->click();
        return true;
    }
    if (key == Qt::Key_A && modifiers == Qt::ControlModifier) {
        m_grid->selectAll();
        return true;
    }
    if (key == Qt::Key_F5) {
        runCommand(this, [this] {
            // When RunRefresh is set, it receives the refresh as a function and decides how to run
            // it.
            if (RunRefresh)
                RunRefresh([this] { RefreshKeepPosition(); });
            else
                RefreshKeepPosition();
        });
        return true;
    }
    return false;
}

bool TfmRightsFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid->view() && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (keyPressed(key->key(), key->modifiers()))
            return true;
    }
    if (watched == m_grid->view()->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            // The click position is relative to the viewport, but hitTest expects the grid's
            // coordinates.
            const GridHitInfo hit =
                m_grid->hitTest(m_grid->view()->viewport()->mapTo(m_grid, mouse->position().toPoint()));
            if (hit.area == GridHitInfo::Area::DataCell && hit.column >= 0) {
                // Field name and row are copied before the command starts, as toggling reads the
                // list again and the hit may no longer match.
                const QString field = m_grid->column(hit.column).fieldName;
                const int row = hit.sourceRow;
                runCommand(this, [this, row, field] { ToggleRight(row, field); });
            }
        }
    }
    // The mouse release is not consumed, so the grid still finishes its own selection and focus
    // handling.
    return QWidget::eventFilter(watched, event);
}

} // namespace vcrm

#include "moc_TfmRightsFrame.cpp"
