/*
 * Shows the stored values of the chosen calculations side by side in a grid, read by one SQL
 * statement that joins the value table once per calculation. BuildGrid makes the bands, the
 * columns and the statement without its condition, keeps it in m_preparedSql and hands over to
 * RefreshValues, which adds the current condition, binds the parameters and opens the query. Both
 * rely on the entries of the combo box: their order numbers the aliases and parameters, so a
 * changed list needs BuildGrid before the values are read again. The dictionary commands filter
 * the lists of dmCalculations while a dialog runs.
 */
#include "sales/TfmABC.h"

#include "controls/TWebStyleButton.h"
#include "core/CommandGuard.h"
#include "core/TdmConnection.h"
#include "forms/EditFormRoutines.h"
#include "forms/GridRoutines.h"
#include "forms/menus/dxGridMenus.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "framework/templates/SectionTemplateTools.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Params.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridColumn.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"
#include "sales/ABCCalculationRun.h"
#include "sales/TdmCalculations.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScopeGuard>
#include <QStackedLayout>
#include <QTreeView>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace vcrm {

namespace {

QCheckBox* box(QWidget* parent, const char* name, const char* caption, bool checked)
{
    auto* b = new QCheckBox(TranslateText(QString::fromLatin1(caption)), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setChecked(checked);
    return b;
}

// The calculations list narrowed to one data type while Step runs.
void withCalculationsOf(int dataType, const std::function<void()>& step)
{
    // The list belongs to dmCalculations and not to this tab, so the filter may last no longer
    // than the step. Callers check dmCalculations for null first.
    ClientDataSet& calc = dmCalculations->cdCalculation();
    if (!calc.isActive())
        calc.open();
    calc.setFilter(QStringLiteral("DataType = %1").arg(dataType));
    calc.setFiltered(true);
    // The guard also runs when the step throws, so a failed dialog or query can't leave the list
    // narrowed to one data type.
    const auto unfilter = qScopeGuard([&calc] {
        calc.setFiltered(false);
        calc.setFilter(QString());
    });
    step();
}

} // namespace

TfmABC::TfmABC(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("fmABC"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("Panel2"));
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(TranslateText(QStringLiteral("eCalculation:")), top);
    m_btnAdd = NewRowButton(top, "btnAddCalculation", "Add calculation...");
    m_calculations = new QComboBox(top);
    m_calculations->setObjectName(QStringLiteral("dxCalculations"));
    m_calculations->setMinimumWidth(220);
    m_btnRemove = NewRowButton(top, "btnRemove", "Remove calculation...");
    m_btnCalculate = NewRowButton(top, "btnCalculate", "Calculate for current group...");
    topLayout->addWidget(label);
    topLayout->addWidget(m_calculations);
    topLayout->addWidget(m_btnAdd);
    topLayout->addWidget(m_btnRemove);
    topLayout->addWidget(m_btnCalculate);
    topLayout->addStretch();
    layout->addWidget(top);

    auto* body = new QHBoxLayout;
    auto* gridArea = new QWidget(this);
    auto* stack = new QStackedLayout(gridArea);
    // With StackAll both pages stay visible and the current one is merely raised. That is why
    // BuildGrid shows and hides the message panel itself besides switching the current page.
    stack->setStackingMode(QStackedLayout::StackAll);
    m_query = new SqlQuery(this);
    m_query->setObjectName(QStringLiteral("qrCalcVal"));
    m_grid = new DataGrid(gridArea);
    m_grid->setObjectName(QStringLiteral("grdABC"));
    m_grid->setKeyField(QStringLiteral("id"));
    m_grid->setDataSet(m_query);
    // Key presses go to the view inside the grid, so the filter for F5 sits there and not on the
    // DataGrid.
    m_grid->view()->installEventFilter(this);
    // the column menus on headers and footers; the tab has no menu of its own
    AttachGridPopupMenu(m_grid, nullptr);
    // striped rows, the selection's colour and group rows by level, as in the
    // sections' lists
    m_grid->setCellStyleHook([this](GridCellStyle& cell) { GetSectionGridCellColor(*m_grid, cell); });
    m_pnlCalc = new QWidget(gridArea);
    m_pnlCalc->setObjectName(QStringLiteral("pnlCalc"));
    m_pnlCalc->setAutoFillBackground(true);
    auto* messageLayout = new QVBoxLayout(m_pnlCalc);
    m_lblMessage = new QLabel(TranslateText(QStringLiteral("NeedChooseCalculation")), m_pnlCalc);
    m_lblMessage->setObjectName(QStringLiteral("lblMessage"));
    m_lblMessage->setAlignment(Qt::AlignCenter);
    m_lblMessage->setWordWrap(true);
    messageLayout->addWidget(m_lblMessage);
    stack->addWidget(m_grid);
    stack->addWidget(m_pnlCalc);
    stack->setCurrentWidget(m_pnlCalc);
    body->addWidget(gridArea, 1);

    auto* side = new QWidget(this);
    side->setObjectName(QStringLiteral("Panel1"));
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(4, 0, 0, 0);
    auto* tools = new QHBoxLayout;
    m_btnPrint = NewImageButton(side, "btnPrint", "Print", QStyle::SP_FileDialogDetailedView);
    m_btnChooseColumns = NewImageButton(side, "btnChooseSalesColumn", "Column customizing", QStyle::SP_FileDialogListView);
    m_btnCustomizeGrid =
        NewImageButton(side, "btnCustomizeSalesGrid", "Display params and export", QStyle::SP_FileDialogContentsView);
    m_btnRefresh = NewImageButton(side, "btnRefresh", "Refresh", QStyle::SP_BrowserReload);
    for (QToolButton* b : {m_btnPrint, m_btnChooseColumns, m_btnCustomizeGrid, m_btnRefresh})
        tools->addWidget(b);
    tools->addStretch();
    sideLayout->addLayout(tools);
    m_category = box(side, "dxCategory", "Show category", true);
    m_values = box(side, "dxValues", "Show Values", true);
    m_percent = box(side, "dxPercent", "Show % of Total", false);
    for (QCheckBox* b : {m_category, m_values, m_percent})
        sideLayout->addWidget(b);
    m_btnEditCalculations = NewRowButton(side, "btnDelete", "Edit calculations...");
    m_btnEditMeasures = NewRowButton(side, "WebStyleButton1", "Edit measures...");
    sideLayout->addWidget(m_btnEditCalculations);
    sideLayout->addWidget(m_btnEditMeasures);
    sideLayout->addStretch();
    body->addWidget(side);
    layout->addLayout(body, 1);

    // each command reads or writes the database: a failure is told in a
    // box, and the values it left unread say so on the page
    const auto command = [this](QAbstractButton* b, std::function<void()> handler) {
        connect(b, &QAbstractButton::clicked, this, [this, handler = std::move(handler)] { runCommand(this, handler); });
    };
    command(m_btnAdd, [this] { addCalculationClick(); });
    command(m_btnRemove, [this] { RemoveCalculation(); });
    command(m_btnCalculate, [this] { Calculate(); });
    // The clicked signal comes from the user's click and not from setChecked, so code that sets a
    // box has to call BuildGrid itself. A full rebuild is needed because the boxes decide which
    // columns the statement selects.
    for (QCheckBox* b : {m_category, m_values, m_percent})
        command(b, [this] { BuildGrid(); });
    command(m_btnEditCalculations, [this] { editDictionary(66); });
    command(m_btnEditMeasures, [this] { editDictionary(67); });
    command(m_btnRefresh, [this] {
        // A closed query is read again only if PageListNotRead reports the grid as unread, which
        // lets the user retry after a failed read. The statement and its bound values stay as
        // RefreshValues last set them.
        if (!m_query->isActive() && !PageListNotRead(*m_grid))
            return; // nothing calculated yet
        RefreshPageList(*m_grid, [this] {
            m_query->close();
            m_query->open();
        });
    });
    connect(m_btnPrint, &QToolButton::clicked, this, [this] { Print(); });
    connect(m_btnChooseColumns, &QToolButton::clicked, this, [this] { m_grid->showColumnChooser(); });
    connect(m_btnCustomizeGrid, &QToolButton::clicked, this,
            [this] { ShowGridOptions(m_grid, m_calculations->currentText()); });
    UpdateButtons();
}

TfmABC::~TfmABC() = default;

// A connection given through SetConnection wins over the program's own. With neither, the call
// throws and does not return a null reference, so RefreshValues stops before it sets any SQL.
Connection& TfmABC::connection() const
{
    if (m_db)
        return *m_db;
    if (!dmConnection)
        throw Error(QStringLiteral("There is no database connection"));
    return dmConnection->ADOConnection();
}

// Adds the entry to the combo box but leaves the grid and m_preparedSql alone; the new calculation
// gets its band at the next BuildGrid, as addCalculationClick does it.
void TfmABC::AddCalculation(const QString& Name, qint64 Id)
{
    m_calculations->addItem(Name, QVariant(Id));
    UpdateButtons();
}

void TfmABC::RemoveCalculation()
{
    if (m_calculations->currentIndex() >= 0) {
        m_calculations->removeItem(m_calculations->currentIndex());
        // The first remaining entry is selected, or none when the list is empty. BuildGrid then
        // numbers the rest anew: with three calculations and the second removed, the former T3
        // becomes T2.
        m_calculations->setCurrentIndex(m_calculations->count() > 0 ? 0 : -1);
        BuildGrid();
    }
    UpdateButtons();
}

void TfmABC::UpdateButtons()
{
    // A list with entries always ends up with one selected, so after this step the two buttons are
    // off only when the list is empty.
    if (m_calculations->currentIndex() < 0 && m_calculations->count() > 0)
        m_calculations->setCurrentIndex(0);
    const bool selected = m_calculations->currentIndex() >= 0;
    m_btnRemove->setEnabled(selected);
    m_btnCalculate->setEnabled(selected);
}

void TfmABC::RefreshValues()
{
    // Nothing is prepared before the first build or while no calculation is chosen. BuildGrid
    // calls back here only once it has stored a statement, so the two can't call each other
    // endlessly.
    if (m_preparedSql.isEmpty()) {
        BuildGrid();
        return;
    }
    m_query->close();
    m_query->setConnection(&connection());
    // The condition goes on a copy, so m_preparedSql stays free of it and serves again when the
    // host sets another condition. The prepared text ends with the joins and has no WHERE of its
    // own; the brackets keep a condition with OR in one piece.
    QString sql = m_preparedSql;
    if (!m_condition.IsEmpty())
        sql += QStringLiteral("\r\nWHERE (%1)").arg(m_condition.Text);
    m_query->setSql(sql);
    // Parameters count from 1 and combo entries from 0: entry 0 fills :Calculation1, entry 1 fills
    // :Calculation2. BuildGrid writes the names by the same rule, and the two must stay in step.
    for (int i = 0; i < m_calculations->count(); ++i)
        BindSQLParams(*m_query, {{QStringLiteral("Calculation%1").arg(i + 1), m_calculations->itemData(i)}});
    BindSQLParams(*m_query, m_condition.Params);
    RefreshPageList(*m_grid, [this] { m_query->open(); });
    UpdateButtons();
}

// Rebuilds everything that depends on the data type, the chosen calculations and the three boxes,
// then reads the values. The columns are made afresh, so widths go back to the ones set here.
void TfmABC::BuildGrid()
{
    // Data type 1 means companies; any other value is treated as products. The table, the value
    // table and the caption of the Name column must follow the same test.
    const QString subject = m_dataType == 1 ? QStringLiteral("cm_Company") : QStringLiteral("cm_Product");
    const QString values = m_dataType == 1 ? QStringLiteral("cm_ABCCompanyValue") : QStringLiteral("cm_ABCProductValue");
    m_query->close();
    m_grid->setColumns({});
    m_grid->setBands({});
    // Cleared before the early return below, so that with no calculation left RefreshValues comes
    // back here and doesn't run a statement for removed entries.
    m_preparedSql.clear();
    // The cast holds as long as the grid's parent is the area whose layout is the QStackedLayout
    // made in the constructor. Moving the grid into another container would break it.
    auto* stack = static_cast<QStackedLayout*>(m_grid->parentWidget()->layout());
    if (m_calculations->count() == 0) {
        stack->setCurrentWidget(m_pnlCalc);
        m_pnlCalc->show();
        UpdateButtons();
        return;
    }
    stack->setCurrentWidget(m_grid);
    m_pnlCalc->hide();

    std::vector<GridBand> bands{GridBand{QString(), true}};
    std::vector<GridColumn> columns;
    // The id column is the grid's key field, so it has to be there, but it is hidden and kept out
    // of column customizing.
    GridColumn id;
    id.fieldName = QStringLiteral("id");
    id.visible = false;
    id.customizable = false;
    id.band = 0;
    columns.push_back(id);
    GridColumn name;
    name.fieldName = QStringLiteral("Name");
    name.caption = TranslateText(m_dataType == 1 ? QStringLiteral("Company") : QStringLiteral("Product"));
    name.width = 150;
    name.band = 0;
    columns.push_back(name);

    QString select = QStringLiteral("SELECT %1.id, %1.Name").arg(subject);
    QString from = subject;
    // For companies with one calculation and the first two boxes ticked, the select list becomes
    // cm_Company.id, cm_Company.Name, T1.Category AS T1Category, T1.CalculationValue AS
    // T1CalculationValue, and the join binds T1 to :Calculation1. With no box ticked the band
    // stays without columns, yet its join still limits the records.
    for (int i = 1; i <= m_calculations->count(); ++i) {
        const QString alias = QStringLiteral("T%1").arg(i);
        bands.push_back(GridBand{m_calculations->itemText(i - 1), true});
        // Band 0 holds id and Name, so calculation i lands in band i.
        const int band = int(bands.size()) - 1;
        const auto add = [&](const char* column, const char* caption, bool number) {
            // The alias goes in front of the column name, as in T2Category, because the value
            // tables share their column names. The same string names the SQL result and the grid
            // field, which ties the two together.
            const QString field = alias + QString::fromLatin1(column);
            select += QStringLiteral(", %1.%2 AS %3").arg(alias, QString::fromLatin1(column), field);
            GridColumn c;
            c.fieldName = field;
            c.caption = TranslateText(QString::fromLatin1(caption));
            c.width = 100;
            c.band = band;
            if (number) {
                c.kind = ColumnKind::Number;
                c.displayFormat = QStringLiteral("#,##0.00");
            }
            columns.push_back(c);
        };
        if (m_category->isChecked())
            add("Category", "Category", false);
        if (m_values->isChecked())
            add("CalculationValue", "CalculationValue", true);
        if (m_percent->isChecked())
            add("PercentOfTotal", "PercentOfTotal", true);
        // a record is listed only when every chosen calculation has a value for it
        from += QStringLiteral("\r\n  INNER JOIN %1 %2 ON %2.Subj_id = %3.id AND %2.Calculation_id = :Calculation%4")
                    .arg(values, alias, subject)
                    .arg(i);
    }
    m_grid->setBands(std::move(bands));
    m_grid->setColumns(std::move(columns));
    m_preparedSql = select + QStringLiteral("\r\nFROM ") + from;
    // m_preparedSql is filled by now, so this call goes on to read the values and does not return
    // to BuildGrid.
    RefreshValues();
}

void TfmABC::Calculate()
{
    if (m_calculations->currentIndex() < 0 || !dmCalculations)
        return;
    ClientDataSet& calc = dmCalculations->cdCalculation();
    if (!calc.isActive())
        calc.open();
    const QVariant id = m_calculations->currentData();
    // a calculation written since the list was read is looked for again
    if (!calc.locate(QStringLiteral("id"), id)) {
        calc.refresh();
        // A calculation that is still not found after the refresh has no record to run on, so the
        // command ends without a message.
        if (!calc.locate(QStringLiteral("id"), id))
            return;
    }
    // The call gets the condition alone; by now the list stands on the chosen calculation, so the
    // locate above must come first.
    RunABCCalculation(m_condition);
}

void TfmABC::Print()
{
    PrintGridPreview(m_grid, m_calculations->currentText(), this);
}

void TfmABC::addCalculationClick()
{
    if (!dmCalculations)
        return;
    withCalculationsOf(m_dataType, [this] {
        // An id of 0 or less means nothing was chosen. The name is then read from the record that
        // locate finds in the same filtered list.
        const int id = ShowDictionary(66, nullptr, QString(), QString(), true, false, false, 0);
        ClientDataSet& calc = dmCalculations->cdCalculation();
        if (id > 0 && calc.locate(QStringLiteral("id"), id)) {
            AddCalculation(calc.fieldByName(QStringLiteral("Name")).asString(), id);
            // AddCalculation appends at the end, so the last index is the new entry; Calculate and
            // Remove then act on it.
            m_calculations->setCurrentIndex(m_calculations->count() - 1);
            BuildGrid();
        }
    });
    UpdateButtons();
}

void TfmABC::editDictionary(int Code)
{
    if (!dmCalculations)
        return;
    if (Code == 66) {
        withCalculationsOf(m_dataType, [] { ShowDictionary(66, nullptr, QString(), QString(), false, false, false, 0); });
        return;
    }
    // The measures are a list of their own, which withCalculationsOf doesn't reach, so the same
    // filter and guard are repeated here.
    ClientDataSet& measures = dmCalculations->cdMeasure();
    if (!measures.isActive())
        measures.open();
    measures.setFilter(QStringLiteral("DataType = %1").arg(m_dataType));
    measures.setFiltered(true);
    const auto unfilter = qScopeGuard([&measures] {
        measures.setFiltered(false);
        measures.setFilter(QString());
    });
    ShowDictionary(67, nullptr, QString(), QString(), false, false, false, 0);
}

bool TfmABC::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == m_grid->view() && Event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(Event)->key() == Qt::Key_F5) {
        // F5 rebuilds columns and statement, while the Refresh button just reopens the query.
        // Returning true keeps the key from the grid.
        runCommand(this, [this] { BuildGrid(); });
        return true;
    }
    return QWidget::eventFilter(Watched, Event);
}

} // namespace vcrm

#include "moc_TfmABC.cpp"
