/*
 * Shows the currencies in the template's grid and, below it in a splitter, the rates of the
 * focused currency. A move in the currency grid, a scroll of its data set or a change of page
 * leads to ShowRates, which reopens the rate data set for the current currency id and then calls
 * UpdateButtons. Buttons, keys and double clicks end in the same click methods, which test the
 * write permission and the data set again before they edit or delete. Both data sets belong to
 * dmSales, so their rows and cursors are shared with other users of that module.
 */
#include "sales/TdictCurrency.h"

#include "controls/TWebPageControl.h"
#include "controls/TWebStyleButton.h"
#include "controls/TWebTabSheet.h"
#include "core/CommandGuard.h"
#include "forms/EditFormRoutines.h"
#include "forms/GridRoutines.h"
#include "framework/dictionaries/DictionaryForms.h"
#include "framework/templates/SectionTemplateTools.h"
#include "sales/TfrmCurrencyEdit.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/DateTimeUtil.h"
#include "sales/TdmSales.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QScopeGuard>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

namespace vcrm {

namespace {

// The English caption doubles as the key for the translation, while the field name is passed on as
// it is because it must match a column of the data set.
GridColumn column(const char* field, const char* caption, bool visible = true)
{
    GridColumn c;
    c.fieldName = QString::fromLatin1(field);
    c.caption = TranslateText(QString::fromLatin1(caption));
    c.visible = visible;
    return c;
}

} // namespace

// SetMainDataSet runs before buildDetail, so the rate widgets are still null if the template
// updates its buttons at that point; UpdateButtons allows for this.
TdictCurrency::TdictCurrency(QWidget* parent)
    : TdictTemplate(parent)
{
    setObjectName(QStringLiteral("dictCurrency"));
    SetTitle(TranslateText(QStringLiteral("Currency")));
    GridColumn code = column("Code", "Code");
    // The query delivers the currencies by Name; this asks the grid for its own order, by Code
    // from the highest down.
    code.sortOrder = GridSortOrder::Descending;
    code.sortIndex = 0;
    GridColumn isDefault = column("isDefault", "Default");
    isDefault.kind = ColumnKind::Check;
    isDefault.checkShowsText = true;
    grdData()->setColumns({column("id", "id", false), code, column("ShortName", "Short name"),
                           column("Name", "Name"), column("CoinsName", "Coins name"),
                           column("ShortCoinsName", "Short coins name"), isDefault});
    grdData()->setGroupPanelVisible(false);
    if (dmSales)
        SetMainDataSet(&dmSales->cdCurrency());
    buildDetail();
    resize(680, 520);
}

TdictCurrency::~TdictCurrency() = default;

// Runs once, from the constructor. The widgets are made first and the signals connected last, so
// that no command and no ShowRates can start from them while the rates grid is still null.
void TdictCurrency::buildDetail()
{
    // the grid moves into a splitter over the page of rates
    QLayout* items = pnlItems()->layout();
    // The grid leaves the layout first because the splitter takes it over as a child and then
    // fills its place in the layout.
    items->removeWidget(grdData());
    auto* splitter = new QSplitter(Qt::Vertical, pnlItems());
    splitter->setObjectName(QStringLiteral("spDetail"));
    items->addWidget(splitter);
    splitter->addWidget(grdData());
    m_pcDetail = new TWebPageControl(splitter);
    m_pcDetail->setObjectName(QStringLiteral("pcDetail"));
    splitter->addWidget(m_pcDetail);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    m_tsRate = new TWebTabSheet(m_pcDetail, TranslateText(QStringLiteral("Rate")));
    m_tsRate->setObjectName(QStringLiteral("tsRate"));

    auto* buttons = new QWidget(m_tsRate);
    m_btnNewRate = CommandButton(buttons, "btnNewRate", "Add...");
    m_btnCopyRate = CommandButton(buttons, "btnCopyRate", "Copy...");
    m_btnEditRate = CommandButton(buttons, "btnEditRate", "Edit...");
    m_btnDeleteRate = CommandButton(buttons, "btnDeleteRate", "Delete...");
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(4, 4, 4, 4);
    for (TWebStyleButton* b : {m_btnNewRate, m_btnCopyRate, m_btnEditRate, m_btnDeleteRate})
        row->addWidget(b);
    row->addStretch();

    m_grdRate = new DataGrid(m_tsRate);
    m_grdRate->setObjectName(QStringLiteral("grdRate"));
    m_grdRate->setKeyField(QStringLiteral("id"));
    m_grdRate->setMultiSelect(true);
    m_grdRate->setAutoWidth(true);
    m_grdRate->setGroupPanelVisible(false);
    // The two colours are copied once, at this moment; nothing here carries a later change of the
    // main grid's colours over to the rates.
    m_grdRate->setHighlightColor(grdData()->highlightColor());
    m_grdRate->setHideSelectionColor(grdData()->hideSelectionColor());
    // The latest end comes first, so current and future periods stand above past ones, although
    // the query itself orders by DateBegin.
    GridColumn end = column("DateEnd", "Date end");
    end.sortOrder = GridSortOrder::Descending;
    end.sortIndex = 0;
    end.kind = ColumnKind::Date;
    GridColumn begin = column("DateBegin", "Date begin");
    begin.kind = ColumnKind::Date;
    GridColumn rate = column("Rate", "Rate");
    rate.displayFormat = QStringLiteral(",0.0000");
    GridColumn count = column("CurCount", "Count");
    count.displayFormat = QStringLiteral(",0");
    m_grdRate->setColumns({column("id", "id", false), begin, end, rate, count});
    if (dmSales)
        m_grdRate->setDataSet(&dmSales->cdCurrencyRate());
    m_grdRate->setCellStyleHook([this](GridCellStyle& cell) { drawRateCell(cell); });

    auto* page = new QVBoxLayout(m_tsRate);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(buttons);
    page->addWidget(m_grdRate, 1);

    // Joins a button to a member function through runCommand. The handler is captured by value in
    // the outer lambda because the connection outlives this function.
    const auto command = [this](TWebStyleButton* b, void (TdictCurrency::*handler)()) {
        connect(b, &QAbstractButton::clicked, this, [this, handler] { runCommand(this, [&] { (this->*handler)(); }); });
    };
    command(m_btnNewRate, &TdictCurrency::btnNewRateClick);
    command(m_btnCopyRate, &TdictCurrency::btnCopyRateClick);
    command(m_btnEditRate, &TdictCurrency::btnEditRateClick);
    command(m_btnDeleteRate, &TdictCurrency::btnDeleteRateClick);
    connect(m_grdRate, &CustomGrid::rowDoubleClicked, this, [this](int) { runCommand(this, [this] { grdRateDblClick(); }); });
    connect(m_grdRate, &CustomGrid::popupRequested, this, [this](const GridHitInfo& hit, const QPoint& at) {
        runCommand(this, [&] { grdDataMouseUp(m_grdRate, hit, at); });
    });
    connect(m_pcDetail, &TWebPageControl::changed, this, [this] { runCommand(this, [this] { ShowRates(); }); });
    // The rates depend on the focused currency as well as on the active page, so both signals lead
    // to ShowRates.
    connect(grdData(), &CustomGrid::focusedRowChanged, this, [this](int) { runCommand(this, [this] { ShowRates(); }); });
    // the list's cursor moves with the grid, by a locate or a refresh
    if (dmSales)
        connect(&dmSales->cdCurrency(), &DataSet::afterScroll, this, [this] {
            // The data set lives in dmSales and can scroll while this window is hidden. Such
            // scrolls are skipped, and FormShow loads the rates when the window appears.
            if (isVisible())
                runCommand(this, [this] { ShowRates(); });
        });
    // A key press goes to the widget that has the focus, which can be the grid or its inner view,
    // so the filter watches both.
    m_grdRate->view()->installEventFilter(this);
    m_grdRate->installEventFilter(this);
}

// Sets the main data set again, since the constructor had to skip it if dmSales was still null,
// then loads the rates for the row that is current now.
void TdictCurrency::FormShow()
{
    TdictTemplate::FormShow();
    if (dmSales)
        SetMainDataSet(&dmSales->cdCurrency());
    ShowRates();
}

// Reloads by closing, binding the currency id and opening again. Without a current currency the id
// stays 0 and the data set stays closed, which also makes UpdateButtons disable the rate buttons.
void TdictCurrency::ShowRates()
{
    if (!dmSales || !m_pcDetail)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A scope guard restores the cursor even when opening the rates throws; the guard inside the
    // lambda does the same for the disabled controls.
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    DataSet* currencies = MainDataSet();
    qint64 id = 0;
    if (currencies && currencies->isActive() && !currencies->isEmpty())
        id = currencies->fieldByName(QStringLiteral("id")).asInteger();
    if (m_pcDetail->activePage() == m_tsRate) {
        ClientDataSet& rates = dmSales->cdCurrencyRate();
        RefreshPageList(*m_grdRate, [&rates, id] {
            rates.disableControls();
            const auto enable = qScopeGuard([&rates] { rates.enableControls(); });
            rates.close();
            if (id > 0) {
                dmSales->qrCurrencyRate().paramByName(QStringLiteral("Currency_id")).setValue(id);
                rates.open();
            }
        });
    }
    UpdateButtons();
}

void TdictCurrency::UpdateButtons()
{
    TdictTemplate::UpdateButtons();
    // The buttons are null until buildDetail has run. Testing one is enough because buildDetail
    // makes them and the grid together, with no signal connected in between.
    if (!m_btnNewRate)
        return;
    const DataSet* rates = m_grdRate->dataSet();
    m_btnNewRate->setEnabled(rates && rates->isActive() && !ReadOnly());
    // The state of Add already covers a null or closed data set, so isEmpty is reached with a
    // real, open one. Edit and Copy then simply follow Delete.
    m_btnDeleteRate->setEnabled(m_btnNewRate->isEnabled() && !rates->isEmpty() && !ReadOnly());
    m_btnEditRate->setEnabled(m_btnDeleteRate->isEnabled());
    m_btnCopyRate->setEnabled(m_btnDeleteRate->isEnabled());
}

// The buttons say what may be done; the commands check it again, as keys,
// scripts and the automation connector reach them too.
bool TdictCurrency::rateCommandAllowed()
{
    if (!CheckCanWrite())
        return false;
    const DataSet* rates = m_grdRate->dataSet();
    return rates && rates->isActive();
}

// Makes the form at the first command and keeps it for the later ones; as a child of this window
// it is deleted with it. The data set is handed over at each call.
void TdictCurrency::createRateEditForm()
{
    if (!m_rateEdit)
        m_rateEdit = new TfrmCurrencyRateEdit(this);
    m_rateEdit->dsMainEdit()->setDataSet(m_grdRate->dataSet());
}

void TdictCurrency::btnNewRateClick()
{
    if (!rateCommandAllowed())
        return;
    createRateEditForm();
    // The row is inserted before the form opens, so the form starts with what the new-record
    // handler in TdmSales fills in: today's dates, a count and the currency.
    m_grdRate->dataSet()->insert();
    EditWithEditForm(m_rateEdit, TranslateText(QStringLiteral("Add rate")), m_grdRate, [this] { UpdateButtons(); },
                     false);
}

void TdictCurrency::btnCopyRateClick()
{
    if (!rateCommandAllowed() || m_grdRate->dataSet()->isEmpty())
        return;
    createRateEditForm();
    // There is no insert before this call, unlike in btnNewRateClick: making the new row is left
    // to CopyWithEditForm.
    CopyWithEditForm(m_rateEdit, TranslateText(QStringLiteral("Copy rate")), m_grdRate, [this] { UpdateButtons(); },
                     false, false);
}

void TdictCurrency::btnEditRateClick()
{
    if (!rateCommandAllowed() || m_grdRate->dataSet()->isEmpty())
        return;
    createRateEditForm();
    EditWithEditForm(m_rateEdit, TranslateText(QStringLiteral("Edit rate")), m_grdRate, [this] { UpdateButtons(); },
                     false);
}

void TdictCurrency::btnDeleteRateClick()
{
    if (!rateCommandAllowed() || m_grdRate->dataSet()->isEmpty())
        return;
    DeleteGridRecords(m_grdRate, TranslateText(QStringLiteral("Are you sure you want to delete rate?")));
    UpdateButtons();
}

// Asks the button first, so a double click does nothing on an empty list or in a read-only window.
void TdictCurrency::grdRateDblClick()
{
    if (m_btnEditRate->isEnabled())
        btnEditRateClick();
}

bool TdictCurrency::grdRateKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    const bool alt = modifiers & Qt::AltModifier;
    const bool ctrl = modifiers & Qt::ControlModifier;
    // Returns true for a disabled button too: the key then counts as taken, so Delete in a
    // read-only window is not passed on to the template.
    const auto run = [](TWebStyleButton* button, const std::function<void()>& command) {
        if (button->isEnabled())
            command();
        return true;
    };
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && alt)
        return run(m_btnEditRate, [this] { btnEditRateClick(); });
    if (key == Qt::Key_Insert && alt)
        return run(m_btnCopyRate, [this] { btnCopyRateClick(); });
    // Must come after the test for Alt+Insert. This one ignores the modifiers, so in the other
    // order Alt+Insert would add a rate instead of copying one.
    if (key == Qt::Key_Insert)
        return run(m_btnNewRate, [this] { btnNewRateClick(); });
    if (key == Qt::Key_Delete)
        return run(m_btnDeleteRate, [this] { btnDeleteRateClick(); });
    if (key == Qt::Key_F2)
        return run(m_btnEditRate, [this] { btnEditRateClick(); });
    if (key == Qt::Key_A && ctrl) {
        m_grdRate->selectAll();
        return true;
    }
    if (key == Qt::Key_F5) {
        ShowRates();
        return true;
    }
    // Enter without Alt ends here as well and goes on to the template's own event filter.
    return false;
}

