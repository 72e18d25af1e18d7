/*
 * Shows the files attached to one record in a grid, with buttons and a menu to add, open, delete
 * and save them and a memo for the focused file's description. The list is a query on a link table
 * and a subject id, so SetLinkTable has to come before SetSubjectId. File content goes through one
 * FileStore made on first use. Moving the focus, changing the subject or refreshing first passes
 * through PostChanges, then the list is read if needed, and UpdateButtons brings buttons and memo
 * in line with the focused row. m_descriptionId ties the memo to its file, and three flags keep
 * these nested calls from repeating each other.
 */
#include "framework/addinfo/TfmFile.h"

#include "core/CommandGuard.h"
#include "core/DataChain.h"
#include "core/TdmModify.h"
#include "forms/EditFormRoutines.h"
#include "forms/GridRoutines.h"
#include "core/MessageDlg.h"
#include "core/ServiceRoutines.h"
#include "controls/TWebPanel.h"
#include "core/TStorage.h"
#include "core/TdmConnection.h"
#include "core/services/IMainWindow.h"
#include "core/SystemSettings.h"
#include "framework/addinfo/FileStore.h"
#include "framework/templates/SectionTemplateTools.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"
#include "platform/util/Refusal.h"
#include "platform/widgets/FileDialogs.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace vcrm {

namespace {

// One handler shared by all frames. It is returned by reference, so the setter assigns through it,
// and it is empty until something is installed, which callers have to test for.
std::function<void(const TFileOpenThread::Target&)>& changedFileHandler()
{
    static std::function<void(const TFileOpenThread::Target&)> handler;
    return handler;
}

std::function<bool(const QUrl&)>& openerHook()
{
    static std::function<bool(const QUrl&)> open;
    return open;
}

// An installed opener replaces the desktop service entirely, and its result is taken the same way:
// false means nothing opened the address, and the callers warn.
bool openWithDesktop(const QUrl& url)
{
    return openerHook() ? openerHook()(url) : QDesktopServices::openUrl(url);
}

// The table name cannot be a bound parameter, so it is put into the text, where arg() fills every
// %1; SetLinkTable checks the name first. The outer joins keep files whose creator or modifier has
// no contact row. Rows are ordered by description, so saving a description can move its row.
const char kListSql[] =
    "SELECT cm_File.IsArchive, cm_File.id, cm_File.Name, cm_File.DateCreate, cm_File.DateModify, "
    "cm_File.IsLink, cm_File.Description, cm_File.Modifier_id, cm_File.Creator_id, "
    "cm_Contact_2.Name AS ModifierName, cm_Contact_1.Name AS CreatorName "
    "FROM ((cm_File INNER JOIN %1 ON cm_File.id = %1.File_id) "
    "LEFT OUTER JOIN cm_Contact cm_Contact_1 ON cm_File.Creator_id = cm_Contact_1.ID) "
    "LEFT OUTER JOIN cm_Contact cm_Contact_2 ON cm_File.Modifier_id = cm_Contact_2.ID "
    "WHERE %1.Subj_id = :Subj_id ORDER BY cm_File.Description, cm_File.id";

// Anything but Yes, such as closing the dialog, counts as a refusal.
bool confirmed(const QString& text)
{
    return ShowMessageDlg(text, mtConfirmation, MsgButtons::YesNo, 0, mbNo) == msgDlgModalResult(mbYes);
}

void warn(const QString& text) { ShowMessageDlg(text, mtWarning, MsgButtons::OK, 0); }

// The stored name's last part, as the save dialog proposes it: a name that
// came from another system may hold either separator and ".." parts, which
// would lead the dialog out of the folder the user is in.
QString ProposedFileName(const QString& Stored)
{
    // "C:\docs\report.doc" gives "report.doc", while "docs/.." and "docs/" both give an empty
    // name, so the dialog opens with no proposal.
    QString name = Stored.section(QRegularExpression(QStringLiteral("[/\\\\]")), -1).trimmed();
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        name.clear();
    return name;
}

// While a file moves between the disk and the database: a bar with Cancel
// once it takes more than one step, the window kept painting meanwhile.
class TransferProgress
{
public:
    // The callback is lodged in the store and holds this object's address, so the object must
    // outlive the transfer and cannot be copied; the destructor takes the callback out again. The
    // store has one such callback, so a second TransferProgress on it would displace the first.
    TransferProgress(QWidget* parent, FileStore& store, const QString& text)
        : m_store(store)
    {
        store.setProgress([this, parent, text](qint64 done, qint64 total) {
            // Content of one chunk or less gets no dialog. Leaving here also keeps a total of zero
            // away from the division below.
            if (total <= FileStore::kChunkSize)
                return true;
            if (!m_dialog) {
                m_dialog = std::make_unique<QProgressDialog>(text, TranslateText(QStringLiteral("Cancel")), 0, 1000,
                                                             parent);
                m_dialog->setObjectName(QStringLiteral("dlgFileProgress"));
                m_dialog->setWindowModality(Qt::WindowModal);
                m_dialog->setMinimumDuration(300);
                // Reaching the maximum would otherwise reset and hide the dialog on the last step,
                // while the call may still be at work. It closes with this object instead.
                m_dialog->setAutoClose(false);
                m_dialog->setAutoReset(false);
            }
            // Progress is scaled to 0..1000 in 64 bits before the cast, so large sizes do not
            // overflow: 3 MB of 12 MB gives 250.
            m_dialog->setValue(static_cast<int>(done * 1000 / total));
            // The transfer runs in the user interface thread, so without this call the click on
            // Cancel would not arrive. Other waiting events are handled here too; the window-modal
            // dialog holds back input to its parent window once it is shown.
            QCoreApplication::processEvents();
            return !m_dialog->wasCanceled();
        });
    }
    ~TransferProgress() { m_store.setProgress({}); }
    TransferProgress(const TransferProgress&) = delete;
    TransferProgress& operator=(const TransferProgress&) = delete;

private:
    FileStore& m_store;
    std::unique_ptr<QProgressDialog> m_dialog;
};

} // namespace

