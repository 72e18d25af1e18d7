#include "shell/changelog/TfmChangeLog.h"

#include "controls/DrawnIcons.h"
#include "controls/TWebPageControl.h"
#include "controls/TWebTabSheet.h"
#include "shell/TfrmMain.h"
#include "shell/changelog/TfmChangeLogData.h"
#include "core/ServiceRoutines.h"
#include "core/SectionOpeners.h"
#include "core/Sections.h"
#include "core/SectionsRoutines.h"
#include "core/SystemDictionaries.h"
#include "core/sql/TSQLEngine.h"
#include "core/sql/TSQLFields.h"
#include "core/sql/TSQLFrom.h"
#include "framework/groups/TSectionFilters.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/DataGridModel.h"
#include "platform/grid/GridColumn.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"

#include <QPlainTextEdit>
#include <QSet>
#include <QVBoxLayout>

namespace vcrm {

namespace {

// What the table column shows for each table the log names: the section's
// caption for a section's table, else the caption of the dictionary kept in
// it; other tables show their own names. The writer's callers spell some
// table names in lower case, so both spellings are listed.
std::vector<ValueListItem> tableCaptions()
{
    std::vector<ValueListItem> items;
    QSet<QString> listed;
    const auto add = [&](const QString& table, const QString& caption) {
        if (table.isEmpty() || caption.isEmpty() || listed.contains(table.toLower()))
            return;
        listed.insert(table.toLower());
        items.push_back({table, caption, {}});
        if (table != table.toLower())
            items.push_back({table.toLower(), caption, {}});
    };
    for (const TSectionInfo& section : Sections)
        add(section.TableName, section.Caption);
    for (const TSystemDictionaryDescription& dictionary : SystemDictionaries) {
        if (dictionary.Number <= 0)
            continue;
        try {
            add(GetDictionaryTableName(dictionary.Number), dictionary.Caption);
        } catch (const Error&) {
            // a dictionary kept in no table of its own (users and groups, campaigns...)
        }
    }
    return items;
}

} // namespace

void AddChangeLogColumns(TSQLEngine& Engine, TSQLFromItem& Log)
{
    const quint8 all = ffAlwaysSelected | ffGridColumn | ffDefaultSelected | ffFilter;
    auto caption = [](const char* alias) { return TranslateText(QString::fromLatin1(alias)); };
    Log.Fields.AddField(QStringLiteral("cm_ChangeLog.TableName"), QStringLiteral("TableName"), caption("TableName"),
                        dtString, all, 24, true, false);
    // the moment of the change, not only its day
    Log.Fields.AddField(QStringLiteral("cm_ChangeLog.DateDone"), QStringLiteral("DateDone"), caption("DateDone"),
                        dtDateTime, all, 26, true, false);
    Log.Fields.AddField(QStringLiteral("cm_ChangeLog.Subj_id"), QStringLiteral("Subj_id"), caption("Subj_id"),
                        dtInteger, all, 27, true, false);
    Log.Fields.AddField(QStringLiteral("cm_ChangeLog.Description"), QStringLiteral("Description"),
                        caption("Description"), dtLargeText, ffAlwaysSelected | ffGridColumn | ffDefaultSelected, -1,
                        true, false);
    TSQLJoinItem* contact = Engine.Joins().AddJoin(QStringLiteral("cm_Contact"), QString(), jkLeftOuter,
                                                   QStringLiteral("cm_ChangeLog.Contact_id = cm_Contact.id"), false);
    contact->Fields.AddField(QStringLiteral("cm_Contact.Name"), QStringLiteral("ContactName"), caption("ContactName"),
                             dtString, ffGridColumn, 23, true, false);
    TSQLJoinItem* action = Engine.Joins().AddJoin(QStringLiteral("cm_ChangeLogAction"), QString(), jkLeftOuter,
                                                  QStringLiteral("cm_ChangeLog.Action_id = cm_ChangeLogAction.id"),
                                                  false);
    action->Fields.AddField(QStringLiteral("cm_ChangeLogAction.Name"), QStringLiteral("ActionName"),
                            caption("ActionName"), dtString, ffGridColumn, 23, true, false);
}

TfmChangeLog::TfmChangeLog(QWidget* Owner, const QString& KeyName, int SectionId)
    : TfmSectionTemplate(Owner, KeyName, SectionId)
{
    setObjectName(QStringLiteral("fmChangeLog"));
    DataFrameClass = [](QWidget* owner, const QString& key, int section) -> std::unique_ptr<TfmSectionData> {
        return std::make_unique<TfmChangeLogData>(owner, key, section);
    };
    m_tsDescription = new TWebTabSheet(pcDetails(), TranslateText(QStringLiteral("Description")));
    m_tsDescription->setObjectName(QStringLiteral("tsDescription"));
    auto* pageLayout = new QVBoxLayout(m_tsDescription);
    m_description = new QPlainTextEdit(m_tsDescription);
    m_description->setObjectName(QStringLiteral("edtDescription"));
    m_description->setReadOnly(true);
    pageLayout->addWidget(m_description);
}

TfmChangeLog::~TfmChangeLog() = default;

TfmChangeLogData& TfmChangeLog::LogData() const
{
    return static_cast<TfmChangeLogData&>(*Data());
}

void TfmChangeLog::Initialize()
{
    TfmSectionTemplate::Initialize();
    SetCaptionBitmap(drawnIcon(DrawnIcon::Report).pixmap(32, 32)); // the Change Log button's picture
    // the moment of each change, not only its day
    DataGrid& grid = LogData().GetGrid();
    if (const int column = grid.columnOfField(QStringLiteral("DateDone")); column >= 0) {
        grid.model()->updateColumn(column, [](GridColumn& c) { c.kind = ColumnKind::DateTime; });
        grid.setColumnWidth(column, 150);
    }
    // the tables by their captions, wide enough to read them
    if (const int column = grid.columnOfField(QStringLiteral("TableName")); column >= 0) {
        grid.model()->updateColumn(column, [](GridColumn& c) {
            c.kind = ColumnKind::ValueList;
            c.valueList = tableCaptions();
        });
        grid.setColumnWidth(column, 160);
    }
    // room for the texts until the user sizes the columns himself (a stored layout wins)
    if (const int column = grid.columnOfField(QStringLiteral("Description")); column >= 0)
        grid.setColumnWidth(column, 420);
    SetActiveDetailsPage(m_tsDescription);
}

void TfmChangeLog::Activate()
{
    TfmSectionTemplate::Activate();
    m_activated = true;
    RecordChanged();
}

void TfmChangeLog::RecordChanged()
{
    TfmSectionTemplate::RecordChanged();
    if (!m_activated || GetActiveDetailsPage() != m_tsDescription || !Data())
        return;
    ClientDataSet& rows = LogData().GetDataSet();
    const bool has = rows.isActive() && !rows.isEmpty();
    m_description->setPlainText(has ? rows.fieldByName(QStringLiteral("Description")).asString() : QString());
    // Nothing would store a changed text, and a rewritten entry would no longer
    // say what happened: the description stays read-only even for those who
    // may delete the rows.
    m_description->setReadOnly(true);
}

void RegisterChangeLogSection()
{
    // the filter panel offers the log's own columns
    RegisterSectionFilterColumns(kChangeLogSection, [](TSQLEngine& engine, TSQLFromItem& log) {
        AddChangeLogColumns(engine, log);
    });
    TSectionOpener opener;
    opener.button = QStringLiteral("bChangeLog");
    opener.create = [](QWidget* parent) {
        auto* frame = new TfmChangeLog(parent, QStringLiteral("ChangeLog\\%1").arg(CurrentUserID), kChangeLogSection);
        frame->Initialize();
        frame->SetCaption(TranslateText(QStringLiteral("Change log")));
        frame->Activate();
        return frame;
    };
    opener.activate = [](QWidget* frame) {
        // the log grows while the section is hidden: it is read again on every show
        auto* log = static_cast<TfmChangeLog*>(frame);
        log->LogData().Refresh();
        log->RealignSplitters(nullptr);
        log->RecordChanged();
    };
    opener.closing = [](QWidget* frame) { static_cast<TfmChangeLog*>(frame)->SaveLayout(); };
    RegisterSectionOpener(opener);
}

} // namespace vcrm
