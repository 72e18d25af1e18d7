/*
 * Limits a date column to a span of whole days, given by two date edits or by a preset.
 * DatePresetRange works out a preset's two dates from a given day, and ApplyPreset writes them
 * into the edits. GetSQL and GetText read the edits alone, so typed and preset dates are treated
 * alike. Text that is no date counts as no limit, and UnreadableDateEdit finds the edit that holds
 * it.
 */
#include "reports/TDateFilterPage.h"

#include "platform/i18n/TranslateText.h"
#include "platform/util/DateTimeUtil.h"
#include "reports/TNullableDateEdit.h"

#include <QLabel>
#include <QListWidget>

#include <algorithm>

namespace vcrm {

namespace {

// The position in this table is the preset's index: the clicked row goes straight to
// DatePresetRange. A name and its case there have to be moved together.
const char* const kPresetNames[kDatePresetCount] = {
    "Past",         "Today",         "Future",          "Today and future", "Last week",    "Last month",
    "Last quarter", "Last year",     "Current week",    "Current month",    "Current quarter", "Current year",
    "Next week",    "Next month",    "Next quarter",    "Next year"};

constexpr int kPresetCellWidth = 119; // the English names' room
constexpr int kPresetListRight = 552;


QDate weekStart(const QDate& d)
{
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so a Wednesday (3) goes back two days and
    // a Monday stays where it is.
    return d.addDays(1 - d.dayOfWeek());
}

QDate quarterStart(int year, int quarter) // quarter 0..3
{
    // Quarter 2 gives month 7, the first of July.
    return QDate(year, quarter * 3 + 1, 1);
}

} // namespace

void DatePresetRange(int index, const QDate& today, QDate& from, QDate& to)
{
    // Both dates start out invalid, so a preset that sets one side leaves the other open, and an
    // index outside 0 to 15 gives two empty dates.
    from = to = QDate();
    const int y = today.year();
    // Counted from 0: March gives 2 / 3 = 0, April 3 / 3 = 1 and December 11 / 3 = 3.
    const int q = (today.month() - 1) / 3;
    // The month presets step from the first of a month and take one day off for the end, so month
    // lengths and leap years need no cases of their own. On 31 March the last month runs from 1
    // February to the day before 1 March.
    const QDate monthStart(y, today.month(), 1);
    switch (index) {
    case 0: to = today.addDays(-1); break;
    case 1: from = to = today; break;
    case 2: from = today.addDays(1); break;
    case 3: from = today; break;
    // On Wednesday the 15th this goes back to the 8th, whose week runs from Monday the 6th to
    // Sunday the 12th.
    case 4: from = weekStart(today.addDays(-7)); to = from.addDays(6); break;
    case 5: from = monthStart.addMonths(-1); to = monthStart.addDays(-1); break;
    case 6:
        // The first quarter has no predecessor in its own year: in February this gives 1 October
        // to 31 December of the year before.
        from = q == 0 ? QDate(y - 1, 10, 1) : quarterStart(y, q - 1);
        to = from.addMonths(3).addDays(-1);
        break;
    case 7: from = QDate(y - 1, 1, 1); to = QDate(y - 1, 12, 31); break;
    case 8: from = weekStart(today); to = from.addDays(6); break;
    case 9: from = monthStart; to = monthStart.addMonths(1).addDays(-1); break;
    case 10: from = quarterStart(y, q); to = from.addMonths(3).addDays(-1); break;
    case 11: from = QDate(y, 1, 1); to = QDate(y, 12, 31); break;
    case 12: from = weekStart(today.addDays(7)); to = from.addDays(6); break;
    case 13: from = monthStart.addMonths(1); to = from.addMonths(1).addDays(-1); break;
    case 14:
        // The fourth quarter is followed by January of the next year, which quarterStart(y, 4)
        // could not express, as it would ask for month 13.
        from = q == 3 ? QDate(y + 1, 1, 1) : quarterStart(y, q + 1);
        to = from.addMonths(3).addDays(-1);
        break;
    case 15: from = QDate(y + 1, 1, 1); to = QDate(y + 1, 12, 31); break;
    default: break;
    }
}

TDateFilterPage::TDateFilterPage(QWidget* owner)
    : TCustomFilterPage(owner)
{
    QWidget* body = Body();
    auto* fromLabel = new QLabel(TranslateText(QStringLiteral("Date from:")), body);
    fromLabel->setObjectName(QStringLiteral("lblFrom"));
    // right-aligned against the edit: translations are longer than the room
    // the label had at its fixed place
    fromLabel->setGeometry(20, 53, 152, 16);
    fromLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* toLabel = new QLabel(TranslateText(QStringLiteral("to:")), body);
    toLabel->setObjectName(QStringLiteral("lblTo"));
    toLabel->move(310, 53);
    m_from = new TNullableDateEdit(body);
    m_from->setObjectName(QStringLiteral("edtFrom"));
    m_from->setGeometry(178, 48, 127, 22);
    m_to = new TNullableDateEdit(body);
    m_to->setObjectName(QStringLiteral("edtTo"));
    m_to->setGeometry(330, 48, 127, 22);
    m_hint = new QLabel(TranslateText(QStringLiteral("msgTypeDateOrChooseFromList")), body);
    m_hint->setObjectName(QStringLiteral("lblHint"));
    m_hint->move(72, 89);
    m_presets = new QListWidget(body);
    m_presets->setObjectName(QStringLiteral("lbPresets"));
    m_presets->setGeometry(72, 108, 480, 81);
    m_presets->setFlow(QListView::TopToBottom);
    m_presets->setWrapping(true);
    m_presets->setGridSize(QSize(kPresetCellWidth, 18));
    m_presets->setUniformItemSizes(true);
    // four rows of four presets: no scroll bar may take a row's room
    m_presets->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_presets->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(m_from, &TNullableDateEdit::changed, this, [this] { edited(); });
    connect(m_to, &TNullableDateEdit::changed, this, [this] { edited(); });
    // A click is reported for the current row too, so the same preset can be applied again after
    // the dates were edited.
    connect(m_presets, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { ApplyPreset(m_presets->row(item)); });
}

void TDateFilterPage::edited()
{
    // Any text ticks the mark, even one that is no date yet. The tab is highlighted only once
    // IsSet finds a valid date.
    SetInUse(!m_from->isEmpty() || !m_to->isEmpty());
}

void TDateFilterPage::ApplyPreset(int index, const QDate& today)
{
    QDate from, to;
    DatePresetRange(index, today, from, to);
    m_from->setDate(from);
    m_to->setDate(to);
    // Comes after both edits are filled, so the highlight is worked out from the new dates.
    SetInUse(true);
}

bool TDateFilterPage::HasUnreadableDate() const
{
    return UnreadableDateEdit() != nullptr;
}

TNullableDateEdit* TDateFilterPage::UnreadableDateEdit() const
{
    for (TNullableDateEdit* edit : {m_from, m_to}) {
        if (!edit->isEmpty() && !edit->date().isValid())
            return edit;
    }
    return nullptr;
}

bool TDateFilterPage::IsSet() const
{
    return m_from->date().isValid() || m_to->date().isValid();
}

void TDateFilterPage::GetSQL(QString& Text, TFilterValues& values) const
{
    Text.clear();
    const QDate from = m_from->date();
    const QDate to = m_to->date();
    const QString& column = FieldSQLName;
    QStringList parts;
    // whole days: a record on the To day counts at any time of that day
    if (from.isValid())
        parts << u'(' + column + QStringLiteral(" >= ") + values.AddDate(from) + u')';
    // From the 3rd to the 5th gives two conditions, >= the 3rd and < the 6th. With To alone, its
    // value is the first one added and gets number 1.
    if (to.isValid())
        parts << u'(' + column + QStringLiteral(" < ") + values.AddDate(to.addDays(1)) + u')';
    if (!parts.isEmpty())
        Text = u'(' + parts.join(QStringLiteral(" and ")) + u')';
}

void TDateFilterPage::GetText(QString& Text) const
{
    Text.clear();
    const QDate from = m_from->date();
    const QDate to = m_to->date();
    // The date is shown as it stands in the edit, but only if it is valid.
    const QString fromText = from.isValid() ? m_from->text().trimmed() : QString();
    const QString toText = to.isValid() ? m_to->text().trimmed() : QString();
    const auto word = [](const char* w) -> QString { return u' ' + TranslateText(QString::fromLatin1(w)) + u' '; };
    // Equal dates have to be tested before the general case, or a single day would read as between
    // that day and itself.
    if (from.isValid() && to.isValid() && from == to)
        Text = FilterCaption + QStringLiteral(": ") + fromText;
    else if (from.isValid() && to.isValid())
        Text = FilterCaption + word("between") + fromText + word("and") + toText;
    else if (from.isValid())
        Text = FilterCaption + word("more or equal") + fromText;
    else if (to.isValid())
        Text = FilterCaption + word("less or equal") + toText;
    // An empty text has to stay empty, since it means that the page has no condition.
    if (!Text.isEmpty())
        Text = u'(' + Text + u')';
}

void TDateFilterPage::Init()
{
    SetInUse(false);
    m_from->setDate({});
    m_to->setDate({});
    // Cleared a second time because a change signal from the first edit runs edited(), which ticks
    // the mark while the other edit still holds text.
    SetInUse(false);
    // Init can run again on the same page, and without this the names would be listed twice.
    m_presets->clear();
    int widest = 0;
    for (const char* name : kPresetNames) {
        const QString text = TranslateText(QString::fromLatin1(name));
        m_presets->addItem(text);
        widest = std::max(widest, m_presets->fontMetrics().horizontalAdvance(text));
    }
    // four columns of four, each as wide as the longest name (the Russian
    // ones are longer than the English the list was first laid out for)
    const int cell = std::max(kPresetCellWidth, widest + 12);
    m_presets->setGridSize(QSize(cell, m_presets->gridSize().height()));
    // With a longest name of 120 pixels a cell is 132 and four take 528; leaving the frame aside,
    // the list then starts at 552 - 528 = 24. Once it is wider than 544, the left edge stays at 8
    // and the list reaches past 552.
    const int width = 4 * cell + 2 * m_presets->frameWidth();
    // a wider list grows to the left, so it ends where the English one did
    m_presets->setGeometry(std::max(8, kPresetListRight - width), m_presets->y(), width, m_presets->height());
}

} // namespace vcrm

#include "moc_TDateFilterPage.cpp"