// The columns must exist before their saved layout can be applied. The query is still closed at
// this point, so the last call leaves every button disabled.
TfmFile::TfmFile(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("fmFiles"));
    buildControls();
    m_grid->restoreLayout(LayoutKey());
    UpdateButtons();
}

// Child widgets are deleted by the base class after this body, so the grid is still there to be
// asked for its layout.
TfmFile::~TfmFile()
{
    m_grid->storeLayoutOnClose(LayoutKey());
}

QString TfmFile::LayoutKey()
{
    return TStorage::defaultRoot() + QStringLiteral("\\fmFiles\\grdFiles");
}

void TfmFile::setChangedFileHandler(std::function<void(const TFileOpenThread::Target&)> handler)
{
    changedFileHandler() = std::move(handler);
}

void TfmFile::setOpener(std::function<bool(const QUrl&)> open)
{
    openerHook() = std::move(open);
}

// The store takes the connection as it is at the first call. UpdateButtons runs often and
// therefore looks at m_store directly, without creating it.
FileStore& TfmFile::store()
{
    if (!m_store)
        m_store = std::make_unique<FileStore>(dmConnection->ADOConnection());
    return *m_store;
}

void TfmFile::buildControls()
{
    m_qrFile = new SqlQuery(this);
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("grdFiles"));
    m_grid->setKeyField(QStringLiteral("id"));
    m_grid->setMultiSelect(true);
    m_grid->setGroupPanelVisible(false);
    std::vector<GridColumn> columns;
    const auto column = [&](const char* field, const QString& caption, int width, bool visible = true) {
        GridColumn c;
        c.fieldName = QLatin1String(field);
        c.caption = caption;
        c.width = width;
        c.visible = visible;
        c.readOnly = true;
        return c;
    };
    columns.push_back(column("id", QStringLiteral("id"), 40, false));
    GridColumn isLink = column("IsLink", TranslateText(QStringLiteral("Link")), 50);
    isLink.kind = ColumnKind::Check;
    isLink.checkShowsText = true;
    columns.push_back(isLink);
    columns.push_back(column("Name", TranslateText(QStringLiteral("File name")), 220));
    columns.push_back(column("DateCreate", TranslateText(QStringLiteral("Created")), 110, false));
    columns.push_back(column("DateModify", TranslateText(QStringLiteral("Modified")), 110, false));
    columns.push_back(column("Description", TranslateText(QStringLiteral("Description")), 200));
    columns.push_back(column("CreatorName", TranslateText(QStringLiteral("Creator")), 120));
    columns.push_back(column("ModifierName", TranslateText(QStringLiteral("Modifier")), 120));
    GridColumn archive = column("IsArchive", TranslateText(QStringLiteral("Archive")), 60);
    archive.kind = ColumnKind::Check;
    archive.checkShowsText = true;
    columns.push_back(archive);
    m_grid->setColumns(std::move(columns));
    // Cells are painted for any row, so values are taken by source row and the query's current row
    // is left alone. Group and other non-data rows get only the background. A row that is both a
    // link and archived is navy, as the link is tested first.
    m_grid->setCellStyleHook([this](GridCellStyle& cell) {
        // every other row shaded; links navy, archived versions grey
        GetGridRowColor(*m_grid, cell, cell.background);
        if (cell.rowKind != GridRowKind::Data || cell.sourceRow < 0 || !m_qrFile->isActive())
            return;
        const int link = m_qrFile->fieldByName(QStringLiteral("IsLink")).index();
        const int archive = m_qrFile->fieldByName(QStringLiteral("IsArchive")).index();
        if (link >= 0 && m_qrFile->storedValue(cell.sourceRow, link).toInt() == 1)
            cell.textColor = QColor(0, 0, 128);
        else if (archive >= 0 && m_qrFile->storedValue(cell.sourceRow, archive).toInt() == 1)
            cell.textColor = Qt::gray;
    });

    // the description in a panel the user can fold, its state kept
    m_pnlDescription = new TWebPanel(this);
    m_pnlDescription->setObjectName(QStringLiteral("pnlDescription"));
    m_pnlDescription->setCaption(TranslateText(QStringLiteral(" Description")));
    m_pnlDescription->setCanClose(true);
    m_pnlDescription->setOpenHeight(60 + m_pnlDescription->foldedHeight());
    m_pnlDescription->setRegistryPath(TStorage::defaultRoot() + QStringLiteral("\\Files\\Description"));
    m_pnlDescription->setStoreToRegistry(true);
    m_description = new QPlainTextEdit(m_pnlDescription);
    m_description->setObjectName(QStringLiteral("edtDescription"));
    makeDescriptionData();
    m_pnlDescription->contentLayout()->addWidget(m_description);

    m_btnAddFile = new QPushButton(TranslateText(QStringLiteral("Add file...")), this);
    m_btnAddLink = new QPushButton(TranslateText(QStringLiteral("Add link...")), this);
    m_btnEdit = new QPushButton(TranslateText(QStringLiteral("Edit...")), this);
    m_btnDeleteFile = new QPushButton(TranslateText(QStringLiteral("Delete...")), this);
    m_btnOpenFile = new QPushButton(TranslateText(QStringLiteral("Save to file...")), this);
    m_btnAddFile->setObjectName(QStringLiteral("btnAddFile"));
    m_btnAddLink->setObjectName(QStringLiteral("btnAddLink"));
    m_btnEdit->setObjectName(QStringLiteral("btnEdit"));
    m_btnDeleteFile->setObjectName(QStringLiteral("btnDeleteFile"));
    m_btnOpenFile->setObjectName(QStringLiteral("btnOpenFile"));

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_btnAddFile, m_btnAddLink, m_btnEdit, m_btnDeleteFile, m_btnOpenFile})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(buttons);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_pnlDescription);
    // the list shows a few files whatever room the page is given (the
    // header and four rows of the grid's font); the page grows for them
    const int line = m_grid->fontMetrics().height() + 6;
    // With a font 14 pixels high a line is 20, and the minimum height comes to 5 * 20 + 4 = 104.
    m_grid->setMinimumHeight(5 * line + 4);

    // the grid's menu and keys
    m_pmGrid = new QMenu(this);
    m_pmGrid->setObjectName(QStringLiteral("pmGrid"));
    m_actGoToCreator = m_pmGrid->addAction(TranslateText(QStringLiteral("Go to creator...")));
    m_actGoToCreator->setObjectName(QStringLiteral("miGoToCreator"));
    m_actGoToModifier = m_pmGrid->addAction(TranslateText(QStringLiteral("Go to modifier...")));
    m_actGoToModifier->setObjectName(QStringLiteral("miGoToModifier"));
    connect(m_actGoToCreator, &QAction::triggered, this, [this] { runCommand(this, [this] { GoToCreator(); }); });
    connect(m_actGoToModifier, &QAction::triggered, this, [this] { runCommand(this, [this] { GoToModifier(); }); });
    connect(m_grid, &CustomGrid::popupRequested, this, [this](const GridHitInfo& hit, const QPoint& pos) {
        if (hit.isHeader() || hit.isFooter())
            return; // the grid's own header and footer menus
        // The menu's two entries depend on the focused file, so their state is brought up to date
        // before the menu opens.
        UpdateButtons();
        m_pmGrid->exec(pos);
    });
    // The shortcuts work only while the focus is in the grid or its children. Delete and Ctrl+A
    // typed in the description memo therefore keep their text meaning.
    const auto key = [this](const char* name, const QKeySequence& sequence, std::function<void()> handler) {
        auto* action = new QAction(this);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(sequence);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, [this, handler] { runCommand(this, handler); });
        m_grid->addAction(action);
    };
    // Goes through the button, so the key obeys the same enabled state and asks the same question
    // as a click.
    key("actDelete", QKeySequence(Qt::Key_Delete), [this] {
        if (m_btnDeleteFile->isEnabled())
            m_btnDeleteFile->click();
    });
    key("actSelectAll", QKeySequence(Qt::CTRL | Qt::Key_A), [this] { m_grid->selectAll(); });
    key("actRefresh", QKeySequence(Qt::Key_F5), [this] { Refresh(); });

    connect(m_btnAddFile, &QPushButton::clicked, this, [this] { runCommand(this, [&] { addFileClicked(false); }); });
    connect(m_btnAddLink, &QPushButton::clicked, this, [this] { runCommand(this, [&] { addFileClicked(true); }); });
    connect(m_btnEdit, &QPushButton::clicked, this, [this] { runCommand(this, [&] { OpenCurrent(true); }); });
    connect(m_btnDeleteFile, &QPushButton::clicked, this, [this] {
        runCommand(this, [&] {
            if (confirmed(TranslateText(QStringLiteral("msgDoYouWantToDeleteFiles"))))
                DeleteSelected();
        });
    });
    connect(m_btnOpenFile, &QPushButton::clicked, this, [this] { runCommand(this, [&] { saveToFileClicked(); }); });
    connect(m_grid, &CustomGrid::rowDoubleClicked, this, [this](int) {
        if (m_btnEdit->isEnabled())
            runCommand(this, [&] { OpenCurrent(false); });
    });
    // When this arrives the grid already stands on the new row, but m_descriptionId and the memo
    // still belong to the old one, so PostChanges saves to the right file. UpdateButtons must come
    // after it, since it replaces the memo's text.
    connect(m_grid, &CustomGrid::focusedRowChanged, this, [this](int) {
        if (m_posting)
            return;
        const bool posted = [this] {
            const QScopedValueRollback moving(m_movingRow, true);
            return PostChanges();
        }();
        if (!posted) {
            // back to editing: the grid stays on the file whose text is not saved
            m_posting = true;
            const auto done = qScopeGuard([this] { m_posting = false; });
            m_grid->locateKey(m_descriptionId);
            return;
        }
        UpdateButtons();
    });
}

