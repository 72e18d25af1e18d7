/*
 * Runs the projects section: a grid of projects narrowed by a period, an "all open" tick and the
 * section filter, with a statistics chart, detail pages, reports and the commands that add, edit,
 * copy and delete. The choices in the left column lead to RefreshSales, which compares them with
 * those of the last read and then either reopens the project list of dmSales or redraws the chart.
 * That list is shared by the grid, the commands, the Gantt page and the report parameters, and it
 * is closed while the statistics show, so code that reads it checks first that it is active.
 * Nothing is read while Initializing is set; Start clears it and makes the first read.
 */
#include "sales/TfmSales.h"

#include "controls/DrawnIcons.h"
#include "controls/TWebPageControl.h"
#include "controls/TWebPanel.h"
#include "controls/TWebStyleButton.h"
#include "controls/TWebTabSheet.h"
#include "core/CommandGuard.h"
#include "core/DatabaseHelpers.h"
#include "core/FunctionUnavailable.h"
#include "core/MessageDlg.h"
#include "core/SectionEventCode.h"
#include "core/SectionOpeners.h"
#include "core/Sections.h"
#include "core/ServiceRoutines.h"
#include "core/StoredChoice.h"
#include "core/TEventsDispatcher.h"
#include "core/TdmConnection.h"
#include "core/TdmMain.h"
#include "core/services/IMainWindow.h"
#include "core/services/IReportRunner.h"
#include "forms/EditFormRoutines.h"
#include "forms/GridRoutines.h"
#include "forms/TfrmEditTemplate.h"
#include "forms/menus/dxGridMenus.h"
#include "framework/addinfo/TfmGraphTemplate.h"
#include "framework/addinfo/TfrmRich.h"
#include "framework/groups/TfmSectionFilterTemplate.h"
#include "framework/templates/SectionTemplateTools.h"
#include "framework/templates/SelectionReportFilter.h"
#include "framework/templates/StandardDetailPages.h"
#include "framework/templates/TDetailsPanel.h"
#include "framework/templates/TFramePage.h"
#include "framework/templates/TfmSectionReportsTemplate.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridTypes.h"
#include "platform/data/SqlQuery.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Colors.h"
#include "sales/TdmSales.h"
#include "sales/TfmSaleGantt.h"
#include "sales/TfmSaleStages.h"
#include "sales/TfrmSaleEdit.h"
#include "platform/util/DateTimeUtil.h"

#include <QScopeGuard>
#include <QAbstractItemView>
#include <QAction>
#include <QTreeView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace vcrm {