bool TdictCurrency::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == m_grdRate || watched == m_grdRate->view())) {
        auto* key = static_cast<QKeyEvent*>(event);
        bool taken = true; // a key whose command failed was taken all the same
        runCommand(this, [&] { taken = grdRateKeyDown(key->key(), key->modifiers()); });
        if (taken)
            return true;
    }
    return TdictTemplate::eventFilter(watched, event);
}

bool TdictCurrency::IsRateInForce(const QDateTime& Begin, const QDateTime& End, const QDate& Today)
{
    // Days are compared without their times, so a rate whose DateEnd is the 31st at midnight still
    // holds during the whole of the 31st.
    return Begin.isValid() && End.isValid() && Begin.date() <= Today && End.date() >= Today;
}

void TdictCurrency::drawRateCell(GridCellStyle& cell)
{
    // The general row colours go first; the navy bold of the rate in force is then laid over them.
    GetGridRowColor(*m_grdRate, cell, cell.background);
    // A negative source row means that no record stands behind the cell, so there are no dates to
    // read.
    if (cell.sourceRow < 0)
        return;
    const QVariant begin = m_grdRate->valueAt(cell.sourceRow, QStringLiteral("DateBegin"));
    const QVariant end = m_grdRate->valueAt(cell.sourceRow, QStringLiteral("DateEnd"));
    if (IsRateInForce(variantToDateTime(begin), variantToDateTime(end), QDate::currentDate())) {
        cell.textColor = QColor(0, 0, 128);
        cell.font.setBold(true);
    }
}

} // namespace vcrm

#include "moc_TdictCurrency.cpp"