// A closed list is read only if the grid reports it as not read yet; otherwise there is nothing to
// refresh.
void TfmFile::Refresh()
{
    if (!m_qrFile->isActive() && !PageListNotRead(*m_grid))
        return;
    PostChanges();
    RefreshPageList(*m_grid, [this] { refreshKeepPosition(); });
}

// The field has to be one of the contact columns in kListSql. A file without a contact there does
// nothing. The signal is emitted whether or not a main window exists to open the contacts section.
void TfmFile::goToContact(const char* field)
{
    if (!HasFiles() || !m_grid->dataSet())
        return;
    const qint64 contact = m_qrFile->fieldByName(QLatin1String(field)).asInteger();
    if (contact <= 0)
        return;
    Q_EMIT goToContactRequested(contact);
    if (IMainWindow* window = MainWindow())
        window->OpenContacts(static_cast<int>(contact), 0);
}

void TfmFile::GoToCreator() { goToContact("Creator_id"); }
void TfmFile::GoToModifier() { goToContact("Modifier_id"); }

// Throws before anything changes if the name is unknown. For a new table only the query text is
// replaced; the rows come with the next SetSubjectId.
void TfmFile::SetLinkTable(const QString& TableName)
{
    if (!FileStore::isLinkTable(TableName))
        throw Error(QStringLiteral("Unknown link table of files: ") + TableName);
    if (TableName == m_linkTable)
        return; // the list stays open (and shown while a file is being stored)
    m_linkTable = TableName;
    m_qrFile->setSql(QString::fromLatin1(kListSql).arg(TableName));
}

