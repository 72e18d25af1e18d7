/*
 * Shows one contact's memorable dates as a list or a calendar and lets the user add, edit and
 * delete them. ShowRecord stores the contact and calls Fill, which reads the rows into a dataset
 * held by the data module and builds from them the day index behind the calendar's marks and the
 * caption. The grid, a click in the calendar and the commands work on that dataset's current row,
 * so moving it for one moves it for the others. After a confirmed change the commands return to
 * Fill, since the marks are not updated row by row. The buttons' enabled state is also the first
 * check of the commands and shortcuts.
 */
#include "customers/TfmContactDates.h"

#include "controls/ControlTypes.h"
#include "controls/TRBCalendar.h"
#include "controls/TWebStyleButton.h"
#include "controls/TWebStyleLabel.h"
#include "controls/TWebTabSheet.h"
#include "core/CommandGuard.h"
#include "core/MessageDlg.h"
#include "core/ServiceRoutines.h"
#include "core/TdmAdmin.h"
#include "core/TdmMain.h"
#include "customers/TfrmContactDateEdit.h"
#include "forms/EditFormRoutines.h"
#include "framework/templates/DetailPageRegistry.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridTypes.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Colors.h"
#include "platform/util/DateTimeUtil.h"
#include "framework/templates/SectionTemplateTools.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace vcrm {

namespace {

constexpr int kContactsSection = 2;
// a month of the calendar takes about this many pixels each way
constexpr int kMonthSpace = 135;
constexpr WinColor kWhite = 0xFFFFFF;
constexpr WinColor kGreyBlue = 0xAB9982;
constexpr WinColor kPurple = 0x800080;
constexpr WinColor kPaleSelection = 0xFFD7D7;
// WinColor keeps blue in the high byte and red in the low one, so 0x800000 is navy, not maroon;
// colorFromWin turns it into a QColor.
constexpr WinColor kNavy = 0x800000;
constexpr WinColor kEvenRow = 0xF2F2F2;

QString tx(const char* text)
{
    return TranslateText(QString::fromLatin1(text));
}

TWebStyleButton* commandButton(QWidget* parent, const char* name, const char* caption)
{
    auto* button = new TWebStyleButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setCaption(tx(caption));
    button->setAlignment(ControlTypes::taCenter);
    button->setFixedSize(75, 21);
    return button;
}

// A null date gives an invalid QDate, so callers that need a real day test isValid() first.
QDate rowDate(const DataSet& data)
{
    const Field& date = data.fieldByName(QStringLiteral("ContactDate"));
    return date.isNull() ? QDate() : date.asDateTime().date();
}

} // namespace

TfmContactDates::TfmContactDates(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("fmContactDates"));
    // The child pointers have no initial values in the class, so nothing may use them before this
    // call has run.
    buildControls();
}

TfmContactDates::~TfmContactDates() = default;

TfrmContactDateEdit* TfmContactDates::EditForm() const
{
    return m_editForm;
}

// The dataset belongs to the data module and not to the page: it outlives the page, and its filter
// by contact is whatever Fill last set.
ClientDataSet& TfmContactDates::Dates() const
{
    return *dmMain->Chain(QStringLiteral("ContactDateByPerson")).cd;
}