namespace {

// The filter box, the reports panel and the detail pages are all keyed by this one number, so they
// must keep sharing it to belong to the same section.
constexpr int kProjectsSection = 3;
// Two values are kept under this key, ShowAllNonComplete and ShowFactOnGantt, each written as 1 or
// 0 and read back with 0 as the default, so both ticks start off on a fresh installation.
const QString kShowKey = QStringLiteral("Options\\Sales\\Show");

// A go-to item whose section the program lacks says so.
void openFailed(const QAction* Item)
{
    ShowFunctionUnavailable(Item->text());
}

// Handed out by reference so that the constructor, its guard and the destructor can assign the
// pointer as well as read it. It is null while no section is registered.
TfmSales*& liveSection()
{
    static TfmSales* section = nullptr;
    return section;
}

// The contacts of the project with their roles, on the contact list of
// dmSales (its own keys: the list's id).
class TSaleContactsPage : public TFramePage
{
public:
    // Builds the page once. The project to show arrives later through the SetShow callback, which
    // stores the id and the right to edit, opens the lists and sets the buttons. Until then m_id
    // is 0, and update() keeps the four buttons off for such an id.
    explicit TSaleContactsPage(TWebTabSheet& Sheet)
        : TFramePage(Sheet)
    {
        auto* buttons = new QHBoxLayout;
        const auto make = [this, buttons](const char* name, const char* caption) {
            auto* b = new TWebStyleButton(this);
            b->setObjectName(QString::fromLatin1(name));
            b->setCaption(TranslateText(QString::fromLatin1(caption)));
            buttons->addWidget(b);
            return b;
        };
        m_new = make("btnNewPersonInSale", "Add...");
        m_edit = make("btnEditPersonInSale", "Edit...");
        m_copy = make("btnCopyPersonInSale", "Copy...");
        m_delete = make("btnDeletePersonInSale", "Delete...");
        buttons->addStretch();
        // The cast is unchecked: it relies on TFramePage having given itself a QVBoxLayout before
        // this constructor body runs.
        static_cast<QVBoxLayout*>(layout())->addLayout(buttons);
        m_grid = new DataGrid(this);
        m_grid->setObjectName(QStringLiteral("grdPersonInSale"));
        m_grid->setKeyField(QStringLiteral("ID"));
        m_grid->setMultiSelect(true);
        const char* const fields[][2] = {{"ContactName", "Contact"},
                                         {"SaleRoleName", "Role"},
                                         {"Phone1", "Phone 1"},
                                         {"Description", "Description"},
                                         {"IsWorker", "Worker"}};
        for (const auto& f : fields) {
            GridColumn c;
            c.fieldName = QString::fromLatin1(f[0]);
            c.caption = TranslateText(QString::fromLatin1(f[1]));
            c.width = 160;
            if (c.fieldName == QLatin1String("IsWorker"))
                c.kind = ColumnKind::Check;
            m_grid->addColumn(c);
        }
        m_grid->setDataSet(&dmSales->cdContactInSale());
        // the common row colours; employees in navy
        m_grid->setCellStyleHook([this](GridCellStyle& cell) {
            GetGridRowColor(*m_grid, cell, cell.background);
            // Only the text colour of ordinary data rows is changed. Selected and focused cells
            // keep the text colour they came with, so that it still suits their highlight.
            if (cell.rowKind == GridRowKind::Data && !cell.selected && !cell.focused
                && m_grid->valueAt(cell.sourceRow, QStringLiteral("IsWorker")).toInt() == 1)
                cell.textColor = colorFromWin(WinColors::Navy);
        });
        Host(m_grid);

        // the menu: the contact himself, his responsible, his company
        m_menu = new QMenu(this);
        m_menu->setObjectName(QStringLiteral("pmContacts"));
        const auto item = [this](const char* name, const char* caption, const char* field, bool company) {
            auto* a = new QAction(TranslateText(QString::fromLatin1(caption)), m_menu);
            a->setObjectName(QString::fromLatin1(name));
            m_menu->addAction(a);
            const QString fieldName = QString::fromLatin1(field);
            // The action itself is passed along so that goTo can name the menu item in its message
            // when the section cannot be opened.
            connect(a, &QAction::triggered, this, [this, a, fieldName, company] {
                runCommand(this, [this, a, fieldName, company] { goTo(a, fieldName, company); });
            });
            return a;
        };
        m_gotoContact = item("miGotoContact", "Go to contact...", "Contact_id", false);
        m_gotoResponsible = item("miGotoResponsible", "Go to responsible...", "AccountManager_id", false);
        m_gotoCompany = item("miGotoCompany", "Go to company...", "Company_id", true);
        AttachGridPopupMenu(m_grid, m_menu, [this] { update(); });
        SetShow([this](bool editable, qint64 id) {
            // Without a project there is nothing to attach a contact to, so an id of 0 or less
            // counts as not editable whatever the caller says.
            m_editable = editable && id > 0;
            m_id = id;
            if (dmMain)
                dmMain->RefreshLookups();
            dmSales->cdSaleRole().open();
            dmSales->OpenContactsOfSale(id);
            update();
        });
        // each button's work runs as a command: a failure is told in a box
        connect(m_new, &QAbstractButton::clicked, this, [this] {
            runCommand(this, [this] {
                // The new row gets its Sale_id before the dialog opens, so the contact belongs to
                // the project shown without the user choosing it. The grid is reread only when the
                // dialog reports success.
                dmSales->cdContactInSale().insert();
                dmSales->cdContactInSale().fieldByName(QStringLiteral("Sale_id")).setAsInteger(m_id);
                if (EditWithEditForm(dialog(), TranslateText(QStringLiteral("msgAddContactToProject")), m_grid,
                                     [this] { update(); }, false))
                    RefreshGridKeepPosition(m_grid);
            });
        });
        const auto edit = [this] {
            runCommand(this, [this] {
                // A double click on the grid comes here as well and takes no notice of a disabled
                // button, so the button's state is checked again. Without the check a double click
                // on an empty list would open the dialog. The last argument is true when the
                // project may not be changed, as Edit stays available for looking.
                if (m_edit->isEnabled()
                    && EditWithEditForm(dialog(), TranslateText(QStringLiteral("msgEditContactInProject")), m_grid,
                                        [this] { update(); }, !m_editable))
                    RefreshGridKeepPosition(m_grid);
            });
        };
        connect(m_edit, &QAbstractButton::clicked, this, edit);
        connect(m_grid->view(), &QAbstractItemView::doubleClicked, this, edit);
        connect(m_copy, &QAbstractButton::clicked, this, [this] {
            runCommand(this, [this] {
                if (CopyWithEditForm(dialog(), TranslateText(QStringLiteral("msgAddContactToProject")), m_grid,
                                     [this] { update(); }, false, false))
                    RefreshGridKeepPosition(m_grid);
            });
        });
        connect(m_delete, &QAbstractButton::clicked, this, [this] {
            runCommand(this, [this] {
                DeleteGridRecords(m_grid, TranslateText(QStringLiteral("msgDelContactFromProject")));
                update();
            });
        });
    }

    QMenu* pmContacts() const { return m_menu; }
    DataGrid* grid() const { return m_grid; }

private:
    // Gives 0 for a closed or empty list, an unknown field and a null value alike, so callers need
    // just one test, id > 0, to know that there is something to go to.
    qint64 idOf(const QString& FieldName) const
    {
        const ClientDataSet& list = dmSales->cdContactInSale();
        if (!list.isActive() || list.isEmpty())
            return 0;
        const Field* f = list.findField(FieldName);
        return f && !f->isNull() ? f->asInteger() : 0;
    }
    // Companies open through their section with a request holding the id, while contacts and
    // responsibles both go through OpenContacts. A missing main window counts as a failure to open
    // and is reported the same way as a refusal.
    void goTo(QAction* Item, const QString& FieldName, bool Company)
    {
        const qint64 id = idOf(FieldName);
        if (id <= 0)
            return;
        IMainWindow* window = MainWindow();
        TSectionRequest request;
        request.id = int(id);
        const bool opened = window
            && (Company ? window->OpenSection(QStringLiteral("bCompany"), request) : window->OpenContacts(int(id), 0));
        if (!opened)
            openFailed(Item);
    }
    // The dialog is made on first use and kept. It is a child of the top-level window and dies
    // with it; the QPointer then turns null, so the next call makes a new one instead of using a
    // dead pointer.
    TfrmEditTemplate* dialog()
    {
        if (!m_dialog)
            m_dialog = new TfrmContactInSaleEdit(window());
        return m_dialog;
    }
    // Derives each button from the one before: Delete needs what Add needs plus a row, and Copy
    // follows Delete. With three contacts on a project that may not be changed, Add, Copy and
    // Delete are off and Edit is on. While a row is being inserted or edited the list is not in
    // Browse state and all four are off. The name hides QWidget::update(), so a repaint must be
    // asked for with the qualified name.
    void update()
    {
        const ClientDataSet& list = dmSales->cdContactInSale();
        const bool browsing = list.state() == DataSet::State::Browse;
        const bool rows = browsing && !list.isEmpty();
        m_new->setEnabled(browsing && m_id > 0 && m_editable);
        m_delete->setEnabled(m_new->isEnabled() && rows);
        m_copy->setEnabled(m_delete->isEnabled());
        m_edit->setEnabled(rows && m_id > 0);
        m_gotoContact->setEnabled(idOf(QStringLiteral("Contact_id")) > 0);
        m_gotoResponsible->setEnabled(idOf(QStringLiteral("AccountManager_id")) > 0);
        m_gotoCompany->setEnabled(idOf(QStringLiteral("Company_id")) > 0);
    }

