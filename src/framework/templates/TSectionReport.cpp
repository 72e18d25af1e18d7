/*
 * Loads report groups and reports from the database into a tree, shows the reports of one chapter
 * as links in a box, and runs a report. Rows come in either group by group (LoadGroups,
 * LoadReports) or all at once (LoadTree, which hands them to fillFrom); both keep just the reports
 * the runner lets the user read. Show then walks the tree depth-first and creates captions and
 * links, which HideAll frees again. Groups own their child groups and reports, while labels are
 * held through QPointer because the box may delete them first.
 */
#include "framework/templates/TSectionReport.h"

#include "controls/TWebStyleLabel.h"
#include "core/DatabaseHelpers.h"
#include "core/MessageDlg.h"
#include "core/TdmModify.h"
#include "core/services/IReportRunner.h"
#include "framework/templates/LinkBox.h"
#include "framework/templates/SectionTemplateTools.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/PgText.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Colors.h"
#include "platform/util/Error.h"

#include <QLabel>

#include <QHash>

#include <memory>
#include <utility>

namespace vcrm {

namespace {

// A null column reads as 0, so callers can't tell it from a stored 0.
qint64 integerOf(const DataSet& Data, const char* Name)
{
    const Field& field = Data.fieldByName(QString::fromLatin1(Name));
    return field.isNull() ? 0 : field.asInteger();
}

} // namespace

bool ReportStillStored(Connection& connection, qint64 Id)
{
    return RowsStillStored(connection, QStringLiteral("cm_Report"), {Id},
                           TranslateText(QStringLiteral("msgReportDeletedMeanwhile")), [Id] {
                               // The notice is skipped when the dmModify object does not exist.
                               if (dmModify)
                                   dmModify->RecordGone(QStringLiteral("cm_Report"), Id);
                           });
}

// --- TSectionReport

TSectionReport::TSectionReport(TSectionReportGroup* Group)
    : m_group(Group)
{
}

TSectionReport::~TSectionReport()
{
    // The label may already be gone with its box; the QPointer is then null and the delete does
    // nothing.
    FreeLabel();
}

void TSectionReport::Run()
{
    IReportRunner* runner = ReportRunner();
    if (!runner || !runner->Ready()) {
        // the program runs without its report module: say so instead of failing
        ShowMessageDlg(TranslateText(QStringLiteral("Reports are not available")), mtWarning, MsgButtons::OK, 0, mbOK);
        return;
    }
    // one read from the panel's rows (a report given by its code alone is
    // the runner's to find); the panel is read again once the click is done
    if (id > 0 && !ReportStillStored(TemplateConnection(), id))
        return;
    // Cleared before the callback fills them, so values from an earlier run can't leak into this
    // one. A report without a group or callback runs with no parameters set here.
    runner->ClearParams();
    if (m_group && m_group->Callback())
        m_group->Callback()();
    runner->Run(Code, NeedFilterForm != 0);
}

void TSectionReport::LoadFromDataSet(const DataSet& Data)
{
    id = integerOf(Data, "ID");
    Chapter = int(integerOf(Data, "Chapter"));
    Code = Data.fieldByName(QStringLiteral("Code")).asString();
    Name = Data.fieldByName(QStringLiteral("Name")).asString();
    Description = Data.fieldByName(QStringLiteral("Description")).asString();
    NeedFilterForm = int(integerOf(Data, "NeedFilterForm"));
    IsInternal = int(integerOf(Data, "IsInternal"));
}

void TSectionReport::CreateLabel(TLinkBox& Parent)
{
    // Drops an earlier label first, so a second call replaces the link instead of adding another.
    FreeLabel();
    m_label = NewLinkLabel();
    m_label->setObjectName(QStringLiteral("ReportLink"));
    // Takes over the group's current state, since SetEnabled reaches only labels that exist when
    // it is called.
    m_label->setEnabled(!m_group || m_group->Enabled());
    Parent.Append(m_label);
    UpdateLabel();
}

void TSectionReport::UpdateLabel()
{
    if (!m_label)
        return;
    m_label->setCaption(Name);
    m_label->setToolTip(Description);
}

void TSectionReport::FreeLabel()
{
    // The QPointer turns null by itself after the delete, which is what UpdateLabel and a repeated
    // FreeLabel rely on.
    delete m_label;
}

// --- TSectionReportGroup

TSectionReportGroup::TSectionReportGroup(TSectionReportGroup* Parent, TReportParamsCallback Callback)
    : m_parent(Parent)
    , m_callback(std::move(Callback))
{
}

TSectionReportGroup::~TSectionReportGroup()
{
    FreeCaptionLabel();
    ClearReports();
    ClearGroups();
}

// For a root holding A, which holds B: B's parent A is not the root, so B gives A's path plus its
// own name; A stops at its own name because its parent is the root. The result is "A\B".
QString TSectionReportGroup::GetPath() const
{
    if (m_parent && !m_parent->IsRoot)
        return m_parent->GetPath() + u'\\' + Name;
    return Name;
}

void TSectionReportGroup::SetEnabled(bool Value)
{
    // Kept as well as applied, because labels created later and groups loaded later copy it.
    m_enabled = Value;
    for (TSectionReport* report : m_reports)
        if (report->Label())
            report->Label()->setEnabled(Value);
    for (TSectionReportGroup* group : m_groups)
        group->SetEnabled(Value);
}

void TSectionReportGroup::LoadFromDataSet(const DataSet& Data)
{
    id = integerOf(Data, "id");
    const Field& parent = Data.fieldByName(QStringLiteral("Parent_id"));
    // A missing parent becomes -1 here, not the 0 that integerOf would give.
    Parent_id = parent.isNull() ? -1 : parent.asInteger();
    Name = Data.fieldByName(QStringLiteral("Name")).asString();
    Description = Data.fieldByName(QStringLiteral("Description")).asString();
    IsRoot = integerOf(Data, "IsRoot") != 0;
}

void TSectionReportGroup::ClearGroups()
{
    // Each child's destructor clears its own groups and reports, so the whole subtree goes.
    qDeleteAll(m_groups);
    m_groups.clear();
}

void TSectionReportGroup::ClearReports()
{
    qDeleteAll(m_reports);
    m_reports.clear();
}

void TSectionReportGroup::DeleteGroup(int Index)
{
    // An index out of range is ignored. takeAt removes the entry before it is deleted, so the list
    // never holds a dangling pointer.
    if (Index >= 0 && Index < m_groups.size())
        delete m_groups.takeAt(Index);
}

void TSectionReportGroup::DeleteReport(int Index)
{
    if (Index >= 0 && Index < m_reports.size())
        delete m_reports.takeAt(Index);
}

void TSectionReportGroup::LoadGroups()
{
    ClearGroups();
    QList<TSectionReportGroup*> loaded;
    {
        // The query lives in its own block so that it is gone before the recursion below opens
        // others.
        SqlQuery query(&TemplateConnection());
        query.setSql(QStringLiteral("select * from cm_ReportGroup where Parent_id = :Parent_id order by Name"));
        query.paramByName(QStringLiteral("Parent_id")).setAsInteger(id);
        query.open();
        for (query.first(); !query.eof(); query.next()) {
            auto* group = new TSectionReportGroup(this, m_callback);
            group->m_enabled = m_enabled;
            group->LoadFromDataSet(query);
            m_groups.append(group);
            loaded.append(group);
        }
    }
    for (TSectionReportGroup* group : loaded) {
        // Asked of this group and not of the child, which would always match itself. If 3 lies
        // under 7 and 7 under 3, loading from 3 adds 7, and below it 3 once more, but that second
        // 3 is not read further.
        if (isOrIsBelow(group->id))
            continue;
        group->LoadGroups();
        group->LoadReports();
    }
}

void TSectionReportGroup::LoadReports()
{
    ClearReports();
    SqlQuery query(&TemplateConnection());
    query.setSql(QStringLiteral("select ID, ReportGroup_id, Chapter, Code, Name, Description, NeedFilterForm, "
                                "IsInternal from cm_Report where ReportGroup_id = :ReportGroup_id order by Name"));
    query.paramByName(QStringLiteral("ReportGroup_id")).setAsInteger(id);
    query.open();
    IReportRunner* runner = ReportRunner();
    for (query.first(); !query.eof(); query.next()) {
        // A report that is not appended is freed at the end of the pass. Without a runner the list
        // stays empty.
        auto report = std::make_unique<TSectionReport>(this);
        report->LoadFromDataSet(query);
        // only the reports the user may read are offered
        if (runner && runner->CanRead(report->id))
            m_reports.append(report.release());
    }
}

qint64 TSectionReportGroup::GetRootId()
{
    SqlQuery query(&TemplateConnection());
    query.setSql(QStringLiteral("select id from cm_ReportGroup where IsRoot = 1"));
    query.open();
    // Should several rows be marked as root, the first one returned is taken.
    return query.isEmpty() ? -1 : query.field(0).asInteger();
}

// Every report group and report, each list in name order.
struct TSectionReportGroup::TreeRows
{
    struct Group
    {
        qint64 id = -1;
        QString Name;
        QString Description;
        bool IsRoot = false;
    };
    QList<Group> groups;
    // The values are positions in the groups list, so that list must not be reordered once they
    // are stored.
    QHash<qint64, QList<int>> childrenOf;           // groups by parent (none without one)
    QHash<qint64, QList<TSectionReport*>> reportsOf; // owned; by group (none without one)

