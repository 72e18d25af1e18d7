/*
 * Runs the Reports section: a tree of report groups, the list of the current group's reports, and
 * the commands to preview, edit, design, export, import and move them. A focus change in the tree
 * calls RefreshReportList(), which builds the list's query from the group and the user's read
 * rights. The Tag property of qrReport remembers the group that was read; importing or moving a
 * report sets it to -1 to force a new read. Start() has to run before the tree may drive the list.
 * UpdateButtons() works out the enabled states that several commands test again before they act.
 */
#include "reports/TfmReport.h"

#include "controls/DrawnIcons.h"
#include "controls/TWebPanel.h"
#include "controls/TWebStyleButton.h"
#include "core/CommandGuard.h"
#include "core/DatabaseHelpers.h"
#include "core/MessageDlg.h"
#include "core/Sections.h"
#include "core/ServiceRoutines.h"
#include "core/sql/TSQLRightsCondition.h"
#include "forms/EditFormRoutines.h"
#include "forms/GridRoutines.h"
#include "framework/templates/StandardDetailPages.h"
#include "framework/templates/TSectionReport.h"
#include "platform/data/AutoEdit.h"
#include "platform/widgets/FileDialogs.h"
#include "platform/widgets/FocusChain.h"
#include "reports/ReportBlobWriter.h"
#include "reports/ReportDefinitionFile.h"
#include "reports/ServiceReportRoutines.h"
#include "reports/TdictReportFilter.h"
#include "reports/TdmReport.h"
#include "reports/TfrmReportGroupEdit.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridColumn.h"
#include "platform/grid/TreeList.h"
#include "platform/i18n/TranslateText.h"
#include "platform/report/ReportDesigner.h"
#include "platform/util/Error.h"

#include <QScopeGuard>
#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QTreeView>
#include <QVBoxLayout>