void TfmContactDates::buildControls()
{
    auto* buttons = new QHBoxLayout;
    m_btnNew = commandButton(this, "btnNewPersonDate", "Add...");
    m_btnEdit = commandButton(this, "btnEditPersonDate", "Edit...");
    m_btnDelete = commandButton(this, "btnDeletePersonDate", "Delete...");
    m_lblShowDateAs = new TWebStyleLabel(this);
    m_lblShowDateAs->setObjectName(QStringLiteral("lblShowDateAs"));
    // The caption names the view a click leads to, not the one now shown; ToggleView keeps to
    // this.
    m_lblShowDateAs->setCaption(tx("ShowAsCalendar"));
    // wide enough for either caption
    m_lblShowDateAs->setMinimumWidth(
        std::max(fontMetrics().horizontalAdvance(tx("ShowAsCalendar")), fontMetrics().horizontalAdvance(tx("ShowAsList")))
        + 16);
    buttons->addWidget(m_btnNew);
    buttons->addWidget(m_btnEdit);
    buttons->addWidget(m_btnDelete);
    buttons->addStretch();
    buttons->addWidget(m_lblShowDateAs);
    connect(m_btnNew, &QPushButton::clicked, this, [this] { runCommand(this, [this] { AddDate(); }); });
    connect(m_btnEdit, &QPushButton::clicked, this, [this] { runCommand(this, [this] { EditDate(); }); });
    connect(m_btnDelete, &QPushButton::clicked, this, [this] { runCommand(this, [this] { DeleteDates(); }); });
    connect(m_lblShowDateAs, &QPushButton::clicked, this, [this] { runCommand(this, [this] { ToggleView(); }); });

    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("grdPersonDate"));
    m_grid->setKeyField(QStringLiteral("ID"));
    const struct
    {
        const char* field;
        const char* caption;
    } columns[] = {{"ID", "ID"}, {"ContactDate", "Date"}, {"ContactDateTypeName", "Event"}, {"Description", "Description"}};
    for (const auto& c : columns) {
        GridColumn column;
        column.fieldName = QString::fromLatin1(c.field);
        column.caption = tx(c.caption);
        // The ID column is added but hidden: it is the grid's key field, and Fill uses the same
        // field to find the current row again.
        column.visible = column.fieldName != QLatin1String("ID");
        m_grid->addColumn(column);
    }
    // dates as the user writes them, whatever type the engine gives the column;
    // even rows pale grey, as in the section's other lists
    const int dateColumn = m_grid->columnOfField(QStringLiteral("ContactDate"));
    m_grid->setCellStyleHook([this, dateColumn](GridCellStyle& style) {
        if (style.rowKind != GridRowKind::Data || style.sourceRow < 0)
            return;
        if (style.column == dateColumn) {
            // A value that yields no valid date keeps the text the grid gave it.
            const QDateTime date = variantToDateTime(m_grid->valueAt(style.sourceRow, QStringLiteral("ContactDate")));
            if (date.isValid())
                style.text = formatShortDate(date.date());
        }
        // The stripe goes by sourceRow, so rows 0, 2, 4 are grey; a selected row is skipped to
        // keep its selection colour.
        if (!style.selected && style.sourceRow % 2 == 0)
            style.background = colorFromWin(kEvenRow);
    });
    m_grid->setGroupPanelVisible(false);
    m_grid->setMultiSelect(true);
    m_grid->setDataSet(&Dates());
    // The shortcuts are caught at the grid's inner view, which is what eventFilter compares the
    // watched object with.
    m_grid->view()->installEventFilter(this);
    connect(m_grid, &CustomGrid::focusedRowChanged, this, [this] { runCommand(this, [this] { ShowDateCaption(); }); });
    connect(m_grid, &CustomGrid::rowDoubleClicked, this, [this] {
        // A double click skips the button, so it has to ask for the button's state itself.
        if (m_btnEdit->isEnabled())
            runCommand(this, [this] { EditDate(); });
    });

    m_calendarPanel = new QWidget(this);
    m_calendarPanel->setObjectName(QStringLiteral("pnlPersonDate"));
    // the calendar keeps the size of its months; in a short detail area it
    // scrolls rather than running under the caption of the day below it
    auto* calendarScroll = new QScrollArea(m_calendarPanel);
    calendarScroll->setObjectName(QStringLiteral("sbPersonDate"));
    calendarScroll->setFrameShape(QFrame::NoFrame);
    calendarScroll->setWidgetResizable(false);
    // Made without a parent; the scroll area takes ownership when setWidget is called below.
    m_calendar = new TRBCalendar;
    m_calendar->setObjectName(QStringLiteral("clPersonDate"));
    m_calendar->setFirstWeekDay(RBCalendarTypes::fwdMonday);
    m_calendar->setSelectionKind(RBCalendarTypes::skSingleDay);
    m_calendar->setMultiSelect(false);
    // Hands the painting of day cells to the callback set below; the marks are drawn there.
    m_calendar->setCustomCellsDraw(true);
    m_calendar->setDayWidth(19);
    m_calendar->setDayHeight(14);
    m_calendar->setFlatBorder(true);
    m_calendar->setColor(kWhite);
    m_calendar->setOnCellDraw([this](QObject*, const QDate& day, bool selected, bool, bool inMonth, QPainter& canvas,
                                     const QRect& rect) {
        // Days of the neighbouring months shown at a month's edges are not drawn, so a marked day
        // appears only within its own month.
        if (inMonth)
            drawCell(day, selected, canvas, rect);
    });
    // A change of selection only rewrites the label; moving the list's current row is left to a
    // click.
    m_calendar->setOnSelectionChange([this](QObject*) { selectionChanged(); });
    m_calendar->setOnClick([this](QObject*) { runCommand(this, [this] { LocateSelectedDate(); }); });
    m_lblSelectedDate = new QLabel(m_calendarPanel);
    m_lblSelectedDate->setObjectName(QStringLiteral("lblSelectedDate"));
    auto* calendarLayout = new QVBoxLayout(m_calendarPanel);
    calendarLayout->setContentsMargins(0, 0, 0, 0);
    calendarScroll->setWidget(m_calendar);
    calendarLayout->addWidget(calendarScroll, 1);
    calendarLayout->addWidget(m_lblSelectedDate);

    // the list first, as the switch's caption says
    m_views = new QStackedWidget(this);
    m_views->addWidget(m_grid);
    m_views->addWidget(m_calendarPanel);
    m_views->setCurrentWidget(m_grid);

    m_lblEventCaption = new QLabel(this);
    m_lblEventCaption->setObjectName(QStringLiteral("lblEventCaption"));
    m_lblEventCaption->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(buttons);
    layout->addWidget(m_views, 1);
    layout->addWidget(m_lblEventCaption);
}

