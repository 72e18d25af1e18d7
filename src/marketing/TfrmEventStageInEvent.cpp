/*
 * Edits the current stage row of a campaign and checks its planned and actual dates before OK goes
 * through. FormShow narrows the shared stage list to one campaign type and FormClose lifts that
 * filter, so the two belong together. The date check reads the row rather than the boxes, and a
 * refused row does not reach the inherited OK handling.
 */
#include "marketing/TfrmEventStageInEvent.h"

#include "controls/TWebStyleButton.h"
#include "core/MessageDlg.h"
#include "framework/dictionaries/DictionaryForms.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "marketing/TdmMarketing.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Field.h"
#include "platform/i18n/TranslateText.h"

#include <QComboBox>
#include <QDateTimeEdit>

namespace vcrm {

namespace {

// Calendar days are compared, so 5 March 18:00 to 5 March 09:00 is not reversed. An empty begin or
// end leaves the range open, and an open range passes.
bool reversed(const DataSet& Stage, const char* Begin, const char* End)
{
    const Field& b = Stage.fieldByName(QString::fromLatin1(Begin));
    const Field& e = Stage.fieldByName(QString::fromLatin1(End));
    return !b.isNull() && !e.isNull() && b.asDateTime().date() > e.asDateTime().date();
}

// An empty field gives 0, which FormShow takes as "no type found yet".
qint64 idOf(const DataSet& d, const char* name)
{
    const Field& f = d.fieldByName(QString::fromLatin1(name));
    return f.isNull() ? 0 : f.asInteger();
}

} // namespace

TfrmEventStageInEvent::TfrmEventStageInEvent(QWidget* parent)
    : TfrmEditTemplate(parent)
{
    setObjectName(QStringLiteral("frmEventStageInEvent"));
    if (dmMarketing)
        dsMainEdit()->setDataSet(&dmMarketing->cdEventStageInEvent());
    DialogRows rows(this);
    TWebStyleButton* button = nullptr;
    edtEventStage = rows.Lookup("edtEventStage", "eEventStage:", QStringLiteral("EventStage_id"),
                                dmMarketing ? &dmMarketing->cdEventStage() : nullptr, &button, "btnSaleStage");
    connect(button, &QAbstractButton::clicked, this, [this] {
        if (DataSet* row = MainDataSet())
            ShowDictionary(52, row, QStringLiteral("EventStage_id"), QStringLiteral("EventStageName"), true, false,
                           false, idOf(*row, "EventStage_id"));
    });
    // The row keeps the stage's name beside its id, so a choice has to copy the text too. Qt emits
    // activated only for the user's choice, not when the box is set from code.
    connect(edtEventStage, &QComboBox::activated, this, [this] {
        DataSet* row = MainDataSet();
        if (row && row->isEditing())
            row->fieldByName(QStringLiteral("EventStageName")).setAsString(edtEventStage->currentText());
    });
    edtStartDate = rows.Date("edtStartDate", "eStartDate:", QStringLiteral("DateBegin"));
    edtCloseDate = rows.Date("edtCloseDate", "eCloseDate:", QStringLiteral("DateEnd"));
    edtActStartDate = rows.Date("edtActStartDate", "eActStartDate:", QStringLiteral("ActualDateBegin"));
    edtActCloseDate = rows.Date("edtActCloseDate", "eActCloseDate:", QStringLiteral("ActualDateEnd"));
    SetFocusControl(edtEventStage);
    resize(420, 230);
}

QString TfrmEventStageInEvent::DateRangeRefusal(const DataSet& Stage)
{
    // With both ranges reversed, only the planned one is reported.
    if (reversed(Stage, "DateBegin", "DateEnd"))
        return QStringLiteral("msgNeedValidDateRange");
    if (reversed(Stage, "ActualDateBegin", "ActualDateEnd"))
        return QStringLiteral("msgNeedValidActualDateRange");
    return {};
}

void TfrmEventStageInEvent::FormShow()
{
    TfrmEditTemplate::FormShow();
    if (!dmMarketing)
        return;
    // the stages of the campaign's type only (none without a type)
    qint64 type = 0;
    if (DataSet* row = MainDataSet())
        type = idOf(*row, "EventType_id");
    const ClientDataSet& events = dmMarketing->cdMarketingEvent();
    // A stage row without a type falls back on the type of the current campaign.
    if (type == 0 && events.isActive() && !events.isEmpty())
        type = idOf(events, "EventType_id");
    ClientDataSet& stages = dmMarketing->cdEventStage();
    if (!stages.isActive())
        stages.open();
    // Type 7 gives "EventType_id = 7"; a type still at 0 asks for stages of type 0.
    stages.setFilter(QStringLiteral("EventType_id = %1").arg(type));
    stages.setFiltered(true);
}

void TfrmEventStageInEvent::FormClose()
{
    TfrmEditTemplate::FormClose();
    // The list belongs to the data module and outlives this form, so a filter left on would hide
    // stages from its other users.
    if (dmMarketing)
        dmMarketing->cdEventStage().setFiltered(false);
}

void TfrmEventStageInEvent::btnOKClick()
{
    // Focus leaves the edited box first, so a box that writes its field on losing focus has done
    // so before the dates are read.
    if (isVisible())
        btnOK()->setFocus(Qt::OtherFocusReason);
    if (DataSet* row = MainDataSet()) {
        if (const QString refusal = DateRangeRefusal(*row); !refusal.isEmpty()) {
            ShowMessageDlg(TranslateText(refusal), mtWarning, MsgButtons::OK, 0);
            return;
        }
    }
    TfrmEditTemplate::btnOKClick();
}

} // namespace vcrm

#include "moc_TfrmEventStageInEvent.cpp"
