/*
 * Lists the rows of cm_SectionFilter in a grid grouped by section and changes them through an edit
 * dialog. A query feeds a client dataset; the dialog posts into that dataset, whose before-post
 * and before-delete handlers pass the row to dmModify for writing. Adding, editing, copying and
 * loading from a file each open a row in the dataset first and cancel it afterwards if it is still
 * open. The dictionary dispatcher creates the window, and a request for a single section reaches
 * it through a static variable that is read just before the list is refreshed.
 */
#include "framework/groups/TdictSectionFilter.h"

#include "controls/ControlTypes.h"
#include "core/CommandGuard.h"
#include "core/DataChain.h"
#include "core/MessageDlg.h"
#include "core/Sections.h"
#include "core/SectionsRoutines.h"
#include "core/TdmModify.h"
#include "forms/EditFormRoutines.h"
#include "framework/groups/SectionConnection.h"
#include "framework/groups/TSectionFilter.h"
#include "framework/groups/TfrmSectionFilterEdit.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"
#include "controls/TWebStyleButton.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "framework/dictionaries/DictionaryForms.h"
#include "platform/widgets/FileDialogs.h"

#include <QBoxLayout>
#include <QFileInfo>
#include <QFrame>
#include <QToolButton>

namespace vcrm {

namespace {

const QString kTable = QStringLiteral("cm_SectionFilter");

// The section a "Configure filters" request narrows the list to; -1 for
// every section (the dispatcher's other callers).
int& requestedSection()
{
    // The dispatcher's BeforeRequest callback receives only the window, so the wanted section
    // travels through this static. ShowSectionFilterDictionary sets it and puts it back to -1.
    static int section = -1;
    return section;
}

} // namespace

TdictSectionFilter::TdictSectionFilter(QWidget* parent)
    : TdictTemplate(parent)
{
    setObjectName(QStringLiteral("dictSectionFilter"));
    SetTitle(TranslateText(QStringLiteral("Section filters")));
    resize(760, 460);
    m_qrSectionFilter = new SqlQuery(this);
    m_qrSectionFilter->setConnection(&GroupsConnection());
    m_qrSectionFilter->setSql(QStringLiteral("select * from cm_SectionFilter order by DisplayName"));
    m_cdSectionFilter = new ClientDataSet(this);
    m_cdSectionFilter->setProvider(m_qrSectionFilter);
    // Runs after each open, so the field settings are made again when Refresh closes and reopens
    // the dataset. The id stays without the written tag, just as a definition's SaveToDataSet
    // leaves it out.
    m_cdSectionFilter->setAfterOpen([](DataSet& d) {
        for (int i = 0; i < d.fieldCount(); ++i) {
            Field& f = d.field(i);
            f.setReadOnly(false);
            if (f.fieldName().compare(QStringLiteral("id"), Qt::CaseInsensitive) != 0)
                f.setTag(f.tag() | kWrittenFieldTag);
        }
    });
    NoteWrittenTable(*m_cdSectionFilter, kTable);
    // This is where a posted row goes to the table. Without a record writer it throws, so that a
    // row is not taken for saved when nothing wrote it.
    m_cdSectionFilter->setBeforePost([](DataSet& d) {
        if (!dmModify)
            throw Error(QStringLiteral("The filters have no record writer"));
        dmModify->SaveRecord(kTable, d);
    });
    m_cdSectionFilter->setBeforeDelete([](DataSet& d) {
        if (!dmModify)
            throw Error(QStringLiteral("The filters have no record writer"));
        dmModify->DeleteRecord(kTable, d, TranslateText(QStringLiteral("msgDeleteSectionFilter")));
    });
    buildColumns();
    SetMainDataSet(m_cdSectionFilter);
    FormCreate();
    // the definitions are SQL that runs in every user's lists
    AdminOnlyWriting = true;
    // Has to follow the assignment of AdminOnlyWriting, so that the read-only state, which CanAdd
    // asks for, takes the flag into account.
    UpdateReadOnly();

    // "Save..." and "Load..." after the template's four, before OK and Cancel
    m_btnSaveToFile = CommandButton(pnlButtons(), "btnSaveToFile", "Save...");
    m_btnLoadFromFile = CommandButton(pnlButtons(), "btnLoadFromFile", "Load...");
    if (auto* row = qobject_cast<QBoxLayout*>(pnlButtons()->layout())) {
        row->insertWidget(4, m_btnSaveToFile);
        row->insertWidget(5, m_btnLoadFromFile);
    }
    connect(m_btnSaveToFile, &QAbstractButton::clicked, this, [this] { runCommand(this, [this] { promptSave(); }); });
    connect(m_btnLoadFromFile, &QAbstractButton::clicked, this, [this] { runCommand(this, [this] { promptLoad(); }); });
    connect(grdData(), &CustomGrid::focusedRowChanged, this, [this] { UpdateButtons(); });
    UpdateButtons();
}

TdictSectionFilter::~TdictSectionFilter()
{
    // The datasets are children of this window and are destroyed later, by the QObject base. The
    // template lets go of its dataset while that object still exists.
    SetMainDataSet(nullptr);
}

void TdictSectionFilter::buildColumns()
{
    GridColumn section;
    section.fieldName = QStringLiteral("Section_id");
    section.caption = TranslateText(QStringLiteral("Section"));
    section.width = 140;
    section.kind = ColumnKind::ValueList;
    TListItems sections;
    FillSectionList(sections, nullptr, sectionKinds({0, 1, 2}));
    // Object carries the section's id, so the grid can show the section's name for the number
    // stored in Section_id.
    for (const TListItem& item : sections)
        section.valueList.push_back({qlonglong(item.Object), item.Text, QIcon()});
    GridColumn code;
    code.fieldName = QStringLiteral("Code");
    code.caption = TranslateText(QStringLiteral("Code"));
    code.width = 130;
    GridColumn name;
    name.fieldName = QStringLiteral("DisplayName");
    name.caption = TranslateText(QStringLiteral("Display name"));
    name.width = 200;
    GridColumn type;
    type.fieldName = QStringLiteral("SystemType");
    type.caption = TranslateText(QStringLiteral("Type"));
    type.width = 110;
    type.kind = ColumnKind::ValueList;
    TListItems types;
    FillAddInfoTypeList(types, nullptr);
    for (const TListItem& item : types)
        type.valueList.push_back({qlonglong(item.Object), item.Text, QIcon()});
    GridColumn filter;
    filter.fieldName = QStringLiteral("FilterString");
    filter.caption = TranslateText(QStringLiteral("Filter string"));
    filter.kind = ColumnKind::Text;
    filter.width = 240;
    // the rows are grouped by their section
    section.groupIndex = 0;
    section.visible = false;
    section.sortOrder = GridSortOrder::Ascending;
    // The braces copy the columns, so the grouping settings of the section column have to be made
    // before this call.
    grdData()->setColumns({section, code, name, type, filter});
}

void TdictSectionFilter::SetSectionId(int SectionId)
{
    // Zero and negative ids all become -1, the one value for a list that is not narrowed.
    m_sectionId = SectionId > 0 ? SectionId : -1;
    if (m_sectionId > 0) {
        const int id = m_sectionId;
        // The predicate keeps its own copy of the id and does not follow later changes of
        // m_sectionId; a new section needs a new predicate. Rows without a section are hidden
        // while the list is narrowed.
        m_cdSectionFilter->setFilterPredicate([id](const DataSet& d) {
            const Field* section = d.findField(QStringLiteral("Section_id"));
            return section && !section->isNull() && section->asInteger() == id;
        });
        m_cdSectionFilter->setFiltered(true);
    } else {
        // Filtering goes off before the predicate is emptied, so the dataset is not left filtering
        // with an empty function.
        m_cdSectionFilter->setFiltered(false);
        m_cdSectionFilter->setFilterPredicate({});
    }
    grdData()->expandAll();
    UpdateButtons();
}

bool TdictSectionFilter::CanAdd() const
{
    // Requiring the Browse state keeps a second command from starting while a row is still being
    // edited or appended.
    return !ReadOnly() && m_cdSectionFilter->isActive() && m_cdSectionFilter->state() == DataSet::State::Browse;
}

bool TdictSectionFilter::CanChange() const
{
    return CanAdd() && !m_cdSectionFilter->isEmpty();
}

void TdictSectionFilter::UpdateButtons()
{
    btnRefresh()->setEnabled(MainDataSet() != nullptr);
    btnNew()->setEnabled(CanAdd());
    for (TWebStyleButton* b : {btnEdit(), btnCopy(), btnDelete()})
        b->setEnabled(CanChange());
    // the file buttons come after the template's constructor asked first
    if (m_btnLoadFromFile)
        m_btnLoadFromFile->setEnabled(CanAdd());
    if (m_btnSaveToFile)
        m_btnSaveToFile->setEnabled(CanChange());
}

void TdictSectionFilter::Refresh()
{
    // A closed dataset is simply opened, and one shown in the grid is left to the template. One
    // that is open but detached is reopened only in Browse state, so that a pending edit is not
    // thrown away.
    if (!m_cdSectionFilter->isActive()) {
        m_cdSectionFilter->open();
    } else if (grdData()->dataSet()) {
        TdictTemplate::Refresh();
    } else if (m_cdSectionFilter->state() == DataSet::State::Browse) {
        // the window's source is detached between requests: read the list
        // again all the same, it is shown right after
        m_cdSectionFilter->close();
        m_cdSectionFilter->open();
    }
    grdData()->expandAll();
    UpdateButtons();
}

void TdictSectionFilter::AddRecord()
{
    if (CheckCanWrite())
        AddFilter();
}

void TdictSectionFilter::EditRecord()
{
    if (CheckCanWrite())
        EditCurrentFilter();
}

void TdictSectionFilter::CopyRecord()
{
    if (CheckCanWrite())
        CopyFilter();
}

void TdictSectionFilter::DeleteRecord()
{
    DeleteFilter();
}

void TdictSectionFilter::FormCreate()
{
    // The constructor calls this already; once the template counts as created, a further call must
    // not run its steps again.
    if (IsCreated())
        return;
    TdictTemplate::FormCreate();
    AddCaption = TranslateText(QStringLiteral("msgAddSectionFilter"));
    EditCaption = TranslateText(QStringLiteral("msgEditSectionFilter"));
    CopyCaption = TranslateText(QStringLiteral("msgCopySectionFilter"));
    DeleteText = TranslateText(QStringLiteral("msgDelSectionFilter"));
}

bool TdictSectionFilter::grdDataKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // A alone selects every row as Ctrl+A does
    if (key == Qt::Key_A && !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier))) {
        grdData()->selectAll();
        return true;
    }
    return TdictTemplate::grdDataKeyDown(key, modifiers);
}

