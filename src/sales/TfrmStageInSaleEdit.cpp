/*
 * Edits one stage row of a project through boxes bound to dmSales' stage-in-sale data set. The
 * stage can be chosen in the box or in the dictionary behind its button, and both ways deal with
 * the id and the name fields. OK passes the row through DateRangeRefusal before the template's own
 * OK handling runs.
 */
#include "sales/TfrmStageInSaleEdit.h"

#include "controls/TWebStyleButton.h"
#include "core/MessageDlg.h"
#include "framework/dictionaries/DictionaryForms.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/i18n/TranslateText.h"
#include "sales/TdmSales.h"

#include <QComboBox>
#include <QDateTimeEdit>

namespace vcrm {

namespace {

bool reversed(const DataSet& Stage, const char* Begin, const char* End)
{
    // A missing date never counts as reversed, and equal dates pass: 10 March to 10 March is
    // accepted, 11 March to 10 March is not.
    const Field& b = Stage.fieldByName(QString::fromLatin1(Begin));
    const Field& e = Stage.fieldByName(QString::fromLatin1(End));
    return !b.isNull() && !e.isNull() && b.asDateTime() > e.asDateTime();
}

} // namespace

TfrmStageInSaleEdit::TfrmStageInSaleEdit(QWidget* parent)
    : TfrmEditTemplate(parent)
{
    setObjectName(QStringLiteral("frmStageInsaleEdit"));
    // the boxes show and the date checks read the stage row being edited
    dsMainEdit()->setDataSet(dmSales ? &dmSales->cdSaleStageInSale() : nullptr);
    DialogRows rows(this);
    TWebStyleButton* button = nullptr;
    edtSaleStage = rows.Lookup("edtSaleStage", "eProjectStage:", QStringLiteral("SaleStage_id"),
                               dmSales ? &dmSales->cdSaleStage() : nullptr, &button, "btnSaleStage");
    connect(button, &QAbstractButton::clicked, this, [this] {
        DataSet* row = MainDataSet();
        if (!row)
            return;
        const Field& id = row->fieldByName(QStringLiteral("SaleStage_id"));
        // The dictionary gets the row and both field names, with the row's present stage as the
        // current one, or 0 when none is set.
        ShowDictionary(12, row, QStringLiteral("SaleStage_id"), QStringLiteral("SaleStageName"), true, false, false,
                       id.isNull() ? 0 : id.asInteger());
    });
    // the name shown in the stage list follows the choice
    connect(edtSaleStage, &QComboBox::activated, this, [this] {
        // activated fires on a user's choice only, so setting the index from code leaves
        // SaleStageName alone.
        DataSet* row = MainDataSet();
        if (row && row->isEditing())
            row->fieldByName(QStringLiteral("SaleStageName")).setAsString(edtSaleStage->currentText());
    });
    edtBeginDate = rows.Date("edtBeginDate", "eBeginDate:", QStringLiteral("DateBegin"));
    edtCloseDate = rows.Date("edtCloseDate", "eCloseDate:", QStringLiteral("DateEnd"));
    edtActDateBegin = rows.Date("edtActDateBegin", "eActDateBegin:", QStringLiteral("ActualDateBegin"));
    edtActDateClose = rows.Date("edtActDateClose", "eActDateClose:", QStringLiteral("ActualDateEnd"));
    SetFocusControl(edtSaleStage);
    resize(420, 230);
}

QString TfrmStageInSaleEdit::DateRangeRefusal(const DataSet& Stage)
{
    // The planned range is checked first, so when both are reversed only its key is returned.
    if (reversed(Stage, "DateBegin", "DateEnd"))
        return QStringLiteral("msgNeedValidDateRange");
    if (reversed(Stage, "ActualDateBegin", "ActualDateEnd"))
        return QStringLiteral("msgNeedValidActualDateRange");
    return {};
}

void TfrmStageInSaleEdit::btnOKClick()
{
    // Taking the focus off the box being edited lets its focus-out handling run before the dates
    // are read from the row.
    if (isVisible())
        btnOK()->setFocus(Qt::OtherFocusReason);
    if (DataSet* row = MainDataSet()) {
        if (const QString refusal = DateRangeRefusal(*row); !refusal.isEmpty()) {
            ShowMessageDlg(TranslateText(refusal), mtWarning, MsgButtons::OK, 0);
            return; // stays open
        }
    }
    // Reached also without a data set, when there are no dates to check.
    TfrmEditTemplate::btnOKClick();
}

} // namespace vcrm

#include "moc_TfrmStageInSaleEdit.cpp"
