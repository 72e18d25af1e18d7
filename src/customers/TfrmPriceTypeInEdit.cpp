/*
 * Edits one price type of a company with its period and description, as an item dialog that can be
 * opened to add, edit or copy. The constructor opens the price type list and builds the fields,
 * and Open then makes the type required and picks the title for the mode. On OK the dates are
 * checked first, and the base class's own OK handling runs only if they are accepted.
 */
#include "customers/TfrmPriceTypeInEdit.h"

#include "controls/TWebStyleButton.h"
#include "core/CommandGuard.h"
#include "core/MessageDlg.h"
#include "customers/LinkDateRules.h"
#include "framework/dictionaries/DictionaryForms.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Field.h"
#include "platform/i18n/TranslateText.h"
#include "sales/TdmSales.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QPlainTextEdit>

namespace vcrm {

namespace {

constexpr int kPriceTypeDictionary = 36;

} // namespace

TfrmPriceTypeInEdit::TfrmPriceTypeInEdit(QWidget* Parent)
    : TfrmSectionEditItemTemplate(Parent)
{
    setObjectName(QStringLiteral("frmPriceTypeInEdit"));
    // Opened before the lookup below is built on it. This happens once per form, and a list that
    // is already open is left as it is.
    if (dmSales && !dmSales->cdPriceType().isActive())
        dmSales->cdPriceType().open();
    DialogRows rows(this);
    m_priceType = rows.Lookup("edtPriceType", "PriceType:", QStringLiteral("PriceType_id"),
                              dmSales ? &dmSales->cdPriceType() : nullptr, &m_btnPriceType, "btnPriceType");
    m_begin = rows.Date("edtDateBegin", "DateBegin:", QStringLiteral("DateBegin"));
    m_end = rows.Date("edtDateEnd", "DateEnd:", QStringLiteral("DateEnd"));
    m_description = rows.Memo("edtDescription", "Desctiption:", QStringLiteral("Description"));
    connect(m_btnPriceType, &QPushButton::clicked, this, [this] {
        runCommand(this, [this] {
            DataSet* data = MainDataSet();
            if (!data || !data->isActive())
                return;
            // A row that is only being viewed is put into edit state first, since the dictionary
            // is given this data set and its key field to work with.
            if (!data->isEditing())
                data->edit();
            const Field& type = data->fieldByName(QStringLiteral("PriceType_id"));
            // The name field is passed empty because only the key is named for this row; a row
            // without a type passes 0 as the current key.
            ShowDictionary(kPriceTypeDictionary, data, QStringLiteral("PriceType_id"), QString(), true, false, false,
                           type.isNull() ? 0 : type.asInteger());
        });
    });
    SetFocusControl(m_begin);
    resize(420, 260);
}

void TfrmPriceTypeInEdit::Open(int Mode)
{
    // The base class opens first, and the requirement and the title are applied on top of what it
    // set up. A data set without PriceType_id is left unchanged.
    TfrmSectionEditItemTemplate::Open(Mode);
    // the list shows a company's price types by their names: a row without a
    // type would be stored where nobody sees it, so the type is asked for
    if (DataSet* data = MainDataSet())
        if (Field* type = data->findField(QStringLiteral("PriceType_id")))
            type->setRequired(true);
    const char* captions[] = {"Add new price type in company", "Edit price type in company",
                              "Copy price type in company"};
    // The mode is the index into the captions: 0 adds, 1 edits, 2 copies. Any other value keeps
    // the title the form already has, and the test also keeps the index inside the array.
    if (Mode >= 0 && Mode <= 2)
        setWindowTitle(TranslateText(QString::fromLatin1(captions[Mode])));
}

void TfrmPriceTypeInEdit::btnOKClick()
{
    // the editor being typed in hands over its date first
    if (isVisible() && btnOK()->isEnabled())
        btnOK()->setFocus(Qt::OtherFocusReason);
    // Runs what the focus change left queued, so that the fields hold the typed dates when they
    // are compared.
    QApplication::processEvents();
    DataSet* data = MainDataSet();
    // Without an active data set the dates are not checked and the base class decides alone.
    if (data && data->isActive()
        && !PriceTypeDatesAccepted(data->fieldByName(QStringLiteral("DateBegin")).value(),
                                   data->fieldByName(QStringLiteral("DateEnd")).value())) {
        // said, not refused silently: a start without an end is the usual slip
        ShowMessageDlg(TranslateText(QStringLiteral("msgNeedValidDateRange")), mtWarning, MsgButtons::OK, 0);
        return;
    }
    // Reached only with accepted dates, so a refused period never gets as far as the base class's
    // handling.
    TfrmSectionEditItemTemplate::btnOKClick();
}

} // namespace vcrm

#include "moc_TfrmPriceTypeInEdit.cpp"
