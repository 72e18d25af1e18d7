/*
 * Runs the filter step of a report: a stored filter set becomes a tabbed dialog, and OK turns the
 * ticked pages into report variables. ShowReportFilterDialog loads the rows into dmReport's
 * mdFilters, refreshes the lookups, fills the filter types, and only then has BuildPages look up
 * the type of each row. KeepCallerFilters must follow before the dialog shows, since ApplyFilters
 * starts each group from what it noted. One dialog object is kept between runs and gets new pages
 * each time.
 */
#include "reports/TfrmReportFilter.h"

#include "controls/ControlTypes.h"
#include "controls/TWebPageControl.h"
#include "controls/TWebStyleButton.h"
#include "core/MessageDlg.h"
#include "core/TdmMain.h"
#include "core/services/IMainWindow.h"
#include "marketing/TdmMarketing.h"
#include "platform/data/Field.h"
#include "platform/data/MemTable.h"
#include "platform/db/Connection.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/DateTimeUtil.h"
#include "reports/ReportFilterSet.h"
#include "reports/ReportFilterTypes.h"
#include "reports/ServiceReportRoutines.h"
#include "reports/TDataSetFilterPage.h"
#include "reports/TDateFilterPage.h"
#include "reports/TNullableDateEdit.h"
#include "reports/TdmReport.h"
#include "sales/TdmSales.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>