// ---- the record ----

void TfmContactDates::ShowRecord(bool Editable, qint64 Id)
{
    // Without a stored contact (Id of 0 or less) the page is never editable, whatever the caller
    // passes.
    m_editable = Editable && Id > 0;
    m_contactId = Id;
    Fill();
}

// Reads in a fixed order: drop a pending edit, close, set the contact, open, collect the rows,
// build the index. The closing steps in `finish` run after success and failure alike, so that the
// buttons, marks and captions match what was really read.
void TfmContactDates::Fill()
{
    QDate selected;
    if (!m_calendar->GetSelectedDate(selected))
        m_calendar->GoToToday();
    ClientDataSet& dates = Dates();
    // Remembered before the dataset is closed, as the reading loop below moves through all rows
    // and would lose the user's place.
    const QVariant current = dates.isActive() && !dates.isEmpty() ? dates.fieldByName(QStringLiteral("ID")).value()
                                                                   : QVariant();
    // The order matters. The old row is made current first, then LocateSelectedDate may move to
    // the row of the calendar's selected day, which therefore wins; the buttons and the caption
    // come last because they describe the row finally current.
    const auto finish = [&] {
        if (current.isValid() && dates.isActive())
            dates.locate(QStringLiteral("ID"), current);
        selectionChanged();
        m_calendar->update();
        LocateSelectedDate();
        UpdateButtons();
        ShowDateCaption();
    };
    try {
        // A record left in edit or insert state is given up here, so that it is not carried into
        // the reading of another contact.
        if (dates.isEditing())
            dates.cancel();
        dates.close();
        dmMain->Chain(QStringLiteral("ContactDateByPerson")).qr->paramByName(QStringLiteral("Contact_id"))
            .setAsInteger(m_contactId);
        // The contact's number must be set before this, since the query runs with the value the
        // parameter has on opening.
        dates.open();
        std::vector<TContactDateRow> rows;
        rows.reserve(size_t(dates.recordCount()));
        for (dates.first(); !dates.eof(); dates.next())
            rows.push_back({rowDate(dates), dates.fieldByName(QStringLiteral("ContactDateTypeName")).asString(),
                            dates.fieldByName(QStringLiteral("Description")).asString()});
        dates.first();
        m_index.Build(rows);
    } catch (...) {
        // Without this a failed reading would leave the previous contact's days marked under the
        // new contact. The error goes on to the caller once the page has been brought up to date.
        m_index.Clear();
        finish();
        throw;
    }
    finish();
}

// Edit needs only a row, because EditDate can open the form read-only; Add needs an editable
// contact, and Delete needs both. With three rows on a contact the user may not change, only Edit
// is enabled. While a record is being edited the state is not Browse and all three are off.
void TfmContactDates::UpdateButtons()
{
    const ClientDataSet& dates = Dates();
    const bool browsing = dates.isActive() && dates.state() == DataSet::State::Browse;
    const bool hasRows = browsing && !dates.isEmpty();
    m_btnNew->setEnabled(m_editable && browsing);
    m_btnEdit->setEnabled(hasRows);
    m_btnDelete->setEnabled(m_btnNew->isEnabled() && hasRows);
}

