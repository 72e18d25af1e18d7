/*
 * Edits the filter set of one report in a dictionary window, with a form for the single row.
 * CustomizeReportFilters() reads the stored set into dmReport->mdFilters, leaves a title in
 * pendingTitle() and opens the dictionary by its number; the BeforeRequest hook registered here
 * then gives the table and the title to the window. After that the set is saved, and the window
 * comes back as long as the save ends in a conflict that the user has to look at.
 */
#include "reports/TdictReportFilter.h"

#include "controls/TWebStyleButton.h"
#include "core/MessageDlg.h"
#include "core/ServiceRoutines.h"
#include "framework/dictionaries/DictionaryForms.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "framework/templates/TSectionReport.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/MemTable.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/bindings/ComboBoxBinding.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"
#include "reports/ReportBlobWriter.h"
#include "reports/ReportFilterSet.h"
#include "reports/ReportFilterTypes.h"
#include "reports/TdmReport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSpinBox>

namespace vcrm {

namespace {

GridColumn column(const char* field, const char* caption, bool visible = true)
{
    GridColumn c;
    c.fieldName = QString::fromLatin1(field);
    c.caption = TranslateText(QString::fromLatin1(caption));
    c.visible = visible;
    return c;
}

// The title the next request of the dictionary shows (the report's name).
QString& pendingTitle()
{
    // Carries the title from CustomizeReportFilters() to the BeforeRequest hook, which receives
    // nothing but the window.
    static QString title;
    return title;
}

// Pairs each filter kind's code, which the field holds, with its caption. FilterTypes has to be
// filled first, so FormCreate() calls FillFilterTypes() before it builds the columns.
GridColumn kindColumn()
{
    GridColumn c = column("FilterTypeIndex", "eFilterType:");
    c.kind = ColumnKind::ValueList;
    for (const TFilterRec& r : FilterTypes)
        c.valueList.push_back({r.Code, r.Caption, {}});
    return c;
}

} // namespace

TdictReportFilter::TdictReportFilter(QWidget* parent)
    : TdictTemplate(parent)
{
    setObjectName(QStringLiteral("dictReportFilter"));
    SetTitle(TranslateText(QStringLiteral("Report filters")));
    grdData()->setGroupPanelVisible(false);
    resize(640, 400);
}

void TdictReportFilter::FormCreate()
{
    TdictTemplate::FormCreate();
    FillFilterTypes();
    grdData()->setColumns({column("Group", "eGroup:"), column("Order", "eOrder:"), kindColumn(),
                           column("Name", "eCaption:"), column("FieldSQLName", "eFieldName:")});
}

void TdictReportFilter::btnRefreshClick()
{
}

TfrmReportFilterEdit::TfrmReportFilterEdit(QWidget* parent)
    : TfrmEditTemplate(parent)
{
    setObjectName(QStringLiteral("frmReportFilterEdit"));
    setWindowTitle(TranslateText(QStringLiteral("Report filters")));
    DialogRows rows(this);
    m_type = new QComboBox(pnlControls());
    m_type->setObjectName(QStringLiteral("peFilterType"));
    new ComboBoxBinding(m_type, dsMainEdit(), QStringLiteral("FilterTypeIndex"));
    rows.Row("eFilterType:", m_type);
    m_caption = rows.Line("edtCaption", "eCaption:", QStringLiteral("Name"), 50);
    m_fieldName = rows.Line("edtFieldName", "eFieldName:", QStringLiteral("FieldSQLName"), 100);
    m_order = rows.Integer("edtOrder", "eOrder:", QStringLiteral("Order"), 0, 9999);
    // the dialog's variables exist for groups 1 to 10 only
    m_group = rows.Integer("edtGroup", "eGroup:", QStringLiteral("Group"), 1, kMaxFilterGroup);
    FormCreate();
    // Qt sends activated only for a choice made by the user, so moving to another row does not
    // overwrite that row's caption and template.
    connect(m_type, &QComboBox::activated, this, [this] { peFilterTypeChange(); });
    resize(460, 220);
}

void TfrmReportFilterEdit::FormCreate()
{
    FillFilterTypes();
    // Clearing and filling the list moves the combo's current index; with the signals blocked no
    // listener takes that for a choice.
    const QSignalBlocker block(m_type);
    m_type->clear();
    for (const TFilterRec& r : FilterTypes)
        m_type->addItem(r.Caption, r.Code);
}

void TfrmReportFilterEdit::peFilterTypeChange()
{
    const QString code = m_type->currentData().toString();
    DataSet* data = MainDataSet();
    // An empty or unknown code leaves the row as it is.
    const TFilterRec* kind = code.isEmpty() ? nullptr : FindFilterType(code);
    if (!kind || !data)
        return;
    if (!data->isEditing())
        data->edit();
    data->fieldByName(QStringLiteral("FilterTypeIndex")).setValue(code);
    // The caption and template the row had are replaced, even when the user picks the same kind
    // again, since activated is sent for that too.
    data->fieldByName(QStringLiteral("Name")).setValue(kind->Caption);
    data->fieldByName(QStringLiteral("FieldSQLName")).setValue(kind->SQLTemplate);
}

// Checks the group only when the form closes with OK; any other result closes it unchecked.
bool TfrmReportFilterEdit::FormCloseQuery(int Result)
{
    if (Result != ModalResult::mrOk)
        return true;
    const DataSet* data = MainDataSet();
    const Field* group = data ? data->findField(QStringLiteral("Group")) : nullptr;
    // A null group counts as 0 and so fails the range check. A dataset without a Group field is
    // not checked.
    const qint64 g = group && !group->isNull() ? group->asInteger() : 0;
    if (group && (g < 1 || g > kMaxFilterGroup)) {
        ShowMessageDlg(TranslateText(QStringLiteral("The filter group must be between 1 and %1")).arg(kMaxFilterGroup),
                       mtWarning, MsgButtons::OK, 0);
        m_group->setFocus();
        return false;
    }
    return true;
}

bool CustomizeReportFilters(QWidget* parent, int reportId)
{
    if (!CurrentUserIsAdmin || !dmReport)
        return false;
    Q_UNUSED(parent);
    if (ShowMessageDlg(TranslateText(QStringLiteral("msgReportDesignerWarning")), mtConfirmation, MsgButtons::YesNo, 0)
        != ModalResult::mrYes)
        return false;
    TdmReport& dm = *dmReport;
    if (!ReportStillStored(dm.connection(), reportId))
        return false;
    SqlQuery& q = dm.qryReportTemplate;
    q.close();
    q.paramByName(QStringLiteral("id")).setAsInteger(reportId);
    q.open();
    if (q.isEmpty())
        throw Error(TranslateText(QStringLiteral("The report %1 does not exist any more")).arg(reportId));
    const QString name = q.fieldByName(QStringLiteral("Name")).asString();
    q.close();
    // the filter set as read is the base of the save: a newer one of another
    // user is asked about, never overwritten
    ReportBlobWriter filterSet(dm.connection(), QStringLiteral("FilterSet"));
    filterSet.Read(reportId);
    LoadFilterSet(filterSet.Stored(), dm.mdFilters);
    // the window adds the two leading blanks of every title
    pendingTitle() = TranslateText(QStringLiteral("Filters in report")) + QStringLiteral(" \"")
                     + name + u'"';
    // The title has to go on every way out, a thrown error included, or a later request of the
    // dictionary would still show this report's name.
    const auto clearTitle = qScopeGuard([] { pendingTitle().clear(); });
    for (;;) {
        // A negative result leaves without saving. The edits then remain in mdFilters only, and
        // the next call loads the table anew from the stored set.
        const int chosen = ShowDictionary(kReportFilterDictionary, nullptr, QString(), QString(), true, false, false, 0);
        if (chosen < 0)
            return false;
        // Saved and Gone end the loop. The other two outcomes show the window again, with the
        // stored rows after TookStored and with the user's own after KeptEditing.
        switch (filterSet.Save(SaveFilterSet(dm.mdFilters))) {
        case ReportBlobWriter::Outcome::Saved:
            return true;
        case ReportBlobWriter::Outcome::TookStored:
            // he sees the stored filters, and may change them again
            LoadFilterSet(filterSet.Stored(), dm.mdFilters);
            break;
        case ReportBlobWriter::Outcome::KeptEditing:
            // his filters stay in the dictionary as he left them
            break;
        case ReportBlobWriter::Outcome::Gone:
            // nothing left to keep them for
            return false;
        }
    }
}

void RegisterReportFilterDictionary()
{
    TDictionaryEntry entry = DictionaryEntry("TdictReportFilter", "Filter");
    entry.AdminOnlyWriting = true;
    entry.CreateWindow = [](QWidget* owner) { return new TdictReportFilter(owner); };
    entry.CreateEditForm = [](QWidget* owner) { return new TfrmReportFilterEdit(owner); };
    entry.BeforeRequest = [](TdictTemplate& w) {
        RequireDataModule(dmReport, "dmReport");
        MemTable& filters = dmReport->mdFilters;
        // The dictionary can also be requested before a filter set was loaded; the table is then
        // inactive and is set up here.
        if (!filters.isActive())
            CreateFilterSetTable(filters);
        w.SetMainDataSet(&filters);
        // The edit form has a data source of its own, which must point to the same table as the
        // window's.
        if (w.EditForm)
            w.EditForm->dsMainEdit()->setDataSet(&filters);
        w.SetTitle(pendingTitle().isEmpty() ? TranslateText(QStringLiteral("Report filters")) : pendingTitle());
    };
    RegisterDictionary(kReportFilterDictionary, std::move(entry));
}

} // namespace vcrm

#include "moc_TdictReportFilter.cpp"