namespace vcrm {

TfmReport* fmReport = nullptr;

namespace {

constexpr int kReportsSection = 8;

// A chooser installed by SetFileChooser() answers in place of the file dialog. It is kept for the
// whole program, not for one section window.
TfmReport::FileChooser& fileChooser()
{
    static TfmReport::FileChooser chooser;
    return chooser;
}

// Returns the chosen path, or an empty string when the dialog is cancelled. The dialog uses the
// proposed name only for saving; an installed chooser receives it in both cases.
QString chooseFile(QWidget* parent, bool save, const QString& proposed)
{
    if (fileChooser())
        return fileChooser()(save, proposed);
    const QString filter = TranslateText(QStringLiteral("Report templates")) + QStringLiteral(" (*.rtp)");
    const auto made = MakeFileDialog(parent, TranslateText(save ? QStringLiteral("Save to file") : QStringLiteral("Open from file")),
                                     QString(), filter);
    QFileDialog& dialog = *made;
    dialog.setDefaultSuffix(QStringLiteral("rtp"));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (save)
        dialog.selectFile(proposed);
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                   : QString();
}

// The picture of a report's chapter: the section's own.
QIcon chapterIcon(int code)
{
    switch (code) {
    case 1: return drawnIcon(DrawnIcon::Company);
    case 2: return drawnIcon(DrawnIcon::Contact);
    case 3: return drawnIcon(DrawnIcon::Project);
    case 4: return drawnIcon(DrawnIcon::Task);
    case 5: return drawnIcon(DrawnIcon::Product);
    case 7: return drawnIcon(DrawnIcon::Marketing);
    case 8: return drawnIcon(DrawnIcon::Report);
    case 9: return drawnIcon(DrawnIcon::Email);
    case 10: return drawnIcon(DrawnIcon::Library);
    case 12: return drawnIcon(DrawnIcon::Document);
    // Codes without a picture, such as 6 and 11, get an empty icon.
    default: return QIcon();
    }
}

// For commands that cannot work without the data module: they end in an error message instead of
// using a null pointer. Code that also runs while the section is being built tests dmReport
// itself.
TdmReport& module()
{
    if (!dmReport)
        throw Error(TranslateText(QStringLiteral("Reports are not available")));
    return *dmReport;
}

// Only mrYes counts as consent; any other result is a no.
bool yes(const char* question)
{
    return ShowMessageDlg(TranslateText(QString::fromLatin1(question)), mtConfirmation, MsgButtons::YesNo, 0)
           == ModalResult::mrYes;
}

} // namespace

TfmReport::TfmReport(QWidget* Owner)
    : TfmInnerTemplate(Owner, QStringLiteral("fmReport"))
{
    fmReport = this;
    // a constructor that throws (the section's data unreadable) leaves no
    // dangling live section behind
    auto taken = qScopeGuard([this] {
        if (fmReport == this)
            fmReport = nullptr;
    });
    SetCaption(TranslateText(QStringLiteral("Reports")));
    imgIcon()->setPixmap(drawnIcon(DrawnIcon::Report).pixmap(32, 32));
    RightsTable = QStringLiteral("cm_admReportRight");
    buildColumns();
    buildGroupPanel();
    buildServicePanel();
    if (dmReport)
        dsMain()->setDataSet(&dmReport->cdReport);

    // a double click previews; the template's double click edits
    disconnect(grdData(), &CustomGrid::rowDoubleClicked, this, nullptr);
    connect(grdData(), &CustomGrid::rowDoubleClicked, this,
            [this](int) { runCommand(this, [this] { grdDataDblClick(); }); });
    grdData()->view()->setDragEnabled(true);
    connect(grdData(), &CustomGrid::rowDragStarted, this, [this](const std::vector<int>&) { grdDataStartDrag(); });

    CreateDetailsPanel(kReportsSection,
                       {SectionDetailPage(kReportsSection, QStringLiteral("tsRights"), QStringLiteral("dAccess"), 0,
                                          RightsPageMaker(QStringLiteral("cm_admReportRight"),
                                                          [this] { return static_cast<CustomGrid*>(grdData()); }))});
    // The section is complete: without this the guard would clear fmReport on leaving the
    // constructor. From here on that is the destructor's task.
    taken.dismiss();
}

TfmReport::~TfmReport()
{
    // Deleting the window does not pass through its reject(), so no question about a changed
    // template comes up while the section is being destroyed.
    delete m_designerWindow.data();
    if (fmReport == this)
        fmReport = nullptr;
}

TfmReport* TfmReport::Instance()
{
    return fmReport;
}

void TfmReport::SetFileChooser(FileChooser Chooser)
{
    fileChooser() = std::move(Chooser);
}

void TfmReport::buildColumns()
{
    TListItems sections;
    // The Chapter field holds a section's number. The list built here gives each number its
    // section's name and picture.
    FillReportSectionList(sections, nullptr, sectionKinds({0, 1, 2}));
    std::vector<ValueListItem> chapters;
    for (const TListItem& s : sections)
        chapters.push_back({s.Object, s.Text, chapterIcon(s.Object)});
    const auto column = [this](const char* field, const char* caption, bool visible, int width) -> GridColumn {
        GridColumn c;
        c.fieldName = QString::fromLatin1(field);
        c.caption = TranslateText(QString::fromLatin1(caption));
        c.visible = visible;
        c.width = width;
        return c;
    };
    GridColumn code = column("Code", "Code", false, 100);
    GridColumn name = column("Name", "Name", true, 240);
    GridColumn description = column("Description", "Description", true, 320);
    description.kind = ColumnKind::Memo;
    GridColumn chapter = column("Chapter", "Chapter", true, 120);
    chapter.kind = ColumnKind::ValueList;
    chapter.valueList = chapters;
    GridColumn need = column("NeedFilterForm", "eShowFilterInAppPage", false, 60);
    need.kind = ColumnKind::Check;
    GridColumn id = column("id", "id", false, 50);
    id.customizable = false;
    for (const GridColumn& c : {code, name, description, chapter, need, id})
        grdData()->addColumn(c);
    // The key lets a row be found by its report id, as the import does with locateKey().
    grdData()->setKeyField(QStringLiteral("id"));
    grdData()->setGroupPanelVisible(false);
}

void TfmReport::buildGroupPanel()
{
    TWebPanel* panel = AddLeftPanel(QStringLiteral("Groups"), QStringLiteral("fmReport\\Groups"));
    panel->setObjectName(QStringLiteral("pnlGroups"));
    m_tlReportGroup = new TreeList(panel);
    m_tlReportGroup->setObjectName(QStringLiteral("tlReportGroup"));
    m_tlReportGroup->setKeyField(QStringLiteral("id"));
    m_tlReportGroup->setParentField(QStringLiteral("parent_id"));
    m_tlReportGroup->setHeaderVisible(false);
    m_tlReportGroup->setAutoWidth(true);
    GridColumn name;
    name.fieldName = QStringLiteral("Name");
    GridColumn id;
    id.fieldName = QStringLiteral("id");
    id.visible = false;
    id.customizable = false;
    GridColumn root;
    root.fieldName = QStringLiteral("isroot");
    root.visible = false;
    root.customizable = false;
    // id and isroot stay hidden; the style hook and the drop handlers read them by field name
    // through valueAt().
    m_tlReportGroup->setColumns({name, id, root});
    m_tlReportGroup->setPreviewField(QStringLiteral("Description"));
    m_tlReportGroup->setMinimumHeight(160);
    // reports of the list are dropped onto a group (the drop filter takes no
    // group dragged within the tree)
    m_tlReportGroup->setDragEnabled(true);
    // the root group in navy bold
    m_tlReportGroup->setCellStyleHook([this](GridCellStyle& cell) {
        // The row's usual colour is set first, so that the root's navy and bold are laid over it
        // and not lost.
        GetTreeListRowColor(*m_tlReportGroup, cell, cell.background);
        if (cell.sourceRow >= 0 && m_tlReportGroup->valueAt(cell.sourceRow, QStringLiteral("isroot")).toInt() == 1) {
            cell.textColor = QColor(0, 0, 128);
            cell.font.setBold(true);
        }
    });
    m_tlReportGroup->setDropFilter([this](const TreeDropInfo& info) {
        // The answer leaves the command through this variable. It starts as false, so a check that
        // does not finish accepts no drop.
        bool accepted = false;
        runCommand(this, [&] { accepted = tlReportGroupDragOver(info); });
        return accepted;
    });
    connect(m_tlReportGroup, &TreeList::dropped, this,
            [this](const TreeDropInfo& info) { runCommand(this, [&] { tlReportGroupDragDrop(info); }); });
    connect(m_tlReportGroup, &CustomGrid::focusedRowChanged, this,
            [this](int) { runCommand(this, [this] { tlReportGroupChangeNodeEx(); }); });
    panel->contentLayout()->addWidget(m_tlReportGroup);
    if (dmReport)
        m_tlReportGroup->setDataSet(&dmReport->cdReportGroup);

    m_pmGroup = new QMenu(this);
    m_pmGroup->setObjectName(QStringLiteral("pmGroup"));
    // Makes one menu entry. The handler is passed as a member pointer, so all entries share the
    // test of the enabled state and the call through runCommand().
    const auto item = [this](const char* name, const char* caption, void (TfmReport::*handler)()) {
        QAction* a = m_pmGroup->addAction(TranslateText(QString::fromLatin1(caption)));
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [this, a, handler] {
            if (a->isEnabled())
                runCommand(this, [this, handler] { (this->*handler)(); });
        });
        return a;
    };
    m_lblNewGroup = item("lblNewGroup", "Add group", &TfmReport::lblNewGroupClick);
    m_lblEditGroup = item("lblEditGroup", "Edit group", &TfmReport::lblEditGroupClick);
    m_lblDeleteGroup = item("lblDeleteGroup", "Delete group", &TfmReport::lblDeleteGroupClick);
    m_pmGroup->addSeparator();
    m_N2 = item("N2", "Refresh", &TfmReport::N2Click);
    connect(m_tlReportGroup, &CustomGrid::popupRequested, this, [this](const GridHitInfo&, const QPoint& at) {
        // The states depend on the current group and its rights, so they are worked out again just
        // before the menu shows.
        UpdateButtons();
        m_pmGroup->popup(at);
    });
}