bool TdictSectionFilter::EditFilter(const QString& Caption, int Mode)
{
    // A working copy for the dialog, filled before the dataset changes state: append() below moves
    // to a blank row, after which the current row's values could no longer be read.
    TSectionFilter filter;
    ClientDataSet& data = *m_cdSectionFilter;
    if (Mode == 0) {
        // The section comes from the current row, else from the narrowing, else it is 1. On a row
        // of section 7 the result is 7; an empty list narrowed to 3 gives 3, an empty list of all
        // sections gives 1.
        const Field* section = data.isEmpty() ? nullptr : data.findField(QStringLiteral("Section_id"));
        filter.Section_id = section && !section->isNull() ? int(section->asInteger())
                                                          : (m_sectionId > 0 ? m_sectionId : 1);
        filter.SystemType = 0;
    } else {
        filter.LoadFromDataSet(data);
        if (Mode == 2)
            filter.id = -1; // a copy is a new definition that keeps the code until changed
    }
    // the row is written while the dialog is open: a change another user
    // made meanwhile is asked about there, and a refusal keeps what was typed
    if (Mode == 1)
        data.edit();
    else
        data.append();
    bool ok = false;
    try {
        ok = EditSectionFilterPosting(Caption, filter, data, this, Mode != 2);
    } catch (...) {
        // A row left open would keep the dataset out of Browse state, and CanAdd and CanChange
        // would then refuse further commands.
        if (data.isEditing())
            data.cancel();
        UpdateButtons();
        throw;
    }
    // After a successful post the row is closed already; this drops the one left open when the
    // dialog ended without writing.
    if (data.isEditing())
        data.cancel();
    if (ok)
        grdData()->expandAll();
    UpdateButtons();
    return ok;
}