void TfmContactDates::ShowDateCaption()
{
    const ClientDataSet& dates = Dates();
    if (!dates.isActive() || dates.isEmpty()) {
        m_lblEventCaption->clear();
        return;
    }
    // The index is asked by the day of the current row, so the caption covers the contact's other
    // dates on that day too.
    m_lblEventCaption->setText(m_index.Caption(rowDate(dates)));
}

void TfmContactDates::LocateSelectedDate()
{
    ClientDataSet& dates = Dates();
    QDate selected;
    // Outside browse state the search is skipped, as it would leave the record being edited.
    if (!m_calendar->GetSelectedDate(selected) || !dates.isActive() || dates.state() != DataSet::State::Browse
        || dates.isEmpty())
        return;
    // only the very date moves the list: the same day of another year does not
    const int previous = dates.recNo();
    // Record numbers start at 1. The search moves the dataset itself, so on a match the cursor is
    // simply left there; with several rows on the same date the first one wins.
    for (int row = 1; row <= dates.recordCount(); ++row) {
        dates.setRecNo(row);
        if (rowDate(dates) == selected) {
            ShowDateCaption();
            return;
        }
    }
    // No row has this date: the row that was current before the search is restored.
    dates.setRecNo(previous);
}

// ---- the calendar ----

void TfmContactDates::selectionChanged()
{
    QDate selected;
    // With no day selected the label is emptied, so it does not keep the day shown before.
    m_lblSelectedDate->setText(m_calendar->GetSelectedDate(selected) ? formatShortDate(selected) : QString());
}

void TfmContactDates::drawCell(const QDate& Day, bool Selected, QPainter& Canvas, const QRect& Rect)
{
    WinColor background = m_calendar->color();
    // The selection colour depends on the calendar's own: on the white set in buildControls a
    // selected day is pale, and purple is used only on a grey-blue calendar.
    if (Selected)
        background = m_calendar->color() == kGreyBlue ? kPurple : kPaleSelection;
    QColor text = Canvas.pen().color();
    QFont font = Canvas.font();
    // Tested after the selection, so the mark wins: a day both marked and selected is painted navy
    // with bold white digits, like any other marked day.
    if (m_index.IsMarked(Day)) {
        background = kNavy;
        text = Qt::white;
        font.setBold(true);
    }
    Canvas.fillRect(Rect, colorFromWin(background));
    Canvas.setPen(text);
    Canvas.setFont(font);
    Canvas.drawText(Rect, Qt::AlignCenter, QString::number(Day.day()));
}

void TfmContactDates::layoutMonths()
{
    // as many whole months as the panel holds
    const int width = m_calendar->monthWidth() > 0 ? m_calendar->monthWidth() : kMonthSpace;
    const int height = m_calendar->monthHeight() > 0 ? m_calendar->monthHeight() : kMonthSpace;
    // Whole-number division drops a partly fitting month: a panel 400 wide with months of 135 gets
    // 2. A panel narrower than one month would give 0, so at least one is kept and the scroll area
    // does the rest.
    m_calendar->setMonthsInWidth(std::max(1, m_calendarPanel->width() / width));
    // The label of the selected day shares the panel, so its height is taken off before the
    // division.
    m_calendar->setMonthsInHeight(std::max(1, (m_calendarPanel->height() - m_lblSelectedDate->height()) / height));
}

void TfmContactDates::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutMonths();
}

void TfmContactDates::ToggleView()
{
    if (!CalendarShown()) {
        m_views->setCurrentWidget(m_calendarPanel);
        m_lblShowDateAs->setCaption(tx("ShowAsList"));
        // The panel may have been resized while it was hidden, so the months are counted again
        // when it comes up.
        layoutMonths();
    } else {
        m_views->setCurrentWidget(m_grid);
        m_lblShowDateAs->setCaption(tx("ShowAsCalendar"));
    }
}

bool TfmContactDates::CalendarShown() const
{
    return m_views->currentWidget() == m_calendarPanel;
}

// ---- commands ----

bool TfmContactDates::mayWrite() const
{
    if (m_contactId <= 0)
        return false;
    if (CurrentUserIsAdmin)
        return true;
    // Without the admin module the answer is no; otherwise the user's right on this very contact
    // has to be above reading.
    return dmAdmin && dmAdmin->GetRights(QStringLiteral("cm_admContactRight"), m_contactId, CurrentUserID) > kRightRead;
}

TfrmContactDateEdit& TfmContactDates::editForm()
{
    // The form is made once and kept. The QPointer turns null if the form is destroyed, and then
    // the next command makes a new one.
    if (!m_editForm)
        m_editForm = new TfrmContactDateEdit(Dates(), this);
    return *m_editForm;
}

