/*
 * Edits a campaign's card and keeps its response figures consistent with its coverage. The
 * constructor builds the boxes and binds most of them to the campaign row; the calculation check
 * boxes and the read-only totals have no binding and are filled by FormShow. An edited figure goes
 * through figureEdited, which notes whether count or percentage leads and has
 * RecalcResponseFigures derive the other from the row, with m_recalculating stopping the derived
 * writes from starting another round. FormShow also filters the shared contact list, and FormClose
 * must undo that. OK passes only when the dates are in order.
 */
#include "marketing/TfrmMarketingEdit.h"

#include "controls/TWebStyleButton.h"
#include "core/MessageDlg.h"
#include "core/TdmMain.h"
#include "framework/addinfo/TfmAddInfoInner.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "marketing/TdmMarketing.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/bindings/DateTimeEditBinding.h"
#include "platform/data/bindings/DoubleSpinBoxBinding.h"
#include "platform/data/bindings/LineEditBinding.h"
#include "platform/data/bindings/LookupComboBoxBinding.h"
#include "platform/data/bindings/PlainTextEditBinding.h"
#include "platform/data/bindings/SpinBoxBinding.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/DateTimeUtil.h"
#include "platform/widgets/RefillingComboBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace vcrm {

namespace {

constexpr int kContactDictionary = 14;
constexpr int kEventStateDictionary = 50;
constexpr int kEventTypeDictionary = 51;
constexpr int kMarketingInfoSection = 7;

// Sets the object name and hands the widget back with its own type, so that creating and naming
// fit in one expression.
template <typename T>
T* named(T* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// An empty figure counts as 0, so the calculations and the totals need no null test of their own.
double numberOf(const DataSet& d, const char* name)
{
    const Field& f = d.fieldByName(QString::fromLatin1(name));
    return f.isNull() ? 0.0 : f.asFloat();
}

// Wraps an editor and a text such as "%" in one row widget. The editor must already have a parent,
// since the row is created inside that parent before the editor moves into it. Callers put the
// returned row in their layout, not the editor.
QWidget* withSuffix(QWidget* editor, const QString& suffix)
{
    auto* row = new QWidget(editor->parentWidget());
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    editor->setParent(row);
    line->addWidget(editor, 1);
    line->addWidget(new QLabel(suffix, row));
    return row;
}

} // namespace

TfrmMarketingEdit::TfrmMarketingEdit(QWidget* parent)
    : TfrmEditTemplate(parent)
{
    setObjectName(QStringLiteral("frmMarketingEdit"));
    // Without the data module the form is still built, only with no data set behind its boxes; the
    // handlers therefore test the row before using it.
    if (dmMarketing)
        dsMainEdit()->setDataSet(&dmMarketing->cdMarketingEvent());
    QWidget* panel = pnlControls();
    auto* outer = new QVBoxLayout(panel);
    auto* columns = new QHBoxLayout;
    auto* left = new QFormLayout;
    auto* right = new QFormLayout;
    columns->addLayout(left, 1);
    columns->addSpacing(12);
    columns->addLayout(right, 1);
    outer->addLayout(columns);
    DataSource* source = dsMainEdit();
    const auto label = [](const char* key) { return TranslateText(QString::fromLatin1(key)); };
    const auto line = [&](const char* name, const QString& field, int size = 0) {
        auto* e = named(new QLineEdit(panel), name);
        // A size of 0 means that no limit is set here.
        if (size > 0)
            SetBoxMaxLength(e, size);
        new LineEditBinding(e, source, field);
        return e;
    };
    // a date box with its Today button beside it
    const auto date = [&](const char* name, const QString& field) {
        auto* row = new QWidget(panel);
        auto* e = named(new QDateTimeEdit(row), name);
        e->setCalendarPopup(true);
        e->setDisplayFormat(shortDateFormat());
        new DateTimeEditBinding(e, source, field);
        // The joined name is a temporary that lives until the end of this statement. That is long
        // enough, because named copies the characters into a QString.
        auto* today = named(new TWebStyleButton(row), QByteArray(QByteArray(name) + "Today").constData());
        today->setCaption(TranslateText(QStringLiteral("Today")));
        connect(today, &QAbstractButton::clicked, e, [e] { e->setDate(QDate::currentDate()); });
        auto* l = new QHBoxLayout(row);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(e, 1);
        l->addWidget(today);
        // Only the editor is returned; its parent is the row that also holds the Today button,
        // which is why the form layout is given parentWidget().
        return e;
    };
    // Serves amounts with two decimals and percentages with four. Four matches the rounding in
    // RecalcResponseFigures, so the box can show a derived percentage in full.
    const auto money = [&](const char* name, const QString& field, int decimals = 2) {
        auto* e = named(new QDoubleSpinBox(panel), name);
        e->setDecimals(decimals);
        // A QDoubleSpinBox stops at 99.99 unless told otherwise, which would cut off amounts and
        // percentages above 100. Negative values are not accepted.
        e->setRange(0, 1e12);
        new DoubleSpinBoxBinding(e, source, field);
        return e;
    };
    const auto count = [&](const char* name, const QString& field) {
        auto* e = named(new QSpinBox(panel), name);
        // The default upper limit of a QSpinBox is 99, too low for an audience; this one still
        // fits easily in an int.
        e->setRange(0, 100000000);
        new SpinBoxBinding(e, source, field);
        return e;
    };
    // Binds the box to an id field and shows the Name of the matching list entry. The button is
    // handed out through the pointer because its click is connected further down, once the data to
    // pass is known. As with the dates, the box's parent is the row to lay out.
    const auto lookup = [&](const char* name, const QString& field, DataSet* list, TWebStyleButton** button,
                            const char* buttonName) {
        auto* row = new QWidget(panel);
        auto* box = named(new RefillingComboBox(row), name);
        new LookupComboBoxBinding(box, source, field, list, QStringLiteral("id"), QStringLiteral("Name"));
        *button = named(new TWebStyleButton(row), buttonName);
        (*button)->setCaption(QStringLiteral("..."));
        (*button)->setFixedWidth(24);
        auto* l = new QHBoxLayout(row);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(box, 1);
        l->addWidget(*button);
        return box;
    };
    // These boxes get no binding: showComputed formats their text from the row.
    const auto readOnly = [&](const char* name) {
        auto* e = named(new QLineEdit(panel), name);
        e->setReadOnly(true);
        return e;
    };

    edtName = line("edtName", QStringLiteral("Name"), 100);
    left->addRow(label("eMarketingName:"), edtName);
    edtCode = line("edtCode", QStringLiteral("Code"));
    left->addRow(label("eCode:"), edtCode);
    edtStartDate = date("edtStartDate", QStringLiteral("DateBegin"));
    left->addRow(label("eStartDate:"), edtStartDate->parentWidget());
    edtCloseByDate = date("edtCloseByDate", QStringLiteral("DateEnd"));
    left->addRow(label("eCloseByDate:"), edtCloseByDate->parentWidget());
    edtStartPrepare = date("edtStartPrepare", QStringLiteral("StartPrepare"));
    left->addRow(label("ePreparationDate:"), edtStartPrepare->parentWidget());
    edtResponsibility = lookup("edtResponsibility", QStringLiteral("Responsible_id"),
                               dmMain ? &dmMain->cdContactLookup() : nullptr, &m_btnResponsible, "btnResponsibility");
    left->addRow(label("eResponsible:"), edtResponsibility->parentWidget());
    edtEventState = lookup("edtEventState", QStringLiteral("EventState_id"),
                           dmMarketing ? &dmMarketing->cdEventState() : nullptr, &m_btnState, "WebStyleButton1");
    left->addRow(label("eEventState:"), edtEventState->parentWidget());
    auto* targetSegment = named(new QPlainTextEdit(panel), "edtTargetSegment");
    targetSegment->setTabChangesFocus(true);
    targetSegment->setMaximumHeight(48);
    new PlainTextEditBinding(targetSegment, source, QStringLiteral("TargetSegment"));
    left->addRow(label("eTargetAuditory:"), targetSegment);
    auto* target = named(new QPlainTextEdit(panel), "edtTarget");
    target->setTabChangesFocus(true);
    target->setMaximumHeight(48);
    new PlainTextEditBinding(target, source, QStringLiteral("Target"));
    left->addRow(label("eTarget:"), target);

    edtPlanningAmount = money("edtPlanningAmount", QStringLiteral("PlanningAmount"));
    right->addRow(label("ePlanBudget:"), edtPlanningAmount);
    edtRealAmount = money("edtRealAmount", QStringLiteral("RealAmount"));
    right->addRow(label("eFactBudget:"), edtRealAmount);
    edtPlanningCoverage = count("edtPlanningCoverage", QStringLiteral("PlanningCoverage"));
    right->addRow(label("eInflObjCount:"), edtPlanningCoverage);
    chCalcCoverage = named(new QCheckBox(label("eCalcObjectsCountInEvent"), panel), "chCalcCoverage");
    right->addRow(QString(), chCalcCoverage);
    edtExpRespCount = count("edtExpRespCount", QStringLiteral("ExpRespCount"));
    edtExpRespPercent = money("edtExpRespPercent", QStringLiteral("ExpRespPercent"), 4);
    {
        auto* row = new QWidget(panel);
        auto* l = new QHBoxLayout(row);
        l->setContentsMargins(0, 0, 0, 0);
        // The box was created on the panel and moves into the row it shares with its percentage,
        // so that both stand under one label.
        edtExpRespCount->setParent(row);
        l->addWidget(edtExpRespCount, 1);
        l->addWidget(withSuffix(edtExpRespPercent, QStringLiteral("%")), 1);
        right->addRow(label("eNeedResponce:"), row);
    }
    edtRealRespCount = count("edtRealRespCount", QStringLiteral("RealRespCount"));
    edtRealRespPercent = money("edtRealRespPercent", QStringLiteral("RealRespPercent"), 4);
    {
        auto* row = new QWidget(panel);
        auto* l = new QHBoxLayout(row);
        l->setContentsMargins(0, 0, 0, 0);
        edtRealRespCount->setParent(row);
        l->addWidget(edtRealRespCount, 1);
        l->addWidget(withSuffix(edtRealRespPercent, QStringLiteral("%")), 1);
        right->addRow(label("eFactResponce:"), row);
    }
    chCalcResp = named(new QCheckBox(label("eCalcFactResponce"), panel), "chCalcResp");
    right->addRow(QString(), chCalcResp);
    edtExpSaleAmount = money("edtExpSaleAmount", QStringLiteral("ExpSaleAmount"));
    right->addRow(label("eNeedSales:"), edtExpSaleAmount);
    edtAmount = readOnly("edtAmount");
    right->addRow(label("eFactSales:"), edtAmount);
    edtExpROI = readOnly("edtExpROI");
    right->addRow(label("eNeedROI:"), withSuffix(edtExpROI, QStringLiteral("%")));
    edtRealROI = readOnly("edtRealROI");
    right->addRow(label("eFactROI:"), withSuffix(edtRealROI, QStringLiteral("%")));

    // the campaign type and its additional fields below the card's own
    m_typeFrame = new TfmAddInfoInner(panel);
    // The frame works on the same data source as the card, so the type's id and name are fields of
    // the campaign row. It is only configured here; FormShow supplies the list of types and then
    // calls Bind.
    m_typeFrame->setObjectName(QStringLiteral("TypeFrame"));
    m_typeFrame->SectionCode = kMarketingInfoSection;
    m_typeFrame->InfoTable = QStringLiteral("cm_MarketingEventInfo");
    m_typeFrame->SubjTypeLinkTable = QStringLiteral("cm_AddInfoEventType");
    m_typeFrame->RecordSource = dsMainEdit();
    m_typeFrame->SubjTypeField = QStringLiteral("EventType_id");
    m_typeFrame->SubjTypeNameField = QStringLiteral("EventTypeName");
    m_typeFrame->SubjTypeDictionary = kEventTypeDictionary;
    m_typeFrame->setMinimumHeight(110);
    outer->addWidget(m_typeFrame, 1);
    // its rows lined up with the card's left column
    m_typeFrame->AlignWithColumn(TfmAddInfoInner::FormLabelColumn(*left), left->horizontalSpacing(),
                                 m_btnResponsible->maximumWidth(), left->labelAlignment());
    setTypeFrame(m_typeFrame);

    // The row stores the responsible person's name beside the id, and the binding covers only the
    // id field. The state box below needs the same copy.
    connect(edtResponsibility, &QComboBox::activated, this, [this] {
        if (DataSet* d = row(); d && d->isEditing())
            d->fieldByName(QStringLiteral("ResponsibleName")).setAsString(edtResponsibility->currentText());
    });
    connect(edtEventState, &QComboBox::activated, this, [this] {
        if (DataSet* d = row(); d && d->isEditing())
            d->fieldByName(QStringLiteral("EventStateName")).setAsString(edtEventState->currentText());
    });
    // The row is looked up at the moment of the click, and the id it holds then is passed along
    // with the names of the two fields.
    connect(m_btnResponsible, &QAbstractButton::clicked, this, [this] {
        if (DataSet* d = row())
            ShowDictionary(kContactDictionary, d, QStringLiteral("Responsible_id"), QStringLiteral("ResponsibleName"),
                           true, false, false, d->fieldByName(QStringLiteral("Responsible_id")).asInteger());
    });
    connect(m_btnState, &QAbstractButton::clicked, this, [this] {
        if (DataSet* d = row())
            ShowDictionary(kEventStateDictionary, d, QStringLiteral("EventState_id"),
                           QStringLiteral("EventStateName"), true, false, false,
                           d->fieldByName(QStringLiteral("EventState_id")).asInteger());
    });
    // whichever of count and percentage the user changed last drives the other
    connect(edtPlanningCoverage, &QSpinBox::valueChanged, this, [this] {
        // A new coverage does not change which figure leads, so each pair is handed its present
        // flag. Changes that arise while figures are being written are skipped.
        if (!m_recalculating)
            figureEdited(true, ExpCountDrives), figureEdited(false, RealCountDrives);
    });
    // only what the user changed: a box showing its field (a percentage
    // wider than 100 included) changes no other figure
    const auto edited = [this](QWidget* box, bool Expected, bool CountEdited) {
        // The binding is found through its box, so the box must have been bound before this runs;
        // count and money do that when they create it.
        connect(FieldBinding::of(box), &FieldBinding::valueWritten, this,
                [this, Expected, CountEdited] { figureEdited(Expected, CountEdited); });
    };
    // The first flag picks the expected or the actual pair, the second says whether the count or
    // the percentage was edited.
    edited(edtExpRespCount, true, true);
    edited(edtExpRespPercent, true, false);
    edited(edtRealRespCount, false, true);
    edited(edtRealRespPercent, false, false);
    // clicked, unlike toggled, is not emitted by setChecked, so FormShow can set both boxes from
    // the row without starting a calculation.
    connect(chCalcCoverage, &QCheckBox::clicked, this, &TfrmMarketingEdit::CalcCoverageClicked);
    connect(chCalcResp, &QCheckBox::clicked, this, &TfrmMarketingEdit::CalcRespClicked);
    SetFocusControl(edtName);
    resize(680, 440);
}

DataSet* TfrmMarketingEdit::row() const
{
    return MainDataSet();
}

// Both pairs are worked out from the row's fields, not from the boxes. With a coverage of 400, a
// leading count of 10 gives 2.5 percent, and a leading 5 percent gives a count of 20. The leading
// figure itself is never rewritten, which matters because the way back loses a little: 37 of 1200
// is stored as 3.0833 percent, and that percentage would give 36.
void TfrmMarketingEdit::RecalcResponseFigures(DataSet& Row, bool ExpCountDrives, bool RealCountDrives)
{
    const double coverage = numberOf(Row, "PlanningCoverage");
    const auto recalc = [&](const char* countName, const char* percentName, bool countDrives) {
        if (countDrives) {
            // A percentage of nothing cannot be worked out, so the division is skipped and the old
            // value stays. Otherwise scaling by 10000 around the rounding keeps four decimals: 37
            // of 1200 is 3.08333... and becomes 3.0833.
            if (coverage != 0)
                Row.fieldByName(QString::fromLatin1(percentName))
                    .setAsFloat(std::round(numberOf(Row, countName) / coverage * 100.0 * 10000.0) / 10000.0);
        } else {
            // Part of a response does not count, so the result is cut, not rounded: 36.9996 gives
            // 36. The tiny addition makes up for floating-point error, so that 28.9999999999 still
            // counts as 29. A coverage of 0 gives a count of 0.
            Row.fieldByName(QString::fromLatin1(countName))
                .setAsInteger(qint64(std::trunc(coverage * numberOf(Row, percentName) / 100.0 + 1e-9)));
        }
    };
    recalc("ExpRespCount", "ExpRespPercent", ExpCountDrives);
    recalc("RealRespCount", "RealRespPercent", RealCountDrives);
}

// Compares calendar days without the time, so a campaign may begin and end on the same day.
bool TfrmMarketingEdit::DatesAcceptable(const DataSet& Row)
{
    const Field& begin = Row.fieldByName(QStringLiteral("DateBegin"));
    const Field& end = Row.fieldByName(QStringLiteral("DateEnd"));
    if (begin.isNull())
        return true; // an empty begin is day 0: any end is not earlier
    // Reached only with a begin date set, so a campaign with a begin but no end is refused, while
    // one with neither date has already passed.
    if (end.isNull())
        return false;
    return end.asDateTime().date() >= begin.asDateTime().date();
}

// Notes which figure of the pair now leads and recalculates. Both pairs are worked out each time;
// the one that was not edited keeps its own leading figure.
void TfrmMarketingEdit::figureEdited(bool Expected, bool CountEdited)
{
    DataSet* d = row();
    // The first test ends the loop in which a derived value, once written, would report itself as
    // a new edit and take over the lead. The others keep a row that is not being edited unchanged.
    if (m_recalculating || !d || !d->isEditing())
        return;
    (Expected ? ExpCountDrives : RealCountDrives) = CountEdited;
    // Raised just around the writes; left on, it would make every later edit go without
    // recalculation.
    m_recalculating = true;
    RecalcResponseFigures(*d, ExpCountDrives, RealCountDrives);
    m_recalculating = false;
}

// Stores the choice in the row and, when it is switched on, replaces the planned coverage with the
// calculated one. Switching it off keeps the last figure and opens the box for typing again.
void TfrmMarketingEdit::CalcCoverageClicked(bool On)
{
    DataSet* d = row();
    if (!d || !d->isEditing())
        return;
    d->fieldByName(QStringLiteral("CalcCoverage")).setAsInteger(On ? 1 : 0);
    if (On && dmMarketing) {
        const Field& id = d->fieldByName(QStringLiteral("id"));
        // a campaign not saved yet has no audience
        d->fieldByName(QStringLiteral("PlanningCoverage"))
            .setAsInteger(id.isNull() ? 0 : dmMarketing->UpdateCoverage(id.asInteger()));
    }
    UpdateCalcControls();
}

// Works like the coverage check box, but fills in a count and a percentage together.
void TfrmMarketingEdit::CalcRespClicked(bool On)
{
    DataSet* d = row();
    if (!d || !d->isEditing())
        return;
    d->fieldByName(QStringLiteral("CalcResp")).setAsInteger(On ? 1 : 0);
    if (On && dmMarketing) {
        const Field& id = d->fieldByName(QStringLiteral("id"));
        int count = 0;
        double percent = 0;
        // A campaign without an id has nothing to look up, so both figures keep their starting
        // value of 0.
        if (!id.isNull())
            dmMarketing->UpdateResponse(id.asInteger(), count, percent);
        // Count and percentage come from the same calculation and are stored as they are; without
        // the flag, writing one could cause the other to be derived again.
        m_recalculating = true;
        d->fieldByName(QStringLiteral("RealRespCount")).setAsInteger(count);
        d->fieldByName(QStringLiteral("RealRespPercent")).setAsFloat(percent);
        m_recalculating = false;
    }
    UpdateCalcControls();
}

// A figure that is being calculated is closed to typing. The expected responses have no such
// calculation, so their boxes are not touched here.
void TfrmMarketingEdit::UpdateCalcControls()
{
    // The name box stands for the whole card: if it is disabled, the card is read-only and no box
    // may be opened. Its state must therefore be settled before this runs.
    const bool readOnlyCard = !edtName->isEnabled();
    edtPlanningCoverage->setEnabled(!readOnlyCard && !chCalcCoverage->isChecked());
    edtRealRespCount->setEnabled(!readOnlyCard && !chCalcResp->isChecked());
    edtRealRespPercent->setEnabled(!readOnlyCard && !chCalcResp->isChecked());
}

// Fills the read-only totals with the number format of the default locale. An empty field shows as
// zero, and the returns on investment are shown without decimals.
void TfrmMarketingEdit::showComputed()
{
    DataSet* d = row();
    if (!d)
        return;
    const QLocale locale;
    edtAmount->setText(locale.toString(numberOf(*d, "RealSaleAmount"), 'f', 2));
    edtExpROI->setText(locale.toString(numberOf(*d, "ExpROI"), 'f', 0));
    edtRealROI->setText(locale.toString(numberOf(*d, "RealROI"), 'f', 0));
}

// The inherited part runs first, because UpdateCalcControls relies on the enabled state of the
// name box. That call also comes after the check boxes are set, since it reads them.
void TfrmMarketingEdit::FormShow()
{
    TfrmEditTemplate::FormShow();
    if (dmMain) {
        ClientDataSet& contacts = dmMain->cdContactLookup();
        // Offers only contacts marked as workers as the responsible person. The lookup list is
        // shared, so the filter lasts until FormClose.
        contacts.setFilter(QStringLiteral("IsWorker=1"));
        contacts.setFiltered(true);
    }
    if (dmMarketing) {
        // The types are handed over before Bind is called below.
        m_typeFrame->setSubjectTypes(dmMarketing->cdEventType());
        if (!dmMarketing->cdEventState().isActive())
            dmMarketing->cdEventState().open();
    }
    m_typeFrame->Bind();
    // Each showing starts with the counts leading, whatever was edited the last time.
    ExpCountDrives = true;
    RealCountDrives = true;
    if (DataSet* d = row()) {
        // Only a stored 1 ticks the box; 0 or another value leaves it clear.
        chCalcCoverage->setChecked(d->fieldByName(QStringLiteral("CalcCoverage")).asInteger() == 1);
        chCalcResp->setChecked(d->fieldByName(QStringLiteral("CalcResp")).asInteger() == 1);
    }
    showComputed();
    UpdateCalcControls();
}

void TfrmMarketingEdit::FormClose()
{
    TfrmEditTemplate::FormClose();
    // Lets the other users of the shared contact list see all its entries again.
    if (dmMain)
        dmMain->cdContactLookup().setFiltered(false);
}

void TfrmMarketingEdit::btnOKClick()
{
    // Taking the focus from the edited box gives it the chance to write its value before the row's
    // dates are tested.
    if (isVisible())
        btnOK()->setFocus(Qt::OtherFocusReason);
    if (DataSet* d = row(); d && !DatesAcceptable(*d)) {
        // an empty close counts as day 0, before any begin: said as what it is
        const bool closeMissing = d->fieldByName(QStringLiteral("DateEnd")).isNull();
        // The end can be missing here only when a begin is set, because DatesAcceptable lets an
        // empty begin pass. The two cases get different messages and send the user to different
        // boxes.
        ShowMessageDlg(TranslateText(closeMissing ? QStringLiteral("msgCampaignCloseDateMissing")
                                                  : QStringLiteral("msgCompaignBeginDateMustBeLessThenEndDate")),
                       mtWarning, MsgButtons::OK, 0);
        QWidget* box = closeMissing ? edtCloseByDate : edtStartDate;
        // A disabled box cannot take the focus, so on a closed card it stays where it is.
        if (box->isEnabled())
            box->setFocus(Qt::OtherFocusReason);
        return;
    }
    TfrmEditTemplate::btnOKClick();
}

} // namespace vcrm

#include "moc_TfrmMarketingEdit.cpp"