void TfmReport::buildServicePanel()
{
    TWebPanel* panel = AddLeftPanel(QStringLiteral("Service"), QStringLiteral("fmReport\\Service"));
    panel->setObjectName(QStringLiteral("pnlService"));
    m_lblPreview = new TWebStyleButton(panel);
    m_lblPreview->setObjectName(QStringLiteral("lblPreview"));
    m_lblPreview->setCaption(TranslateText(QStringLiteral("Preview report")));
    panel->contentLayout()->addWidget(m_lblPreview);
    panel->contentLayout()->addStretch();
    // The button runs the same command as a double click in the list, with the same checks.
    connect(m_lblPreview, &QAbstractButton::clicked, this, [this] { runCommand(this, [this] { grdDataDblClick(); }); });
}

TfrmReportGroupEdit* TfmReport::GroupEdit()
{
    // The form is created on first use and then kept; adding and editing a group share it.
    if (!m_groupEdit)
        m_groupEdit = new TfrmReportGroupEdit(this);
    return m_groupEdit;
}

ReportDesigner* TfmReport::Designer() const
{
    // Null while no designer window is open.
    return m_designerWindow ? m_designerWindow->findChild<ReportDesigner*>() : nullptr;
}

void TfmReport::Start()
{
    TdmReport& dm = module();
    m_started = true;
    if (!dm.cdReportGroup.isActive())
        dm.cdReportGroup.open();
    // The constructor could do this only if the data module existed by then; a module created
    // later is connected here.
    m_tlReportGroup->setDataSet(&dm.cdReportGroup);
    // the root first: the list starts with every report the user may read
    dm.cdReportGroup.locate(QStringLiteral("isroot"), 1);
    // recNo() counts from 1 and the rows of the tree from 0: a root that is the first record has
    // recNo() 1 and is row 0.
    if (!dm.cdReportGroup.isEmpty())
        m_tlReportGroup->setExpanded(dm.cdReportGroup.recNo() - 1, true);
    RefreshReportList();
    if (ExpandGroupsTreeOption())
        ExpandTreeList(m_tlReportGroup, 2);
    CurrentRowChanged(true);
}