void TfmContactDates::afterChange()
{
    // Only Fill rebuilds the index, so a new or altered date is not marked in the calendar before
    // this.
    Fill();
    ShowDateCaption();
}

void TfmContactDates::AddDate()
{
    // An enabled button also means the dataset is open and in browse state, which append below
    // relies on.
    if (!m_btnNew->isEnabled())
        return;
    if (!mayWrite()) {
        ShowMessageDlg(tx("msgNotEnoughRightsToChangeContact"), mtWarning, MsgButtons::OK, 0);
        return;
    }
    ClientDataSet& dates = Dates();
    dates.append();
    // The form is not given the contact, so the link is set on the new record before the form
    // opens.
    dates.fieldByName(QStringLiteral("Contact_id")).setAsInteger(m_contactId);
    if (EditWithEditForm(&editForm(), tx("Add date"), m_grid, [this] { UpdateButtons(); }, false))
        afterChange();
}

void TfmContactDates::EditDate()
{
    ClientDataSet& dates = Dates();
    if (!m_btnEdit->isEnabled() || !dates.isActive() || dates.isEmpty())
        return;
    // Taken before the form opens, because reading the list again can leave another row current.
    const QDate date = rowDate(dates);
    // Missing rights do not stop the command; they open the form read-only. The rights are asked
    // only when the page itself is editable.
    const bool readOnly = !m_editable || !mayWrite();
    if (EditWithEditForm(&editForm(), tx("Edit date"), m_grid, [this] { UpdateButtons(); }, readOnly))
        afterChange();
    // Done even when the form was cancelled, so the calendar shows the day of the row that was
    // opened. A row without a date leaves the selection as it was.
    if (date.isValid())
        m_calendar->SelectDates(date, date);
    LocateSelectedDate();
}

void TfmContactDates::DeleteDates()
{
    if (!m_btnDelete->isEnabled())
        return;
    // asked again here: the page's flag dates from the last change of contact
    if (!mayWrite()) {
        ShowMessageDlg(tx("msgNotEnoughRightsToChangeContact"), mtWarning, MsgButtons::OK, 0);
        return;
    }
    // each row goes through the list's writer: the change log keeps it
    if (DeleteGridRecords(m_grid, tx("msgDoYouWantToDelThisDate"))) {
        // The selection may still hold rows that are now gone, so it is dropped before the list is
        // read again.
        m_grid->clearSelection();
        Fill();
    }
    UpdateButtons();
}

bool TfmContactDates::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid->view() && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keys of the numeric pad carry a modifier of their own; without removing it, Ctrl+Enter,
        // Insert and Delete from the pad would fail the exact comparisons below.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        const auto run = [this](TWebStyleButton* button, void (TfmContactDates::*command)()) {
            if (button->isEnabled())
                runCommand(this, [this, command] { (this->*command)(); });
            // The key counts as handled even when the button is disabled, so the grid never acts
            // on it by itself.
            return true;
        };
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::ControlModifier)
            return run(m_btnEdit, &TfmContactDates::EditDate);
        // The modifiers must match exactly: Shift+Insert, for one, goes on to the grid.
        if (key->key() == Qt::Key_Insert && mods == Qt::NoModifier)
            return run(m_btnNew, &TfmContactDates::AddDate);
        if (key->key() == Qt::Key_Delete && mods == Qt::NoModifier)
            return run(m_btnDelete, &TfmContactDates::DeleteDates);
        if (key->key() == Qt::Key_A && mods == Qt::ControlModifier) {
            m_grid->selectAll();
            return true;
        }
        if (key->key() == Qt::Key_F5 && mods == Qt::NoModifier) {
            runCommand(this, [this] { RefreshPageList(*m_grid, [this] { Fill(); }); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void RegisterContactDatesPage()
{
    TDetailPageFactory page;
    page.SectionId = kContactsSection;
    page.Key = QStringLiteral("tsPersonDate");
    page.Caption = QStringLiteral("dDateEvent");
    // after tasks, projects and groups
    page.Order = 40;
    page.Create = [](TWebTabSheet& sheet) -> IDetailPage* {
        // The tab sheet is the Qt parent and so deletes the page; the returned pointer gives no
        // ownership.
        return new TfmContactDates(&sheet);
    };
    RegisterDetailPage(std::move(page));
}

} // namespace vcrm

#include "moc_TfmContactDates.cpp"