    DataGrid* m_grid;
    TWebStyleButton* m_new;
    TWebStyleButton* m_edit;
    TWebStyleButton* m_copy;
    TWebStyleButton* m_delete;
    QPointer<TfrmEditTemplate> m_dialog;
    QMenu* m_menu;
    QAction* m_gotoContact;
    QAction* m_gotoResponsible;
    QAction* m_gotoCompany;
    bool m_editable = false;
    qint64 m_id = 0;
};

} // namespace

// The order matters here. The data panel comes first because its period and tick are read by later
// steps, the stored tick is restored before m_optionsLoaded is set, and the detail pages come last
// because the Gantt page looks up a check box of the data panel.
TfmSales::TfmSales(QWidget* Owner)
    : TfmInnerTemplate(Owner, QStringLiteral("fmSales"))
{
    liveSection() = this;
    // a constructor that throws (the section's data unreadable) leaves no
    // dangling live section behind
    auto taken = qScopeGuard([this] {
        if (liveSection() == this)
            liveSection() = nullptr;
    });
    SetCaption(TranslateText(QStringLiteral("fcSales")));
    imgIcon()->setPixmap(drawnIcon(DrawnIcon::Project).pixmap(32, 32));
    buildColumns();
    dsMain()->setDataSet(&dmSales->cdSale());
    RightsTable = QStringLiteral("cm_admSaleRight");
    grdData()->setKeyField(QStringLiteral("id"));
    grdData()->setMultiSelect(true);

    buildDataPanel();

    m_actGotoCompany = new QAction(TranslateText(QStringLiteral("Go to company...")), pmGrid());
    m_actGotoCompany->setObjectName(QStringLiteral("miGotoCompany"));
    m_actGotoResponsible = new QAction(TranslateText(QStringLiteral("Go to responsible...")), pmGrid());
    m_actGotoResponsible->setObjectName(QStringLiteral("miGotoResponsible"));
    pmGrid()->addAction(m_actGotoCompany);
    pmGrid()->addAction(m_actGotoResponsible);
    connect(m_actGotoCompany, &QAction::triggered, this, [this] { runCommand(this, [this] { GotoCompany(); }); });
    connect(m_actGotoResponsible, &QAction::triggered, this,
            [this] { runCommand(this, [this] { GotoResponsible(); }); });

    TWebPanel* filterPanel = AddLeftPanel(QStringLiteral("Filter"), QStringLiteral("SalesForm\\Filters"));
    m_filter = new TfmSectionFilterTemplate(filterPanel, nullptr);
    m_filter->SetSectionId(kProjectsSection);
    m_filter->SetupFilterBox();
    // Listening begins after the box has been set up, so an event sent during the setup does not
    // reach HandleEvent of a half-built section.
    m_filter->GetDispatcher().AddListener(this);

    TWebPanel* reportsPanel = AddLeftPanel(QStringLiteral("Reports"), QStringLiteral("SalesForm\\Reports"));
    m_reports = new TfmSectionReportsTemplate(reportsPanel, [this] { setReportParams(); });
    m_reports->SetChapter(kProjectsSection);
    m_reports->Initialize();
    // the column's splitter, not the contents of the filter and reports
    // panels, decides their heights (down to the caption and a line), so the
    // section still fits a low screen while the Gantt options show
    for (TWebPanel* panel : {m_pnlData, filterPanel, reportsPanel}) {
        QSizePolicy policy = panel->sizePolicy();
        policy.setVerticalPolicy(QSizePolicy::Preferred);
        panel->setSizePolicy(policy);
        // The minimum is the folded height plus 24 pixels: a panel that folds to 20 cannot be
        // squeezed below 44. The data panel is left out and keeps its own minimum.
        if (panel != m_pnlData) // the period stays whole
            panel->setMinimumHeight(panel->foldedHeight() + 24);
    }

    m_tsStatistics = new TWebTabSheet(pcMain(), TranslateText(QStringLiteral("Statistics")));
    m_tsStatistics->setObjectName(QStringLiteral("tsAnalytic"));
    // The sheet gets an empty layout only. The chart is added to it by RefreshSales when the
    // statistics are first shown, so a user who never opens them does not pay for it.
    new QVBoxLayout(m_tsStatistics);
    tsMain()->setCaption(TranslateText(QStringLiteral("Data")));
    // the page chosen reads what it shows: a failure is told in a box
    connect(pcMain(), &TWebPageControl::changed, this, [this] {
        // No Force is needed here: the page index is among the values RefreshSales compares, so a
        // change of page is enough to cause a read.
        runCommand(this, [this] { RefreshSales(); });
        UpdateButtons();
    });

    // the stored options: "Show all open" and the Gantt chart's "Show fact"
    m_showAllOpen->setChecked(ReadRegistryInteger(kShowKey, QStringLiteral("ShowAllNonComplete"), 0) != 0);
    // Set only after the stored tick has been put into the box. Restoring a stored 1 fires
    // toggled, and saveShowOption would otherwise write the value just read straight back.
    m_optionsLoaded = true;
    matchPeriodItem();
    buildDetailPages();
    // C++ runs no destructor for an object whose constructor threw, so up to this point the guard
    // is what clears the live section. From here on the destructor does it.
    taken.dismiss();
}