bool TfmReport::isRootGroup() const
{
    if (!dmReport)
        return false;
    const DataSet& groups = dmReport->cdReportGroup;
    return groups.isActive() && !groups.isEmpty() && groups.fieldByName(QStringLiteral("isroot")).value().toInt() == 1;
}

qint64 TfmReport::currentGroupId() const
{
    // -1 stands for no current group; RefreshReportList() then leaves the query and the list as
    // they are.
    if (!dmReport)
        return -1;
    const DataSet& groups = dmReport->cdReportGroup;
    if (!groups.isActive() || groups.isEmpty())
        return -1;
    return groups.fieldByName(QStringLiteral("id")).value().toLongLong();
}

QVariant TfmReport::reportValue(const char* Name) const
{
    return GetFieldValue(QString::fromLatin1(Name));
}

void TfmReport::RefreshReportList()
{
    TdmReport& dm = module();
    const qint64 group = currentGroupId();
    // The query runs only when the group differs from the one in Tag. Going from group 5 to group
    // 7 finds 5, reads the list and leaves 7; a second call finds 7 and only updates the buttons.
    if (group >= 0 && dm.qrReport.property("Tag").toLongLong() != group) {
        const TSQLBoundText rights = CurrentUserReadRights(QStringLiteral("cm_Report.id"), QStringLiteral("cm_admReportRight"));
        const bool root = isRootGroup();
        QString sql = root ? dm.tmpReportAll : dm.tmpReportByGroup;
        // With a rights condition R the root's statement ends in "where R order by name", and that
        // of another group in "where ReportGroup_id = :ReportGroup_id and R order by name".
        if (!rights.Text.isEmpty())
            sql += (root ? QStringLiteral("where ") : QStringLiteral("and ")) + rights.Text + u' ';
        sql += QStringLiteral("order by name");
        dm.cdReport.disableControls();
        try {
            // The order matters: the dataset is closed before its query gets another statement,
            // and the parameters belong to the new statement, so they are set after setSql() and
            // before open().
            dm.cdReport.close();
            dm.qrReport.setSql(sql);
            if (!root)
                dm.qrReport.paramByName(QStringLiteral("ReportGroup_id")).setAsInteger(group);
            BindSQLParams(dm.qrReport, rights.Params);
            dm.cdReport.open();
            // Set only once open() has succeeded. On a failure the handler below puts -1 here, so
            // the next call tries again instead of taking the list for current. Both paths have to
            // call enableControls() to match disableControls() above.
            dm.qrReport.setProperty("Tag", group);
        } catch (...) {
            dm.qrReport.setProperty("Tag", -1);
            dm.cdReport.enableControls();
            throw;
        }
        dm.cdReport.enableControls();
    }
    UpdateButtons();
}