namespace vcrm {

namespace {

// A QPointer turns null when the dialog is destroyed, be it by its parent window or by
// ReleaseReportFilterDialog, so the next run builds a new one instead of using a dead pointer.
QPointer<TfrmReportFilter> g_dialog;

// What is wrong with a typed date, with today written in the full and the
// shortest form the language's date format takes.
QString UnreadableDateMessage(const QString& typed)
{
    const QDate today = QDate::currentDate();
    const QLocale locale;
    return TranslateText(QStringLiteral("msgReportFilterDateUnreadable"), typed,
                         locale.toString(today, shortDateFormat()),
                         locale.toString(today, shortestTypedFormat(shortDateFormat())));
}

struct WaitCursor
{
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Group 1 has no number in its variable names: 1 gives Filter, 2 gives Filter2.
QString groupSuffix(int group)
{
    return group == 1 ? QString() : QString::number(group);
}

} // namespace

TfrmReportFilter::TfrmReportFilter(QWidget* parent)
    : TfrmEditTemplate(parent)
{
    setObjectName(QStringLiteral("frmReportFilter"));
    setWindowTitle(TranslateText(QStringLiteral("Filter")));
    btnScript()->hide();
    m_btnClear = new TWebStyleButton(Panel1());
    m_btnClear->setObjectName(QStringLiteral("btnClearFilter"));
    m_btnClear->setCaption(TranslateText(QStringLiteral("Clear filters")));
    m_btnClear->setFixedSize(95, 21);
    if (auto* buttons = qobject_cast<QBoxLayout*>(Panel1()->layout()))
        buttons->insertWidget(0, m_btnClear);
    connect(m_btnClear, &QPushButton::clicked, this, [this] { btnClearFilterClick(); });

    auto* layout = new QVBoxLayout(pnlControls());
    layout->setContentsMargins(4, 4, 4, 4);
    m_header = new QLabel(TranslateText(QStringLiteral("  Choose conditions:")), pnlControls());
    m_header->setObjectName(QStringLiteral("lblHeader"));
    m_header->hide();
    layout->addWidget(m_header);
    m_pages = new TWebPageControl(pnlControls());
    m_pages->setObjectName(QStringLiteral("pcFilters"));
    layout->addWidget(m_pages, 1);
    resize(620, 300);
}

int TfrmReportFilter::PageCount() const
{
    return m_pages->pageCount();
}

TCustomFilterPage* TfrmReportFilter::Page(int index) const
{
    return qobject_cast<TCustomFilterPage*>(m_pages->page(index));
}

void TfrmReportFilter::BuildPages(MemTable& filters)
{
    // The loop ends because deleting a page takes it out of the page control, which lowers
    // pageCount; going from the last page avoids shifting the others.
    while (m_pages->pageCount() > 0)
        delete m_pages->page(m_pages->pageCount() - 1);
    // The fields are looked up once; each reads the row the data set stands on, so they follow
    // next().
    const Field& name = filters.fieldByName(QStringLiteral("Name"));
    const Field& sql = filters.fieldByName(QStringLiteral("FieldSQLName"));
    const Field& group = filters.fieldByName(QStringLiteral("Group"));
    const Field& kind = filters.fieldByName(QStringLiteral("FilterTypeIndex"));
    for (filters.first(); !filters.eof(); filters.next()) {
        const TFilterRec* type = FindFilterType(kind.asString());
        if (!type) {
            ShowMessageDlg(TranslateText(QStringLiteral("msgThereIsNoSuchFilterInThisVersion"))
                               .replace(QStringLiteral("%s"), name.asString()),
                           mtInformation, MsgButtons::OK, 0);
            continue;
        }
        TCustomFilterPage* page = nullptr;
        switch (type->Kind) {
        case kDateFilterKind: page = new TDateFilterPage(this); break;
        case kDataSetFilterKind: page = new TDataSetFilterPage(this); break;
        case kEmployeeFilterKind: page = new TEmployeeFilterPage(this); break;
        // Leaves the switch and goes on with the next row, so no page is made for the other kinds.
        default: continue;
        }
        page->setPageControl(m_pages);
        page->setCaption(name.asString());
        page->FilterCaption = name.asString();
        page->SetTitle(name.asString());
        page->FieldSQLName = sql.asString();
        // A row without a group gets 0; ApplyFilters counts its groups from 1, so such a page adds
        // to no variable.
        page->Group = group.isNull() ? 0 : int(group.asInteger());
        // The data set is handed over before Init, which puts the page into its starting state.
        if (auto* data = qobject_cast<TDataSetFilterPage*>(page))
            data->DataSet = type->DataSet;
        page->Init();
    }
    if (m_pages->pageCount() > 0)
        m_pages->setActivePageIndex(0);
}

void TfrmReportFilter::KeepCallerFilters()
{
    m_callerFilters.clear();
    if (!dmReport)
        return;
    for (int g = 1; g <= kMaxFilterGroup; ++g) {
        const Param* sql = dmReport->ReportParams.find(QStringLiteral("Filter") + groupSuffix(g));
        const Param* text = dmReport->ReportParams.find(QStringLiteral("FilterText") + groupSuffix(g));
        m_callerFilters[g] = {sql && sql->hasValue() ? sql->value().toString() : QString(),
                              text && text->hasValue() ? text->value().toString() : QString()};
    }
}

void TfrmReportFilter::ApplyFilters()
{
    const SqlDialect dialect = dmReport ? dmReport->connection().dialect() : SqlDialect();
    const QString textAnd = u' ' + TranslateText(QStringLiteral("and")) + u' ';
    for (int g = 1; g <= kMaxFilterGroup; ++g) {
        // the caller's condition (a section's selection) comes first and
        // every page of the group narrows it
        const auto caller = m_callerFilters.value(g);
        QStringList sql;
        QStringList text;
        // The parentheses keep an "or" in the caller's text together: "a = 1 or a = 2" with a
        // page's "b = 3" gives "(a = 1 or a = 2) and b = 3"; without them, "and" would bind first.
        if (!caller.first.trimmed().isEmpty())
            sql << u'(' + caller.first + u')';
        if (!caller.second.isEmpty())
            text << caller.second;
        // Gathers the values that this group's pages refer to in their SQL; they are set as report
        // variables below, next to the conditions that need them.
        TFilterValues values(g, dialect);
        for (int i = 0; i < PageCount(); ++i) {
            const TCustomFilterPage* page = Page(i);
            if (!page || page->Group != g || !page->InUse())
                continue;
            QString s;
            page->GetSQL(s, values);
            if (!s.isEmpty())
                sql << s;
            QString t;
            page->GetText(t);
            if (!t.isEmpty())
                text << t;
        }
        for (const auto& [name, value] : values.Values())
            SetReportParam(name, value);
        // Set even when the list is empty, so a condition left from an earlier run does not stay
        // in the group.
        SetReportParam(QStringLiteral("Filter") + groupSuffix(g), sql.join(QStringLiteral(" and ")));
        SetReportParam(QStringLiteral("FilterText") + groupSuffix(g), text.join(textAnd));
    }
}

void TfrmReportFilter::btnClearFilterClick()
{
    // Back to the starting state through Init, as after BuildPages; the report variables change
    // only on OK.
    for (int i = 0; i < PageCount(); ++i)
        if (TCustomFilterPage* page = Page(i))
            page->Init();
}

void TfrmReportFilter::btnOKClick()
{
    TfrmEditTemplate::btnOKClick();
    // The inherited handler may refuse the OK; then nothing is applied.
    if (ModalResult() != ModalResult::mrOk)
        return;
    // a typed text that is no date must not silently widen the report
    for (int i = 0; i < PageCount(); ++i) {
        auto* date = qobject_cast<TDateFilterPage*>(Page(i));
        TNullableDateEdit* unreadable = date && date->InUse() ? date->UnreadableDateEdit() : nullptr;
        if (unreadable) {
            // Takes back the mrOk of the inherited handler so that the dialog stays open. The page
            // is brought to the front before its edit gets the focus, as an edit on a hidden page
            // could not show it.
            SetModalResult(ModalResult::mrNone);
            m_pages->setActivePage(date);
            ShowMessageDlg(UnreadableDateMessage(unreadable->text().trimmed()), mtWarning, MsgButtons::OK, 0);
            unreadable->lineEdit()->setFocus();
            unreadable->lineEdit()->selectAll();
            return;
        }
    }
    ApplyFilters();
}

bool ShowReportFilterDialog(const QByteArray& filterSet)
{
    if (!dmReport)
        return true;
    MemTable& filters = dmReport->mdFilters;
    LoadFilterSet(filterSet, filters);
    if (filters.isEmpty())
        return true;
    {
        // The scope ends before ShowModal, so the user does not meet the wait cursor in the
        // dialog, and the cursor is restored on an exception as well.
        WaitCursor cursor;
        if (dmMain)
            dmMain->RefreshLookups();
        if (dmSales)
            dmSales->RefreshLookups();
        if (dmMarketing)
            dmMarketing->RefreshLookups();
        FillFilterTypes();
        if (!g_dialog)
            g_dialog = new TfrmReportFilter(MainWindow() ? MainWindow()->Window() : nullptr);
        g_dialog->BuildPages(filters);
        g_dialog->KeepCallerFilters();
    }
    return g_dialog->ShowModal() == ModalResult::mrOk;
}

TfrmReportFilter* ReportFilterDialog()
{
    return g_dialog;
}

void ReleaseReportFilterDialog()
{
    delete g_dialog.data();
}

} // namespace vcrm

#include "moc_TfrmReportFilter.cpp"