TfmSales::~TfmSales()
{
    // Each new section overwrites the live pointer. If a second one was made meanwhile, the
    // pointer is no longer this one's and must be left alone.
    if (liveSection() == this)
        liveSection() = nullptr;
    // The dispatcher belongs to the filter and holds this section as a listener; it must be told
    // to let go before the section is gone.
    if (m_filter)
        m_filter->GetDispatcher().RemoveListener(this);
}

TfmSales* TfmSales::Instance()
{
    return liveSection();
}

// The field names must match those of the project list. The two flags are independent: StartDate
// begins hidden but can be customized, while id, color and IsFinish have both flags off and are in
// the grid without being offered as ordinary columns.
void TfmSales::buildColumns()
{
    const struct
    {
        const char* field;
        const char* caption;
        bool visible;
        bool customizable;
    } columns[] = {{"SaleTypeName", "Project type", true, true},
                   {"id", "id", false, false},
                   {"CloseByDate", "Close by", true, true},
                   {"AgreementNumber", "Agreement", true, true},
                   {"StartDate", "Start date", false, true},
                   {"Name", "Name", true, true},
                   {"CompanyName", "Company", true, true},
                   {"SaleStateName", "State", true, true},
                   {"ResponsibleName", "Responsible", false, true},
                   {"Probability", "Probability", false, true},
                   {"Amount", "Amount", true, true},
                   {"ActualCloseDate", "Actual close", false, true},
                   {"color", "color", false, false},
                   {"IsFinish", "IsFinish", false, false},
                   {"PrSumm", "Potential", true, true},
                   {"TaxName", "Tax", false, true},
                   {"AmountInCurrency", "Amount in currency", false, true},
                   {"CurrencyRate", "Rate", false, true},
                   {"AmountWithTax", "Amount with tax", true, true},
                   {"TaxAmount", "Tax amount", false, true},
                   {"DiscountAmount", "Discount", false, true},
                   {"DiscountPercent", "Discount %", false, true},
                   {"CurrencyName", "Currency", false, true}};
    // amounts are kept to the cent, the rate to four decimals
    static const QStringList kCents = {QStringLiteral("Amount"), QStringLiteral("PrSumm"),
                                       QStringLiteral("AmountInCurrency"), QStringLiteral("AmountWithTax"),
                                       QStringLiteral("TaxAmount"), QStringLiteral("DiscountAmount"),
                                       QStringLiteral("DiscountPercent")};
    for (const auto& c : columns) {
        GridColumn column;
        column.fieldName = QString::fromLatin1(c.field);
        column.caption = TranslateText(QString::fromLatin1(c.caption));
        column.visible = c.visible;
        column.customizable = c.customizable;
        if (kCents.contains(column.fieldName))
            column.displayFormat = QStringLiteral(",0.00");
        else if (column.fieldName == QLatin1String("CurrencyRate"))
            column.displayFormat = QStringLiteral(",0.0000");
        grdData()->addColumn(column);
    }
}