bool TdictSectionFilter::AddFilter()
{
    return CanAdd() && EditFilter(AddCaption, 0);
}

bool TdictSectionFilter::EditCurrentFilter()
{
    // The tests stop at the first failure: the stored row is looked up only when there is a
    // current one, and the dialog opens only when that row still exists.
    return CanChange() && ListedRowStillStored(*m_cdSectionFilter) && EditFilter(EditCaption, 1);
}

bool TdictSectionFilter::CopyFilter()
{
    return CanChange() && EditFilter(CopyCaption, 2);
}

bool TdictSectionFilter::DeleteFilter()
{
    if (!CanChange())
        return false;
    // The outcome is read from the row count: 5 rows before and 4 after is a deletion, 5 and 5
    // means the row stayed.
    const int before = m_cdSectionFilter->recordCount();
    // The qualified name matters: a plain DeleteRecord() is this class's override, which calls
    // DeleteFilter again and would recurse without end.
    TdictTemplate::DeleteRecord();
    return m_cdSectionFilter->recordCount() < before;
}

QString TdictSectionFilter::ProposedFileName() const
{
    if (m_cdSectionFilter->isEmpty())
        return QStringLiteral("Filter");
    TSectionFilter filter;
    filter.LoadFromDataSet(*m_cdSectionFilter);
    QString name = FindSection(filter.Section_id).Caption + QStringLiteral(" - ") + filter.DisplayName;
    // Removes characters that Windows does not allow in file names. Section "Clients: active" with
    // filter "A/B" gives "Clients active - AB"; promptSave adds the extension.
    for (const QChar c : QStringLiteral("<>\"?*/\\|:"))
        name.remove(c);
    return name;
}