void TfmReport::tlReportGroupChangeNodeEx()
{
    // the tree follows its dataset from the moment it is given one; the list
    // is the owner's to read first (Start)
    if (!m_started)
        return;
    RefreshReportList();
    CurrentRowChanged(true);
}

void TfmReport::UpdateCanWrite()
{
    // The result is kept in m_canWrite, which EditRecord() uses for the edit form and for what
    // follows a post.
    UpdateRecordEditable();
    m_canWrite = RecordEditable;
}

void TfmReport::RecordChanged()
{
    m_canWrite = RecordEditable;
    if (const DataSet* list = dsMain()->dataSet())
        SetDetailsCaption(HistoryCaption(*list));
    UpdateButtons();
}

void TfmReport::UpdateButtons()
{
    // The template sets the states first and the lines below only narrow them: New stays enabled
    // when the template allows it and the user is an administrator as well.
    TfmInnerTemplate::UpdateButtons();
    // The preview button is made after the group menu, so once it exists the menu's actions used
    // below exist too.
    if (!m_lblPreview)
        return; // still being built
    const bool admin = CurrentUserIsAdmin;
    btnNew()->setEnabled(btnNew()->isEnabled() && admin);
    btnCopy()->setEnabled(btnCopy()->isEnabled() && admin);
    const bool groups = dmReport && dmReport->cdReportGroup.isActive() && !dmReport->cdReportGroup.isEmpty();
    m_lblNewGroup->setEnabled(groups && admin);
    // The root group can be neither deleted nor edited. LoadReportFromFile() reads this state too,
    // to tell whether the current group may take an import.
    m_lblDeleteGroup->setEnabled(groups && admin && !isRootGroup());
    m_lblEditGroup->setEnabled(m_lblDeleteGroup->isEnabled());
    const DataSet* list = dsMain()->dataSet();
    m_lblPreview->setEnabled(list && list->isActive() && list->recordCount() > 0);
}

// --- report commands

void TfmReport::grdDataDblClick()
{
    const DataSet* list = dsMain()->dataSet();
    if (!list || !list->isActive() || list->isEmpty())
        return;
    // An internal report is not launched from the list; the user gets a message instead.
    if (reportValue("isInternal").toInt() == 1) {
        ShowMessageDlg(TranslateText(QStringLiteral("msgCantLaunchInternalReport")), mtInformation, MsgButtons::OK, 0);
        return;
    }
    // The list shows the reports as they were read, so the row is looked up in the database again
    // before it is run.
    if (!ReportStillStored(module().connection(), GetCurrentId()))
        return;
    const QString code = reportValue("Code").toString();
    // ReportParams is shared by the report runs; values left from an earlier one must not reach
    // this one.
    module().ReportParams.clear();
    RunReport(code, true);
}

void TfmReport::afterPost(bool Posted)
{
    UpdateButtons();
    // The designer is offered only after a row was posted; a cancelled form ends with the update
    // of the buttons.
    if (Posted && yes("msgDoYouWantToLaunchReportDesigner"))
        DesignReport();
}

void TfmReport::AddRecord()
{
    DataSet* list = dsMain()->dataSet();
    if (!list || !CurrentUserIsAdmin)
        return;
    list->insert();
    // The script runs after insert(), so it finds the new row with its defaults already set.
    // OnAfterInsert follows only when the row was posted.
    RunScriptMethod(QStringLiteral("OnBeforeInsert"), {});
    const bool posted = EditWithEditForm(EditForm, AddCaption, grdData(), [this] { UpdateButtons(); }, false);
    if (posted)
        RunScriptMethod(QStringLiteral("OnAfterInsert"), {});
    afterPost(posted);
}