void TfmSales::buildDataPanel()
{
    // the Gantt chart's options, shown while its page is the active one
    m_pnlGantt = AddLeftPanel(QStringLiteral("Gantt diagram"), QStringLiteral("SalesForm\\GanttDiagramm"));
    m_pnlGantt->setObjectName(QStringLiteral("pnlGantt"));
    auto* gantt = new QWidget(m_pnlGantt);
    auto* ganttRow = new QHBoxLayout(gantt);
    auto* showFact = new QCheckBox(TranslateText(QStringLiteral("Show fact")), gantt);
    showFact->setObjectName(QStringLiteral("dxShowFact"));
    // Restored before the toggled handler is connected further down, so setting the box neither
    // writes the option back nor looks for a Gantt page that is not there yet.
    showFact->setChecked(ReadRegistryInteger(kShowKey, QStringLiteral("ShowFactOnGantt"), 0) != 0);
    auto* print = new TWebStyleButton(gantt);
    print->setObjectName(QStringLiteral("lblPrintGantt"));
    print->setCaption(TranslateText(QStringLiteral("Print")));
    ganttRow->addWidget(showFact);
    ganttRow->addWidget(print);
    ganttRow->addStretch();
    m_pnlGantt->contentLayout()->addWidget(gantt);
    m_pnlGantt->hide();

    TWebPanel* data = m_pnlData = AddLeftPanel(QStringLiteral("Data"), QStringLiteral("SalesForm\\DataFilters"));
    data->setObjectName(QStringLiteral("pnlAdditional"));
    auto* box = new QWidget(data);
    auto* form = new QFormLayout(box);
    m_period = new QComboBox(box);
    m_period->setObjectName(QStringLiteral("edtPeriod"));
    TranslatePeriodNames();
    // The empty item takes index 0 and the loop starts at 1, so the index of an item equals its
    // period number. ChoosePeriod depends on this: it receives the index and uses it as the
    // period, and later uses the period as the index.
    m_period->addItem(QString());
    for (int i = 1; i < kPeriodCount; ++i)
        m_period->addItem(PeriodNames.value(i), i);
    m_from = new QDateEdit(QDate::currentDate(), box);
    m_from->setObjectName(QStringLiteral("edtFrom"));
    m_to = new QDateEdit(QDate::currentDate(), box);
    m_to->setObjectName(QStringLiteral("edtTo"));
    for (QDateEdit* d : {m_from, m_to}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(shortDateFormat());
    }
    m_showAllOpen = new QCheckBox(TranslateText(QStringLiteral("Show all open")), box);
    m_showAllOpen->setObjectName(QStringLiteral("dxShowAllNonComplete"));
    form->addRow(TranslateText(QStringLiteral("Period:")), m_period);
    form->addRow(TranslateText(QStringLiteral("Show data from:")), m_from);
    form->addRow(TranslateText(QStringLiteral("till:")), m_to);
    form->addRow(m_showAllOpen);
    data->contentLayout()->addWidget(box);

    // The activated signal comes only from a choice by the user. Setting the index from code, as
    // matchPeriodItem does, does not come back here and change the dates.
    connect(m_period, &QComboBox::activated, this, [this](int index) { ChoosePeriod(index); });
    connect(m_from, &QDateEdit::dateChanged, this, [this] { datesChanged(m_from); });
    connect(m_to, &QDateEdit::dateChanged, this, [this] { datesChanged(m_to); });
    // each choice stores only itself: the other may have been changed by
    // another instance of the program meanwhile
    // (stored first: a tick whose choice could not be stored shows it again)
    connect(m_showAllOpen, &QCheckBox::toggled, this, [this](bool on) {
        runCommand(this, [&] {
            StoreTick(m_showAllOpen, on, [&] { saveShowOption(QStringLiteral("ShowAllNonComplete"), on); });
            // The tick is one of the values compared with the last read, so the call reads the
            // list again without Force.
            RefreshSales();
        });
    });
    connect(showFact, &QCheckBox::toggled, this, [this, showFact](bool on) {
        runCommand(this, [&] {
            StoreTick(showFact, on, [&] { saveShowOption(QStringLiteral("ShowFactOnGantt"), on); });
            // The page is told only if it has been made already. One made later reads the check
            // box itself in buildDetailPages, so both paths give the chart the current tick.
            if (DetailsPanel())
                if (auto* page = dynamic_cast<TfmSaleGantt*>(DetailsPanel()->Content(QStringLiteral("tsGantt"))))
                    page->SetShowFact(on);
        });
    });
    connect(print, &QAbstractButton::clicked, this, [this] {
        runCommand(this, [this] {
            if (DetailsPanel())
                if (auto* page = dynamic_cast<TfmSaleGantt*>(DetailsPanel()->Content(QStringLiteral("tsGantt"))))
                    page->Print();
        });
    });
}

void TfmSales::buildDetailPages()
{
    // Ties each page to this section. The keys are also how the pages are found again:
    // UpdateButtons asks for tsDescription, tsGantt and tsStage by name, and the Gantt options ask
    // for tsGantt, so renaming a key here means changing those places too.
    const auto page = [](const char* key, const char* caption, int order, DetailPageMaker create) {
        return SectionDetailPage(kProjectsSection, QString::fromLatin1(key), QString::fromLatin1(caption), order,
                                 std::move(create));
    };
    std::vector<TDetailPageFactory> pages;
    pages.push_back(page("tsPersonInSale", "dContact", 30,
                         [](TWebTabSheet& sheet) { return new TSaleContactsPage(sheet); }));
    pages.push_back(page("tsStage", "dProjectStage", 50, [this](TWebTabSheet& sheet) {
        auto* p = new TFramePage(sheet);
        auto* stages = new TfmSaleStages(p);
        p->Host(stages);
        // The stages frame sits inside a general TFramePage, so the project id and the right to
        // edit have to be passed on to it. In the other direction stagesChanged leads to
        // UpdateButtons, which finds the frame again inside the page.
        p->SetShow([stages](bool editable, qint64 id) { stages->ShowRecord(editable, id); });
        connect(stages, &TfmSaleStages::stagesChanged, this, [this] { UpdateButtons(); });
        return p;
    }));
    pages.push_back(page("tsGantt", "dGanttDiagram", 60, [this](TWebTabSheet& sheet) {
        auto* gantt = new TfmSaleGantt(
            [this] {
                // the selected projects, each named; the current one alone without a name
                QList<QPair<qint64, QString>> projects;
                const ClientDataSet& list = dmSales->cdSale();
                if (!list.isActive() || list.isEmpty())
                    return projects;
                // With projects 7 and 9 selected the result is (7, its name) and (9, its name);
                // with fewer than two selected it is the current project with an empty name. A
                // closed or empty list has already returned no projects.
                if (GetSelectedCount() >= 2) {
                    const QVariantList ids = GetSelectedValues(*grdData(), QStringLiteral("id"), false);
                    const QVariantList names = GetSelectedValues(*grdData(), QStringLiteral("Name"), true);
                    // Ids and names are paired by position. The loop runs over the ids, and
                    // value(i) yields an empty name instead of reading past the end should there
                    // be fewer names.
                    for (int i = 0; i < ids.size(); ++i)
                        projects << qMakePair(ids.at(i).toLongLong(), names.value(i).toString());
                } else if (GetCurrentId() > 0) {
                    projects << qMakePair(GetCurrentId(), QString());
                }
                return projects;
            },
            &sheet);
        if (auto* fact = findChild<QCheckBox*>(QStringLiteral("dxShowFact")))
            gantt->SetShowFact(fact->isChecked());
        return gantt;
    }));
    pages.push_back(page("tsAddInfo", "dProfile", 70, AddInfoPageMaker(QStringLiteral("cm_SaleInfo"), 3)));
    pages.push_back(page("tsFile", "dFile", 80, FilesPageMaker(QStringLiteral("cm_FileInSale"))));
    pages.push_back(page("tsDescription", "dDescription", 90, DescriptionPageMaker(QStringLiteral("cm_sale"))));
    pages.push_back(page("tsRights", "dAccess", 100,
                         RightsPageMaker(QStringLiteral("cm_admSaleRight"), [this] { return grdData(); })));
    CreateDetailsPanel(kProjectsSection, std::move(pages));
    // Connected after CreateDetailsPanel, as the panel has to exist first. Moving between detail
    // pages thereby shows or hides the Gantt options through UpdateButtons.
    connect(DetailsPanel(), &TDetailsPanel::ActivePageChanged, this, [this] { UpdateButtons(); });
}