void TdictSectionFilter::SaveFilterToFile(const QString& FileName)
{
    if (!CanChange())
        return;
    TSectionFilter filter;
    filter.LoadFromDataSet(*m_cdSectionFilter);
    filter.SaveToFile(FileName);
}

bool TdictSectionFilter::LoadFilterFromFile(const QString& FileName)
{
    // A missing file only returns false, whereas one that exists but holds no definition makes
    // LoadFromFile throw. That happens before append(), so no row has to be cancelled then.
    if (!CanAdd() || !QFileInfo::exists(FileName))
        return false;
    TSectionFilter filter;
    filter.LoadFromFile(FileName);
    // Makes the definition a new one, whatever id it had after loading.
    filter.id = -1;
    ClientDataSet& data = *m_cdSectionFilter;
    data.append();
    bool ok = false;
    try {
        ok = EditSectionFilterPosting(TranslateText(QStringLiteral("Loading from file")), filter, data, this);
    } catch (...) {
        if (data.isEditing())
            data.cancel();
        throw;
    }
    if (data.isEditing())
        data.cancel();
    if (!ok)
        return false;
    grdData()->expandAll();
    UpdateButtons();
    return true;
}

void TdictSectionFilter::promptSave()
{
    // Tested before the file dialog, so the user is not asked for a name that SaveFilterToFile
    // would then ignore.
    if (!CanChange())
        return;
    const QString name = ChooseSaveFile(
        this, TranslateText(QStringLiteral("Save filter to file")), ProposedFileName() + QStringLiteral(".vfl"),
        TranslateText(QStringLiteral("VantorellCRM filter files (*.vfl);;All files (*)")));
    // An empty name, as after a cancelled dialog, saves nothing.
    if (!name.isEmpty())
        SaveFilterToFile(name);
}

void TdictSectionFilter::promptLoad()
{
    if (!CanAdd())
        return;
    const QString name = ChooseOpenFile(
        this, TranslateText(QStringLiteral("Load filter from file")), QString(),
        TranslateText(QStringLiteral("VantorellCRM filter files (*.vfl);;All files (*)")));
    if (!name.isEmpty())
        LoadFilterFromFile(name);
}

void RegisterSectionFilterDictionary()
{
    TDictionaryEntry entry;
    entry.ClassName = QStringLiteral("TdictSectionFilter");
    entry.Keys = QStringLiteral("SectionFilter");
    // the definitions are SQL that runs in every user's lists
    entry.AdminOnlyWriting = true;
    entry.CreateWindow = [](QWidget* owner) { return new TdictSectionFilter(owner); };
    entry.BeforeRequest = [](TdictTemplate& window) {
        // The cast relies on CreateWindow above, which makes the windows of this entry.
        auto& list = static_cast<TdictSectionFilter&>(window);
        list.SetSectionId(requestedSection());
        // the definitions are read again on every request
        list.Refresh();
    };
    // The number has to match the two uses of 57 in ShowSectionFilterDictionary, which finds the
    // window by it.
    RegisterDictionary(57, std::move(entry));
}

void ShowSectionFilterDictionary(int SectionId)
{
    // The narrowing lasts as long as ShowDictionary runs, and the destructor ends it on return and
    // on an exception alike. It resets both the static, for the next request, and the window,
    // which can outlive this one; a window that was not created gives null and is skipped.
    struct Narrowing
    {
        explicit Narrowing(int id) { requestedSection() = id; }
        ~Narrowing()
        {
            requestedSection() = -1;
            if (auto* list = qobject_cast<TdictSectionFilter*>(DictionaryWindow(57)))
                list->SetSectionId(-1);
        }
    } narrowing(SectionId);
    ShowDictionary(57, nullptr, QString(), QString(), false, true, true, 0);
}

} // namespace vcrm

#include "moc_TdictSectionFilter.cpp"