// Creates a fresh pair on each call and overwrites both pointers, so the caller must have handed
// the old pair on first, as SetSubjectId does by putting it in m_held. The frame is the parent of
// each pair and frees what is left.
void TfmFile::makeDescriptionData()
{
    // the shown file's description as it was read, written back through the
    // record writer: only over the text the user started from, a newer text
    // of someone else is asked about
    m_qrDescription = new SqlQuery(this);
    m_qrDescription->setObjectName(QStringLiteral("qrFileDescription"));
    m_qrDescription->setSql(QStringLiteral("SELECT id, Description FROM cm_File WHERE id = :id"));
    m_cdDescription = new ClientDataSet(this);
    m_cdDescription->setObjectName(QStringLiteral("cdFileDescription"));
    m_cdDescription->setProvider(m_qrDescription);
    WireRecordWriter(*m_cdDescription, QStringLiteral("cm_File"), {QStringLiteral("Description")}, QString());
}

// Reads the list for a record, and also re-reads it for the same one, as refreshKeepPosition does.
// The typed description is dealt with first, while the memo and m_descriptionId still belong to
// the old list.
void TfmFile::SetSubjectId(qint64 Id)
{
    // the record moves whatever the answer: a text he went back to (or that
    // could not be saved) is kept for its file, over the row as he read it
    const bool posted = [this] {
        // Tells PostChanges not to refresh the list after saving: that refresh would call back
        // into this method and read rows that are about to be replaced.
        const QScopedValueRollback leaving(m_leavingSubject, true);
        return PostChanges();
    }();
    if (!posted && m_descriptionId > 0) {
        // The query and data set go along with the text, so a later save still compares against
        // the row as the user first read it. A file has at most one entry, because showing its
        // text takes the entry out again.
        m_held.insert(m_descriptionId, {m_qrDescription, m_cdDescription, m_description->toPlainText()});
        makeDescriptionData();
        m_descriptionId = 0;
        QSignalBlocker block(m_description);
        m_description->clear();
        // An emptied memo must not count as typed text, or the next PostChanges could save a blank
        // description.
        m_description->document()->setModified(false);
    }
    m_subjId = Id;
    // The grid is detached before the query closes, so it does not work on rows that are going
    // away. The guard attaches it again even if open() throws.
    m_grid->setDataSet(nullptr);
    {
        // a list its reading left closed stays the grid's, for its Refresh
        const auto shown = qScopeGuard([this] { m_grid->setDataSet(m_qrFile); });
        m_qrFile->close();
        m_qrFile->setConnection(&dmConnection->ADOConnection());
        m_qrFile->paramByName(QStringLiteral("Subj_id")).setAsInteger(Id);
        m_qrFile->open();
    }
    UpdateButtons();
}