void TfmSales::Start()
{
    // Must come first, since RefreshSales returns at once while Initializing is set, even when
    // forced.
    Initializing = false;
    RefreshSales(true);
    // Needed besides the refresh: on the statistics page RefreshSales returns before its own
    // CurrentRowChanged call.
    CurrentRowChanged(true);
}

QDate TfmSales::From() const
{
    return m_from->date();
}

QDate TfmSales::To() const
{
    return m_to->date();
}

bool TfmSales::ShowAllOpen() const
{
    return m_showAllOpen->isChecked();
}

void TfmSales::SetDates(const QDate& From, const QDate& To)
{
    m_to->setDate(To);
    m_from->setDate(From);
}

// Works through the check box, so a real change is stored and rereads the list just like a click
// by the user. Passing the state it already has fires no signal and does nothing.
void TfmSales::SetShowAllOpen(bool On)
{
    m_showAllOpen->setChecked(On);
}

// Turns a period into two dates and reads the list once. The present dates go into GetPeriodDates
// as the starting values of its two results.
void TfmSales::ChoosePeriod(int Period)
{
    if (Initializing)
        return;
    QDateTime from(m_from->date(), QTime());
    QDateTime to(m_to->date(), QTime());
    GetPeriodDates(Period, from, to);
    // Without the flag the half-changed range would be judged on its own. Going from 1-31 March to
    // 1-30 April sets the start to 1 April while the end is still 31 March, which would bring up
    // the warning about the date range.
    Initializing = true; // the date handlers wait for both dates
    m_from->setDate(from.date());
    m_to->setDate(to.date());
    Initializing = false;
    // Clamped so that a caller's number outside the list still selects an existing item: -1
    // selects the empty item 0, and one too large selects the last.
    m_period->setCurrentIndex(std::clamp(Period, 0, kPeriodCount - 1));
    RefreshSales();
}

// Makes the period box follow dates that were set by hand. The earlier value of Initializing is
// put back rather than cleared, because the constructor calls this too and must not start the
// section early. An empty QTime beside a valid date means midnight.
void TfmSales::matchPeriodItem()
{
    const bool was = Initializing;
    Initializing = true;
    m_period->setCurrentIndex(FindPeriod(QDateTime(m_from->date(), QTime()), QDateTime(m_to->date(), QTime())));
    Initializing = was;
}

void TfmSales::datesChanged(QDateEdit* Changed)
{
    if (Initializing)
        return;
    // The date just changed wins and the other one is moved to it. With a start of 10 May, setting
    // the end to 5 May gives a warning and then the single day 5 May.
    if (m_to->date() < m_from->date()) {
        ShowMessageDlg(TranslateText(QStringLiteral("msgNeedValidDateRange")), mtWarning, MsgButtons::OK, 0);
        QDateEdit* other = Changed == m_from ? m_to : m_from;
        // The correction must not fire dateChanged, or this handler would run again inside itself
        // and the list would be read for the inner call as well.
        const QSignalBlocker block(other);
        other->setDate(Changed->date());
    }
    matchPeriodItem();
    RefreshSales();
}

// Does nothing until m_optionsLoaded is set, so restoring the options during construction is never
// taken for a choice by the user.
void TfmSales::saveShowOption(const QString& Name, bool On)
{
    if (!m_optionsLoaded)
        return;
    WriteRegistryInteger(kShowKey, Name, On ? 1 : 0);
}

void TfmSales::HandleEvent(int Code, const QVariant& Value, QObject* Sender)
{
    TfmInnerTemplate::HandleEvent(Code, Value, Sender);
    // The read is forced, so applying the filter rereads the data even when its text and
    // parameters are the same as before. Other events get only the inherited handling.
    if (Code == seFilterApplied) {
        RefreshSales(true);
        CurrentRowChanged(true);
    }
}