void TfmReport::EditRecord()
{
    const DataSet* list = dsMain()->dataSet();
    if (!list || !list->isActive() || list->isEmpty() || !CurrentRecordStillStored())
        return;
    const RowFoundStored stored = CurrentRecordFoundStored();
    RunScriptMethod(QStringLiteral("OnBeforeUpdate"), {});
    const bool posted = EditWithEditForm(EditForm, EditCaption, grdData(), [this] { UpdateButtons(); }, !m_canWrite);
    if (posted)
        RunScriptMethod(QStringLiteral("OnAfterUpdate"), {});
    // Without the write right nothing counts as posted here, so the designer is not offered.
    afterPost(posted && m_canWrite);
}

void TfmReport::CopyRecord()
{
    const DataSet* list = dsMain()->dataSet();
    if (!list || !list->isActive() || list->isEmpty() || !CurrentUserIsAdmin)
        return;
    // the list holds no template and no filter set: a copy starts without them
    RunScriptMethod(QStringLiteral("OnBeforeCopy"), {});
    const bool posted = CopyWithEditForm(EditForm, CopyCaption, grdData(), [this] { UpdateButtons(); }, false, false);
    if (posted)
        RunScriptMethod(QStringLiteral("OnAfterCopy"), {});
    afterPost(posted);
}

void TfmReport::CustomizeReportFilters()
{
    // The enabled state of Delete serves as the test of the write right on the current report;
    // designing, exporting and moving a report use it too.
    if (!CurrentUserIsAdmin || !btnDelete()->isEnabled() || GetCurrentId() <= 0)
        return;
    // The qualified name calls the free function. Unqualified, the name would mean this method,
    // which takes no arguments.
    vcrm::CustomizeReportFilters(this, int(GetCurrentId()));
}

namespace {

// The designer's window never throws a changed template away unasked: Escape,
// its close button, and a second design that replaces it all come here.
class DesignerWindow final : public QDialog
{
public:
    DesignerWindow(QWidget* parent, const QString& reportName) : QDialog(parent, Qt::Window), m_reportName(reportName) {}

    void setDesigner(ReportDesigner* designer) { m_designer = designer; }

    // Save, discard or go back; true when the window may close.
    bool mayClose()
    {
        // An unchanged template closes without a question, and so does a window whose designer was
        // taken away by closeUnasked().
        if (!m_designer || !m_designer->isModified())
            return true;
        const int answer = ShowMessageDlg(TranslateText(QStringLiteral("msgReportTemplateChanged"), m_reportName),
                                          mtConfirmation, MsgButtons::YesNoCancel, 0, mbYes);
        if (answer == msgDlgModalResult(mbNo))
            return true;
        // a template that does not check or cannot be stored keeps the window open with its fault shown
        return answer == msgDlgModalResult(mbYes) && m_designer->save();
    }

    // Closes the window and drops what it holds, its template unsaved.
    void closeUnasked()
    {
        // Without a designer mayClose() returns true at once, so close() asks nothing.
        m_designer = nullptr;
        close();
    }

    // QDialog's close event comes here too.
    void reject() override
    {
        // If the base reject() is not called, the dialog stays visible and QDialog ignores the
        // close event. close() then returns false, which DesignReport() takes as the wish to keep
        // the open template.
        if (mayClose())
            QDialog::reject();
    }

private:
    QString m_reportName;
    ReportDesigner* m_designer = nullptr; // a child of the window
};

} // namespace