// Zero means that no row is focused; callers treat only positive ids as files.
qint64 TfmFile::currentId() const
{
    const QVariant key = m_grid->focusedKeyValue();
    return key.isValid() ? key.toLongLong() : 0;
}

bool TfmFile::HasFiles() const
{
    return m_qrFile->isActive() && !m_qrFile->isEmpty();
}

// Safe to call repeatedly, since typed text survives as long as the focused file is the same. It
// does not save, so a caller that has moved the focus runs PostChanges first.
void TfmFile::UpdateButtons()
{
    const bool open = m_qrFile->isActive();
    const bool rows = HasFiles();
    std::optional<FileStore::StoredFile> current;
    if (rows && currentId() > 0 && m_store)
        current = m_store->file(currentId());
    const bool isLink = rows && m_grid->dataSet() && m_qrFile->fieldByName(QStringLiteral("IsLink")).asInteger() == 1;
    const TSystemSettings* settings = MainWindow() ? &MainWindow()->SystemSettings() : nullptr;
    // Without a main window there are no settings to ask, and deleting is allowed as far as this
    // test goes.
    const bool userCanDelete = settings ? settings->UserCanDeleteFiles : true;
    m_btnAddFile->setEnabled(open && Editable);
    m_btnAddLink->setEnabled(open && Editable);
    // The add button's state already includes Editable, so being an administrator only lifts the
    // UserCanDeleteFiles setting: with Editable false the button stays disabled for administrators
    // too.
    m_btnDeleteFile->setEnabled(m_btnAddFile->isEnabled() && rows
                                && ((userCanDelete && Editable) || CurrentUserIsAdmin));
    m_btnOpenFile->setEnabled(rows && !isLink);
    m_btnEdit->setEnabled(rows);
    m_description->setEnabled(rows);
    const auto someone = [&](const char* field) {
        return rows && m_grid->dataSet() && m_qrFile->fieldByName(QLatin1String(field)).asInteger() > 0;
    };
    m_actGoToCreator->setEnabled(someone("Creator_id"));
    m_actGoToModifier->setEnabled(someone("Modifier_id"));
    // Editing the description takes the same right as deleting the file. Without it the memo is
    // read-only, but its text can still be selected and copied.
    m_description->setReadOnly(!m_btnDeleteFile->isEnabled());
    // the memo shows the current file's description
    const qint64 id = rows ? currentId() : 0;
    // The description is read only when the file differs from the one shown. Callers that need it
    // read again for the same file set m_descriptionId to -1 beforehand, which matches no id.
    if (id != m_descriptionId) {
        m_descriptionId = id;
        readDescription();
    }
}