// Returns true when something was read, and false while Initializing is set or when nothing
// differs from the last read. Force skips the comparison but not the Initializing check.
bool TfmSales::RefreshSales(bool Force)
{
    if (Initializing)
        return false;
    const TSQLBoundText filter = m_filter ? m_filter->GetFilterCondition() : TSQLBoundText{};
    const int page = pcMain()->activePageIndex();
    const QDate from = m_from->date();
    const QDate to = m_to->date();
    const bool open = m_showAllOpen->isChecked();
    // Choosing the same period twice leaves page, dates, tick and filter equal, so the second
    // choice costs no query. The filter's parameters are compared as well as its text, because the
    // same condition can carry other values.
    if (!Force && page == m_last.page && from == m_last.from && to == m_last.to && open == m_last.open
        && filter.Text == m_last.filter.Text && filter.Params == m_last.filter.Params)
        return false;
    m_last = {page, from, to, open, filter};
    // Counts reads actually begun, as calls that returned above do not reach it.
    ++m_readCount;

    const TSaleListPeriod period{from, to, open};
    m_condition = TdmSales::SaleListCondition(period, CurrentUserID, CurrentUserIsAdmin);
    if (!filter.IsEmpty()) {
        // The brackets keep an OR inside the filter from widening the whole condition: "period AND
        // (a OR b)" stays within the period, while "period AND a OR b" would let through every row
        // matching b. The filter's parameters have to be appended along with its text.
        m_condition.Text += QStringLiteral(" AND (") + filter.Text + u')';
        AppendSQLParams(m_condition.Params, filter.Params);
    }
    if (pcMain()->activePage() == m_tsStatistics) {
        // the list stays closed while the statistics show
        dmSales->cdSale().close();
        // The chart is made on the first visit and kept. It gets its condition before each redraw,
        // so it covers the same period and filter as the list would.
        if (!m_graph) {
            m_graph = new TfmSaleGraph(m_tsStatistics);
            m_tsStatistics->layout()->addWidget(m_graph);
        }
        m_graph->SetWhere(m_condition);
        m_graph->RefreshChart();
        return true;
    }
    // The current project is noted before the list is reopened, so that it can be found again
    // afterwards. Coming from the statistics the list is closed, which gives -1, and the search
    // below is skipped.
    const qint64 current = dmSales->cdSale().isActive() && !dmSales->cdSale().isEmpty() ? GetCurrentId() : -1;
    // a list too large to read whole opens in simple mode
    dmSales->OpenSaleList(period, filter, [this](SqlQuery& Query) {
        OpenLargeListSimple(*grdData(), Query, QStringLiteral("cm_Sale"));
    });
    if (current > 0)
        dmSales->cdSale().locate(QStringLiteral("id"), current);
    CurrentRowChanged(true);
    return true;
}

void TfmSales::RecordChanged()
{
    ShowHistoryCaption(dmSales->cdSale());
}

void TfmSales::StyleDataCell(GridCellStyle& Cell)
{
    DrawSaleGridCell(*grdData(), Cell);
}

// Does nothing without a current project or when the project has no company. Otherwise the company
// section opens at that company, and a missing main window or a refusal is reported under the menu
// item's name.
void TfmSales::GotoCompany()
{
    const ClientDataSet& list = dmSales->cdSale();
    const qint64 company = GetFieldValue(QStringLiteral("Company_id")).toLongLong();
    if (!list.isActive() || list.isEmpty() || company <= 0)
        return;
    TSectionRequest request;
    request.id = int(company);
    IMainWindow* window = MainWindow();
    if (!window || !window->OpenSection(QStringLiteral("bCompany"), request))
        openFailed(m_actGotoCompany);
}

void TfmSales::GotoResponsible()
{
    const ClientDataSet& list = dmSales->cdSale();
    const qint64 responsible = GetFieldValue(QStringLiteral("Responsible_id")).toLongLong();
    if (!list.isActive() || list.isEmpty() || responsible <= 0)
        return;
    IMainWindow* window = MainWindow();
    if (!window || !window->OpenContacts(int(responsible), 0))
        openFailed(m_actGotoResponsible);
}

// Brings menus, reports, detail pages and the Gantt options into line with the current row. It
// tests for the reports, the go-to actions and the details panel first, so it can also be called
// before those are made. Rows count only in Browse state, which turns the row commands off during
// an insert or edit.
void TfmSales::UpdateButtons()
{
    TfmInnerTemplate::UpdateButtons();
    const ClientDataSet& list = dmSales->cdSale();
    const bool rows = list.isActive() && list.state() == DataSet::State::Browse && !list.isEmpty();
    if (m_reports) {
        m_reports->UpdateMenu();
        m_reports->SetReportsEnabled(rows);
    }
    if (m_actGotoCompany) {
        m_actGotoCompany->setEnabled(rows && GetFieldValue(QStringLiteral("Company_id")).toLongLong() > 0);
        m_actGotoResponsible->setEnabled(rows && GetFieldValue(QStringLiteral("Responsible_id")).toLongLong() > 0);
    }
    if (DetailsPanel()) {
        if (TWebTabSheet* description = DetailsPanel()->Page(QStringLiteral("tsDescription")))
            description->setEnabled(rows && RecordEditable);
        TWebTabSheet* gantt = DetailsPanel()->Page(QStringLiteral("tsGantt"));
        const bool ganttShown = gantt && pcDetail()->activePage() == gantt;
        // True when the panel is hidden but should show, or shown but should hide; otherwise the
        // splitter is left alone and keeps the sizes the user gave it. isHidden() reports the
        // panel's own state, whereas isVisible() would also be false whenever a parent is not on
        // screen.
        if (m_pnlGantt->isHidden() == ganttShown) {
            m_pnlGantt->setVisible(ganttShown);
            // after the splitter has taken the panel's coming or going in
            QTimer::singleShot(0, this, [this] { fitLeftColumn(); });
        }
        if (auto* stages = dynamic_cast<TFramePage*>(DetailsPanel()->Content(QStringLiteral("tsStage"))))
            if (auto* frame = stages->findChild<TfmSaleStages*>())
                frame->UpdateButtons();
    }
}

void TfmSales::fitLeftColumn()
{
    // each panel the height its content asks for (a panel's own size hint
    // is the height it had last), all of them scaled to the column's height;
    // the splitter keeps each panel's minimum
    QSplitter* column = spActions();
    QList<int> sizes;
    for (int i = 0; i < column->count(); ++i) {
        const QWidget* panel = column->widget(i);
        const QLayout* content = panel->layout();
        // A hidden panel is entered as 0 rather than left out, because setSizes matches heights to
        // panels by position. Heights of 100, 200 and 100 in a column of 800 come out at about
        // 200, 400 and 200.
        sizes << (panel->isHidden() ? 0 : (content ? content->sizeHint() : panel->sizeHint()).height());
    }
    column->setSizes(sizes);
}

