/*
 * Edits one plan with its period, supplier, description and reason, and holds the date check that
 * the interest dialog uses too. Choosing a supplier in the list or in the company dictionary
 * concerns two fields of the row, Supplier_id and CompanyName. On OK the required fields are
 * checked first, then ConfirmLinkDates reads the stored dates, and the modal result is set only
 * when both agree.
 */
#include "customers/TfrmPlanEdit.h"

#include "controls/ControlTypes.h"
#include "controls/TWebStyleButton.h"
#include "core/CommandGuard.h"
#include "core/MessageDlg.h"
#include "core/TdmMain.h"
#include "customers/LinkDateRules.h"
#include "forms/EditFormRoutines.h"
#include "framework/dictionaries/DictionaryForms.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Field.h"
#include "platform/i18n/TranslateText.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QPlainTextEdit>

namespace vcrm {

namespace {

constexpr int kCompanyDictionary = 1;

} // namespace

// Judges the dates stored in the row, not the text in the editors, which is why the focus is moved
// before they are read. It only answers and warns; closing is left to the caller. With no active
// data set there is nothing to compare and the answer is true.
bool ConfirmLinkDates(TfrmEditTemplate& Form)
{
    // the focused editor stores its value when it loses the focus
    if (Form.isVisible() && Form.btnOK()->isEnabled())
        Form.btnOK()->setFocus(Qt::OtherFocusReason);
    // Lets events still queued after the focus change run before the fields are read. Other
    // handlers may run here as well, so the data set is fetched afterwards.
    QApplication::processEvents();
    DataSet* data = Form.MainDataSet();
    if (!data || !data->isActive())
        return true;
    if (LinkDatesAccepted(data->fieldByName(QStringLiteral("DateBegin")).value(),
                          data->fieldByName(QStringLiteral("DateEnd")).value()))
        return true;
    ShowMessageDlg(TranslateText(QStringLiteral("msgNeedValidDateRange")), mtWarning, MsgButtons::OK, 0);
    return false;
}

TfrmPlanEdit::TfrmPlanEdit(QWidget* Parent)
    : TfrmEditTemplate(Parent)
{
    setObjectName(QStringLiteral("frmPlanEdit"));
    DialogRows rows(this);
    m_start = rows.Date("edtStartDate", "eStartDate:", QStringLiteral("DateBegin"));
    m_close = rows.Date("edtCloseDate", "eCloseDate:", QStringLiteral("DateEnd"));
    // Lookup also fills m_btnSupplier, which must be set before its clicked signal is connected
    // below.
    m_supplier = rows.Lookup("edtSupplier", "eSupplier:", QStringLiteral("Supplier_id"),
                             dmMain ? &dmMain->cdCompanyLookup() : nullptr, &m_btnSupplier, "btnSupplier");
    m_description = rows.Memo("edtDescription", "eDescription:", QStringLiteral("Description"));
    m_reason = rows.Memo("edtReason", "eReason:", QStringLiteral("Reason"));
    // The list is given only Supplier_id, so the company's name is copied here; with nothing
    // selected (index -1) the name becomes empty. Outside editing the row is left alone.
    connect(m_supplier, &QComboBox::currentIndexChanged, this, [this] {
        DataSet* data = MainDataSet();
        if (data && data->isEditing())
            data->fieldByName(QStringLiteral("CompanyName"))
                .setAsString(m_supplier->currentIndex() >= 0 ? m_supplier->currentText() : QString());
    });
    connect(m_btnSupplier, &QPushButton::clicked, this, [this] {
        runCommand(this, [this] {
            DataSet* data = MainDataSet();
            if (!data || !data->isEditing())
                return;
            const Field& supplier = data->fieldByName(QStringLiteral("Supplier_id"));
            // An empty supplier is passed as key 0.
            ShowDictionary(kCompanyDictionary, data, QStringLiteral("Supplier_id"), QStringLiteral("CompanyName"), true,
                           false, false, supplier.isNull() ? 0 : supplier.asInteger());
        });
    });
    SetFocusControl(m_start);
    resize(420, 330);
}

void TfrmPlanEdit::FormShow()
{
    // The company list must be open before the base class shows the form; if it is open already it
    // is not read again.
    if (dmMain && !dmMain->cdCompanyLookup().isActive())
        dmMain->cdCompanyLookup().open();
    TfrmEditTemplate::FormShow();
}

void TfrmPlanEdit::btnOKClick()
{
    // the required description is checked as every dialog checks it; the
    // form script's close event is not run here
    DataSet* data = MainDataSet();
    if (data && !CheckRequiredFields(*data))
        return;
    if (ConfirmLinkDates(*this))
        SetModalResult(ModalResult::mrOk);
}

} // namespace vcrm

#include "moc_TfrmPlanEdit.cpp"