void TfmFile::readDescription()
{
    const auto held = m_held.find(m_descriptionId);
    if (held != m_held.end()) {
        // the text he typed before he left the record, still unsaved
        delete m_cdDescription;
        delete m_qrDescription;
        m_qrDescription = held->query;
        m_cdDescription = held->data;
        // The text is copied out first because erasing the entry invalidates the iterator.
        const QString text = held->text;
        m_held.erase(held);
        QSignalBlocker block(m_description);
        m_description->setPlainText(text);
        // setPlainText clears the modified flag; it is set again so that the next PostChanges
        // tries to save this text.
        m_description->document()->setModified(true);
        return;
    }
    // With an id of 0 or -1 the data set stays closed and the memo is emptied. The same empty text
    // appears if the row is no longer there.
    m_cdDescription->close();
    if (m_descriptionId > 0) {
        m_qrDescription->setConnection(&dmConnection->ADOConnection());
        m_qrDescription->paramByName(QStringLiteral("id")).setAsInteger(m_descriptionId);
        m_cdDescription->open();
        m_cdDescription->fieldByName(QStringLiteral("Description")).setReadOnly(false);
    }
    const bool bound = m_cdDescription->isActive() && !m_cdDescription->isEmpty();
    QSignalBlocker block(m_description);
    m_description->setPlainText(bound ? m_cdDescription->fieldByName(QStringLiteral("Description")).asString()
                                      : QString());
    m_description->document()->setModified(false);
}

// Returns true when the caller may move on: nothing was typed, the text was saved, the file is
// gone, or the user took the stored text. The memo's modified flag decides whether there is
// anything to save, which is why each place that fills the memo sets it explicitly.
bool TfmFile::PostChanges()
{
    if (m_descriptionId <= 0 || !m_description->document()->isModified() || !m_cdDescription->isActive()
        || m_cdDescription->isEmpty())
        return true;
    try {
        m_cdDescription->edit();
        m_cdDescription->fieldByName(QStringLiteral("Description")).setAsString(m_description->toPlainText());
        m_cdDescription->post();
        // Cleared before the refresh, which reaches PostChanges again through SetSubjectId. With
        // the flag down that nested call returns at once instead of saving again.
        m_description->document()->setModified(false);
        // the list shows the saved text at once; a list about to be read for
        // another record is not read for this one first
        if (!m_leavingSubject)
            refreshAfterSave();
        return true;
    } catch (const RecordDeletedMeanwhile&) {
        // the user has been told: the file is gone, and so is its text
        refreshAfterSave();
        // Abort covers two answers, and the data set tells them apart: still editing means the
        // user went back to his text, otherwise the stored description was taken.
        return true;
    } catch (const Abort&) {
        if (m_cdDescription->isEditing()) {
            // back to editing: the text stays as typed
            m_cdDescription->cancel();
            return false;
        }
        // he took the stored description instead of his: it is what he sees
        readDescription();
        return true;
    } catch (const std::exception& e) {
        // Cancelling undoes only the data set's edit. The memo is a separate copy and keeps the
        // typed text with its modified flag, so the save can be tried again.
        if (m_cdDescription->isEditing())
            m_cdDescription->cancel();
        ShowMessageDlg(TranslateText(QStringLiteral("msgCantSaveDescription"), QString::fromUtf8(e.what())), mtError,
                       MsgButtons::OK, 0);
        return false;
    }
}

void TfmFile::refreshAfterSave()
{
    if (!m_movingRow) {
        refreshKeepPosition();
        return;
    }
    // Saved because the user clicked another file: the list is read again
    // once his click is handled. Read under it, its rows change places (they
    // are in the order of their descriptions) while the view is still
    // selecting the row he pressed, and another file than the one he is on
    // would stay selected for Delete... to take.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_qrFile->isActive())
                refreshKeepPosition();
        },
        Qt::QueuedConnection);
}

