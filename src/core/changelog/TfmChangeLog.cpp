/*
 * Shows a list of logged changes above the text of the current row, and offers the pair as a
 * main-window section. The constructor only builds and connects the widgets; Initialize then
 * prepares the list and its columns, and Activate starts the list and lets the text follow it.
 * From then on the dataset's recordChanged signal leads to RecordChanged, which fills the page.
 * The registered opener keeps this order on creation, refreshes on activation and saves the layout
 * on closing.
 */
#include "core/changelog/TfmChangeLog.h"

#include "controls/TWebPageControl.h"
#include "controls/TWebTabSheet.h"
#include "core/TfrmMain.h"
#include "core/changelog/TfmChangeLogData.h"
#include "core/ServiceRoutines.h"
#include "core/navigation/SectionOpeners.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/DataGridModel.h"
#include "platform/grid/GridColumn.h"
#include "platform/i18n/TranslateText.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QVBoxLayout>

namespace vcrm {

TfmChangeLog::TfmChangeLog(QWidget* Owner, const QString& KeyName, int SectionId)
    : QWidget(Owner)
{
    setObjectName(QStringLiteral("fmChangeLog"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    m_caption = new QLabel(TranslateText(QStringLiteral("Change log")), this);
    m_caption->setObjectName(QStringLiteral("lblCaption"));
    QFont font = m_caption->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.4);
    m_caption->setFont(font);
    layout->addWidget(m_caption);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    m_data = new TfmChangeLogData(splitter, KeyName + QStringLiteral("\\Grid"), SectionId);
    m_details = new TWebPageControl(splitter);
    m_details->setObjectName(QStringLiteral("pcDetails"));
    m_tsDescription = new TWebTabSheet(m_details, TranslateText(QStringLiteral("Description")));
    m_tsDescription->setObjectName(QStringLiteral("tsDescription"));
    auto* pageLayout = new QVBoxLayout(m_tsDescription);
    m_description = new QPlainTextEdit(m_tsDescription);
    m_description->setObjectName(QStringLiteral("edtDescription"));
    m_description->setReadOnly(true);
    pageLayout->addWidget(m_description);
    m_details->setActivePage(m_tsDescription);
    splitter->addWidget(m_data);
    splitter->addWidget(m_details);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);
    connect(&m_data->GetDataSet(), &DataSet::recordChanged, this, &TfmChangeLog::RecordChanged);
}

TfmChangeLog::~TfmChangeLog() = default;

void TfmChangeLog::Initialize()
{
    m_data->Initialize();
    // the moment of each change, not only its day
    DataGrid& grid = m_data->GetGrid();
    // A negative index means the list has no such column; format and width are then left alone.
    if (const int column = grid.columnOfField(QStringLiteral("DateDone")); column >= 0) {
        grid.model()->updateColumn(column, [](GridColumn& c) { c.kind = ColumnKind::DateTime; });
        grid.setColumnWidth(column, 150);
    }
    // room for the texts until the user sizes the columns himself (a stored layout wins)
    if (const int column = grid.columnOfField(QStringLiteral("Description")); column >= 0)
        grid.setColumnWidth(column, 420);
}

void TfmChangeLog::Activate()
{
    m_data->Activate();
    // Set only after the data is active, so signals raised while it activates do nothing; the
    // direct call below then fills the page once.
    m_activated = true;
    RecordChanged();
}

void TfmChangeLog::RecordChanged()
{
    // Signals are dropped before activation and while another details page is in front; the text
    // then stays as it was until a later call finds tsDescription active.
    if (!m_activated || m_details->activePage() != m_tsDescription)
        return;
    ClientDataSet& rows = m_data->GetDataSet();
    // Without an open dataset or a row the field is not read and the page is emptied, so no text
    // of an earlier row stays.
    const bool has = rows.isActive() && !rows.isEmpty();
    m_description->setPlainText(has ? rows.fieldByName(QStringLiteral("Description")).asString() : QString());
    // the text may be changed only by a user who may delete the section's rows
    m_description->setReadOnly(!m_data->DeleteAllowed());
}

void RegisterChangeLogSection()
{
    TSectionOpener opener;
    opener.button = QStringLiteral("bChangeLog");
    opener.create = [](QWidget* parent) {
        // CurrentUserID is read when the section is created, not when it is registered. User 7
        // gets the key ChangeLog\7, from which the constructor makes ChangeLog\7\Grid for the
        // list.
        auto* frame = new TfmChangeLog(parent, QStringLiteral("ChangeLog\\%1").arg(CurrentUserID), kChangeLogSection);
        frame->Initialize();
        frame->Activate();
        return frame;
    };
    opener.activate = [](QWidget* frame) {
        // the log grows while the section is hidden: it is read again on every show
        auto* log = static_cast<TfmChangeLog*>(frame);
        log->Data().Refresh();
        // Called directly, so the text and its read-only state are renewed even if the refresh
        // raised no signal.
        log->RecordChanged();
    };
    opener.closing = [](QWidget* frame) { static_cast<TfmChangeLog*>(frame)->Data().SaveLayout(); };
    RegisterSectionOpener(opener);
}

} // namespace vcrm