void TfmReport::DesignReport()
{
    if (!CurrentUserIsAdmin || !btnDelete()->isEnabled())
        return;
    SetReportLocale();
    if (!yes("msgReportDesignerWarning"))
        return;
    TdmReport& dm = module();
    // Taken once, so that the check and both reads below concern the same report.
    const qint64 id = GetCurrentId();
    // the template open in the designer now is saved, discarded or kept open first
    if (m_designerWindow && !m_designerWindow->close())
        return;
    if (!ReportStillStored(dm.connection(), id))
        return;
    const TReportDefinition definition = ReadReportDefinition(dm, id);
    // the template as read when the designer opened is the base of every save:
    // a newer one of another user is asked about, never overwritten
    auto body = std::make_shared<ReportBlobWriter>(dm.connection(), QStringLiteral("Body"));
    // The writer is shared with the saver set below and lives as long as that function does,
    // because this method returns while the window is still open.
    body->Read(id);

    auto* window = new DesignerWindow(this, definition.Name);
    window->setObjectName(QStringLiteral("frmReportDesigner"));
    // Closing the window deletes it together with the designer, its child, so each call of
    // DesignReport() builds a new pair.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(TranslateText(QStringLiteral("Report designer")) + QStringLiteral(" - ") + definition.Name);
    auto* designer = new ReportDesigner(window);
    designer->setObjectName(QStringLiteral("ReportDesigner"));
    window->setDesigner(designer);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(designer);
    // The name is captured by value, since definition no longer exists when the designer prepares
    // a later preview.
    designer->setPreparer([name = definition.Name](const QByteArray& xml) { return PrepareDesignerPreview(xml, name); });
    designer->setSaver([body, designer, window](const QByteArray& xml) {
        // Only Saved returns normally. The other outcomes go on to abortOperation(), so that a
        // save which stored nothing is not taken for a finished one.
        switch (body->Save(xml)) {
        case ReportBlobWriter::Outcome::Saved:
            return;
        case ReportBlobWriter::Outcome::TookStored:
            // The stored template replaces the edited one in the designer, and the preview has to
            // follow it.
            designer->setTemplateText(body->Stored());
            designer->refreshPreview();
            break;
        case ReportBlobWriter::Outcome::KeptEditing:
            break;
        // The close is queued because this function still runs inside the designer that the window
        // owns; it happens once control is back in the event loop.
        case ReportBlobWriter::Outcome::Gone:
            // the window of a report that is no more closes, asking nothing
            QMetaObject::invokeMethod(window, [window] { window->closeUnasked(); }, Qt::QueuedConnection);
            break;
        }
        abortOperation();
    });
    connect(designer, &ReportDesigner::saved, window, [window] {
        ShowMessageDlg(TranslateText(QStringLiteral("msgReportSaved")), mtInformation, MsgButtons::OK, 0);
        (void)window;
    });
    // The text is loaded after the preparer and the saver are in place, so the designer has both
    // from the first template on.
    designer->setTemplateText(body->Stored());
    window->resize(1000, 700);
    m_designerWindow = window;
    showInFront(window);
}

void TfmReport::SaveReportToFile()
{
    if (!CurrentUserIsAdmin || !btnDelete()->isEnabled())
        return;
    TdmReport& dm = module();
    const QString name = reportValue("Name").toString();
    const QString file = chooseFile(this, true, name + QStringLiteral(".rtp"));
    // the report may have gone while the file was chosen: no file for it then
    if (file.isEmpty() || !ReportStillStored(dm.connection(), GetCurrentId()))
        return;
    // The definition is read only now, after the dialog, so the file gets the report as it is
    // stored at this moment.
    ReportDefinitionFile::Save(file, ReadReportDefinition(dm, GetCurrentId()));
}

void TfmReport::LoadReportFromFile()
{
    if (!CurrentUserIsAdmin)
        return;
    // only into a group other than the root, and the user is told so
    if (!m_lblDeleteGroup->isEnabled()) {
        ShowMessageDlg(TranslateText(QStringLiteral("msgImportReportIntoGroup")), mtInformation, MsgButtons::OK, 0);
        return;
    }
    TdmReport& dm = module();
    const QString file = chooseFile(this, false, QString());
    if (file.isEmpty())
        return;
    // everything is read and checked before anything is stored
    const TReportDefinition definition = ReportDefinitionFile::Load(file);
    // The report goes into the group that is current in the tree; the check above has ruled out
    // the root.
    const qint64 id = ImportReportDefinition(dm, definition, currentGroupId());
    // The group has not changed, so without -1 the refresh would skip the query and locateKey()
    // would look for the new report in the old list.
    dm.qrReport.setProperty("Tag", -1);
    RefreshReportList();
    grdData()->locateKey(id);
    CurrentRowChanged(true);
}