// The common end of adding, editing and copying: the details follow the row that is now current,
// then the buttons are set. It hands back whether the card was posted.
bool TfmSales::afterCard(bool Posted)
{
    if (!Posted)
        return false;
    CurrentRowChanged(true);
    UpdateButtons();
    return true;
}

// Adds a project, with a company filled in when CompanyId is above 0; AddRecord passes -1 for
// none. Returns true only when the card was accepted.
bool TfmSales::NewSale(qint64 CompanyId)
{
    ClientDataSet& list = dmSales->cdSale();
    // The list may be closed, so it is opened by a forced refresh. On the statistics page that
    // refresh closes the list again, and before Start it does nothing; in both cases the check
    // below ends the call with false.
    if (!list.isActive())
        RefreshSales(true);
    if (!list.isActive())
        return false;
    if (dmMain)
        dmMain->RefreshLookups();
    list.insert();
    // the company is preset whether or not the list has rows
    if (CompanyId > 0) {
        list.fieldByName(QStringLiteral("Company_id")).setAsInteger(CompanyId);
        // the list shows the company by its name, which the editor copies
        // only when the user picks a company himself
        QVariant name;
        // The name is only for display. If there is no connection or no such company, the name
        // stays unset and the new project still carries its Company_id.
        if (dmConnection
            && SelectTopValue(dmConnection->ADOConnection(), QStringLiteral("Name"), QStringLiteral("cm_Company"),
                              QStringLiteral("id = :id"), QString(), name, {{QStringLiteral("id"), CompanyId}}))
            list.fieldByName(QStringLiteral("CompanyName")).setValue(name);
    }
    // The script runs after the company has been filled in, so it finds the new row with its
    // presets. Its counterpart OnAfterInsert runs only if the card was accepted.
    RunScriptMethod(QStringLiteral("OnBeforeInsert"), {});
    if (!EditWithEditForm(EditForm, AddCaption, grdData(), [this] { UpdateButtons(); }, false))
        return false;
    RunScriptMethod(QStringLiteral("OnAfterInsert"), {});
    return afterCard(true);
}

void TfmSales::AddRecord()
{
    NewSale(-1);
}

void TfmSales::EditRecord()
{
    const ClientDataSet& list = dmSales->cdSale();
    // The record is checked before anything opens, as somebody else may have deleted it since the
    // list was read.
    if (!list.isActive() || list.isEmpty() || !CurrentRecordStillStored())
        return;
    const RowFoundStored stored = CurrentRecordFoundStored();
    if (dmMain)
        dmMain->RefreshLookups();
    RunScriptMethod(QStringLiteral("OnBeforeUpdate"), {});
    // The last argument is true when the user may not change this project, so the card then opens
    // for reading only.
    if (!EditWithEditForm(EditForm, EditCaption, grdData(), [this] { UpdateButtons(); }, !RecordEditable))
        return;
    RunScriptMethod(QStringLiteral("OnAfterUpdate"), {});
    afterCard(true);
}

void TfmSales::CopyRecord()
{
    const ClientDataSet& list = dmSales->cdSale();
    if (!list.isActive() || list.isEmpty())
        return;
    RunScriptMethod(QStringLiteral("OnBeforeCopy"), {});
    if (!CopyWithEditForm(EditForm, CopyCaption, grdData(), [this] { UpdateButtons(); }, false, false))
        return;
    RunScriptMethod(QStringLiteral("OnAfterCopy"), {});
    afterCard(true);
}

void TfmSales::DeleteRecord()
{
    TfmInnerTemplate::DeleteRecord();
    // After the deletion another row, or none, is current, so the details are made to follow even
    // if the inherited code regards the row as unchanged.
    CurrentRowChanged(true);
}

void TfmSales::PostDescription()
{
    PostRichText();
}

// Called back by the reports panel made in the constructor. Old parameters are cleared first so
// that none from an earlier report remain, and each one is set even without a current project.
void TfmSales::setReportParams()
{
    IReportRunner* runner = ReportRunner();
    if (!runner)
        return;
    runner->ClearParams();
    const ClientDataSet& list = dmSales->cdSale();
    const bool hasCurrent = list.isActive() && !list.isEmpty() && GetCurrentId() > 0;
    // The same project is passed in two forms. For project 42, Sale_id is the number 42 and SaleID
    // the text "42"; without a current project Sale_id is null and SaleID is "0".
    runner->SetParam(QStringLiteral("Sale_id"), hasCurrent ? QVariant(GetCurrentId()) : QVariant());
    SetSelectionReportFilter(*this, *runner, QStringLiteral("cm_Sale.id"), QStringLiteral("Sale"), hasCurrent,
                             QStringLiteral(","));
    runner->SetParam(QStringLiteral("SaleID"), hasCurrent ? QString::number(GetCurrentId()) : QStringLiteral("0"));
    // what the bill command gives the bill, so the panel prints the same bill
    const qint64 company = hasCurrent ? GetFieldValue(QStringLiteral("Company_id")).toLongLong() : 0;
    // A project without a company passes null, not 0, so a report can tell a missing company from
    // an id.
    runner->SetParam(QStringLiteral("ClientCompany_id"), company > 0 ? QVariant(company) : QVariant());
    runner->SetParam(QStringLiteral("UserCompany_id"), CurrentUserCompanyID);
}

} // namespace vcrm

#include "moc_TfmSales.cpp"