// With no id given the focused file is kept. It has to be noted before SetSubjectId, because
// reading the list again loses the focus.
void TfmFile::refreshKeepPosition(qint64 focusId)
{
    const qint64 keep = focusId > 0 ? focusId : currentId();
    SetSubjectId(m_subjId);
    if (keep > 0)
        m_grid->locateKey(keep);
    // The same file usually has the focus again, so without this UpdateButtons would see no change
    // and leave the old description in the memo.
    m_descriptionId = -1;
    UpdateButtons();
}

qint64 TfmFile::StoreFile(const QString& FileName, bool IsLink, bool ArchiveOld, const QString& LinkTable,
                          qint64 SubjId, bool IsCurrent)
{
    // An unknown table throws here, before anything is stored. The subject is assigned directly
    // instead of through SetSubjectId, so the list is read once, after storing, and then already
    // holds the new file to focus.
    SetLinkTable(LinkTable);
    m_subjId = SubjId;
    TransferProgress progress(this, store(),
                              TranslateText(QStringLiteral("msgStoringFile"), QFileInfo(FileName).fileName()));
    const qint64 id = store().storeFile(FileName, IsLink, ArchiveOld, LinkTable, SubjId, IsCurrent, CurrentUserID);
    refreshKeepPosition(id);
    return id;
}

// Files are stored one by one. If one of them throws, the rest are not tried and those before it
// stay stored. An empty list, as from a cancelled dialog, stores nothing.
void TfmFile::AddFiles(const QStringList& files, bool asLinks)
{
    for (const QString& file : files)
        StoreFile(file, asLinks, false, m_linkTable, m_subjId, true);
    UpdateButtons();
}

void TfmFile::addFileClicked(bool asLinks)
{
    const QStringList files = ChooseOpenFiles(this, TranslateText(QStringLiteral("Add files")),
                                                            QString(), AnyOrOfficeFilesFilter());
    AddFiles(files, asLinks);
}

// Table and subject are passed in because the user may have moved to another record since the copy
// was opened. A copy opened from subject 12 is stored for 12 even while the page shows 15, and
// then the list is not read again.
void TfmFile::SaveChangedFile(const QString& TempFileName, qint64 FileId, const QString& LinkTable, qint64 SubjId)
{
    const bool history = MainWindow() && MainWindow()->SystemSettings().SaveFileHistrory;
    TransferProgress progress(this, store(),
                              TranslateText(QStringLiteral("msgStoringFile"), QFileInfo(TempFileName).fileName()));
    try {
        store().saveChangedFile(TempFileName, FileId, LinkTable, SubjId, history, CurrentUserID);
    } catch (const FileChangedMeanwhile& meanwhile) {
        // someone else stored the file after it was opened here: asked as a
        // record changed meanwhile is; Yes stores the copy over it, No keeps
        // the stored file and drops the copy, Cancel keeps the copy listed
        if (!dmModify)
            throw;
        RowConflict conflict;
        conflict.modifierId = meanwhile.ModifierId;
        conflict.modifiedAt = meanwhile.ModifiedAt;
        switch (dmModify->AskRowChangedMeanwhile(QStringLiteral("cm_File"), conflict)) {
        case ModalResult::mrYes:
            // The final argument stores the copy in spite of the newer version in the database.
            store().saveChangedFile(TempFileName, FileId, LinkTable, SubjId, history, CurrentUserID, true);
            break;
        case ModalResult::mrNo:
            break;
        default:
            // Leaves by an exception, so the caller does not take the copy as dealt with and the
            // refresh below is skipped.
            abortOperation();
        }
    }
    if (m_qrFile->isActive() && m_linkTable == LinkTable && m_subjId == SubjId)
        refreshKeepPosition();
}

bool TfmFile::currentStillStored()
{
    return ListedRecordStillStored(QStringLiteral("cm_File"), currentId(), [this] { refreshKeepPosition(); });
}