// --- groups

void TfmReport::lblNewGroupClick()
{
    if (!m_lblNewGroup->isEnabled())
        return;
    TdmReport& dm = module();
    // Set before insert(), whose after-insert handler copies it into parent_id: the new group
    // becomes a child of the current one.
    dm.NewGroupParentId = int(currentGroupId());
    dm.cdReportGroup.insert();
    EditWithEditForm(GroupEdit(), TranslateText(QStringLiteral("msgAddGroup")), m_tlReportGroup,
                     [this] { UpdateButtons(); }, false);
}

void TfmReport::lblEditGroupClick()
{
    if (!m_lblEditGroup->isEnabled())
        return;
    EditWithEditForm(GroupEdit(), TranslateText(QStringLiteral("msgEditGroup")), m_tlReportGroup,
                     [this] { UpdateButtons(); }, false);
}

void TfmReport::lblDeleteGroupClick()
{
    if (!m_lblDeleteGroup->isEnabled())
        return;
    DeleteGridRecords(m_tlReportGroup, TranslateText(QStringLiteral("msgDelGroup")));
    UpdateButtons();
}

void TfmReport::N2Click()
{
    // Tag is left alone, so reading the groups again does not by itself force the report list to
    // be read again.
    RefreshGridKeepPosition(m_tlReportGroup);
    UpdateButtons();
}

// --- dragging a report onto a group

void TfmReport::grdDataStartDrag()
{
    // Remembered from the start of the drag, so that the drop can tell whether the list still
    // stands on the same report.
    m_draggedReport = GetCurrentId();
}

bool TfmReport::tlReportGroupDragOver(const TreeDropInfo& Info)
{
    // Refuses a drag that did not start in the report list, a place that is no group row, and a
    // drop without a remembered report.
    if (Info.source != grdData() || Info.targetRow < 0 || m_draggedReport < 0)
        return false;
    // moving is writing: the template's Delete follows the write right
    if (!btnDelete()->isEnabled() || GetCurrentId() != m_draggedReport)
        return false;
    const QVariant group = m_tlReportGroup->valueAt(Info.targetRow, QStringLiteral("id"));
    // A drop on the group the report is already in is refused, as it would change nothing.
    return group.isValid() && !group.isNull() && group.toLongLong() != reportValue("ReportGroup_id").toLongLong();
}

void TfmReport::tlReportGroupDragDrop(const TreeDropInfo& Info)
{
    // The test is repeated at the drop, since the rights or the current row may have changed after
    // the last move of the mouse.
    if (!tlReportGroupDragOver(Info))
        return;
    TdmReport& dm = module();
    const qint64 group = m_tlReportGroup->valueAt(Info.targetRow, QStringLiteral("id")).toLongLong();
    // The edit below works on the dataset's current record, so the dragged report has to be made
    // current first.
    if (!dm.cdReport.locate(QStringLiteral("id"), m_draggedReport))
        return;
    // the tree shows the groups as read: one another user deleted since takes
    // no report (a report deleted since is the record writer's to tell)
    if (!RowsStillStored(dm.connection(), QStringLiteral("cm_ReportGroup"), {group},
                         TranslateText(QStringLiteral("msgGroupDeletedMeanwhile")), [this] {
                             N2Click();
                             RefreshReportList();
                         }))
        return;
    {
        AutoEdit change(dm.cdReport);
        dm.cdReport.fieldByName(QStringLiteral("ReportGroup_id")).setValue(group);
        // Posting runs cdReportBeforePost(), which checks the code and saves the row. The row is
        // in edit and not in insert state, so that handler leaves the group set here as it is.
        change.post();
    }
    m_draggedReport = -1;
    // Unless the root is shown, the report no longer belongs in the list on screen. The group is
    // still the same, so -1 is needed to have it read again.
    dm.qrReport.setProperty("Tag", -1);
    RefreshReportList();
    CurrentRowChanged(true);
}

} // namespace vcrm

#include "moc_TfmReport.cpp"
