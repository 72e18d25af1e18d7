/*
 * Builds the edit dialogs for a currency and for an exchange rate, with editors tied to fields of
 * the current row. The rate dialog adds a check on OK: the row must pass RateIsAcceptable before
 * the template's own OK handling runs, and otherwise the dialog stays open.
 */
#include "sales/TfrmCurrencyEdit.h"

#include "controls/TWebStyleButton.h"
#include "framework/dictionaries/DictionaryForms.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/bindings/CheckBoxBinding.h"
#include "platform/i18n/TranslateText.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>

namespace vcrm {

TfrmCurrencyEdit::TfrmCurrencyEdit(QWidget* parent)
    : TfrmEditTemplate(parent)
{
    setObjectName(QStringLiteral("frmCurrencyEdit"));
    setWindowTitle(TranslateText(QStringLiteral("Currency")));
    DialogRows rows(this);
    edName = rows.Line("edName", "Name", QStringLiteral("Name"), 100);
    edCode = rows.Line("edCode", "Code", QStringLiteral("Code"), 50);
    rows.Line("edShortName", "Short name", QStringLiteral("ShortName"), 50);
    rows.Line("edCoinsName", "Coins name", QStringLiteral("CoinsName"), 50);
    rows.Line("edShortCoinsName", "Short coins name", QStringLiteral("ShortCoinsName"), 50);
    chIsDefault = new QCheckBox(TranslateText(QStringLiteral("Default currency")), pnlControls());
    chIsDefault->setObjectName(QStringLiteral("chIsDefault"));
    // The check box is made by hand and not by DialogRows, so it needs its own binding to the row.
    new CheckBoxBinding(chIsDefault, dsMainEdit(), QStringLiteral("isDefault"));
    rows.Row(nullptr, chIsDefault);
    SetFocusControl(edName);
    resize(420, 260);
}

TfrmCurrencyRateEdit::TfrmCurrencyRateEdit(QWidget* parent)
    : TfrmEditTemplate(parent)
{
    setObjectName(QStringLiteral("frmCurrencyRateEdit"));
    setWindowTitle(TranslateText(QStringLiteral("Rate")));
    DialogRows rows(this);
    edDateBegin = rows.Date("edDateBegin", "Date begin", QStringLiteral("DateBegin"));
    edDateEnd = rows.Date("edDateEnd", "Date end", QStringLiteral("DateEnd"));
    // The box itself permits 0; that value is turned down later by RateIsAcceptable.
    edCurCount = rows.Integer("edCurCount", "Count", QStringLiteral("CurCount"), 0, 1000000000);
    edCurCount->setSingleStep(10);
    edRate = rows.Number("edRate", "Rate", QStringLiteral("Rate"), 4);
    SetFocusControl(edRate);
    resize(360, 200);
}

// Reads the dataset's current row without changing it. A missing count is refused like 0 or a
// negative one.
bool TfrmCurrencyRateEdit::RateIsAcceptable(const DataSet& Rate)
{
    const Field& count = Rate.fieldByName(QStringLiteral("CurCount"));
    if (count.isNull() || count.asInteger() <= 0)
        return false;
    const Field& begin = Rate.fieldByName(QStringLiteral("DateBegin"));
    const Field& end = Rate.fieldByName(QStringLiteral("DateEnd"));
    // A period open at either end passes. Only the days are compared, so a rate that begins and
    // ends on the same day is accepted whatever the times.
    return begin.isNull() || end.isNull() || end.asDateTime().date() >= begin.asDateTime().date();
}

void TfrmCurrencyRateEdit::btnOKClick()
{
    // Moving the focus makes the editor in use finish its input, so the check below sees the value
    // just typed.
    if (isVisible())
        btnOK()->setFocus(Qt::OtherFocusReason);
    DataSet* rate = MainDataSet();
    if (rate && !RateIsAcceptable(*rate))
        return; // stays open
    TfrmEditTemplate::btnOKClick();
}

} // namespace vcrm

#include "moc_TfrmCurrencyEdit.cpp"
