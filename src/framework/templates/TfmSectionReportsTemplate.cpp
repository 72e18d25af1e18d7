/*
 * Shows the reports of one chapter as links and runs the one clicked. The reports live in a tree
 * of groups owned by m_root, and Reload reads that tree, has it place its links in the box and
 * connects them. A message strip takes the place of the links when the chapter has nothing to
 * show. Reload runs on a change of chapter, from the menu or F5, and after a shown report turned
 * out to be deleted.
 */
#include "framework/templates/TfmSectionReportsTemplate.h"

#include "controls/TWebStyleLabel.h"
#include "core/CommandGuard.h"
#include "core/SectionEventCode.h"
#include "core/TEventsDispatcher.h"
#include "core/TdmConnection.h"
#include "core/TdmModify.h"
#include "framework/templates/LinkBox.h"
#include "platform/i18n/TranslateText.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QStyle>
#include <QVBoxLayout>

#include <functional>

namespace vcrm {

namespace {

// The first report of the group or of a group below it that Wanted takes.
TSectionReport* findReport(const TSectionReportGroup& Group, const std::function<bool(const TSectionReport&)>& Wanted)
{
    // Goes depth first: the group's own reports come before those of its subgroups, and the first
    // match ends the search. No match anywhere gives null.
    for (int i = 0; i < Group.GetReportCount(); ++i)
        if (Wanted(*Group.GetReport(i)))
            return Group.GetReport(i);
    for (int i = 0; i < Group.GetGroupCount(); ++i)
        if (TSectionReport* report = findReport(*Group.GetGroup(i), Wanted))
            return report;
    return nullptr;
}

} // namespace

TfmSectionReportsTemplate::TfmSectionReportsTemplate(QWidget* Parent, TReportParamsCallback Callback)
    : QWidget(Parent)
    , m_root(std::make_unique<TSectionReportGroup>(nullptr, std::move(Callback)))
    , m_dispatcher(std::make_unique<TEventsDispatcher>())
    , m_pnlMessageMain(new QWidget(this))
    , m_lblMessage(new QLabel(TranslateText(QStringLiteral("No reports for this section"))))
    , m_pnlReports(new TLinkBox(this))
    , m_pmnuReports(new QMenu(this))
{
    setObjectName(QStringLiteral("fmSectionReports"));
    m_pnlMessageMain->setObjectName(QStringLiteral("pnlMessageMain"));
    m_pnlMessageMain->setFixedHeight(22);
    auto* message = new QHBoxLayout(m_pnlMessageMain);
    message->setContentsMargins(4, 2, 4, 2);
    auto* picture = new QLabel;
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
    message->addWidget(picture);
    m_lblMessage->setObjectName(QStringLiteral("lblMessage"));
    message->addWidget(m_lblMessage, 1);
    m_pnlReports->setObjectName(QStringLiteral("pnlReports"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pnlMessageMain);
    layout->addWidget(m_pnlReports, 1);
    if (Parent && Parent->layout())
        Parent->layout()->addWidget(this);

    m_root->IsRoot = true; // its id is read with the tree

    m_pmnuReports->setObjectName(QStringLiteral("pmnuReports"));
    m_pmiRefresh = m_pmnuReports->addAction(TranslateText(QStringLiteral("Refresh reports list")));
    m_pmiRefresh->setShortcut(QKeySequence(Qt::Key_F5));
    m_pmiRefresh->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Entered on the widget as well, since F5 has to work while the popup menu is closed; the
    // shortcut context limits it to this widget and its children.
    addAction(m_pmiRefresh);
    connect(m_pmiRefresh, &QAction::triggered, this, [this] { runCommand(this, [this] { Reload(); }); });
    // a report shown here that another user deleted: the panel shows it no
    // longer, read again once the link clicked for it is done with
    if (dmModify)
        connect(dmModify, &TdmModify::recordGone, this, [this](const QString& table, qint64 id) {
            // Two tests must hold before a reload: the table is cm_Report in any letter case, and
            // the id belongs to a report that has a label now. A report in the tree that is not
            // shown has no label, so losing it changes nothing on the panel.
            if (table.compare(QLatin1String("cm_Report"), Qt::CaseInsensitive) != 0
                || !findReport(*m_root, [id](const TSectionReport& report) { return report.id == id && report.Label(); }))
                return;
            // Queued, because a reload at this point could take away the very link whose click is
            // still being handled.
            QMetaObject::invokeMethod(this, [this] { runCommand(this, [this] { Reload(); }); }, Qt::QueuedConnection);
        });
}

// The tree is dropped by hand so that it goes while the box and the dispatcher still exist.
TfmSectionReportsTemplate::~TfmSectionReportsTemplate()
{
    // the labels live in the box, which goes with the frame
    m_root.reset();
}

void TfmSectionReportsTemplate::SetChapter(int Chapter)
{
    if (Chapter == m_chapter)
        return;
    m_chapter = Chapter;
    Reload();
}

bool TfmSectionReportsTemplate::GetMessageVisible() const
{
    // Asks isHidden and not isVisible: the latter is also false while a parent is not shown, which
    // would misreport a strip that was switched on.
    return !m_pnlMessageMain->isHidden();
}

void TfmSectionReportsTemplate::SetMessageVisible(bool Value)
{
    m_pnlMessageMain->setVisible(Value);
}

bool TfmSectionReportsTemplate::GetReportsEnabled() const
{
    return m_root->Enabled();
}

void TfmSectionReportsTemplate::SetReportsEnabled(bool Value)
{
    m_root->SetEnabled(Value);
}

void TfmSectionReportsTemplate::Initialize()
{
}

void TfmSectionReportsTemplate::Reload()
{
    {
        // The order counts: the old links leave the box before the tree behind them is read again,
        // and the clicks are connected only after Show, as a report has no label before it. The
        // inner block ends the box's update before listeners hear of the load.
        TLinkBoxUpdate update(*m_pnlReports);
        m_root->HideAll();
        m_root->LoadTree(true);
        const bool shown = m_root->Show(*m_pnlReports, m_chapter);
        connectLinks(*m_root);
        SetMessageVisible(!shown);
    }
    UpdateMenu();
    m_dispatcher->DispatchEvent(seReportsLoaded, QVariant(), nullptr);
}

void TfmSectionReportsTemplate::connectLinks(TSectionReportGroup& Group)
{
    for (int i = 0; i < Group.GetReportCount(); ++i) {
        TSectionReport* report = Group.GetReport(i);
        // Reports that Show left out have no label and are skipped.
        if (TWebStyleLabel* label = report->Label())
            connect(label, &QPushButton::clicked, this,
                    [this, report] { runCommand(this, [report] { report->Run(); }); });
    }
    for (int i = 0; i < Group.GetGroupCount(); ++i)
        connectLinks(*Group.GetGroup(i));
}

void TfmSectionReportsTemplate::UpdateMenu()
{
    m_pmiRefresh->setEnabled(true);
}

QList<QWidget*> TfmSectionReportsTemplate::ShownControls() const
{
    return m_pnlReports->Controls();
}

TSectionReport* TfmSectionReportsTemplate::FindReportByLabel(const QObject* Label) const
{
    // Without the null test, a null Label would match the first report that is not shown.
    return Label ? findReport(*m_root, [Label](const TSectionReport& report) { return report.Label() == Label; })
                 : nullptr;
}

void TfmSectionReportsTemplate::contextMenuEvent(QContextMenuEvent* event)
{
    UpdateMenu();
    m_pmnuReports->popup(event->globalPos());
}

} // namespace vcrm
