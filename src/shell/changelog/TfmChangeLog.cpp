#include "shell/changelog/TfmChangeLog.h"

#include "controls/TWebPageControl.h"
#include "controls/TWebTabSheet.h"
#include "shell/TfrmMain.h"
#include "shell/changelog/TfmChangeLogData.h"
#include "core/ServiceRoutines.h"
#include "core/SectionOpeners.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/DataGridModel.h"
#include "platform/grid/GridColumn.h"
#include "platform/i18n/TranslateText.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace vcrm {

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
    // the moment of each change, not only its day
    DataGrid& grid = LogData().GetGrid();
    if (const int column = grid.columnOfField(QStringLiteral("DateDone")); column >= 0) {
        grid.model()->updateColumn(column, [](GridColumn& c) { c.kind = ColumnKind::DateTime; });
        grid.setColumnWidth(column, 150);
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
    // the text may be changed only by a user who may delete the section's rows
    m_description->setReadOnly(!LogData().DeleteAllowed());
}

void RegisterChangeLogSection()
{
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