    TreeRows() = default;
    // A copy would share the report pointers, and both destructors would delete them.
    TreeRows(const TreeRows&) = delete;
    TreeRows& operator=(const TreeRows&) = delete;
    ~TreeRows()
    {
        for (const QList<TSectionReport*>& reports : std::as_const(reportsOf))
            qDeleteAll(reports);
    }
};

void TSectionReportGroup::LoadTree(bool FindRoot)
{
    TreeRows rows;
    SqlQuery groups(&TemplateConnection());
    groups.setSql(QStringLiteral("select * from cm_ReportGroup order by Name"));
    SqlQuery reports(&TemplateConnection());
    reports.setSql(QStringLiteral("select ID, ReportGroup_id, Chapter, Code, Name, Description, NeedFilterForm, "
                                  "IsInternal from cm_Report order by Name"));
    // on a server both go at once, in one round trip: each open takes its answer
    const std::unique_ptr<pg::EarlyStatement> groupsSent = groups.sendOpenEarly();
    const std::unique_ptr<pg::EarlyStatement> reportsSent = reports.sendOpenEarly();
    groups.open();
    for (groups.first(); !groups.eof(); groups.next()) {
        // A throwaway group, used just to parse the row the same way LoadGroups does.
        TSectionReportGroup read(nullptr, {});
        read.LoadFromDataSet(groups);
        if (!groups.fieldByName(QStringLiteral("Parent_id")).isNull())
            rows.childrenOf[read.Parent_id].append(int(rows.groups.size()));
        rows.groups.append({read.id, read.Name, read.Description, read.IsRoot});
    }
    reports.open();
    for (reports.first(); !reports.eof(); reports.next()) {
        const Field& group = reports.fieldByName(QStringLiteral("ReportGroup_id"));
        if (group.isNull())
            continue;
        auto report = std::make_unique<TSectionReport>(nullptr);
        report->LoadFromDataSet(reports);
        rows.reportsOf[group.asInteger()].append(report.release());
    }
    if (FindRoot) {
        // Only the id is taken from the root row; Name, Description and IsRoot stay as the caller
        // set them, and the children's GetPath looks at IsRoot here. Among several marked rows the
        // first by name wins.
        id = -1;
        for (const TreeRows::Group& group : std::as_const(rows.groups))
            if (group.IsRoot) {
                id = group.id;
                break;
            }
    }
    fillFrom(rows);
}

bool TSectionReportGroup::isOrIsBelow(qint64 Id) const
{
    for (const TSectionReportGroup* up = this; up; up = up->m_parent)
        if (up->id == Id)
            return true;
    return false;
}

void TSectionReportGroup::fillFrom(const TreeRows& Rows)
{
    ClearGroups();
    QList<TSectionReportGroup*> loaded;
    // An id without children yields an empty list, so leaves need no special case.
    for (const int index : Rows.childrenOf.value(id)) {
        const TreeRows::Group& row = Rows.groups.at(index);
        auto* group = new TSectionReportGroup(this, m_callback);
        group->m_enabled = m_enabled;
        group->id = row.id;
        group->Parent_id = id;
        group->Name = row.Name;
        group->Description = row.Description;
        group->IsRoot = row.IsRoot;
        m_groups.append(group);
        loaded.append(group);
    }
    // The same stop against circular parents as in LoadGroups: the repeated group is listed but
    // not filled.
    for (TSectionReportGroup* group : loaded)
        if (!isOrIsBelow(group->id))
            group->fillFrom(Rows);
    ClearReports();
    IReportRunner* runner = ReportRunner();
    for (const TSectionReport* read : Rows.reportsOf.value(id)) {
        // only the reports the user may read are offered
        if (!runner || !runner->CanRead(read->id))
            continue;
        // Copied rather than taken over: Rows keeps and frees its own objects, and a report's
        // group can be set only in its constructor.
        auto* report = new TSectionReport(this);
        report->id = read->id;
        report->Chapter = read->Chapter;
        report->Code = read->Code;
        report->Name = read->Name;
        report->Description = read->Description;
        report->NeedFilterForm = read->NeedFilterForm;
        report->IsInternal = read->IsInternal;
        m_reports.append(report);
    }
}

void TSectionReportGroup::CreateCaptionLabel(TLinkBox& Parent)
{
    FreeCaptionLabel();
    m_caption = new QLabel;
    m_caption->setObjectName(QStringLiteral("ReportGroupCaption"));
    // Needed for the Window colour set below to be painted; a label does not fill its background
    // by default.
    m_caption->setAutoFillBackground(true);
    QPalette palette = m_caption->palette();
    palette.setColor(QPalette::Window, colorFromWin(15263976));
    m_caption->setPalette(palette);
    QFont font = m_caption->font();
    font.setBold(true);
    m_caption->setFont(font);
    // Long paths wrap, and captionsWidth in the base template skips wrapped labels, so they don't
    // widen the left column.
    m_caption->setWordWrap(true);
    Parent.Append(m_caption);
    UpdateCaptionLabel();
}

void TSectionReportGroup::UpdateCaptionLabel()
{
    if (!m_caption)
        return;
    const QString path = GetPath();
    // A group with an empty path still gets a readable heading.
    m_caption->setText(path.isEmpty() ? TranslateText(QStringLiteral("No group")) : path);
    m_caption->setToolTip(Description);
}

void TSectionReportGroup::FreeCaptionLabel()
{
    delete m_caption;
}

void TSectionReportGroup::HideAll()
{
    FreeCaptionLabel();
    for (TSectionReport* report : m_reports)
        report->FreeLabel();
    for (TSectionReportGroup* group : m_groups)
        group->HideAll();
}

// Child groups are not counted; Show asks each of them in turn.
int TSectionReportGroup::CountChapterReports(int Chapter) const
{
    int count = 0;
    for (const TSectionReport* report : m_reports)
        count += report->Chapter == Chapter ? 1 : 0;
    return count;
}

bool TSectionReportGroup::Show(TLinkBox& Parent, int Chapter)
{
    // Frees the old labels of the whole subtree first, so switching chapters leaves no links of
    // the previous one.
    HideAll();
    bool shown = false;
    // A group whose matching reports all lie deeper gets no caption of its own; its name still
    // appears in the path of the child captions.
    if (CountChapterReports(Chapter) > 0) {
        CreateCaptionLabel(Parent);
        for (TSectionReport* report : m_reports)
            if (report->Chapter == Chapter)
                report->CreateLabel(Parent);
        shown = true;
    }
    // The call stands left of the || on purpose: the other way round, the first group that showed
    // something would keep its later siblings from being shown at all.
    for (TSectionReportGroup* group : m_groups)
        shown = group->Show(Parent, Chapter) || shown;
    return shown;
}

} // namespace vcrm