void TfmFile::OpenCurrent(bool fromButton)
{
    // This check may read the list again and move the focus, so the id is taken only afterwards.
    if (!currentStillStored())
        return;
    const qint64 id = currentId();
    const std::optional<FileStore::StoredFile> file = id > 0 ? store().file(id) : std::nullopt;
    if (!file) {
        warn(TranslateText(QStringLiteral("msgCantFindFileInDataBase")));
        return;
    }
    if (file->isLink) {
        // a link opens only as an existing local file or a web address
        const QUrl target = FileStore::linkTarget(file->name);
        // Only a local file of an executable type is asked about; a web address goes straight to
        // the desktop. A declined question ends silently, while an invalid target gets a warning.
        if (!target.isValid() || (target.isLocalFile() && FileStore::isExecutableType(target.toLocalFile())
                                  && !confirmed(TranslateText(QStringLiteral("msgOpenExecutableFile"), file->name)))) {
            if (!target.isValid())
                warn(TranslateText(QStringLiteral("msgCantOpenFileLink"),
                    file->name, TranslateText(QStringLiteral("The link is neither a local file nor a web address."))));
            return;
        }
        if (!openWithDesktop(target))
            warn(TranslateText(QStringLiteral("msgCantOpenFileLink"), file->name, QString()));
        return;
    }
    // Asked before the content is read, so a refusal leaves no temporary copy behind.
    if (FileStore::isExecutableType(file->name)
        && !confirmed(TranslateText(QStringLiteral("msgOpenExecutableFile"), file->name)))
        return;
    QString copy;
    {
        TransferProgress progress(this, store(), TranslateText(QStringLiteral("msgReadingFile"), file->name));
        copy = store().writeTemporaryCopy(id);
    }
    if (!openWithDesktop(QUrl::fromLocalFile(copy))) {
        // nothing on this desktop opens the type: there is no copy to watch
        warn(TranslateText(QStringLiteral("msgNoProgramOpensFile"), file->name));
        return;
    }
    // In the other cases (archived version, read-only page, or a double click with the option off)
    // the copy still opens, but changes made to it are not picked up.
    if (!file->isArchive && Editable && (fromButton || EditFileOnDoubleClickOption())) {
        auto watcher = std::make_unique<TFileOpenThread>(
            TFileOpenThread::Target{copy, file->name, m_linkTable, m_subjId, id});
        connect(watcher.get(), &TFileOpenThread::fileChanged, this, &TfmFile::changed);
        m_watchers.push_back(std::move(watcher));
    }
}

void TfmFile::changed(const TFileOpenThread::Target& target)
{
    // errors here are the panel's to report; the watcher has ended either way
    Q_EMIT fileChanged(target);
    if (changedFileHandler())
        runCommand(this, [&] { changedFileHandler()(target); });
}

// Takes the selected rows, or the focused one if none is selected. It does not ask; the button's
// handler does that before calling.
void TfmFile::DeleteSelected()
{
    std::vector<qint64> ids;
    for (const QVariant& key : m_grid->selectedKeyValues())
        ids.push_back(key.toLongLong());
    if (ids.empty() && currentId() > 0)
        ids.push_back(currentId());
    if (ids.empty())
        return;
    store().deleteFiles(ids, m_linkTable);
    // The typed text belongs to a file that is now deleted. With this id PostChanges returns at
    // once during the refresh and does not try to save it.
    m_descriptionId = -1;
    refreshKeepPosition();
}

void TfmFile::saveToFileClicked()
{
    if (!currentStillStored())
        return;
    const qint64 id = currentId();
    const std::optional<FileStore::StoredFile> file = id > 0 ? store().file(id) : std::nullopt;
    if (!file)
        return;
    const QString path = ChooseSaveFile(this, TranslateText(QStringLiteral("Select file")),
                                        ProposedFileName(file->name), AnyOrOfficeFilesFilter());
    if (path.isEmpty())
        return;
    try {
        TransferProgress progress(this, store(), TranslateText(QStringLiteral("msgReadingFile"), file->name));
        store().saveContentTo(id, path);
    } catch (const Refusal& refusal) {
        warn(refusal.message());
        return;
    } catch (const Error&) {
        warn(TranslateText(QStringLiteral("msgCantSaveFileToDisk"), path));
        return;
    }
    // The chain stops at the first condition that fails, so the warning needs a Yes, no declined
    // executable and a failed opening. For "report.pdf" answered with Yes and opened successfully,
    // the last test is false and nothing is shown.
    if (confirmed(TranslateText(QStringLiteral("msgFileSavedAndOpen"), path))
        && !(FileStore::isExecutableType(path)
             && !confirmed(TranslateText(QStringLiteral("msgOpenExecutableFile"), path)))
        && !openWithDesktop(QUrl::fromLocalFile(path)))
        warn(TranslateText(QStringLiteral("msgNoProgramOpensFile"), path));
}

} // namespace vcrm
