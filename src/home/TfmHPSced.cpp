/*
 * Shows the current user's tasks for today in a read-only, one-day time view with a choice of
 * scale. RefreshData reads the tasks and fills the view. A click on an item opens the task section
 * for it, and a change of scale is stored in the registry and then applied to the view. The combo
 * box index is the scale throughout: it is what gets stored, read back and passed to the view.
 */
#include "home/TfmHPSced.h"

#include "controls/TRBTimeView.h"
#include "controls/TRBTimeViewItem.h"
#include "controls/TWebPanel.h"
#include "core/CommandGuard.h"
#include "core/SectionOpeners.h"
#include "core/ServiceRoutines.h"
#include "core/StoredChoice.h"
#include "core/TimeViewRoutines.h"
#include "core/services/IMainWindow.h"
#include "home/HomePageQueries.h"
#include "home/HomePanelTools.h"
#include "platform/data/SqlQuery.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/DateTimeUtil.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vcrm {

namespace {

const QString kScaleKey = QStringLiteral("HomePage\\Sced");
const QString kScaleValue = QStringLiteral("Scale");

} // namespace

TfmHPSced::TfmHPSced(QWidget* Owner)
    : TfmHPTemplate(QStringLiteral("fmHPSced"), Owner)
    , m_qrSced(new SqlQuery(this))
    , m_twTask(new TRBTimeView(wpMain()))
    , m_cbScale(new QComboBox(wpMain()))
{
    m_qrSced->setObjectName(QStringLiteral("qrSced"));
    wpMain()->setCaption(u' ' + TranslateText(QStringLiteral("Todays schedule")));
    m_cbScale->setObjectName(QStringLiteral("cbScale"));
    // The order matters, as the index of a text is stored and handed to SetTimeViewScale: 3 stands
    // for "15 minutes". Reordering the texts would give stored choices another meaning.
    for (const char* text : {"5 minutes", "6 minutes", "10 minutes", "15 minutes", "30 minutes", "1 hour"})
        m_cbScale->addItem(TranslateText(QString::fromLatin1(text)));
    auto* row = new QHBoxLayout;
    row->setContentsMargins(4, 2, 4, 2);
    row->addWidget(new QLabel(TranslateText(QStringLiteral("Scale:")), wpMain()));
    row->addWidget(m_cbScale);
    row->addStretch();
    wpMain()->contentLayout()->addLayout(row);
    wpMain()->contentLayout()->addWidget(m_twTask, 1);

    TRBTimeView& v = *m_twTask;
    v.setObjectName(QStringLiteral("twTask"));
    v.setMinimumHeight(160);
    // read-only: nothing is dragged, typed or edited on a click
    v.setReadOnly(true);
    v.setOptions(TRBTVOptions(tvoItemsSelection) | tvoItemsAboveMark | tvoItemsBelowMark);
    v.setDragOptions(TRBTVDragOptions());
    v.setClickToEdit(false);
    v.setCreateOnType(false);
    v.setRulerWidth(45);
    v.setMinItemLength(15);
    v.setCustomDrawOptions(cdoItems);
    v.setItemSelectionColor(0xC05B3F);
    v.setWorkingHoursColor(0xF3F7F8);
    v.setColor(0xD9E5E9);
    v.setDaysCount(1);
    TRBTimeViewEvents& e = v.events();
    e.OnDrawItem = [](TRBTimeView& view, QPainter& canvas, TRBTimeViewItem& item, const QRect& rect) {
        DrawTimeViewItem(view, canvas, item, rect);
    };
    e.OnItemClick = [this](TRBTimeView&, TRBTimeViewItem& item) {
        // The values are copied out of the item because the queued call runs later, when a refresh
        // may have replaced the view's items and the reference would no longer hold.
        const qint64 id = item.data();
        const QDateTime start = daysToDateTime(item.startTime());
        const QDateTime end = daysToDateTime(item.endTime());
        // the section opens after the view has finished with the click
        QMetaObject::invokeMethod(
            this,
            [this, id, start, end] {
                runCommand(this, [&] {
                    if (IMainWindow* main = MainWindow()) {
                        TSectionRequest r;
                        r.id = int(id);
                        r.periodStart = start;
                        r.periodEnd = end;
                        main->OpenSection(QStringLiteral("bTask"), r);
                    }
                });
            },
            Qt::QueuedConnection);
    };

    // A stored index outside the list, such as -1 or 9 with six entries, gives the default scale.
    // The signal is connected only after the index is set, so showing the stored choice does not
    // write it back; this is also why the scale is applied to the view directly here.
    const int scale = ReadRegistryInteger(kScaleKey, kScaleValue, kDefaultScale);
    m_cbScale->setCurrentIndex(scale >= 0 && scale < m_cbScale->count() ? scale : kDefaultScale);
    m_shownScale = m_cbScale->currentIndex();
    SetTimeViewScale(v, m_cbScale->currentIndex());
    connect(m_cbScale, &QComboBox::currentIndexChanged, this, [this](int index) {
        runCommand(this, [&] { scaleChanged(index); });
    });
}

TfmHPSced::~TfmHPSced() = default;

// Index -1 means the box has no current entry, and nothing is stored for it. m_shownScale still
// holds the previous index while storing is tried: if a change from 3 to 5 fails, the box goes
// back to 3.
void TfmHPSced::scaleChanged(int index)
{
    if (index < 0)
        return;
    // a scale that could not be stored is shown as stored again
    StoreShownChoice(
        m_cbScale, [&] { WriteRegistryInteger(kScaleKey, kScaleValue, index); },
        [this] { m_cbScale->setCurrentIndex(m_shownScale); });
    m_shownScale = index;
    SetTimeViewScale(*m_twTask, index);
}

void TfmHPSced::RefreshData()
{
    QDateTime now = QDateTime::currentDateTime();
    // Cuts the time to whole seconds: 10:15:30.250 becomes 10:15:30.000. The date is taken from
    // the same value, so both belong to one day even around midnight.
    now = now.addMSecs(-now.time().msec());
    const QDate today = now.date();
    const TSQLBoundText s = HomePageQueries::Tasks(true, false, today, now, CurrentUserID, CurrentUserIsAdmin);
    HomePanelTools::Reopen(*m_qrSced, s.Text, s.Params);
    SetTimeViewScale(*m_twTask, m_cbScale->currentIndex());
    // The view is filled for the span from today's midnight to the next, matching the single day
    // set in the constructor.
    FillTimeView(*m_twTask, *m_qrSced, dateTimeToDays(QDateTime(today, QTime(0, 0))),
                 dateTimeToDays(QDateTime(today.addDays(1), QTime(0, 0))));
}

} // namespace vcrm

#include "moc_TfmHPSced.cpp"
